// Sheet 9 of the VAT working paper: the annual reconciliation laid out as a
// report read top to bottom — context, status, coverage, the 23 VAT201
// totals, confirmed blank boxes, the annual comparators, the four
// comparisons, the annual reconciling items and the preparation, with the
// evidence of a client migrated from the first data version.

import type ExcelJS from 'exceljs';
import { annualRecordOf, type AnnualEvaluation, type AnnualTotalKey } from '../reconciliation/annual';
import { isMaterial } from '../reconciliation/period';
import type { AnnualReconciliation } from '../document/document';
import {
  annualStatusStyle,
  columnWidths,
  fill,
  headerStyle,
  paperColours,
  paperFormats,
  textOrBlank,
  timestampCell,
  titleRow,
  wordLabel,
  wrapColumns,
  yearEndDate,
} from './paperLook';
import type { PaperContext } from './workingPaper';

const columns = 13;

export const totalLabels: readonly [AnnualTotalKey, string, string][] = [
  ['standardRateOrdinaryInclusive', 'Standard-rated ordinary supplies (VAT-inclusive)', 'Direct VAT201 source — Box 1'],
  ['standardRateCapitalInclusive', 'Standard-rated capital supplies (VAT-inclusive)', 'Direct VAT201 source — Box 1A'],
  ['standardRateInclusiveTotal', 'Total standard-rated supplies (VAT-inclusive)', 'Calculated VAT201 basis — Box 1 + Box 1A'],
  ['standardRateOrdinaryExclusive', 'Standard-rated ordinary supplies (VAT-exclusive)', 'Calculated VAT201 basis — Box 1 − Box 4'],
  ['standardRateCapitalExclusive', 'Standard-rated capital supplies (VAT-exclusive)', 'Calculated VAT201 basis — Box 1A − Box 4A'],
  ['standardRateExclusiveTotal', 'Total standard-rated supplies (VAT-exclusive)', 'Calculated VAT201 basis — (Box 1 − Box 4) + (Box 1A − Box 4A)'],
  ['zeroRatedExcludingExports', 'Zero-rated supplies excluding exports', 'Direct VAT201 source — Box 2'],
  ['zeroRatedExports', 'Zero-rated exports', 'Direct VAT201 source — Box 2A'],
  ['zeroRatedTotal', 'Total zero-rated supplies', 'Calculated VAT201 basis — Box 2 + Box 2A'],
  ['exemptAndNonSupplies', 'Exempt supplies and non-supplies', 'Direct VAT201 source — Box 3'],
  [
    'declaredSalesAndNonSuppliesBasis',
    'Declared sales and non-supplies basis',
    'Calculated VAT201 basis — (Box 1 − Box 4) + (Box 1A − Box 4A) + Box 2 + Box 2A + Box 3',
  ],
  ['outputVat', 'Total output VAT', 'Authoritative direct VAT201 total — Box 13'],
  ['capitalInputDomestic', 'Capital input VAT — domestic', 'Direct VAT201 source — Box 14'],
  ['capitalInputImported', 'Capital input VAT — imported', 'Direct VAT201 source — Box 14A'],
  ['capitalInputTotal', 'Total capital input VAT', 'Calculated VAT201 basis — Box 14 + Box 14A'],
  ['nonCapitalInputDomestic', 'Non-capital input VAT — domestic', 'Direct VAT201 source — Box 15'],
  ['nonCapitalInputImported', 'Non-capital input VAT — imported', 'Direct VAT201 source — Box 15A'],
  ['nonCapitalInputTotal', 'Total non-capital input VAT', 'Calculated VAT201 basis — Box 15 + Box 15A'],
  ['inputAdjustments', 'Input VAT adjustments', 'Calculated VAT201 basis — Box 16 + Box 17 + Box 18'],
  ['totalInputVat', 'Total input VAT', 'Authoritative direct VAT201 total — Box 19'],
  [
    'payableRefundableBeforeDiesel',
    'VAT payable / (refundable) before diesel',
    'Authoritative signed direct VAT201 total — Box 20 (payable positive; refundable negative)',
  ],
  ['dieselRefundAmount', 'Diesel refund amount', 'Direct VAT201 source — Box 25'],
  ['payableRefundableAfterDiesel', 'Total payable / (refundable) after diesel', 'Authoritative direct VAT201 total — Box 38'],
];

