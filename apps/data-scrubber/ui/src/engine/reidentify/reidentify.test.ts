import type ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';
import { ROOT, testProject } from '../export/export.test-support';
import { bookBytes, readBook } from '../scan/workbooks.test-support';
import { reidentify_totals, reidentify_workbook, reidentify_workbooks } from './reidentify';

const RETURNED = `${ROOT}/returned/TB.sanitized.xlsx`;
const RESTORED = `${ROOT}/sanitized-output/restored`;

/** Client-0001 and Client-0002 approved, Person-0001 and Company-0001 hold dollar signs, Supplier-0001 pending, Customer-0001 a false positive. */
async function project(cells: ExcelJS.CellValue[]) {
  const bytes = await bookBytes((wb) => {
    const ws = wb.addWorksheet('Ledger');
    cells.forEach((value, i) => (ws.getCell(`A${i + 1}`).value = value));
  });
  const { program, session } = await testProject({}, [
    ['Acme Trading (Pty) Ltd', 'Client'],
    ['Beta Farms', 'Client'],
    ['Cash $& Carry', 'Person'],
    ['R$$ Trust $1', 'Company'],
    ['Gamma Seeds', 'Supplier'],
    ['Delta Stores', 'Customer'],
  ]);
  session.vault.entries[4]!.decision = 'pending';
  session.vault.entries[5]!.decision = 'false_positive';
  program.files.set(RETURNED, bytes);
  return { program, session };
}

async function restoredCells(program: Awaited<ReturnType<typeof project>>['program'], path: string, count: number): Promise<unknown[]> {
  const ws = (await readBook(program.files.get(path) as Uint8Array)).getWorksheet('Ledger')!;
  return Array.from({ length: count }, (_, i) => ws.getCell(`A${i + 1}`).value);
}

type Row = [string, ExcelJS.CellValue, unknown, number, [string, string, number][]];

