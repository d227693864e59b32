import ExcelJS from 'exceljs';
import { unzipSync } from 'fflate';
import { describe, expect, it } from 'vitest';
import { emptyVat201Values, type Vat201Values } from '../vat201/boxes';
import { recordVat201Override, recordVat201Source } from '../period_import/periodImport';
import { newReconcilingItem } from '../reconciliation/period';
import { newAnnualReconcilingItem } from '../reconciliation/annual';
import { acceptStatement } from '../sars_account/review';
import { acrossYearEndStatement, modelOf, preparedControl, recordOf } from '../sars_account/sarsFixture.test-support';
import { computeYearEndControl } from '../sars_account/yearEnd';
import { emptyStatementStore } from '../statements/store';
import { createClient, createPeriod, emptyBooks, generatePeriods, type PeriodBooks, type VatClient, type VatPeriod } from '../document/document';
import { buildVatWorkingPaper, workingPaperSheetNames } from './workingPaper';

const clientVat = '4123456789';
const now = new Date(Date.UTC(2026, 2, 31, 9, 30));

function returnValues(code: string, over: Partial<Vat201Values>): Vat201Values {
  return { ...emptyVat201Values(), vatNumber: clientVat, taxPeriod: code, ...over };
}

const controlBooks = (over: Partial<PeriodBooks> = {}): PeriodBooks => ({ ...emptyBooks(), booksOutputVat: 1500, booksInputVat: 450, ...over });

/** A period whose return was imported through the import itself, with the books given. */
function imported(code: string, values: Partial<Vat201Values>, books: PeriodBooks = controlBooks()): VatPeriod {
  const period = recordVat201Source(createPeriod(code, 'monthly'), returnValues(code, values), {
    sourceFileName: `${code}.pdf`,
    warnings: [],
    importedAt: '2025-04-10T08:00:00.000Z',
  });
  return { ...period, books };
}

const agreeing = { totalOutputTaxBox13: 1500, totalInputTaxBox19: 450, vatPayableRefundableBox20: 1050 };

function client(periods: VatPeriod[]): VatClient {
  return createClient({ clientName: 'Acme Trading', vatNumber: clientVat, financialYear: 2025, financialYearEndMonth: 2, periods });
}

async function readBack(c: VatClient): Promise<ExcelJS.Workbook> {
  const book = new ExcelJS.Workbook();
  await book.xlsx.load((await buildVatWorkingPaper(c, now)).buffer as ArrayBuffer);
  return book;
}

const rowValues = (sheet: ExcelJS.Worksheet, row: number, columns: number) =>
  Array.from({ length: columns }, (_, k) => sheet.getCell(row, k + 1).value ?? null);

/** The row whose first cell reads `label`. */
function rowOf(sheet: ExcelJS.Worksheet, label: string): number {
  for (let r = 1; r <= sheet.rowCount; r += 1) if (sheet.getCell(r, 1).value === label) return r;
  throw new Error(`no row ${label}`);
}

