// The selection working paper: the xlsx workbook built from one side model
// (single) or from the sides of a pair or of grouped expenses (paired). It
// holds no formula: every value is a constant written through the cell rules
// of ./cells.
import ExcelJS from 'exceljs';
import { decimalText, parseDecimal, roundHalfAwayFromZero } from '@ledvik/ui-shared/decimal';
import { columnLetters } from '@ledvik/ui-shared/display';
import type { JsonObject } from '../../records';
import {
  amountCellValue,
  dateCellValue,
  dateTimeCellValue,
  escapeCellList,
  escapeCellText,
  figuresEqual,
  isCanonicalDecimal,
  sumDecimals,
} from './cells';
import { keepLaterRows, mayKeepRows, type RowCell } from './listRows';
import type { CompletenessAccountRow, SideModel, SourcePosition } from './sideModel';
import { JsonComparer } from './sameJson';
import { workbookPackageBytes } from './workbookPackage';
import { scopeStatementOpinion, scopeStatementRetainedEarnings } from './scopeTexts';
import { conclusionComplete, conclusionNoRecon, conclusionNotEstablished, conclusionNotVerified, sortAccountRows } from './sideModel';

const navy = 'FF10243E';
const lightBlue = 'FFE8F1F8';
const teal = 'FF0F766E';
const lightTeal = 'FFE7F5F2';
const paleYellow = 'FFFFF7D6';
const stripe = 'FFF8FAFC';
const hairline = 'FFCBD5E1';
const red = 'FF9B3727';

const amountFormat = '#,##0.00;(#,##0.00);"-"';
const dateFormat = 'yyyy-mm-dd';
const dateTimeFormat = 'yyyy-mm-dd hh:mm';
// Centred (&C): a footer without a section code is not read by every spreadsheet program.
const footer = '&CLedvik Sample Planner | Page &P of &N';

const basisMovement = 'Compared on ledger movement: what the ledger moved for each account is compared with the trial balance.';
const basisOpening =
  "Compared on opening balance plus ledger movement: for a balance-sheet account, the trial balance's prior-year closing balance plus what the ledger moved is compared with the trial balance's closing balance.";
const exceptionConclusion =
  "Population completeness is not established by exact agreement. The sources did not agree exactly; sampling proceeded under a user-documented reconciliation exception because the absolute unresolved differences were below the engagement's clearly-trivial threshold. See the reconciliation exception record below.";
const pairedNotVerified =
  "Population completeness is not verified for every side of this paired selection. Review each side's saved reconciliation before relying on the combined population.";

export const testingHeadings = [
  'Evidence requested',
  'Evidence received',
  'Procedure performed',
  'Result',
  'Pass / exception / not tested',
  'Misstatement or exception amount',
  'Explanation',
  'Follow-up required',
  'Preparer',
  'Review status',
  'Reviewer notes',
];

const sourceHeadings = ['Source workbook', 'Source worksheet', 'Source row', 'Source row ID'];

export const listSheetNames = [
  'Selection Memo',
  'Population Summary',
  'Selected Items',
  'Underlying Lines',
  'Risk Rules and Matches',
] as const;

// ---- Checks -----------------------------------------------------------------------------

const nonNegativeInteger = (n: unknown) => typeof n === 'number' && Number.isInteger(n) && n >= 0;

/** The checks that stop a build before any sheet is written. */
export function checkSideModel(model: SideModel): void {
  if (model.legacyAlignmentPopulation !== undefined && model.signedSourcePopulation !== undefined) {
    throw new Error('Mixed signed and legacy source evidence is unsupported.');
  }
  const overall = model.populationSummary.filter((r) => r.summaryType === 'overall');
  if (overall.length !== 1) throw new Error('Population summary must contain exactly one overall row.');
  const row = overall[0];
  if (row.selectedItems !== model.selectedItems.length) {
    throw new Error(`Selected item reconciliation failed: summary ${row.selectedItems}, rows ${model.selectedItems.length}.`);
  }
  const itemsTotal = sumDecimals(
    model.selectedItems.map((i) => i.amount),
    2,
  );
  if (itemsTotal === null || !figuresEqual(row.selectedAmount, itemsTotal)) {
    throw new Error(`Selected amount reconciliation failed: summary ${row.selectedAmount}, rows ${itemsTotal ?? 'unreadable'}.`);
  }
  const memo = model.selectionMemo;
  if (!nonNegativeInteger(memo.requestedSampleSize)) {
    throw new Error('Requested representative residual sample size must be a non-negative integer.');
  }
  const counts = memo.stratifiedResidualRequestedCounts ?? [];
  for (const c of counts) {
    if (!nonNegativeInteger(c.requested)) throw new Error(`Stratified residual requested count must be a non-negative integer: ${c.stratumId}.`);
  }
  if (memo.method === 'stratified') {
    const sum = counts.reduce((s, c) => s + c.requested, 0);
    if (sum !== memo.requestedSampleSize) {
      throw new Error(`Stratified residual requested counts do not reconcile: ${sum} strata, ${memo.requestedSampleSize} aggregate.`);
    }
  } else if (counts.length > 0) {
    throw new Error('Stratified residual requested counts are only valid for a stratified selection method.');
  }
  dateCellValue('Financial year end', model.plainSummary.financialYearEnd);
  dateTimeCellValue('Finalised at', model.plainSummary.finalisedAt);
  dateTimeCellValue('Generated at', model.generatedAt);
}

// ---- The frame of a list sheet ---------------------------------------------------------------

type ColumnKind = 'text' | 'amount' | 'date' | 'dateTime' | 'count';

interface Column {
  heading: string;
  width?: number;
  kind?: ColumnKind;
}

type CellInput = string | number | null | undefined | Date;

const dataFont: Partial<ExcelJS.Font> = { name: 'Aptos', size: 10 };
const dataAlignment: Partial<ExcelJS.Alignment> = { vertical: 'top', wrapText: true };
const amountAlignment: Partial<ExcelJS.Alignment> = { vertical: 'top', wrapText: true, horizontal: 'right' };
const dataBorder: Partial<ExcelJS.Borders> = { bottom: { style: 'hair', color: { argb: hairline } } };
const plainStyle: Partial<ExcelJS.Style> = { font: dataFont, alignment: dataAlignment, border: dataBorder };
const testingFill: ExcelJS.Fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: paleYellow } };
const stripedStyle: Partial<ExcelJS.Style> = {
  ...plainStyle,
  fill: { type: 'pattern', pattern: 'solid', fgColor: { argb: stripe } },
};

function writeCell(cell: ExcelJS.Cell, kind: ColumnKind, value: CellInput, label: string): void {
  if (value === null || value === undefined) return;
  switch (kind) {
    case 'amount': {
      const v = amountCellValue(String(value));
      if (v === null) return;
      // A decimal text too precise for a number stays text; a text cell is never read as a formula.
      cell.value = v;
      cell.style = { ...cell.style, numFmt: amountFormat, alignment: amountAlignment };
      return;
    }
    case 'date':
      cell.value = value instanceof Date ? value : dateCellValue(label, String(value));
      cell.style = { ...cell.style, numFmt: dateFormat };
      return;
    case 'dateTime':
      cell.value = value instanceof Date ? value : dateTimeCellValue(label, String(value));
      cell.style = { ...cell.style, numFmt: dateTimeFormat };
      return;
    case 'count':
      cell.value = typeof value === 'number' ? value : Number(value);
      return;
    default:
      cell.value = typeof value === 'string' ? escapeCellText(value) : value;
  }
}

function sourceCells(source: SourcePosition | null | undefined): CellInput[] {
  return sourceCellsInto(new Array<CellInput>(4), 0, source);
}

/** `sourceCells` laid into `row` from `at` on; the row. */
function sourceCellsInto(row: CellInput[], at: number, source: SourcePosition | null | undefined): CellInput[] {
  if (!source) {
    row[at] = row[at + 1] = row[at + 2] = row[at + 3] = null;
    return row;
  }
  if (!Number.isSafeInteger(source.rowNumber) || source.rowNumber < 1) {
    throw new Error(`Source row must be a positive integer: ${source.rowNumber}`);
  }
  row[at] = source.workbookName;
  row[at + 1] = source.worksheetName;
  row[at + 2] = source.rowNumber;
  row[at + 3] = source.sourceRowId;
  return row;
}

function banner(sheet: ExcelJS.Worksheet, width: number, title: string | null, subtitle: string | null): void {
  const top = sheet.getRow(1);
  const second = sheet.getRow(2);
  top.height = 36;
  second.height = 28;
  for (let c = 1; c <= width; c++) {
    top.getCell(c).fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: navy } };
    second.getCell(c).fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: lightBlue } };
  }
  top.getCell(2).value = 'Ledvik';
  top.getCell(2).font = { bold: true, size: 18, color: { argb: 'FFFFFFFF' } };
  second.getCell(2).value = 'Sample Planner';
  second.getCell(2).font = { italic: true, size: 10 };
  if (title !== null && width >= 3) {
    top.getCell(3).value = escapeCellText(title);
    top.getCell(3).font = { bold: true, size: 14, color: { argb: 'FFFFFFFF' } };
    second.getCell(3).value = escapeCellText(subtitle);
    if (width >= 4) {
      sheet.mergeCells(1, 3, 1, width);
      sheet.mergeCells(2, 3, 2, width);
    }
  }
}

function runSubtitle(model: SideModel): string {
  return `Run ${model.selectionMemo.runId} | Finalised ${model.plainSummary.finalisedAt.slice(0, 10)}`;
}

