// The layout proposal of a read workbook: which row holds the headings,
// which columns hold the account and the amounts, and what the headings say
// of each amount column (the measure catalogue); the recognition of a
// CaseWare final trial balance for the prior side, and the proposal for a
// client's own trial balance. Recognition never fails: it lowers its status
// and gives its reasons.

import { readAmount } from './amounts';
import { codeAndNameCandidates } from './accountText';
import { datesInText, isIsoDate, MONTH_NAME, readYearEndDate, selectionIssues, type ImportSelection } from './selection';
import type { SourceCell, SourceSheet } from './workbook';

export type MeasureRole =
  | 'closing'
  | 'opening'
  | 'movement'
  | 'reported'
  | 'preliminary'
  | 'adjustment'
  | 'reclassification'
  | 'budget'
  | 'comparative'
  | 'unknown';

export type MeasurePeriod =
  | { kind: 'asOf'; date: string; provenance: 'explicit' }
  | { kind: 'interval'; from: string; to: string; provenance: 'explicit' }
  | { kind: 'relative'; label: 'prior'; provenance: 'explicit' }
  | { kind: 'unknown' };

export interface MeasureHeadingEvidence {
  address: string;
  text: string;
  rawDate?: string;
  mergeRange?: string;
}

export type MeasureConflict = 'CONFLICTING_PERIODS' | 'CONFLICTING_ROLES' | 'UNPAIRED_SIDE' | 'SIGNED_DEBIT_AND_CREDIT';

export interface Measure {
  id: string;
  columns: number[];
  representation: 'signed' | 'debitCredit';
  role: MeasureRole;
  period: MeasurePeriod;
  headings: MeasureHeadingEvidence[];
  basis: 'budget' | 'actual' | 'unknown';
  currency: 'ZAR' | 'USD' | 'EUR' | 'GBP' | null;
  conflicts: MeasureConflict[];
  questions: string[];
}

export interface MeasureCatalogue {
  version: 'ledvik.measure-evidence.v1';
  sheetName: string;
  headerRow: number | null;
  accountColumns: { code: number | null; description: number | null; combined: number | null };
  measures: Measure[];
}

export type RecognitionStatus = 'recognized' | 'needsConfirmation' | 'needsAssistance';

export interface SheetRecognition {
  catalogue: MeasureCatalogue;
  status: RecognitionStatus;
  selection: ImportSelection;
  reportYearEnd: string | null;
  eligibleColumns: number[];
  reasons: string[];
}

// ---- Text helpers -------------------------------------------------------------

const lower = (text: string) => text.trim().replace(/[A-Z]/g, (c) => c.toLowerCase());
const hasLetter = (text: string) => /[A-Za-z]/.test(text);
const CODE_HEADINGS = new Set(['account', 'account code', 'account no', 'account no.', 'acct', 'code', 'no', 'no.', 'rekening', 'konto']);
const NAME_HEADINGS = new Set(['description', 'name', 'account name', 'beskrywing']);
const COMBINED_HEADING = /^(?:account|code)\s*(?:(?:and|&|\/|-)\s*)?(?:description|name)$/;
const MEASURE_WORD =
  /(?:^|[^a-z0-9])(balance|closing|opening|movement|amount|last year|prior|comparative|reported|rep|prelim|adj|adjs|adjustment|adjustments|reclass|budget|debit|debits|credit|credits|dr|cr|period)(?![a-z0-9])/;
const hasMeasureWord = (text: string) => MEASURE_WORD.test(lower(text));
const word = (text: string, words: string) => new RegExp(`(?:^|[^a-z0-9])(?:${words})(?![a-z0-9])`).test(lower(text));

const pad2 = (n: number) => String(n).padStart(2, '0');

/** Whether a text is one date and nothing more. */
function isPlainDate(text: string): boolean {
  const t = text.trim();
  return datesInText(t).length === 1 && /^[\p{L}\d\s,/-]+$/u.test(t) && !/[a-z]{2,}/i.test(t.replace(new RegExp(MONTH_NAME, 'gi'), ''));
}

function cellDates(cell: SourceCell): string[] {
  const dates = datesInText(cell.formatted);
  if (typeof cell.raw === 'string' && cell.raw !== cell.formatted) dates.push(...datesInText(cell.raw));
  return dates;
}

function parseAddress(address: string): { row: number; column: number } | null {
  const m = /^([A-Z]{1,3})([1-9]\d*)$/.exec(address);
  if (!m) return null;
  let column = 0;
  for (const ch of m[1]) column = column * 26 + (ch.charCodeAt(0) - 64);
  return { row: Number(m[2]), column };
}

/** The sheet's cells indexed by row, then column. */
class Grid {
  readonly rows = new Map<number, Map<number, SourceCell>>();
  constructor(readonly sheet: SourceSheet) {
    for (const cell of sheet.cells) {
      let row = this.rows.get(cell.rowNumber);
      if (!row) this.rows.set(cell.rowNumber, (row = new Map()));
      row.set(cell.columnNumber, cell);
    }
  }
  cell(row: number, column: number): SourceCell | undefined {
    return this.rows.get(row)?.get(column);
  }
  text(row: number, column: number): string {
    return this.cell(row, column)?.formatted.trim() ?? '';
  }
  rowCells(row: number): SourceCell[] {
    return [...(this.rows.get(row)?.values() ?? [])].filter((c) => c.formatted.trim() !== '').sort((a, b) => a.columnNumber - b.columnNumber);
  }
  blank(row: number): boolean {
    return this.rowCells(row).length === 0;
  }
}

// ---- The measure catalogue ------------------------------------------------------

