import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';
import { readZipDirectory } from '@ledvik/ui-shared/zip';
import { NOW } from '../../rules/capture/testDocument';
import type { DieselDocument } from '../../document/claimDocument';
import { buildClaimSummary } from '../../rules/refunds/claimSummary';
import { buildExportContext } from '../../rules/scope/exportScope';
import { EXPORT_COMPLETE_REVIEW, EXPORT_NO_PERIOD, EXPORT_NO_REVIEW, exportBlockers } from '../../rules/vat201/vat201Review';
import {
  DRAFT_TITLE,
  FINAL_TITLE,
  NO_PERIOD_FOR_WORKBOOK,
  buildDocumentWorkbook,
  buildDocumentWorkbookBytes,
  documentWorkbookInputFingerprint,
  exportDocumentExcelWorkbook,
  reconciliationControls,
  runWorkbookExport,
} from './documentWorkbook';
import { WORKBOOK_CANCELLED, WORKBOOK_MIME_TYPE } from './evidenceWorkbook';
import { draftClaim, reviewedClaim } from './testWorkbookClaim';
import { DOCUMENT_WORKBOOK_SHEET_NAMES, NO_RECORDS } from './workbookLayout';

const generatedAt = '2026-07-21T09:30:40.000Z';
const later = new Date(generatedAt);

async function readBack(doc: DieselDocument, mode: 'final' | 'draft'): Promise<ExcelJS.Workbook> {
  const bytes = await buildDocumentWorkbookBytes(buildExportContext(doc, NOW), { mode, generatedAt });
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(bytes as unknown as ArrayBuffer);
  return book;
}

/** The sheet's rows as lists of cell values (column A first); dates as ISO texts. */
function rowsOf(sheet: ExcelJS.Worksheet): unknown[][] {
  const out: unknown[][] = [];
  sheet.eachRow((row, n) => {
    out[n] = (row.values as unknown[]).slice(1).map((v) => (v instanceof Date ? v.toISOString() : v));
  });
  return out;
}
const rowStarting = (sheet: ExcelJS.Worksheet, first: unknown, column = 0): unknown[] => {
  const found = rowsOf(sheet).find((r) => r !== undefined && r[column] === first);
  if (!found) throw new Error(`no row with ${String(first)} in ${sheet.name}`);
  return found;
};
const rowNumber = (sheet: ExcelJS.Worksheet, first: unknown, column = 0): number => rowsOf(sheet).findIndex((r) => r !== undefined && r[column] === first);
const texts = (sheet: ExcelJS.Worksheet): string[] => rowsOf(sheet).flatMap((r) => (r ?? []).filter((v): v is string => typeof v === 'string'));

