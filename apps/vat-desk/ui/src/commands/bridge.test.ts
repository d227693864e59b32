import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';
import { markedBytesArgument, type LedvikBridge } from '@ledvik/ui-shared/commands';
import {
  exportVatWorkbook,
  loadWorkbook,
  nativePdfReader,
  outsideDesktopMessage,
  pickStatementPdf,
  pickVat201Pdfs,
  saveWorkbook,
  vatDeskBridge,
  suggestedExportName,
} from './bridge';
import { newerVersionMessage, readWorkbook } from '../document/read';
import { createClient } from '../document/document';
import { workingPaperSheetNames } from '../workbook/workingPaper';

function shell(answers: Record<string, (args: unknown) => unknown>) {
  const calls: [string, unknown][] = [];
  const bridge: LedvikBridge = {
    invoke: async (name, args) => {
      calls.push([name, args]);
      const answer = answers[name];
      if (!answer) throw `Command ${name} not found`;
      return answer(args);
    },
  };
  return { bridge: vatDeskBridge(bridge), calls };
}

describe('the VAT desk bridge', () => {
  it('turns picked records into PDF files, and a cancel into none', async () => {
    const { bridge, calls } = shell({ pick_vat201_pdfs: (a) => ((a as { multiple: boolean }).multiple ? [] : [{ name: 'June.pdf', bytes: new Uint8Array([37, 80, 255]) }]) });
    const files = await pickVat201Pdfs(bridge, false);
    expect(files).toHaveLength(1);
    expect(files![0]!.name).toBe('June.pdf');
    expect(files![0]!.type).toBe('application/pdf');
    expect([...new Uint8Array(await files![0]!.arrayBuffer())]).toEqual([37, 80, 255]);
    expect(await pickVat201Pdfs(bridge, true)).toEqual([]);
    expect(calls).toEqual([
      ['pick_vat201_pdfs', { multiple: false }],
      ['pick_vat201_pdfs', { multiple: true }],
    ]);
  });

  it('answers the one picked statement record, or null on a cancel', async () => {
    const answers = [{ name: 'VATSA March.pdf', bytes: new Uint8Array([37, 80]) }, null];
    const { bridge, calls } = shell({ pick_statement_pdf: () => answers.shift() });
    expect(await pickStatementPdf(bridge)).toEqual({ name: 'VATSA March.pdf', bytes: new Uint8Array([37, 80]) });
    expect(await pickStatementPdf(bridge)).toBeNull();
    expect(calls).toEqual([
      ['pick_statement_pdf', {}],
      ['pick_statement_pdf', {}],
    ]);
  });

  it('answers null for the picker outside the desktop shell and refuses its commands', async () => {
    const outside = vatDeskBridge(undefined);
    expect(outside.desktop).toBe(false);
    expect(await pickVat201Pdfs(outside, true)).toBeNull();
    await expect(saveWorkbook(outside, {}, '')).rejects.toThrow(outsideDesktopMessage);
  });

  it('passes the stored workbook through the reader, and a first start as null', async () => {
    let stored: unknown = { clients: [] };
    const { bridge, calls } = shell({
      load_vat_workbook: () => ({ workbook: stored, recoveryNotice: 'restored', recoveredFromBackup: true, revision: stored === null ? null : 'r1' }),
      save_vat_workbook: () => 'r2',
    });
    const read = (value: unknown) => ({ read: value });
    expect(await loadWorkbook(bridge, read)).toEqual({ store: { read: { clients: [] } }, recoveryNotice: 'restored', recoveredFromBackup: true, revision: 'r1' });
    stored = null;
    expect(await loadWorkbook(bridge, read)).toMatchObject({ store: null, revision: '' });
    expect(await saveWorkbook(bridge, { a: 1 }, 'r1')).toBe('r2');
    expect(calls.at(-1)).toEqual(['save_vat_workbook', { workbook: { a: 1 }, revision: 'r1' }]);
  });

  it('asks the native reader for the order its reader needs, the bytes sent raw', async () => {
    const { bridge, calls } = shell({ read_pdf_text: () => ({ sha256: '', sizeBytes: 2, pages: [] }) });
    for (const [order, bytes] of [['reading', new Uint8Array([1, 2])], ['content', new Uint8Array([3])]] as const) {
      await nativePdfReader(bridge, order)(bytes);
      const [name, args] = calls.at(-1)! as [string, Record<string, unknown>];
      expect(name).toBe('read_pdf_text');
      expect(markedBytesArgument(args)).toBe('bytes');
      expect(args.bytes).toBe(bytes);
      expect(args.order).toBe(order);
    }
  });

  it('rejects with the native text as it stands', async () => {
    const { bridge } = shell({ read_pdf_text: () => Promise.reject('Password-protected PDF.') });
    await expect(nativePdfReader(bridge)(new Uint8Array([1, 2]))).rejects.toThrow('Password-protected PDF.');
    await expect(bridge.invoke('export_vat_workbook', { bytes: [], suggestedName: 'x' })).rejects.toThrow('Command export_vat_workbook not found');
  });

  it('fails the load of a newer file, so the page never holds it as an empty workbook', async () => {
    const answer = (workbook: unknown) => vatDeskBridge({ invoke: async () => ({ workbook, recoveryNotice: null, recoveredFromBackup: false, revision: null }) });
    await expect(loadWorkbook(answer({ version: 3, clients: [{ id: 'c1', clientName: 'Kept' }] }), readWorkbook)).rejects.toThrow(newerVersionMessage);
    expect((await loadWorkbook(answer({ version: 2, clients: [] }), readWorkbook)).store!.clients).toEqual([]);
  });
});