function rowScore(cells: SourceCell[]): number {
  const texts = cells.map((c) => lower(c.formatted));
  let score = 0;
  if (texts.some((t) => CODE_HEADINGS.has(t) || COMBINED_HEADING.test(t))) score += 4;
  if (texts.some((t) => NAME_HEADINGS.has(t))) score += 2;
  score += Math.min(3, texts.filter((t) => MEASURE_WORD.test(t)).length);
  return score;
}

/** Whether a header row reads like a CaseWare report: account, rep, and two of prelim, adj's, reclass, annotation. */
function casewareLikeHeader(cells: SourceCell[]): boolean {
  const texts = cells.map((c) => lower(c.formatted));
  const extras = ['prelim', "adj's", 'reclass', 'annotation'].filter((w) => texts.includes(w)).length;
  return texts.includes('account') && texts.some((t) => t === 'rep' || /^rep\s/.test(t)) && extras >= 2;
}

const measureId = (sheetName: string, headerRow: number | null, columns: number[]) => `v1:${sheetName}:${headerRow ?? 'null'}:${columns.join(',')}`;

interface Stack {
  column: number;
  header: SourceCell | undefined;
  cells: { cell: SourceCell; mergeRange?: string }[];
}

function roleOf(texts: string[], period: MeasurePeriod): { role: MeasureRole; conflict: boolean } {
  const found = new Set<MeasureRole>();
  for (const t of texts) {
    if (word(t, 'closing')) found.add('closing');
    if (word(t, 'opening')) found.add('opening');
    if (word(t, 'movement|ytd')) found.add('movement');
    if (word(t, 'reported|rep')) found.add('reported');
    if (word(t, 'prelim|preliminary')) found.add('preliminary');
    if (word(t, "adj|adjs|adj's|adjustment|adjustments")) found.add('adjustment');
    if (word(t, 'reclass|reclassification')) found.add('reclassification');
    if (word(t, 'budget')) found.add('budget');
  }
  if (found.size > 1) return { role: 'unknown', conflict: true };
  if (found.size === 1) return { role: [...found][0], conflict: false };
  if (period.kind === 'relative') return { role: 'comparative', conflict: false };
  if (period.kind === 'asOf' && texts.some((t) => word(t, 'balance'))) return { role: 'closing', conflict: false };
  return { role: 'unknown', conflict: false };
}

function periodOf(stack: Stack[]): { period: MeasurePeriod; conflict: boolean } {
  const dates: string[] = [];
  const texts: string[] = [];
  for (const s of stack) {
    for (const { cell } of s.cells) {
      texts.push(cell.formatted);
      for (const d of cellDates(cell)) if (!dates.includes(d)) dates.push(d);
    }
  }
  if (dates.length === 1) return { period: { kind: 'asOf', date: dates[0], provenance: 'explicit' }, conflict: false };
  if (dates.length === 2 && dates[0] <= dates[1] && texts.some((t) => word(t, 'from|period|to') || t.includes('..'))) {
    return { period: { kind: 'interval', from: dates[0], to: dates[1], provenance: 'explicit' }, conflict: false };
  }
  if (dates.length === 0 && texts.some((t) => word(t, 'last year|prior|comparative|previous year|py'))) {
    return { period: { kind: 'relative', label: 'prior', provenance: 'explicit' }, conflict: false };
  }
  return { period: { kind: 'unknown' }, conflict: dates.length > 1 };
}

function sideOf(text: string): 'debit' | 'credit' | null {
  const debit = word(text, 'debit|debits|dr');
  const credit = word(text, 'credit|credits|cr');
  return debit && !credit ? 'debit' : credit && !debit ? 'credit' : null;
}

