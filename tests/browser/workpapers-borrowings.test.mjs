// The borrowings and loans window of the workpapers program in Chromium,
// over a scratch papers root with an IFRS for SMEs engagement and a saved v1
// trial balance: the empty paper opening into the account wizard, a group
// account's related-party kind, the rebuild reason, client mail on an
// outstanding confirmation, the engagement's framework wording on a stored
// paper without one, the save with its disclosure hand-off, the export
// through the scripted save dialog, read back, and the interest
// recalculation over the financial year of a 28 February year end.

import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import ExcelJS from 'exceljs';
import { engagementOf, isolatedEnvironment, startProgram } from './harness.mjs';
import { clientHeading, mappedText, mapPair, openReimportDrawer, priorHeading, refusedAtField, writeTrialBalanceWorkbook } from './reimport-steps.mjs';

const program = 'ledvik_workpapers';
const client = 'Acme';
const yearEnd = '2026-02-28';

function scratch({ packet = true, end = yearEnd } = {}) {
  const iso = isolatedEnvironment();
  const papers = join(iso.root, 'papers');
  const folder = join(papers, 'engagements', `${client}-${end}`);
  mkdirSync(folder, { recursive: true });
  Object.assign(iso.env, { LEDVIK_PAPERS_ROOT: papers });
  const engagement = {
    ...engagementOf(client, end, { overall: '750000.00', performance: '500000.00', clearlyTrivial: '37500.00' }),
    framework: 'ifrsForSmes',
  };
  writeFileSync(join(folder, 'engagement.json'), JSON.stringify(engagement));
  if (packet) writeFileSync(
    join(folder, 'trial-balance.v1.json'),
    JSON.stringify({
      schema: 'ledvik.trialBalance.v1',
      sourcePath: '',
      sheetName: 'TB',
      lines: [
        { accountCode: '2100', accountName: 'Bank term loan', balance: '-850000.00', priorBalance: '-900000.00' },
        { accountCode: '2200', accountName: 'Loan from holding company', balance: '-300000.00', priorBalance: '-300000.00' },
        { accountCode: '8400', accountName: 'Bank', balance: '1150000.00', priorBalance: '1200000.00' },
      ],
    }),
  );
  return { iso, folder, paperFile: join(folder, 'borrowings-and-loans-paper.json'), handoffFile: join(folder, 'borrowings-disclosure-handoff.v1.json') };
}

const launch = { LEDVIK_STATEMENT_KIND: 'borrowings-and-loans', LEDVIK_ENGAGEMENT_CLIENT: client, LEDVIK_ENGAGEMENT_YEAR_END: yearEnd };

/** The bank term loan 2100 placed as an external borrowing through the accounts wizard. */
async function placeTermLoan(page) {
  await page.getByRole('heading', { name: 'Borrowings and loans', exact: true }).waitFor();
  const wizard = page.getByRole('region', { name: 'Which accounts are borrowings and loans?' });
  await wizard.getByLabel('Select 2100 Bank term loan').check();
  await wizard.getByRole('button', { name: 'Continue' }).click();
  await wizard.getByLabel('2100 Bank term loan').selectOption('external');
  await wizard.getByRole('button', { name: 'Use these accounts' }).click();
  await page.getByText('Placed 1 borrowings and loans accounts.', { exact: false }).waitFor();
}

