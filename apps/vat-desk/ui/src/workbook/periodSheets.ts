// Sheets 3 to 8 of the VAT working paper: flat tables over every stored
// period of the client, in stored order — the period reconciliations, the
// books figures, the reconciling items, the imported VAT201 values, the
// import warnings and the audit trail. Each ends with the table finish.

import type ExcelJS from 'exceljs';
import { reconcilePeriod, testIncomeAgainstControl, type IncomeTest } from '../reconciliation/period';
import { boxDefinition, boxLabel, boxValue, boxValueStatus, vat201Boxes } from '../vat201/boxes';
import { activeVat201SourceId, resolvingOverride, vat201ReviewItems, warningBoxCode } from '../period_import/periodImport';
import { localUser, type Vat201ManualOverride, type VatPeriod } from '../document/document';
import {
  columnWidths,
  dateCell,
  fillRow,
  fixedColumns,
  headerStyle,
  paperColours,
  paperFormats,
  statusStyle,
  tableFinish,
  textOrBlank,
  timestampCell,
  wrapColumns,
} from './paperLook';
import type { PaperContext } from './workingPaper';

interface TableColumn {
  header: string;
  width: number;
  format?: string;
}

/** A table sheet: its header row in header style and its column widths and formats. */
function tableSheet(ctx: PaperContext, name: string, columns: readonly TableColumn[]): ExcelJS.Worksheet {
  const sheet = ctx.book.addWorksheet(name);
  columnWidths(sheet, columns.map((c) => c.width));
  headerStyle(sheet.addRow(columns.map((c) => c.header)), columns.length);
  return sheet;
}

/** A body row, each cell given its column's format. */
function bodyRow(sheet: ExcelJS.Worksheet, columns: readonly TableColumn[], values: readonly ExcelJS.CellValue[]): ExcelJS.Row {
  const row = sheet.addRow([...values]);
  columns.forEach((c, k) => {
    if (c.format !== undefined) row.getCell(k + 1).numFmt = c.format;
  });
  return row;
}

const by = (person: string | null | undefined) => (person === null || person === undefined || person === '' ? localUser : person);
const yesNo = (flag: boolean) => (flag ? 'Yes' : 'No');
const money = paperFormats.money;

// ---- Sheet 3 ------------------------------------------------------------------------------------

const periodReconColumns: readonly TableColumn[] = [
  { header: 'Period', width: 12 },
  { header: 'Start date', width: 13, format: paperFormats.date },
  { header: 'End date', width: 13, format: paperFormats.date },
  { header: 'VAT201 imported', width: 13 },
  { header: 'VAT201 output VAT (Box 13)', width: 18, format: money },
  { header: 'Books output VAT', width: 18, format: money },
  { header: 'Output difference', width: 18, format: money },
  { header: 'VAT201 input VAT (Box 19)', width: 18, format: money },
  { header: 'Books input VAT', width: 18, format: money },
  { header: 'Input difference', width: 18, format: money },
  { header: 'VAT201 net (Box 20)', width: 18, format: money },
  { header: 'Books net', width: 18, format: money },
  { header: 'Net difference', width: 18, format: money },
  { header: 'Recon items count', width: 12, format: paperFormats.count },
  { header: 'Recon items total', width: 18, format: money },
  { header: 'Unexplained', width: 18, format: money },
  { header: 'Status', width: 22 },
  { header: 'Active source file', width: 24 },
  { header: 'Parser confidence', width: 16 },
  { header: 'Warnings', width: 24 },
];

export function addPeriodRecon(ctx: PaperContext): void {
  const columns = periodReconColumns;
  const sheet = tableSheet(ctx, 'VAT201 Period Recon', columns);
  for (const period of ctx.client.periods) {
    const r = reconcilePeriod(period, ctx.client.vatNumber);
    const active = period.vat201Sources.find((s) => s.id === activeVat201SourceId(period));
    const row = bodyRow(sheet, columns, [
      period.periodCode,
      dateCell(period.periodStart),
      dateCell(period.periodEnd),
      yesNo(period.vat201Imported),
      r.vat201OutputVat,
      r.booksOutputVat,
      r.outputDifference,
      r.vat201InputVat,
      r.booksInputVat,
      r.inputDifference,
      r.vat201Net,
      r.booksNet,
      r.difference,
      r.reconItemsCount,
      r.reconItemsTotal,
      r.unexplained,
      r.derivedStatus,
      textOrBlank(period.vat201SourceFileName),
      textOrBlank(active?.parserConfidence),
      textOrBlank(r.reviewWarnings.join('; ')),
    ]);
    if (r.derivedStatus !== 'Reconciled' && r.derivedStatus !== 'Reconciled with accepted items') {
      fillRow(row, columns.length, r.derivedStatus === 'Incomplete' ? paperColours.grey : paperColours.amber);
    }
    statusStyle(row.getCell(17));
  }
  wrapColumns(sheet, [17]);
  fixedColumns(sheet, [18], 24);
  fixedColumns(sheet, [20], 24);
  tableFinish(sheet, columns.length);
}

