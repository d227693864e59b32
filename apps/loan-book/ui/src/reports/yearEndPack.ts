// The year-end loan workbook pack and, from a single-loan model, the loan
// working paper: the cover and ten report sheets written from the loan report
// model. Every figure comes from the model; every text taken from the store
// goes through safeExcelText.

import ExcelJS from 'exceljs';
import type { Alignment, Borders, Cell, Fill, Font, Row, Workbook, Worksheet } from 'exceljs';
import {
  buildSingleLoanReportModel, buildYearEndReportModel, connectedReviewers, formatDateLong, mergeRateSourcePeriods,
  type ConnectedExposure, type InterestSegment, type LoanReport, type ReportModel, type SegmentRateSource,
} from '@ledvik/ui-shared/loan-model';
import { brandMarkPng128 } from '@ledvik/ui-shared/workbook/brand-mark';
import {
  excelMoney, fitLoanRowHeights, LOAN_PACK_LOGO_PX, mergeRange, moneyFormat, palette, programName, rateFormat, safeExcelText,
  WorkbookRefusal, defaultRowHeight,
} from './excelCells';
import type { LoanStore } from '@ledvik/ui-shared/loan-model';

export type PackModel = ReportModel<ConnectedExposure>;
type Report = LoanReport<ConnectedExposure>;

const statusWord = (status: 'ready' | 'review'): string => (status === 'ready' ? 'Ready for accountant review' : 'Review required');
const columnLetter = (n: number): string => {
  let out = '';
  for (let c = n; c > 0; c = Math.floor((c - 1) / 26)) out = String.fromCharCode(65 + ((c - 1) % 26)) + out;
  return out;
};
const solid = (argb: string): Fill => ({ type: 'pattern', pattern: 'solid', fgColor: { argb } });
const footerText = (text: string): string => text.replace(/&/g, '&&');

// ---- workbook and frame -------------------------------------------------------------

/** The workbook with the loan book's properties: its name as creator, the model's time, full calculation on load. */
export function newLoanWorkbook(generatedAt: string): Workbook {
  const book = new ExcelJS.Workbook();
  const stamp = new Date(generatedAt);
  book.creator = programName;
  book.lastModifiedBy = programName;
  book.created = stamp;
  book.modified = stamp;
  book.calcProperties = { ...book.calcProperties, fullCalcOnLoad: true };
  book.properties = { ...book.properties, date1904: false };
  return book;
}

const logoIds = new WeakMap<Workbook, number>();

/** The brand mark placed at A1, 54 pixels square, just inside the cell; the image is stored once per workbook. */
export function placeLogo(book: Workbook, sheet: Worksheet): void {
  let id = logoIds.get(book);
  if (id === undefined) {
    id = book.addImage({ base64: brandMarkPng128, extension: 'png' });
    logoIds.set(book, id);
  }
  sheet.addImage(id, { tl: { col: 0.12, row: 0.18 }, ext: { width: LOAN_PACK_LOGO_PX, height: LOAN_PACK_LOGO_PX } } as never);
}

function style(cell: Cell, font: Partial<Font>, alignment?: Partial<Alignment>, fill?: string): void {
  cell.font = font;
  if (alignment) cell.alignment = alignment;
  if (fill) cell.fill = solid(fill);
}

interface Column {
  header: string;
  width: number;
  money?: boolean;
}

interface SheetSpec {
  name: string;
  title: string;
  purpose: string;
  assumption: string;
  columns: Column[];
}

const firstDataRow = 15;

/** A report sheet: its frame's name, texts and columns, and what it writes from row 15 on. */
interface ReportSheet {
  spec: SheetSpec;
  write(sheet: Worksheet, model: PackModel): void;
}