/** The measure catalogue of a sheet; with a header row given, the measures are read at that row. */
export function measureCatalogue(sheet: SourceSheet, givenHeaderRow?: number): MeasureCatalogue {
  const grid = new Grid(sheet);
  const empty = (headerRow: number | null): MeasureCatalogue => ({
    version: 'ledvik.measure-evidence.v1',
    sheetName: sheet.sheetName,
    headerRow,
    accountColumns: { code: null, description: null, combined: null },
    measures: [],
  });
  const lastRow = Math.max(60, givenHeaderRow ?? 0);
  let headerRow: number | null = givenHeaderRow ?? null;
  if (headerRow === null) {
    const scored = [...grid.rows.keys()]
      .filter((r) => r <= lastRow)
      .map((r) => ({ row: r, score: rowScore(grid.rowCells(r)) }))
      .filter((s) => s.score >= 5)
      .sort((a, b) => b.score - a.score || a.row - b.row);
    headerRow = scored[0]?.row ?? null;
  }
  if (headerRow === null) return empty(null);
  const header = grid.rowCells(headerRow);
  let bandStart = Math.max(1, headerRow - 3);
  if (casewareLikeHeader(header)) {
    for (let r = headerRow - 1; r >= 1; r -= 1) {
      if (grid.blank(r)) {
        bandStart = Math.max(bandStart, r + 1);
        break;
      }
    }
  }
  // Account columns.
  const texts = header.map((c) => ({ column: c.columnNumber, text: lower(c.formatted) }));
  const codeHeads = texts.filter((t) => CODE_HEADINGS.has(t.text));
  const specific = codeHeads.filter((t) => t.text !== 'account');
  const codeCandidates = specific.length > 0 ? specific : codeHeads;
  const nameHeads = texts.filter(
    (t) => NAME_HEADINGS.has(t.text) || (specific.length > 0 && (t.text === 'account' || t.text === 'account description')),
  );
  const combinedHeads = texts.filter((t) => COMBINED_HEADING.test(t.text));
  let code = codeCandidates.length === 1 ? codeCandidates[0].column : null;
  let description = nameHeads.length === 1 ? nameHeads[0].column : null;
  let combined = combinedHeads.length === 1 ? combinedHeads[0].column : null;
  const below = (column: number, test: (text: string) => boolean) => {
    let count = 0;
    for (let r = headerRow! + 1; r <= headerRow! + 12; r += 1) if (test(grid.text(r, column))) count += 1;
    return count;
  };
  if (code !== null && description === null && nameHeads.length === 0) {
    if (grid.text(headerRow, code + 1) === '' && below(code + 1, hasLetter) >= 2) description = code + 1;
  }
  if (code !== null && specific.length === 0 && description === null && combined === null) {
    const single = (text: string) => {
      const candidates = codeAndNameCandidates(text);
      return candidates.length === 1 && hasLetter(candidates[0].name);
    };
    if (below(code, single) >= 2) {
      combined = code;
      code = null;
    }
  }
  const accountColumns = new Set([code, description, combined].filter((c): c is number => c !== null));
  // Heading stacks of the other columns.
  const bandRows: number[] = [];
  for (let r = bandStart; r < headerRow; r += 1) bandRows.push(r);
  const merges = sheet.merges
    .map((range) => {
      const [start, end] = range.split(':');
      const a = parseAddress(start ?? '');
      const b = parseAddress(end ?? '');
      return a && b ? { range, top: a.row, left: a.column, right: b.column, address: start } : null;
    })
    .filter((m): m is NonNullable<typeof m> => m !== null);
  const columns = new Set<number>();
  for (const c of header) columns.add(c.columnNumber);
  for (const [r, row] of grid.rows) if (r > headerRow) for (const [c, cell] of row) if (cell.formatted.trim() !== '') columns.add(c);
  const stacks: Stack[] = [];
  for (const column of [...columns].sort((a, b) => a - b)) {
    if (accountColumns.has(column)) continue;
    const cells: Stack['cells'] = [];
    for (const r of bandRows) {
      const merge = merges.find((m) => m.top === r && m.left <= column && column <= m.right && m.left !== column);
      const cell = merge ? grid.cell(r, merge.left) : grid.cell(r, column);
      if (!cell || cell.formatted.trim() === '') continue;
      const text = lower(cell.formatted);
      if ((hasMeasureWord(text) || cellDates(cell).length > 0) && !text.includes('trial balance') && !text.includes('year end:')) {
        cells.push(merge ? { cell, mergeRange: merge.range } : { cell });
      }
    }
    const headerCell = grid.cell(headerRow, column);
    if (headerCell && headerCell.formatted.trim() !== '') cells.push({ cell: headerCell });
    if (cells.some(({ cell }) => hasMeasureWord(cell.formatted) || cellDates(cell).length > 0)) stacks.push({ column, header: headerCell, cells });
  }
  // Pairs of debit and credit columns.
  const measures: Measure[] = [];
  const used = new Set<number>();
  const headerText = (s: Stack) => s.header?.formatted ?? '';
  const stackDates = (s: Stack) => [...new Set(s.cells.flatMap(({ cell }) => cellDates(cell)))].sort();
  const stackRoles = (s: Stack) => roleOf(s.cells.map(({ cell }) => cell.formatted), { kind: 'unknown' }).role;
  const stackYears = (s: Stack) => [...new Set(s.cells.flatMap(({ cell }) => cell.formatted.match(/\b(19|20)\d{2}\b/g) ?? []))].sort();
  const agree = (a: string[], b: string[]) => a.length === 0 || b.length === 0 || a.join() === b.join();
  for (let i = 0; i < stacks.length; i += 1) {
    const stack = stacks[i];
    if (used.has(stack.column)) continue;
    const side = sideOf(headerText(stack));
    let pair: Stack | null = null;
    if (side === 'debit') {
      const next = header.find((c) => c.columnNumber > stack.column);
      const partner = next ? stacks.find((s) => s.column === next.columnNumber) : undefined;
      if (partner && sideOf(headerText(partner)) === 'credit') {
        const roles = [stackRoles(stack), stackRoles(partner)].map((r) => (r === 'unknown' ? [] : [r]));
        if (agree(stackDates(stack), stackDates(partner)) && agree(roles[0], roles[1]) && agree(stackYears(stack), stackYears(partner))) pair = partner;
      }
    }
    const group = pair ? [stack, pair] : [stack];
    for (const s of group) used.add(s.column);
    const columnsOf = group.map((s) => s.column);
    const allTexts = group.flatMap((s) => s.cells.map(({ cell }) => cell.formatted));
    const { period, conflict: periodConflict } = periodOf(group);
    const { role, conflict: roleConflict } = roleOf(allTexts, period);
    const conflicts: MeasureConflict[] = [];
    if (periodConflict) conflicts.push('CONFLICTING_PERIODS');
    if (roleConflict) conflicts.push('CONFLICTING_ROLES');
    if (!pair && side !== null) conflicts.push('UNPAIRED_SIDE');
    if (pair) {
      for (const [r, row] of grid.rows) {
        if (r <= headerRow) continue;
        const debit = readAmount(row.get(stack.column)?.raw ?? row.get(stack.column)?.formatted);
        const credit = readAmount(row.get(pair.column)?.raw ?? row.get(pair.column)?.formatted);
        if (debit.amount?.startsWith('-') && credit.amount !== undefined && !credit.amount.startsWith('-') && credit.amount !== '0') {
          conflicts.push('SIGNED_DEBIT_AND_CREDIT');
          break;
        }
      }
    }
    const questions: string[] = [];
    if (role === 'unknown') {
      questions.push(pair ? 'Do these debit and credit columns state closing balances or movement for a period?' : 'What accounting measure does this column state?');
    }
    if (period.kind === 'unknown' || period.kind === 'relative') questions.push('What exact date or reporting interval does this measure cover?');
    if (conflicts.includes('SIGNED_DEBIT_AND_CREDIT')) questions.push('Is the negative debit a reversal, or a signed balance with the credit repeated?');
    if (conflicts.includes('CONFLICTING_PERIODS')) questions.push('Which source heading gives the correct period?');
    const seen = new Set<string>();
    const headings: MeasureHeadingEvidence[] = [];
    for (const s of group) {
      for (const { cell, mergeRange } of s.cells) {
        if (seen.has(cell.address)) continue;
        seen.add(cell.address);
        const heading: MeasureHeadingEvidence = { address: cell.address, text: cell.formatted };
        if (mergeRange !== undefined && !columnsOf.includes(cell.columnNumber)) heading.mergeRange = mergeRange;
        if (cell.cellType === 'd' && typeof cell.raw === 'string' && isIsoDate(cell.raw)) heading.rawDate = cell.raw;
        headings.push(heading);
      }
    }
    const currency = allTexts.map((t) => /\b(ZAR|USD|EUR|GBP)\b/i.exec(t)?.[1]).find((c) => c !== undefined);
    measures.push({
      id: measureId(sheet.sheetName, headerRow, columnsOf),
      columns: columnsOf,
      representation: pair ? 'debitCredit' : 'signed',
      role,
      period,
      headings,
      basis: allTexts.some((t) => word(t, 'budget')) ? 'budget' : allTexts.some((t) => word(t, 'actual')) ? 'actual' : 'unknown',
      currency: currency ? (currency.toUpperCase() as Measure['currency']) : null,
      conflicts,
      questions,
    });
  }
  return { version: 'ledvik.measure-evidence.v1', sheetName: sheet.sheetName, headerRow, accountColumns: { code, description, combined }, measures };
}

