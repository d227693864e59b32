// The cash and bank paper's window through the real workpapers program in
// Chromium, over a scratch papers root with the client's engagement, trial
// balance and cash sample, and scripted save dialogs: the account wizard,
// the reconciliation and confirmation steps, saving with the published bank
// reconciliation, sign-off refusals, the drift notice, the export, and a
// signed paper whose edit takes both dates off at the next save.

import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import ExcelJS from 'exceljs';
import { engagementOf, isolatedEnvironment, startProgram } from './harness.mjs';
import { writeTrialBalance } from './planner-tb-steps.mjs';
import { clientHeading, mappedText, mapPair, openReimportDrawer, priorHeading, refusedAtField, writeTrialBalanceWorkbook } from './reimport-steps.mjs';

const program = 'ledvik_workpapers';
const client = 'Acme';
const yearEnd = '2026-02-28';

const trialBalance = {
  schema: 'ledvik.trialBalance.v1',
  sourcePath: '/papers/tb.xlsx',
  sheetName: 'TB',
  skippedRows: [],
  sectionAccountCodes: [],
  lines: [
    { accountCode: '8400', accountName: 'FNB cheque', balance: '1060', priorBalance: '900' },
    { accountCode: '8410', accountName: 'USD account', balance: '203.52', priorBalance: '150' },
    { accountCode: '8100', accountName: 'Petty cash', balance: '500', priorBalance: '450' },
    { accountCode: '4000', accountName: 'Sales', balance: '-150000', priorBalance: '-120000' },
  ],
};

const sampleWith = (items) => ({
  accountCodes: ['8400'],
  sides: [{ side: 'Debits', workbook: { selectedItems: items } }],
});
const rent = { populationItemId: 'P1', transactionDate: '2026-01-31', reference: 'R1', description: 'Rent', amount: '1500.00', account: '8400', selectionMethod: 'material' };
const deposit = { populationItemId: 'P2', transactionDate: '2026-02-02', reference: 'R2', description: 'Deposit', amount: '2000', account: '8400', selectionMethod: 'material' };

function scratch({ sample = true } = {}) {
  const iso = isolatedEnvironment();
  const papers = join(iso.root, 'papers');
  const folder = join(papers, 'engagements', `${client}-${yearEnd}`);
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'engagement.json'), JSON.stringify(engagementOf(client, yearEnd, { overall: '150000', performance: '1000', clearlyTrivial: '7500' })));
  writeFileSync(join(folder, 'trial-balance.v1.json'), JSON.stringify(trialBalance));
  if (sample) writeFileSync(join(folder, 'audit-sample.cash-and-bank.v1.json'), JSON.stringify(sampleWith([rent])));
  Object.assign(iso.env, { LEDVIK_PAPERS_ROOT: papers });
  const env = { LEDVIK_STATEMENT_KIND: 'cash-and-bank', LEDVIK_ENGAGEMENT_CLIENT: client, LEDVIK_ENGAGEMENT_YEAR_END: yearEnd };
  const read = (name) => JSON.parse(readFileSync(join(folder, name), 'utf8'));
  return { iso, papers, folder, env, read };
}

/** Every object's keys in ascending order, at every level. */
function keysSorted(value) {
  if (Array.isArray(value)) return value.every(keysSorted);
  if (value === null || typeof value !== 'object') return true;
  const keys = Object.keys(value);
  return keys.every((k, i) => i === 0 || keys[i - 1] < k) && keys.every((k) => keysSorted(value[k]));
}

const step = (page, name) => page.getByRole('navigation', { name: 'Steps' }).getByRole('button', { name: new RegExp(`^\\d+ ${name}`) }).click();
const status = (page) => page.locator('.file-paper-status');

/** Types into a field and leaves it, as a user moving on does: a checked field takes what is typed when it is left. */
async function leave(field, text) {
  await field.fill(text);
  await field.press('Tab');
}