interface ListSheet {
  name: string;
  title: string;
  subtitle: string;
  columns: Column[];
  rows: CellInput[][];
  tab?: string;
  decorate?: (sheet: ExcelJS.Worksheet) => void;
  /**
   * Rows past the first two stay out of the library until the package is
   * written (./listRows), where every column is text or a count and nothing
   * writes into the rows afterwards.
   */
  keepsLaterRows?: boolean;
}

/** A text or count cell's value as `writeCell` puts it into the library; undefined for one that is neither nothing, a text nor a number. */
function listCell(kind: ColumnKind, value: CellInput): RowCell | undefined {
  if (value === null || value === undefined) return null;
  if (kind === 'count') return typeof value === 'number' ? value : Number(value);
  if (typeof value === 'string') return escapeCellText(value);
  return typeof value === 'number' ? value : undefined;
}

/**
 * The cells of every row from the third on, where the sheet can keep them
 * out of the library: each column text or a count, each value one of those.
 */
function laterCells(spec: ListSheet): RowCell[][] | null {
  if (spec.keepsLaterRows !== true || spec.decorate !== undefined || spec.rows.length <= 2 || !mayKeepRows()) return null;
  const kinds = spec.columns.map((c) => c.kind ?? 'text');
  if (!kinds.every((k) => k === 'text' || k === 'count')) return null;
  const rows: RowCell[][] = new Array(spec.rows.length);
  for (let r = 0; r < spec.rows.length; r++) {
    const values = spec.rows[r];
    // A row whose every value is already its cell is taken as it is; another is copied from its first change on.
    let copied = values.length !== kinds.length;
    let cells: RowCell[] = copied ? new Array<RowCell>(kinds.length) : (values as RowCell[]);
    for (let c = 0; c < kinds.length; c++) {
      const value = values[c];
      const cell = listCell(kinds[c], value);
      if (cell === undefined) return null;
      if (!copied) {
        if (cell === value) continue;
        cells = values.slice(0, c) as RowCell[];
        copied = true;
      }
      cells[c] = cell;
    }
    rows[r] = cells;
  }
  return rows;
}

function addListSheet(workbook: ExcelJS.Workbook, spec: ListSheet): ExcelJS.Worksheet {
  const width = spec.columns.length;
  const sheet = workbook.addWorksheet(spec.name, {
    views: [{ state: 'frozen', xSplit: width === 1 ? 1 : 2, ySplit: 4, showGridLines: false }],
    properties: spec.tab ? { tabColor: { argb: spec.tab } } : {},
  });
  sheet.columns = spec.columns.map((c) => ({ width: c.width ?? 18 }));
  banner(sheet, width, spec.title, spec.subtitle);
  const headingRow = sheet.getRow(4);
  headingRow.height = 32;
  spec.columns.forEach((column, i) => {
    const cell = headingRow.getCell(i + 1);
    cell.value = column.heading;
    cell.font = { bold: true, color: { argb: 'FFFFFFFF' } };
    cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: teal } };
    cell.border = { bottom: { style: 'medium', color: { argb: navy } } };
    cell.alignment = { vertical: 'middle', wrapText: true };
  });
  const later = laterCells(spec);
  spec.rows.forEach((values, r) => {
    if (later !== null && r >= 2) return;
    const row = sheet.getRow(5 + r);
    row.height = 32;
    spec.columns.forEach((column, i) => {
      const cell = row.getCell(i + 1);
      // One style object per kind of cell, shared by every cell of that kind.
      cell.style = r % 2 === 1 ? stripedStyle : plainStyle;
      writeCell(cell, column.kind ?? 'text', values[i], column.heading);
    });
  });
  if (later !== null) {
    keepLaterRows(sheet, {
      first: 7,
      held: later.slice(0, 2),
      rows: later.slice(2),
      // As the rows above: `writeCell` of a text or count column puts the value `listCell` gave.
      fill: () => {
        for (let r = 2; r < later.length; r++) {
          const row = sheet.getRow(5 + r);
          row.height = 32;
          later[r].forEach((value, i) => {
            const cell = row.getCell(i + 1);
            cell.style = r % 2 === 1 ? stripedStyle : plainStyle;
            if (value !== null) cell.value = value;
          });
        }
      },
    });
  }
  const last = 4 + spec.rows.length;
  sheet.autoFilter = { from: { row: 4, column: 1 }, to: { row: last, column: width } };
  sheet.pageSetup = {
    orientation: 'landscape',
    paperSize: 9,
    fitToPage: true,
    fitToWidth: Math.ceil(width / 12),
    fitToHeight: 0,
    printTitlesRow: '1:4',
    printTitlesColumn: width === 1 ? 'A:A' : 'A:B',
  };
  sheet.headerFooter = { oddFooter: footer };
  spec.decorate?.(sheet);
  return sheet;
}

// ---- Sheets of one side ----------------------------------------------------------------------

function memoRows(model: SideModel): [string, string, CellInput, string | null, ColumnKind][] {
  const m = model.selectionMemo as JsonObject;
  const p = model.project as JsonObject;
  const text = (v: unknown): string | null => (v === null || v === undefined ? null : typeof v === 'string' ? v : JSON.stringify(v));
  const rows: [string, string, CellInput, string | null, ColumnKind][] = [
    ['Project', 'Project name', text(p.projectName), null, 'text'],
    ['Project', 'Project ID', text(p.projectId), null, 'text'],
    ['Project', 'Entity', text(p.entityName), null, 'text'],
    ['Project', 'Engagement reference', text(p.engagementReference), null, 'text'],
    ['Project', 'Account / cycle', text(p.accountOrCycle), null, 'text'],
    ['Period', 'Financial year end', text(p.financialYearEnd), null, 'date'],
    ['Units', 'Currency', text(p.currency), null, 'text'],
    ['Units', 'Unit scale', text(p.unitScale), null, 'text'],
    ['People', 'Preparer', text(p.preparer), null, 'text'],
    ['People', 'Reviewer', text(p.reviewer), null, 'text'],
    ['Source', 'Source GL', text(p.sourceGeneralLedger), null, 'text'],
    ['Source', 'Workbook', text(p.sourceWorkbookName), null, 'text'],
    ['Source', 'Worksheet', text(p.sourceWorksheetName), null, 'text'],
    ['Source', 'Workbook hash', text(p.sourceWorkbookHash), 'If captured at import', 'text'],
    ['Audit planning', 'Audit objective', text(m.auditObjective), null, 'text'],
    ['Audit planning', 'Assertions', Array.isArray(m.assertions) ? (m.assertions as string[]).join('; ') : text(m.assertions), null, 'text'],
    ['Population', 'Population definition', text(m.populationDefinition), null, 'text'],
    ['Population', 'Sampling unit', text(m.samplingUnit), null, 'text'],
    ['Population', 'What one sampling unit is', text(m.samplingUnitDescription), null, 'text'],
    ['Population', 'How completeness was considered', text(m.completenessConsideration), null, 'text'],
    ['Audit planning', 'What is treated as a misstatement', text(m.misstatementDefinition), null, 'text'],
  ];
  if (m.completenessPopulation) rows.push(['Population', 'Completeness population or alternative procedure', text(m.completenessPopulation), null, 'text']);
  const overall = model.populationSummary.find((r) => r.summaryType === 'overall');
  rows.push(
    ['Population', 'Population reconciliation', text(m.populationReconciliation), `${overall?.populationItems ?? 0} population items; ${overall?.eligibleItems ?? 0} eligible`, 'text'],
    ['Materiality', 'Materiality', text(m.materiality), null, 'amount'],
    ['Materiality', 'Performance materiality', text(m.performanceMateriality), null, 'amount'],
    ['Risk', 'Risk assessment', text(m.riskAssessment), null, 'text'],
    ['Risk', 'Risk assessment rationale', text(m.riskAssessmentRationale), null, 'text'],
    ['Risk', 'Key-item rule', text(m.keyItemRule), null, 'text'],
    ['Risk', 'Risk-targeted rules', Array.isArray(m.riskTargetedRules) ? (m.riskTargetedRules as string[]).join('; ') : text(m.riskTargetedRules), null, 'text'],
    ['Risk', 'Risk methodology', text(m.riskMethodology), null, 'text'],
    ['Sample size', 'Sample-size basis', text(m.sampleSizeBasis), null, 'text'],
    ['Selection run', 'Run ID', text(m.runId), null, 'text'],
    ['Selection run', 'Finalised snapshot fingerprint', text(m.finalisedSnapshotFingerprint), null, 'text'],
    ['Selection run', 'Sample-run record fingerprint', text(m.sampleRunRecordFingerprint), null, 'text'],
    ['Selection run', 'Selection fingerprint', text(m.selectionFingerprint), null, 'text'],
    ['Selection run', 'Population fingerprint', text(m.populationFingerprint), null, 'text'],
    ['Selection run', 'Mapping fingerprint', text(m.mappingFingerprint), null, 'text'],
    ['Selection run', 'Status', 'Finalised', null, 'text'],
    ['Selection run', 'Finalised at', text(m.finalisedAt), null, 'dateTime'],
    ['Selection run', 'Selection method', readableMethod(String(m.method), text(p.purpose)), null, 'text'],
    ['Selection run', 'Requested representative residual sample size', model.selectionMemo.requestedSampleSize, null, 'count'],
  );
  for (const c of model.selectionMemo.stratifiedResidualRequestedCounts ?? []) {
    rows.push(['Selection run', `${c.name} — requested representative residual count`, c.requested, null, 'count']);
  }
  rows.push(
    ['Selection run', 'Actual total selected items', model.selectedItems.length, null, 'count'],
    ['Selection run', 'Seed', text(m.seed), null, 'text'],
    ['Selection run', 'Algorithm version', text(m.algorithmVersion), null, 'text'],
    ['Methodology', 'Selection rationale', text(m.selectionRationale), null, 'text'],
    ['Methodology', 'Exclusion policy', text(m.exclusionPolicy), null, 'text'],
    ['Methodology', 'Limitations', text(m.limitations), null, 'text'],
    ['Methodology', 'Outstanding warnings', Array.isArray(m.outstandingWarnings) && m.outstandingWarnings.length > 0 ? (m.outstandingWarnings as string[]).join('; ') : 'None recorded', null, 'text'],
  );
  for (const row of model.populationSummary.filter((r) => r.summaryType === 'category')) {
    rows.push(['Category selection', `${row.label} — selected count`, row.selectedItems, null, 'count']);
    rows.push(['Category selection', `${row.label} — selected value`, row.selectedAmount, null, 'amount']);
  }
  const mus = m.musDerivation as JsonObject | null | undefined;
  if (mus) {
    rows.push(['Monetary-unit sampling', 'Specific materiality for this section', text(mus.specificMateriality), null, 'amount']);
    for (const f of (mus.assertionFactors as JsonObject[] | undefined) ?? []) {
      rows.push(['Monetary-unit sampling', text(f.label) ?? '', text(f.workings), text(f.note), 'text']);
    }
    rows.push(
      ['Monetary-unit sampling', 'Overall risk factor', text(mus.overallRiskFactor), null, 'text'],
      ['Monetary-unit sampling', 'Population sampled', text(mus.populationAmount), null, 'amount'],
      ['Monetary-unit sampling', 'Sampling interval', text(mus.samplingInterval), null, 'amount'],
      ['Monetary-unit sampling', 'Derived sample size', typeof mus.sampleSize === 'number' ? mus.sampleSize : text(mus.sampleSize), null, 'count'],
    );
    if (mus.minimumOne) rows.push(['Monetary-unit sampling', 'Minimum-one rule', text(mus.minimumOne), null, 'text']);
    rows.push(
      ['Monetary-unit sampling', 'Engine version', text(mus.engineVersion), null, 'text'],
      ['Monetary-unit sampling', 'Risk-factor policy', text(mus.policyVersion), null, 'text'],
    );
  } else {
    rows.push(['Selection method', 'Monetary-unit sampling', 'Not used', null, 'text']);
  }
  rows.push(
    ['Reconciliation', 'Selected row count', 'OK', null, 'text'],
    ['Reconciliation', 'Selected amount', 'OK', null, 'text'],
    ['Workbook control', 'Testing columns', 'Blank', null, 'text'],
    ['Workbook control', 'Formula cells', 'None generated', null, 'text'],
    ['Workbook control', 'Generated at', model.generatedAt, null, 'dateTime'],
  );
  return rows;
}