const comparatorLabels: readonly [keyof AnnualReconciliation['financialStatementInputs'], string][] = [
  ['revenueOrSales', 'Revenue or sales'],
  ['standardRatedSales', 'Standard-rated sales'],
  ['zeroRatedSales', 'Zero-rated sales'],
  ['exemptIncome', 'Exempt income'],
  ['otherIncomeOrNonSupplies', 'Other income or non-supplies'],
  ['capitalExpenditureInputBasis', 'Capital expenditure input basis'],
  ['nonCapitalPurchasesInputBasis', 'Non-capital purchases input basis'],
  ['outputVatPerBooks', 'Annual output VAT per books'],
  ['inputVatPerBooks', 'Annual input VAT per books'],
  ['outputVatControlBalance', 'Closing output VAT control balance'],
  ['inputVatControlBalance', 'Closing input VAT control balance'],
];

const comparisons: readonly [keyof AnnualEvaluation & `${string}Comparison`, string, string][] = [
  ['revenueOrSalesComparison', 'Overall revenue or sales', 'VAT201 declared sales and non-supplies basis ↔ financial-statement revenue or sales'],
  ['standardRatedSalesComparison', 'Standard-rated sales', 'VAT201 ((Box 1 − Box 4) + (Box 1A − Box 4A)) ↔ financial-statement standard-rated sales'],
  ['outputVatComparison', 'Output VAT', 'Authoritative VAT201 Box 13 ↔ annual output VAT per books'],
  ['inputVatComparison', 'Input VAT', 'Authoritative VAT201 Box 19 ↔ annual input VAT per books'],
];

const categoryLabels: Readonly<Record<string, string>> = {
  input_vat: 'Input VAT',
  output_vat: 'Output VAT',
  sales: 'Sales',
  standard_rated_sales: 'Standard-rated sales',
  vat201: 'VAT201 return',
  financial_statements: 'Annual financial records',
  both: 'Both sides',
  sales_timing: 'Sales timing',
  vat_inclusive_exclusive: 'VAT-inclusive / exclusive',
  prior_period_correction: 'Prior-period correction',
  other: 'Other',
};

/** An annual item's category, component or side in words. */
export function categoryLabel(code: string): string {
  return categoryLabels[code] ?? wordLabel(code);
}

type Cells = Readonly<Record<number, ExcelJS.CellValue>>;

