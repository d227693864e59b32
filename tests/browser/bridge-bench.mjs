// Benchmark (run by hand, not a test): 20 MB sent from the page to a native
// handler that decodes the bytes, once as a raw byte payload and once as a
// JSON list of numbers, in one run. Prints MB/s of both and their ratio.
//
//   LEDVIK_BIN=build/bin node tests/browser/bridge-bench.mjs [megabytes] [rounds]

import { startProgram } from './harness.mjs';

const megabytes = Number(process.argv[2] ?? 20);
const rounds = Number(process.argv[3] ?? 3);
const app = await startProgram({ program: 'ledvik_bridge_probe' });
try {
  const results = await app.page.evaluate(
    async ([size, times]) => {
      const bytes = new Uint8Array(size);
      for (let i = 0; i < size; i += 65536) crypto.getRandomValues(bytes.subarray(i, Math.min(size, i + 65536)));
      const expectedSum = bytes.reduce((a, b) => a + b, 0);
      const best = { raw: Infinity, json: Infinity };
      for (let r = 0; r < times; r += 1) {
        let start = performance.now();
        const raw = await window.__LEDVIK__.invoke('probe_bytes', bytes);
        best.raw = Math.min(best.raw, performance.now() - start);
        if (raw.length !== size || raw.sum !== expectedSum) throw new Error('raw bytes arrived changed');
        start = performance.now();
        const json = await window.__LEDVIK__.invoke('probe_bytes', { bytes: Array.from(bytes) });
        best.json = Math.min(best.json, performance.now() - start);
        if (json.length !== size || json.sum !== expectedSum) throw new Error('JSON bytes arrived changed');
      }
      return best;
    },
    [megabytes * 1000 * 1000, rounds],
  );
  const mbps = (ms) => (megabytes / (ms / 1000)).toFixed(1);
  console.log(`${megabytes} MB, best of ${rounds}:`);
  console.log(`  raw bytes payload : ${results.raw.toFixed(0)} ms, ${mbps(results.raw)} MB/s`);
  console.log(`  JSON number list  : ${results.json.toFixed(0)} ms, ${mbps(results.json)} MB/s`);
  console.log(`  raw / JSON        : ${(results.json / results.raw).toFixed(1)}x`);
} finally {
  await app.stop();
}