// ---- CaseWare recognition ---------------------------------------------------------

const TITLE = /^final trial balance(?:\s*[-:].*)?$/;
const REPORTING = /^rep(?:\s+(\d{1,2})\s*\/\s*(\d{2}|\d{4}))?$/;
const EXTRAS = ['prelim', "adj's", 'reclass', 'annotation'];

function baseSelection(sheet: SourceSheet, balanceDate: string, role: ImportSelection['role']): ImportSelection {
  return {
    role,
    provider: role === 'priorAuditedClosing' ? 'caseware' : 'client',
    sheetName: sheet.sheetName,
    balanceDate,
    reportDate: null,
    headerRow: null,
    firstDataRow: 1,
    codeColumn: null,
    descriptionColumn: null,
    combinedColumn: null,
    signedBalanceColumn: null,
    debitColumn: null,
    creditColumn: null,
    blankAsZero: false,
    dashAsZero: false,
    confirmed: false,
  };
}

/** The plain proposal: the best row of the first 30 with account and balance headings, and its columns. */
function plainProposal(sheet: SourceSheet, grid: Grid, balanceDate: string, role: ImportSelection['role']): ImportSelection {
  const selection = baseSelection(sheet, balanceDate, role);
  let best: { row: number; score: number } | null = null;
  for (let r = 1; r <= 30; r += 1) {
    const texts = grid.rowCells(r).map((c) => lower(c.formatted));
    const accounts = (texts.some((t) => CODE_HEADINGS.has(t)) && texts.some((t) => NAME_HEADINGS.has(t))) || texts.some((t) => COMBINED_HEADING.test(t));
    if (!accounts || !texts.some((t) => word(t, 'balance'))) continue;
    const score = rowScore(grid.rowCells(r));
    if (!best || score > best.score) best = { row: r, score };
  }
  if (!best) return selection;
  const cells = grid.rowCells(best.row);
  const single = (test: (t: string) => boolean) => {
    const found = cells.filter((c) => test(lower(c.formatted)));
    return found.length === 1 ? found[0] : null;
  };
  selection.headerRow = best.row;
  selection.firstDataRow = best.row + 1;
  selection.codeColumn = single((t) => CODE_HEADINGS.has(t))?.columnNumber ?? null;
  selection.descriptionColumn = single((t) => NAME_HEADINGS.has(t))?.columnNumber ?? null;
  selection.combinedColumn = single((t) => COMBINED_HEADING.test(t))?.columnNumber ?? null;
  if (selection.combinedColumn !== null) selection.codeColumn = selection.descriptionColumn = null;
  const balance = single((t) => word(t, 'balance') && sideOf(t) === null);
  selection.signedBalanceColumn = balance?.columnNumber ?? null;
  if (!balance) {
    selection.debitColumn = single((t) => sideOf(t) === 'debit')?.columnNumber ?? null;
    selection.creditColumn = single((t) => sideOf(t) === 'credit')?.columnNumber ?? null;
  }
  const balanceHeading = balance ?? cells.find((c) => word(c.formatted, 'balance'));
  selection.reportDate = balanceHeading ? readYearEndDate(balanceHeading.formatted, true) : null;
  return selection;
}

/** A year-end cell: "year end:" followed, in the cell or the next one, by a date. */
function yearEndCells(grid: Grid): { cell: SourceCell; date: string }[] {
  const found: { cell: SourceCell; date: string }[] = [];
  for (const [r, row] of grid.rows) {
    for (const [c, cell] of row) {
      const text = lower(cell.formatted);
      const at = text.indexOf('year end:');
      if (at < 0) continue;
      const rest = text.slice(at + 'year end:'.length).trim();
      const date = rest !== '' ? readYearEndDate(rest, false) : readYearEndDate(grid.text(r, c + 1), false);
      if (date !== null) found.push({ cell, date });
    }
  }
  return found;
}

