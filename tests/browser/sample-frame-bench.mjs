// Benchmark (run by hand, not a test): a sample-save frame of `megabytes`
// (a packet in pieces of about 1 MiB, as the packet writer gives them, and a
// workbook) sent from the page to a native handler that reads every byte, in
// one run, alternating two ways of handing it to the bridge:
//   joined: the pieces laid into one array first, then sent (the bridge
//           wraps it in a Blob);
//   blob:   a Blob of the pieces in order, sent as it is.
// Each round's time runs from the pieces in hand to the answer. Prints the
// medians, their ratio (joined / blob) and the bytes the page allocated for
// the join.
//
//   LEDVIK_BIN=build/bin node tests/browser/sample-frame-bench.mjs [megabytes] [rounds]

import { startProgram } from './harness.mjs';

const megabytes = Number(process.argv[2] ?? 273);
const rounds = Number(process.argv[3] ?? 5);
const app = await startProgram({ program: 'ledvik_bridge_probe' });
try {
  const results = await app.page.evaluate(
    async ([size, times]) => {
      const piece = 1 << 20;
      const workbookSize = Math.min(size >> 4, 14 << 20);
      const pieces = [];
      for (let at = 0; at < size - workbookSize; at += piece) {
        const bytes = new Uint8Array(Math.min(piece, size - workbookSize - at));
        for (let i = 0; i < bytes.length; i += 65536) crypto.getRandomValues(bytes.subarray(i, Math.min(bytes.length, i + 65536)));
        pieces.push(bytes);
      }
      const workbook = new Uint8Array(workbookSize).fill(7);
      const parts = [...pieces, workbook];
      const total = parts.reduce((n, p) => n + p.length, 0);
      let expectedSum = 0;
      for (const p of parts) for (let i = 0; i < p.length; i++) expectedSum += p[i];
      const joined = () => {
        const frame = new Uint8Array(total);
        let at = 0;
        for (const p of parts) {
          frame.set(p, at);
          at += p.length;
        }
        return frame;
      };
      const ways = { joined: () => joined(), blob: () => new Blob(parts) };
      const times_ = { joined: [], blob: [] };
      for (let r = 0; r < times; r += 1) {
        for (const way of r % 2 === 0 ? ['joined', 'blob'] : ['blob', 'joined']) {
          const start = performance.now();
          const answer = await window.__LEDVIK__.invoke('probe_bytes', ways[way]());
          times_[way].push(performance.now() - start);
          if (answer.length !== total || answer.sum !== expectedSum) throw new Error(`${way}: the bytes arrived changed`);
        }
      }
      return { times: times_, total };
    },
    [megabytes * 1000 * 1000, rounds],
  );
  const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
  const { joined, blob } = results.times;
  console.log(`${(results.total / 1e6).toFixed(0)} MB frame, medians of ${rounds} alternated rounds:`);
  console.log(`  joined then sent (baseline) : ${median(joined).toFixed(0)} ms (${joined.map((t) => t.toFixed(0)).join(', ')}); ${(results.total / 1048576).toFixed(0)} MiB more in the page for the join`);
  console.log(`  Blob of the pieces          : ${median(blob).toFixed(0)} ms (${blob.map((t) => t.toFixed(0)).join(', ')})`);
  console.log(`  joined / Blob               : ${(median(joined) / median(blob)).toFixed(2)}x`);
} finally {
  await app.stop();
}
