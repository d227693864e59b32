// The capital and reserves window of the workpapers program in Chromium, over
// a scratch papers root with an engagement and a saved trial balance: the
// allocation of a new paper, placing the accounts, shareholders added and
// removed, the Companies Act conflicts, saving, the sign-off order and the
// export through a scripted save dialog, read back.

import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import ExcelJS from 'exceljs';
import { buildUi, engagementOf, isolatedEnvironment, launchChromium, serveFolder, startProgram } from './harness.mjs';
import { assertLabelsClear } from './layout-checks.mjs';
import { clientHeading, mappedText, mapPair, openReimportDrawer, priorHeading, refusedAtField, writeTrialBalanceWorkbook } from './reimport-steps.mjs';

const program = 'ledvik_workpapers';
const client = 'Acme Trading';
const yearEnd = '2026-02-28';
const launch = { LEDVIK_STATEMENT_KIND: 'capital-and-reserves', LEDVIK_ENGAGEMENT_CLIENT: client, LEDVIK_ENGAGEMENT_YEAR_END: yearEnd };
const cleanPaper = readFileSync(join(dirname(fileURLToPath(import.meta.url)), 'fixtures', 'capital-and-reserves-clean-paper.json'), 'utf8');

function scratch() {
  const iso = isolatedEnvironment();
  const papers = join(iso.root, 'papers');
  const folder = join(papers, 'engagements', 'Acme-Trading-2026-02-28');
  mkdirSync(folder, { recursive: true });
  const engagement = engagementOf(client, yearEnd, { overall: '4000000.00', performance: '3000000.00', clearlyTrivial: '200000.00' });
  writeFileSync(join(folder, 'engagement.json'), JSON.stringify(engagement));
  Object.assign(iso.env, { LEDVIK_PAPERS_ROOT: papers });
  return { iso, folder, paperFile: join(folder, 'capital-and-reserves-paper.json') };
}

/** Opens a stage from the step bar. */
const stage = (page, label) => page.getByRole('navigation', { name: 'Steps' }).getByRole('button', { name: new RegExp(label) }).click();

const trialBalance = {
  schema: 'ledvik.trialBalance.v1',
  sourcePath: '',
  sheetName: 'TB',
  skippedRows: [],
  sectionAccountCodes: [],
  lines: [
    { accountCode: '5000', accountName: 'Share capital', balance: '-150000.00', priorBalance: '-150000.00' },
    { accountCode: '5900', accountName: 'Retained income', balance: '-600000.00', priorBalance: '-500000.00' },
    { accountCode: '8400', accountName: 'Bank', balance: '750000.00', priorBalance: '650000.00' },
  ],
};