function frame(book: Workbook, model: PackModel, spec: SheetSpec): Worksheet {
  const sheet = book.addWorksheet(spec.name, {
    views: [{ state: 'frozen', ySplit: 14, xSplit: 0, showGridLines: false }],
    properties: { defaultRowHeight },
  });
  const last = spec.columns.length;
  spec.columns.forEach((c, i) => {
    const column = sheet.getColumn(i + 1);
    column.width = c.width;
    if (c.money) column.numFmt = moneyFormat;
  });
  placeLogo(book, sheet);
  for (const r of [1, 2, 3]) sheet.getRow(r).height = 20;
  mergeRange(sheet, 1, 2, 1, last);
  const name = sheet.getCell(1, 2);
  name.value = safeExcelText(model.entity.name);
  style(name, { name: 'Aptos Display', bold: true, size: 15, color: { argb: palette.navy } }, { vertical: 'middle' });
  mergeRange(sheet, 2, 2, 2, last);
  const line = sheet.getCell(2, 2);
  line.value = `${programName} \u00b7 ${formatDateLong(model.reportingDate)}`;
  style(line, { size: 10, color: { argb: palette.muted } });
  mergeRange(sheet, 5, 1, 5, last);
  const title = sheet.getCell(5, 1);
  title.value = spec.title;
  style(title, { name: 'Aptos Display', bold: true, size: 13, color: { argb: palette.white } }, { vertical: 'middle' }, palette.navy);
  sheet.getRow(5).height = 28;
  const facts: [string, string][] = [
    ['Purpose', spec.purpose],
    ['Period', `From each verified anchor through ${formatDateLong(model.reportingDate)}`],
    ['Assumption', spec.assumption],
    ['Status', statusWord(model.status)],
    ['Prepared by', `${programName}. This workbook is for review and reperformance; it does not recalculate the balances.`],
  ];
  facts.forEach(([label, value], i) => {
    const r = 7 + i;
    const labelCell = sheet.getCell(r, 1);
    labelCell.value = label;
    style(labelCell, { bold: true, size: 9, color: { argb: palette.muted } }, { vertical: 'top' });
    mergeRange(sheet, r, 2, r, last);
    const valueCell = sheet.getCell(r, 2);
    valueCell.value = value;
    style(valueCell, { size: 9, color: { argb: palette.text } }, { vertical: 'top', wrapText: true });
  });
  headerRow(sheet, 14, spec.columns.map((c) => c.header));
  sheet.pageSetup = {
    ...sheet.pageSetup,
    orientation: 'landscape', paperSize: 9, fitToPage: true, fitToWidth: 1, fitToHeight: 0,
    margins: { left: 0.25, right: 0.25, top: 0.5, bottom: 0.5, header: 0.2, footer: 0.2 },
    printTitlesRow: '1:14',
  };
  sheet.headerFooter = { ...sheet.headerFooter, oddFooter: `&L${footerText(spec.title.toLowerCase())}&CPage &P of &N&R${programName}` };
  return sheet;
}

function headerRow(sheet: Worksheet, r: number, headers: string[]): void {
  const row = sheet.getRow(r);
  row.height = 26;
  headers.forEach((header, i) => {
    const cell = row.getCell(i + 1);
    cell.value = header;
    style(cell, { bold: true, size: 9, color: { argb: palette.white } }, { vertical: 'middle', wrapText: true }, palette.navy);
    cell.border = { bottom: { style: 'medium', color: { argb: palette.teal } } };
  });
}

type Value = string | number | null | { formula: string; result: number };

/** A body row: text colour 9, top-aligned, wrapped, a hair line below; the money cells right-aligned. */
function bodyRow(sheet: Worksheet, r: number, values: Value[], money: readonly number[] = [], fill?: string): Row {
  const row = sheet.getRow(r);
  row.height = Math.max(row.height ?? 0, 20);
  values.forEach((value, i) => {
    const cell = row.getCell(i + 1);
    if (value !== null) cell.value = value as never;
    const isMoney = money.includes(i + 1);
    style(cell, { size: 9, color: { argb: palette.text } }, { vertical: 'top', wrapText: true, ...(isMoney ? { horizontal: 'right' } : {}) }, fill);
    if (isMoney) cell.numFmt = moneyFormat;
    cell.border = { bottom: { style: 'hair', color: { argb: palette.border } } };
  });
  return row;
}

/** A total row: warm fill, bold navy 9, a double navy rule above each cell with a value. */
function totalRow(sheet: Worksheet, r: number, values: Value[], money: readonly number[] = []): Row {
  const row = sheet.getRow(r);
  values.forEach((value, i) => {
    const cell = row.getCell(i + 1);
    if (value !== null) cell.value = value as never;
    style(cell, { bold: true, size: 9, color: { argb: palette.navy } }, undefined, palette.warm);
    if (money.includes(i + 1)) {
      cell.numFmt = moneyFormat;
      cell.alignment = { horizontal: 'right' };
    }
    if (value !== null && value !== '') cell.border = { top: { style: 'double', color: { argb: palette.navy } } } as Partial<Borders>;
  });
  return row;
}

