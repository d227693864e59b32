// A creditors ledger taken the whole way: scanned, every value approved, a
// verified safe copy made, and that copy restored as if it came back. Its
// accounts are written in groups, with hyphens, as IBANs and as a number
// under the labels people write above them; beside them stand invoice
// numbers, ledger and branch codes that are no accounts.

import JSZip from 'jszip';
import type ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';
import { approve_entry } from '../project';
import { scan_project_workbooks } from '../scan';
import { bookBytes, readBook } from '../scan/workbooks.test-support';
import { options, outputs, ROOT, SETTINGS, testProject } from '../export/export.test-support';
import { export_project } from '../export/run';
import { reidentify_workbook } from './reidentify';

const HEADINGS = ['Creditor', 'Bank account', 'Acc No', 'Account Number', 'Bank Acc No.', 'Rekeningnommer', 'IBAN', 'Invoice', 'GL code', 'Branch code', 'Memo'];

/** The ledger's rows under its headings: columns B to G hold accounts, H to K none. */
const ROWS: ExcelJS.CellValue[][] = [
  ['Karoo Traders (Pty) Ltd', '6278 123 4567', '6278-555-0101', '10-12-34-56-78', 62812345678, '6278 555 0202', 'GB82 WEST 1234 5698 7654 32', 'INV-2024-1234', '4100-000-01', '250 655', 'Bankaccountant fees'],
  ['Berg Vervoer CC', '6278-555-0404', '6278 555 0505', '10-12-34-56-79', '6278.555.0606', '6278 555 0707', 'DE89 3704 0044 0532 0130 00', 'INV-2024-1235', '4100-000-02', '632-005', 'Paid in March'],
  ['Orchard Farms', '6278 555 0808', '10 12 34 56 80', '6278-555-0909', 62812345679, '6278-555-1010', 'NL91ABNA0417164300', 'INV-2024-1236', '4100-000-03', '470010', 'Bankaccountant 2024'],
];
const ACCOUNT_COLUMNS = [2, 3, 4, 5, 6, 7];
const OTHER_COLUMNS = [8, 9, 10, 11];

const ledger = () =>
  bookBytes((wb) => {
    const ws = wb.addWorksheet('Creditors');
    ws.addRow(HEADINGS);
    for (const row of ROWS) ws.addRow(row);
  });

describe('a creditors ledger with its accounts written every way', () => {
  it('keeps no account in the verified copy, leaves the rest, and restores every cell as it was, a number as a number', async () => {
    const project = await testProject({ 'Creditors.xlsx': await ledger() }, []);
    const { client } = project.program;
    await scan_project_workbooks(client, project.session);
    const accounts = project.session.vault.entries.filter((entry) => entry.entityType === 'BankAccount').map((entry) => entry.originalValue);
    const written = ROWS.flatMap((row) => ACCOUNT_COLUMNS.map((col) => String(row[col - 1])));
    expect(accounts.sort()).toEqual([...written].sort());
    for (const entry of project.session.vault.entries) approve_entry(project.session.vault, entry.id);

    const summary = await export_project(client, project.session, options({ csv: true }), SETTINGS);
    expect(summary.verified).toBe(true);
    const copyPath = outputs(project.program).find((path) => path.endsWith('.xlsx'))!;
    const copyBytes = project.program.files.get(copyPath) as Uint8Array;
    const copy = (await readBook(copyBytes)).getWorksheet('Creditors')!;
    ROWS.forEach((row, at) => {
      for (const col of ACCOUNT_COLUMNS) expect(copy.getCell(at + 2, col).value, `${at + 2}:${col}`).toMatch(/^BankAccount-00\d\d$/u);
      for (const col of OTHER_COLUMNS) expect(copy.getCell(at + 2, col).value, `${at + 2}:${col}`).toBe(row[col - 1]);
    });
    // No account's digits are left anywhere in the package.
    const zip = await JSZip.loadAsync(copyBytes);
    const parts = await Promise.all(Object.values(zip.files).filter((part) => !part.dir).map((part) => part.async('string')));
    for (const account of written) {
      const digits = account.replace(/[^0-9A-Z]/gu, '');
      expect(parts.filter((part) => part.replace(/[\s.-]/gu, '').includes(digits)), account).toEqual([]);
    }

    // The copy comes back: every cell is as the ledger wrote it.
    const returned = `${ROOT}/returned/Creditors checked.xlsx`;
    project.program.files.set(returned, copyBytes);
    const result = await reidentify_workbook(client, project.session, returned);
    const back = (await readBook(project.program.files.get(result.outputFile) as Uint8Array)).getWorksheet('Creditors')!;
    ROWS.forEach((row, at) => row.forEach((value, col) => expect(back.getCell(at + 2, col + 1).value, `${at + 2}:${col + 1}`).toEqual(value)));
    expect(back.getCell('E2').value).toBe(62812345678);
    expect(back.getCell('E2').type).toBe(2);
    expect(result.findings.filter((finding) => finding.status !== 'exact' && finding.status !== 'missing')).toEqual([]);
    expect(result.restored).toBe(summary.totalReplacements);
  });
});