describe('borrowings and loans window', () => {
  let world;
  before(() => {
    world = scratch();
  });
  after(() => world?.iso.cleanup());

  it('builds the register in the wizard, confirms, saves with the hand-off and exports', async () => {
    const exported = join(world.iso.root, 'out', 'Acme borrowings and loans.xlsx');
    mkdirSync(join(world.iso.root, 'out'), { recursive: true });
    const app = await startProgram({ program, env: launch, isolation: world.iso, dialogAnswers: [exported] });
    try {
      const { page } = app;
      assert.equal(await page.title(), 'Borrowings and Loans WP');
      await page.getByRole('heading', { name: 'Borrowings and loans', exact: true }).waitFor();
      assert.equal(await page.locator('main').getAttribute('data-family'), 'tool');
      await page.getByText('IFRS for SMEs. Section 11 basic financial instruments context. The paper does not decide measurement.').waitFor();

      // The empty paper opens into the wizard with the trial balance read.
      await page.getByText('Read 3 trial balance lines from the file on this client.').waitFor();
      const wizard = page.getByRole('region', { name: 'Which accounts are borrowings and loans?' });
      await wizard.waitFor();
      await wizard.getByRole('button', { name: 'Continue' }).click();
      await wizard.getByText('Tick at least one account to continue.').waitFor();
      await wizard.getByLabel('Select 2100 Bank term loan').check();
      await wizard.getByLabel('Select 2200 Loan from holding company').check();
      await wizard.getByRole('button', { name: 'Continue' }).click();
      await wizard.getByText('Mark every selected account before you continue. Names are not guessed.').waitFor();
      await wizard.getByRole('button', { name: 'Use these accounts' }).click();
      await wizard.getByRole('alert').filter({ hasText: 'Mark every selected account before you continue.' }).waitFor();
      await wizard.getByLabel('2100 Bank term loan').selectOption('external');
      await wizard.getByLabel('2200 Loan from holding company').selectOption('group');
      // No lender is captured yet, so no reason is asked.
      assert.equal(await wizard.getByLabel('Why is the register being rebuilt?').count(), 0);
      await wizard.getByRole('button', { name: 'Use these accounts' }).click();
      await page.getByText('Placed 2 borrowings and loans accounts. Captured terms were kept where the account stayed the same.').waitFor();
      await page.getByRole('table', { name: 'Register change trail' }).getByText('Placed the mapped loan accounts from the trial balance.').waitFor();

      // Marking the account Group gave it the group-company related-party kind.
      await page.getByRole('button', { name: /Related parties/ }).click();
      await page.getByRole('tab', { name: 'Loan from holding company' }).click();
      assert.equal(await page.getByLabel('Related-party kind').inputValue(), 'group-company');

      // A lender captured: changing the accounts asks why the register is rebuilt.
      await page.getByRole('button', { name: /Terms and interest/ }).click();
      await page.getByRole('tab', { name: 'Bank term loan' }).click();
      await page.getByLabel('Lender', { exact: true }).fill('First Bank');
      await page.getByLabel('Asserted closing').fill('850000.00');
      await page.getByRole('button', { name: /^1 Register/ }).click();
      await page.getByRole('button', { name: 'Change accounts' }).click();
      await wizard.getByRole('button', { name: 'Continue' }).click();
      await wizard.getByLabel('Why is the register being rebuilt?').waitFor();
      await wizard.getByRole('button', { name: 'Use these accounts' }).click();
      await wizard.getByRole('alert').filter({ hasText: 'Say why the register is being rebuilt before you continue.' }).waitFor();
      await wizard.getByLabel('Why is the register being rebuilt?').fill('The client reclassified nothing; re-read after review.');
      await wizard.getByRole('button', { name: 'Use these accounts' }).click();
      await page.getByRole('table', { name: 'Register change trail' }).getByText('The client reclassified nothing; re-read after review.').waitFor();

      // Client mail on an outstanding confirmation keeps it outstanding.
      await page.getByRole('button', { name: /Confirmations/ }).click();
      await page.getByRole('tab', { name: 'Bank term loan' }).click();
      assert.equal(await page.getByLabel('Lender', { exact: true }).count(), 0);
      await page.getByLabel('Log state').selectOption('outstanding');
      await page.getByLabel('Reply arrived through client mail').check();
      assert.equal(await page.getByLabel('Log state').inputValue(), 'outstanding');

      // Save writes the paper and the disclosure hand-off.
      await page.getByRole('button', { name: 'Save draft' }).click();
      await page.getByRole('status').filter({ hasText: /^Saved\.$/ }).waitFor();
      const saved = JSON.parse(readFileSync(world.paperFile, 'utf8'));
      assert.equal(saved.schema, 'ledvik.borrowingsAndLoans.v1');
      assert.equal(saved.framework, 'ifrsForSmes');
      assert.deepEqual(saved.loans.map((l) => [l.id, l.relatedPartyKind]), [['loan:tb:2100', 'not-related'], ['loan:tb:2200', 'group-company']]);
      assert.equal(saved.loans[0].lender, 'First Bank');
      assert.equal(saved.loans[0].confirmation.state, 'outstanding');
      assert.equal(saved.loans[0].confirmation.receivedViaClient, true);
      assert.deepEqual(saved.registerRevisions.map((r) => r.action), ['create', 'rebuild']);
      assert.ok(saved.blockers.includes('Bank term loan: Outstanding received via client is not completed confirmation evidence.'));
      const handoff = JSON.parse(readFileSync(world.handoffFile, 'utf8'));
      assert.equal(handoff.schema, 'ledvik.borrowingsDisclosureHandoff.v1');
      assert.deepEqual(handoff.loans.map((l) => l.id), ['loan:tb:2100', 'loan:tb:2200']);
      assert.deepEqual(handoff.relatedPartyLoans.map((l) => l.id), ['loan:tb:2200']);
      assert.equal(handoff.loans[0].current, null);

      // Signing is refused while points are open.
      await page.getByRole('button', { name: 'Sign as preparer' }).click();
      await page.getByRole('status').filter({ hasText: saved.blockers[0] }).waitFor();

      // Export through the scripted dialog, read back.
      await page.getByRole('button', { name: 'Export to Excel' }).click();
      await page.getByRole('status').filter({ hasText: 'Working paper exported.' }).waitFor();
      assert.ok(existsSync(exported));
      const book = new ExcelJS.Workbook();
      await book.xlsx.readFile(exported);
      assert.deepEqual(book.worksheets.map((s) => s.name).slice(1), [
        'Register', 'Register trail', 'Completeness', 'Confirmations', 'Covenants', 'Security', 'Representations', 'Open items', 'Procedures', 'Conclusion',
      ]);
      assert.equal(book.getWorksheet('Register').getRow(3).getCell(1).value, 'Bank term loan');
      const request = app.dialogRequests()[0];
      assert.match(JSON.stringify(request), /Acme borrowings and loans\.xlsx/);
    } finally {
      await app.stop();
    }
  });

  it('shows the engagement framework wording for a stored paper without a framework', async () => {
    const stored = JSON.parse(readFileSync(world.paperFile, 'utf8'));
    delete stored.framework;
    writeFileSync(world.paperFile, JSON.stringify(stored));
    const app = await startProgram({ program, env: launch, isolation: world.iso });
    try {
      const { page } = app;
      await page.getByRole('heading', { name: 'Borrowings and loans', exact: true }).waitFor();
      await page.getByText('IFRS for SMEs. Section 11 basic financial instruments context. The paper does not decide measurement.').waitFor();
      // A paper with accounts opens on its register, not in the wizard.
      await page.getByRole('button', { name: 'Change accounts' }).waitFor();
      assert.equal(await page.getByRole('region', { name: 'Which accounts are borrowings and loans?' }).count(), 0);
    } finally {
      await app.stop();
    }
  });
});