describe('capital and reserves window', () => {
  let world;
  before(() => {
    world = scratch();
  });
  after(() => world?.iso.cleanup());

  it('allocates the trial balance on a new paper, edits shareholders, shows the conflicts and saves', async () => {
    writeFileSync(join(world.folder, 'trial-balance.v1.json'), JSON.stringify(trialBalance));
    // Last changed at noon UTC on 3 January 2027.
    const changed = new Date(Date.UTC(2027, 0, 3, 12));
    utimesSync(join(world.folder, 'trial-balance.v1.json'), changed, changed);
    const app = await startProgram({ program, env: launch, isolation: world.iso });
    try {
      const { page } = app;
      assert.equal(await page.title(), 'Capital and Reserves WP');
      await page.getByRole('heading', { name: 'Capital and reserves', exact: true }).waitFor();
      await page.getByText('Trial balance read from the saved trial balance sheet TB. The date 03/01/2027 is the file modified time.', { exact: true }).waitFor();
      await page.getByRole('heading', { name: 'Which accounts are capital and reserves?' }).waitFor();
      await page.getByLabel('Select 5000 Share capital').waitFor();

      await page.getByRole('button', { name: 'Continue' }).click();
      await page.getByText('Tick at least one account to continue.').waitFor();
      await page.getByLabel('Select 5000 Share capital').check();
      await page.getByLabel('Select 5900 Retained income').check();
      await page.getByRole('button', { name: 'Continue' }).click();
      await page.getByText('Allocate each selected account. More than one account may sit in the same component.').waitFor();
      await page.getByRole('button', { name: 'Use these accounts' }).click();
      await page.getByText('Allocate every selected account before you continue.').waitFor();
      await page.getByRole('group', { name: '5000 Share capital' }).getByRole('radio', { name: 'Share capital' }).check();
      await page.getByRole('group', { name: '5900 Retained income' }).getByRole('radio', { name: 'Retained income' }).check();
      await page.getByRole('button', { name: 'Use these accounts' }).click();
      await page
        .getByText('Placed 2 capital and reserves accounts. Profit, dividends and reserve transfers stay as recorded. The paper does not invent them from the trial balance.')
        .waitFor();
      const selected = page.getByRole('table', { name: 'Selected equity accounts' });
      await selected.getByRole('cell', { name: 'R 150,000.00' }).waitFor();
      const lead = page.getByRole('table', { name: 'Equity lead' });
      const retainedRow = lead.getByRole('row', { name: /Retained income/ });
      assert.match(await retainedRow.innerText(), /R 600,000\.00\s+R 500,000\.00\s+R 100,000\.00\s+20\.00\s+No/);
      assert.equal(await page.getByRole('heading', { name: 'Which accounts are capital and reserves?' }).count(), 0);

      // Two shareholders; the first removed; a new one takes an identifier of its own.
      await stage(page, 'Shareholders');
      const table = page.getByRole('table', { name: 'Shareholders' });
      await page.getByRole('button', { name: 'Add a shareholder' }).click();
      await page.getByRole('button', { name: 'Add a shareholder' }).click();
      await table.getByLabel('Holder').nth(0).fill('First Holder');
      await table.getByLabel('Holder').nth(1).fill('Second Holder');
      await table.getByRole('button', { name: 'Remove First Holder' }).click();
      await page.getByRole('button', { name: 'Add a shareholder' }).click();
      await table.getByLabel('Holder').nth(1).fill('Third Holder');
      await table.getByLabel('Shares').nth(1).fill('150000');
      assert.equal(await table.getByLabel('Holder').nth(0).inputValue(), 'Second Holder');
      assert.equal(await table.getByLabel('Shares').nth(0).inputValue(), '');
      await table.getByLabel('Holder').nth(0).fill('Second Holder Ltd');
      assert.equal(await table.getByLabel('Holder').nth(1).inputValue(), 'Third Holder');

      // Amounts, share counts, rates and dates that cannot be are refused at their fields and kept off the paper; what is
      // worked from a field holding a refused text says it cannot be read, and Escape puts the kept value back.
      const shares = (n) => table.getByLabel('Shares', { exact: true }).nth(n);
      const notShares = (typed) => `${typed} is not a number of shares. Shares are counted in whole numbers of zero or more.`;
      const refusals = [
        ['Lead', 'Issued shares', '-500', notShares('-500'), 'Share capital from the issued shares times the par value: not entered yet.'],
        ['Shareholders', shares(0), '12o', notShares('12o'), 'Shares held: not entered yet.', 'Shares held: cannot be read.'],
        ['Shareholders', shares(0), '-500', notShares('-500'), 'Shares held: not entered yet.', 'Shares held: cannot be read.'],
        ['Shareholders', shares(1), '1 5oo', notShares('1 5oo'), 'Shares held: not entered yet.', 'Shares held: cannot be read.'],
        ['Equity evidence', 'Acknowledgement date', '31/02/2026', 'There is no 31/02 in 2026.'],
        ['Equity evidence', 'Fair value of assets', '1,8oo,000', '1,8oo,000 is not a rand amount.', 'Assets less liabilities: not entered yet.', 'Assets less liabilities: cannot be read.'],
        ['Equity evidence', page.getByRole('group', { name: 'Year 1', exact: true }).getByLabel('Employees', { exact: true }), '-3', '-3 is not a number of employees. Employees are counted in whole numbers of zero or more.'],
        ['Movements', 'Buybacks, rand', '12o,5abc', '12o,5abc is not a rand amount.', 'Issues less buybacks: not entered yet.', 'Issues less buybacks: cannot be read.'],
        ['Movements', 'Profit for the year', '1.2.3', '1.2.3 is not a rand amount.', null, 'less dividends: cannot be read.'],
      ];
      for (const [at, label, typed, reason, before = null, during = null] of refusals) {
        await stage(page, at);
        if (before !== null) await page.getByText(before, { exact: false }).waitFor();
        await refusedAtField(page, label, typed, reason);
        if (during !== null) await page.getByText(during, { exact: false }).waitFor();
        const field = typeof label === 'string' ? page.getByLabel(label, { exact: true }) : label;
        await field.press('Escape');
        assert.equal(await field.getAttribute('aria-invalid'), 'false', typed);
        if (before !== null) await page.getByText(before, { exact: false }).waitFor();
      }
      // Typed as a user types: thousands in spaces and a decimal comma are read as the amount, shown in the paper's form.
      await stage(page, 'Lead');
      await page.getByLabel('Issued shares', { exact: true }).fill('150 000');
      await page.getByLabel('Issued shares', { exact: true }).press('Tab');
      await stage(page, 'Equity evidence');
      await page.getByLabel('Fair value of assets', { exact: true }).fill('1 234,56');
      await page.getByLabel('Fair value of assets', { exact: true }).press('Tab');
      assert.equal(await page.getByLabel('Fair value of assets', { exact: true }).inputValue(), 'R 1,234.56');
      await stage(page, 'Movements');

      // Shares issued with "None" as the issue check: the conflict alerts show.
      await page.getByLabel('Shares issued, rand').fill('10.00');
      await stage(page, 'Companies Act');
      await page.getByRole('group', { name: 'Shares issued' }).getByRole('radio', { name: 'None' }).check();
      await page.getByRole('group', { name: 'Board and shareholder resolutions' }).getByRole('radio', { name: 'None required' }).check();
      const alerts = page.getByRole('region', { name: 'Companies Act answers that do not match the lead' }).getByRole('alert');
      await alerts.first().waitFor();
      assert.deepEqual(await alerts.allInnerTexts(), [
        'Shares issued are entered on the movements. None is not an answer for the issue check.',
        'An issue, a buyback or a dividend is on the lead. None is not an answer for the resolutions.',
      ]);

      await page.getByRole('button', { name: 'Save draft' }).click();
      await page.locator('.file-paper-status', { hasText: 'Saved.' }).waitFor();
      const saved = JSON.parse(readFileSync(world.paperFile, 'utf8'));
      assert.deepEqual(saved.selectedAccounts.map((a) => [a.code, a.feed]), [['5000', 'shareCapital'], ['5900', 'retained']]);
      assert.equal(saved.shareCapitalCurrent, '150000');
      assert.deepEqual([saved.issuedShares, saved.buybacks, saved.issues], ['150000', '', '10.00']);
      assert.equal(saved.equityWork.dividend.acknowledgementDate, '');
      assert.deepEqual([saved.equityWork.dividend.solvency.assetsFairValue, saved.equityWork.sec.years[0].employees, saved.profit], ['1234.56', '', '']);
      assert.deepEqual(saved.shareholders.map((h) => h.shares), ['', '150000']);
      assert.deepEqual([saved.retainedOpening, saved.retainedClosing, saved.retainedPrior], ['500000', '600000', '500000']);
      assert.deepEqual(saved.shareholders.map((h) => h.name), ['Second Holder Ltd', 'Third Holder']);
      assert.notEqual(saved.shareholders[0].id, saved.shareholders[1].id);
      assert.ok(saved.blockers.includes('Shares issued are entered on the movements. None is not an answer for the issue check.'));
      assert.ok(saved.blockers.includes('The cleaned general ledger is not on this client. Closing balances stay the trial-balance figures. Ledger movement cannot be shown until that ledger is available.'));

      // A signature is refused while a point stands, with the first point.
      await page.getByRole('button', { name: 'Sign as preparer' }).click();
      await page.locator('.file-paper-status', { hasText: saved.blockers[0] }).waitFor();
    } finally {
      await app.stop();
    }
  });

  it('reopens an older save holding text that is not an amount with the text kept and what is worked from it unread', async () => {
    const older = JSON.parse(cleanPaper);
    older.profit = '12o,5abc';
    older.shareholders[0].shares = '12a';
    older.authorisedShares = '-500';
    older.equityWork.dividend.acknowledgementDate = '31/02/2026';
    writeFileSync(world.paperFile, JSON.stringify(older));
    const app = await startProgram({ program, env: launch, isolation: world.iso });
    try {
      const { page } = app;
      // Each held text shows as saved, marked, with the note that nothing is worked from it.
      const kept = ' It is kept as typed, and no figure is worked from it.';
      const held = [
        ['Lead', 'Authorised shares', '-500', `-500 is not a number of shares. Shares are counted in whole numbers of zero or more.${kept}`],
        ['Equity evidence', 'Acknowledgement date', '31/02/2026', `There is no 31/02 in 2026.${kept}`],
        ['Movements', 'Profit for the year', '12o,5abc', 'This is not an exact amount. It is kept as typed, and no figure is worked from it.'],
      ];
      for (const [at, label, text, note] of held) {
        await stage(page, at);
        const field = page.getByLabel(label, { exact: true });
        assert.deepEqual([await field.inputValue(), await field.getAttribute('aria-invalid')], [text, 'true']);
        await page.getByText(note, { exact: true }).waitFor();
      }
      await page.getByText('less dividends: cannot be read. Difference from the closing balance: cannot be read.', { exact: false }).waitFor();
      await stage(page, 'Shareholders');
      assert.equal(await page.getByRole('table', { name: 'Shareholders' }).getByLabel('Shares', { exact: true }).first().inputValue(), '12a');
      await page.getByText('Shares held: cannot be read. Difference from issued shares: cannot be read.').waitFor();
      assert.equal(await page.getByText('not entered yet').count(), 0);
      // Corrected in its field, the figures are worked again.
      await page.getByRole('table', { name: 'Shareholders' }).getByLabel('Shares', { exact: true }).first().fill('100,000');
      await page.getByRole('table', { name: 'Shareholders' }).getByLabel('Shares', { exact: true }).first().press('Enter');
      await page.getByText('Shares held: 150000. Difference from issued shares: 0.').waitFor();
    } finally {
      await app.stop();
    }
  });

  it('signs the preparer before the reviewer and exports the workbook through the save dialog', async () => {
    writeFileSync(world.paperFile, cleanPaper);
    const exported = join(world.iso.root, 'capital.xlsx');
    const app = await startProgram({ program, env: launch, isolation: world.iso, dialogAnswers: [null, exported] });
    try {
      const { page } = app;
      await stage(page, 'Conclusion');
      await page.getByText('The checks for sign-off are clear.').waitFor();
      await page.getByLabel('Reviewer', { exact: true }).fill('R. Reviewer');
      await page.getByRole('button', { name: 'Sign as reviewer' }).click();
      await page.locator('.file-paper-status', { hasText: 'The preparer signs before the reviewer.' }).waitFor();
      await page.getByRole('button', { name: 'Sign as preparer' }).click();
      await page.locator('.file-paper-status', { hasText: 'Signed and saved.' }).waitFor();
      await page.getByText(/^Preparer signed \d{4}-\d{2}-\d{2}\.$/).waitFor();
      await page.getByRole('button', { name: 'Sign as reviewer' }).click();
      await page.getByText(/^Reviewer signed \d{4}-\d{2}-\d{2}\.$/).waitFor();
      const signed = JSON.parse(readFileSync(world.paperFile, 'utf8'));
      assert.match(signed.preparerSignedAt, /^\d{4}-\d{2}-\d{2}$/);
      assert.match(signed.reviewerSignedAt, /^\d{4}-\d{2}-\d{2}$/);
      assert.equal(signed.reviewerName, 'R. Reviewer');
      assert.deepEqual(signed.blockers, []);

      // A cancelled dialog writes nothing and says so; the second export saves.
      await page.getByRole('button', { name: 'Export to Excel' }).click();
      await page.locator('.file-paper-status', { hasText: 'The working paper was not exported.' }).waitFor();
      assert.ok(!existsSync(exported));
      await page.getByRole('button', { name: 'Export to Excel' }).click();
      await page.locator('.file-paper-status', { hasText: 'Working paper exported.' }).waitFor();
      assert.deepEqual(app.dialogRequests().map((r) => r.defaultPath), [`${client} capital and reserves.xlsx`, `${client} capital and reserves.xlsx`]);
      assert.ok(existsSync(exported));
      const book = new ExcelJS.Workbook();
      await book.xlsx.readFile(exported);
      assert.deepEqual(book.worksheets.map((s) => s.name), ['Cover', 'Lead', 'Movements', 'Shareholders', 'Companies Act', 'Procedures', 'Conclusion']);
      let signOff = null;
      book.getWorksheet('Cover').eachRow((row) => {
        if (row.getCell(1).value === 'Sign-off') signOff = row.getCell(2).value;
      });
      assert.equal(signOff, 'Preparer and reviewer signed');
    } finally {
      await app.stop();
    }
  });

  it('takes a click on Save draft made straight after a refused text, and says at the field what was not taken', async () => {
    writeFileSync(world.paperFile, cleanPaper);
    const app = await startProgram({ program, env: launch, isolation: world.iso });
    try {
      const { page } = app;
      // Tall enough for the whole step: the footer stands right below the fields, where a reason's line would push it.
      await page.setViewportSize({ width: 1400, height: 2400 });
      await stage(page, 'Movements');
      const opening = page.getByLabel('Retained income opening', { exact: true });
      await opening.fill('12a');
      // Straight from the field to the button: the field is left by the press on it.
      await page.getByRole('button', { name: 'Save draft' }).click();
      await page.locator('.file-paper-status', { hasText: 'Saved.' }).waitFor();
      await page.getByRole('alert').filter({ hasText: '12a is not a rand amount.' }).waitFor();
      assert.equal(await opening.getAttribute('aria-invalid'), 'true');
      assert.equal(JSON.parse(readFileSync(world.paperFile, 'utf8')).retainedOpening, '500000.00');
    } finally {
      await app.stop();
    }
  });

  it('refuses a mistyped share difference at its field and keeps the difference held before, from a Save draft pressed at once', async () => {
    writeFileSync(world.paperFile, cleanPaper);
    const app = await startProgram({ program, env: launch, isolation: world.iso });
    try {
      const { page } = app;
      await page.setViewportSize({ width: 1400, height: 2400 });
      await stage(page, 'Companies Act');
      // One row per difference: an accepted figure, stored in its plain form, then a mistyped one.
      const cases = [
        ['Difference, if the MOI does not match the lead', 'moiDifference'],
        ['Difference, if the register does not match the lead', 'registerDifference'],
      ];
      for (const [label, key] of cases) {
        const field = page.getByLabel(label, { exact: true });
        await field.fill('-1,000');
        await field.press('Tab');
        await page.getByRole('button', { name: 'Save draft' }).click();
        await page.locator('.file-paper-status', { hasText: 'Saved.' }).waitFor();
        assert.equal(JSON.parse(readFileSync(world.paperFile, 'utf8'))[key], '-1000', label);
        await field.fill('12o,500.00');
        await page.getByRole('button', { name: 'Save draft' }).click();
        await page.locator('.file-paper-status', { hasText: 'Saved.' }).waitFor();
        await page.getByRole('alert').filter({ hasText: '12o,500.00 is not a difference in shares.' }).waitFor();
        assert.equal(await field.getAttribute('aria-invalid'), 'true');
        assert.equal(JSON.parse(readFileSync(world.paperFile, 'utf8'))[key], '-1000', label);
        await field.press('Escape');
      }
    } finally {
      await app.stop();
    }
  });
});