describe('the final workbook of a reviewed period', () => {
  it('has its thirteen sheets in order, its properties and the final cover', async () => {
    const book = await readBack(reviewedClaim(), 'final');
    expect(book.worksheets.map((s) => s.name)).toEqual([...DOCUMENT_WORKBOOK_SHEET_NAMES]);
    expect([book.creator, book.lastModifiedBy, book.created?.toISOString(), book.modified?.toISOString()]).toEqual(['Ledvik Fuel Register', 'Ledvik Fuel Register', generatedAt, generatedAt]);
    expect(book.subject).toBe('Accountant evidence workbook — July 2026');
    expect(book.description).toBe('Local-only, period-scoped diesel claim working paper with reviewed claim figures and supporting registers.');
    const cover = book.getWorksheet('Cover')!;
    expect(cover.getCell('A1').value).toBe(FINAL_TITLE);
    expect(rowStarting(cover, 'Export classification')[1]).toBe('FINAL REVIEWED WORKING PAPER');
    expect(rowStarting(cover, 'Eligibility sign-off')[1]).toBe('Current — LV — 20/07/2026 08:00 UTC');
    expect(rowStarting(cover, 'VAT201 support review')[1]).toBe('Current — LV — 20/07/2026 08:00 UTC');
    expect(rowStarting(cover, 'Dated refund rates (user-maintained)')[1]).toBe('01/07/2026 to 31/07/2026: R 3.5000 / L');
    expect([rowStarting(cover, 'Selected period')[1], rowStarting(cover, 'Period dates')[1]]).toEqual(['July 2026', '01/07/2026 to 31/07/2026']);
    const stamp = cover.getCell(rowNumber(cover, 'Generated timestamp'), 2);
    expect([(stamp.value as Date).toISOString(), stamp.numFmt]).toEqual([generatedAt, 'yyyy-mm-dd hh:mm']);
    expect(texts(cover)).not.toContain('BLOCKER');
    expect(cover.pageSetup).toMatchObject({ orientation: 'landscape', paperSize: 9, fitToWidth: 1, fitToHeight: 1 });
    for (const sheet of book.worksheets.slice(1)) {
      expect([sheet.name, sheet.pageSetup.fitToHeight, sheet.headerFooter.oddFooter]).toEqual([sheet.name, 0, '&L&"Arial"&9Ledvik Diesel Evidence&CPage &P of &N&R&9Local working paper']);
    }
    const vat = book.getWorksheet('VAT201 Support')!;
    expect(vat.getCell('A2').value).toBe('Current period-specific reviewed support snapshot. No SARS field numbers are inferred.');
    expect(rowStarting(vat, 'Current review')[1]).toBe('Yes');
  });

  it('reconciles exactly, passes the gate and formats its figures', async () => {
    const book = await readBack(reviewedClaim(), 'final');
    const summary = book.getWorksheet('Claim Summary')!;
    expect(rowStarting(summary, 'Allowable litres')[1]).toBe(50);
    expect(summary.getCell(rowNumber(summary, 'Allowable litres'), 2).numFmt).toBe('#,##0.000;[Red](#,##0.000);-');
    expect(summary.getCell(rowNumber(summary, 'Claim'), 2).numFmt).toBe('"R" #,##0.00;[Red]("R" #,##0.00);-');
    expect(summary.getCell(rowNumber(summary, 'Signed raw variance (physical minus expected)'), 2).numFmt).toBe('+#,##0.000;[Red]-#,##0.000;-');
    expect(summary.getCell(rowNumber(summary, 'Dated rate 2026-07-01 to 2026-07-31 (R/L)'), 2).numFmt).toBe('0.0000');
    expect(summary.getCell(rowNumber(summary, 'Dated refund 2026-07-01 to 2026-07-31'), 2).numFmt).toBe('"R" #,##0.00;[Red]("R" #,##0.00);-');
    expect(rowStarting(summary, 'Classified eligible + classified non-eligible + unresolved = allocated issues')).toEqual([
      'Classified eligible + classified non-eligible + unresolved = allocated issues',
      50,
      50,
      0,
      'PASS',
    ]);
    const pass = summary.getCell(rowNumber(summary, 'Sum of dated eligible allocations × rates = estimated refund'), 5);
    expect([pass.value, (pass.fill as ExcelJS.FillPattern).fgColor?.argb]).toEqual(['PASS', 'FFDCFCE7']);
    expect(rowStarting(summary, 'PASS')).toEqual(['PASS', 'Current final export gate satisfied.']);
    expect(texts(summary)).toContain('Final export gate');
    expect(texts(summary).some((t) => t.startsWith('VAT201 adjustment basis: SE-DSL-02') && t.includes('\nCalculation policy: https://'))).toBe(true);
  });

  it('totals purchases with and without the reversed invoice, and the issue register', async () => {
    const book = await readBack(reviewedClaim(), 'final');
    const purchases = book.getWorksheet('Purchases')!;
    expect(rowStarting(purchases, 'pur-2', 12).slice(9, 12)).toEqual([undefined, undefined, 'Reversed: excluded from totals; Missing evidence reference']);
    expect(rowStarting(purchases, 'TOTAL', 1).slice(1, 7)).toEqual(['TOTAL', undefined, 500, 10000, 1500, 11500]);
    expect(rowStarting(purchases, 'TOTAL', 1)[11]).toBe('Effective totals: fully reversed purchases excluded');
    expect(rowStarting(purchases, 'CAPTURED TOTAL', 1).slice(1, 7)).toEqual(['CAPTURED TOTAL', undefined, 600, 12000.1, 1800.02, 13800.12]);
    expect(rowStarting(purchases, 'CAPTURED TOTAL', 1)[11]).toBe('Captured invoice totals including reversed purchases');
    expect(rowStarting(purchases, 'pur-1', 12)[8]).toBe('Tank: Bulk Tank 1 (500.000 L)');

    const issues = book.getWorksheet('Issue Register')!;
    const total = rowStarting(issues, 'TOTAL', 2);
    expect([total[1], total[16], total[17], total[18], total[22]]).toEqual([50, 50, 0, 0, 'Unresolved: 0.000 L']);
    expect(rowStarting(issues, 'a', 24).slice(12, 19)).toEqual(['fully_eligible', undefined, undefined, 'automatic_eligible', 50, 0, 0]);

    const movements = book.getWorksheet('Tank Movements')!;
    expect(rowsOf(movements).filter((r) => r && typeof r[8] === 'number').map((r) => [r[17], r[6], r[7], r[8]])).toEqual([
      ['pm-1', 500, 0, 1500],
      ['pm-2', 100, 0, 1600],
      ['rv-2', 0, 100, 1500],
      ['a', 0, 50, 1450],
    ]);
    expect(rowStarting(book.getWorksheet('Tank Reconciliation')!, 'tw-28', 20).slice(8, 16)).toEqual([950, 950, 0, 0, 0, 0, 950, 'Balanced']);
    expect(rowStarting(book.getWorksheet('Period Sign-offs')!, 'vat201-review-1', 15).slice(0, 4)).toEqual(['LV', '2026-07-20T08:00:00.000Z', 'Invoices and dips checked', 'Current']);
  });

  it('says so for an empty table and puts no filter on it; a table with rows has one', async () => {
    const book = await readBack(reviewedClaim(), 'final');
    const history = book.getWorksheet('Eligibility History')!;
    expect([history.getCell('A5').value, history.autoFilter]).toEqual([NO_RECORDS, undefined]);
    expect(book.getWorksheet('Evidence Index')!.autoFilter).toBeUndefined();
    expect(book.getWorksheet('Purchases')!.autoFilter).toBe('A4:M8');
  });

  it('stamps every zip entry with the generation time', async () => {
    const bytes = await buildDocumentWorkbookBytes(buildExportContext(reviewedClaim(), NOW), { mode: 'final', generatedAt });
    const dosDate = ((later.getFullYear() - 1980) << 9) | ((later.getMonth() + 1) << 5) | later.getDate();
    const dosTime = (later.getHours() << 11) | (later.getMinutes() << 5) | (later.getSeconds() >> 1);
    const entries = readZipDirectory(bytes);
    expect(entries.map((e) => e.name)).toContain('xl/worksheets/sheet13.xml');
    for (const e of entries) expect([e.name, e.dosDate, e.dosTime, e.madeBy]).toEqual([e.name, dosDate, dosTime, 0]);
  });
});