function sectionBand(sheet: Worksheet, r: number, left: number, right: number, text: string): void {
  mergeRange(sheet, r, left, r, right);
  const cell = sheet.getCell(r, left);
  cell.value = text;
  style(cell, { bold: true, size: 10, color: { argb: palette.navy } }, { vertical: 'middle' }, palette.warm);
}

/** Print area from A1 to the last column and the larger of the last row holding a value and 20. */
function setPrintArea(sheet: Worksheet, columns: number): void {
  let last = 0;
  sheet.eachRow({ includeEmpty: false }, (row, n) => {
    if (row.hasValues) last = n;
  });
  sheet.pageSetup.printArea = `A1:${columnLetter(columns)}${Math.max(last, 20)}`;
}

const percentText = (text: string | null): string => (text === null ? '' : `${text}%`);
/** A percent text as the fraction a cell holds: the decimal read once, so 10.75 is the double nearest 0.1075. */
const rateFraction = (percent: string): number => Number(`${percent}e-2`);

// ---- cover ----------------------------------------------------------------------------

/** "<d Month yyyy> <HH:MM> UTC", else "<YYYY-MM-DD> <HH:MM> UTC", else the stamp as it stands. */
export function generatedLabel(generatedAt: string): string {
  const time = new Date(generatedAt);
  if (!Number.isNaN(time.getTime())) {
    const iso = time.toISOString();
    return `${formatDateLong(iso.slice(0, 10))} ${iso.slice(11, 16)} UTC`;
  }
  const match = /^(\d{4}-\d{2}-\d{2})[T ](\d{2}:\d{2})/.exec(generatedAt);
  return match ? `${match[1]} ${match[2]} UTC` : generatedAt;
}

const contents = [
  'Loan Particulars \u2014 identification, terms and capitalisation boundary for each loan',
  'Financial Statement Note \u2014 receivable/payable and current/non-current disclosure support',
  'Loan Register \u2014 balances, relationships and material terms',
  'Movements \u2014 verified anchors, source movements and reconciliation',
  'Interest WP \u2014 segment-level interest reperformance, including prime and SARS splits',
  'Current-Noncurrent \u2014 contractual classification logic',
  'Loan Health \u2014 prioritized open items',
  'Related Parties \u2014 related-party schedule without automatic counter-ledger reconciliation',
  'Official Rate \u2014 prime and SARS rates used for each interest stretch, and sections 64E(4) and 7C where either applies',
  'Confirmation Status \u2014 balances and contact readiness',
];

function cover(book: Workbook, model: PackModel): void {
  const sheet = book.addWorksheet('Cover', { views: [{ showGridLines: false }], properties: { defaultRowHeight } });
  [12, 28, 25, 25, 25].forEach((w, i) => { sheet.getColumn(i + 1).width = w; });
  placeLogo(book, sheet);
  const merged = (r: number, text: string, font: Partial<Font>, alignment?: Partial<Alignment>, fill?: string, left = 2, bottom = r) => {
    mergeRange(sheet, r, left, bottom, 5);
    const cell = sheet.getCell(r, left);
    cell.value = text;
    style(cell, font, alignment, fill);
    return cell;
  };
  merged(1, safeExcelText(model.entity.name), { name: 'Aptos Display', bold: true, size: 18, color: { argb: palette.navy } }, { vertical: 'middle' });
  merged(2, programName, { size: 10, color: { argb: palette.muted } });
  merged(6, safeExcelText(model.packTitle), { bold: true, size: 13, color: { argb: palette.white } }, { vertical: 'middle' }, palette.navy, 1);
  sheet.getRow(6).height = 28;
  merged(9, `Reporting date: ${formatDateLong(model.reportingDate)}`, { name: 'Aptos Display', bold: true, size: 14, color: { argb: palette.navy } });
  const facts: [string, string | number][] = [
    ['Purpose', safeExcelText(model.purpose)],
    ['Status', statusWord(model.status)],
    ['Generated', generatedLabel(model.generatedAt)],
    ['Store revision', model.storeRevision],
  ];
  facts.forEach(([label, value], i) => {
    const r = 11 + i;
    const labelCell = sheet.getCell(r, 2);
    labelCell.value = label;
    style(labelCell, { bold: true, size: 9, color: { argb: palette.muted } }, { vertical: 'top' });
    mergeRange(sheet, r, 3, r, 5);
    const cell = sheet.getCell(r, 3);
    cell.value = value;
    style(cell, { size: 10, color: { argb: palette.text } }, { vertical: 'top', wrapText: true, horizontal: 'left' });
  });
  sectionBand(sheet, 16, 2, 5, 'REPORT CONTENTS');
  contents.forEach((text, i) => merged(18 + i, text, { size: 10, color: { argb: palette.text } }));
  sectionBand(sheet, 29, 2, 5, 'ASSUMPTIONS AND USE');
  model.assumptions.forEach((text, k) => {
    merged(31 + 2 * k, `\u2022 ${text}`, { size: 10, color: { argb: palette.text } }, { vertical: 'top', wrapText: true }, undefined, 2, 32 + 2 * k);
  });
  merged(38, 'Prepared from the Loan Book workspace. Review every item marked for review before relying on this pack.',
    { size: 10, color: { argb: palette.text } }, { vertical: 'top', wrapText: true }, model.status === 'ready' ? palette.green : palette.amber, 2, 40);
  sheet.pageSetup = {
    ...sheet.pageSetup,
    orientation: 'portrait', paperSize: 9, fitToPage: true, fitToWidth: 1, fitToHeight: 1,
    margins: { left: 0.4, right: 0.4, top: 0.5, bottom: 0.5, header: 0.2, footer: 0.2 },
    printArea: 'A1:E40',
  };
  const left = model.packKind === 'suite' ? 'Year-end loan reporting pack' : 'Loan working paper';
  sheet.headerFooter = { ...sheet.headerFooter, oddFooter: `&L${left}&CPage &P of &N&R${programName}` };
}

