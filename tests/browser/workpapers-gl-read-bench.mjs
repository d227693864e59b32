// Benchmark (run by hand, not a test): the workpapers program and its
// browser reading a general ledger of 20 MB (by default) through
// read_paper_general_ledger, as the balance window's ledger step sends it:
// the ledger's bytes raw beside the other arguments, and, for comparison,
// the same bytes as a JSON list of numbers (how they were sent before).
// Prints the peaks of the program's resident memory and of the browser's
// processes, and the time taken, for each. The file is incompressible bytes
// made on the page, named as a workbook: what the bridge carries, not what
// the reader makes of it (the reader refuses it as no workbook).
//
//   LEDVIK_BIN=build/bin node tests/browser/workpapers-gl-read-bench.mjs [MB]

import { measured } from './process-memory.mjs';
import { openWindow, world, yearEnd } from './balance-window.mjs';

const megabytes = Number(process.argv[2] ?? 20);

for (const shape of ['raw', 'list of numbers']) {
  const w = world();
  const app = await openWindow(w);
  try {
    await app.page.getByRole('button', { name: 'Open working paper' }).waitFor();
    // The ledger is made before the sampling starts, as a chosen file is read before it is sent.
    await app.page.evaluate((size) => {
      const made = new Uint8Array(size);
      for (let at = 0; at < size; at += 65_536) crypto.getRandomValues(made.subarray(at, at + 65_536));
      window.__benchLedger = made;
    }, megabytes * 1_000_000);
    const result = await measured(app, () =>
      app.page.evaluate(
        async ({ shape, yearEnd }) => {
          const given = window.__benchLedger;
          const rest = { yearEnd, path: null, fileName: 'gl.xlsx' };
          const args =
            shape === 'raw'
              ? { ...rest, bytes: given, [Symbol.for('ledvik.bytesArgument')]: 'bytes' }
              : { ...rest, bytes: Array.from(given) };
          try {
            await window.__LEDVIK__.invoke('read_paper_general_ledger', args);
            return { answered: 'a reading' };
          } catch (error) {
            return { answered: typeof error === 'object' && error !== null && 'code' in error ? error.code : String(error) };
          }
        },
        { shape, yearEnd },
      ),
    );
    console.log(JSON.stringify({ file: `${megabytes} MB`, shape, ...result }));
  } finally {
    await app.stop();
    w.iso.cleanup?.();
  }
}
