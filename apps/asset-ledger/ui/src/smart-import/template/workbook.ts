// The clean template workbook: one sheet per asset class in the complete
// import template's layout holding only the rows the strict validator
// accepts, the custom-class list, and the reconciliation sheets, written and
// styled in one exceljs pass and finished by the suite's package step.

import ExcelJS from 'exceljs';
import { unzipSync } from 'fflate';
import { finishWorkbookPackage } from '@ledvik/ui-shared/workbook/finishing';
import { brandMarkPng } from '@ledvik/ui-shared/workbook/brand-mark';
import { completeHeadings, sheetNameForClass } from '../../import/templates';
import { classDisplayOrder } from '../../model/assetClasses';
import { packFormats, packPalette } from '../../pack/layout';
import { buildImportSummary, type GateContext, type GateRow } from '../gate';
import { issueDisplay } from '../catalogue';
import { completionDecisionText, completionEvidenceLine } from '../completion';
import {
  buildClassReconciliation,
  buildDecisionLog,
  buildExceptionRows,
  buildReviewDetails,
  buildSummaryMetrics,
  reconcileSourceRows,
  type SourceReconciliation,
} from '../reconciliation';
import {
  allRowsSheetName,
  buildAllRowsSheet,
  buildDecisionsSheet,
  buildImportSummarySheet,
  decisionsSheetName,
  importSummarySheetName,
  reviewOnlyNotice,
  reviewSheet,
} from '../reviewSheets';
import { clampWarning, reviewedLeaseTermOf } from '../../import/rows';
import { addReviewTables, anomalyReasonLabel, disposalPairViews } from './reviewTables';
import type { DisposalPair } from '../disposals';
import { buildAnomalyList, type AnomalyDecision, type AnomalyEntry } from '../duplicates';
import { prepareRows, sheetCells, type ClampRecord, type Prepared, type PrepareOptions } from './prepare';

export const customClassesSheetName = 'Smart Import Custom Classes';
export const informationalNote =
  'This summary is informational. Smart Import prepares a clean template only. It does not update the live LDG register automatically.';

/** Class-sheet column widths, in the complete template's heading order. */
const classWidths: Readonly<Record<(typeof completeHeadings)[number], number>> = {
  'Reference/Code': 18,
  Description: 45,
  'Location (optional)': 28,
  Supplier: 28,
  'Serial / Asset Tag': 20,
  'Registration / Number Plate': 22,
  VIN: 20,
  'Engine Number': 18,
  'Purchase Date (YYYY-MM-DD)': 16,
  Cost: 16,
  'Residual Value': 18,
  'Useful Life (years)': 14,
  'Lease Term (years)': 14,
  'Take-on Date (YYYY-MM-DD)': 16,
  'Acc Depreciation at Take-on': 24,
  'Depreciation Complete at Take-on': 30,
  'Take-on Carrying Amount': 24,
  'Tax Treatment': 22,
  'Acc Tax Allowance at Take-on': 28,
  'Smart Import Decision': 34,
};

export interface BuildOptions extends PrepareOptions {
  sourceWorkbook: string;
  scanDate?: string;
  includedSheets?: readonly string[];
  reviewCounts?: { focused: number; comprehensive: number; hidden: number };
  disposalPairs?: readonly DisposalPair[];
  anomalyDecisions?: readonly AnomalyDecision[];
}

export interface BuildResult {
  workbook: ExcelJS.Workbook;
  exportedRowCount: number;
  acceptedByNormalImport: number;
  blockedByNormalImport: number;
  financialDerivationNotes: string[];
  accumulatedDepreciationClampRecords: ClampRecord[];
  acceptedRowIds: string[];
  blockedRowIds: string[];
  reconciliation: SourceReconciliation;
}

const reserved = [customClassesSheetName, importSummarySheetName, allRowsSheetName, decisionsSheetName].map((n) => n.toLowerCase());

/** Sheet names for the custom classes: cleaned, and made unique with " 2", " 3", … within 31 characters. */
export function customSheetNames(customClasses: readonly string[], taken: readonly string[]): string[] {
  const used = new Set([...taken.map((t) => t.toLowerCase()), ...reserved]);
  return customClasses.map((c) => {
    const base = sheetNameForClass(c) || 'Custom class';
    let name = base;
    for (let n = 2; used.has(name.toLowerCase()); n++) {
      const suffix = ` ${n}`;
      name = `${base.slice(0, 31 - suffix.length).trimEnd()}${suffix}`;
    }
    used.add(name.toLowerCase());
    return name;
  });
}