/** The recognition of a prior source's CaseWare final trial balance at the balance date. */
export function recognizeCasewareSheet(sheet: SourceSheet, balanceDate: string): SheetRecognition {
  const grid = new Grid(sheet);
  const catalogue = measureCatalogue(sheet);
  const plain = plainProposal(sheet, grid, balanceDate, 'priorAuditedClosing');
  if (catalogue.headerRow !== null && plain.headerRow === catalogue.headerRow && catalogue.accountColumns.code !== null && catalogue.accountColumns.description !== null) {
    plain.codeColumn = catalogue.accountColumns.code;
    plain.descriptionColumn = catalogue.accountColumns.description;
    plain.combinedColumn = null;
  }
  const needsAssistance = (reason: string): SheetRecognition => ({
    catalogue,
    status: 'needsAssistance',
    selection: plain,
    reportYearEnd: null,
    eligibleColumns: [],
    reasons: [reason],
  });
  if (!sheet.cells.some((c) => TITLE.test(lower(c.formatted)))) return needsAssistance('Report title was not recognized.');
  const yearEnds = yearEndCells(grid);
  const yearEndDates = [...new Set(yearEnds.map((y) => y.date))];
  if (yearEndDates.length !== 1) return needsAssistance('Report year-end needs confirmation.');
  const headerRows = [...grid.rows.keys()].filter((r) => {
    const texts = grid.rowCells(r).map((c) => lower(c.formatted));
    return texts.filter((t) => t === 'account').length === 1 && texts.some((t) => REPORTING.test(t)) && EXTRAS.filter((w) => texts.includes(w)).length >= 2;
  });
  if (headerRows.length !== 1) return needsAssistance('The column header is ambiguous.');
  const [headerRow] = headerRows;
  const reportYearEnd = yearEndDates[0];
  const header = grid.rowCells(headerRow);
  let reportAlone = false;
  const eligibleColumns = header
    .filter((c) => {
      const m = REPORTING.exec(lower(c.formatted));
      if (!m) return false;
      if (m[1] === undefined) {
        if (reportYearEnd !== balanceDate) return false;
        reportAlone = true;
        return true;
      }
      const year = m[2].length === 2 ? `${balanceDate.slice(0, 2)}${m[2]}` : m[2];
      return `${year}-${pad2(Number(m[1]))}` === balanceDate.slice(0, 7);
    })
    .map((c) => c.columnNumber);
  const evidence = yearEnds.find((y) => y.date === reportYearEnd)!.cell;
  const selection: ImportSelection = {
    ...baseSelection(sheet, balanceDate, 'priorAuditedClosing'),
    reportDate: reportYearEnd,
    reportDateEvidence: { address: evidence.address, text: evidence.formatted },
    headerRow,
    firstDataRow: headerRow + 1,
    combinedColumn: header.find((c) => lower(c.formatted) === 'account')!.columnNumber,
    signedBalanceColumn: eligibleColumns.length === 1 ? eligibleColumns[0] : null,
  };
  if (eligibleColumns.length === 1) {
    const alone = reportAlone && lower(grid.text(headerRow, eligibleColumns[0])) === 'rep';
    return {
      catalogue,
      status: 'recognized',
      selection,
      reportYearEnd,
      eligibleColumns,
      reasons: [
        alone
          ? "Selected this report's own reporting balance because its year-end matches the required prior close."
          : 'Selected the comparative reporting balance because its month and year match the required prior close.',
      ],
    };
  }
  return {
    catalogue,
    status: 'needsConfirmation',
    selection,
    reportYearEnd,
    eligibleColumns,
    reasons: [eligibleColumns.length > 1 ? 'Several reporting columns match the required period.' : 'No reporting column matches the required prior close.'],
  };
}

// ---- The client proposal ---------------------------------------------------------------

/** Whether a signed measure's two headings are Balance over "Period: aa/bb/cc .. dd/ee/ff" naming one year ending on the balance date. */
export function isBalancePeriodHeading(measure: Measure, balanceDate: string): boolean {
  if (measure.representation !== 'signed' || measure.role !== 'unknown' || measure.period.kind !== 'unknown' || measure.conflicts.length > 0) return false;
  if (measure.headings.length !== 2 || measure.headings.some((h) => h.rawDate !== undefined)) return false;
  const [first, second] = measure.headings.map((h) => lower(h.text));
  if (first !== 'balance' || !second.startsWith('period:')) return false;
  const ends = second.slice('period:'.length).split('..');
  if (ends.length !== 2) return false;
  const numbers = ends.map((e) => /^\s*(\d{2})\/(\d{2})\/(\d{2})\s*$/.exec(e));
  if (numbers.some((n) => n === null)) return false;
  const year = Number(balanceDate.slice(0, 4));
  if (year < 1900 || year > 2099) return false;
  const century = Math.floor(year / 100) * 100;
  const readings = new Set<string>();
  for (const order of ['ymd', 'dmy'] as const) {
    const dates = numbers.map((n) => {
      const [a, b, c] = [Number(n![1]), Number(n![2]), Number(n![3])];
      const [y, m, d] = order === 'ymd' ? [a, b, c] : [c, b, a];
      return `${century + y}-${pad2(m)}-${pad2(d)}`;
    });
    if (!dates.every(isIsoDate)) continue;
    const start = new Date(`${dates[0]}T00:00:00Z`);
    const anniversary = new Date(Date.UTC(start.getUTCFullYear() + 1, start.getUTCMonth(), start.getUTCDate()));
    if (anniversary.getUTCMonth() !== start.getUTCMonth()) continue;
    const end = new Date(anniversary.getTime() - 86_400_000).toISOString().slice(0, 10);
    if (dates[0] <= dates[1] && end === dates[1]) readings.add(`${dates[0]}..${dates[1]}`);
  }
  return readings.size === 1 && [...readings][0].endsWith(`..${balanceDate}`);
}

const BALANCE_ROLES: MeasureRole[] = ['closing', 'opening', 'comparative'];

const YEAR_END_PRECEDES = 'Report year-end precedes the selected balance date. Check the worksheet and period.';