// ---- Sheet 4 ------------------------------------------------------------------------------------

const booksColumns: readonly TableColumn[] = [
  { header: 'Period', width: 12 },
  { header: 'Revenue', width: 22, format: money },
  { header: 'Revenue - zero-rated', width: 22, format: money },
  { header: 'Other income', width: 20, format: money },
  { header: 'Exempt / non-supplies', width: 22, format: money },
  { header: 'Proceeds on assets sold', width: 24, format: money },
  { header: 'Capital assets purchased', width: 24, format: money },
  { header: 'Cost of sales', width: 20, format: money },
  { header: 'Other operating expenses', width: 24, format: money },
  { header: 'Base output VAT', width: 18, format: money },
  { header: 'Base input VAT', width: 18, format: money },
  { header: 'Classified adjustments', width: 18, format: money },
  { header: 'Adjusted books net', width: 18, format: money },
  { header: 'Income statement implies', width: 24, format: money },
  { header: 'Income test', width: 34 },
  { header: 'Validation / completeness', width: 42 },
  { header: 'Notes', width: 48 },
];

/** The income test in words; a difference in its shortest plain form (12.5, -3). */
export function incomeTestText(test: IncomeTest): string {
  switch (test.status) {
    case 'not-testable':
      return 'Not testable - needs an income line and the control account';
    case 'awaiting-control-account':
      return 'Awaiting the output VAT control account';
    case 'agrees':
      return 'Agrees with the control account';
    case 'differs':
      return `Differs from the control account by ${String(test.difference)}`;
  }
}

export function addBooksFigures(ctx: PaperContext): void {
  const columns = booksColumns;
  const sheet = tableSheet(ctx, 'Books Figures', columns);
  for (const period of ctx.client.periods) {
    const b = period.books;
    const r = reconcilePeriod(period, ctx.client.vatNumber);
    const test = testIncomeAgainstControl(b);
    const adjustments = b.adjustments.length === 0 ? null : b.adjustments.reduce((s, a) => s + a.amount, 0);
    const row = bodyRow(sheet, columns, [
      period.periodCode,
      b.booksStandardRatedTurnover,
      b.booksZeroRatedTurnover,
      b.booksOtherIncome,
      b.booksExemptIncome,
      b.booksProceedsOnAssetsSold,
      b.booksCapitalAssetsPurchased,
      b.booksCostOfSales,
      b.booksOtherExpenses,
      b.booksOutputVat,
      b.booksInputVat,
      adjustments,
      r.booksNet,
      test.expectedOutputVat,
      incomeTestText(test),
      r.booksNet === null ? 'Incomplete or invalid - review warnings' : 'Complete',
      textOrBlank(b.notes !== '' ? b.notes : period.notes),
    ]);
    if (r.booksNet === null) row.getCell(16).fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: paperColours.amber } };
    if (test.status === 'differs') row.getCell(15).fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: paperColours.amber } };
  }
  wrapColumns(sheet, [15, 16, 17]);
  tableFinish(sheet, columns.length);
}

// ---- Sheet 5 ------------------------------------------------------------------------------------

const itemColumns: readonly TableColumn[] = [
  { header: 'Period', width: 12 },
  { header: 'Area', width: 12 },
  { header: 'Description', width: 42 },
  { header: 'Amount', width: 18, format: money },
  { header: 'Type', width: 18 },
  { header: 'Accepted / resolved', width: 18 },
  { header: 'Notes', width: 48 },
  { header: 'Source reference', width: 34 },
  { header: 'Recorded by', width: 20 },
  { header: 'Recorded at', width: 22, format: paperFormats.date },
];

export function addReconItems(ctx: PaperContext): void {
  const columns = itemColumns;
  const sheet = tableSheet(ctx, 'Recon Items', columns);
  let rows = 0;
  for (const period of ctx.client.periods) {
    for (const item of period.reconItems) {
      rows += 1;
      const row = bodyRow(sheet, columns, [
        textOrBlank(item.periodCode),
        textOrBlank(item.area),
        textOrBlank(item.description),
        item.amount,
        textOrBlank(item.type),
        item.resolved ? 'Accepted' : 'Unresolved',
        textOrBlank(item.notes),
        textOrBlank(item.sourceReference),
        textOrBlank(item.actionBy),
        timestampCell(item.createdAt),
      ]);
      if (!item.resolved) fillRow(row, columns.length, paperColours.amber);
    }
  }
  if (rows === 0) sheet.addRow(['(none)']);
  wrapColumns(sheet, [3, 7, 8, 9]);
  tableFinish(sheet, columns.length);
}