function classSheet(book: ExcelJS.Workbook, name: string, rows: readonly string[][]): void {
  const sheet = book.addWorksheet(name);
  sheet.columns = completeHeadings.map((h) => ({ header: h, key: h, width: classWidths[h] }));
  for (const cells of rows) {
    const row = sheet.addRow([]);
    cells.forEach((text, i) => {
      if (text === '') return;
      const heading = completeHeadings[i]!;
      const n = Number(text);
      row.getCell(i + 1).value = moneyOrNumberColumn(heading) && Number.isFinite(n) ? n : text;
    });
  }
  sheet.autoFilter = { from: { row: 1, column: 1 }, to: { row: 1, column: completeHeadings.length } };
}

const numericHeadings = new Set(['Cost', 'Residual Value', 'Useful Life (years)', 'Lease Term (years)', 'Acc Depreciation at Take-on', 'Take-on Carrying Amount', 'Acc Tax Allowance at Take-on']);
const moneyOrNumberColumn = (heading: string) => numericHeadings.has(heading);

/** What the build decides before any sheet is written: the prepared rows, the class sheets they go to and the reconciliation. */
export interface CleanTemplatePlan {
  options: BuildOptions;
  prepared: Prepared;
  anomalies: AnomalyEntry[];
  context: GateContext;
  /** Class sheet names in writing order, by class. */
  sheetOf: Map<string, string>;
  customNames: string[];
  /** Written row ids with their class sheet. */
  written: Map<string, string>;
  reconciliation: SourceReconciliation;
  acceptedRowIds: string[];
  blockedRowIds: string[];
}

/** The build without its workbook: what the review screen's counts read after every decision. */
export function planCleanTemplate(source: readonly GateRow[], options: BuildOptions): CleanTemplatePlan {
  const anomalies = buildAnomalyList(source, options.anomalyDecisions);
  const o: BuildOptions = { ...options, context: { ...options.context, anomalyRowIds: new Set([...options.context.anomalyRowIds, ...anomalies.map((a) => a.rowId)]) } };
  const p = prepareRows(source, o);
  const context: GateContext = { ...o.context, allowedCustomClasses: p.customClasses, confirmedTakeOnDate: o.confirmedTakeOnDate ?? o.context.confirmedTakeOnDate };
  const standardNames = classDisplayOrder.map(sheetNameForClass);
  const customNames = customSheetNames(p.customClasses, standardNames);
  const sheetOf = new Map<string, string>();
  classDisplayOrder.forEach((c, i) => sheetOf.set(c, standardNames[i]!));
  p.customClasses.forEach((c, i) => sheetOf.set(c, customNames[i]!));
  const written = new Map<string, string>();
  for (const a of p.accepted) {
    const sheet = sheetOf.get(a.className);
    if (sheet !== undefined) written.set(a.row.id, sheet);
  }
  const reconciliation = reconcileSourceRows({
    rows: p.rows,
    written,
    blocked: p.blocked,
    gate: p.gate,
    context,
    postTakeOnRowIds: p.postTakeOnRowIds,
    takeOnDate: context.confirmedTakeOnDate,
    rowsOnClassSheets: written.size,
  });
  const acceptedRowIds = p.accepted.map((a) => a.row.id);
  const blockedRowIds = [...p.blocked.keys()].filter((id) => !written.has(id));
  return { options: o, prepared: p, anomalies, context, sheetOf, customNames, written, reconciliation, acceptedRowIds, blockedRowIds };
}