export function addAnnualSheet(ctx: PaperContext): void {
  const { book, client } = ctx;
  const { evaluation } = ctx;
  const record = annualRecordOf(client);
  const sheet = book.addWorksheet('Annual Reconciliation', {
    views: [{ state: 'frozen', xSplit: 0, ySplit: 1, showGridLines: false }],
    pageSetup: { orientation: 'landscape', paperSize: 9, fitToPage: true, fitToWidth: 1, fitToHeight: 0 },
    headerFooter: { oddFooter: '&L&9Annual reconciliation&C&9Page &P of &N&R&9Ledvik VAT Desk' },
    properties: { defaultRowHeight: 18 },
  });
  let at = 0;
  const put = (cells: Cells): ExcelJS.Row => {
    at += 1;
    const row = sheet.getRow(at);
    for (const [c, v] of Object.entries(cells)) row.getCell(Number(c)).value = v;
    return row;
  };
  const band = (title: string, header: readonly string[]) => {
    at += 1; // one empty row before
    const row = put({ 1: title });
    sheet.mergeCells(at, 1, at, columns);
    for (let c = 1; c <= columns; c += 1) row.getCell(c).fill = fill(paperColours.navy);
    row.getCell(1).font = { bold: true, size: 11, color: { argb: paperColours.white } };
    row.getCell(1).alignment = { vertical: 'middle' };
    row.height = 22;
    const head = put(Object.fromEntries(header.map((h, k) => [k + 1, h === '' ? null : h])));
    headerStyle(head, header.length);
  };
  const status = (row: ExcelJS.Row) => annualStatusStyle(row.getCell(8));

  titleRow(sheet, 'Ledvik VAT Desk — Annual reconciliation', columns, 16, 32);
  at = 1;
  const yearEnd = yearEndDate(client.financialYear, client.financialYearEndMonth);
  put({ 1: 'Client', 2: textOrBlank(client.clientName) });
  put({ 1: 'VAT number', 2: textOrBlank(client.vatNumber) }).getCell(2).numFmt = paperFormats.text;
  put({ 1: 'Year ended', 2: yearEnd }).getCell(2).numFmt = paperFormats.date;
  put({ 1: 'Period type', 2: textOrBlank(client.periodType) });
  annualStatusStyle(put({ 1: 'Status', 2: evaluation.status }).getCell(2));
  const note = put({
    1: 'Read top to bottom. Each navy band starts a section. The four comparison lines are the annual recon. Figures are values, not live Excel formulas.',
  });
  sheet.mergeCells(at, 1, at, 8);
  note.getCell(1).font = { italic: true, size: 9, color: { argb: paperColours.slate } };
  note.height = 18;

  put({ 1: 'Context', 2: 'Client', 7: textOrBlank(client.clientName) });
  put({ 1: 'Context', 2: 'VAT number', 7: textOrBlank(client.vatNumber) });
  put({ 1: 'Context', 2: 'Year ended', 3: yearEnd });
  put({ 1: 'Context', 2: 'Financial year-end month', 3: client.financialYearEndMonth });
  put({ 1: 'Context', 2: 'Configured period type', 7: textOrBlank(client.periodType) });

  band('Status and remaining work', ['Section', 'Item', '', '', '', '', '', 'Status', 'Detail']);
  status(put({ 1: 'Annual status', 2: 'Working-paper status', 8: evaluation.status, 9: textOrBlank(evaluation.statusReasons.join('; ')) }));
  for (const reason of evaluation.statusReasons) status(put({ 1: 'Annual status', 2: 'Status reason', 8: evaluation.status, 9: reason }));
  for (const step of evaluation.remainingSteps) status(put({ 1: 'Annual status', 2: 'Remaining step', 8: 'Open', 9: step }));

  band('Which VAT periods sit in this financial year', ['Section', 'Measure', 'Count', 'Period codes']);
  const cov = evaluation.coverage;
  const coverage: [string, readonly string[]][] = [
    ['Expected periods', cov.expectedPeriodCodes],
    ['Imported periods', cov.importedPeriodCodes],
    ['Missing periods', cov.missingPeriodCodes],
    ['Duplicate periods', cov.duplicatePeriodCodes],
    ['Unexpected in-year periods', cov.unexpectedPeriodCodes],
    ['Excluded out-of-year periods', cov.excludedPeriodCodes],
    ['Periods with review items', cov.periodsWithReviewItems],
    ['Reconciled periods', cov.reconciledPeriodCodes],
    ['Incomplete periods', cov.incompletePeriodCodes],
    ['Started but incomplete periods', cov.startedIncompletePeriodCodes],
  ];
  for (const [measure, codes] of coverage) put({ 1: 'Financial-year coverage', 2: measure, 3: codes.length, 4: textOrBlank(codes.join(', ')) });
  put({ 1: 'Financial-year coverage', 2: 'Custom scope', 8: cov.customScope ? 'Yes' : 'No' });

  band('Annual VAT201 totals — what the returns declared', [
    'Section', 'Measure', 'Amount', '', '', '', 'How this amount is built', 'Direct or calculated', 'Note',
  ]);
  for (const [key, label, how] of totalLabels) {
    const total = evaluation.totals[key];
    const blank = total.value === null;
    const confirmed = total.confirmedNilPeriodCodes;
    put({
      1: 'Annual VAT201 totals',
      2: label,
      3: total.value,
      7: how,
      8: total.source === 'direct' ? 'Direct' : 'Calculated',
      9: blank
        ? 'Unavailable — source value missing'
        : confirmed.length > 0
          ? `Includes blank boxes confirmed as nil in ${confirmed.join(', ')}.`
          : null,
      13: textOrBlank((blank ? total.missingValuePeriodCodes : confirmed).join(', ')),
    });
  }

  band('Blank boxes confirmed as nil', ['Section', 'Period and boxes', '', '', '', '', 'What was confirmed', 'Status', 'Evidence', 'Confirmed by']);
  for (const c of record.blankBoxConfirmations) {
    status(
      put({
        1: 'Blank-box confirmations',
        2: `${c.periodCode} — ${c.boxCodes.map((b) => `Box ${b}`).join(', ')}`,
        7: 'Preparer confirmed the boxes are blank on the return and are therefore nil. Declared values were not changed.',
        8: 'Confirmed',
        9: textOrBlank(c.evidenceReference),
        10: textOrBlank(c.confirmedBy),
        11: textOrBlank(c.confirmedAt),
        13: c.periodCode,
      }),
    );
  }
  if (record.blankBoxConfirmations.length === 0) put({ 1: 'Blank-box confirmations', 2: '(none)' });

  band('Financial statements / books — annual comparators', ['Section', 'Measure', '', 'Amount', '', '', 'Source']);
  for (const [key, label] of comparatorLabels) {
    put({ 1: 'Financial statements / books', 2: label, 4: record.financialStatementInputs[key], 7: 'User-entered annual comparator' })
      .getCell(4).numFmt = paperFormats.money;
  }

  band('Annual comparisons — VAT201 to books', [
    'Section', 'Measure', 'VAT201', 'Financial statements / books', 'Reconciling items', 'Unexplained', 'How this line is built', 'Status',
  ]);
  for (const [key, label, how] of comparisons) {
    const c = evaluation[key];
    const row = put({
      1: 'Annual comparisons',
      2: label,
      3: c.vat201Amount,
      4: c.financialStatementAmount,
      5: c.reconcilingItemsTotal,
      6: c.unexplained,
      7: how,
      8: c.unexplained === null ? 'Incomplete' : isMaterial(c.unexplained) ? 'Review required' : 'Reconciled',
    });
    for (let k = 3; k <= 6; k += 1) row.getCell(k).numFmt = paperFormats.money;
    status(row);
  }

  band('Annual reconciling items', [
    'Section', 'Description', 'Amount', 'Category', 'Component', 'Side', 'Reason', 'Status', 'Evidence', 'Owner', 'Created', 'Updated', 'Record ID',
  ]);
  for (const item of record.reconcilingItems) {
    const row = put({
      1: 'Annual reconciling items',
      2: textOrBlank(item.description),
      3: item.amount,
      4: categoryLabel(item.category),
      5: categoryLabel(item.component),
      6: categoryLabel(item.side),
      7: textOrBlank(item.reason),
      8: item.resolved ? 'Accepted' : 'Unresolved',
      9: textOrBlank([item.evidenceReference, item.note].filter((t) => t !== '').join(' — ')),
      10: textOrBlank(item.actionBy),
      11: timestampCell(item.createdAt),
      12: timestampCell(item.resolvedAt ?? item.updatedAt),
      13: textOrBlank(item.id),
    });
    row.getCell(3).numFmt = paperFormats.money;
    status(row);
  }
  if (record.reconcilingItems.length === 0) put({ 1: 'Annual reconciling items', 2: '(none)' });

  band('Preparation and notes', [
    'Section', 'Item', 'Count', '', '', '', '', 'Status', 'Note / evidence', 'Prepared by', 'Prepared at', 'Updated at',
  ]);
  const yesNo = (flag: boolean) => (flag ? 'Yes' : 'No');
  put({ 1: 'Preparation and notes', 2: 'Annual notes', 9: textOrBlank(record.notes) });
  put({ 1: 'Preparation and notes', 2: 'Period scope confirmed', 8: yesNo(record.periodScopeConfirmed), 9: textOrBlank(record.periodScopeNote) });
  put({
    1: 'Preparation and notes',
    2: 'Preparation complete',
    8: yesNo(record.preparationComplete),
    10: textOrBlank(record.preparedBy),
    11: timestampCell(record.preparedAt),
    12: timestampCell(record.updatedAt),
  });
  const migration = client.legacyMigrationEvidence;
  if (migration !== undefined) {
    status(
      put({
        1: 'Preparation and notes',
        2: 'Legacy V1 migration scope review',
        3: Array.isArray(migration.quarantinedPeriods) ? migration.quarantinedPeriods.length : 0,
        7: 'Legacy V1 data had no financial-year configuration or PDF provenance',
        8: 'Review required',
        9: 'Amount is the count of quarantined legacy periods',
        11: timestampCell(migration.sourceUpdatedAt),
      }),
    );
  }
  for (const period of client.periods) {
    const legacy = period.legacyMigrationEvidence;
    if (legacy === undefined) continue;
    const current = `Current period ${period.periodCode}`;
    const legacyRow = (cells: Cells) => {
      const row = put({ 1: 'Legacy V1 migration evidence', ...cells, 13: current });
      status(row);
    };
    legacyRow({ 2: 'Original period label', 7: textOrBlank(legacy.originalPeriodLabel), 8: 'Review required', 9: 'Legacy V1 manual entry — no PDF provenance' });
    legacyRow({ 2: 'Original period type', 7: textOrBlank(legacy.originalPeriodType), 8: 'Review required' });
    legacyRow({ 2: 'Original period status', 7: textOrBlank(legacy.originalStatus), 8: 'Review required' });
    legacyRow({
      2: 'Legacy books net (reference only)',
      3: period.books.booksNetVat,
      7: 'Preserved V1 reference value; excluded from annual VAT201 source totals',
      8: 'Reference only',
    });
    legacyRow({
      2: 'Payments / refunds (reference only)',
      3: legacy.paymentsRefunds,
      7: 'Preserved V1 reference value; no current annual calculation field',
      8: 'Reference only',
    });
    legacyRow({ 2: 'Original explanation', 8: 'Review required', 9: textOrBlank(legacy.explanation) });
    legacyRow({ 2: 'Original reviewer note', 8: 'Review required', 9: textOrBlank(legacy.reviewerNote) });
  }

  // The finishing pass, by the section and item of each row.
  sheet.eachRow((row, number) => {
    if (number === 1) return;
    const section = row.getCell(1).value;
    const item = String(row.getCell(2).value ?? '');
    const third = row.getCell(3);
    if (section === 'Annual VAT201 totals' && item !== 'Measure') third.numFmt = paperFormats.money;
    if (section === 'Financial-year coverage' || (section === 'Context' && item === 'Financial year-end month') || item === 'Legacy V1 migration scope review') {
      third.numFmt = paperFormats.count;
    }
    if (section === 'Context' && item === 'Year ended') third.numFmt = paperFormats.date;
    if (section === 'Legacy V1 migration evidence' && item.includes('reference only')) third.numFmt = paperFormats.money;
    if (number > 1 && row.getCell(8).value === 'Open') annualStatusStyle(row.getCell(8));
    for (const c of [11, 12]) if (row.getCell(c).value instanceof Date) row.getCell(c).numFmt = paperFormats.dateTime;
  });
  columnWidths(sheet, [28, 52, 18, 28, 20, 18, 62, 18, 42, 22, 22, 22, 36]);
  wrapColumns(sheet, [2, 4, 7, 9]);
}