describe('cash and bank window', () => {
  let world;
  before(() => {
    world = scratch();
  });
  after(() => world?.iso.cleanup());

  it('reads the trial balance into the wizard, places the accounts, reconciles, confirms, saves, publishes and exports', async () => {
    const exported = join(world.iso.root, 'exported.xlsx');
    const app = await startProgram({ program, env: world.env, isolation: world.iso, dialogAnswers: [exported] });
    try {
      const { page } = app;
      const wizard = page.getByRole('dialog', { name: 'Choose your cash and bank accounts' });
      await wizard.waitFor();
      // The sample's account is ticked at first; the others are ticked by hand.
      assert.equal(await wizard.getByLabel('Select 8400 FNB cheque').isChecked(), true);
      assert.equal(await wizard.getByLabel('Select 4000 Sales').isChecked(), false);
      await wizard.getByLabel('Select 8410 USD account').check();
      await wizard.getByLabel('Select 8100 Petty cash').check();
      await wizard.getByRole('button', { name: 'Continue' }).click();
      await wizard.getByRole('button', { name: 'Use these accounts' }).click();
      await wizard.getByText('Mark all 3 accounts as cash, bank or foreign currency before you continue.').waitFor();
      await wizard.getByLabel('Kind of 8400').selectOption('bank');
      await wizard.getByLabel('Kind of 8410').selectOption('fx');
      await wizard.getByLabel('Kind of 8100').selectOption('cash');
      await wizard.getByRole('button', { name: 'Use these accounts' }).click();
      await status(page).getByText('Placed 3 cash and bank accounts. Each keeps its own source identity. A blank prior year is not zero.').waitFor();
      const lead = page.getByRole('table', { name: 'Cash and cash equivalents lead' });
      await lead.getByText('8410 USD account').waitFor();

      // Unticking an account in the wizard keeps it on the paper.
      await page.getByRole('button', { name: 'Change accounts' }).click();
      await wizard.getByLabel('Select 8100 Petty cash').uncheck();
      await wizard.getByRole('button', { name: 'Continue' }).click();
      await wizard.getByRole('button', { name: 'Use these accounts' }).click();
      await status(page).getByText('Placed 2 cash and bank accounts.', { exact: false }).waitFor();
      await lead.getByText('8100 Petty cash').waitFor();

      // The foreign account has no statement input and no place on a reconciling item.
      await step(page, 'Bank reconciliation');
      const recon = page.getByRole('table', { name: 'Bank reconciliation' });
      await recon.getByText('From the rate on the Foreign currency step').waitFor();
      assert.equal(await page.getByLabel('Statement for USD account').count(), 0);
      // A statement, a foreign amount or a rate that is none is refused at its field; the figure worked from it says it
      // cannot be read while the field shows that text, and Escape puts the kept value back.
      const refusals = [
        ['Bank reconciliation', 'Bank reconciliation', 'Statement for FNB cheque', '1 8oo', '1 8oo is not a rand amount.', /FNB cheque/],
        ['Foreign currency', 'Foreign currency translation', 'Rate used for USD account', '-17.5', '-17.5 is not an exchange rate. Type it with a point before any decimals, for example 17.8522.', /USD account/],
        ['Foreign currency', 'Foreign currency translation', 'Foreign amount for USD account', '12o', '12o is not an amount.', /USD account/],
      ];
      for (const [at, tableName, label, typed, reason, row] of refusals) {
        await step(page, at);
        const line = page.getByRole('table', { name: tableName }).getByRole('row', { name: row });
        await line.getByText('not entered yet').waitFor();
        await refusedAtField(page, label, typed, reason);
        await line.getByText('cannot be read').waitFor();
        await page.getByLabel(label, { exact: true }).press('Escape');
        await line.getByText('not entered yet').waitFor();
      }
      await step(page, 'Bank reconciliation');
      // Typed and followed at once by a click elsewhere: the amount is taken and the click lands.
      await page.getByLabel('Statement for FNB cheque').fill('1000');
      await page.getByRole('button', { name: 'Add a deposit in transit' }).click();
      const item = page.getByRole('group', { name: 'Deposit in transit' });
      const options = await item.getByLabel('Account').locator('option').allTextContents();
      assert.deepEqual(options, ['FNB cheque', 'Petty cash']);
      await leave(item.getByLabel('Amount'), '60');

      // A bank confirmation through its four steps.
      await step(page, 'Confirmations');
      await page.getByRole('button', { name: 'Record FNB cheque' }).click();
      const dialog = page.getByRole('dialog', { name: '8400 FNB cheque' });
      await dialog.getByRole('heading', { name: 'Step 1 of 4: Bank and date sent' }).waitFor();
      await dialog.getByText('Still blank on this step: the bank, the date sent.').waitFor();
      await dialog.getByLabel('Bank', { exact: true }).fill('FNB');
      await leave(dialog.getByLabel('Date sent'), '2026-03-01');
      await dialog.getByRole('button', { name: 'Continue' }).click();
      await dialog.getByRole('heading', { name: 'Step 2 of 4: Date received and confirmed balance' }).waitFor();
      await leave(dialog.getByLabel('Date received'), '2026-03-09');
      await leave(dialog.getByLabel('Confirmed balance'), '1060');
      await dialog.getByRole('button', { name: 'Continue' }).click();
      await dialog.getByRole('heading', { name: 'Step 3 of 4: Facilities and securities' }).waitFor();
      await dialog.getByRole('group', { name: 'Facilities confirmed' }).getByLabel('Yes').check();
      await dialog.getByRole('group', { name: 'Securities confirmed' }).getByLabel('No').check();
      await dialog.getByRole('button', { name: 'Continue' }).click();
      await dialog.getByRole('heading', { name: 'Step 4 of 4: Difference and evidence' }).waitFor();
      await dialog.getByText('The confirmed balance agrees to the trial balance.').waitFor();
      await dialog.getByLabel('Evidence').fill('B1');
      await dialog.getByRole('button', { name: 'Done' }).click();
      const confirmations = page.getByRole('table', { name: 'Bank confirmations and cash counts' });
      assert.equal(await confirmations.getByRole('row', { name: /FNB cheque/ }).getByRole('cell').nth(3).textContent(), 'Complete');

      // "Save draft" writes the paper and the reconciliation packet, keys sorted.
      await page.getByRole('button', { name: 'Save draft' }).click();
      await status(page).getByText('Saved.', { exact: true }).waitFor();
      const saved = world.read('cash-and-bank-paper.json');
      assert.equal(saved.accounts.length, 3);
      assert.equal(saved.receipts[0].id, 'P1', 'the Planner material item is a receipt');
      assert.ok(saved.blockers.length > 0);
      const packetText = readFileSync(join(world.folder, 'bank-recon.v1.json'), 'utf8');
      const packet = JSON.parse(packetText);
      assert.ok(keysSorted(packet), packetText);
      assert.deepEqual([packet.accountCode, packet.cashbookBalance, packet.statementBalance, packet.difference], ['8400', '1060', '1000', '0']);

      // Signing with a point open shows the first point; nothing is signed.
      await step(page, 'Conclusion');
      const first = (await page.locator('.file-paper-review > p').first().textContent()).replace('Sign-off is blocked. First open item: ', '');
      await page.getByRole('button', { name: 'Sign as preparer' }).click();
      await status(page).getByText(first, { exact: true }).waitFor();
      assert.equal(world.read('cash-and-bank-paper.json').preparerSignedAt, null);
      // The store refuses a reviewer before the preparer.
      const refused = await app.invoke('cash_paper_save', { paper: { ...saved, blockers: [], reviewerName: 'Rita', reviewerSignedAt: '2026-03-12' } });
      assert.equal(refused.ok, false);
      assert.match(String(refused.error?.message ?? refused.error), /The reviewer signs only after the preparer\./);

      // Clearing the statement raises its point.
      await step(page, 'Bank reconciliation');
      await leave(page.getByLabel('Statement for FNB cheque'), '');
      await step(page, 'Conclusion');
      await page.locator('.file-paper-review li', { hasText: 'FNB cheque has no bank statement or cash count in rand.' }).waitFor({ state: 'attached' });

      // The export is offered as "{client} cash and bank.xlsx".
      await page.getByRole('button', { name: 'Export to Excel' }).click();
      await status(page).getByText('Working paper exported.').waitFor();
      assert.ok(existsSync(exported));
      assert.ok(JSON.stringify(app.dialogRequests()).includes('Acme cash and bank.xlsx'), JSON.stringify(app.dialogRequests()));
      const book = new ExcelJS.Workbook();
      await book.xlsx.readFile(exported);
      assert.equal(book.worksheets[1].name, 'Lead');
    } finally {
      await app.stop();
    }
  });

  it('shows the drift notice with both buttons when the Planner selection changed since the save', async () => {
    writeFileSync(join(world.folder, 'audit-sample.cash-and-bank.v1.json'), JSON.stringify(sampleWith([rent, deposit])));
    const app = await startProgram({ program, env: world.env, isolation: world.iso });
    try {
      const { page } = app;
      // A paper with accounts opens without the wizard.
      await page.getByRole('table', { name: 'Cash and cash equivalents lead' }).waitFor();
      assert.equal(await page.getByRole('dialog', { name: 'Choose your cash and bank accounts' }).count(), 0);
      await step(page, 'Receipts');
      const notice = page.getByRole('region', { name: 'The client file has changed since this paper was saved' });
      await notice.getByText("The Sample Planner's saved selection has 1 row that is not on this paper.").waitFor();
      await notice.getByRole('button', { name: 'Use the current cash book as the population' }).waitFor();
      await notice.getByRole('button', { name: "Use the Planner's current selection" }).click();
      await status(page).getByText("The sample is now the Sample Planner's saved selection. Save draft to keep it.").waitFor();
      await page.getByText('Cash planner selection').waitFor();
      const material = page.getByRole('region', { name: 'Material receipts' });
      await material.getByRole('cell', { name: 'R2', exact: true }).waitFor();
      await material.getByLabel('Procedure R1 on R1').check();
      await page.getByRole('button', { name: 'Save draft' }).click();
      await status(page).getByText('Saved.', { exact: true }).waitFor();
      assert.deepEqual(world.read('cash-and-bank-paper.json').receipts.map((r) => [r.id, r.ticks]), [['P1', ['cash-receipt-bank']], ['P2', []]]);
    } finally {
      await app.stop();
    }
  });
});

