import ExcelJS from 'exceljs';
import { bytesArguments, markedBytesArgument } from '@ledvik/ui-shared/bytes';
import { describe, expect, it } from 'vitest';
import { readZipDirectory } from '@ledvik/ui-shared/zip';
import { newClaimDocument } from '../../document/claimDocument';
import {
  INVALID_NATIVE_PATH,
  NATIVE_SAVE_FAILED,
  NO_WORKBOOK_DATA,
  documentWorkbookFilename,
  exportEventId,
  packDocumentWorkbook,
  recordWorkbookExport,
  sanitizeWorkbookFilenamePart,
  saveDocumentWorkbookBytesNative,
  workbookExportedText,
  type ClaimSupportExportEvent,
} from './evidenceWorkbook';
import { NO_RECORDS, addFieldList, addSection, addTable, dateCell, litresCell, moneyCell, setWorkbookProperties, startSheet } from './workbookLayout';

const generatedAt = '2025-04-02T10:20:30.000Z';

describe('the workbook file name', () => {
  it.each([
    ['Rivier Boerdery & Kie (Edms) Bpk.', '2025-03', 'final', 'Ledvik_Diesel_Evidence_Rivier_Boerdery_Kie_Edms_Bpk_2025_03.xlsx'],
    ['Rivier Boerdery & Kie (Edms) Bpk.', '2025-03', 'draft', 'Ledvik_Diesel_Evidence_Rivier_Boerdery_Kie_Edms_Bpk_2025_03_DRAFT.xlsx'],
    ['', '', 'final', 'Ledvik_Diesel_Evidence_business_2025_03_01_2025_03_31.xlsx'],
    ['Ｆａｒｍ Ⅸ', 'Mar…', 'final', 'Ledvik_Diesel_Evidence_Farm_IX_Mar.xlsx'],
    ['***', 'a/b:c', 'final', 'Ledvik_Diesel_Evidence_business_a_b_c.xlsx'],
  ] as const)('%j and %j (%s)', (businessName, label, mode, file) => {
    const period = { label, startDate: '2025-03-01', endDate: '2025-03-31' };
    expect(documentWorkbookFilename({ businessName, period, mode })).toBe(file);
  });

  it('cuts a part at 80 characters and names a missing one', () => {
    expect(sanitizeWorkbookFilenamePart('x'.repeat(90), 'business')).toBe('x'.repeat(80));
    expect(sanitizeWorkbookFilenamePart(' ... ', 'period')).toBe('period');
    expect(sanitizeWorkbookFilenamePart(' . - ', 'period')).toBe('_');
    expect(documentWorkbookFilename({ businessName: 'A', period: null, mode: 'final' })).toBe('Ledvik_Diesel_Evidence_A_period.xlsx');
  });
});

async function sampleBook(): Promise<Uint8Array> {
  const book = new ExcelJS.Workbook();
  setWorkbookProperties(book, generatedAt, '2025-03');
  const cover = startSheet(book, 'Cover', 'Ledvik Diesel Accountant Evidence Workbook', 'Local-only working paper.');
  addFieldList(cover, [
    ['Business name', 'Rivier'],
    ['Generated timestamp', { date: generatedAt, time: true }],
    ['Broken', 'undefined'],
  ]);
  const purchases = startSheet(book, 'Purchases', 'Purchases', 'Period purchases.');
  addSection(purchases, 'Purchases');
  addTable(purchases, ['Purchase ID', 'Date', 'Litres', 'Amount', 'Notes'], [
    ['p-1', dateCell('2025-03-04'), litresCell(1_234_567), moneyCell(2500.5), 'first'],
    ['p-2', dateCell('2025-03-05'), litresCell(Number.NaN), moneyCell(Number.POSITIVE_INFINITY), '[object Object]'],
  ], [30, 12, 16, 16, 40]);
  addSection(purchases, 'Nothing here');
  addTable(purchases, ['Evidence ID', 'Detail'], [], [34, 60]);
  return packDocumentWorkbook(book, generatedAt);
}

