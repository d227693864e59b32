// The memory a program's window takes, for the benchmarks: the program's
// process and every process under it (its browser and the browser's own),
// their resident memory summed.

import { readFileSync, readdirSync } from 'node:fs';

/** The process and every process under it (the program, its browser and the browser's own). */
export function processTree(root) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    } catch {
      // gone meanwhile
    }
  }
  const tree = [];
  for (const pending = [root]; pending.length > 0; ) {
    const pid = pending.pop();
    tree.push(pid);
    pending.push(...(children.get(pid) ?? []));
  }
  return tree;
}

/** The summed resident memory of the process tree, in bytes. */
export function treeResident(root) {
  let bytes = 0;
  for (const pid of processTree(root)) {
    try {
      const rss = /^VmRSS:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
      if (rss) bytes += Number(rss[1]) * 1024;
    } catch {
      // gone meanwhile
    }
  }
  return bytes;
}