describe('a draft of a period without its reviews', () => {
  it.each([
    ['signed off, without a VAT201 review', () => draftClaim(), 'Current — LV — 20/07/2026 08:00 UTC', [EXPORT_NO_REVIEW, EXPORT_COMPLETE_REVIEW]],
    [
      'without an eligibility sign-off',
      () => ({ ...draftClaim(), eligibilitySignoffEvents: [] }),
      'Missing',
      [EXPORT_NO_REVIEW, 'Complete the period eligibility sign-off before reviewing VAT201 support.', EXPORT_COMPLETE_REVIEW],
    ],
  ] as const)('titles the cover as a draft and repeats the blockers on three sheets, %s', async (_what, make, signoff, expected) => {
    const doc = make();
    const ctx = buildExportContext(doc, NOW);
    expect(ctx.vat201Review.currentReview).toBeNull();
    const book = await readBack(doc, 'draft');
    const cover = book.getWorksheet('Cover')!;
    expect(cover.getCell('A1').value).toBe(DRAFT_TITLE);
    expect(rowStarting(cover, 'Export classification')[1]).toBe('DRAFT — NOT FINAL');
    expect(rowStarting(cover, 'VAT201 support review')[1]).toBe('Missing');
    expect(rowStarting(cover, 'Eligibility sign-off')[1]).toBe(signoff);
    expect(cover.getCell(rowNumber(cover, 'BLOCKER'), 1).font?.color?.argb).toBe('FF991B1B');
    const summary = book.getWorksheet('Claim Summary')!;
    expect(texts(summary)).toContain('Draft blockers');
    expect(texts(summary)).not.toContain('Final export gate');
    expect(rowStarting(summary, 'Workbook state')[1]).toBe(DRAFT_TITLE);
    const vat = book.getWorksheet('VAT201 Support')!;
    expect(vat.getCell('A2').value).toBe('DRAFT / NOT FINAL — a current VAT201 support review is absent or stale.');
    expect(rowStarting(vat, 'Current review')[1]).toBe('No — draft/not final');
    const blockers = exportBlockers(ctx);
    expect(blockers).toEqual(expected);
    for (const sheet of [cover, summary, vat]) expect([sheet.name, rowsOf(sheet).filter((r) => r?.[0] === 'BLOCKER').map((r) => r[1])]).toEqual([sheet.name, blockers]);
  });

  it.each([
    ['balanced', {}, [950, 950, 0, 0, 0, 0, 950, 'Balanced']],
    ['short without its adjustment', { acceptedClosingMl: 940_000, physicalClosingMl: 940_000 }, [950, 940, -10, 10, 0, 0, 950, 'Needs correction']],
    ['not accepted', { acceptedClosingMl: null, physicalClosingMl: 960_000 }, [950, undefined, 10, 0, 10, 0, 950, 'Awaiting accepted physical closing']],
  ] as const)('reconciles a tank week that is %s', async (_what, week, expected) => {
    const base = draftClaim();
    const doc = { ...base, tankWeeks: base.tankWeeks.map((w) => ({ ...w, ...week })) };
    const book = await readBack(doc, 'draft');
    expect(rowStarting(book.getWorksheet('Tank Reconciliation')!, 'tw-28', 20).slice(8, 16)).toEqual(expected);
  });

  it('empties "undefined", object texts and non-finite numbers', async () => {
    const base = draftClaim();
    const doc: DieselDocument = {
      ...base,
      business: { ...base.business, vatNumber: 'undefined', sector: '[object Object]' },
      purchases: base.purchases.map((p) => (p.id === 'pur-1' ? { ...p, supplier: 'undefined', amountExVat: Number.NaN } : p)),
    };
    const book = await readBack(doc, 'draft');
    const cover = book.getWorksheet('Cover')!;
    expect([rowStarting(cover, 'VAT number')[1], rowStarting(cover, 'Sector')[1]]).toEqual([undefined, undefined]);
    const row = rowStarting(book.getWorksheet('Purchases')!, 'pur-1', 12);
    expect([row[1], row[4]]).toEqual([undefined, undefined]);
    expect(texts(cover).concat(...book.worksheets.map(texts)).filter((t) => t === 'undefined' || t === '[object Object]')).toEqual([]);
  });
});