describe('cash and bank window without shared state', () => {
  let world;
  before(() => {
    world = scratch({ sample: false });
  });
  after(() => world?.iso.cleanup());

  it('shows no planner section, and an edit after signing clears both dates on disk at the next save', async () => {
    const signedPaper = {
      schema: 'ledvik.cashAndBank.v1',
      kind: 'cash-and-bank',
      client,
      yearEnd,
      reference: '420.1',
      thresholds: { percentOfPerformance: 10, percentMovement: 10 },
      sectionExplanation: '',
      sectionEvidence: '',
      accounts: [],
      confirmations: [],
      cashCounts: [],
      receipts: [],
      payments: [],
      population: [],
      populationEvidence: '',
      reconciling: [],
      cutoffMode: 'unset',
      cutoffReason: '',
      cutoffEvidence: '',
      cutoff: [],
      facilitiesMode: 'unset',
      facilitiesEvidence: '',
      facilities: [],
      procedures: [],
      conclusion: 'fairly-stated',
      conclusionBasis: 'Agreed',
      preparerName: 'Ann Bee',
      preparerSignedAt: '2026-03-10',
      reviewerName: 'Rita',
      reviewerSignedAt: '2026-03-11',
      blockers: [],
    };
    writeFileSync(join(world.folder, 'cash-and-bank-paper.json'), JSON.stringify(signedPaper));
    const app = await startProgram({ program, env: world.env, isolation: world.iso });
    try {
      const { page } = app;
      await page.getByRole('heading', { name: 'Cash and bank', exact: true }).waitFor();
      await page.getByRole('dialog', { name: 'Choose your cash and bank accounts' }).getByRole('button', { name: 'Not now' }).click();
      await step(page, 'Receipts');
      await page.getByText('Population: 0 line(s).', { exact: false }).waitFor();
      assert.equal(await page.getByText('Cash planner selection').count(), 0);
      assert.equal(await page.getByText('The client file has changed since this paper was saved').count(), 0);
      await page.getByLabel('Cash book the receipts and payments were selected from').fill('CB1');
      await page.getByRole('button', { name: 'Save draft' }).click();
      await status(page).getByText('Saved.', { exact: true }).waitFor();
      const saved = world.read('cash-and-bank-paper.json');
      assert.deepEqual([saved.preparerSignedAt, saved.reviewerSignedAt, saved.populationEvidence], [null, null, 'CB1']);
      assert.deepEqual([saved.musReceipts, saved.musPayments, saved.notes], [[], [], []], 'the lists added later are saved back');
    } finally {
      await app.stop();
    }
  });
});