describe('the year grid', () => {
  it('lays out twenty columns under merged groups, frozen below row 10 and right of column 1, A4 landscape with its footer', async () => {
    const book = await readBack(client([imported('202503', agreeing)]));
    expect(book.worksheets.map((s) => s.name)).toEqual([...workingPaperSheetNames]);
    const grid = book.getWorksheet('VAT recon')!;
    expect(rowValues(grid, 10, 20)).toEqual([
      'Period', 'Start', 'End', '1 Standard', '1A Capital', '2 Zero-rated', '2A Exports', '3 Exempt', '4 Output',
      '4A Capital out', '13 Total out', '14 Capital in', '15 Other in', '19 Total in', '20 Payable', '25 Diesel',
      '38 After diesel', 'Books net', 'Unexplained', 'Status',
    ]);
    expect(grid.getCell('A1').value).toBe('Ledvik VAT Desk — VAT recon');
    const merges = (grid.model as unknown as { merges: string[] }).merges;
    expect([...merges].sort()).toEqual(['A1:T1', 'A7:T7', 'A9:C9', 'D9:H9', 'I9:K9', 'L9:N9', 'O9:Q9', 'R9:T9'].sort());
    expect(['A9', 'D9', 'I9', 'L9', 'O9', 'R9'].map((a) => grid.getCell(a).value)).toEqual([
      'Period', 'Supplies (excluding VAT)', 'Output VAT', 'Input VAT', 'Payable / diesel', 'Books recon',
    ]);
    expect(grid.views[0]).toMatchObject({ state: 'frozen', xSplit: 1, ySplit: 10, showGridLines: false });
    expect(Array.from({ length: 20 }, (_, k) => grid.getColumn(k + 1).width)).toEqual([
      14, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 14, 13, 13, 22,
    ]);
    expect(grid.headerFooter.oddFooter).toBe('&L&9VAT recon&C&9Page &P of &N&R&9Ledvik VAT Desk');
    expect(grid.pageSetup).toMatchObject({ orientation: 'landscape', paperSize: 9, fitToWidth: 1 });
    expect(grid.autoFilter).toBe('A10:T11');
    expect(grid.getCell('A11').value).toBe('202503');
    expect(grid.getCell('B11').value).toEqual(new Date(Date.UTC(2025, 2, 1)));
    expect(grid.getCell('B11').numFmt).toBe('yyyy-mm-dd');
    expect(grid.getCell('O11').numFmt).toBe('#,##0.00;[Red](#,##0.00);-');
    expect(grid.getCell('B3').value).toBe(clientVat);
    expect(grid.getCell('B3').numFmt).toBe('@');
    expect(grid.getCell('B4').value).toEqual(new Date(Date.UTC(2025, 1, 28)));
  });

  it('a client without periods: headings, no period rows, no auto-filter, a total row with empty sums', async () => {
    const book = await readBack(client([]));
    const grid = book.getWorksheet('VAT recon')!;
    expect(grid.getCell('A10').value).toBe('Period');
    expect(grid.getCell('A11').value).toBe('Total');
    expect(rowValues(grid, 11, 19).slice(1)).toEqual(Array(18).fill(null));
    expect(grid.getCell('T11').value).toBe('Complete');
    expect(grid.autoFilter).toBeUndefined();
  });

  it('a period without Box 20 leaves the payable total empty while the box totals add what is there', async () => {
    const c = client([
      imported('202503', { ...agreeing, standardRateSuppliesBox1: 11500.1 }),
      imported('202504', { totalOutputTaxBox13: 1500, totalInputTaxBox19: 450.25, standardRateSuppliesBox1: 0.2 }),
      createPeriod('202505', 'monthly'),
    ]);
    const grid = (await readBack(c)).getWorksheet('VAT recon')!;
    expect(grid.getCell('A13').value).toBe('202505');
    const total = rowOf(grid, 'Total');
    expect(total).toBe(14);
    expect(grid.getCell(total, 4).value).toBe(11500.3);
    expect(grid.getCell(total, 11).value).toBe(3000);
    expect(grid.getCell(total, 14).value).toBe(900.25);
    expect(grid.getCell(total, 15).value).toBeNull();
    expect(grid.getCell(total, 18).value).toBeNull();
    const control = rowOf(grid, 'VAT201 net (Box 20)');
    expect(rowValues(grid, control, 3)).toEqual(['VAT201 net (Box 20)', null, 'Incomplete — at least one Box 20 is missing']);
  });

  it.each([
    [1050, 'Immaterial / nil', 'FFDDF7F1'],
    [1050.01, 'Review', 'FFFEF3C7'],
  ])('an unexplained year difference from a Box 20 of %s reads %s, and Complete on the summary', async (box20, status, colour) => {
    const book = await readBack(client([imported('202503', { ...agreeing, vatPayableRefundableBox20: box20 })]));
    const grid = book.getWorksheet('VAT recon')!;
    const row = rowOf(grid, 'Unexplained difference');
    expect(rowValues(grid, row, 3)).toEqual(['Unexplained difference', status === 'Review' ? 0.01 : 0, status]);
    expect((grid.getCell(row, 3).fill as ExcelJS.FillPattern).fgColor?.argb).toBe(colour);
    const summary = book.getWorksheet('Summary')!;
    expect(rowValues(summary, 13, 3)).toEqual(['Unexplained difference', status === 'Review' ? 0.01 : 0, 'Complete']);
  });
});

