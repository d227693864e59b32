// A returned weekly sheet's PDF as the import wizard reads it: its bytes
// reach the page raw, as a Uint8Array, and a small PDF whose stream unpacks
// to 200 MB is refused by name before the page gets a byte of it, the window
// going on to read the next file.

import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { deflateSync } from 'node:zlib';
import { isolatedEnvironment, startProgram } from './harness.mjs';

function pdfWithStream(entries, data) {
  return Buffer.concat([
    Buffer.from(`%PDF-1.4\n1 0 obj\n<< ${entries} /Length ${data.length} >>\nstream\n`, 'latin1'),
    data,
    Buffer.from('\nendstream\nendobj\ntrailer\n<< /Size 2 >>\n%%EOF\n', 'latin1'),
  ]);
}

describe('a returned sheet PDF read for the import wizard', () => {
  let app;
  let plain;
  let bomb;

  before(async () => {
    const iso = isolatedEnvironment();
    const folder = join(iso.root, 'returned');
    mkdirSync(folder, { recursive: true });
    plain = join(folder, 'week 1.pdf');
    writeFileSync(plain, pdfWithStream('', Buffer.from('BT ET')));
    bomb = join(folder, 'week 2.pdf');
    writeFileSync(bomb, pdfWithStream('/Filter /FlateDecode', deflateSync(Buffer.alloc(200 << 20), { level: 9 })));
    app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env });
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it('refuses the bomb by name and reads the plain PDF raw after it', async () => {
    const read = (path) =>
      app.page.evaluate(
        (sourcePath) =>
          window.__LEDVIK__.invoke('read_returned_weekly_sheet_pdf', { sourcePath }).then(
            (bytes) => ({ raw: bytes instanceof Uint8Array, bytes: Array.from(bytes) }),
            (error) => ({ error: String(error) }),
          ),
        path,
      );
    assert.deepEqual(await read(bomb), {
      error: 'The PDF "week 2.pdf" holds a part that unpacks to more than 128 MB, more than Ledvik reads from one PDF. Nothing was read.',
    });
    assert.deepEqual(await read(plain), { raw: true, bytes: [...readFileSync(plain)] });
  });
});
