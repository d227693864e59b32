// The data scrubber at its file limits: a workbook past 25 MB is refused from
// its size before it is read, a small one that unpacks past 64 MB is refused
// by the count of what it unpacks, each named in the file list, and the
// window stays, on the project, to go on with.

import assert from 'node:assert/strict';
import { mkdirSync, truncateSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { createDeflateRaw, crc32 } from 'node:zlib';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const PASS = 'correct horse battery';

/** `size` zero bytes deflated, written a megabyte at a time. */
function deflatedZeros(size) {
  return new Promise((resolve, reject) => {
    const deflate = createDeflateRaw({ level: 9 });
    const parts = [];
    deflate.on('data', (part) => parts.push(part));
    deflate.on('end', () => resolve(Buffer.concat(parts)));
    deflate.on('error', reject);
    const zeros = Buffer.alloc(1 << 20);
    let left = size;
    const more = () => {
      while (left > 0) {
        const take = Math.min(left, zeros.length);
        left -= take;
        if (!deflate.write(zeros.subarray(0, take))) return deflate.once('drain', more);
      }
      deflate.end();
    };
    more();
  });
}

/** A zip of one deflated entry that claims the size it truly unpacks to. */
function zipOf(name, deflated, size) {
  const file = Buffer.from(name);
  const local = Buffer.alloc(30);
  local.writeUInt32LE(0x04034b50, 0);
  local.writeUInt16LE(20, 4);
  local.writeUInt16LE(8, 8);
  local.writeUInt32LE(crc32(Buffer.alloc(0)), 14);
  local.writeUInt32LE(deflated.length, 18);
  local.writeUInt32LE(size, 22);
  local.writeUInt16LE(file.length, 26);
  const central = Buffer.alloc(46);
  central.writeUInt32LE(0x02014b50, 0);
  central.writeUInt16LE(20, 4);
  central.writeUInt16LE(20, 6);
  central.writeUInt16LE(8, 10);
  central.writeUInt32LE(deflated.length, 20);
  central.writeUInt32LE(size, 24);
  central.writeUInt16LE(file.length, 28);
  const directoryAt = local.length + file.length + deflated.length;
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(1, 8);
  end.writeUInt16LE(1, 10);
  end.writeUInt32LE(central.length + file.length, 12);
  end.writeUInt32LE(directoryAt, 16);
  return Buffer.concat([local, file, deflated, central, file, end]);
}

describe('the data scrubber at its file limits', () => {
  let app;
  let projectFolder;
  let big;
  let bomb;

  before(async () => {
    const iso = isolatedEnvironment();
    projectFolder = join(iso.root, 'Limits Project');
    const originals = join(iso.root, 'originals');
    mkdirSync(projectFolder, { recursive: true });
    mkdirSync(originals, { recursive: true });
    big = join(originals, 'Big.xlsx');
    writeFileSync(big, 'PK');
    truncateSync(big, 26_214_401);
    bomb = join(originals, 'Bomb.xlsx');
    writeFileSync(bomb, zipOf('xl/worksheets/sheet1.xml', await deflatedZeros(1 << 30), 1 << 30));
    app = await startProgram({ program: 'ledvik_data_scrubber', isolation: iso, env: iso.env, dialogAnswers: [projectFolder, [big, bomb]] });
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it('names each file past a limit in the list, and stays on the project', async () => {
    const { page } = app;
    const button = (name) => page.getByRole('button', { name, exact: true });
    await page.getByRole('button', { name: /^Choose Excel files/ }).click();
    await button('Browse…').click();
    await page.locator('input[placeholder="No folder selected"]').and(page.locator(`[value="${projectFolder}"]`)).waitFor();
    await page.getByLabel('Project name (e.g. client code - never use it to store the real client name if you prefer)').fill('LIM-1');
    await page.getByLabel('Vault passphrase (min 8 characters - it cannot be recovered if lost)').fill(PASS);
    await page.getByLabel('Confirm passphrase').fill(PASS);
    await button('Create project').click();
    await page.getByRole('heading', { name: 'LIM-1' }).waitFor();
    // The limits are said where the files are added.
    await page.getByText('Each workbook may be up to 25 MB, and up to 64 MB once unpacked; a larger one is refused before it is read.').waitFor();
    await button('Add Excel files…').click();
    await page.locator('.workbook', { hasText: 'Bomb.xlsx' }).getByText('not scanned yet').waitFor();
    await button('Scan workbooks').click();
    await page.getByText('2 files could not be read - see the file list. The rest were scanned.').waitFor({ timeout: 60_000 });
    await page.getByRole('heading', { name: 'LIM-1' }).waitFor();
    await page
      .locator('.workbook', { hasText: 'Big.xlsx' })
      .getByText('Could not read file: Big.xlsx is larger than 25 MB, the most the scrubber reads from one workbook.')
      .waitFor();
    await page
      .locator('.workbook', { hasText: 'Bomb.xlsx' })
      .getByText('This workbook unpacks to more than 64 MB, more than the scrubber reads from one workbook. Nothing was scanned.')
      .waitFor();
    // The window is alive and goes on: the files can be scanned again.
    await button('Scan workbooks').click();
    await page.getByText('2 files could not be read - see the file list. The rest were scanned.').waitFor({ timeout: 60_000 });
    assert.equal(await page.locator('.workbook').count(), 2);
  });
});