describe('the summary', () => {
  it('reports the year with its completeness texts and counts', async () => {
    const book = await readBack(client([imported('202503', agreeing), createPeriod('202504', 'monthly')]));
    const summary = book.getWorksheet('Summary')!;
    expect(summary.getCell('A1').value).toBe('Ledvik VAT Desk - VAT working paper');
    expect(rowValues(summary, 9, 3)).toEqual(['Measure', 'Amount', 'Completeness / review status']);
    expect(rowValues(summary, 10, 3)).toEqual(['Total VAT201 net (Box 20)', null, 'Incomplete - at least one Box 20 is missing']);
    expect(rowValues(summary, 14, 3)).toEqual(['Year status', 'Incomplete', '1 incomplete period(s); 0 review warning(s)']);
    expect(summary.getCell('B5').value).toBe(2);
    expect(summary.views[0]).toMatchObject({ state: 'frozen', ySplit: 8, showGridLines: false });
    expect(summary.pageSetup).toMatchObject({ orientation: 'portrait', fitToWidth: 1, fitToHeight: 1 });
  });

  it('writes the properties and asks for a full recalculation on load', async () => {
    const bytes = await buildVatWorkingPaper(client([]), now);
    const book = new ExcelJS.Workbook();
    await book.xlsx.load(bytes.buffer as ArrayBuffer);
    expect(book.creator).toBe('Ledvik VAT Desk');
    expect(book.company).toBe('Ledvik');
    expect(book.subject).toBe('VAT201 reconciliation working paper');
    expect(new TextDecoder().decode(unzipSync(bytes)['xl/workbook.xml'])).toMatch(/<calcPr[^>]*fullCalcOnLoad="1"/);
  });
});

describe('the period tables', () => {
  it('an empty client gets each table its placeholder row', async () => {
    const book = await readBack(client([]));
    expect(book.worksheets.map((s) => s.name)).toEqual([...workingPaperSheetNames]);
    expect(rowValues(book.getWorksheet('Recon Items')!, 2, 2)).toEqual(['(none)', null]);
    expect(rowValues(book.getWorksheet('VAT201 Imported Values')!, 2, 2)).toEqual(['(none)', null]);
    expect(rowValues(book.getWorksheet('Import Warnings')!, 2, 3)).toEqual([null, null, 'None']);
    expect(rowValues(book.getWorksheet('Audit Trail')!, 2, 2)).toEqual([null, 'No source or override events']);
    for (const name of ['VAT201 Period Recon', 'Books Figures', 'Recon Items', 'Audit Trail']) {
      const sheet = book.getWorksheet(name)!;
      expect(sheet.views[0]).toMatchObject({ state: 'frozen', ySplit: 1, showGridLines: false });
      expect(sheet.getRow(1).getCell(1).fill).toMatchObject({ fgColor: { argb: 'FF0F1B2D' } });
    }
    expect(book.getWorksheet('Import Warnings')!.autoFilter).toBe('A1:I1');
  });

  it('a superseded source keeps its warnings as history on grey and its audit event says superseded', async () => {
    const warning = 'Could not parse box 15 from VAT201.';
    let period = recordVat201Source(createPeriod('202503', 'monthly'), returnValues('202503', agreeing), {
      sourceFileName: 'first.pdf',
      warnings: [warning],
      importedAt: '2025-04-10T08:00:00.000Z',
    });
    period = recordVat201Source(period, returnValues('202503', agreeing), {
      sourceFileName: 'second.pdf',
      warnings: ['Could not parse box 14 from VAT201.'],
      replace: true,
      replacementReason: 'Corrected return',
      importedAt: '2025-05-01T08:00:00.000Z',
    });
    period = recordVat201Override(period, 'capitalGoodsInputBox14', 12.5, 'Per the filed return', 'Thandi');
    const book = await readBack(client([{ ...period, books: controlBooks() }]));

    const warnings = book.getWorksheet('Import Warnings')!;
    expect(rowValues(warnings, 2, 6)).toEqual(['202503', 'first.pdf', warning, 'Yes', new Date('2025-04-10T08:00:00.000Z'), 'Historical source warning']);
    expect((warnings.getCell(2, 1).fill as ExcelJS.FillPattern).fgColor?.argb).toBe('FFF3F6F8');
    expect(warnings.getCell(3, 6).value).toBe('Resolved by manual override');
    expect(String(warnings.getCell(3, 7).value)).toMatch(/^capitalGoodsInputBox14 · blank → 12\.5 · Per the filed return · Thandi · /);
    expect(warnings.getCell(3, 8).value).toBe('Note');
    expect((warnings.getCell(3, 1).fill as ExcelJS.FillPattern).fgColor?.argb).toBe('FFDDF7F1');

    const audit = book.getWorksheet('Audit Trail')!;
    expect(rowValues(audit, 2, 6)).toEqual(['202503', 'VAT201 source superseded', new Date('2025-04-10T08:00:00.000Z'), 'No', period.vat201Sources[0]!.id, 'first.pdf']);
    expect(audit.getCell(2, 11).value).toBe('Corrected return');
    expect(rowValues(audit, 3, 4).slice(1)).toEqual(['VAT201 source imported', new Date('2025-05-01T08:00:00.000Z'), 'Yes']);
    expect(rowValues(audit, 4, 16).slice(1)).toEqual([
      'Manual VAT201 override', audit.getCell(4, 3).value, null, period.vat201ManualOverrides[0]!.id, 'second.pdf',
      null, null, null, null, null, 'capitalGoodsInputBox14', null, 12.5, 'Per the filed return', 'Thandi',
    ]);

    const values = book.getWorksheet('VAT201 Imported Values')!;
    const box14 = Array.from({ length: values.rowCount }, (_, k) => k + 1).find((r) => values.getCell(r, 2).value === '14')!;
    expect(rowValues(values, box14, 6)).toEqual(['202503', '14', 'Capital goods/services input VAT', 12.5, 'second.pdf', 'Manually adjusted']);
    expect(values.rowCount).toBe(1 + 31 + 5);
  });

  it('the reconciling items, period recon and books rows carry the engine figures to the cent', async () => {
    const period = {
      ...imported('202503', { ...agreeing, vatPayableRefundableBox20: 1050.37 }),
      reconItems: [newReconcilingItem('202503', { area: 'output', type: 'timing', description: 'Cut-off', amount: 0.37, notes: '=SUM(A1)' })],
    };
    const book = await readBack(client([period, createPeriod('202504', 'monthly')]));
    const recon = book.getWorksheet('VAT201 Period Recon')!;
    expect(rowValues(recon, 2, 16)).toEqual([
      '202503', new Date(Date.UTC(2025, 2, 1)), new Date(Date.UTC(2025, 2, 31)), 'Yes', 1500, 1500, 0, 450, 450, 0, 1050.37, 1050, 0.37, 1, 0.37, 0,
    ]);
    expect(rowValues(recon, 3, 4)).toEqual(['202504', new Date(Date.UTC(2025, 3, 1)), new Date(Date.UTC(2025, 3, 30)), 'No']);
    expect((recon.getCell(3, 1).fill as ExcelJS.FillPattern).fgColor?.argb).toBe('FFF3F6F8');
    const items = book.getWorksheet('Recon Items')!;
    expect(rowValues(items, 2, 7)).toEqual(['202503', 'output', 'Cut-off', 0.37, 'timing', 'Unresolved', "=SUM(A1)"]);
    expect((items.getCell(2, 1).fill as ExcelJS.FillPattern).fgColor?.argb).toBe('FFFEF3C7');
    const books = book.getWorksheet('Books Figures')!;
    expect(rowValues(books, 3, 16).slice(12)).toEqual([null, null, 'Not testable - needs an income line and the control account', 'Incomplete or invalid - review warnings']);
  });
});