function readableMethod(method: string, purpose: string | null): string {
  if (method === 'entire_population') return 'Entire population selected';
  if (method === 'material_entries_only') return 'Only material entries';
  if (purpose === 'cash-and-bank') return 'Normal process: material entries plus MUS on the remaining population';
  return method;
}

function addMemoSheet(workbook: ExcelJS.Workbook, model: SideModel, name: string): void {
  const rows = memoRows(model);
  const sheet = addListSheet(workbook, {
    name,
    title: 'Ledvik Sample Planner — Selection Memo',
    subtitle: runSubtitle(model),
    columns: [
      { heading: 'Area', width: 22 },
      { heading: 'Field', width: 28 },
      { heading: 'Authoritative value', width: 52 },
      { heading: 'Review note', width: 56 },
    ],
    rows: rows.map(([area, field, , note]) => [area, field, null, note]),
  });
  rows.forEach(([, field, value, , kind], i) => writeCell(sheet.getRow(5 + i).getCell(3), kind, value, field));
  const stamp = rows.findIndex(([area, field]) => area === 'Workbook control' && field === 'Generated at');
  timeCells(workbook).push({ sheet, address: sheet.getRow(5 + stamp).getCell(3).address });
}

// The cells of each workbook built here that print the time it was generated at.
const printedTimes = new WeakMap<ExcelJS.Workbook, { sheet: ExcelJS.Worksheet; address: string }[]>();

function timeCells(workbook: ExcelJS.Workbook): { sheet: ExcelJS.Worksheet; address: string }[] {
  let cells = printedTimes.get(workbook);
  if (!cells) printedTimes.set(workbook, (cells = []));
  return cells;
}

/**
 * Where a workbook built here prints the time it was generated at, besides
 * its properties (created and modified): each cell, by its sheet.
 */
export function generatedAtCells(workbook: ExcelJS.Workbook): readonly { sheet: ExcelJS.Worksheet; address: string }[] {
  return printedTimes.get(workbook) ?? [];
}

function addSideSheets(workbook: ExcelJS.Workbook, model: SideModel, prefix: string): void {
  const subtitle = runSubtitle(model);
  addMemoSheet(workbook, model, `${prefix}Selection Memo`);
  addListSheet(workbook, {
    name: `${prefix}Population Summary`,
    title: 'Population Summary',
    subtitle,
    columns: [
      { heading: 'Summary type', width: 16 },
      { heading: 'Category / stratum', width: 30 },
      { heading: 'Population items', width: 16, kind: 'count' },
      { heading: 'Population amount', width: 20, kind: 'amount' },
      { heading: 'Eligible items', width: 16, kind: 'count' },
      { heading: 'Eligible amount', width: 20, kind: 'amount' },
      { heading: 'Excluded items', width: 16, kind: 'count' },
      { heading: 'Excluded amount', width: 20, kind: 'amount' },
      { heading: 'Blocked items', width: 16, kind: 'count' },
      { heading: 'Blocked amount', width: 20, kind: 'amount' },
      { heading: 'Selected items', width: 16, kind: 'count' },
      { heading: 'Selected amount', width: 20, kind: 'amount' },
      { heading: 'Currency', width: 12 },
      { heading: 'Notes', width: 44 },
    ],
    rows: model.populationSummary.map((r) => [
      r.summaryType,
      r.label,
      r.populationItems,
      r.populationAmount,
      r.eligibleItems,
      r.eligibleAmount,
      r.excludedItems,
      r.excludedAmount,
      r.blockedItems,
      r.blockedAmount,
      r.selectedItems,
      r.selectedAmount,
      String(model.project.currency ?? ''),
      r.notes,
    ]),
    decorate: (sheet) => {
      const overall = sheet.getRow(5);
      overall.eachCell({ includeEmpty: true }, (cell) => {
        cell.style = { ...cell.style, font: { ...cell.font, bold: true }, fill: { type: 'pattern', pattern: 'solid', fgColor: { argb: lightTeal } } };
      });
    },
  });
  addListSheet(workbook, {
    name: `${prefix}Selected Items`,
    title: 'Selected Items',
    subtitle,
    columns: [
      { heading: 'Sample reference', width: 16 },
      { heading: 'Transaction date', width: 14, kind: 'date' },
      { heading: 'Reference', width: 16 },
      { heading: 'Description', width: 36 },
      { heading: 'Account', width: 14 },
      { heading: 'Amount', width: 16, kind: 'amount' },
      { heading: 'Currency', width: 10 },
      { heading: 'Selection method', width: 16 },
      { heading: 'Stratum', width: 14 },
      { heading: 'Selection category', width: 20 },
      { heading: 'Selection reason / triggered risk rules', width: 44 },
      { heading: 'Manual selection reason', width: 24 },
      ...testingHeadings.map((heading) => ({ heading, width: 18 })),
      { heading: 'Selection order', width: 10, kind: 'count' as const },
      { heading: 'Selected item ID', width: 24 },
      { heading: 'Population item ID', width: 20 },
      { heading: 'Source workbook', width: 22 },
      { heading: 'Source worksheet', width: 16 },
      { heading: 'Source row', width: 10, kind: 'count' as const },
      { heading: 'Source row ID', width: 18 },
      { heading: 'Underlying line count', width: 12, kind: 'count' as const },
    ],
    rows: model.selectedItems.map((item) => {
      const reasons = [...item.selectionReasons];
      if (item.overlappingRuleIds.length > 0) reasons.push(`Triggered risk rules: ${item.overlappingRuleIds.join('; ')}`);
      return [
        item.sampleReference,
        item.transactionDate,
        item.reference,
        item.description,
        item.account,
        item.amount,
        item.currency,
        item.selectionMethod,
        item.stratum,
        escapeCellList(item.categories),
        escapeCellList(reasons),
        item.manualReason,
        ...testingHeadings.map(() => null),
        item.selectionOrder,
        item.selectedItemId,
        item.populationItemId,
        ...sourceCells(item.source),
        item.underlyingLineCount,
      ];
    }),
    decorate: (sheet) => {
      sheet.views = [{ state: 'frozen', xSplit: 1, ySplit: 4, showGridLines: false }];
      sheet.pageSetup.printTitlesColumn = 'A:A';
      for (let c = 13; c <= 23; c++) {
        sheet.getRow(4).getCell(c).fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: navy } };
        for (let r = 5; r < 5 + model.selectedItems.length; r++) {
          const cell = sheet.getRow(r).getCell(c);
          cell.style = { ...cell.style, fill: testingFill };
        }
      }
    },
  });
  const csv = model.underlyingLines.some((l) => (l.source.csvRecords ?? []).length > 0);
  addListSheet(workbook, {
    name: `${prefix}Underlying Lines`,
    title: 'Underlying Lines',
    subtitle,
    columns: [
      { heading: 'Selected item ID', width: 24 },
      { heading: 'Population item ID', width: 20 },
      { heading: 'Line ID', width: 20 },
      { heading: 'Amount', width: 16, kind: 'amount' },
      { heading: 'Currency', width: 10 },
      { heading: 'Transaction date', width: 14, kind: 'date' },
      { heading: 'Account', width: 14 },
      { heading: 'Reference', width: 16 },
      { heading: 'Description', width: 36 },
      { heading: 'Categories', width: 20 },
      { heading: 'Overlapping rule IDs', width: 20 },
      { heading: 'Reasons', width: 44 },
      { heading: 'Source workbook', width: 22 },
      { heading: 'Source worksheet', width: 16 },
      { heading: 'Source row', width: 10, kind: 'count' },
      { heading: 'Source row ID', width: 18 },
      { heading: 'Original workbook fingerprint', width: 30 },
      { heading: 'Continuation rows', width: 16 },
      ...(csv ? [{ heading: 'CSV record line/byte spans', width: 30 }] : []),
    ],
    rows: model.underlyingLines.map((line) => [
      line.selectedItemId,
      line.populationItemId,
      line.lineId,
      line.amount,
      line.currency,
      line.transactionDate,
      line.account,
      line.reference,
      line.description,
      escapeCellList(line.categories),
      escapeCellList(line.overlappingRuleIds),
      escapeCellList(line.reasons),
      ...sourceCells(line.source),
      line.source.workbookFingerprint,
      line.source.continuationRows.join(', '),
      ...(csv ? [line.source.csvRecords && line.source.csvRecords.length > 0 ? JSON.stringify(line.source.csvRecords) : null] : []),
    ]),
  });
  addListSheet(workbook, {
    name: `${prefix}Risk Rules and Matches`,
    title: 'Risk Rules and Matches',
    subtitle,
    columns: [
      'Rule ID',
      'Rule name',
      'Category',
      'Risk level',
      'Rule type',
      'Rule definition',
      'User methodology',
      'Match reason',
      'Population item ID',
      'Selected',
      'Overlapping rule IDs',
      ...sourceHeadings,
    ].map((heading) => ({ heading, kind: heading === 'Source row' ? ('count' as const) : ('text' as const) })),
    rows: model.riskRulesAndMatches.map((r) => [
      ...['ruleId', 'ruleName', 'category', 'riskLevel', 'ruleType', 'ruleDefinition', 'userMethodology', 'matchReason', 'populationItemId'].map((k) =>
        textOf(r[k]),
      ),
      r.selected ? 'Yes' : 'No',
      escapeCellList(r.overlappingRuleIds as string[] | undefined),
      ...sourceCells(r.source as SourcePosition | undefined),
    ]),
    keepsLaterRows: true,
  });
}