describe('the working paper export', () => {
  it.each([
    ['Acme (Pty) Ltd', 'VAT Desk working paper - Acme (Pty) Ltd FY2025.xlsx'],
    ['  A/B:"C"<D>|E*?  ', 'VAT Desk working paper - A B C D E FY2025.xlsx'],
    ['A: B', 'VAT Desk working paper - A  B FY2025.xlsx'],
    ['', 'VAT Desk working paper - client FY2025.xlsx'],
  ])('offers %j under its own file name', (clientName, name) => {
    expect(suggestedExportName({ clientName, financialYear: 2025 })).toBe(name);
  });

  it('hands the built workbook and the suggested name over, and passes a native refusal on', async () => {
    const refusal = 'Cannot write file: No space left on device';
    const { bridge, calls } = shell({
      export_vat_workbook: () => {
        throw refusal;
      },
    });
    const client = createClient({ clientName: 'Acme', financialYear: 2025, periods: [] });
    await expect(exportVatWorkbook(bridge, client)).rejects.toThrow(refusal);
    expect(calls.map(([name]) => name)).toEqual(['export_vat_workbook']);
    const args = calls[0]![1] as { bytes: Uint8Array; suggestedName: string };
    expect(args.suggestedName).toBe('VAT Desk working paper - Acme FY2025.xlsx');
    expect(markedBytesArgument(args)).toBe('bytes');
    const book = new ExcelJS.Workbook();
    await book.xlsx.load(args.bytes.slice().buffer);
    expect(book.worksheets.map((s) => s.name)).toEqual([...workingPaperSheetNames]);
  });

  it('answers the saved path, or null when the dialog was cancelled', async () => {
    const answers: (string | null)[] = ['/home/a/paper.xlsx', null];
    const { bridge } = shell({ export_vat_workbook: () => answers.shift() ?? null });
    const client = createClient({ clientName: 'Acme', financialYear: 2025, periods: [] });
    expect(await exportVatWorkbook(bridge, client)).toBe('/home/a/paper.xlsx');
    expect(await exportVatWorkbook(bridge, client)).toBeNull();
  });
});