describe('the annual sheet', () => {
  /** A full year of imported returns; box 1A blank in 202403 only. */
  function fullYear(): VatClient {
    const base = client([]);
    const periods = generatePeriods(2025, 2, 'monthly').map((p) =>
      imported(p.periodCode, { ...agreeing, standardRateSuppliesBox1: 11500, standardRateCapitalBox1A: p.periodCode === '202403' ? null : 0 }),
    );
    return { ...base, periods };
  }

  function rowsOf(sheet: ExcelJS.Worksheet, section: string): unknown[][] {
    const rows: unknown[][] = [];
    // A band row is merged: every cell reads its title.
    for (let r = 1; r <= sheet.rowCount; r += 1) {
      if (sheet.getCell(r, 1).value === section && sheet.getCell(r, 2).value !== section) rows.push(rowValues(sheet, r, 13));
    }
    return rows;
  }

  it('confirmed blank boxes carry their note on the totals that used them and their own section rows', async () => {
    const c = fullYear();
    const confirmation = { id: 'bb-1', periodCode: '202403', boxCodes: ['1A'], evidenceReference: 'Filed return', confirmedBy: 'Thandi', confirmedAt: '2025-05-01T10:00:00.000Z' };
    const withConfirmation = { ...c, annualReconciliation: { ...c.annualReconciliation, blankBoxConfirmations: [confirmation] } };
    const sheet = (await readBack(withConfirmation)).getWorksheet('Annual Reconciliation')!;
    expect(sheet.getCell('A1').value).toBe('Ledvik VAT Desk — Annual reconciliation');
    const totals = rowsOf(sheet, 'Annual VAT201 totals');
    expect(totals).toHaveLength(23);
    const capital = totals.find((r) => r[1] === 'Standard-rated capital supplies (VAT-inclusive)')!;
    expect(capital.slice(2, 3)).toEqual([0]);
    expect(capital.slice(6, 9)).toEqual(['Direct VAT201 source — Box 1A', 'Direct', 'Includes blank boxes confirmed as nil in 202403.']);
    expect(capital[12]).toBe('202403');
    const standard = totals.find((r) => r[1] === 'Standard-rated ordinary supplies (VAT-inclusive)')!;
    expect([standard[2], standard[8]]).toEqual([138000, null]);
    expect(rowsOf(sheet, 'Blank-box confirmations')).toEqual([
      [
        'Blank-box confirmations', '202403 — Box 1A', null, null, null, null,
        'Preparer confirmed the boxes are blank on the return and are therefore nil. Declared values were not changed.',
        'Confirmed', 'Filed return', 'Thandi', '2025-05-01T10:00:00.000Z', null, '202403',
      ],
    ]);
  });

  it('a blank total says it is unavailable and names the periods without the box', async () => {
    const sheet = (await readBack(fullYear())).getWorksheet('Annual Reconciliation')!;
    const capital = rowsOf(sheet, 'Annual VAT201 totals').find((r) => r[1] === 'Standard-rated capital supplies (VAT-inclusive)')!;
    expect([capital[2], capital[8], capital[12]]).toEqual([null, 'Unavailable — source value missing', '202403']);
    expect(rowsOf(sheet, 'Blank-box confirmations')).toEqual([['Blank-box confirmations', '(none)', ...Array(11).fill(null)]]);
    expect(rowsOf(sheet, 'Annual reconciling items')).toEqual([['Annual reconciling items', '(none)', ...Array(11).fill(null)]]);
  });

  it('annual items show categories in words and statuses in colour; open steps are grey', async () => {
    const c = fullYear();
    const items = [
      newAnnualReconcilingItem({ category: 'capital_purchases', component: 'input_vat', side: 'vat201', description: 'Truck', amount: 1234.56, resolved: true }),
      newAnnualReconcilingItem({ category: 'sales_timing', component: 'standard_rated_sales', side: 'financial_statements', description: 'Cut-off', amount: -0.01 }),
    ];
    const sheet = (await readBack({ ...c, annualReconciliation: { ...c.annualReconciliation, reconcilingItems: items } })).getWorksheet('Annual Reconciliation')!;
    const rows = rowsOf(sheet, 'Annual reconciling items');
    expect(rows.map((r) => r.slice(1, 8))).toEqual([
      ['Truck', 1234.56, 'Capital purchases', 'Input VAT', 'VAT201 return', null, 'Accepted'],
      ['Cut-off', -0.01, 'Sales timing', 'Standard-rated sales', 'Annual financial records', null, 'Unresolved'],
    ]);
    const first = Array.from({ length: sheet.rowCount }, (_, k) => k + 1).find((r) => sheet.getCell(r, 2).value === 'Truck')!;
    expect((sheet.getCell(first, 8).fill as ExcelJS.FillPattern).fgColor?.argb).toBe('FFDDF7F1');
    expect((sheet.getCell(first + 1, 8).fill as ExcelJS.FillPattern).fgColor?.argb).toBe('FFFEF3C7');
    const open = Array.from({ length: sheet.rowCount }, (_, k) => k + 1).filter((r) => sheet.getCell(r, 8).value === 'Open');
    expect(open.length).toBeGreaterThan(0);
    for (const r of open) expect((sheet.getCell(r, 8).fill as ExcelJS.FillPattern).fgColor?.argb).toBe('FFF3F6F8');
  });

  it('a migrated client has its scope review row and seven evidence rows per migrated period', async () => {
    const c = fullYear();
    const legacy = { sourceVersion: 1 as const, originalPeriodLabel: 'March', originalPeriodType: 'monthly', originalStatus: 'Done', paymentsRefunds: 321.09, explanation: 'Paid late', reviewerNote: 'Checked' };
    const periods = c.periods.map((p, k) => (k === 0 ? { ...p, legacyMigrationEvidence: legacy, books: { ...p.books, booksNetVat: 1050.5 } } : p));
    const migrated: VatClient = {
      ...c,
      periods,
      legacyMigrationEvidence: { sourceVersion: 1, sourceUpdatedAt: '2024-12-01T00:00:00.000Z', scopeReviewRequired: true, quarantinedPeriods: [{}, {}] },
    };
    const sheet = (await readBack(migrated)).getWorksheet('Annual Reconciliation')!;
    const scope = rowsOf(sheet, 'Preparation and notes').find((r) => r[1] === 'Legacy V1 migration scope review')!;
    expect(scope.slice(1, 11)).toEqual([
      'Legacy V1 migration scope review', 2, null, null, null, 'Legacy V1 data had no financial-year configuration or PDF provenance',
      'Review required', 'Amount is the count of quarantined legacy periods', null, new Date('2024-12-01T00:00:00.000Z'),
    ]);
    const evidence = rowsOf(sheet, 'Legacy V1 migration evidence');
    expect(evidence.map((r) => [r[1], r[2], r[12]])).toEqual([
      ['Original period label', null, 'Current period 202403'],
      ['Original period type', null, 'Current period 202403'],
      ['Original period status', null, 'Current period 202403'],
      ['Legacy books net (reference only)', 1050.5, 'Current period 202403'],
      ['Payments / refunds (reference only)', 321.09, 'Current period 202403'],
      ['Original explanation', null, 'Current period 202403'],
      ['Original reviewer note', null, 'Current period 202403'],
    ]);
  });
});

