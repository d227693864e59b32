// Benchmark (run by hand, not a test): the set-up program and its browser
// reading a picked opening-balance workbook of 20 MB (by default) through
// the window's bridge, as the import overlay does: the pick by the native
// dialog, then the read of the picked bytes onto the page. Prints the peaks
// of the program's resident memory and of the browser's processes, and the
// time taken. The file is a zip's first bytes and then incompressible bytes:
// what the bridge carries, not what the page's reader then makes of it.
//
//   LEDVIK_BIN=build/bin node tests/browser/engagement-setup-workbook-read-bench.mjs [MB]

import { randomFillSync } from 'node:crypto';
import { mkdirSync, mkdtempSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startProgram } from './harness.mjs';
import { measured } from './process-memory.mjs';

const megabytes = Number(process.argv[2] ?? 20);
const ARGS = { clientName: 'Acme', yearEnd: '2025-02-28' };

const papers = realpathSync(mkdtempSync(join(tmpdir(), 'ledvik-read-bench-')));
const folder = join(papers, 'engagements', 'Acme-2025-02-28');
mkdirSync(folder, { recursive: true });
writeFileSync(join(folder, 'engagement.json'), JSON.stringify(ARGS));
writeFileSync(join(papers, 'current-client.json'), JSON.stringify(ARGS));
const bytes = randomFillSync(Buffer.alloc(megabytes * 1_000_000));
bytes.set([0x50, 0x4b, 0x03, 0x04], 0);
const file = join(papers, 'big-tb.xlsx');
writeFileSync(file, bytes);

const app = await startProgram({ program: 'ledvik_engagement_setup', env: { LEDVIK_PAPERS_ROOT: papers }, dialogAnswers: [file] });
try {
  await app.page.getByRole('button', { name: /^Open Opening Balance/ }).waitFor();
  const result = await measured(app, () =>
    app.page.evaluate(async (args) => {
      const picked = await window.__LEDVIK__.invoke('pick_opening_balance_workbook', args);
      const read = await window.__LEDVIK__.invoke('read_opening_balance_workbook', { ...args, token: picked.token });
      return { size: picked.size, received: read.length, raw: read instanceof Uint8Array };
    }, { root: papers, ...ARGS }),
  );
  console.log(JSON.stringify({ file: `${megabytes} MB`, ...result }));
} finally {
  await app.stop();
  rmSync(papers, { recursive: true, force: true });
}