describe('capital and reserves window replacing the trial balance', () => {
  let world;
  before(() => {
    world = scratch();
  });
  after(() => world?.iso.cleanup());

  it('says once that the client has no trial balance yet, and the allocation points to Trial balance above', async () => {
    const app = await startProgram({ program, env: launch, isolation: world.iso });
    try {
      const { page } = app;
      await page.getByRole('heading', { name: 'Capital and reserves', exact: true }).waitFor();
      const allocation = page.getByRole('region', { name: 'Account allocation' });
      await allocation.getByText('The accounts come from Trial balance above', { exact: false }).waitFor();
      const said = await page.locator('body').evaluate((body) => body.innerText.match(/no trial balance (is on this client )?yet|not yet imported/gi) ?? []);
      assert.deepEqual(said, ['No trial balance is on this client yet']);
      assert.equal(await page.locator('details.file-paper-tb-source').getByText('No trial balance is on this client yet', { exact: false }).count(), 1);
    } finally {
      await app.stop();
    }
  });

  it('maps a client and a prior trial balance through the opening-balance engine, allocates them and saves', async () => {
    const heading = (words) => [...words, 'Account Type'];
    const client = await writeTrialBalanceWorkbook(world.iso.root, 'client.xlsx', heading(clientHeading), [
      ['5000', 'Share capital', null, 150000, 'Equity'],
      ['5900', 'Retained income', null, 600000, 'Equity'],
      ['8400', 'Bank', 750000, null, 'Bank'],
    ]);
    const prior = await writeTrialBalanceWorkbook(world.iso.root, 'prior.xlsx', heading(priorHeading), [
      ['5000', 'Share capital', null, 150000, 'Equity'],
      ['5900', 'Retained income', null, 500000, 'Equity'],
      ['8400', 'Bank', 650000, null, 'Bank'],
    ]);
    const app = await startProgram({ program, env: launch, isolation: world.iso });
    try {
      const { page } = app;
      await page.getByRole('heading', { name: 'Capital and reserves', exact: true }).waitFor();
      await mapPair(await openReimportDrawer(page), client, prior);
      await page.locator('.file-paper-tb-status').getByText(mappedText(3)).waitFor();
      await page.getByText('Read 3 trial balance lines from the opening-balance engine on this paper. A blank amount is not zero.').waitFor();
      await page.getByRole('heading', { name: 'Which accounts are capital and reserves?' }).waitFor();
      // The account types read from the workbooks guide the choice.
      const picker = page.getByRole('table', { name: 'Trial balance accounts' });
      await picker.getByRole('row', { name: /5000 Share capital/ }).getByText('Typed Equity in the trial balance. Allocate it; the paper does not choose the component.').waitFor();
      await picker.getByRole('row', { name: /8400 Bank/ }).getByText('Typed Bank in the trial balance. Confirm whether it is cash, bank, or foreign currency.').waitFor();
      await assertLabelsClear([page.locator('.file-paper-picker > label', { hasText: 'Search accounts' })], ['Search accounts']);
      await page.getByLabel('Select 5000 Share capital').check();
      await page.getByLabel('Select 5900 Retained income').check();
      await page.getByRole('button', { name: 'Continue' }).click();
      await page.getByRole('group', { name: '5000 Share capital' }).getByRole('radio', { name: 'Share capital' }).check();
      await page.getByRole('group', { name: '5900 Retained income' }).getByRole('radio', { name: 'Retained income' }).check();
      await page.getByRole('button', { name: 'Use these accounts' }).click();
      await page.getByText('Placed 2 capital and reserves accounts.', { exact: false }).waitFor();
      await page.getByRole('button', { name: 'Save draft' }).click();
      await page.locator('.file-paper-status', { hasText: 'Saved.' }).waitFor();
      const saved = JSON.parse(readFileSync(world.paperFile, 'utf8'));
      assert.deepEqual(saved.selectedAccounts.map((a) => [a.code, a.name, a.feed]), [
        ['5000', 'Share capital', 'shareCapital'],
        ['5900', 'Retained income', 'retained'],
      ]);
      assert.equal(saved.shareCapitalCurrent, '150000');
      assert.deepEqual([saved.retainedOpening, saved.retainedClosing, saved.retainedPrior], ['500000', '600000', '500000']);
      // The engine's re-import stores no trial balance.
      assert.equal(existsSync(join(world.folder, 'trial-balance.v1.json')), false);
    } finally {
      await app.stop();
    }
  });
});