// ---- report sheets ----------------------------------------------------------------

const particulars: ReportSheet = {
  spec: {
    name: 'Loan Particulars', title: 'LOAN PARTICULARS',
    purpose: 'All recorded facts for each loan at the reporting date, including the capitalisation boundary.',
    assumption: 'Balances are recalculated from each verified anchor. A loan that cannot calculate is refused, not written as R0.',
    columns: [{ header: 'Loan', width: 32 }, { header: 'Field', width: 28 }, { header: 'Value', width: 70 }, { header: 'Status', width: 22 }],
  },
  write(sheet, model) {
    let r = firstDataRow;
    for (const report of model.loans) {
      report.particulars.forEach((p, i) => {
        bodyRow(sheet, r, [safeExcelText(report.loan.name), safeExcelText(p.label), safeExcelText(p.value), i === 0 ? statusWord(report.status) : '']);
        r += 1;
      });
      r += 1;
    }
  },
};

const note: ReportSheet = {
  spec: {
    name: 'Financial Statement Note', title: 'FINANCIAL STATEMENT NOTE SUPPORT',
    purpose: 'Disclosure support separated between loan receivables and loan payables.',
    assumption: 'Classification reflects contractual capital; accrued interest is shown separately where present.',
    columns: [
      { header: 'Category', width: 24 }, { header: 'Current', width: 18, money: true }, { header: 'Non-current', width: 18, money: true },
      { header: 'Accrued interest', width: 18, money: true }, { header: 'Total balance', width: 18, money: true }, { header: 'Status', width: 22 },
    ],
  },
  write(sheet, model) {
    const summaryRow = (r: number, label: string, s: PackModel['receivables']) => bodyRow(sheet, r, [
      label,
      s.currentCents === null ? 'Review required' : excelMoney(s.currentCents),
      s.nonCurrentCents === null ? 'Review required' : excelMoney(s.nonCurrentCents),
      excelMoney(s.accruedInterestCents), excelMoney(s.totalCents),
      s.classificationResolved ? 'Classification resolved' : 'Classification requires review',
    ], [2, 3, 4, 5]);
    summaryRow(15, 'Loan receivables', model.receivables);
    summaryRow(16, 'Loan payables', model.payables);
    totalRow(sheet, 17, ['Separate categories above', null, null, null, null, null]);
    sectionBand(sheet, 20, 1, 6, 'MATERIAL TERMS WORDING BY LOAN');
    headerRow(sheet, 21, ['Direction', 'Counterparty', 'Loan', 'Material terms', 'Status', '']);
    let r = 22;
    for (const report of model.loans) {
      const row = bodyRow(sheet, r, [
        report.directionLabel, safeExcelText(report.counterparty.name), safeExcelText(report.loan.name),
        safeExcelText(report.termsSentence), statusWord(report.status),
      ]);
      row.height = 42;
      r += 1;
    }
  },
};