export function buildCleanTemplate(source: readonly GateRow[], options: BuildOptions): BuildResult {
  const plan = planCleanTemplate(source, options);
  const { options: o, prepared: p, anomalies, context, sheetOf, customNames, written, reconciliation, acceptedRowIds, blockedRowIds } = plan;
  const book = new ExcelJS.Workbook();
  for (const [className, sheetName] of sheetOf) {
    classSheet(book, sheetName, p.accepted.filter((a) => a.className === className).map((a) => sheetCells(a.row)));
  }
  if (p.customClasses.length > 0) {
    reviewSheet(book, customClassesSheetName, ['Sheet Name', 'Custom Asset Class'], p.customClasses.map((c, i) => [customNames[i]!, c]), [32, 32]);
  }

  addReviewTables(book, {
    rows: p.rows,
    disposalPairs: o.disposalPairs ?? [],
    disposalOverrides: context.disposalOverrides,
    anomalies,
    takeOnDate: context.confirmedTakeOnDate,
  });

  const pairs = disposalPairViews({ rows: p.rows, disposalPairs: o.disposalPairs ?? [], disposalOverrides: context.disposalOverrides });
  const decisionRows = buildDecisionLog({
    confirmedPairs: pairs.filter((v) => v.status === 'confirmed_disposal').map((v) => ({ sheetName: v.sourceSheet, assetCode: v.assetCode || undefined, matchReasons: v.matchReasons })),
    unresolvedPairs: pairs.filter((v) => v.status === 'unresolved').map((v) => ({ sheetName: v.sourceSheet, assetCode: v.assetCode || undefined, netCost: v.netCostEffect })),
    takeOnDate: context.confirmedTakeOnDate,
    columnOverrides: (o.columnOverrides ?? []).map((c) => ({ sheetName: c.sheetName, field: c.field, columnNumber: c.columnIndex })),
    depreciationTreatments: (o.depreciationTreatments ?? []).map((t) => ({
      sheetName: t.sheetName,
      treatment: t.treatment,
      ...(t.columnIndex !== null ? { columnNumber: t.columnIndex } : {}),
    })),
    residualOverrides: (o.residualPercentOverrides ?? []).map((r) => ({ sheetName: r.sheetName, treatment: r.treatment, ...(r.columnIndex !== null ? { columnNumber: r.columnIndex } : {}) })),
    conversions: p.rows.flatMap((r) => {
      const c = r.depreciationProvenance;
      return c && r.status !== 'excluded' ? [{ sheetName: r.sourceSheet, header: c.sourceHeader, sourceValue: c.sourceValue, life: c.convertedUsefulLife }] : [];
    }),
    reviewedLeaseTerms: p.accepted.flatMap(({ row }) => {
      const years = reviewedLeaseTermOf(row.values.smartRedederDecision ?? '');
      return years === undefined ? [] : [{ sheetName: row.sourceSheet, years, label: `source row ${row.sourceRow}` }];
    }),
    sheetClassDecisions: o.sheetClassDecisions,
    rowClassDecisions: (o.rowClassDecisions ?? []).map((r) => ({ rowId: r.rowId, sheetName: r.sheetName, sourceRow: r.sourceRow, className: r.className, bulk: r.scope === 'bulk' })),
    acknowledgements: context.acknowledgements.flatMap((a) => {
      const g = context.issueGroups.find((x) => x.id === a.issueId);
      return g ? [{ sheetName: g.sheetName, decision: a.decision, title: g.title, rows: g.affectedRowIds.length }] : [];
    }),
    completionMarks: p.rows.flatMap((r) => {
      const e = r.depreciationCompletionEvidence;
      if (!e || e.outcome === 'suggested') return [];
      const exported = written.has(r.id);
      return [{ sheetName: r.sourceSheet, header: e.sourceHeader, sourceRow: e.sourceRow, action: completionDecisionText(e, exported), note: completionEvidenceLine(e, exported) }];
    }),
    anomalyMoves: anomalies.filter((a) => a.decision === 'Moved by accountant').map((a) => ({ reasonLabel: anomalyReasonLabel(a.reason) })),
    clamps: p.clampRecords.map((c) => ({ sheetName: c.sourceSheet, sourceRow: c.sourceRow, sentence: clampWarning(c) })),
    financialDerivationNotes: p.financialDerivationNotes.map((note) => ({ note })),
    sourceClassDecisions: (o.sourceClassDecisions ?? []).map((d) => ({
      sheetName: d.sourceSheet,
      label: d.sourceClassLabel,
      action: d.action === 'exclude_rows' ? 'exclude' : d.action,
      className: d.action === 'map_to_existing' ? d.targetClass : d.customClassName?.trim() || d.sourceClassLabel,
    })),
  });
  const summarySheet = buildImportSummarySheet(book, {
    sourceWorkbook: o.sourceWorkbook,
    scanDate: o.scanDate,
    takeOnDate: context.confirmedTakeOnDate,
    reconciliation,
    issueGroups: context.issueGroups,
    decisionRows,
  });
  const summary = buildImportSummary({
    rows: p.rows,
    context,
    normalImport: { rowsReadyForNormalImport: acceptedRowIds.length, rowsBlockedByNormalImport: [...p.blocked.keys()].length, rowsAccepted: acceptedRowIds.length },
    reviewCounts: o.reviewCounts ?? { focused: 0, comprehensive: 0, hidden: 0 },
  });
  buildAllRowsSheet(book, {
    reconciliation,
    reviewDetails: buildReviewDetails({ rows: p.rows, gate: p.gate, context, postTakeOnRowIds: p.postTakeOnRowIds, blockedRowIds: new Set(p.blocked.keys()) }),
    exceptionRows: buildExceptionRows({
      issues: context.issueGroups,
      catalogue: (issueType) => {
        const d = issueDisplay({ issueType, severity: 'info' });
        return { suggestedAction: d.action, reviewOnly: d.reviewOnly };
      },
      isFocused: () => true,
      reconciliation,
      takeOnDate: context.confirmedTakeOnDate,
    }),
    summaryRows: buildSummaryMetrics({
      summary,
      sourceWorkbook: o.sourceWorkbook,
      includedSheets: o.includedSheets ?? [],
      informationalNote,
      postTakeOnPurchases: p.postTakeOnRowIds.size,
      reconciliation,
    }),
    classReconciliation: buildClassReconciliation(
      p.accepted.map((a) => ({ rowId: a.row.id, className: a.className, cost: a.row.values.cost, accumulatedDepreciation: a.row.values.accDepreciationAtTakeOn, carryingAmount: a.row.values.carryingAmount })),
      p.customClasses,
      reconciliation,
      context.confirmedTakeOnDate,
    ),
  });
  buildDecisionsSheet(book, decisionRows);
  // exceljs writes its sheets in order of this number; the others count from 1.
  (summarySheet as unknown as { orderNo: number }).orderNo = 0;
  styleCleanTemplate(book);

  return {
    workbook: book,
    exportedRowCount: written.size,
    acceptedByNormalImport: acceptedRowIds.length,
    blockedByNormalImport: blockedRowIds.length,
    financialDerivationNotes: p.financialDerivationNotes,
    accumulatedDepreciationClampRecords: p.clampRecords,
    acceptedRowIds,
    blockedRowIds,
    reconciliation,
  };
}