describe('the gate and the period', () => {
  const withoutPeriod = (doc: DieselDocument): DieselDocument => ({ ...doc, selectedPeriodId: '', periods: [] });
  it.each([
    ['a final build without a current review', () => draftClaim(), 'final', EXPORT_NO_REVIEW],
    ['a final build without a period', () => withoutPeriod(draftClaim()), 'final', EXPORT_NO_PERIOD],
    ['a draft without a period', () => withoutPeriod(draftClaim()), 'draft', NO_PERIOD_FOR_WORKBOOK],
  ] as const)('refuses %s', (_what, make, mode, message) => {
    expect(() => buildDocumentWorkbook(buildExportContext(make(), NOW), { mode })).toThrow(message);
  });

  it('fails the controls whose sides differ', () => {
    const summary = buildClaimSummary(reviewedClaim(), { now: NOW });
    expect(reconciliationControls(summary).map((r) => r.pass)).toEqual([true, true, true]);
    const off = { ...summary, unresolvedIssueLitres: 0.001, totalControlledTankOutflowLitres: 49.999, estimatedRefundAmount: 175.01 };
    expect(reconciliationControls(off).map((r) => [r.pass, r.difference])).toEqual([
      [false, 0.001],
      [false, 0.001],
      [false, -0.01],
    ]);
  });

  it('fingerprints the facts the workbook was built on', () => {
    const doc = reviewedClaim();
    const print = documentWorkbookInputFingerprint(buildExportContext(doc, NOW), 'final');
    expect(print.startsWith('diesel-accountant-evidence-v1:{"business":')).toBe(true);
    // Not the time it was built, but the mode and the period's facts.
    expect(documentWorkbookInputFingerprint(buildExportContext(doc, later), 'final')).toBe(print);
    expect(documentWorkbookInputFingerprint(buildExportContext(doc, NOW), 'draft')).not.toBe(print);
    const changed = { ...doc, purchases: doc.purchases.map((p) => (p.id === 'pur-2' ? { ...p, supplier: 'Other' } : p)) };
    expect(documentWorkbookInputFingerprint(buildExportContext(changed, NOW), 'final')).not.toBe(print);
  });
});