describe('cash and bank window replacing the trial balance', () => {
  let world;
  before(() => {
    world = scratch({ sample: false });
  });
  after(() => world?.iso.cleanup());

  it('maps a workbook through the Planner reader, stores a v1 packet and opens the wizard on its lines', async () => {
    const workbook = writeTrialBalance(join(world.iso.root, 'tb.xlsx'), ['Account', 'Description', 'Closing 28 Feb 2026', 'Closing 28 Feb 2025'], [
      ['8400', 'FNB cheque', 2060, 900],
      ['8420', 'Nedbank call', 75.5, 70],
    ]);
    const app = await startProgram({ program, env: world.env, isolation: world.iso, dialogAnswers: [workbook] });
    try {
      const { page } = app;
      const wizard = page.getByRole('dialog', { name: 'Choose your cash and bank accounts' });
      await wizard.getByLabel('Select 8400 FNB cheque').waitFor();
      await page.getByRole('button', { name: 'Replace', exact: true }).click();
      await page.getByRole('button', { name: 'Map a trial balance workbook' }).click();
      const panel = page.locator('.file-paper-tb-source');
      const confirm = panel.getByRole('button', { name: 'Use this reading' });
      await confirm.waitFor();
      assert.equal(await panel.getByLabel('What do these amounts represent?').inputValue(), 'closing');
      await panel.getByLabel('Comparative measure').selectOption({ label: 'D — Closing 28 Feb 2025' });
      await confirm.click();
      await status(page).getByText('Read 2 trial balance lines from', { exact: false }).waitFor();
      await wizard.getByLabel('Select 8420 Nedbank call').waitFor();
      const packet = world.read('trial-balance.v1.json');
      assert.equal(packet.schema, 'ledvik.trialBalance.v1');
      assert.deepEqual(packet.lines.map((l) => [l.accountCode, l.balance]), [['8400', '2060'], ['8420', '75.5']]);
    } finally {
      await app.stop();
    }
  });

  it('maps a client and a prior trial balance through the opening-balance engine into the wizard and places them', async () => {
    const client = await writeTrialBalanceWorkbook(world.iso.root, 'client.xlsx', clientHeading, [
      ['8400', 'FNB cheque', 1060, null],
      ['8100', 'Petty cash', 500, null],
      ['4000', 'Sales', null, 1560],
    ]);
    const prior = await writeTrialBalanceWorkbook(world.iso.root, 'prior.xlsx', priorHeading, [
      ['8400', 'FNB cheque', 900, null],
      ['8100', 'Petty cash', 450, null],
      ['4000', 'Sales', null, 1350],
    ]);
    const packetBefore = readFileSync(join(world.folder, 'trial-balance.v1.json'), 'utf8');
    const app = await startProgram({ program, env: world.env, isolation: world.iso });
    try {
      const { page } = app;
      const wizard = page.getByRole('dialog', { name: 'Choose your cash and bank accounts' });
      await wizard.getByLabel('Select 8400 FNB cheque').waitFor();
      await mapPair(await openReimportDrawer(page), client, prior);
      await page.locator('.file-paper-tb-status').getByText(mappedText(3)).waitFor();
      await status(page).getByText('Read 3 trial balance lines from the opening-balance engine on this paper. A blank amount is not zero.').waitFor();
      await wizard.getByLabel('Select 4000 Sales').waitFor();
      assert.deepEqual(await wizard.getByRole('checkbox').evaluateAll((boxes) => boxes.map((b) => b.getAttribute('aria-label'))), [
        'Select 8400 FNB cheque',
        'Select 8100 Petty cash',
        'Select 4000 Sales',
      ]);
      await wizard.getByLabel('Select 8400 FNB cheque').check();
      await wizard.getByLabel('Select 8100 Petty cash').check();
      await wizard.getByRole('button', { name: 'Continue' }).click();
      await wizard.getByLabel('Kind of 8400').selectOption('bank');
      await wizard.getByLabel('Kind of 8100').selectOption('cash');
      await wizard.getByRole('button', { name: 'Use these accounts' }).click();
      await status(page).getByText('Placed 2 cash and bank accounts.', { exact: false }).waitFor();
      await page.getByRole('button', { name: 'Save draft' }).click();
      await status(page).getByText('Saved.', { exact: true }).waitFor();
      const saved = world.read('cash-and-bank-paper.json');
      assert.deepEqual(saved.accounts.map((a) => [a.id, a.code, a.name, a.kind, a.current, a.prior]), [
        ['tb:8400', '8400', 'FNB cheque', 'bank', '1060', '900'],
        ['tb:8100', '8100', 'Petty cash', 'cash', '500', '450'],
      ]);
      // The engine's re-import stores no trial balance.
      assert.equal(readFileSync(join(world.folder, 'trial-balance.v1.json'), 'utf8'), packetBefore);
    } finally {
      await app.stop();
    }
  });
});