// ---- styling -------------------------------------------------------------

const thin = (argb: string) => ({ style: 'thin' as const, color: { argb } });
const font = (bold: boolean, argb: string) => ({ name: 'Calibri', size: 10, bold, color: { argb } });
const solid = (argb: string): ExcelJS.Fill => ({ type: 'pattern', pattern: 'solid', fgColor: { argb } });

function columnCount(sheet: ExcelJS.Worksheet): number {
  return Math.max(1, sheet.columnCount);
}

function styleHeader(row: ExcelJS.Row, n: number): void {
  row.height = 30;
  for (let c = 1; c <= n; c++) {
    const cell = row.getCell(c);
    cell.font = font(true, packPalette.white);
    cell.fill = solid(packPalette.navy);
    cell.alignment = { vertical: 'middle', wrapText: true };
    const b = thin(packPalette.border);
    cell.border = { top: b, left: b, bottom: b, right: b };
  }
}

function styleBody(row: ExcelJS.Row, n: number): void {
  for (let c = 1; c <= n; c++) {
    const cell = row.getCell(c);
    cell.font = font(false, packPalette.text);
    cell.alignment = { ...(cell.alignment ?? {}), vertical: 'top', wrapText: true };
    cell.border = { bottom: { style: 'hair', color: { argb: packPalette.border } } };
  }
}

function styleCheck(row: ExcelJS.Row, n: number): void {
  row.height = 20;
  for (let c = 1; c <= n; c++) {
    const cell = row.getCell(c);
    const text = typeof cell.value === 'string' ? cell.value : '';
    cell.font = font(true, packPalette.text);
    cell.fill = solid(text.startsWith('PASS') ? packPalette.green : text.startsWith('FAIL') ? packPalette.red : packPalette.warm);
    cell.border = { top: thin(packPalette.navy), bottom: { style: 'double', color: { argb: packPalette.navy } } };
  }
}

function styleTitleBand(row: ExcelJS.Row, n: number, indent = 0): void {
  row.height = 54;
  for (let c = 1; c <= n; c++) {
    const cell = row.getCell(c);
    cell.font = font(true, packPalette.text);
    cell.fill = solid(packPalette.amber);
    cell.alignment = { vertical: 'middle', wrapText: true, ...(c === 1 && indent ? { indent } : {}) };
  }
}

function formatMoney(cell: ExcelJS.Cell): void {
  if (typeof cell.value !== 'number') return;
  cell.numFmt = packFormats.money;
  cell.alignment = { ...(cell.alignment ?? {}), horizontal: 'right' };
}

const isMoneyHeading = (heading: string): boolean => {
  const h = heading.toLowerCase();
  return ['cost', 'residual value', 'take-on carrying amount'].includes(h) || h.includes('acc depreciation') || h.includes('acc tax allowance');
};