/** The CaseWare recognition of a sheet under the client role, with the report year-end check of the client side. */
function casewareForClient(sheet: SourceSheet, balanceDate: string): SheetRecognition {
  const caseware = recognizeCasewareSheet(sheet, balanceDate);
  const selection: ImportSelection = { ...caseware.selection, role: 'clientOpeningComparative', provider: 'client', confirmed: false };
  if (caseware.status !== 'needsAssistance' && caseware.reportYearEnd !== null && caseware.reportYearEnd < balanceDate) {
    return {
      ...caseware,
      status: 'needsConfirmation',
      selection: { ...selection, signedBalanceColumn: null, debitColumn: null, creditColumn: null },
      reasons: [YEAR_END_PRECEDES],
    };
  }
  return { ...caseware, selection };
}

/** The proposed selection for a client source at the balance date; never confirmed. */
export function proposeClientSelection(sheet: SourceSheet, balanceDate: string): SheetRecognition {
  const caseware = casewareForClient(sheet, balanceDate);
  if (caseware.status === 'recognized' || caseware.reasons[0] === YEAR_END_PRECEDES) return caseware;
  const catalogue = measureCatalogue(sheet);
  const selection = baseSelection(sheet, balanceDate, 'clientOpeningComparative');
  selection.headerRow = catalogue.headerRow;
  selection.firstDataRow = (catalogue.headerRow ?? 0) + 1;
  selection.codeColumn = catalogue.accountColumns.code;
  selection.descriptionColumn = catalogue.accountColumns.description;
  selection.combinedColumn = catalogue.accountColumns.combined;
  const grid = new Grid(sheet);
  const headerText = (column: number) => (catalogue.headerRow === null ? '' : grid.text(catalogue.headerRow, column));
  const dated = catalogue.measures.filter((m) => {
    if (m.conflicts.length > 0) return false;
    if (isBalancePeriodHeading(m, balanceDate)) return true;
    if (m.period.kind !== 'asOf' || m.period.date !== balanceDate) return false;
    if (BALANCE_ROLES.includes(m.role)) return true;
    if (m.role === 'unknown' && m.representation === 'signed' && m.headings.every((h) => datesInText(h.text).length > 0 || h.rawDate !== undefined)) return true;
    return m.representation === 'debitCredit' && m.columns.every((c) => sideOf(headerText(c)) !== null);
  });
  const apply = (m: Measure) => {
    if (m.representation === 'signed') selection.signedBalanceColumn = m.columns[0];
    else [selection.debitColumn, selection.creditColumn] = m.columns;
  };
  if (dated.length === 1) apply(dated[0]);
  else {
    const relative = catalogue.measures.filter((m) => m.representation === 'debitCredit' && m.role === 'comparative' && m.period.kind === 'relative' && m.conflicts.length === 0);
    if (relative.length === 1) apply(relative[0]);
    else if (catalogue.headerRow !== null) {
      const header = grid
        .rowCells(catalogue.headerRow)
        .filter((c) => datesInText(c.formatted).includes(balanceDate) && !word(c.formatted, 'ytd|year to date|movement'));
      const balances = header.filter((c) => word(c.formatted, 'opening|comparative|balance') && sideOf(c.formatted) === null);
      const debits = header.filter((c) => word(c.formatted, 'opening|comparative') && sideOf(c.formatted) === 'debit');
      const credits = header.filter((c) => sideOf(c.formatted) === 'credit');
      if (balances.length === 1) selection.signedBalanceColumn = balances[0].columnNumber;
      else if (debits.length === 1 && credits.length === 1) [selection.debitColumn, selection.creditColumn] = [debits[0].columnNumber, credits[0].columnNumber];
    }
  }
  const found = selection.signedBalanceColumn !== null || selection.debitColumn !== null;
  return {
    catalogue,
    status: found ? 'needsConfirmation' : 'needsAssistance',
    selection,
    reportYearEnd: null,
    eligibleColumns: [],
    reasons: [],
  };
}

/** The prior side's sheet after a pick: one recognised sheet is used; several, or none, leave the first sheet's result. */
export function choosePriorSheet(sheets: readonly SourceSheet[], balanceDate: string): { sheetIndex: number; recognition: SheetRecognition } | null {
  if (sheets.length === 0) return null;
  const results = sheets.map((s) => recognizeCasewareSheet(s, balanceDate));
  const recognised = results.map((r, i) => (r.status === 'recognized' ? i : -1)).filter((i) => i >= 0);
  if (recognised.length === 1) {
    const [i] = recognised;
    return { sheetIndex: i, recognition: { ...results[i], selection: { ...results[i].selection, confirmed: true } } };
  }
  if (recognised.length > 1) {
    return {
      sheetIndex: 0,
      recognition: { ...results[0], status: 'needsConfirmation', reasons: ['Several worksheets contain a matching report. Choose the intended worksheet.'] },
    };
  }
  return { sheetIndex: 0, recognition: results[0] };
}

// ---- Measure evidence of a selection -------------------------------------------------

export interface MeasureSelectionEvidence {
  version: 1;
  measureId: string;
  sourceFingerprint: string;
  columns: number[];
  role: 'closing' | 'opening' | 'reported' | 'comparative';
  asOf: string;
  decision: 'sourceHeadings' | 'confirmedPriorClose' | 'casewareReported';
  headings: MeasureHeadingEvidence[];
}

export type MeasureEvidenceIssue =
  | 'EMPTY_AMOUNT_COLUMN'
  | 'INCOMPLETE_MEASURE_SIDES'
  | 'REPEATED_CREDIT_MISMATCH'
  | 'SELECTED_MEASURE_CONFLICT'
  | 'MOVEMENT_COLUMN_SELECTED'
  | 'SELECTED_COLUMN_PERIOD_MISMATCH'
  | 'SELECTED_MEASURE_INTERVAL';

const MOVEMENT_ROLES: MeasureRole[] = ['movement', 'budget', 'preliminary', 'adjustment', 'reclassification'];

