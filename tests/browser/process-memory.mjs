// The resident memory of a program and of the processes it started, read
// from /proc (for the benchmarks).
import { readFileSync } from 'node:fs';

/** The process `pid` and every process below it, parents first. */
export function descendants(pid) {
  const all = [pid];
  for (let i = 0; i < all.length; i += 1) {
    try {
      const children = readFileSync(`/proc/${all[i]}/task/${all[i]}/children`, 'utf8').trim();
      if (children) all.push(...children.split(/\s+/).map(Number));
    } catch {
      // ended meanwhile
    }
  }
  return all;
}

/** A process's resident size in KiB (0 once it has ended). */
export function residentKiB(pid) {
  try {
    return Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0);
  } catch {
    return 0;
  }
}
