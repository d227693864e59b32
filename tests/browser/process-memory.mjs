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

/** A process's proportional set size in KiB (0 once it has ended): pages it shares count once over their sharers. */
export function proportionalKiB(pid) {
  try {
    return Number(/Pss:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))?.[1] ?? 0);
  } catch {
    return 0;
  }
}

/**
 * Runs `run` (which answers an object) while the peaks of a started program
 * `app` and of its browser are sampled every 50 ms: the program's resident
 * size, and the browser's proportional set size summed over its processes.
 * Gives the answer with the peaks in MiB, the seconds taken and whether the
 * page still answers after.
 */
export async function measured(app, run) {
  const peak = { program: 0, browser: 0 };
  const sample = () => {
    const all = descendants(app.pid);
    peak.program = Math.max(peak.program, residentKiB(app.pid));
    peak.browser = Math.max(peak.browser, all.slice(1).reduce((n, pid) => n + proportionalKiB(pid), 0));
  };
  sample();
  const timer = setInterval(sample, 50);
  const started = performance.now();
  let outcome;
  try {
    outcome = await run();
  } finally {
    clearInterval(timer);
    sample();
  }
  const seconds = (performance.now() - started) / 1000;
  const alive = await app.page.evaluate(() => 1 + 1).then((v) => v === 2, () => false);
  return { ...outcome, programMiB: Math.round(peak.program / 1024), browserMiB: Math.round(peak.browser / 1024), seconds: Number(seconds.toFixed(2)), alive };
}

/** The summed resident memory of a process and every process below it, in bytes. */
export function treeResident(pid) {
  return descendants(pid).reduce((n, each) => n + residentKiB(each), 0) * 1024;
}