const register: ReportSheet = {
  spec: {
    name: 'Loan Register', title: 'LOAN REGISTER',
    purpose: 'Readable register of every loan and the facts supporting year-end presentation.',
    assumption: 'Balances are engine-calculated from each verified anchor through the reporting date.',
    columns: [
      { header: 'Direction', width: 16 }, { header: 'Counterparty', width: 25 }, { header: 'Loan', width: 29 }, { header: 'Relationship', width: 21 },
      { header: 'Balance', width: 18, money: true }, { header: 'Rate', width: 22 }, { header: 'Capitalisation', width: 34 },
      { header: 'Repayment', width: 34 }, { header: 'Security', width: 34 }, { header: 'Verification', width: 28 }, { header: 'Status', width: 16 },
    ],
  },
  write(sheet, model) {
    let r = firstDataRow;
    for (const report of model.loans) {
      bodyRow(sheet, r, [
        report.directionLabel, safeExcelText(report.counterparty.name), safeExcelText(report.loan.name), report.relationshipLabel,
        excelMoney(report.balanceCents), safeExcelText(report.rateLabel), safeExcelText(report.capitalizationLabel),
        safeExcelText(report.repaymentTermsLabel), safeExcelText(report.securityLabel), safeExcelText(report.latestVerificationLabel),
        statusWord(report.status),
      ], [5]);
      r += 1;
    }
    sheet.autoFilter = 'A14:K14';
  },
};

const movements: ReportSheet = {
  spec: {
    name: 'Movements', title: 'LOAN MOVEMENT SCHEDULE',
    purpose: 'Reconcile each verified anchor through capital movements, capitalized interest and accrued interest.',
    assumption: 'Reversed source rows remain visible with their reversing entries so the audit trail still foots.',
    columns: [
      { header: 'Loan', width: 29 }, { header: 'Date', width: 14 }, { header: 'Line', width: 27 }, { header: 'Source / evidence', width: 42 },
      { header: 'Movement', width: 18, money: true }, { header: 'Running capital', width: 19, money: true }, { header: 'Status', width: 17 },
    ],
  },
  write(sheet, model) {
    let r = firstDataRow;
    for (const report of model.loans) {
      const loan = safeExcelText(report.loan.name);
      for (const line of report.movements) {
        bodyRow(sheet, r, [
          loan, line.date, safeExcelText(line.description), safeExcelText(line.source),
          line.movementCents === null ? null : excelMoney(line.movementCents), excelMoney(line.balanceCents),
          line.kind === 'movement' && line.reversed ? 'Reversed \u2014 retained' : line.kind,
        ], [5, 6]);
        r += 1;
      }
      const calculation = report.calculation;
      if (calculation !== null) {
        for (const [label, cents] of [
          ['Capitalized interest', calculation.interest.totalCapitalizedCents],
          ['Accrued, uncapitalized interest', calculation.interest.closingAccruedCents],
        ] as const) {
          bodyRow(sheet, r, [loan, report.reportingDate, label, 'Interest engine', excelMoney(cents), null, 'Calculated'], [5, 6]);
          r += 1;
        }
        totalRow(sheet, r, [loan, report.reportingDate, 'Calculated closing balance', 'Calculation engine', null, excelMoney(report.balanceCents), 'Reconciled'], [5, 6]);
        r += 1;
      }
      r += 1;
    }
  },
};