/** The issues of a selection's amount columns and the measure evidence recorded for it. */
export function measureEvidence(
  sheet: SourceSheet,
  selection: ImportSelection,
  byteFingerprint: string,
): { issues: MeasureEvidenceIssue[]; evidence: MeasureSelectionEvidence } {
  const grid = new Grid(sheet);
  const catalogue = measureCatalogue(sheet, selection.headerRow ?? undefined);
  const amountColumns =
    selection.signedBalanceColumn !== null
      ? [selection.signedBalanceColumn]
      : [selection.debitColumn, selection.creditColumn].filter((c): c is number => c !== null);
  const selected = catalogue.measures.find((m) => m.columns.join() === amountColumns.join());
  const considered = selected ? [selected] : catalogue.measures.filter((m) => m.columns.some((c) => amountColumns.includes(c)));
  const issues = new Set<MeasureEvidenceIssue>();
  const headerRow = selection.headerRow;
  for (const column of amountColumns) {
    let filled = headerRow !== null && grid.text(headerRow, column) !== '';
    for (const [r, row] of grid.rows) if (r >= selection.firstDataRow && (row.get(column)?.formatted.trim() ?? '') !== '') filled = true;
    if (!filled) issues.add('EMPTY_AMOUNT_COLUMN');
  }
  // A signed column that is the debit of a signed debit-and-credit pair: the credit repeated as a negative debit.
  const repeatedPair = considered.find(
    (m) => m.representation === 'debitCredit' && m.conflicts.includes('SIGNED_DEBIT_AND_CREDIT') && selection.signedBalanceColumn === m.columns[0],
  );
  for (const m of considered) {
    const partly = m.representation === 'debitCredit' && !m.columns.every((c) => amountColumns.includes(c));
    if ((partly && m !== repeatedPair) || (amountColumns.length === 2 && m.representation === 'signed')) issues.add('INCOMPLETE_MEASURE_SIDES');
  }
  if (repeatedPair) {
    const [debitColumn, creditColumn] = repeatedPair.columns;
    let rows = 0;
    let sound = true;
    for (const [r, row] of grid.rows) {
      if (r < selection.firstDataRow) continue;
      const account = [selection.codeColumn, selection.combinedColumn].some((c) => c !== null && (row.get(c)?.formatted.trim() ?? '') !== '');
      if (!account) continue;
      const credit = readAmount(row.get(creditColumn)?.raw ?? row.get(creditColumn)?.formatted, { blankAsZero: true });
      if (credit.amount === undefined || credit.amount === '0') continue;
      rows += 1;
      const debit = readAmount(row.get(debitColumn)?.raw ?? row.get(debitColumn)?.formatted);
      if (credit.amount.startsWith('-') || debit.amount !== `-${credit.amount}`) sound = false;
    }
    if (!sound || rows === 0) issues.add('REPEATED_CREDIT_MISMATCH');
  }
  for (const m of considered) {
    const others = m.conflicts.filter((c) => !(m === repeatedPair && c === 'SIGNED_DEBIT_AND_CREDIT'));
    if (others.length > 0) issues.add('SELECTED_MEASURE_CONFLICT');
    if (MOVEMENT_ROLES.includes(m.role)) issues.add('MOVEMENT_COLUMN_SELECTED');
    if (m.period.kind === 'asOf' && m.period.date !== selection.balanceDate) issues.add('SELECTED_COLUMN_PERIOD_MISMATCH');
    if (m.period.kind === 'interval') issues.add('SELECTED_MEASURE_INTERVAL');
  }
  const seen = new Set<string>();
  const headings: MeasureHeadingEvidence[] = [];
  for (const m of considered) {
    for (const h of m.headings) {
      if (seen.has(h.address)) continue;
      seen.add(h.address);
      headings.push(h);
    }
  }
  if (headings.length === 0 && headerRow !== null) {
    for (const column of amountColumns) {
      const cell = grid.cell(headerRow, column);
      if (cell) headings.push({ address: cell.address, text: cell.formatted });
    }
  }
  let decision: MeasureSelectionEvidence['decision'] = 'confirmedPriorClose';
  let role: MeasureSelectionEvidence['role'] = 'closing';
  if (selection.role === 'priorAuditedClosing' && selected?.role === 'reported') {
    decision = 'casewareReported';
    role = 'reported';
  } else if (selected && selected.conflicts.length === 0) {
    const asOfBalance = selected.period.kind === 'asOf' && selected.period.date === selection.balanceDate;
    if (asOfBalance && (selected.role === 'closing' || selected.role === 'opening' || selected.role === 'comparative')) {
      decision = 'sourceHeadings';
      role = selected.role;
    } else if (
      (asOfBalance && selected.role === 'unknown' && selected.headings.every((h) => h.rawDate !== undefined || isPlainDate(h.text))) ||
      isBalancePeriodHeading(selected, selection.balanceDate)
    ) {
      decision = 'sourceHeadings';
    }
  }
  return {
    issues: [...issues],
    evidence: {
      version: 1,
      measureId: selected?.id ?? measureId(sheet.sheetName, headerRow, amountColumns),
      sourceFingerprint: byteFingerprint,
      columns: amountColumns,
      role,
      asOf: selection.balanceDate,
      decision,
      headings,
    },
  };
}

// ---- The heading band and the client side's sheet choice --------------------------------

/**
 * Whether the heading band agrees with the evidence, as the native check
 * requires: every non-empty cell of an amount column from three rows above
 * the header row to the header row is a measure heading, every heading merge
 * is a sheet merge valid for it, and every sheet merge near the band over an
 * amount column lies in one row and is the merge of a heading at its corner.
 */
