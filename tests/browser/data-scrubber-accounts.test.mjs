// A creditors ledger's bank accounts through the real data scrubber in
// Chromium: written in groups, with hyphens, as IBANs and as numbers under
// the labels people write above them, each is found and kept out of the
// verified safe copy, while invoice numbers, ledger and branch codes stay.
// The summary gathers the numbers' warnings of one column under one line
// with their count, drawing only what is in view, and opens it to show
// each. The copy comes back with a placeholder this project never made:
// every account is restored as written, a number as the number it was, and
// the stray placeholder is named for review.

import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import ExcelJS from 'exceljs';
import { strFromU8, unzipSync } from 'fflate';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const PASS = 'creditors passphrase';
const HEADINGS = ['Creditor', 'Bank account', 'Acc No', 'Account Number', 'Bank Acc No.', 'Rekeningnommer', 'IBAN', 'Invoice', 'GL code', 'Branch code', 'Memo'];
/** Columns B to G hold accounts, H to K none. */
const ACCOUNT_COLUMNS = [2, 3, 4, 5, 6, 7];
const OTHER_COLUMNS = [8, 9, 10, 11];
const IBANS = ['GB82 WEST 1234 5698 7654 32', 'DE89 3704 0044 0532 0130 00', 'NL91ABNA0417164300'];
/** Rows of the ledger: enough that the numbers' warnings are more than the summary draws at once. */
const ROWS = 240;

function ledgerRow(i) {
  const n = String(i).padStart(4, '0');
  return [
    `Creditor ${i} Trading (Pty) Ltd`,
    `6278 1${n.slice(0, 2)} ${n}`,
    `6278-55${n.slice(0, 1)}-${n}`,
    `10-12-34-${n.slice(0, 2)}-${n.slice(2)}`,
    62_800_000_000 + i,
    `6278 66${n.slice(0, 1)} ${n}`,
    IBANS[i % IBANS.length],
    `INV-2024-${n}`,
    `4100-000-${String(i % 100).padStart(2, '0')}`,
    i % 2 === 0 ? '250 655' : '632-005',
    i % 3 === 0 ? 'Bankaccountant fees' : 'Paid in March',
  ];
}

async function writeLedger(path) {
  const workbook = new ExcelJS.Workbook();
  const sheet = workbook.addWorksheet('Creditors');
  sheet.addRow(HEADINGS);
  for (let i = 1; i <= ROWS; i += 1) sheet.addRow(ledgerRow(i));
  writeFileSync(path, Buffer.from(await workbook.xlsx.writeBuffer()));
}

const packageText = (path) =>
  Object.values(unzipSync(readFileSync(path)))
    .map((bytes) => strFromU8(bytes))
    .join('\n');