const interest: ReportSheet = {
  spec: {
    name: 'Interest WP', title: 'INTEREST WORKING PAPER',
    purpose: 'Segment-level interest calculation that can be reperformed from the balance, rate, days and basis shown.',
    assumption: 'Interest is rounded half away from zero to the nearest cent for each accrual segment.',
    columns: [
      { header: 'Loan', width: 27 }, { header: 'From', width: 13 }, { header: 'To', width: 13 }, { header: 'Opening', width: 17, money: true },
      { header: 'Movement', width: 28 }, { header: 'Balance used', width: 17, money: true }, { header: 'Rate', width: 12 },
      { header: 'Day count', width: 12 }, { header: 'Basis', width: 13 }, { header: 'Interest', width: 17, money: true },
      { header: 'Excel reperform', width: 18, money: true }, { header: 'Capitalized', width: 17, money: true }, { header: 'Cap. date', width: 14 },
      { header: 'Closing balance', width: 18, money: true }, { header: 'Source', width: 22 }, { header: 'Table rate', width: 13 },
      { header: 'Margin', width: 12 },
    ],
  },
  write(sheet, model) {
    const money = [4, 6, 10, 11, 12, 14];
    let r = firstDataRow;
    for (const report of model.loans) {
      const segments = report.calculation?.interest.segments ?? [];
      if (segments.length === 0) continue;
      const loan = safeExcelText(report.loan.name);
      const first = r;
      report.interestRows.forEach((row, i) => {
        const segment = segments[i]!;
        const body = bodyRow(sheet, r, [
          loan, row.periodStart, row.periodEnd, excelMoney(row.openingBalanceCents), safeExcelText(row.movementDescription),
          excelMoney(row.balanceUsedCents), rateFraction(row.chargedPercent), row.dayCount, `${row.basis} (${segment.basisDenominator})`,
          excelMoney(row.interestCents),
          { formula: `ROUND(F${r}*G${r}*H${r}/${segment.basisDenominator},2)`, result: excelMoney(row.interestCents) },
          excelMoney(row.capitalizedCents), row.capitalizationDate ?? '', excelMoney(row.closingBalanceCents),
          safeExcelText(row.sourceLabel), percentText(row.tableRatePercent), percentText(row.marginPercent),
        ], money);
        body.getCell(7).numFmt = rateFormat;
        r += 1;
      });
      const interestCents = report.interestForPeriodCents;
      const calculation = report.calculation!;
      totalRow(sheet, r, [
        loan, report.periodStart, report.reportingDate, null, 'Interest for period', null, null, null, null, excelMoney(interestCents),
        { formula: `SUM(K${first}:K${r - 1})`, result: excelMoney(segments.reduce((sum, s) => sum + s.interestCents, 0n)) },
        excelMoney(calculation.interest.totalCapitalizedCents), null, excelMoney(calculation.interest.closingBalanceCents),
      ], [10, 11, 12, 14]);
      r += 2;
    }
  },
};

const classification: ReportSheet = {
  spec: {
    name: 'Current-Noncurrent', title: 'CURRENT / NON-CURRENT WORKING PAPER',
    purpose: 'Document the contractual source and logic for capital due within twelve months after reporting date.',
    assumption: 'Future unaccrued interest is not classified. On-demand balances are current; missing facts produce review, not a guessed split.',
    columns: [
      { header: 'Loan', width: 28 }, { header: 'Due date', width: 14 }, { header: 'Bucket', width: 16 },
      { header: 'Contractual capital', width: 20, money: true }, { header: 'Contractual source / logic', width: 70 },
      { header: 'Current total', width: 18, money: true }, { header: 'Non-current total', width: 19, money: true }, { header: 'Status', width: 18 },
    ],
  },
  write(sheet, model) {
    const money = [4, 6, 7];
    const amountOrReview = (cents: bigint | null): Value => (cents === null ? 'Review required' : excelMoney(cents));
    let r = firstDataRow;
    for (const report of model.loans) {
      const loan = safeExcelText(report.loan.name);
      const found = report.calculation?.classification ?? null;
      if (found === null) {
        bodyRow(sheet, r, [loan, report.reportingDate, 'Review', null, safeExcelText(report.calculationIssue ?? 'Calculation unavailable'), null, null, 'Review required'], money);
        r += 1;
      } else if (found.contributions.length === 0) {
        bodyRow(sheet, r, [
          loan, report.reportingDate, 'Review', null, safeExcelText(found.reviewReason ?? 'No classification contributions'),
          amountOrReview(report.currentCents), amountOrReview(report.nonCurrentCents), statusWord(report.status),
        ], money);
        r += 1;
      } else {
        found.contributions.forEach((c, i) => {
          bodyRow(sheet, r, [
            loan, c.date, c.bucket, excelMoney(c.capitalCents), safeExcelText(c.explanation),
            i === 0 ? amountOrReview(report.currentCents) : null, i === 0 ? amountOrReview(report.nonCurrentCents) : null,
            i === 0 ? statusWord(report.status) : '',
          ], money);
          r += 1;
        });
      }
      r += 1;
    }
  },
};

const health: ReportSheet = {
  spec: {
    name: 'Loan Health', title: 'LOAN HEALTH',
    purpose: 'Prioritized exceptions and review prompts, with critical verification items first.',
    assumption: 'Compliance prompts are not conclusions and require accountant judgment before external reliance.',
    columns: [
      { header: 'Priority', width: 11 }, { header: 'Loan', width: 30 }, { header: 'Level', width: 13 }, { header: 'Finding', width: 37 },
      { header: 'Required review', width: 82 }, { header: 'Code', width: 26 },
    ],
  },
  write(sheet, model) {
    let r = firstDataRow;
    for (const report of model.loans) {
      for (const f of report.findings) {
        const fill = f.level === 'ready' ? palette.green : f.priority === 1 ? palette.red : palette.amber;
        bodyRow(sheet, r, [f.priority, safeExcelText(report.loan.name), f.level, safeExcelText(f.title), safeExcelText(f.detail), f.code], [], fill);
        r += 1;
      }
    }
    sheet.autoFilter = 'A14:F14';
  },
};