// ---- Sheet 6 ------------------------------------------------------------------------------------

const valueColumns: readonly TableColumn[] = [
  { header: 'Period', width: 12 },
  { header: 'Box', width: 9 },
  { header: 'Description', width: 58 },
  { header: 'Value', width: 20 },
  { header: 'Source', width: 30 },
  { header: 'Source value status', width: 24 },
];

export function addImportedValues(ctx: PaperContext): void {
  const columns = valueColumns;
  const sheet = tableSheet(ctx, 'VAT201 Imported Values', columns);
  let rows = 0;
  for (const period of ctx.client.periods) {
    if (!period.vat201Imported) continue;
    const source = textOrBlank(period.vat201SourceFileName) ?? 'VAT201 PDF';
    const activeId = activeVat201SourceId(period);
    for (const box of vat201Boxes) {
      const value = boxValue(period.vat201, box.code);
      const adjusted = period.vat201ManualOverrides.some((o) => o.field === box.field && (o.sourceId === null || o.sourceId === activeId));
      const row = sheet.addRow([period.periodCode, box.code, boxLabel(box.code), value, source, boxValueStatus(value, adjusted)]);
      row.getCell(4).numFmt = money;
      rows += 1;
    }
    const metadata = activeId !== null ? 'Imported metadata' : 'Legacy metadata';
    const v = period.vat201;
    const facts: [string, ExcelJS.CellValue, string][] = [
      ['Trading name', textOrBlank(v.tradingName), paperFormats.text],
      ['VAT number', textOrBlank(v.vatNumber), paperFormats.text],
      ['Tax period', textOrBlank(v.taxPeriod), paperFormats.text],
      ['Declaration date', dateCell(v.declarationDate), paperFormats.date],
      ['Payment reference', textOrBlank(v.paymentReference), paperFormats.text],
    ];
    for (const [label, value, format] of facts) {
      const row = sheet.addRow([period.periodCode, null, label, value, source, metadata]);
      row.getCell(4).numFmt = format;
      rows += 1;
    }
  }
  if (rows === 0) sheet.addRow(['(none)']);
  wrapColumns(sheet, [3, 5, 6]);
  tableFinish(sheet, columns.length);
}

// ---- Sheet 7 ------------------------------------------------------------------------------------

const warningColumns: readonly TableColumn[] = [
  { header: 'Period', width: 12 },
  { header: 'Source file', width: 22 },
  { header: 'Warning', width: 72 },
  { header: 'Accepted during import', width: 22 },
  { header: 'Accepted at', width: 22, format: paperFormats.dateTime },
  { header: 'Current review status', width: 28 },
  { header: 'Resolution evidence', width: 72 },
  { header: 'Severity', width: 14 },
  { header: 'Accepted on review', width: 22 },
];

const shownValue = (value: unknown) => (value === null || value === undefined || value === '' ? 'blank' : String(value));

/** The override that settles a warning: field, original → current, reason, person and time. */
export function resolutionEvidence(o: Vat201ManualOverride): string {
  return [o.field, `${shownValue(o.originalValue)} → ${shownValue(o.currentValue)}`, o.reason, by(o.actionBy), o.changedAt].join(' · ');
}

export function addImportWarnings(ctx: PaperContext): void {
  const columns = warningColumns;
  const sheet = tableSheet(ctx, 'Import Warnings', columns);
  let rows = 0;
  for (const period of ctx.client.periods) {
    const activeId = activeVat201SourceId(period);
    const items = vat201ReviewItems(period);
    for (const source of period.vat201Sources) {
      const isActive = source.id === activeId;
      for (const warning of source.parserWarnings) {
        const code = warningBoxCode(warning);
        const field = code === null ? null : (boxDefinition(code)?.field ?? null);
        const resolution = resolvingOverride(period, source.id, field);
        const item = items.find((i) => i.warning === warning && i.sourceId === source.id);
        const acceptance = item === undefined ? undefined : period.reviewAcceptances.find((a) => a.itemId === item.id);
        const row = bodyRow(sheet, columns, [
          period.periodCode,
          textOrBlank(source.sourceFileName),
          textOrBlank(warning),
          yesNo(source.acceptedWarnings.includes(warning)),
          timestampCell(source.acceptedAt),
          resolution !== null ? 'Resolved by manual override' : isActive ? 'Review required' : 'Historical source warning',
          resolution === null ? null : textOrBlank(resolutionEvidence(resolution)),
          item === undefined ? null : item.severity === 'gating' ? 'Gating' : 'Note',
          acceptance === undefined
            ? null
            : textOrBlank([by(acceptance.acceptedBy), acceptance.acceptedAt, acceptance.note].filter((t) => t !== '').join(' · ')),
        ]);
        rows += 1;
        const colour =
          resolution !== null || acceptance !== undefined ? paperColours.green : isActive ? paperColours.amber : paperColours.grey;
        fillRow(row, columns.length, colour);
      }
    }
  }
  if (rows === 0) sheet.addRow([null, null, 'None']);
  fixedColumns(sheet, [2], 22);
  wrapColumns(sheet, [3, 7]);
  tableFinish(sheet, columns.length);
}