function textOf(value: unknown): string | null {
  if (value === null || value === undefined) return null;
  return typeof value === 'string' ? value : JSON.stringify(value);
}

function addSharedSheets(workbook: ExcelJS.Workbook, model: SideModel): void {
  const subtitle = runSubtitle(model);
  const sourced = (headings: string[], kinds: Record<string, ColumnKind> = {}) =>
    [...headings, ...sourceHeadings].map((heading) => ({ heading, kind: heading === 'Source row' ? ('count' as const) : (kinds[heading] ?? 'text') }));
  addListSheet(workbook, {
    name: 'Mapping and Import Issues',
    title: 'Mapping and Import Issues',
    subtitle,
    columns: sourced(['Issue ID', 'Severity', 'Issue type', 'Source heading', 'Mapped field', 'User decision', 'Resolution status', 'Message']),
    // A ledger's import raises an issue for many of its rows: each row made as one array.
    rows: model.mappingAndImportIssues.map((r) =>
      sourceCellsInto(
        [textOf(r.issueId), textOf(r.severity), textOf(r.issueType), textOf(r.sourceHeading), textOf(r.mappedField), textOf(r.userDecision), textOf(r.resolutionStatus), textOf(r.message), null, null, null, null],
        8,
        r.source as SourcePosition | undefined,
      ),
    ),
    keepsLaterRows: true,
  });
  addListSheet(workbook, {
    name: 'Exclusions and Blocked Rows',
    title: 'Exclusions and Blocked Rows',
    subtitle,
    columns: sourced(
      ['Population item ID', 'State', 'Reason code', 'Reason', 'Amount', 'Currency', 'Transaction date', 'Account', 'Reference', 'Description', 'Categories', 'Matched rule IDs'],
      { Amount: 'amount', 'Transaction date': 'date' },
    ),
    rows: model.exclusionsAndBlockedRows.map((r) => [
      ...['populationItemId', 'state', 'reasonCode', 'reason', 'amount', 'currency', 'transactionDate', 'account', 'reference', 'description'].map((k) => textOf(r[k])),
      escapeCellList(r.categories as string[] | undefined),
      escapeCellList(r.matchedRuleIds as string[] | undefined),
      ...sourceCells(r.source as SourcePosition | undefined),
    ]),
  });
  addListSheet(workbook, {
    name: 'Selection Run Audit Trail',
    title: 'Selection Run Audit Trail',
    subtitle,
    columns: sourced(['Event ID', 'Occurred at', 'Actor', 'Action', 'Run ID', 'Object type', 'Object ID', 'Details'], { 'Occurred at': 'dateTime' }),
    rows: model.selectionRunAuditTrail.map((r) => [
      ...['eventId', 'occurredAt', 'actor', 'action', 'runId', 'objectType', 'objectId', 'details'].map((k) => textOf(r[k])),
      ...sourceCells(r.source as SourcePosition | undefined),
    ]),
  });
}

function addAmountBasisSheet(workbook: ExcelJS.Workbook, models: SideModel[]): void {
  const evidence = models.flatMap((m) => m.qualifiedAmountEvidence ?? []);
  if (evidence.length === 0) return;
  const firstBasis = (evidence[0].sourceAmountBasis ?? {}) as JsonObject;
  const qualifier = String(firstBasis.currencyLabel ?? firstBasis.qualifier ?? '');
  const rows: CellInput[][] = [];
  for (const item of evidence) {
    const basis = (item.sourceAmountBasis ?? {}) as JsonObject;
    const cells = ((item.sourceAmountEvidence as JsonObject | undefined)?.cells ?? []) as JsonObject[];
    const sheetName = textOf(basis.sourceSheet) ?? textOf(item.sourceSheet);
    const units = textOf(basis.units) ?? 'not supplied';
    const shift = typeof basis.columnShift === 'number' ? basis.columnShift : 0;
    for (const cell of cells) {
      rows.push([sheetName, item.sourceRow as number, qualifier, units, shift, textOf(cell.column), textOf(cell.header), textOf(cell.rawText)]);
    }
    rows.push([sheetName, item.sourceRow as number, qualifier, units, null, null, textOf(basis.debitHeader), null]);
    rows.push([sheetName, item.sourceRow as number, qualifier, units, null, null, textOf(basis.creditHeader), null]);
  }
  addListSheet(workbook, {
    name: 'Source amount basis',
    title: 'Source amount basis',
    subtitle: `Selected ${qualifier} amounts as shown. They do not declare functional currency. No conversion was applied. ${runSubtitle(models[0])}`,
    columns: [
      { heading: 'Source sheet', width: 28 },
      { heading: 'Source row', width: 14, kind: 'count' },
      { heading: 'Qualifier', width: 12 },
      { heading: 'Units', width: 16 },
      { heading: 'Column shift', width: 14, kind: 'count' },
      { heading: 'Column', width: 12 },
      { heading: 'Header', width: 28 },
      { heading: 'Raw text', width: 24 },
    ],
    rows,
  });
}

// ---- Source-proof sheets --------------------------------------------------------------------

const excelCellBudget = 32767;
const legacyChunk = 30000;

export const signedNote = 'Complete original signed CSV population. Debit and credit are derived projections.';
export const magnitudeNote =
  'Complete original magnitude/D/C CSV population. Amount is not an original signed value; debit and credit are derived projections.';

/** The rows of the signed-source evidence sheet, refused when one would not fit a cell. */
export function signedSourceRows(population: JsonObject): string[] {
  const basis = (population.signedAmountBasis ?? {}) as JsonObject;
  const convention = basis.convention;
  const signed =
    convention === 'debitPositiveCreditNegative' ||
    (typeof convention === 'object' && convention !== null && 'debitPositiveCreditNegative' in convention);
  const rows = [
    'ledvik.auditSample.v2-signed-source',
    JSON.stringify(basis),
    String(population.sourcePath ?? ''),
    signed ? signedNote : magnitudeNote,
    ...((population.occurrences as unknown[] | undefined) ?? []).map((o) => JSON.stringify(o)),
  ];
  if (rows.some((r) => r.length > excelCellBudget)) throw new Error('Signed source evidence exceeds the Excel cell budget.');
  return rows;
}

function addSignedSourceSheet(workbook: ExcelJS.Workbook, model: SideModel, population: JsonObject): void {
  addListSheet(workbook, {
    name: '_ledvik_signed_source',
    title: 'Signed source evidence',
    subtitle: runSubtitle(model),
    columns: [{ heading: 'Signed source evidence', width: 90 }],
    rows: signedSourceRows(population).map((r) => [r]),
    keepsLaterRows: true,
  });
}