describe('borrowings and loans window replacing the trial balance', () => {
  let world;
  before(() => {
    world = scratch({ packet: false });
  });
  after(() => world?.iso.cleanup());

  it('maps a client and a prior trial balance through the opening-balance engine into the wizard and places them', async () => {
    // A loan raised this year is only in the client's trial balance.
    const client = await writeTrialBalanceWorkbook(world.iso.root, 'client.xlsx', clientHeading, [
      ['2100', 'Bank term loan', null, 850000],
      ['2300', 'Vehicle finance', null, 120000.5],
      ['8400', 'Bank', 970000.5, null],
    ]);
    const prior = await writeTrialBalanceWorkbook(world.iso.root, 'prior.xlsx', priorHeading, [
      ['2100', 'Bank term loan', null, 900000],
      ['8400', 'Bank', 900000, null],
    ]);
    const app = await startProgram({ program, env: launch, isolation: world.iso });
    try {
      const { page } = app;
      await page.getByRole('heading', { name: 'Borrowings and loans', exact: true }).waitFor();
      await mapPair(await openReimportDrawer(page), client, prior);
      await page.locator('.file-paper-tb-status').getByText(mappedText(3)).waitFor();
      await page
        .getByText('Read 3 trial balance lines from the trial balances mapped by the opening-balance engine. A blank amount is not zero.')
        .waitFor();
      const wizard = page.getByRole('region', { name: 'Which accounts are borrowings and loans?' });
      await wizard.getByLabel('Select 2100 Bank term loan').check();
      await wizard.getByLabel('Select 2300 Vehicle finance').check();
      await wizard.getByRole('button', { name: 'Continue' }).click();
      await wizard.getByLabel('2100 Bank term loan').selectOption('external');
      await wizard.getByLabel('2300 Vehicle finance').selectOption('external');
      await wizard.getByRole('button', { name: 'Use these accounts' }).click();
      await page.getByText('Placed 2 borrowings and loans accounts.', { exact: false }).waitFor();
      await page.getByRole('button', { name: 'Save draft' }).click();
      await page.getByRole('status').filter({ hasText: /^Saved\.$/ }).waitFor();
      const saved = JSON.parse(readFileSync(world.paperFile, 'utf8'));
      assert.deepEqual(saved.accounts.map((a) => [a.code, a.name, a.current, a.prior]), [
        ['2100', 'Bank term loan', '-850000', '-900000'],
        ['2300', 'Vehicle finance', '-120000.50', null],
      ]);
      assert.equal(saved.loans.length, 2);
      // The engine's re-import stores no trial balance.
      assert.equal(existsSync(join(world.folder, 'trial-balance.v1.json')), false);
    } finally {
      await app.stop();
    }
  });
});