const relatedParties: ReportSheet = {
  spec: {
    name: 'Related Parties', title: 'RELATED-PARTY LOAN SCHEDULE',
    purpose: 'Separate register of related-party balances and terms for disclosure and governance review.',
    assumption: 'Linked entities are identifiers only in V1; Ledvik does not automatically reconcile the counter-ledger.',
    columns: [
      { header: 'Relationship', width: 23 }, { header: 'Counterparty', width: 28 }, { header: 'Direction', width: 17 },
      { header: 'Balance', width: 18, money: true }, { header: 'Rate', width: 18 }, { header: 'Repayment', width: 38 },
      { header: 'Linked entity', width: 25 }, { header: 'Status', width: 18 },
    ],
  },
  write(sheet, model) {
    let r = firstDataRow;
    for (const report of model.relatedPartyLoans) {
      const linked = report.counterparty.linkedEntityId;
      bodyRow(sheet, r, [
        report.relationshipLabel, safeExcelText(report.counterparty.name), report.directionLabel, excelMoney(report.balanceCents),
        safeExcelText(report.rateLabel), safeExcelText(report.repaymentTermsLabel),
        linked === null ? 'Not linked' : linked === model.entity.id ? safeExcelText(model.entity.name) : safeExcelText(linked),
        statusWord(report.status),
      ], [4]);
      r += 1;
    }
  },
};

/** The exposure's status line on the Official Rate sheet. */
export function exposureStatus(exposure: ConnectedExposure): string {
  if (exposure.result !== null) {
    if (exposure.result.shortfallCents === 0n) return exposure.periodWarning ?? 'No deemed amount \u2014 interest charged is at or above the official rate.';
    return exposure.periodWarning ?? 'Deemed amount calculated.';
  }
  const unmet = exposure.gates.filter((g) => g.status !== 'met');
  return unmet.length === 0 ? exposure.sectionReason : `Not calculated \u2014 ${unmet.map((g) => g.detail).join(' ')}`;
}

const officialRate: ReportSheet = {
  spec: {
    name: 'Official Rate', title: 'RATES USED FOR INTEREST',
    purpose: 'The prime or SARS official rate applied to each stretch of the interest calculation, so the Interest working paper can be reperformed.',
    assumption: "Consecutive days at the same table rate are shown as one row. Capital movements inside a stretch remain on the Interest working paper. Sections 64E(4) and 7C follow where either section can reach a loan. Exemptions are the accountant's and are not applied here.",
    columns: [
      { header: 'Loan', width: 28 }, { header: 'From', width: 13 }, { header: 'To', width: 13 }, { header: 'Day count', width: 12 },
      { header: 'Source', width: 26 }, { header: 'Table rate', width: 12 }, { header: 'Margin', width: 12 }, { header: 'Rate charged', width: 14 },
      { header: 'Interest', width: 16, money: true },
    ],
  },
  write(sheet, model) {
    let r = firstDataRow;
    for (const report of model.loans) {
      const segments = report.calculation?.interest.segments ?? [];
      const sources = new Map<InterestSegment, SegmentRateSource>();
      segments.forEach((segment, i) => {
        const row = report.interestRows[i]!;
        sources.set(segment, {
          source: 'fixed', label: row.sourceLabel, tableRatePercent: row.tableRatePercent, marginPercent: row.marginPercent,
          chargedPercent: row.chargedPercent, capitalizationDate: row.capitalizationDate, capitalizationLabel: null,
        });
      });
      for (const stretch of mergeRateSourcePeriods(segments, (s) => sources.get(s)!)) {
        bodyRow(sheet, r, [
          safeExcelText(report.loan.name), stretch.from, stretch.to, stretch.dayCount, safeExcelText(stretch.sourceLabel),
          percentText(stretch.tableRatePercent), percentText(stretch.marginPercent), `${stretch.chargedPercent}%`, excelMoney(stretch.interestCents),
        ], [9]);
        r += 1;
      }
    }
    const exposed = model.loans.filter((report) => report.officialRateExposure !== null);
    if (exposed.length > 0) {
      r += 1;
      sectionBand(sheet, r, 1, 9, 'SECTIONS 64E(4) AND 7C');
      sheet.getRow(r).height = 24;
      r += 1;
      headerRow(sheet, r, ['Loan', 'Counterparty', 'Section', 'Interest at official rate', 'Interest incurred', 'Deemed amount', 'Tax', 'Deemed on', 'Status']);
      r += 1;
      for (const report of exposed) {
        const exposure = report.officialRateExposure!;
        const result = exposure.result;
        const amount = (pick: (x: NonNullable<typeof result>) => bigint): Value => (result === null ? null : excelMoney(pick(result)));
        const row = bodyRow(sheet, r, [
          safeExcelText(report.loan.name), safeExcelText(report.counterparty.name),
          exposure.section === 'section-64e4' ? '64E(4)' : exposure.section === 'section-7c' ? '7C' : 'Neither',
          amount((x) => x.officialInterestCents), amount((x) => x.actualInterestCents), amount((x) => x.shortfallCents), amount((x) => x.taxCents),
          result === null ? '' : formatDateLong(result.deemedDate), safeExcelText(exposureStatus(exposure)),
        ], [4, 5, 6, 7]);
        row.getCell(9).alignment = { vertical: 'top', wrapText: true };
        r += 1;
      }
    }
  },
};

