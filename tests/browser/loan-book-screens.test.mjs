// The loan book's workspace and rates screens through the real program in
// Chromium, with a scratch application-data folder and scripted open
// dialogs: a loan's movements imported from a general-ledger CSV (mapped,
// reviewed, an interest row left out, applied, refused as a repeat, then
// reversed as a batch) and a money box, a later SARS Table 3 PDF made here applied to the
// rates, and the published-source check answering while offline.

import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { PDFDocument, StandardFonts } from 'pdf-lib';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { cutHints } from './layout-checks.mjs';
import { refuseImpossibleDate } from './loan-book-helpers.mjs';

// Acme (Pty) Ltd with one receivable, "Shareholder loan", verified at R120 000.00 on 31 December 2025.
const stored = readFileSync(new URL('./fixtures/loan-store-revision-3.json', import.meta.url), 'utf8');

function homeWithStore() {
  const iso = isolatedEnvironment();
  iso.env.XDG_DATA_HOME = iso.env.LOCALAPPDATA;
  const folder = join(iso.env.LOCALAPPDATA, 'com.ledvik.loanbook');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'loans.json'), stored);
  return { iso, folder };
}

const storeOn = (folder) => JSON.parse(readFileSync(join(folder, 'loans.json'), 'utf8'));

async function openTheLoan(page) {
  await page.getByRole('button', { name: 'View loans →' }).first().click();
  await page.getByRole('button', { name: /^All loans/ }).click();
  await page.getByRole('row', { name: /Shareholder loan/ }).click();
  await page.getByRole('heading', { name: 'Shareholder loan' }).waitFor();
}

/** The shipped official-rate history as SARS prints it in Table 3, with one later change added. */
function laterTable3Lines() {
  const source = readFileSync(new URL('../../ui/shared/src/loan-model/rates.ts', import.meta.url), 'utf8');
  const block = source.slice(source.indexOf('const officialSeed'), source.indexOf('];', source.indexOf('const officialSeed')));
  const rows = [...block.matchAll(/\['(\d{4}-\d{2}-\d{2})', '([\d.]+)'\]/g)].map((m) => [m[1], m[2]]);
  rows.push(['2026-12-01', '7.75']);
  const printed = (iso) => `${iso.slice(8, 10)}.${iso.slice(5, 7)}.${iso.slice(0, 4)}`;
  const dayBefore = (iso) => new Date(Date.parse(`${iso}T00:00:00Z`) - 86_400_000).toISOString().slice(0, 10);
  const lines = rows.map(([from, rate], i) =>
    `${printed(from)} ${i + 1 < rows.length ? printed(dayBefore(rows[i + 1][0])) : 'Until change in Repo* rate'} ${Number(rate).toFixed(2)}%`);
  return ['TABLE 3', 'INTEREST RATES - OFFICIAL RATE OF INTEREST', 'DATE FROM DATE TO RATE', ...lines, '* The repo rate plus 100 basis points.'];
}

async function table3Pdf(lines) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  const perPage = 60;
  for (let at = 0; at < lines.length; at += perPage) {
    const page = doc.addPage([595, 842]);
    lines.slice(at, at + perPage).forEach((line, i) => page.drawText(line, { x: 50, y: 800 - i * 12, size: 9, font }));
  }
  return Buffer.from(await doc.save());
}