describe('the data scrubber on a ledger of bank accounts written every way', () => {
  let app;
  let projectFolder;
  let workbook;
  let returned;

  before(async () => {
    const iso = isolatedEnvironment();
    projectFolder = join(iso.root, 'Creditors Project');
    mkdirSync(projectFolder, { recursive: true });
    mkdirSync(join(iso.root, 'originals'), { recursive: true });
    mkdirSync(join(iso.root, 'returned'), { recursive: true });
    workbook = join(iso.root, 'originals', 'Creditors.xlsx');
    returned = join(iso.root, 'returned', 'Creditors checked.xlsx');
    await writeLedger(workbook);
    app = await startProgram({ program: 'ledvik_data_scrubber', isolation: iso, env: iso.env, dialogAnswers: [projectFolder, [workbook], [returned]] });
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it('keeps every account out of the verified copy, groups the summary and restores each account as it was', async () => {
    const { page } = app;
    const button = (name) => page.getByRole('button', { name, exact: true });
    await page.getByRole('button', { name: /^Choose Excel files/ }).click();
    await button('Browse…').click();
    await page.locator(`input[value="${projectFolder}"]`).waitFor();
    await page.getByLabel('Project name (e.g. client code - never use it to store the real client name if you prefer)').fill('CRED-2027');
    await page.getByLabel('Vault passphrase (min 8 characters - it cannot be recovered if lost)').fill(PASS);
    await page.getByLabel('Confirm passphrase').fill(PASS);
    await button('Create project').click();
    await page.getByRole('heading', { name: 'CRED-2027' }).waitFor();
    await button('Add Excel files…').click();
    await page.locator('.workbook', { hasText: 'Creditors.xlsx' }).getByText('not scanned yet').waitFor();
    await button('Scan workbooks').click();
    await page.getByRole('heading', { name: 'Review what Ledvik found' }).waitFor();
    await button('Approve all pending high-confidence').click();
    assert.equal(await page.locator('.blocked').count(), 0, 'a detection is left unresolved');
    await page.getByRole('button', { name: /^Continue to export \(\d+ active mappings\)$/ }).click();
    await page.getByRole('heading', { name: 'Create safe copies' }).waitFor();
    await button('Create and verify safe copies').click();
    await page.getByRole('heading', { name: 'Your safe copies are ready' }).waitFor({ timeout: 60000 });

    // The copy passed verification and holds no account, in any spelling.
    const outputs = join(projectFolder, 'sanitized-output', 'xlsx');
    const [safeName] = readdirSync(outputs);
    const safe = join(outputs, safeName);
    const compact = packageText(safe).replace(/[\s.-]/gu, '');
    for (let i = 1; i <= ROWS; i += 1) {
      for (const col of ACCOUNT_COLUMNS) {
        const account = String(ledgerRow(i)[col - 1]).replace(/[\s.-]/gu, '');
        assert.equal(compact.includes(account), false, `the safe copy holds ${ledgerRow(i)[col - 1]}`);
      }
    }
    const copy = new ExcelJS.Workbook();
    await copy.xlsx.readFile(safe);
    const copied = copy.getWorksheet('Creditors');
    for (let i = 1; i <= ROWS; i += 1) {
      for (const col of ACCOUNT_COLUMNS) assert.match(String(copied.getCell(i + 1, col).value), /^BankAccount-\d{4}$/u, `${i + 1}:${col}`);
      for (const col of OTHER_COLUMNS) assert.equal(copied.getCell(i + 1, col).value, ledgerRow(i)[col - 1], `${i + 1}:${col}`);
    }

    // The numbers' warnings stand under one line with their count; the list draws only what is in view.
    const warnings = page.locator('.notice.warning');
    const title = warnings.locator('.group-title');
    assert.deepEqual(await title.allInnerTexts(), [`${ROWS} numeric cells replaced with their placeholders in column E of Creditors (${safeName}) Show each (${ROWS})`]);
    const lines = warnings.locator('.warning-line.in-group');
    assert.equal(await lines.count(), 0);
    await warnings.getByRole('button', { name: `Show each (${ROWS})` }).click();
    await lines.first().waitFor();
    assert.match(await lines.first().innerText(), /^Numeric cell Creditors!E2 was replaced with BankAccount-\d{4}\. Formulas that referenced this number will no longer calculate from it\.$/u);
    const drawn = await lines.count();
    assert.ok(drawn > 0 && drawn < ROWS, `${drawn} of ${ROWS} warnings drawn at once`);
    // Each is reached by scrolling the list.
    await page.locator('.warning-list').evaluate((list) => (list.scrollTop = list.scrollHeight));
    await warnings.getByText(`Numeric cell Creditors!E${ROWS + 1} was replaced with`, { exact: false }).waitFor();
    assert.equal(await warnings.getByRole('button', { name: 'Hide each' }).getAttribute('aria-expanded'), 'true');

    // The copy comes back with a placeholder of no mapping of this project.
    const back = new ExcelJS.Workbook();
    await back.xlsx.readFile(safe);
    back.getWorksheet('Creditors').getCell('K2').value = 'Checked with Supplier-0999';
    await back.xlsx.writeFile(returned);
    await button('Back to project').click();
    await page.getByRole('heading', { name: 'CRED-2027' }).waitFor();
    await button('Restore original names').click();
    const notice = page.locator('.notice.success');
    await notice.waitFor({ timeout: 60000 });
    assert.match(await notice.innerText(), / 1 item requires review; formulas and unknown placeholders were not changed\.$/u);
    assert.deepEqual(await page.getByRole('list', { name: 'Items that require review' }).locator('li').allInnerTexts(), [
      'Supplier-0999: no mapping of this project has this placeholder, not changed · Creditors checked.re-identified.xlsx · Creditors!K2',
    ]);

    const restored = new ExcelJS.Workbook();
    await restored.xlsx.readFile(join(projectFolder, 'sanitized-output', 'restored', 'Creditors checked.re-identified.xlsx'));
    const sheet = restored.getWorksheet('Creditors');
    for (let i = 1; i <= ROWS; i += 1) {
      const expected = ledgerRow(i);
      if (i === 1) expected[10] = 'Checked with Supplier-0999';
      for (const col of [...ACCOUNT_COLUMNS, ...OTHER_COLUMNS]) assert.deepEqual(sheet.getCell(i + 1, col).value, expected[col - 1], `${i + 1}:${col}`);
    }
    assert.equal(sheet.getCell('E2').type, ExcelJS.ValueType.Number);
    assert.equal(sheet.getCell('E2').value, 62_800_000_001);
  });
});
