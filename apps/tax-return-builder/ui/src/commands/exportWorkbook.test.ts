import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';
import { markedBytesArgument, type LedvikBridge } from '@ledvik/ui-shared/commands';
import { compileOutput } from '../review/compiledOutput';
import { exportTaxWorkbook, suggestedWorkbookName } from './exportWorkbook';
import { documentOf, permanent } from '../workbook/fixtures.test-support';

interface Call {
  name: string;
  args: { bytes: number[]; suggestedName: string };
}

function scriptedBridge(answer: (call: Call) => unknown): { bridge: LedvikBridge; calls: Call[] } {
  const calls: Call[] = [];
  return {
    calls,
    bridge: {
      async invoke(name, args) {
        const call = { name, args: args as Call['args'] };
        calls.push(call);
        return answer(call);
      },
    },
  };
}

describe('the proposed workbook name', () => {
  it.each([
    ['Acme (Pty) Ltd', '2026-02-28', 'Acme (Pty) Ltd_TaxWorkbook_2026.xlsx'],
    ['  Acme  ', ' 2026-02-28', 'Acme_TaxWorkbook_2026.xlsx'],
    ['Acme', '', 'Acme_TaxWorkbook_Export.xlsx'],
    ['Acme', 'Feb 2026', 'Acme_TaxWorkbook_Export.xlsx'],
    ['Acme', '202', 'Acme_TaxWorkbook_Export.xlsx'],
    ['', '2026-02-28', 'TaxWorkbook_Export.xlsx'],
    ['   ', '2026-02-28', 'TaxWorkbook_Export.xlsx'],
    ['A/B: C', '2026-02-28', 'A/B: C_TaxWorkbook_2026.xlsx'],
  ])('%j with the year end %j proposes %j', (companyName, financialYearEnd, name) => {
    expect(suggestedWorkbookName({ companyName, financialYearEnd })).toBe(name);
  });
});

describe('the export flow', () => {
  const document = documentOf({ permanent: [permanent('Fines', 500)] });
  const compiled = compileOutput(document);

  it('needs the desktop program and builds nothing outside it', async () => {
    expect(await exportTaxWorkbook(document, compiled, undefined)).toEqual({ cancelled: false, error: 'Export requires the desktop application.' });
  });

  it('hands the written workbook and the proposed name to the export command and answers the saved path', async () => {
    const { bridge, calls } = scriptedBridge(() => '/home/a/Acme.xlsx');
    expect(await exportTaxWorkbook(document, compiled, bridge)).toEqual({ cancelled: false, savedPath: '/home/a/Acme.xlsx' });
    expect(calls.map((c) => c.name)).toEqual(['export_tax_workbook']);
    expect(calls[0]!.args.suggestedName).toBe('Acme (Pty) Ltd_TaxWorkbook_2026.xlsx');
    // The workbook goes raw, marked for the bridge, never as a list of numbers.
    const bytes = calls[0]!.args.bytes;
    expect(bytes).toBeInstanceOf(Uint8Array);
    expect(markedBytesArgument(calls[0]!.args)).toBe('bytes');
    const book = new ExcelJS.Workbook();
    await book.xlsx.load(bytes as unknown as ArrayBuffer);
    expect(book.worksheets).toHaveLength(15);
    let fines: unknown;
    book.getWorksheet('Summary')!.eachRow((row) => {
      if (row.getCell(1).value === 'Fines' && fines === undefined) fines = row.getCell(2).value;
    });
    expect(fines).toBe(500);
  });

  it('answers cancelled when the dialog was closed, and the failure text of a refusal', async () => {
    expect(await exportTaxWorkbook(document, compiled, scriptedBridge(() => null).bridge)).toEqual({ cancelled: true });
    const refused = scriptedBridge(() => Promise.reject('Cannot write file: Permission denied'));
    expect(await exportTaxWorkbook(document, compiled, refused.bridge)).toEqual({ cancelled: false, error: 'Cannot write file: Permission denied' });
    const failed = scriptedBridge(() => Promise.reject(new Error('Invalid save path.')));
    expect(await exportTaxWorkbook(document, compiled, failed.bridge)).toEqual({ cancelled: false, error: 'Invalid save path.' });
  });

  it('answers a failure to build the workbook with its own text, without calling the command', async () => {
    const { bridge, calls } = scriptedBridge(() => '/x.xlsx');
    const broken = { ...compiled, journals: null as unknown as typeof compiled.journals };
    const result = await exportTaxWorkbook(document, broken, bridge);
    expect(result.cancelled).toBe(false);
    expect('error' in result && result.error.length > 0).toBe(true);
    expect(calls).toEqual([]);
  });
});