describe('exporting', () => {
  type Call = [string, ...unknown[]];
  const saver = (calls: Call[], reply: string | null) => (bytes: Uint8Array, name: string) => {
    calls.push(['save', bytes.slice(0, 2), name]);
    return Promise.resolve(reply);
  };

  it('saves natively or downloads, named for the business and period', async () => {
    const ctx = buildExportContext(reviewedClaim(), NOW);
    const calls: Call[] = [];
    const saved = await exportDocumentExcelWorkbook(ctx, { mode: 'final', saveNative: saver(calls, '/home/a/W.xlsx'), now: () => later });
    expect(saved).toEqual({
      filename: 'Ledvik_Diesel_Evidence_Rivier_Boerdery_Kie_Edms_Bpk_2026_07.xlsx',
      mode: 'final',
      generatedAt,
      workbookInputFingerprint: documentWorkbookInputFingerprint(ctx, 'final'),
      savedPath: '/home/a/W.xlsx',
    });
    expect(calls).toEqual([['save', new Uint8Array([0x50, 0x4b]), 'Ledvik_Diesel_Evidence_Rivier_Boerdery_Kie_Edms_Bpk_2026_07.xlsx']]);
    const cancelled = await exportDocumentExcelWorkbook(ctx, { mode: 'draft', saveNative: saver([], null), now: () => later });
    expect([cancelled.cancelled, cancelled.filename]).toEqual([true, 'Ledvik_Diesel_Evidence_Rivier_Boerdery_Kie_Edms_Bpk_2026_07_DRAFT.xlsx']);
    const downloads: Call[] = [];
    const downloaded = await exportDocumentExcelWorkbook(ctx, { mode: 'final', download: (b, n, t) => downloads.push(['download', b.slice(0, 2), n, t]), now: () => later });
    expect(downloaded.savedPath).toBeNull();
    expect(downloads).toEqual([['download', new Uint8Array([0x50, 0x4b]), saved.filename, WORKBOOK_MIME_TYPE]]);
  });

  it('opens no dialog for a blocked final export', async () => {
    const calls: Call[] = [];
    await expect(exportDocumentExcelWorkbook(buildExportContext(draftClaim(), NOW), { mode: 'final', saveNative: saver(calls, '/x.xlsx') })).rejects.toThrow(EXPORT_NO_REVIEW);
    expect(calls).toEqual([]);
  });

  const run = async (doc: DieselDocument, mode: 'final' | 'draft', reply: string | null | Error) => {
    let latest = doc;
    const outcome = await runWorkbookExport({
      doc,
      mode,
      now: () => later,
      saveNative: () => (reply instanceof Error ? Promise.reject(reply) : Promise.resolve(reply)),
      updateDoc: (change) => {
        latest = change(latest);
      },
    });
    return { outcome, doc: latest };
  };

  it('records a final export and sets the checklist; a draft records without it', async () => {
    const final = await run(reviewedClaim(), 'final', '/w/F.xlsx');
    expect(final.outcome).toEqual({
      ok: true,
      recorded: true,
      message: 'Ledvik_Diesel_Evidence_Rivier_Boerdery_Kie_Edms_Bpk_2026_07.xlsx was generated at /w/F.xlsx and its final export event was recorded. Period status remains in review.',
    });
    expect(final.doc.checklist.exportedAt).toBe(generatedAt);
    expect(final.doc.claimSupportExportEvents).toHaveLength(1);
    expect(final.doc.claimSupportExportEvents[0]).toMatchObject({
      id: `claim-export-${generatedAt}-p-jul`,
      periodId: 'p-jul',
      mode: 'final',
      exportedAt: generatedAt,
      eligibilitySignoffEventId: 'eligibility-signoff-1',
      vat201ReviewEventId: 'vat201-review-1',
      filename: 'Ledvik_Diesel_Evidence_Rivier_Boerdery_Kie_Edms_Bpk_2026_07.xlsx',
      summarySnapshot: { totalPurchasedLitres: 500, allocatedIssueLitres: 50, reviewedEligibleIssueLitres: 50, refundRate: 3.5, estimatedRefundAmount: 175 },
    });
    const draft = await run(draftClaim(), 'draft', '/w/D.xlsx');
    expect(draft.doc.checklist.exportedAt).toBeUndefined();
    expect(draft.doc.claimSupportExportEvents[0]).toMatchObject({ mode: 'draft', vat201ReviewEventId: null, eligibilitySignoffEventId: 'eligibility-signoff-1' });
  });

  it.each([
    ['a cancel', null, { ok: true, recorded: false, message: WORKBOOK_CANCELLED }],
    ['a native refusal', new Error('Invalid workbook save path.'), { ok: false, message: 'Invalid workbook save path.' }],
    ['a refusal without text', new Error(''), { ok: false, message: 'Could not generate the accountant evidence workbook.' }],
  ] as const)('records nothing on %s', async (_what, reply, outcome) => {
    const doc = reviewedClaim();
    const after = await run(doc, 'final', reply);
    expect(after.outcome).toEqual(outcome);
    expect(after.doc).toBe(doc);
  });
});