/** Compact JSON with every character from U+007F up written as \uXXXX. */
export function asciiJson(value: unknown): string {
  return JSON.stringify(value).replace(/[\u007f-\uffff]/g, (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`);
}

interface LegacyPosting extends JsonObject {
  row: number;
  date: string;
  reference: string;
  description: string;
  debit: string | null;
  credit: string | null;
  displayedRunning: string;
  unchangedRunningContinuity: boolean;
}

interface LegacyBlock extends JsonObject {
  openingRow: number;
  closingRow: number;
  accountCode: string;
  accountName: string;
  displayedRunningOrientation: number;
  postings: LegacyPosting[];
}

/** The legacy proof's checks before it is written: versions, orientations, row bounds, repeats and cell sizes. */
export function checkLegacyProof(population: JsonObject): void {
  const proof = (population.proof ?? {}) as JsonObject;
  if (population.version !== 1 || proof.version !== 1) throw new Error('Unsupported legacy source proof.');
  const seen = new Set<number>();
  for (const block of (proof.blocks as LegacyBlock[] | undefined) ?? []) {
    if (block.displayedRunningOrientation !== 1 && block.displayedRunningOrientation !== -1) {
      throw new Error('Legacy source proof lost its running orientation.');
    }
    for (const posting of block.postings ?? []) {
      if (!Number.isSafeInteger(posting.row) || posting.row <= block.openingRow || posting.row >= block.closingRow) {
        throw new Error('Legacy source row is outside its account boundaries.');
      }
      if (seen.has(posting.row)) throw new Error('Legacy source proof repeats a physical row.');
      seen.add(posting.row);
      const texts = [block.accountCode, block.accountName, posting.date, posting.reference, posting.description, posting.debit, posting.credit, posting.displayedRunning];
      if (texts.some((t) => typeof t === 'string' && t.length > excelCellBudget)) {
        throw new Error('Legacy readable evidence exceeds the Excel cell budget.');
      }
    }
  }
}

/** The rows of the legacy proof sheet: the schema, then the ASCII JSON cut into cells. */
export function legacyProofRows(population: JsonObject): string[] {
  checkLegacyProof(population);
  const json = asciiJson(population);
  const rows = ['ledvik.auditSample.v3-legacy-alignment'];
  for (let i = 0; i < json.length; i += legacyChunk) rows.push(json.slice(i, i + legacyChunk));
  return rows;
}

export const legacyEvidenceHeadings = [
  'Source row',
  'Account code',
  'Account name',
  'Date',
  'Reference',
  'Description',
  'Original debit',
  'Original credit',
  'Displayed running',
  'Running orientation',
  'Both sides absent',
  'Opening row',
  'Closing row',
];

function addLegacySheets(workbook: ExcelJS.Workbook, population: JsonObject): void {
  const proofRows = legacyProofRows(population);
  const proofSheet = workbook.addWorksheet('_ledvik_legacy_source');
  proofSheet.columns = [{ width: 90 }];
  proofRows.forEach((text, i) => {
    proofSheet.getRow(i + 1).getCell(1).value = text;
  });

  const proof = (population.proof ?? {}) as JsonObject;
  const sheet = workbook.addWorksheet('Legacy Source Evidence', { views: [{ state: 'frozen', ySplit: 6 }] });
  sheet.columns = [12, 18, 30, 14, 22, 45, 22, 22, 22, 18, 18, 14, 14].map((width) => ({ width, style: { numFmt: '@' } }));
  const put = (row: number, values: (string | null)[]) => {
    values.forEach((v, i) => {
      const cell = sheet.getRow(row).getCell(i + 1);
      cell.numFmt = '@';
      if (v !== null) cell.value = escapeCellText(v);
    });
  };
  const letters = (v: unknown) => (Array.isArray(v) ? (v as number[]).map(columnLetters).join(' / ') : '');
  const identity = (population.sourceIdentity ?? {}) as JsonObject;
  put(1, ['Complete original source evidence; absent sides remain absent. Running orientation does not change posting sides.']);
  put(2, ['Original source', String(population.sourcePath ?? '')]);
  put(3, ['SHA-256', String(((identity.sourceDigest ?? {}) as JsonObject).hex ?? '')]);
  put(4, ['Printed debit / credit / running columns', letters(proof.printedAmountColumns)]);
  put(5, ['Physical debit / credit / running columns', letters(proof.physicalAmountColumns)]);
  put(6, legacyEvidenceHeadings);
  sheet.getRow(6).font = { bold: true };
  let row = 7;
  for (const block of (proof.blocks as LegacyBlock[] | undefined) ?? []) {
    for (const posting of block.postings ?? []) {
      put(row++, [
        String(posting.row),
        block.accountCode,
        block.accountName,
        posting.date,
        posting.reference,
        posting.description,
        posting.debit ?? '(absent)',
        posting.credit ?? '(absent)',
        posting.displayedRunning,
        String(block.displayedRunningOrientation),
        posting.unchangedRunningContinuity ? 'Yes' : 'No',
        String(block.openingRow),
        String(block.closingRow),
      ]);
    }
  }
}

// ---- The overview sheets --------------------------------------------------------------------

/** The conclusion that "Start Here" and "Population Completeness" print. */
export function printedConclusion(model: SideModel): string {
  const c = model.completeness;
  const recon = c.recon;
  if (!recon) return conclusionNoRecon;
  if (!recon.reconciles && recon.exception) return exceptionConclusion;
  const opening = recon.basis === 'opening_plus_movement';
  const agrees = (a: CompletenessAccountRow) =>
    (a.outcome === 'Agrees' || a.outcome === 'No postings — no movement') &&
    a.trialBalance !== null &&
    a.ledgerMovement !== null &&
    a.difference !== null &&
    (!opening || a.expectedClosing !== undefined) &&
    figuresEqual(a.difference, '0');
  if (!recon.reconciles || c.accounts.length === 0 || !c.accounts.every(agrees)) return conclusionNotEstablished;
  return c.populationConclusion || conclusionNotVerified;
}

function completeConclusion(text: string): boolean {
  return text === conclusionComplete || text.startsWith('Every group has a verified');
}

function addStartHere(workbook: ExcelJS.Workbook, model: SideModel): void {
  const sheet = workbook.addWorksheet('Start Here', {
    views: [{ state: 'frozen', ySplit: 3, showGridLines: false }],
    properties: { tabColor: { argb: teal } },
  });
  sheet.columns = [{ width: 46 }, { width: 74 }];
  banner(sheet, 2, null, null);
  let row = 4;
  const heading = (text: string) => {
    const cell = sheet.getRow(row).getCell(1);
    cell.value = text;
    cell.font = { bold: true, size: 12 };
    for (const c of [1, 2]) sheet.getRow(row).getCell(c).fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: lightTeal } };
    row++;
  };
  const note = (text: string) => {
    sheet.mergeCells(row, 1, row, 2);
    const cell = sheet.getRow(row).getCell(1);
    cell.value = escapeCellText(text);
    cell.font = { italic: true };
    cell.alignment = { wrapText: true, vertical: 'top' };
    row++;
  };
  const pair = (label: string, value: CellInput, kind: ColumnKind = 'text') => {
    sheet.getRow(row).getCell(1).value = label;
    writeCell(sheet.getRow(row).getCell(2), kind, value, label);
    row++;
  };
  const s = model.plainSummary;
  const expenses = model.project.purpose === 'operating-expenses';
  heading('What this file is');
  note(
    'This page is the cover of the selection working paper. It says in plain words whose books were sampled, what was in the population, how the entries were picked and whether the population was shown to be complete. The sheets behind it hold the detail.',
  );
  note(
    'The file records which ledger entries were picked and exactly why, with the seed, the fingerprints and the source row of every line, so that somebody else can repeat the selection and reach the same items. Every value is a constant: the workbook holds no formula.',
  );
  const scope = model.completeness.sectionScope;
  if (scope) {
    heading('PPE account scope');
    pair('Full reconciliation accounts', scope.reconciliationAccountCodes.join(', '));
    pair('Eligible sampling accounts', scope.samplingAccountCodes.join(', '));
    if (scope.tbOnlyAccountCodes.length > 0) pair('Reviewed TB-only accounts', scope.tbOnlyAccountCodes.join(', '));
    note(scope.sourceCoverage);
  }
  const exception = model.completeness.recon?.exception;
  if (exception) {
    heading('Reconciliation exception');
    note(exceptionNote);
    note(exceptionSentence(exception));
  }
  heading('Whose books, and which part of them');
  pair('Client', s.entityName);
  pair('Financial year end', s.financialYearEnd, 'date');
  pair('Section tested', s.accountOrCycle);
  pair('What we were testing for', s.auditObjective);
  pair('Prepared by', s.preparer);
  pair('Reviewed by', s.reviewer ?? 'Not recorded');
  pair('Sample fixed on', s.finalisedAt, 'dateTime');
  heading('What was in front of us');
  pair('Entries in this section', s.populationItems, 'count');
  pair('Their total value', s.populationAmount, 'amount');
  heading(expenses ? 'Material entries selected in full for testing' : 'The big ones, tested in full rather than sampled');
  if (s.materialTestApplied && s.performanceMateriality !== null) {
    note(
      expenses
        ? 'Every entry whose absolute value reaches performance materiality is selected for testing in full. These entries were taken out of the pool before the method drew its sample, so they are not part of the sampled population.'
        : 'Every entry whose absolute value reaches performance materiality is tested in full rather than sampled. These entries were taken out of the pool before the method drew its sample, so they are not part of the sampled population.',
    );
    pair('An entry counts as big at', s.performanceMateriality, 'amount');
    pair('How many were that big', s.materialItems, 'count');
    pair('Their total value', s.materialAmount, 'amount');
  } else {
    note(
      s.materialTestApplied
        ? 'No performance materiality was recorded for this section, so no entry was taken out of the pool to be tested in full.'
        : 'This run predates taking the biggest entries out of the pool: every entry stayed in the population the method drew from.',
    );
  }
  heading('The rest, and how the method drew from it');
  pair('Entries left in the pool', s.sampledFromItems, 'count');
  pair('Their total value', s.sampledFromAmount, 'amount');
  pair('How they were picked', s.method);
  if (s.samplingInterval !== null) {
    note(
      'The entries left in the pool were sampled by monetary unit sampling: every cent of the pool had the same chance of being picked, and one cent was picked in every sampling interval from a random start. The entry holding a picked cent is selected, so larger entries are more likely to be picked, and an entry at least as large as the interval is always picked.',
    );
    pair('One entry picked every', roundedToCents(s.samplingInterval), 'amount');
  }
  heading(expenses ? 'What was selected for testing' : 'What is being tested');
  pair('Entries selected in total', s.selectedItems, 'count');
  pair('Their total value', s.selectedAmount, 'amount');
  if (s.coveragePercent !== null && isCanonicalDecimal(s.coveragePercent)) {
    const cell = sheet.getRow(row).getCell(2);
    sheet.getRow(row).getCell(1).value = 'Share of the section by value';
    cell.value = Number(s.coveragePercent) / 100;
    cell.numFmt = '0.0000%';
    row++;
  } else {
    pair('Share of the section by value', s.coveragePercent === null ? null : `${s.coveragePercent}%`);
  }
  heading('Population completeness conclusion');
  const conclusion = printedConclusion(model);
  const conclusionCell = sheet.getRow(row).getCell(1);
  sheet.mergeCells(row, 1, row, 2);
  conclusionCell.value = conclusion;
  conclusionCell.font = { bold: true };
  conclusionCell.alignment = { wrapText: true };
  conclusionCell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: completeConclusion(conclusion) ? lightTeal : lightBlue } };
  row++;
  note(
    'A sample only says something about the population it was drawn from. If entries were missing from the ledger extract, no sample of it could find them, so the extract is first agreed, account by account, to the trial balance.',
  );
  const recon = model.completeness.recon;
  if (!recon) {
    pair('Agreed to the trial balance?', 'NO TIE-OUT WAS RECORDED');
    note(
      'No trial-balance reconciliation was saved for this selection, so nothing here shows that the ledger extract holds every entry of the section. Reconcile the section to the trial balance before relying on the sample.',
    );
  } else {
    pair(
      'Agreed to the trial balance?',
      completeConclusion(conclusion) ? 'Yes, every account agrees' : recon.exception ? 'No — sampled under a documented below-CT exception' : 'Not established for this selection',
    );
    const opening = recon.basis === 'opening_plus_movement';
    pair('Compared on', opening ? basisOpening : basisMovement);
    pair(opening ? 'Closing balance' : 'Trial balance', recon.trialBalanceTotal, 'amount');
    if (opening) pair('Opening balance', recon.openingBalanceTotal, 'amount');
    pair('What the ledger moved', recon.ledgerMovementTotal, 'amount');
    if (opening) pair('Opening plus what the ledger moved', recon.expectedClosingTotal, 'amount');
    pair('Difference', recon.differenceTotal, 'amount');
    const quiet = model.completeness.accounts.filter((a) => a.outcome === 'No postings — no movement').map((a) => a.accountCode);
    if (quiet.length > 0) {
      note(
        `No postings in the ledger and no movement on the trial balance, so these accounts agree at nil: ${quiet.join(', ')}.`,
      );
    }
    const blank = model.completeness.accounts.filter((a) => a.openingBlankReadAsNil).map((a) => a.accountCode);
    if (blank.length > 0) {
      note(`The opening balance was blank on the trial balance and was read as nil for: ${blank.join(', ')}.`);
    }
    pair('Tied to', `${recon.sourceFile} (sheet ${recon.sheetName})`);
    pair('Tied by', `${recon.actor} on ${recon.reconciledAt}`);
    if (recon.measure) pair('Selected trial-balance measure', recon.measure);
  }
  heading('Control total on the import');
  pair('Control total', s.controlTotalStatement);
  note(scopeStatementOpinion);
  note(scopeStatementRetainedEarnings);
  note(
    'A sample drawn from the recorded ledger cannot find transactions that were never recorded. Completeness of the recorded population is a separate procedure; the auditor records it below.',
  );
  pair("Auditor's note on recorded completeness", s.completenessDescription ?? 'Not recorded');
  heading('Where to check each of these');
  const where: [string, string][] = [
    ['Population Completeness', 'The trial-balance tie-out, account by account.'],
    ['Selection Memo', 'The facts, fingerprints and method that pin this run.'],
    ['Population Summary', 'What was in the population, excluded, blocked and selected.'],
    ['Selected Items', 'The items to test, with the blank testing columns.'],
    ['Underlying Lines', 'Every ledger line behind each selected item.'],
    ['Risk Rules and Matches', 'Each risk rule that matched an item.'],
    ['Mapping and Import Issues', 'How the ledger was read, and what was raised.'],
    ['Exclusions and Blocked Rows', 'The rows that were not admitted, and why.'],
    ['Selection Run Audit Trail', 'The project history behind this run.'],
  ];
  for (const [name, description] of where) pair(name, description);
  heading('What this file does not do');
  note(
    "Every threshold, score and sample-size input came from the auditor or the firm's methodology; Ledvik applied them and recorded the result. A risk flag is an indicator, not proof of misstatement, and this file expresses no audit conclusion: the testing columns of the Selected Items sheet are left blank for the auditor's work.",
  );
  sheet.pageSetup = {
    orientation: 'portrait',
    paperSize: 9,
    fitToPage: true,
    fitToWidth: 1,
    fitToHeight: 0,
    printTitlesRow: '1:3',
    printTitlesColumn: 'A:A',
    printArea: `A1:B${row - 1}`,
  };
  sheet.headerFooter = { oddFooter: footer };
}

function roundedToCents(text: string): string {
  const parsed = parseDecimal(text);
  return parsed ? decimalText(roundHalfAwayFromZero(parsed, 2)) : text;
}

export const exceptionNote =
  'Sampling proceeded with a user-documented GL-to-TB reconciliation exception. The sources did not agree exactly. See the reconciliation exception record.';

/** The sentence that sums up an accepted reconciliation exception on the cover. */
export function exceptionSentence(exception: JsonObject): string {
  const t = (k: string) => textOf(exception[k]) ?? '';
  return `Absolute unresolved differences R ${t('absoluteGuard')} (signed net R ${t('netResidual')}) were below the clearly-trivial threshold of R ${t('clearlyTrivial')}. Accepted by ${t('acceptedBy')} on ${t('acceptedAt')}. The full record, account by account, is on the Population Completeness sheet.`;
}

function addCompletenessSheet(workbook: ExcelJS.Workbook, model: SideModel): void {
  const recon = model.completeness.recon;
  const opening = recon?.basis === 'opening_plus_movement';
  const headings = [
    'Account',
    'Account name',
    opening ? 'Closing balance (trial balance)' : 'Current trial balance',
    opening ? 'Opening balance (prior year)' : 'Prior trial balance',
    'Ledger moved',
    ...(opening ? ['Expected closing (opening + moved)'] : []),
    opening ? 'Difference (closing less expected)' : 'Difference',
    'Outcome',
    'Material debits',
    'Material credits',
    'Non-material debits',
    'Non-material credits',
    'Sampled from (Dr less Cr)',
  ];
  const amountHeadings = new Set(headings.filter((h) => h !== 'Account' && h !== 'Account name' && h !== 'Outcome'));
  const accounts = sortAccountRows(model.completeness.accounts);
  const rows: CellInput[][] = accounts.map((a) => [
    a.accountCode,
    a.accountName,
    a.trialBalance,
    a.priorBalance,
    a.ledgerMovement,
    ...(opening ? [a.expectedClosing ?? null] : []),
    a.difference,
    a.openingBlankReadAsNil ? `${a.outcome} · Opening blank on the trial balance — read as nil` : a.outcome,
    a.materialDebits,
    a.materialCredits,
    a.nonMaterialDebits,
    a.nonMaterialCredits,
    a.populationNet,
  ]);
  const conclusion = printedConclusion(model);
  const sheet = addListSheet(workbook, {
    name: 'Population Completeness',
    title: 'Population Completeness',
    subtitle: runSubtitle(model),
    tab: teal,
    columns: headings.map((heading) => ({ heading, width: heading === 'Account name' ? 30 : 18, kind: amountHeadings.has(heading) ? 'amount' : 'text' })),
    rows,
  });
  const width = headings.length;
  sheet.mergeCells(3, 1, 3, width);
  const top = sheet.getRow(3);
  top.height = 130;
  const tie = recon
    ? ` Tied to ${recon.sourceFile} (sheet ${recon.sheetName}) by ${recon.actor} on ${recon.reconciledAt}.`
    : ' NO TRIAL BALANCE TIE-OUT WAS RECORDED FOR THIS SECTION.';
  const lines = [
    'Population completeness conclusion',
    `${conclusion} Financial year end: ${model.plainSummary.financialYearEnd}.${tie}`,
    ...(recon ? [opening ? basisOpening : basisMovement] : []),
    scopeStatementOpinion,
    scopeStatementRetainedEarnings,
  ];
  top.getCell(1).value = lines.join('\n');
  top.getCell(1).font = { bold: true, color: { argb: 'FFFFFFFF' } };
  top.getCell(1).alignment = { wrapText: true, vertical: 'top' };
  top.getCell(1).fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: completeConclusion(conclusion) ? teal : red } };
  let r = 5 + rows.length;
  const total = sheet.getRow(r);
  const priors = accounts.map((a) => a.priorBalance);
  const totalValues: CellInput[] = [
    'Total for the accounts tested',
    null,
    recon?.trialBalanceTotal,
    priors.every((p) => p !== null) && priors.length > 0 ? sumDecimals(priors as string[]) : null,
    recon?.ledgerMovementTotal,
    ...(opening ? [recon?.expectedClosingTotal] : []),
    recon?.differenceTotal,
    recon ? (recon.reconciles ? 'Agrees' : 'Does not agree') : 'No tie-out',
  ];
  totalValues.forEach((v, i) => {
    const cell = total.getCell(i + 1);
    writeCell(cell, amountHeadings.has(headings[i]) ? 'amount' : 'text', v, headings[i]);
    cell.font = { bold: true };
    cell.border = { top: { style: 'thin', color: { argb: navy } }, bottom: { style: 'double', color: { argb: navy } } };
  });
  r += 2;
  sheet.mergeCells(r, 1, r, width);
  sheet.getRow(r).getCell(1).value = 'From the trial balance down to what was sampled';
  sheet.getRow(r).getCell(1).font = { bold: true };
  r++;
  const sampled = sumDecimals(accounts.map((a) => a.populationNet));
  const bridge: [string, CellInput][] = [
    [opening ? 'Trial balance closing balance for these accounts' : 'Trial balance for these accounts', recon?.trialBalanceTotal],
    ...(opening ? ([['Less the opening balance (prior-year closing)', recon?.openingBalanceTotal ? negate(recon.openingBalanceTotal) : null]] as [string, CellInput][]) : []),
    ['What the ledger moved (the whole import)', recon?.ledgerMovementTotal],
    ['Less rows excluded, structurally or by decision', negate(model.completeness.bridge.excludedAmount)],
    ['Less rows that could not be read', negate(model.completeness.bridge.blockedAmount)],
    ['Left to sample from (Dr less Cr)', sampled],
  ];
  for (const [label, value] of bridge) {
    sheet.mergeCells(r, 1, r, 2);
    sheet.getRow(r).getCell(1).value = label;
    writeCell(sheet.getRow(r).getCell(3), 'amount', value, label);
    r++;
  }
  // A record row: its label over A and B, its value over C to the last column.
  const record = (label: string, value: CellInput, kind: ColumnKind = 'text') => {
    sheet.mergeCells(r, 1, r, 2);
    sheet.getRow(r).getCell(1).value = label;
    sheet.getRow(r).getCell(1).font = { bold: true };
    if (width > 3) sheet.mergeCells(r, 3, r, width);
    const cell = sheet.getRow(r).getCell(3);
    writeCell(cell, kind, value, label);
    cell.alignment = { ...(cell.alignment ?? {}), wrapText: true, vertical: 'top' };
    r++;
  };
  const scope = model.completeness.sectionScope;
  if (scope) {
    r++;
    record('Full reconciliation accounts', scope.reconciliationAccountCodes.join(', '));
    record('Eligible sampling accounts', scope.samplingAccountCodes.join(', '));
    record('Reviewed TB-only accounts', scope.tbOnlyAccountCodes.length > 0 ? scope.tbOnlyAccountCodes.join(', ') : 'None');
    record('Source coverage', scope.sourceCoverage);
  }
  const exception = recon?.exception;
  if (exception) {
    const t = (k: string) => textOf(exception[k]);
    r++;
    sheet.mergeCells(r, 1, r, width);
    const title = sheet.getRow(r).getCell(1);
    title.value = 'Reconciliation exception record';
    title.font = { bold: true, color: { argb: red } };
    r++;
    sheet.mergeCells(r, 1, r, width);
    sheet.getRow(r).getCell(1).value = exceptionNote;
    sheet.getRow(r).getCell(1).alignment = { wrapText: true, vertical: 'top' };
    r++;
    const codes = Array.isArray(exception.scopeAccountCodes) ? (exception.scopeAccountCodes as string[]).join(', ') : t('scopeAccountCodes');
    record('Accepted by (recorded name, not a verified identity)', t('acceptedBy'));
    record('Accepted at', t('acceptedAt'));
    record('Policy version', t('policyVersion'));
    record('Clearly-trivial threshold at acceptance', t('clearlyTrivial'), 'amount');
    record('Absolute unresolved differences (the guard)', t('absoluteGuard'), 'amount');
    record('Signed net difference', t('netResidual'), 'amount');
    record('Performance / overall materiality at acceptance', `${t('performanceMateriality') ?? ''} / ${t('overallMateriality') ?? ''}`);
    record('Sign convention', t('signConvention'));
    record('Accounts in scope', codes);
    record('Trial balance source', `${t('sourceFile') ?? ''} (sheet ${t('sheetName') ?? ''})`);
    record('Trial-balance measure', t('trialBalanceMeasure') ?? 'Not recorded');
    record('Period end', t('periodEnd'));
    record('What was investigated', t('investigation'));
    record('Cause, if established', t('cause') ? t('cause') : 'Not established');
    record('What remains unknown', t('unresolved'));
    record('Supporting evidence reference', t('evidenceReference'));
    record('Why the population remains suitable', t('suitability'));
    record(
      'User confirmation',
      exception.confirmedNotMoreThanTrivial === true
        ? 'The user confirmed that the unresolved differences are not more than clearly trivial.'
        : 'Not confirmed',
    );
    record('Status', recon?.reconciles ? 'Recorded; the reconciliation now agrees' : 'Accepted: sampling proceeded under this exception');
    r++;
    const residualHeadings = ['Account', 'Account name', opening ? 'Closing balance' : 'Trial balance', ...(opening ? ['Opening balance'] : []), 'Ledger moved', 'Difference'];
    residualHeadings.forEach((heading, i) => {
      const cell = sheet.getRow(r).getCell(i + 1);
      cell.value = heading;
      cell.font = { bold: true, color: { argb: 'FFFFFFFF' } };
      cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: teal } };
    });
    r++;
    for (const value of Array.isArray(exception.residuals) ? (exception.residuals as JsonObject[]) : []) {
      const cells: [CellInput, ColumnKind][] = [
        [textOf(value.accountCode), 'text'],
        [textOf(value.accountName), 'text'],
        [textOf(value.trialBalance), 'amount'],
        ...(opening ? ([[textOf(value.openingBalance), 'amount']] as [CellInput, ColumnKind][]) : []),
        [textOf(value.ledgerMovement), 'amount'],
        [textOf(value.difference), 'amount'],
      ];
      cells.forEach(([v, kind], i) => writeCell(sheet.getRow(r).getCell(i + 1), kind, v, residualHeadings[i]));
      r++;
    }
  }
}

function negate(text: string): string {
  if (text.startsWith('-')) return text.slice(1);
  return /^0(\.0*)?$/.test(text) ? text : `-${text}`;
}

// ---- Whole workbooks -----------------------------------------------------------------------

function setProperties(workbook: ExcelJS.Workbook, model: SideModel, paired: { pairId: string } | null): void {
  const when = new Date(Date.parse(model.generatedAt || model.plainSummary.finalisedAt));
  workbook.creator = 'Ledvik Sample Planner';
  workbook.title = `${model.project.projectName} — Audit selection working paper${paired ? ' (paired)' : ''}`;
  workbook.subject = paired ? `Paired audit sample ${paired.pairId}` : `Finalised audit sample ${model.selectionMemo.runId}`;
  workbook.description = paired
    ? 'Formula-free Sample Planner working paper: debit and credit populations side by side.'
    : 'Formula-free Sample Planner working paper with source-row traceability.';
  workbook.company = model.project.entityName;
  workbook.created = when;
  workbook.modified = when;
  workbook.calcProperties = { fullCalcOnLoad: false };
}

/** The single workbook of one finalised side. */
export function buildSelectionWorkbook(model: SideModel): ExcelJS.Workbook {
  checkSideModel(model);
  const workbook = new ExcelJS.Workbook();
  setProperties(workbook, model, null);
  addStartHere(workbook, model);
  addCompletenessSheet(workbook, model);
  addSideSheets(workbook, model, '');
  addSharedSheets(workbook, model);
  addAmountBasisSheet(workbook, [model]);
  if (model.signedSourcePopulation) addSignedSourceSheet(workbook, model, model.signedSourcePopulation);
  if (model.legacyAlignmentPopulation) addLegacySheets(workbook, model.legacyAlignmentPopulation);
  return workbook;
}

export interface PairedSide {
  side: 'Debits' | 'Credits';
  model: SideModel;
  /** For grouped expenses, "G1DR" and the like. */
  expensePrefix?: string;
}

export interface PairedWorkbookInput {
  pairId: string;
  sides: PairedSide[];
  skipped: { side: string; reason: string }[];
  groupedExpenses?: boolean;
}

/** The sheet prefix of a side: its expense prefix, else CR or DR, then " — ". */
export function sidePrefix(side: PairedSide): string {
  return `${side.expensePrefix ?? (side.side === 'Credits' ? 'CR' : 'DR')} — `;
}

/**
 * The paired workbook of a debit and credit pair, or of every group of grouped
 * expenses. `json` compares the sides' source populations (one comparer may
 * serve the workbook and its packet).
 */
export function buildPairedWorkbook(input: PairedWorkbookInput, json = new JsonComparer()): ExcelJS.Workbook {
  if (input.sides.length === 0) throw new Error('A paired export needs at least one finalised side.');
  for (const side of input.sides) checkSideModel(side.model);
  const first = input.sides[0].model;
  for (const side of input.sides) {
    if (!json.same(side.model.legacyAlignmentPopulation, first.legacyAlignmentPopulation)) {
      throw new Error('Paired legacy source evidence disagrees.');
    }
    if (!json.same(side.model.signedSourcePopulation, first.signedSourcePopulation)) {
      throw new Error('Paired signed source evidence disagrees.');
    }
  }
  const overview = mergedOverview(input);
  const workbook = new ExcelJS.Workbook();
  setProperties(workbook, first, { pairId: input.pairId });
  addStartHere(workbook, overview);
  addCompletenessSheet(workbook, overview);
  addPairedOverview(workbook, input, overview);
  for (const side of input.sides) addSideSheets(workbook, side.model, sidePrefix(side));
  const last = input.sides[input.sides.length - 1].model;
  if (last.signedSourcePopulation) addSignedSourceSheet(workbook, last, last.signedSourcePopulation);
  addSharedSheets(workbook, last);
  addAmountBasisSheet(
    workbook,
    input.sides.map((s) => s.model),
  );
  if (last.legacyAlignmentPopulation) addLegacySheets(workbook, last.legacyAlignmentPopulation);
  return workbook;
}

function latest(a: string, b: string): string {
  return Date.parse(b) > Date.parse(a) ? b : a;
}

function mergedOverview(input: PairedWorkbookInput): SideModel {
  const models = input.sides.map((s) => s.model);
  const first = models[0];
  const sum = (pick: (m: SideModel) => string) => sumDecimals(models.map(pick), 2) ?? '0.00';
  const count = (pick: (m: SideModel) => number) => models.reduce((n, m) => n + pick(m), 0);
  const populationAmount = sum((m) => m.plainSummary.populationAmount);
  const selectedAmount = sum((m) => m.plainSummary.selectedAmount);
  const plainSummary = {
    ...first.plainSummary,
    finalisedAt: models.map((m) => m.plainSummary.finalisedAt).reduce(latest),
    populationItems: count((m) => m.plainSummary.populationItems),
    populationAmount,
    materialTestApplied: models.every((m) => m.plainSummary.materialTestApplied),
    materialItems: count((m) => m.plainSummary.materialItems),
    materialAmount: sum((m) => m.plainSummary.materialAmount),
    sampledFromItems: count((m) => m.plainSummary.sampledFromItems),
    sampledFromAmount: sum((m) => m.plainSummary.sampledFromAmount),
    selectedItems: count((m) => m.plainSummary.selectedItems),
    selectedAmount,
    samplingInterval: input.groupedExpenses ? null : (models.map((m) => m.plainSummary.samplingInterval).find((v) => v) ?? null),
    coveragePercent: coverage(selectedAmount, populationAmount),
  };
  const accounts = new Map<string, CompletenessAccountRow>();
  for (const m of models) {
    for (const row of m.completeness.accounts) {
      const seen = accounts.get(row.accountCode);
      if (!seen) {
        accounts.set(row.accountCode, { ...row });
        continue;
      }
      const add = (a: string, b: string) => sumDecimals([a, b]) ?? a;
      seen.materialDebits = add(seen.materialDebits, row.materialDebits);
      seen.materialCredits = add(seen.materialCredits, row.materialCredits);
      seen.nonMaterialDebits = add(seen.nonMaterialDebits, row.nonMaterialDebits);
      seen.nonMaterialCredits = add(seen.nonMaterialCredits, row.nonMaterialCredits);
      seen.populationDebits = add(seen.populationDebits, row.populationDebits);
      seen.populationCredits = add(seen.populationCredits, row.populationCredits);
      seen.populationNet = add(seen.populationNet, row.populationNet);
      if (seen.trialBalance === null) seen.outcome = row.outcome;
      seen.trialBalance ??= row.trialBalance;
      seen.priorBalance ??= row.priorBalance;
      seen.ledgerMovement ??= row.ledgerMovement;
      seen.expectedClosing ??= row.expectedClosing;
      seen.difference ??= row.difference;
      if (row.openingBlankReadAsNil) seen.openingBlankReadAsNil = true;
    }
  }
  const recons = models.map((m) => m.completeness.recon);
  const allComplete = models.every((m) => m.completeness.populationConclusion === conclusionComplete);
  const identical = recons.every((r) => JSON.stringify(r) === JSON.stringify(recons[0]));
  let populationConclusion: string;
  let recon = recons.find((r) => r !== null) ?? null;
  if (input.groupedExpenses) {
    populationConclusion = allComplete
      ? 'Every group has a verified account-by-account reconciliation. Group accounts sum to the selected expense scope.'
      : 'Review each group\'s reconciliation and recorded exceptions. Offsetting account differences do not establish agreement.';
    if (recons.every((r) => r !== null)) {
      const rows = [...accounts.values()];
      const total = (pick: (a: CompletenessAccountRow) => string | null | undefined) => sumDecimals(rows.map((a) => pick(a) ?? '0')) ?? '0';
      recon = {
        ...recons[0]!,
        trialBalanceTotal: total((a) => a.trialBalance),
        ledgerMovementTotal: total((a) => a.ledgerMovement),
        differenceTotal: total((a) => a.difference),
        reconciles: allComplete,
        exception: undefined,
        sourceFile: [...new Set(recons.map((r) => r!.sourceFile))].join('; '),
        actor: "See each group's frozen memo",
        reconciledAt: "See each group's frozen memo",
      };
    }
  } else {
    populationConclusion = allComplete && identical ? first.completeness.populationConclusion : pairedNotVerified;
  }
  return {
    ...first,
    plainSummary,
    completeness: {
      ...first.completeness,
      accounts: sortAccountRows([...accounts.values()]),
      populationConclusion,
      recon,
      bridge: {
        excludedAmount: sum((m) => m.completeness.bridge.excludedAmount),
        blockedAmount: sum((m) => m.completeness.bridge.blockedAmount),
      },
    },
  };
}

function coverage(selected: string, population: string): string | null {
  const toUnits = (t: string) => {
    const m = /^(-?)(\d+)(?:\.(\d+))?$/.exec(t);
    if (!m) return null;
    const f = (m[3] ?? '').padEnd(6, '0').slice(0, 6);
    const v = BigInt(m[2] + f);
    return m[1] ? -v : v;
  };
  const s = toUnits(selected);
  const p = toUnits(population);
  if (s === null || p === null || p === 0n) return null;
  const scaled = (s * 100n * 10000n * 10n) / p; // five decimals, then round half up to four
  const rounded = (scaled + (scaled >= 0n ? 5n : -5n)) / 10n;
  const negative = rounded < 0n;
  const digits = (negative ? -rounded : rounded).toString().padStart(5, '0');
  return `${negative ? '-' : ''}${digits.slice(0, -4)}.${digits.slice(-4)}`;
}

function addPairedOverview(workbook: ExcelJS.Workbook, input: PairedWorkbookInput, overview: SideModel): void {
  const width = 1 + input.sides.length;
  const sheet = workbook.addWorksheet('Paired Run Overview', {
    views: [{ state: 'frozen', ySplit: 3, showGridLines: false }],
    properties: { tabColor: { argb: teal } },
  });
  sheet.columns = [{ width: 34 }, ...input.sides.map(() => ({ width: 44 }))];
  banner(sheet, Math.max(width, 3), 'Paired Run Overview', runSubtitle(input.sides[0].model));
  let row = 4;
  const put = (label: string | null, values: (string | number | null)[] = []) => {
    const r = sheet.getRow(row);
    if (label !== null) {
      r.getCell(1).value = label;
      r.getCell(1).font = { bold: true, color: { argb: navy } };
    }
    values.forEach((v, i) => {
      r.getCell(2 + i).value = typeof v === 'string' ? escapeCellText(v) : v;
    });
    row++;
  };
  if (overview.completeness.recon?.exception) {
    put('Reconciliation exception', [exceptionNote]);
  }
  put('Paired selection run', [input.pairId]);
  put('Entity', [overview.plainSummary.entityName]);
  put('Section', [overview.plainSummary.accountOrCycle]);
  put(null);
  put('', input.sides.map((s) => s.expensePrefix ?? s.side));
  if (input.groupedExpenses) put('Expense group', input.sides.map((s) => s.model.project.projectName));
  put('Run ID', input.sides.map((s) => s.model.selectionMemo.runId));
  put(
    'Selected items',
    input.sides.map((s) => s.model.selectedItems.length),
  );
  put(
    'Finalised at',
    input.sides.map((s) => s.model.plainSummary.finalisedAt),
  );
  for (const skipped of input.skipped) put(`${skipped.side} side not sampled`, [skipped.reason]);
  put(null);
  put('Scope of the conclusion', [scopeStatementOpinion]);
  put(null, [scopeStatementRetainedEarnings]);
  sheet.pageSetup = {
    orientation: 'portrait',
    paperSize: 9,
    fitToPage: true,
    fitToWidth: 1,
    fitToHeight: 0,
    printArea: `A1:${String.fromCharCode(64 + width)}${row - 1}`,
  };
  sheet.headerFooter = { oddFooter: footer };
}

/** The workbook's xlsx bytes. */
export function workbookBytes(workbook: ExcelJS.Workbook): Promise<Uint8Array> {
  return workbookPackageBytes(workbook);
}