export function headingBandValid(sheet: SourceSheet, selection: ImportSelection, evidence: MeasureSelectionEvidence): boolean {
  const headerRow = selection.headerRow;
  if (headerRow === null) return false;
  const amountColumns = evidence.columns;
  const byAddress = new Map(evidence.headings.map((h) => [h.address, h]));
  for (const cell of sheet.cells) {
    if (cell.formatted.trim() === '' || !amountColumns.includes(cell.columnNumber)) continue;
    if (cell.rowNumber > headerRow || cell.rowNumber + 3 < headerRow) continue;
    if (byAddress.get(cell.address)?.text !== cell.formatted) return false;
  }
  for (const heading of evidence.headings) {
    if (heading.mergeRange === undefined) continue;
    if (!sheet.merges.includes(heading.mergeRange)) return false;
    const [start, end] = heading.mergeRange.split(':');
    const a = parseAddress(start ?? '');
    const b = parseAddress(end ?? '');
    if (start !== heading.address || !a || !b || a.row !== b.row || a.row >= headerRow || a.row + 3 < headerRow || b.column <= a.column) return false;
    if (!amountColumns.some((c) => a.column <= c && c <= b.column)) return false;
  }
  for (const range of sheet.merges) {
    const [start, end] = range.split(':');
    const a = /^([A-Z]+)(\d+)$/.exec(start ?? '');
    const b = /^([A-Z]+)(\d+)$/.exec(end ?? '');
    if (!a || !b) return false;
    const column = (letters: string) => [...letters].reduce((n, ch) => n * 26 + (ch.charCodeAt(0) - 64), 0);
    const [top, bottom, left, right] = [Number(a[2]), Number(b[2]), column(a[1]), column(b[1])];
    if (top > headerRow || bottom + 3 < headerRow) continue;
    if (!amountColumns.some((c) => left <= c && c <= right)) continue;
    if (top !== bottom || byAddress.get(start!)?.mergeRange !== range) return false;
  }
  return true;
}

export interface SheetChoice {
  sheetIndex: number;
  recognition: SheetRecognition;
  /** Confirmed at once: its candidate is built without the user adjusting it. */
  confirmed: boolean;
}

const SEVERAL_CLIENT_SHEETS =
  'Several worksheets contain a matching client balance. Confirm the displayed worksheet is the intended one, or change it in the technical settings before checking the reading.';

/** The client side's sheet after a pick: a CaseWare report first, else the sheets whose own headings name the balance. */
export function chooseClientSheet(sheets: readonly SourceSheet[], balanceDate: string, byteFingerprint: string): SheetChoice | null {
  if (sheets.length === 0) return null;
  for (let caseware = 0; caseware < sheets.length; caseware += 1) {
    const recognition = casewareForClient(sheets[caseware], balanceDate);
    if (recognition.status === 'needsAssistance') continue;
    const confirmed = recognition.status === 'recognized';
    return { sheetIndex: caseware, recognition: { ...recognition, selection: { ...recognition.selection, confirmed } }, confirmed };
  }
  const proposals = sheets.map((s) => proposeClientSelection(s, balanceDate));
  const matches = proposals
    .map((proposal, i) => {
      const { issues, evidence } = measureEvidence(sheets[i], proposal.selection, byteFingerprint);
      const confirmed = { ...proposal.selection, confirmed: true };
      const match =
        evidence.decision === 'sourceHeadings' &&
        issues.length === 0 &&
        headingBandValid(sheets[i], proposal.selection, evidence) &&
        selectionIssues(sheets[i], confirmed, balanceDate).length === 0;
      return match ? i : -1;
    })
    .filter((i) => i >= 0);
  if (matches.length === 1) {
    const [i] = matches;
    return { sheetIndex: i, recognition: { ...proposals[i], selection: { ...proposals[i].selection, confirmed: true } }, confirmed: true };
  }
  if (matches.length > 1) {
    const [i] = matches;
    return { sheetIndex: i, recognition: { ...proposals[i], status: 'needsConfirmation', reasons: [SEVERAL_CLIENT_SHEETS] }, confirmed: false };
  }
  return { sheetIndex: 0, recognition: proposals[0], confirmed: false };
}

// ---- The dates a sheet reports ---------------------------------------------------------------

const DATED_HEADING = /(?:^|[^a-z0-9])(?:as at|as of|year end)(?![a-z0-9])/;
const NOT_A_BALANCE: MeasureRole[] = ['budget', 'adjustment', 'reclassification', 'preliminary'];

/**
 * The balance dates a worksheet names, ascending and each once: dates under
 * "as at", "as of" or "year end" wording in its first 60 rows (a day/month
 * reading only when the day is above 12 or equals the month), the report's
 * year end, and the as-of and interval-end dates of its balance measures.
 */
export function reportingDates(sheet: SourceSheet, headerRow: number | null, reportDate: string | null): string[] {
  const dates = new Set<string>();
  for (const cell of sheet.cells) {
    if (cell.rowNumber > 60 || !DATED_HEADING.test(lower(cell.formatted))) continue;
    const ambiguous = new Set<string>();
    for (const m of cell.formatted.matchAll(/(\d{1,2})\/(\d{1,2})\/(\d{4})/g)) {
      const [day, month] = [Number(m[1]), Number(m[2])];
      if (day <= 12 && day !== month) ambiguous.add(`${m[3]}-${pad2(month)}-${pad2(day)}`);
    }
    for (const date of datesInText(cell.formatted)) if (!ambiguous.has(date)) dates.add(date);
  }
  if (reportDate !== null && isIsoDate(reportDate)) dates.add(reportDate);
  for (const measure of measureCatalogue(sheet, headerRow ?? undefined).measures) {
    if (NOT_A_BALANCE.includes(measure.role)) continue;
    if (measure.period.kind === 'asOf') dates.add(measure.period.date);
    if (measure.period.kind === 'interval') dates.add(measure.period.to);
  }
  return [...dates].sort();
}