// ---- Sheet 8 ------------------------------------------------------------------------------------

const auditColumns: readonly TableColumn[] = [
  { header: 'Period', width: 12 },
  { header: 'Event', width: 22 },
  { header: 'Timestamp', width: 22, format: paperFormats.dateTime },
  { header: 'Active', width: 10 },
  { header: 'Source / event ID', width: 14 },
  { header: 'Source file', width: 14 },
  { header: 'Source VAT number', width: 18 },
  { header: 'Source period', width: 14 },
  { header: 'Parser confidence', width: 16 },
  { header: 'Accepted mismatch', width: 22 },
  { header: 'Replacement reason', width: 42 },
  { header: 'Field / component', width: 34 },
  { header: 'Original', width: 18, format: money },
  { header: 'Current / amount', width: 18, format: money },
  { header: 'Reason', width: 48 },
  { header: 'User / action', width: 20 },
];

/** A value of an override as a cell: a number stays a number, anything else its text. */
const overrideCell = (value: unknown): ExcelJS.CellValue => (typeof value === 'number' && Number.isFinite(value) ? value : textOrBlank(value));

function auditEvents(period: VatPeriod): ExcelJS.CellValue[][] {
  const activeId = activeVat201SourceId(period);
  const events: ExcelJS.CellValue[][] = [];
  for (const s of period.vat201Sources) {
    const isActive = s.id === activeId;
    events.push([
      isActive ? 'VAT201 source imported' : 'VAT201 source superseded',
      timestampCell(s.importedAt),
      yesNo(isActive),
      textOrBlank(s.id),
      textOrBlank(s.sourceFileName),
      textOrBlank(s.sourceVatNumber),
      textOrBlank(s.sourcePeriod),
      textOrBlank(s.parserConfidence),
      yesNo(s.acceptedVatNumberMismatch || s.acceptedPeriodMismatch),
      textOrBlank(s.replacementReason),
      null,
      null,
      null,
      textOrBlank(s.parserWarnings.join('; ')),
      by(s.actionBy),
    ]);
  }
  for (const o of period.vat201ManualOverrides) {
    const source = period.vat201Sources.find((s) => s.id === o.sourceId);
    events.push([
      'Manual VAT201 override',
      timestampCell(o.changedAt),
      null,
      textOrBlank(o.id),
      textOrBlank(source?.sourceFileName),
      null,
      null,
      null,
      null,
      null,
      textOrBlank(o.field),
      overrideCell(o.originalValue),
      overrideCell(o.currentValue),
      textOrBlank(o.reason),
      by(o.actionBy),
    ]);
  }
  for (const a of period.books.adjustments) {
    events.push([
      'Books VAT adjustment',
      timestampCell(a.createdAt),
      null,
      textOrBlank(a.id),
      null,
      null,
      null,
      null,
      null,
      null,
      textOrBlank(`${a.component} / ${a.classification}`),
      null,
      a.amount,
      textOrBlank(a.reason),
      localUser,
    ]);
  }
  for (const i of period.reconItems) {
    events.push([
      i.resolved ? 'Reconciling item accepted' : 'Reconciling item recorded',
      timestampCell(i.createdAt),
      yesNo(i.resolved),
      textOrBlank(i.id),
      textOrBlank(i.sourceReference),
      null,
      null,
      null,
      null,
      null,
      textOrBlank(`${i.area} / ${i.type}`),
      null,
      i.amount,
      textOrBlank([i.description, i.notes].filter((t) => t !== '').join(' — ')),
      by(i.actionBy),
    ]);
  }
  return events;
}

export function addAuditTrail(ctx: PaperContext): void {
  const columns = auditColumns;
  const sheet = tableSheet(ctx, 'Audit Trail', columns);
  let rows = 0;
  for (const period of ctx.client.periods) {
    for (const event of auditEvents(period)) {
      bodyRow(sheet, columns, [period.periodCode, ...event]);
      rows += 1;
    }
  }
  if (rows === 0) sheet.addRow([null, 'No source or override events']);
  wrapColumns(sheet, [11, 15]);
  fixedColumns(sheet, [5, 6], 14);
  tableFinish(sheet, columns.length);
}