describe('reidentify_workbook', () => {
  it.each<Row>([
    ['words around a placeholder', 'Paid Client-0001 in full', 'Paid Acme Trading (Pty) Ltd in full', 1, [['exact', 'Client-0001', 1]]],
    ['two placeholders written together', 'Client-0001Client-0002', 'Client-0001Client-0002', 0, []],
    ['a letter in front', 'XClient-0001 owes', 'XClient-0001 owes', 0, [['unknown', 'XClient-0001', 1]]],
    ['a following full stop', 'Owed by Client-0001.', 'Owed by Acme Trading (Pty) Ltd.', 1, [['exact', 'Client-0001', 1]]],
    ['the same placeholder twice', 'Client-0001 and Client-0001', 'Acme Trading (Pty) Ltd and Acme Trading (Pty) Ltd', 2, [['exact', 'Client-0001', 2]]],
    ['a formula literal', { formula: '"Client-0001"&""', result: 'Client-0001' }, { formula: '"Client-0001"&""', result: 'Client-0001' }, 0, [['formula', 'Client-0001', 1]]],
    ['a placeholder of no entry', 'From Supplier-0009', 'From Supplier-0009', 0, [['unknown', 'Supplier-0009', 1]]],
    // The client's own codes have a placeholder's shape but no placeholder's prefix.
    ['invoice and order numbers', 'INV-1042 for PO-20261', 'INV-1042 for PO-20261', 0, []],
    ['pending and false-positive entries', 'Supplier-0001 / Customer-0001', 'Supplier-0001 / Customer-0001', 0, [['unknown', 'Supplier-0001', 1], ['unknown', 'Customer-0001', 1]]],
    ['dollar signs in original values', 'Person-0001 with Company-0001', 'Cash $& Carry with R$$ Trust $1', 2, [['exact', 'Person-0001', 1], ['exact', 'Company-0001', 1]]],
    ['rich text', { richText: [{ text: 'Client-0001 ' }, { text: 'x' }] }, { richText: [{ text: 'Client-0001 ' }, { text: 'x' }] }, 0, []],
    ['a hyperlink', { text: 'Client-0001', hyperlink: 'https://x.test/Client-0001' }, { text: 'Client-0001', hyperlink: 'https://x.test/Client-0001' }, 0, []],
    ['a short hand-edited placeholder', 'Client-001', 'Client-001', 0, []],
  ])('%s', async (_name, cell, after, restored, found) => {
    const { program, session } = await project([cell]);
    const result = await reidentify_workbook(program.client, session, RETURNED);
    expect(result.outputFile).toBe(`${RESTORED}/TB.sanitized.re-identified.xlsx`);
    expect(await restoredCells(program, result.outputFile, 1)).toEqual([after]);
    expect(result.restored).toBe(restored);
    expect(result.findings.filter((f) => f.status !== 'missing').map((f) => [f.status, f.placeholder, f.occurrences])).toEqual(found);
  });

  it('records places and original values, and reports unused active placeholders as missing', async () => {
    const { program, session } = await project(['Client-0001', { formula: '"Client-0001"', result: 'Client-0001' }, 'Supplier-0001', 'Client-0001']);
    const result = await reidentify_workbook(program.client, session, RETURNED);
    expect(result.findings).toEqual([
      { placeholder: 'Client-0001', originalValue: 'Acme Trading (Pty) Ltd', status: 'exact', locations: ['Ledger!A1', 'Ledger!A4'], occurrences: 2 },
      { placeholder: 'Client-0001', originalValue: 'Acme Trading (Pty) Ltd', status: 'formula', locations: ['Ledger!A2'], occurrences: 1 },
      { placeholder: 'Supplier-0001', status: 'unknown', locations: ['Ledger!A3'], occurrences: 1 },
      { placeholder: 'Client-0002', originalValue: 'Beta Farms', status: 'missing', locations: [], occurrences: 0 },
      { placeholder: 'Person-0001', originalValue: 'Cash $& Carry', status: 'missing', locations: [], occurrences: 0 },
      { placeholder: 'Company-0001', originalValue: 'R$$ Trust $1', status: 'missing', locations: [], occurrences: 0 },
    ]);
    expect(reidentify_totals([result, result])).toEqual({ restored: 4, needsReview: 4 });
  });

  it.each<[string, string, boolean, ExcelJS.CellValue, unknown]>([
    ['a number found held as a number', '62812345678', true, 'BankAccount-0001', 62812345678],
    ['the same with spaces around the placeholder', '62812345678', true, ' BankAccount-0001 ', 62812345678],
    ['a number found only as text', '62812345678', false, 'BankAccount-0001', '62812345678'],
    ['a placeholder among words', '62812345678', true, 'Acc BankAccount-0001', 'Acc 62812345678'],
    ['digits a number cannot keep (a leading zero)', '06281234567', true, 'BankAccount-0001', '06281234567'],
    ['digits past what a number holds exactly', '98765432109876543', true, 'BankAccount-0001', '98765432109876543'],
  ])('restores %s', async (_name, account, heldAsNumber, cell, after) => {
    const bytes = await bookBytes((wb) => (wb.addWorksheet('Ledger').getCell('A1').value = cell));
    const { program, session } = await testProject({}, [[account, 'BankAccount']]);
    if (heldAsNumber) session.vault.entries[0]!.heldAsNumber = true;
    program.files.set(RETURNED, bytes);
    const result = await reidentify_workbook(program.client, session, RETURNED);
    expect(await restoredCells(program, result.outputFile, 1)).toEqual([after]);
    expect(result.findings.map((f) => [f.status, f.placeholder, f.occurrences, f.locations])).toEqual([['exact', 'BankAccount-0001', 1, ['Ledger!A1']]]);
    expect(result.restored).toBe(1);
  });

  it('keeps at most 100 places of a finding while counting every occurrence', async () => {
    const { program, session } = await project(Array.from({ length: 120 }, () => 'Client-0001'));
    const result = await reidentify_workbook(program.client, session, RETURNED);
    const exact = result.findings.find((f) => f.status === 'exact')!;
    expect([exact.occurrences, exact.locations.length, exact.locations.at(-1)]).toEqual([120, 100, 'Ledger!A100']);
  });

  it('never writes over a restored copy and never changes the returned file', async () => {
    const { program, session } = await project(['Client-0001']);
    const returned = program.files.get(RETURNED);
    const upper = `${ROOT}/returned/Second.XLSX`;
    program.files.set(upper, returned as Uint8Array);
    const results = await reidentify_workbooks(program.client, session, [RETURNED, RETURNED, upper]);
    expect(results.map((r) => r.outputFile)).toEqual([
      `${RESTORED}/TB.sanitized.re-identified.xlsx`,
      `${RESTORED}/TB.sanitized.re-identified (2).xlsx`,
      `${RESTORED}/Second.re-identified.xlsx`,
    ]);
    expect(program.files.get(RETURNED)).toBe(returned);
    expect(program.dirs.has(RESTORED)).toBe(true);
  });

  it('stops at the first workbook that cannot be read, keeping the copies already written', async () => {
    const { program, session } = await project(['Client-0001']);
    program.files.set(`${ROOT}/returned/broken.xlsx`, new Uint8Array([1, 2, 3]));
    await expect(reidentify_workbooks(program.client, session, [RETURNED, `${ROOT}/returned/broken.xlsx`, RETURNED])).rejects.toThrow(
      'Could not read this file as an XLSX workbook. It may be corrupted, password-protected, or not a real .xlsx file.',
    );
    expect([...program.files.keys()].filter((p) => p.startsWith(RESTORED))).toEqual([`${RESTORED}/TB.sanitized.re-identified.xlsx`]);
  });
});