describe('the loan book workspace and rates screens', () => {
  it('imports a ledger export as one batch, refuses it again, and reverses it', async () => {
    const { iso, folder } = homeWithStore();
    const ledger = join(iso.root, 'loan-account.csv');
    writeFileSync(ledger, [
      'Date,Details,Reference,Debit,Credit,Balance',
      '2026-01-10,Advance,J1,1000.00,,121000.00',
      '2026-01-20,Repayment,J2,,500.00,120500.00',
      '2026-01-31,Interest charged,J3,1019.18,,121519.18',
      '',
    ].join('\n'));
    const program = await startProgram({ program: 'ledvik_loan_book', isolation: iso, env: iso.env, dialogAnswers: [ledger, ledger] });
    const { page } = program;
    try {
      await openTheLoan(page);
      await page.getByRole('button', { name: 'Import movements' }).click();
      const dialog = page.getByRole('dialog');
      await dialog.getByRole('heading', { name: 'Import GL movements' }).waitFor();
      assert.equal(await dialog.getByLabel('Period start').inputValue(), '01/01/2026', 'the day after the trusted balance, as the box takes it');
      await dialog.getByText('Trusted balance verified 31 December 2025. Movements before that are already in it.').waitFor();
      await dialog.getByLabel('Period end').fill('2026-01-31');
      await dialog.getByRole('button', { name: 'Choose ledger file' }).click();
      await dialog.getByRole('heading', { name: 'Detected mapping' }).waitFor();
      await dialog.getByText('Ledvik recommends debit / credit; 2/2 of running-balance steps reconcile.').waitFor();
      await dialog.getByText('Reconciles', { exact: true }).waitFor();
      await dialog.getByText('Ready after confirmations').waitFor();
      // The interest row is left out by default: two rows apply.
      assert.equal((await dialog.getByTestId('import-counts').textContent()).trim(), '2 included · 1 excluded · capital after the selected movements R 120 500.00');
      assert.equal(await dialog.getByLabel('Row 4').inputValue(), 'exclude');
      const apply = dialog.getByRole('button', { name: 'Apply movements' });
      assert.equal(await apply.isDisabled(), true, 'nothing applies before the interest confirmation');
      await dialog.getByRole('checkbox', { name: /Ledvik will calculate interest separately/ }).check();
      assert.equal(await apply.isEnabled(), true);
      // A period end the box refuses holds the movements; typed as dd/mm/yyyy it is taken again.
      const end = dialog.getByLabel('Period end');
      await refuseImpossibleDate(end, apply);
      await dialog.getByText('Correct "Period end" first: nothing is saved while a date field shows a date it refused.').waitFor();
      await end.fill('31/01/2026');
      await end.press('Tab');
      assert.equal(await apply.isEnabled(), true);
      assert.equal(storeOn(folder).revision, 3, 'reviewing writes nothing');
      await apply.click();
      await dialog.waitFor({ state: 'detached' });

      const applied = storeOn(folder);
      assert.equal(applied.revision, 4);
      const movements = applied.loans[0].movements;
      assert.deepEqual(movements.map((m) => [m.origin, m.sourceRowIndex, m.description]), [['gl-import', 2, 'Advance'], ['gl-import', 3, 'Repayment']]);
      const batchId = movements[0].importBatchId;
      assert.match(batchId, /^gl-import-[0-9a-f-]{36}$/);
      assert.equal(movements[0].id, `${batchId}-row-2`);
      const event = applied.auditEvents.at(-1);
      assert.equal(event.kind, 'gl-import-batch-applied');
      assert.equal(event.payload.excludedRowCount, 1);
      assert.equal(event.payload.fileName, 'loan-account.csv');

      await page.getByRole('tab', { name: 'Movements' }).click();
      await page.getByRole('cell', { name: 'GL import · Row 2' }).waitFor();
      assert.equal(await page.getByRole('button', { name: 'Reverse' }).count(), 0, 'imported rows are reversed as a batch, not one by one');

      // The same file again is blocked as a repeat of the batch; then the batch is reversed.
      await page.getByRole('button', { name: 'Import movements' }).click();
      await dialog.getByRole('button', { name: 'Choose ledger file' }).click();
      await dialog.getByText('Blocked', { exact: true }).waitFor();
      await dialog.getByText(`Resolve before applying: This looks like import ${batchId} from loan-account.csv. It has not been applied again.`).waitFor();
      await dialog.getByRole('checkbox', { name: /Ledvik will calculate interest separately/ }).check();
      assert.equal(await dialog.getByRole('button', { name: 'Apply movements' }).isDisabled(), true);
      await dialog.getByText(`loan-account.csv · 1 January 2026 to 31 January 2026 · ${batchId}`).waitFor();
      await dialog.getByRole('button', { name: 'Reverse batch' }).click();
      await dialog.getByText('This adds counter-movements; it does not erase history.').waitFor();
      await dialog.getByRole('button', { name: 'Confirm reversal' }).click();
      await dialog.getByText('loan-account.csv · 1 January 2026 to 31 January 2026 · Reversed — history retained').waitFor();
      const reversed = storeOn(folder);
      assert.equal(reversed.revision, 5);
      assert.equal(reversed.auditEvents.at(-1).kind, 'gl-import-batch-reversed');
      assert.deepEqual(reversed.loans[0].movements.filter((m) => m.id.startsWith('reversal-')).map((m) => m.id), [`reversal-${batchId}-row-2`, `reversal-${batchId}-row-3`]);
      // Once reversed, the same file is no longer a repeat.
      await dialog.getByText('Ready after confirmations').waitFor();
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
      assert.deepEqual(program.dialogRequests().map((r) => r.title), ['Choose the general-ledger export for this loan', 'Choose the general-ledger export for this loan']);

      // A money box: rand at rest, in focus the same grouping without the R, at most twelve whole-rand digits, and a text that is no amount refused as typed.
      await page.getByRole('button', { name: 'Add movement' }).click();
      const movement = page.getByRole('dialog');
      const amount = movement.getByLabel('Amount', { exact: true });
      await amount.fill('1234567.5');
      await amount.press('Tab');
      assert.equal(await amount.inputValue(), 'R 1 234 567.50');
      await amount.focus();
      assert.equal(await amount.inputValue(), '1 234 567.50');
      await amount.fill('123456789012');
      await amount.press('End');
      await amount.press('3');
      assert.equal(await amount.inputValue(), '123456789012', 'a thirteenth whole-rand digit is undone');
      await amount.fill('12x');
      await movement.getByLabel('Description', { exact: true }).fill('Typed wrongly');
      assert.equal(await amount.getAttribute('aria-invalid'), 'true');
      assert.equal(await amount.inputValue(), '12x');
      await movement.getByRole('button', { name: 'Add movement' }).click();
      await movement.getByText('12x is not a rand amount.').waitFor();
      assert.equal(storeOn(folder).revision, 5, 'nothing was written');
    } finally {
      await program.stop();
      iso.cleanup();
    }
  });

  it('applies a later SARS Table 3 PDF, and names both sources when the check runs offline', async () => {
    const { iso, folder } = homeWithStore();
    const pdf = join(iso.root, 'Table 3 later.pdf');
    writeFileSync(pdf, await table3Pdf(laterTable3Lines()));
    const program = await startProgram({ program: 'ledvik_loan_book', isolation: iso, env: iso.env, dialogAnswers: [pdf] });
    const { page } = program;
    try {
      await page.getByRole('button', { name: 'Interest rates' }).click();
      await page.getByRole('heading', { name: 'Interest rates', level: 1 }).waitFor();
      await page.getByRole('button', { name: 'Import later SARS PDF' }).click();
      const preview = page.getByRole('region', { name: 'Rate update preview' });
      await preview.getByRole('heading', { name: 'Review rate updates' }).waitFor();
      const confirm = preview.getByRole('checkbox', { name: /I checked this is the latest SARS/ });
      await confirm.check();
      await preview.getByRole('button', { name: 'Apply rate updates' }).click();
      await page.getByRole('status').filter({ hasText: 'Rates saved. Linked loans use the updated history.' }).waitFor();
      await page.getByText(/^SARS Table 3 imported from Table 3 later\.pdf/).waitFor();
      const saved = storeOn(folder);
      assert.equal(saved.revision, 4);
      assert.equal(saved.taxRates.officialRateProvenance.kind, 'sars-pdf-import');
      assert.equal(saved.taxRates.officialRates.at(-1).effectiveFrom, '2026-12-01');
      assert.equal(saved.auditEvents.at(-1).kind, 'official-rate-changed');

      // Offline: the window's download command answers both sources with the program's download failure.
      const offline = 'Could not download the rate source. Import the PDF or enter prime changes manually. Could not resolve host.';
      await page.route('**/*', async (route) => {
        const body = route.request().method() === 'POST' ? route.request().postData() ?? '' : '';
        if (body.includes('"fetch_rate_source"')) {
          await route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ ok: false, error: offline }) });
          return;
        }
        await route.continue();
      });
      const before = readFileSync(join(folder, 'loans.json'), 'utf8');
      await page.getByRole('button', { name: 'Check published sources' }).click();
      await page.getByRole('alert').filter({ hasText: `SARS: Error: ${offline} Prime: Error: ${offline} Only sources that could be read can be applied. A later SARS PDF can still be imported.` }).waitFor();
      assert.equal(await page.getByRole('region', { name: 'Rate update preview' }).count(), 0, 'nothing to apply');
      assert.equal(await page.getByRole('button', { name: 'Check published sources' }).isEnabled(), true);
      assert.equal(readFileSync(join(folder, 'loans.json'), 'utf8'), before, 'a failed check writes nothing');
    } finally {
      await program.stop();
      iso.cleanup();
    }
  });
});