describe('capital and reserves demonstration', () => {
  let built;
  let server;
  let browser;
  before(async () => {
    built = await buildUi('apps/workpapers/ui');
    server = await serveFolder(built);
    browser = await launchChromium();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
    if (built) rmSync(built, { recursive: true, force: true });
  });

  it('shows the example paper, refuses the trial balance and downloads the workbook', async () => {
    const page = await browser.newPage({ acceptDownloads: true });
    try {
      await page.goto(`${server.origin}/?tool=capital-and-reserves&demo=1`);
      await page.getByText(/^Example Trading \(Pty\) Ltd, year ended 28\/02\/2026\./).waitFor();
      await page.getByRole('button', { name: 'Use the file on this client again' }).click();
      await page.getByText('This demonstration has no client file. Open the paper on a client.').waitFor();
      await page.getByRole('navigation', { name: 'Steps' }).getByRole('button', { name: /Shareholders/ }).click();
      assert.equal(await page.getByRole('table', { name: 'Shareholders' }).getByLabel('Holder').count(), 2);
      const download = page.waitForEvent('download');
      await page.getByRole('button', { name: 'Export to Excel' }).click();
      assert.equal((await download).suggestedFilename(), 'Example Trading (Pty) Ltd capital and reserves.xlsx');
      await page.locator('.file-paper-status', { hasText: 'Working paper exported.' }).waitFor();
    } finally {
      await page.close();
    }
  });
});
