// The VAT desk given a VAT201 at its picker's limit, one byte past it, and a
// small file that unpacks past what the text reader reads, through the
// window as a preparer meets them: the return at the limit is read whole,
// and each refusal says why in words on the screen, not only under its
// technical detail.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { deflateSync } from 'node:zlib';
import { textLinePdf } from './hand-pdf.mjs';
import { header, startWithClient } from './vat-desk-helpers.mjs';

const MiB = 1 << 20;
const limit = 256 * MiB;
const returnDrawer = new URL('../../libs/pdf-text/testing/draw_pdfs.py', import.meta.url).pathname;

describe('the VAT desk at its PDF limits', () => {
  let app;
  let scratch;
  let answer;
  let stop;
  const files = {};
  before(async () => {
    ({ app, scratch, answer, stop } = await startWithClient('ledvik-vat-limits-'));
    const drawn = join(scratch, 'drawn.pdf');
    execFileSync('/usr/bin/python3', [returnDrawer, 'label-last', drawn]);
    // A drawn return followed by blanks after its end, as large as the picker takes, and one byte more.
    const padded = (size) => {
      const bytes = Buffer.alloc(size, 32);
      readFileSync(drawn).copy(bytes, 0);
      return bytes;
    };
    files.atLimit = join(scratch, 'Jun 2025 at the limit.pdf');
    writeFileSync(files.atLimit, padded(limit));
    files.pastLimit = join(scratch, 'Jun 2025 past the limit.pdf');
    writeFileSync(files.pastLimit, padded(limit + 1));
    files.bomb = join(scratch, 'Jun 2025 unpacking.pdf');
    // One small stream that inflates to 129 MB of blanks.
    writeFileSync(files.bomb, textLinePdf({ stream: deflateSync(Buffer.alloc(129 * MiB, 32), { level: 9 }) }));
  });
  after(async () => {
    for (const f of Object.values(files)) rmSync(f, { force: true });
    await stop?.();
  });

  const preview = (page) => page.getByRole('region', { name: 'Review before importing' });
  const help = (page) => page.getByRole('dialog').filter({ hasText: 'VAT201 import stopped safely' });

  it('reads a return as large as the picker takes, through the window', async () => {
    const { page } = app;
    answer(files.atLimit);
    await page.getByRole('button', { name: 'Upload VAT201 PDF' }).click();
    await header(page).getByText('Parsed VAT201 for period 202506. Confirm import below.').waitFor({ timeout: 120000 });
    assert.equal(await preview(page).getByText(/Could not parse/).count(), 0);
    await preview(page).getByRole('button', { name: 'Cancel', exact: true }).click();
    await preview(page).waitFor({ state: 'detached' });
  });

  it('refuses a return one byte past the limit, naming the limit', async () => {
    const { page } = app;
    answer(files.pastLimit);
    await page.getByRole('button', { name: 'Upload VAT201 PDF' }).click();
    await header(page)
      .getByText('Jun 2025 past the limit.pdf is larger than 256 MB, the largest PDF the VAT desk reads. Nothing was read.', { exact: true })
      .waitFor();
    // The refusal is the file's own, not a failure of the file chooser.
    assert.equal(await header(page).getByText('Could not open the file chooser', { exact: false }).count(), 0);
  });

  it('says why it refused a file that unpacks past what the reader reads', async () => {
    const { page } = app;
    answer(files.bomb);
    await page.getByRole('button', { name: 'Upload VAT201 PDF' }).click();
    const dialog = help(page);
    await dialog.getByRole('heading', { name: 'This PDF unpacks to more than Ledvik reads' }).waitFor();
    await dialog
      .getByText('This PDF holds a part that unpacks to more than 128 MB, more than Ledvik reads from one PDF. Nothing was read. No VAT201 values were imported.')
      .waitFor();
    assert.equal(await dialog.getByText('Something unexpected stopped the file').count(), 0);
    await dialog.getByRole('button', { name: 'Close PDF help' }).click();
  });
});
