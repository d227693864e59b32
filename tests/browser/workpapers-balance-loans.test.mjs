// A loan item's contractual recalculation and its confirmation letters in
// Chromium through the real program: a saved loans-to-group paper with its
// trial balance, a selected item and its loan terms is put in the scratch
// papers root; the calculation is run, made stale by a rate edit, and the
// letters are exported (one export cancelled) and read back with pdftotext.

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { contextBasis, loanPaper } from './balance-papers.mjs';
import { alertLine, answers, openPaper, openWindow, statusReads, world } from './balance-window.mjs';

const paperFile = (w) => join(w.folder, 'balance-loans-to-group-paper.json');
const onDisk = (w) => JSON.parse(readFileSync(paperFile(w), 'utf8'));
const pdfText = (file) => execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');

async function toItems(page) {
  await page.getByRole('navigation', { name: 'Stages' }).getByRole('button', { name: 'Item testing' }).click();
  return page.getByRole('region', { name: 'One item, one audit story' });
}

describe('balance loan recalculation and letters', () => {
  it('runs the calculation, keeps it stale after a rate edit, and exports both letters', async () => {
    const w = world();
    writeFileSync(paperFile(w), `${JSON.stringify(loanPaper(), null, 2)}\n`);
    const app = await openWindow(w, 'loans-to-group');
    try {
      const { page } = app;
      await openPaper(page);
      await statusReads(page, 'Saved paper opened.');
      const stage = await toItems(page);
      const panel = stage.locator('.bp-loan');
      await panel.getByText('Optional contractual recalculation', { exact: true }).waitFor();
      await panel.getByText('Tick the check that the opening, dates, rate and movements agree to the support, then run the calculation again.', { exact: true }).waitFor();
      const run = panel.getByRole('button', { name: 'Run contractual calculation' });
      assert.equal(await run.isDisabled(), true);
      await panel.getByLabel('I checked the opening, dates, rates, principal movements and contractual terms against support.').check();
      await run.click();
      await panel.getByRole('heading', { name: 'Current calculation' }).waitFor();
      await panel.getByText('Closing principal', { exact: true }).waitFor();
      assert.equal(await panel.locator('dt', { hasText: /^Closing principal$/ }).locator('xpath=following-sibling::dd').textContent(), 'R100,000.00');
      assert.match(await panel.locator('.bp-interest').textContent(), /01\/03\/2024 to 28\/02\/2025/);

      // The calculated letter, then a rate edit that leaves the kept result stale.
      await panel.getByLabel('Addressee', { exact: true }).fill('Finance director, Sub (Pty) Ltd');
      await panel.getByLabel('Reply directly to / independent delivery instructions').fill('confirm@firm.example');
      const calculated = join(w.files, 'calculated.pdf');
      answers(w, [calculated]);
      await panel.getByRole('button', { name: 'Prepare confirmation PDF' }).click();
      await statusReads(page, 'Confirmation PDF prepared. No sending or receipt recorded.');
      const letter = pdfText(calculated);
      assert.match(letter, /To: Finance director, Sub \(Pty\) Ltd\. Reply directly to: confirm@firm\.example\./);
      assert.match(letter, /Prepared for audit confirmation; calculation is not external evidence\. No sending or receipt is inferred\./);
      const first = onDisk(w).items[0];
      assert.match(first.confirmation.generated, /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/);
      assert.equal(first.loan.result.principal, '100000.00');
      assert.match(JSON.stringify(app.dialogRequests().find((r) => r.kind === 'save')), /loans-to-group-a-confirmation\.pdf/);

      await panel.getByLabel('Annual rate (%)').fill('11');
      await panel.getByRole('heading', { name: 'STALE calculation \u2014 inputs changed' }).waitFor();
      await panel.getByText('Record the selection on the reconciliation page before this calculation.', { exact: true }).waitFor();
      await panel.getByRole('button', { name: 'Prepare confirmation PDF' }).click();
      await alertLine(page).getByText('Recalculate from current supported terms before preparing this confirmation.', { exact: true }).waitFor();

      // The books letter: a cancelled export records nothing; a kept one is read back.
      const before = onDisk(w).items[0].confirmation.generated;
      // The dialog script's answers are taken in turn over the program's run.
      answers(w, [calculated, null]);
      await stage.getByRole('button', { name: 'Prepare confirmation from books' }).click();
      await statusReads(page, 'Paper saved; confirmation export cancelled.');
      assert.equal(onDisk(w).items[0].confirmation.generated, before);
      const books = join(w.files, 'books.pdf');
      answers(w, [calculated, null, books]);
      await stage.getByRole('button', { name: 'Prepare confirmation from books' }).click();
      await statusReads(page, 'Confirmation PDF prepared. No sending or receipt recorded.');
      assert.ok(existsSync(books));
      const text = pdfText(books);
      assert.match(text, /To: The directors, Sub \(Pty\) Ltd\. Reply directly to: audit@firm\.example\./);
      assert.match(text, /No contractual recalculation is represented\./);
      assert.notEqual(onDisk(w).items[0].confirmation.generated, before);
      assert.equal(onDisk(w).items[0].loan.draft.ratePercent, '11');
    } finally {
      await app.stop();
    }
  });

  it('reads the loan account from the general ledger, agrees the interest lines it carries and retains the reviewed source', async () => {
    const w = world();
    const rawText = [
      'Date,Account,Description,Reference,Debit,Credit',
      '2024-06-15,7100/201,Advance to subsidiary,ADV1,5000.00,',
      '2024-09-30,7100/201,Repayment received,REP1,,2000.00',
      '2025-02-28,7100/201,Interest charged - Loan A,INT1,800.00,',
      '2024-08-31,9500,Interest received - Loan A,I2,,300.00',
      '',
    ].join('\n');
    const bytes = [...Buffer.from(rawText, 'utf8')];
    const rows = rawText.trim().split('\n').map((r) => r.split(','));
    const paper = loanPaper();
    paper.ledger = {
      label: 'the imported general ledger', origin: 'reviewed-import', fileName: 'gl.csv', rawText,
      fingerprint: createHash('sha256').update(Buffer.from(bytes)).digest('hex'), bytes, grid: { sheetName: 'gl', rows },
    };
    paper.selection.basis = contextBasis(paper);
    writeFileSync(paperFile(w), `${JSON.stringify(paper, null, 2)}\n`);
    const app = await openWindow(w, 'loans-to-group');
    try {
      const { page } = app;
      await openPaper(page);
      await statusReads(page, 'Saved paper opened.');
      const stage = await toItems(page);
      const ledger = stage.locator('.bp-ledger-movements');
      await ledger.getByText('3 movements read; 0 rows kept as skipped; 1 row for other accounts.', { exact: true }).waitFor();
      await ledger.getByText('1 row belongs to another account and will not be applied.', { exact: true }).waitFor();
      await ledger.getByText('Will apply 2 principal movements', { exact: true }).waitFor();
      const use = ledger.getByRole('button', { name: 'Use reviewed GL movements' });
      assert.equal(await use.isDisabled(), true);
      await ledger.getByLabel("Where is this loan's interest booked?").selectOption('9500');
      const interest = ledger.getByRole('table', { name: 'Interest the ledger carries for this loan' });
      assert.match(await interest.textContent(), /Total in this periodR1,100\.00/);
      await ledger.getByLabel('I agree these lines are the interest the ledger carries for this loan.').check();
      await ledger.getByLabel('I confirmed the selected columns, loan identity and ZAR amounts.').check();
      await ledger.getByLabel('I checked that interest is not double counted.').check();
      await ledger.getByLabel('I reviewed any overlapping period and its retained source rows.').check();
      await use.click();
      await ledger.getByText('gl.csv \u00b7 01/03/2024 to 28/02/2025 \u00b7 retained with source fingerprint and review decisions.', { exact: false }).waitFor();

      // The retained source is part of what the selection was made on, so the selection must be made again before a run.
      const panel = stage.locator('.bp-loan');
      await panel.getByText('Record the selection on the reconciliation page before this calculation.', { exact: true }).waitFor();
      const inLedger = panel.locator('.bp-journey tr').filter({ has: page.getByText('Interest already in the ledger', { exact: true }) });
      assert.match(await inLedger.textContent(), /Lines agreed as interestR1,100\.00From the ledger/);
      await page.getByRole('button', { name: 'Save paper' }).click();
      await statusReads(page, 'Paper saved and read back.');
      const kept = onDisk(w).items[0].loan;
      assert.deepEqual(kept.imports.map((s) => [s.fileName, s.glInterest.agreed, s.glInterest.total]), [['gl.csv', true, '1100']]);
      assert.equal(kept.confirmed, false);
    } finally {
      await app.stop();
    }
  });
  it('refuses at the field a rate, an amount or a date that is none, keeps what was held, and reopens with what was taken', async () => {
    const w = world();
    const paper = loanPaper();
    // An older save kept a principal the amount reader does not take.
    paper.items[0].loan.draft.originalAmount = 'about 2m';
    paper.selection.basis = contextBasis(paper);
    writeFileSync(paperFile(w), `${JSON.stringify(paper, null, 2)}\n`);
    let app = await openWindow(w, 'loans-to-group');
    try {
      let stage = await (async () => {
        await openPaper(app.page);
        await statusReads(app.page, 'Saved paper opened.');
        return toItems(app.page);
      })();
      let panel = stage.locator('.bp-loan');
      await panel.getByLabel('Repayment terms').selectOption('fixed-maturity');
      const cases = [
        ['Annual rate (%)', '-7.5', '"-7.5" is not an interest rate percentage. It was not taken; the paper keeps \u201c10\u201d.'],
        ['Supported opening principal', '1,8oo,000', '1,8oo,000 is not a rand amount. It was not taken; the paper keeps \u201cR 100,000.00\u201d.'],
        ['Maturity date', '31/02/2026', 'There is no 31/02 in 2026.'],
        ['Supported opening principal', '-5000', 'This verified balance does not use the ledger sign. Enter the amount as a positive figure, or clear the box.'],
      ];
      for (const [label, typed, refusal] of cases) {
        const field = panel.getByLabel(label, { exact: true });
        await field.fill(typed);
        await field.press('Tab');
        await panel.getByRole('alert').filter({ hasText: refusal }).waitFor();
        assert.equal(await field.inputValue(), typed, `${label} keeps what was typed`);
        await field.press('Escape');
      }
      const opening = panel.getByLabel('Supported opening principal', { exact: true });
      await opening.fill('1 234,56');
      await opening.press('Tab');
      assert.equal(await opening.inputValue(), 'R 1,234.56');
      await panel.getByLabel('Annual rate (%)').fill('11.75');
      await panel.getByLabel('Maturity date').fill('28/02/2026');
      await panel.getByLabel('Maturity date').press('Tab');
      assert.equal(await panel.getByText('This is not an exact amount. It is kept as typed, and no figure is worked from it.', { exact: true }).count(), 1);
      await app.page.getByRole('button', { name: 'Save paper' }).click();
      await statusReads(app.page, 'Paper saved and read back.');
      const kept = onDisk(w).items[0].loan.draft;
      assert.deepEqual([kept.ratePercent, kept.verifiedBalance, kept.maturityDate, kept.originalAmount], ['11.75', '1234.56', '2026-02-28', 'about 2m']);
      await app.stop();

      app = await openWindow(w, 'loans-to-group');
      await openPaper(app.page);
      await statusReads(app.page, 'Saved paper opened.');
      stage = await toItems(app.page);
      panel = stage.locator('.bp-loan');
      assert.equal(await panel.getByLabel('Annual rate (%)').inputValue(), '11.75');
      assert.equal(await panel.getByLabel('Supported opening principal', { exact: true }).inputValue(), 'R 1,234.56');
      assert.equal(await panel.getByLabel('Maturity date').inputValue(), '28/02/2026');
      assert.equal(await panel.getByLabel('Original principal', { exact: true }).inputValue(), 'about 2m');
      assert.equal(await panel.getByText('This is not an exact amount. It is kept as typed, and no figure is worked from it.', { exact: true }).count(), 1);
    } finally {
      await app.stop();
    }
  });
});