const confirmationStatus: ReportSheet = {
  spec: {
    name: 'Confirmation Status', title: 'LOAN CONFIRMATION STATUS',
    purpose: 'Control sheet for confirmation preparation and external balance evidence.',
    assumption: 'A generated confirmation is a draft until signed by both parties and assessed by the accountant.',
    columns: [
      { header: 'Loan', width: 29 }, { header: 'Counterparty', width: 27 }, { header: 'Contact', width: 25 }, { header: 'Email', width: 31 },
      { header: 'Balance', width: 18, money: true }, { header: 'Latest verification', width: 31 }, { header: 'Ready to issue?', width: 19 },
    ],
  },
  write(sheet, model) {
    const given = (text: string | null) => text !== null && text.trim() !== '';
    let r = firstDataRow;
    for (const report of model.loans) {
      const { contactName, contactEmail } = report.counterparty;
      const ready = given(contactName) && given(contactEmail) && report.status === 'ready';
      bodyRow(sheet, r, [
        safeExcelText(report.loan.name), safeExcelText(report.counterparty.name),
        given(contactName) ? safeExcelText(contactName) : 'Not recorded', given(contactEmail) ? safeExcelText(contactEmail) : 'Not recorded',
        excelMoney(report.balanceCents), safeExcelText(report.latestVerificationLabel), ready ? 'Yes \u2014 accountant review' : 'Review required',
      ], [5]);
      r += 1;
    }
  },
};

// ---- the two workbooks ----------------------------------------------------------------

/** Refuses a model with a loan that cannot calculate, naming the first in report order. */
export function refuseIncomplete(model: { loans: readonly Report[] }): void {
  const failing = model.loans.find((r) => r.calculationIssue !== null);
  if (failing) throw new WorkbookRefusal(`Reports were not generated: ${failing.loan.name}: ${failing.calculationIssue}`);
}

/** The pack workbook of a report model: the cover and the ten report sheets, rows fitted. */
export function packWorkbook(model: PackModel): Workbook {
  refuseIncomplete(model);
  const book = newLoanWorkbook(model.generatedAt);
  cover(book, model);
  for (const { spec, write } of [particulars, note, register, movements, interest, classification, health, relatedParties, officialRate, confirmationStatus]) {
    const sheet = frame(book, model, spec);
    write(sheet, model);
    setPrintArea(sheet, spec.columns.length);
  }
  book.eachSheet((sheet) => fitLoanRowHeights(sheet));
  return book;
}

export function buildYearEndLoanWorkbook(store: LoanStore, entityId: string, reportingDate: string, generatedAt: string): Workbook {
  return packWorkbook(buildYearEndReportModel(store, entityId, reportingDate, generatedAt, connectedReviewers));
}

export function buildSingleLoanWorkbook(store: LoanStore, entityId: string, loanId: string, reportingDate: string, generatedAt: string): Workbook {
  return packWorkbook(buildSingleLoanReportModel(store, entityId, loanId, reportingDate, generatedAt, connectedReviewers));
}