describe('the packed workbook', () => {
  it('reads back with its properties, layout, formats and emptied cells', async () => {
    const bytes = await sampleBook();
    const book = new ExcelJS.Workbook();
    await book.xlsx.load(bytes as unknown as ArrayBuffer);
    expect(book.creator).toBe('Ledvik Fuel Register');
    expect(book.lastModifiedBy).toBe('Ledvik Fuel Register');
    expect(book.created?.toISOString()).toBe(generatedAt);
    expect(book.subject).toBe('Accountant evidence workbook — 2025-03');
    const cover = book.getWorksheet('Cover')!;
    expect(cover.pageSetup).toMatchObject({ orientation: 'landscape', paperSize: 9, fitToWidth: 1, fitToHeight: 1 });
    expect(cover.pageSetup.margins).toMatchObject({ left: 0.25, right: 0.25, top: 0.5, bottom: 0.5, header: 0.2, footer: 0.2 });
    expect(cover.headerFooter.oddFooter).toBe('&L&"Arial"&9Ledvik Diesel Evidence&CPage &P of &N&R&9Local working paper');
    expect(cover.getCell('A1').isMerged && cover.getCell('F1').master.address).toBe('A1');
    expect(cover.getCell('A4').value).toBe('Control / field');
    expect(cover.getCell('B6').value).toBeInstanceOf(Date);
    expect(cover.getCell('B6').numFmt).toBe('yyyy-mm-dd hh:mm');
    expect(cover.getCell('B7').value).toBeNull();

    const purchases = book.getWorksheet('Purchases')!;
    expect(purchases.pageSetup.fitToHeight).toBe(0);
    expect(purchases.getCell('C6').value).toBe(1234.567);
    expect(purchases.getCell('C6').numFmt).toBe('#,##0.000;[Red](#,##0.000);-');
    expect(purchases.getCell('D6').numFmt).toBe('"R" #,##0.00;[Red]("R" #,##0.00);-');
    expect((purchases.getCell('B6').value as Date).toISOString()).toBe('2025-03-04T00:00:00.000Z');
    expect([purchases.getCell('C7').value, purchases.getCell('D7').value, purchases.getCell('E7').value]).toEqual([null, null, null]);
    expect(purchases.getColumn(1).width).toBe(14);
    // A column keeps the widest width any table of the sheet gave it.
    expect([purchases.getColumn(2).width, purchases.getColumn(5).width]).toEqual([60, 40]);
    expect(purchases.getCell('E6').alignment?.wrapText).toBe(true);
    // The filter covers the header and the data rows of the table with rows only.
    expect(purchases.autoFilter).toBe('A5:E7');
    expect(purchases.getCell('A9').value).toBe('Nothing here');
    expect(purchases.getCell('A11').value).toBe(NO_RECORDS);
  });

  it('stamps every entry with the generation time', async () => {
    const at = new Date(generatedAt);
    const dosDate = ((at.getFullYear() - 1980) << 9) | ((at.getMonth() + 1) << 5) | at.getDate();
    const dosTime = (at.getHours() << 11) | (at.getMinutes() << 5) | (at.getSeconds() >> 1);
    const entries = readZipDirectory(await sampleBook());
    expect(entries.length).toBeGreaterThan(5);
    for (const entry of entries) expect([entry.name, entry.dosDate, entry.dosTime, entry.madeBy]).toEqual([entry.name, dosDate, dosTime, 0]);
  });
});

describe('saving through the native core', () => {
  const bytes = new Uint8Array([0x50, 0x4b, 3, 4]);
  it.each([
    ['a saved path', () => Promise.resolve('/home/a/w.xlsx'), '/home/a/w.xlsx'],
    ['a cancel', () => Promise.resolve(null), null],
  ] as const)('passes on %s', async (_what, reply, expected) => {
    const calls: unknown[] = [];
    const saved = await saveDocumentWorkbookBytesNative(bytes, 'W.xlsx', (name, args) => {
      calls.push([name, args]);
      return reply();
    });
    expect(saved).toBe(expected);
    expect(calls).toHaveLength(1);
    const [name, args] = calls[0] as [string, Record<string, unknown>];
    expect(name).toBe('export_diesel_evidence_workbook');
    // The bytes go raw, as they are, beside the name.
    expect(markedBytesArgument(args)).toBe('bytes');
    expect(args.bytes).toBe(bytes);
    expect(args).toEqual(bytesArguments('bytes', bytes, { suggestedName: 'W.xlsx' }));
  });

  it.each([
    ['a blank path', () => Promise.resolve('  '), INVALID_NATIVE_PATH],
    ['a number', () => Promise.resolve(7), INVALID_NATIVE_PATH],
    ['a refusal with its text', () => Promise.reject(new Error('Invalid workbook save path.')), 'Invalid workbook save path.'],
    ['a refusal without text', () => Promise.reject(new Error('')), NATIVE_SAVE_FAILED],
  ] as const)('fails on %s', async (_what, reply, message) => {
    await expect(saveDocumentWorkbookBytesNative(bytes, 'W', () => reply())).rejects.toThrow(message);
  });

  it('refuses empty bytes before calling', async () => {
    let called = false;
    await expect(
      saveDocumentWorkbookBytesNative(new Uint8Array(), 'W', () => {
        called = true;
        return Promise.resolve(null);
      }),
    ).rejects.toThrow(NO_WORKBOOK_DATA);
    expect(called).toBe(false);
  });
});

describe('recording an export', () => {
  const event = (mode: 'final' | 'draft'): ClaimSupportExportEvent => ({
    id: exportEventId(generatedAt, 'p-1'),
    periodId: 'p-1',
    mode,
    exportedAt: generatedAt,
    eligibilitySignoffEventId: null,
    vat201ReviewEventId: null,
    summarySnapshot: {},
    filename: 'W.xlsx',
    workbookInputFingerprint: 'diesel-accountant-evidence-v1:{}',
  });
  it('appends the event; only a final export sets the checklist', () => {
    const doc = newClaimDocument(new Date(generatedAt));
    const final = recordWorkbookExport(doc, event('final'));
    expect(final.claimSupportExportEvents).toEqual([event('final')]);
    expect(final.checklist.exportedAt).toBe(generatedAt);
    const draft = recordWorkbookExport(doc, event('draft'));
    expect(draft.claimSupportExportEvents).toEqual([event('draft')]);
    expect(draft.checklist.exportedAt).toBeUndefined();
    expect(doc.claimSupportExportEvents).toEqual([]);
    expect(exportEventId(generatedAt, '')).toBe(`claim-export-${generatedAt}-no-period`);
  });

  it('reports the save', () => {
    expect(workbookExportedText('W.xlsx', '/tmp/W.xlsx', 'draft', 'Draft')).toBe(
      'W.xlsx was generated at /tmp/W.xlsx and its draft export event was recorded. Period status remains draft.',
    );
    expect(workbookExportedText('W.xlsx', null, 'final', 'InReview')).toBe('W.xlsx was generated and its final export event was recorded. Period status remains in review.');
    expect(workbookExportedText('W.xlsx', null, 'final', null)).toBe(
      'W.xlsx was generated and its final export event was recorded. Period status remains unchanged.',
    );
  });
});