describe('the loan book entity form at both window sizes', () => {
  it('shows each text box\'s hint whole, does not scroll sideways, and keeps the register cards\' buttons apart', async () => {
    const app = await startProgram({ program: 'ledvik_loan_book' });
    try {
      const { page } = app;
      await page.getByRole('heading', { name: 'Set up the entity' }).waitFor();
      for (const size of [{ width: 1200, height: 800 }, { width: 1920, height: 1080 }]) {
        await page.setViewportSize(size);
        // A hint is cut where its text, in the box's own font, is wider than the box inside its padding.
        const cut = await cutHints(page.locator('.entity-fields input[placeholder], .entity-fields textarea[placeholder]'));
        assert.deepEqual(cut, [], `${size.width}: hints cut`);
        const sideways = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
        assert.equal(sideways, 0, `${size.width}: the page scrolls sideways`);
      }

      // Each register card's two buttons stand apart, on one line or one under the other.
      await page.getByLabel('Entity name').fill('Karoo Transport (Pty) Ltd');
      await page.getByLabel('What is this entity?').selectOption('company');
      await page.getByRole('button', { name: 'Save entity' }).click();
      await page.getByRole('heading', { name: 'Loans, clearly accounted for' }).waitFor();
      for (const size of [{ width: 1200, height: 800 }, { width: 1920, height: 1080 }]) {
        await page.setViewportSize(size);
        for (const [register, add] of [['Loans receivable', 'Add receivable'], ['Loans payable', 'Add payable']]) {
          const card = page.getByRole('region', { name: register });
          const view = await card.getByRole('button', { name: 'View loans →' }).boundingBox();
          const adding = await card.getByRole('button', { name: add }).boundingBox();
          const apart = adding.x >= view.x + view.width + 4 || adding.y >= view.y + view.height + 4;
          const gap = Math.round(adding.x - (view.x + view.width));
          assert.ok(apart, `${size.width}, ${register}: "${add}" stands ${gap} px from "View loans →"`);
        }
      }
    } finally {
      await app.stop();
    }
  });
});