describe('the SARS account sheet', () => {
  const statementId = 'vatsa-abababababababab-1';
  const acceptance = { actionBy: 'Sipho Dlamini', reason: 'Agreed to eFiling.', actionAt: '2025-04-07T09:30:00.000Z' };
  const prepared = preparedControl;
  const sectionRows = (sheet: ExcelJS.Worksheet, section: string) =>
    Array.from({ length: sheet.rowCount }, (_, k) => k + 1).filter((r) => sheet.getCell(r, 1).value === section);
  const argb = (cell: ExcelJS.Cell) => (cell.fill as ExcelJS.FillPattern | undefined)?.fgColor?.argb;

  it('without a statement: 29 columns, three disclaimers and the Not imported row styled grey', async () => {
    const sheet = (await readBack(client([]))).getWorksheet('SARS Account (VATSA)')!;
    expect(sheet.getRow(1).cellCount).toBe(29);
    expect(sheet.getCell(1, 29).value).toBe('Raw description');
    expect([2, 3, 4].map((r) => [sheet.getCell(r, 1).value, sheet.getCell(r, 19).value, sheet.getCell(r, 20).value])).toEqual([
      ['Disclaimer', 'Important limitation', 'VATSA evidence does not replace VAT201.'],
      ['Disclaimer', 'Important limitation', 'VATSA evidence does not prove an assessment is correct.'],
      ['Disclaimer', 'Important limitation', 'VATSA evidence does not prove an assessment was accepted by the taxpayer.'],
    ]);
    expect(rowValues(sheet, 5, 20).filter((v) => v !== null)).toEqual([
      'Source history', 'Not imported', 'VATSA evidence', 'Incomplete', 'No VATSA evidence has been imported for this client.',
    ]);
    expect(argb(sheet.getCell(5, 19))).toBe('FFF3F6F8');
    expect(argb(sheet.getCell(2, 19))).toBeUndefined();
    expect(sheet.rowCount).toBe(5);
  });

  it('a control without its statement is one Missing source statement row, rejected', async () => {
    const c = client([]);
    const store = { ...emptyStatementStore(), yearEndControls: [prepared()] };
    const sheet = (await readBack({ ...c, sarsAccountEvidence: store })).getWorksheet('SARS Account (VATSA)')!;
    const rows = sectionRows(sheet, 'Year-end control');
    expect(rows).toHaveLength(1);
    expect(rowValues(sheet, rows[0]!, 21).filter((v) => v !== null)).toEqual([
      'Year-end control', `vatsa-year-end-${statementId}`, statementId, 'Missing source statement', new Date(Date.UTC(2025, 1, 28)),
      'Control input', 500, 'Rejected', 'The referenced VATSA source statement is unavailable.', 'Thandi Mokoena',
    ]);
    expect(argb(sheet.getCell(rows[0]!, 19))).toBe('FFFEF3C7');
    expect(sheet.rowCount).toBe(6);
  });

  it('a prepared control: twelve outputs in rand, the posting row, cut-off rows and its review reasons named by their row', async () => {
    const record = acceptStatement(recordOf(await modelOf(acrossYearEndStatement)), acceptance);
    // R10.00 short in the books: the difference stays unexplained and asks for review.
    const control = prepared({ booksVatControlBalanceCents: 49000 });
    const result = computeYearEndControl(record, control);
    expect(result.reviewReasons.length).toBeGreaterThan(0);
    const store = { ...emptyStatementStore(), activeStatementId: record.id, statements: [record], yearEndControls: [control] };
    const sheet = (await readBack({ ...client([]), sarsAccountEvidence: store })).getWorksheet('SARS Account (VATSA)')!;

    const outputs = sectionRows(sheet, 'Year-end output');
    expect(outputs).toHaveLength(13);
    expect(outputs.map((r) => sheet.getCell(r, 9).value)).toEqual([
      'VAT stream balance', 'Diesel stream balance', 'SARS account balance at reporting date', 'Included penalty movement',
      'Included interest movement', 'Unallocated payments (separate control)', 'Books VAT control balance', 'Comparable books balance',
      'Manual reconciling items total', 'Adjusted SARS position', 'Unexplained difference', 'Final supported amount', 'Automatic posting',
    ]);
    const cents = [
      result.vatStreamBalanceCents, result.dieselStreamBalanceCents, result.sarsAccountBalanceAtReportingDateCents,
      result.includedPenaltyMovementCents, result.includedInterestMovementCents, result.unallocatedPaymentsCents,
      result.booksVatControlBalanceCents, result.comparableBooksBalanceCents, result.manualReconcilingItemsTotalCents,
      result.adjustedSarsPositionCents, result.unexplainedDifferenceCents, result.finalSupportedAmountCents,
    ];
    expect(outputs.slice(0, 12).map((r) => sheet.getCell(r, 17).value)).toEqual(cents.map((c) => (c === null ? null : c / 100)));
    expect(sheet.getCell(outputs[2]!, 17).value).toBe(-500);
    expect(sheet.getCell(outputs[11]!, 20).value).toBe('VAT asset / receivable');
    expect(rowValues(sheet, outputs[12]!, 21).slice(18)).toEqual(['Disabled', 'VATSA evidence and the year-end control never create an automatic posting.', 'Thandi Mokoena']);
    expect(sheet.getCell(outputs[0]!, 4).value).toBe('Active / Accepted');
    expect(sheet.getCell(outputs[0]!, 23).value).toBe('ab'.repeat(32));

    const cutoff = sectionRows(sheet, 'Year-end cutoff');
    expect(cutoff).toHaveLength(result.cutoffRows.length);
    expect(cutoff.length).toBeGreaterThan(0);
    expect(cutoff.map((r) => sheet.getCell(r, 2).value)).toEqual(result.cutoffRows.map((c) => `${control.id}:${c.transactionId}`));
    expect(cutoff.map((r) => sheet.getCell(r, 19).value)).toEqual(result.cutoffRows.map((c) => c.inclusion.replace(/_/g, ' ').replace(/^./, (x) => x.toUpperCase())));

    const reasons = sectionRows(sheet, 'Year-end review reasons');
    expect(reasons.length).toBe(result.reviewReasons.length);
    expect(reasons.map((r) => sheet.getCell(r, 20).value)).toEqual(result.reviewReasons);
    for (const r of reasons) expect(sheet.getCell(r, 2).value).toBe(`${control.id}:review:${r}`);

    // Column 19 styled by its words.
    const checks = sectionRows(sheet, 'Validation checks');
    expect(checks.length).toBeGreaterThan(0);
    for (const r of checks) {
      const text = String(sheet.getCell(r, 19).value);
      expect(argb(sheet.getCell(r, 19))).toBe(text === 'Pass' ? 'FFDDF7F1' : 'FFFEF3C7');
    }
    // Words that name no outcome keep the cell unstyled.
    const included = cutoff.filter((r) => sheet.getCell(r, 19).value === 'Included at reporting date');
    expect(included.length).toBeGreaterThan(0);
    for (const r of included) expect(argb(sheet.getCell(r, 19))).toBeUndefined();
  });
});