describe('borrowings and loans window for a year ending on 28 February 2025', () => {
  let world;
  before(() => {
    world = scratch({ end: '2025-02-28' });
  });
  after(() => world?.iso.cleanup());

  it('recalculates interest from 1 March 2024, shows that period and recalculates another one named for the loan', async () => {
    const app = await startProgram({ program, env: { ...launch, LEDVIK_ENGAGEMENT_YEAR_END: '2025-02-28' }, isolation: world.iso });
    try {
      const { page } = app;
      await placeTermLoan(page);

      await page.getByRole('button', { name: /Terms and interest/ }).click();
      await page.getByRole('tab', { name: 'Bank term loan' }).click();
      await page.getByLabel('Nominal or agreed rate').fill('11.75');
      await page.getByLabel('Rate kind').selectOption('fixed');
      await page.getByLabel('Day-count convention').selectOption('actual/365');
      await page.getByLabel('Opening', { exact: true }).fill('1800000.00');
      await page.getByLabel('Repayments', { exact: true }).fill('60000.00');
      await page.getByLabel('Repayment date').fill('2024-07-16');
      await page.getByLabel('Advances', { exact: true }).fill('10000.00');
      await page.getByLabel('Advance date').fill('2025-01-25');
      await page.getByLabel('Optional recalculation using the Loan Book engine').check();

      const period = page.getByLabel('Recalculation period', { exact: true });
      assert.match(await period.textContent(), /^Interest is recalculated from 1 March 2024 to 28 February 2025, this paper's financial year\. /);
      await page.getByRole('button', { name: 'Recalculate interest' }).click();
      await page.getByText(/^Expected interest R 207,209\.27\./).waitFor();

      // Another first day, named for the loan, takes the place of the paper's and clears the earlier result.
      await page.getByLabel('Recalculation period start').fill('2024-02-29');
      await page.getByLabel('Recalculation period start').press('Tab');
      assert.match(await period.textContent(), /^Interest is recalculated from 29 February 2024 to 28 February 2025, the dates entered for this loan\. /);
      assert.equal(await page.getByText(/^Expected interest/).count(), 0);
      await page.getByRole('button', { name: 'Recalculate interest' }).click();
      await page.getByText(/^Expected interest R 207,788\.72\./).waitFor();

      await page.getByRole('button', { name: 'Save draft' }).click();
      await page.getByRole('status').filter({ hasText: /^Saved\.$/ }).waitFor();
      const saved = JSON.parse(readFileSync(world.paperFile, 'utf8'));
      assert.equal(saved.periodStart, '2024-03-01');
      assert.deepEqual([saved.loans[0].optionalRecalc.periodStart, saved.loans[0].optionalRecalc.expected], ['2024-02-29', '207788.72']);
    } finally {
      await app.stop();
    }
  });
});

describe('borrowings terms typed wrong', () => {
  it('refuses a negative rate, a mistyped principal and a day the month lacks at their fields, and keeps them off the paper', async () => {
    const w = scratch();
    const app = await startProgram({ program, env: launch, isolation: w.iso });
    try {
      const { page } = app;
      await page.setViewportSize({ width: 1200, height: 800 });
      await placeTermLoan(page);
      await page.getByRole('button', { name: /Terms and interest/ }).click();
      await page.getByRole('tab', { name: 'Bank term loan' }).click();

      const refused = (label, typed, reason) => refusedAtField(page, label, typed, reason);
      await refused('Nominal or agreed rate', '-7.5', '"-7.5" is not an interest rate percentage.');
      await refused('Principal', '1,8oo,000', '1,8oo,000 is not a rand amount.');
      await refused('Maturity date', '31/02/2026', 'There is no 31/02 in 2026.');
      // A long lender name wraps within the window.
      const lender = 'Development Finance Corporation of Southern Africa '.repeat(6).trim();
      const lenderField = page.getByLabel('Lender', { exact: true });
      await lenderField.fill(lender);
      const box = await lenderField.boundingBox();
      assert.ok(box.x >= 16 && box.x + box.width <= 1200 - 16, `lender field at ${box.x}..${box.x + box.width}`);
      assert.ok(box.height > 40, 'the lender name wraps onto more than one line');

      await page.getByRole('button', { name: 'Save draft' }).click();
      await page.getByRole('status').filter({ hasText: /^Saved\.$/ }).waitFor();
      const loan = JSON.parse(readFileSync(w.paperFile, 'utf8')).loans[0];
      assert.deepEqual([loan.nominalRate, loan.principal, loan.maturityDate], ['', null, '']);

      // Corrected, each is taken in its stored form.
      for (const [label, typed] of [['Nominal or agreed rate', '7.5%'], ['Principal', '1 800 000,00'], ['Maturity date', '28/02/2026']]) {
        await page.getByLabel(label, { exact: true }).fill(typed);
        await page.getByLabel(label, { exact: true }).press('Tab');
      }
      assert.equal(await page.getByRole('alert').filter({ hasText: 'It was not taken' }).count(), 0);
      assert.equal(await page.getByLabel('Principal', { exact: true }).inputValue(), 'R 1,800,000.00');
      await page.getByRole('button', { name: 'Save draft' }).click();
      await page.getByRole('status').filter({ hasText: /^Saved\.$/ }).waitFor();
      const kept = JSON.parse(readFileSync(w.paperFile, 'utf8')).loans[0];
      assert.deepEqual([kept.nominalRate, kept.principal, kept.maturityDate, kept.lender], ['7.5', '1800000.00', '2026-02-28', lender]);
    } finally {
      await app.stop();
      w.iso.cleanup();
    }
  });

  it('refuses a mistyped unresolved difference and covenant figure at their fields, keeps the amounts held before, and takes them once corrected', async () => {
    const w = scratch();
    const app = await startProgram({ program, env: launch, isolation: w.iso });
    try {
      const { page } = app;
      await placeTermLoan(page);
      await page.getByRole('button', { name: /Confirmations/ }).click();
      await page.getByRole('tab', { name: 'Bank term loan' }).click();
      const difference = page.getByLabel('Unresolved difference', { exact: true });
      await difference.fill('-1 250,50');
      await difference.press('Tab');
      await page.getByRole('button', { name: 'Save draft' }).click();
      await page.getByRole('status').filter({ hasText: /^Saved\.$/ }).waitFor();
      assert.equal(JSON.parse(readFileSync(w.paperFile, 'utf8')).loans[0].confirmation.unresolvedDifference, '-1250.50');

      // Each mistyped text is refused at the field and the paper keeps what it held.
      for (const typed of ['12o,500.00', '1.2.3']) {
        await refusedAtField(page, difference, typed, `${typed} is not a rand amount.`);
        await page.getByRole('button', { name: 'Save draft' }).click();
        await page.getByRole('status').filter({ hasText: /^Saved\.$/ }).waitFor();
        assert.equal(JSON.parse(readFileSync(w.paperFile, 'utf8')).loans[0].confirmation.unresolvedDifference, '-1250.50', typed);
      }

      await page.getByRole('button', { name: /Covenants/ }).click();
      await page.getByRole('tab', { name: 'Bank term loan' }).click();
      await page.getByLabel('Covenant name or ratio', { exact: true }).fill('Interest cover');
      await refusedAtField(page, 'Actual', '12o,500.00', '12o,500.00 is not an amount.');
      await page.getByRole('button', { name: 'Save draft' }).click();
      await page.getByRole('status').filter({ hasText: /^Saved\.$/ }).waitFor();
      assert.deepEqual(
        JSON.parse(readFileSync(w.paperFile, 'utf8')).loans[0].covenants.map((c) => [c.name, c.actual]),
        [['Interest cover', '']],
      );
      await page.getByLabel('Actual', { exact: true }).fill('1.85');
      await page.getByLabel('Actual', { exact: true }).press('Tab');
      await page.getByRole('button', { name: 'Save draft' }).click();
      await page.getByRole('status').filter({ hasText: /^Saved\.$/ }).waitFor();
      assert.equal(JSON.parse(readFileSync(w.paperFile, 'utf8')).loans[0].covenants[0].actual, '1.85');
    } finally {
      await app.stop();
      w.iso.cleanup();
    }
  });

  it('refuses a day the month lacks in the settlement date and a completeness date, and keeps it off the paper', async () => {
    const w = scratch();
    const app = await startProgram({ program, env: launch, isolation: w.iso });
    try {
      const { page } = app;
      await placeTermLoan(page);
      const steps = page.getByRole('navigation', { name: 'Steps' });
      await steps.getByRole('button', { name: /^5 Classification/ }).click();
      await page.getByRole('tab', { name: 'Bank term loan' }).click();
      await refusedAtField(page, 'Subsequent settlement date', '31/02/2026', 'There is no 31/02 in 2026.');
      await steps.getByRole('button', { name: /^2 Completeness/ }).click();
      const source = page.locator('fieldset').first();
      await refusedAtField(page, source.getByLabel('Date', { exact: true }), '2024-02-31', 'There is no 31/02 in 2024.');
      await page.getByRole('button', { name: 'Save draft' }).click();
      await page.getByRole('status').filter({ hasText: /^Saved\.$/ }).waitFor();
      const saved = JSON.parse(readFileSync(w.paperFile, 'utf8'));
      assert.equal(saved.loans[0].subsequentSettlement.date, '');
      assert.ok(Object.values(saved.completeness).every((c) => c.preparerDate === ''));

      // Corrected, each is taken as the day it names.
      await source.getByLabel('Date', { exact: true }).fill('29/02/2024');
      await source.getByLabel('Date', { exact: true }).press('Tab');
      await page.getByRole('button', { name: 'Save draft' }).click();
      await page.getByRole('status').filter({ hasText: /^Saved\.$/ }).waitFor();
      assert.ok(Object.values(JSON.parse(readFileSync(w.paperFile, 'utf8')).completeness).some((c) => c.preparerDate === '2024-02-29'));
    } finally {
      await app.stop();
      w.iso.cleanup();
    }
  });
});