function styleSummary(book: ExcelJS.Workbook, sheet: ExcelJS.Worksheet): void {
  const n = columnCount(sheet);
  styleTitleBand(sheet.getRow(1), n, 10);
  const mark = book.addImage({ base64: brandMarkPng, extension: 'png' });
  sheet.addImage(mark, { tl: { col: 0.12, row: 0.12 }, ext: { width: 40, height: 40 } } as never);
  sheet.eachRow((row, r) => {
    if (r === 1) return;
    for (const c of [3, 5, 6]) formatMoney(row.getCell(c));
    const values: ExcelJS.CellValue[] = [];
    for (let c = 1; c <= n; c++) values.push(row.getCell(c).value);
    const hasNumber = values.some((v) => typeof v === 'number');
    const first = typeof values[0] === 'string' ? values[0] : '';
    if (!hasNumber && values.slice(0, 4).every((v) => typeof v === 'string' && v !== '')) styleHeader(row, n);
    else if (first.startsWith('CHECK')) styleCheck(row, n);
    else {
      styleBody(row, n);
      if (values[0] !== null && values[0] !== undefined && values[0] !== '') row.getCell(1).font = font(true, packPalette.text);
    }
  });
  sheet.views = [{ state: 'frozen', xSplit: 0, ySplit: 2, showGridLines: false }];
}

function styleTable(sheet: ExcelJS.Worksheet, classSheet: boolean): void {
  const n = columnCount(sheet);
  const headerRow = sheet.getRow(1).getCell(1).value === reviewOnlyNotice ? 2 : 1;
  if (headerRow === 2) styleTitleBand(sheet.getRow(1), n);
  const head = sheet.getRow(headerRow);
  const moneyColumns: number[] = [];
  for (let c = 1; c <= n; c++) {
    const v = head.getCell(c).value;
    if (typeof v === 'string' && isMoneyHeading(v)) moneyColumns.push(c);
  }
  if (moneyColumns.length === 0 && classSheet) moneyColumns.push(6, 7, 11, 13, 15);
  styleHeader(head, n);
  sheet.eachRow((row, r) => {
    if (r <= headerRow) return;
    styleBody(row, n);
    for (const c of moneyColumns) formatMoney(row.getCell(c));
  });
  sheet.views = [{ state: 'frozen', xSplit: 0, ySplit: headerRow, showGridLines: false }];
}

/** The look of every sheet: the summary's bands and checks, the tables' header and body, money formats. */
export function styleCleanTemplate(book: ExcelJS.Workbook): void {
  const classSheets = new Set(book.worksheets.filter((s) => s.getRow(1).getCell(1).value === completeHeadings[0]).map((s) => s.name));
  for (const sheet of book.worksheets) {
    if (sheet.name === importSummarySheetName) styleSummary(book, sheet);
    else styleTable(sheet, classSheets.has(sheet.name));
  }
}

// ---- the package ---------------------------------------------------------

const worksheetPart = /^xl\/worksheets\/[^/]+\.xml$/;

/** A worksheet's `sheetFormatPr` without `customHeight` and with a default row height of 15 when it has none. */
export function mendSheetFormat(xml: string): string {
  return xml.replace(/<sheetFormatPr\b([^>]*?)(\/?)>/, (_m, attrs: string, close: string) => {
    let a = attrs.replace(/\s+customHeight\s*=\s*"[^"]*"/g, '');
    if (!/\bdefaultRowHeight\s*=/.test(a)) a += ' defaultRowHeight="15"';
    return `<sheetFormatPr${a}${close}>`;
  });
}

/** The workbook part without workbook-level filter names, and without a `definedNames` left empty. */
export function mendDefinedNames(xml: string): string {
  const text = xml.replace(/<definedName\b(?![^>]*\blocalSheetId=)[^>]*\bname="_xlnm\._FilterDatabase"[^>]*>[\s\S]*?<\/definedName>/g, '');
  return text.replace(/<definedNames>\s*<\/definedNames>|<definedNames\s*\/>/g, '');
}

/** The written package: exceljs's bytes finished by the suite's step, with the parts it writes differently mended. */
export async function cleanTemplateBytes(book: ExcelJS.Workbook): Promise<Uint8Array> {
  // Stored, not deflated: the finishing step deflates every part once.
  const bytes = new Uint8Array(await book.xlsx.writeBuffer({ zip: { compression: 'STORE' } }));
  const parts = unzipSync(bytes);
  const replaced: Record<string, string> = {};
  const decode = (data: Uint8Array) => new TextDecoder().decode(data);
  for (const [name, data] of Object.entries(parts)) {
    if (!worksheetPart.test(name) && name !== 'xl/workbook.xml') continue;
    const xml = decode(data);
    const mended = name === 'xl/workbook.xml' ? mendDefinedNames(xml) : mendSheetFormat(xml);
    if (mended !== xml) replaced[name] = mended;
  }
  return finishWorkbookPackage(bytes, replaced);
}
