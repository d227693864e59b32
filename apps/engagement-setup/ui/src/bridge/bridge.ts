// The profit and retained-earnings bridge: how each source's accepted rows
// split into balance-sheet, income-statement, retained-income and
// other-equity accounts (from the file's own structure, a saved or confirmed
// basis review, the other file's matched accounts and the auditor's
// answers), the basis review proposed from that, and the two-sided view from
// retained income shown to comparable opening retained income.
//
// Amounts are raw balances (debit positive, credit negative) as exact
// decimal texts, computed on BigInt. Pure: nothing here reads or writes.

import { groupDigits } from '@ledvik/ui-shared/decimal';
import { formatExactAmount, parseExactAmount } from '@ledvik/ui-shared/opening-balance';
import { CLOSING_METHOD_V1, CLOSING_METHOD_V2, closingBridgeOf, type ClosingBridge } from '../closing/closingBasis';
import { lineDifference, type ComparisonRow } from '../comparison/comparison';
import { sourceBinding } from '../paper/mapping';
import { isPrecise, type SourceRow, type SourceSnapshot } from '../paper/sourceRecords';
import type { BasisReview, ClosingPaper, ExplanationDecision } from '../sections/records';

export type AccountClass = 'balanceSheet' | 'incomeStatement' | 'retainedIncome' | 'otherEquity' | 'unknown';

export const ACCOUNT_CLASS_LABELS: Readonly<Record<AccountClass, string>> = {
  balanceSheet: 'Balance sheet',
  incomeStatement: 'Income statement',
  retainedIncome: 'Retained income',
  otherEquity: 'Other equity',
  unknown: 'Needs review',
};

export type ClassificationMethod = 'reportStructure' | 'accountTypes' | 'balanceSheetMark' | 'none';
export type TransferAnswer = 'notYet' | 'partly' | 'already';
export type TransferState = 'unknown' | TransferAnswer;
export type InferenceQuestion = 'classification' | 'transfer' | 'retained';

export interface ReportSection {
  id: string;
  label: string;
  rowIds: string[];
}

/** The auditor's answers for one side; held by the page, never stored. */
export interface InferenceAnswers {
  transfer?: TransferAnswer;
  unplaced?: 'incomeStatement' | 'balanceSheet';
}

export interface InferenceOptions extends InferenceAnswers {
  review?: BasisReview | null;
  hints?: ReadonlyMap<string, string> | Readonly<Record<string, string>>;
}

export interface ProfitInference {
  method: ClassificationMethod;
  classes: Map<string, AccountClass>;
  reasons: Map<string, string>;
  conflicts: string[];
  sections: ReportSection[];
  review: BasisReview;
  retainedRows: SourceRow[];
  profitRows: SourceRow[];
  profitTotal: string;
  reportProfit: string | null;
  transferred: TransferState;
  unplaced: { rows: SourceRow[]; total: string; agreesIfIncome: boolean | null };
  evidence: string[];
  question: InferenceQuestion | null;
}

export interface ClassificationSummary {
  balanceSheet: string;
  incomeStatement: string;
  unknown: string;
  unknownCount: number;
  ledgerTotal: string;
  conflictingMatchCount: number;
  profit: string;
  reportedProfit: string | null;
  retainedIncome: string | null;
  status: string;
}

export interface BridgeSideView {
  inference: ProfitInference;
  saved: BasisReview | null;
  savedStale: boolean;
  bridge: ClosingBridge | null;
  retained: string | null;
  sourceReported: string;
  openProfit: string | null;
  comparable: string | null;
}

export interface IncomeLine {
  key: string;
  code: string;
  description: string;
  difference: string;
}

export interface BridgeAdjustment {
  decision: ExplanationDecision;
  effect: string;
}

export interface ProfitBridgeView {
  audited: BridgeSideView;
  client: BridgeSideView;
  difference: string | null;
  retainedDifference: string | null;
  profitDifference: string | null;
  incomeLines: IncomeLine[];
  adjustments: BridgeAdjustment[];
  explained: string;
  remainder: string | null;
  incomeKeys: Set<string>;
  confirmed: boolean;
}

// ---- Text patterns (built once) ---------------------------------------------------

const RETAINED_WORDS =
  /\b(?:retained\s+income|retained\s+earnings|retained\s+profits?|accumulated\s+profits?|accumulated\s+loss(?:es)?|accumulated\s+deficit|behoue\s+inkomste|behoue\s+verdienste|opgehoopte\s+wins|opgehoopte\s+verlies)\b/i;
const INCOME_WORDS = /\b(?:income|revenue|sales|turnover|gains?|expenses?|costs?|expenditure|inkomste|uitgawes?)\b/i;
const EQUITY_WORDS =
  /\b(?:equity|capital\s+and\s+reserves|shareholders\s+funds|shareholders'\s+funds|shareholders\s+interest|shareholders'\s+interest|ekwiteit)\b/i;
const BALANCE_SHEET_HEADING = /^(?:(?:non-current|non current|noncurrent|current|fixed|financial)\s+)?(?:assets?|liability|liabilities)$/i;
const HEADING_CODE = /^\d{1,6}(?:\.\d+)*$/;
const COMBINED_HEADING = /^(\d{1,6}(?:\.\d+)*)(?:\s+([\s\S]*))?$/;
const ACCOUNT_TYPE_HEADER = /^(?:type|account\s+type)$/i;
const INCOME_TYPES =
  /^(?:revenue|sales|income|other\s+income|direct\s+costs?|cost\s+of\s+sales|expenses?|overheads?|depreciation|operating\s+expenses?|other\s+expenses?)$/i;
const EQUITY_TYPES = /^(?:equity|retained\s+earnings|owner'?s?\s+equity)$/i;
const BALANCE_SHEET_TYPES =
  /^(?:bank|cash|current\s+assets?|fixed\s+assets?|(?:non-current|noncurrent)\s+assets?|inventory|prepayments?|current\s+liabilit(?:y|ies)|liabilit(?:y|ies)|(?:non-current|noncurrent)\s+liabilit(?:y|ies)|term\s+liabilit(?:y|ies))$/i;
const BALANCE_SHEET_MARK = /^BS$/i;
const SUGGESTED_RETAINED = /retained earnings|accumulated profit|accumulated loss|behoue verdienste|opgehoopte wins/i;

const PROFIT_CONTROL = 'CASEWARE_PROFIT_CONTROL';
const PROFIT_CONTROL_AMBIGUOUS = 'CASEWARE_PROFIT_CONTROL_AMBIGUOUS';
const GROUP_PREFIX = 'CASEWARE_GROUP_';

const CLASS_NAMES = new Set<string>(['balanceSheet', 'incomeStatement', 'retainedIncome', 'otherEquity', 'unknown']);

// ---- Small helpers -------------------------------------------------------------------

const units = (amount: string) => parseExactAmount(amount);
const canonical = (value: bigint) => formatExactAmount(value);
// Each row's amount is read once: the bridge view runs the inference several times on the same rows.
const rowAmounts = new WeakMap<SourceRow, bigint>();
function rowValue(row: SourceRow): bigint {
  let value = rowAmounts.get(row);
  if (value === undefined) {
    value = units(row.amount as string);
    rowAmounts.set(row, value);
  }
  return value;
}
const sumRows = (rows: SourceRow[]) => rows.reduce((sum, row) => sum + rowValue(row), 0n);
const hasRetainedWords = (text: string) => RETAINED_WORDS.test(text);
const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);

/** An amount inside an evidence line: no sign, "," between thousands, canonical decimals. */
function evidenceAmount(value: bigint): string {
  const text = canonical(value < 0n ? -value : value);
  const [whole, fraction] = text.split('.');
  return fraction === undefined ? groupDigits(whole, ',') : `${groupDigits(whole, ',')}.${fraction}`;
}

const bySourceRow = (a: SourceRow, b: SourceRow) => a.sourceRowNumber - b.sourceRowNumber;

/** The accepted rows that carry an amount, in the order of the source's rows. */
const consideredRows = (source: SourceSnapshot) =>
  source.rows.filter((row) => row.disposition === 'accepted' && typeof row.amount === 'string');

const reviewIsBound = (review: BasisReview | null | undefined, source: SourceSnapshot): review is BasisReview =>
  !!review && review.sourceBinding === sourceBinding(source) && review.period === source.selection.balanceDate;

function hintOf(hints: InferenceOptions['hints'], id: string): string | undefined {
  if (!hints) return undefined;
  if (hints instanceof Map) return hints.get(id);
  const record = hints as Readonly<Record<string, string>>;
  return Object.prototype.hasOwnProperty.call(record, id) ? record[id] : undefined;
}

// ---- Printed profit ---------------------------------------------------------------------

/** The report's printed profit line (profit positive), when exactly one clear one exists. */
export function printedProfit(source: SourceSnapshot): string | null {
  if (source.rows.some((row) => row.issues?.includes(PROFIT_CONTROL_AMBIGUOUS))) return null;
  const lines = source.rows.filter((row) => row.issues?.includes(PROFIT_CONTROL) && typeof row.amount === 'string');
  return lines.length === 1 ? (lines[0].amount as string) : null;
}

// ---- Classifiers --------------------------------------------------------------------------

interface Classified {
  method: ClassificationMethod;
  classes: Map<string, AccountClass>;
  reasons: Map<string, string>;
  sections: ReportSection[];
}

interface Heading {
  code: string;
  label: string;
}

function headingOf(row: SourceRow, source: SourceSnapshot): Heading | null {
  if (row.disposition === 'retainedZero') return null;
  const marked =
    (row.issues ?? []).some((code) => code.startsWith(GROUP_PREFIX)) ||
    (row.disposition === 'excluded' && (row.corrections ?? []).some((c) => (c.before.issues ?? []).some((code) => code.startsWith(GROUP_PREFIX))));
  if (!marked) return null;
  const column = source.selection.combinedColumn;
  if (column !== undefined && column !== null) {
    const cell = (row.cells ?? []).find((c) => c.columnNumber === column);
    const match = cell ? COMBINED_HEADING.exec(cell.formatted.trim()) : null;
    if (match) return { code: match[1], label: (match[2] ?? '').trim() };
  }
  const code = row.accountCode ?? '';
  return HEADING_CODE.test(code) ? { code, label: row.description } : null;
}

function classifyByReportSections(source: SourceSnapshot): Classified | null {
  const headings = new Map<string, Heading>();
  for (const row of source.rows) {
    const heading = headingOf(row, source);
    if (heading) headings.set(row.id, heading);
  }
  if (headings.size === 0) return null;
  const sorted = [...source.rows].sort(bySourceRow);
  const labelsByCode = new Map<string, Set<string>>();
  for (const heading of headings.values()) {
    const set = labelsByCode.get(heading.code) ?? new Set<string>();
    set.add(heading.label.trim());
    labelsByCode.set(heading.code, set);
  }
  const codeLabel = (code: string) => {
    const set = labelsByCode.get(code);
    return set && set.size === 1 ? [...set][0] : '';
  };
  const classes = new Map<string, AccountClass>();
  const reasons = new Map<string, string>();
  const sections = new Map<string, ReportSection>();
  let current: { row: SourceRow; heading: Heading } | null = null;
  let topLevel: string | null = null;
  let conflict = false;
  for (const row of sorted) {
    if (row.disposition === 'retainedZero') {
      current = null;
      topLevel = null;
      conflict = false;
      continue;
    }
    const heading = headings.get(row.id);
    if (heading) {
      current = { row, heading };
      if (!heading.code.includes('.')) topLevel = heading.code;
      conflict = topLevel !== null && heading.code.split('.')[0] !== topLevel;
      continue;
    }
    if (row.issues?.includes(PROFIT_CONTROL)) {
      current = null;
      continue;
    }
    if (row.disposition !== 'accepted' || typeof row.amount !== 'string') continue;
    let cls: AccountClass = 'unknown';
    let labels: string[] = [];
    if (current) {
      const segments = current.heading.code.split('.');
      labels = segments.map((_, i) => codeLabel(segments.slice(0, i + 1).join('.')));
      const top = labels[0];
      const topClass: AccountClass = EQUITY_WORDS.test(top)
        ? 'otherEquity'
        : INCOME_WORDS.test(top)
          ? 'incomeStatement'
          : BALANCE_SHEET_HEADING.test(top.trim())
            ? 'balanceSheet'
            : 'unknown';
      if (!conflict) {
        cls =
          hasRetainedWords(row.description) || (topClass === 'otherEquity' && labels.slice(1).some(hasRetainedWords))
            ? 'retainedIncome'
            : topClass;
      }
      const id = current.row.id;
      let section = sections.get(id);
      if (!section) {
        const own = current.heading.label.trim();
        section = { id, label: `${current.heading.code} ${own === '' ? 'Unnamed section' : own} - source row ${current.row.sourceRowNumber}`, rowIds: [] };
        sections.set(id, section);
      }
      section.rowIds.push(row.id);
    }
    classes.set(row.id, cls);
    reasons.set(
      row.id,
      cls === 'unknown'
        ? 'The report section is missing, unrecognised or conflicting.'
        : `Report section: ${labels.filter((l) => l !== '').join(' / ')}. Heading row ${(current as { row: SourceRow }).row.sourceRowNumber}.`,
    );
  }
  return { method: 'reportStructure', classes, reasons, sections: [...sections.values()] };
}

function columnOf(source: SourceSnapshot, pattern: RegExp): number | null {
  const cell = source.headerCells.find((c) => pattern.test(c.formatted.trim()));
  return cell ? cell.columnNumber : null;
}

const cellText = (row: SourceRow, column: number) => (row.cells ?? []).find((c) => c.columnNumber === column)?.formatted.trim() ?? '';

function classifyByAccountTypes(source: SourceSnapshot): Classified | null {
  const column = columnOf(source, ACCOUNT_TYPE_HEADER);
  if (column === null) return null;
  const classes = new Map<string, AccountClass>();
  for (const row of consideredRows(source)) {
    const type = cellText(row, column);
    let cls: AccountClass = 'unknown';
    if (INCOME_TYPES.test(type)) cls = 'incomeStatement';
    else if (EQUITY_TYPES.test(type)) cls = hasRetainedWords(row.description) || /^retained/i.test(type) ? 'retainedIncome' : 'otherEquity';
    else if (BALANCE_SHEET_TYPES.test(type)) cls = 'balanceSheet';
    classes.set(row.id, cls);
  }
  return { method: 'accountTypes', classes, reasons: new Map(), sections: [] };
}

function classifyByBalanceSheetMark(source: SourceSnapshot): Classified | null {
  const column = columnOf(source, BALANCE_SHEET_MARK);
  if (column === null) return null;
  if (!source.rows.some((row) => BALANCE_SHEET_MARK.test(cellText(row, column)))) return null;
  const classes = new Map<string, AccountClass>();
  for (const row of consideredRows(source)) {
    const mark = cellText(row, column);
    classes.set(
      row.id,
      BALANCE_SHEET_MARK.test(mark) ? (hasRetainedWords(row.description) ? 'retainedIncome' : 'balanceSheet') : mark === '' ? 'incomeStatement' : 'unknown',
    );
  }
  return { method: 'balanceSheetMark', classes, reasons: new Map(), sections: [] };
}

const METHOD_REASONS: Record<ClassificationMethod, string> = {
  reportStructure: 'No recognised report section or account type.',
  accountTypes: 'Account type stated in this file.',
  balanceSheetMark: 'Balance-sheet mark stated in this file.',
  none: 'No recognised report section or account type.',
};

const METHOD_LINES: Record<ClassificationMethod, string | null> = {
  reportStructure:
    'Accounts are grouped by the report\'s own sections; income and expense accounts sit under its income and expense sections.',
  accountTypes: 'Accounts are grouped by the account type column in the file.',
  balanceSheetMark:
    "Accounts are grouped by the file's own balance-sheet mark. A blank mark is income or expense as reported; it is not an audited reclassification.",
  none: null,
};

// ---- Inference -------------------------------------------------------------------------------

// The file's own classification (no review, hints or answers) of a source, worked out once.
const asReported = new WeakMap<SourceSnapshot, ProfitInference>();

const governs = (source: SourceSnapshot, saved: BasisReview) => saved.confirmed && closingBridgeOf(source, saved).status !== 'unresolved';

/**
 * The account classes the proposed review of a source carries over from a
 * saved review: every considered row's class when the saved review is
 * confirmed and usable (its lists decide them), its own saved classes when
 * it is otherwise bound to the source and period, none when it is not.
 */
export function proposedAccountClasses(source: SourceSnapshot, review: BasisReview | null | undefined): Record<string, string> | undefined {
  if (!reviewIsBound(review, source)) return undefined;
  if (governs(source, review)) {
    const retained = new Set(review.retainedRowIds);
    const profit = new Set(review.profitRowIds);
    const equity = new Set(review.equityRowIds);
    const classes: Record<string, string> = {};
    for (const row of consideredRows(source)) {
      classes[row.id] = retained.has(row.id) ? 'retainedIncome' : profit.has(row.id) ? 'incomeStatement' : equity.has(row.id) ? 'otherEquity' : 'balanceSheet';
    }
    return classes;
  }
  return review.accountClasses !== undefined ? { ...review.accountClasses } : undefined;
}

/** The classes, totals, transfer state, evidence and proposed basis review of one source. */
export function inferProfitClassification(source: SourceSnapshot, options: InferenceOptions = {}): ProfitInference {
  const plain = !options.review && !options.hints && options.transfer === undefined && options.unplaced === undefined;
  if (!plain) return inferClassification(source, options);
  let inference = asReported.get(source);
  if (!inference) {
    inference = inferClassification(source, {});
    asReported.set(source, inference);
  }
  return inference;
}

function inferClassification(source: SourceSnapshot, options: InferenceOptions): ProfitInference {
  const rows = consideredRows(source);
  const found = classifyByReportSections(source) ?? classifyByAccountTypes(source) ?? classifyByBalanceSheetMark(source);
  const method: ClassificationMethod = found?.method ?? 'none';
  const classes = new Map<string, AccountClass>();
  const reasons = new Map<string, string>();
  const evidence: string[] = [];

  // The saved review, when it belongs to this source and period; a confirmed usable one decides every class.
  const saved = reviewIsBound(options.review, source) ? options.review : null;
  const savedClassRows = new Set<string>();
  const governed = saved !== null && governs(source, saved);
  if (!governed) {
    for (const row of rows) {
      classes.set(row.id, found ? (found.classes.get(row.id) ?? 'unknown') : hasRetainedWords(row.description) ? 'retainedIncome' : 'unknown');
      reasons.set(row.id, found?.reasons.get(row.id) ?? METHOD_REASONS[method]);
    }
  }
  if (governed && saved) {
    const retained = new Set(saved.retainedRowIds);
    const profit = new Set(saved.profitRowIds);
    const equity = new Set(saved.equityRowIds);
    for (const row of rows) {
      classes.set(row.id, retained.has(row.id) ? 'retainedIncome' : profit.has(row.id) ? 'incomeStatement' : equity.has(row.id) ? 'otherEquity' : 'balanceSheet');
      reasons.set(row.id, 'Auditor-confirmed account classification.');
    }
    evidence.push("The auditor's confirmed account selections govern this file.");
  } else if (saved && saved.accountClasses !== undefined) {
    for (const row of rows) {
      const cls = Object.prototype.hasOwnProperty.call(saved.accountClasses, row.id) ? saved.accountClasses[row.id] : '';
      if (cls === '' || !CLASS_NAMES.has(cls)) continue;
      classes.set(row.id, cls as AccountClass);
      reasons.set(row.id, 'Saved auditor classification.');
      savedClassRows.add(row.id);
    }
    evidence.push('Saved account classifications govern the corrected accounts.');
  }

  // The matched account in the other file, where this file is silent.
  let hinted = 0;
  for (const row of rows) {
    if (classes.get(row.id) !== 'unknown' || savedClassRows.has(row.id)) continue;
    const hint = hintOf(options.hints, row.id);
    if (hint === undefined || hint === 'unknown' || !CLASS_NAMES.has(hint)) continue;
    classes.set(row.id, hint as AccountClass);
    reasons.set(row.id, 'Classification inherited from the matched account in the other file.');
    hinted += 1;
  }
  if (hinted > 0) evidence.push(`${hinted} account${plural(hinted, ' is', 's are')} placed by how the other file classifies the same account.`);

  // The auditor's answer for what the structure could not place.
  if (options.unplaced && method !== 'none') {
    const open = rows.filter((row) => classes.get(row.id) === 'unknown' && !savedClassRows.has(row.id));
    if (open.length > 0) {
      for (const row of open) classes.set(row.id, options.unplaced);
      const kind = options.unplaced === 'incomeStatement' ? 'are income or expense accounts' : 'are balance-sheet accounts';
      evidence.push(`The auditor confirmed that ${open.length} account${plural(open.length, '', 's')} outside the file's sections ${kind}.`);
    }
  }

  const of = (cls: AccountClass) => rows.filter((row) => classes.get(row.id) === cls);
  const retainedRows = of('retainedIncome');
  const profitRows = of('incomeStatement');
  const unplacedRows = of('unknown');
  const profit = sumRows(profitRows);
  const unplacedTotal = sumRows(unplacedRows);
  const printed = printedProfit(source);
  const printedUnits = printed === null ? null : units(printed);
  const agreesIfIncome = printedUnits === null || unplacedRows.length === 0 ? null : profit + unplacedTotal === -printedUnits;
  const acceptedTotal = units(source.acceptedTotal);
  const balanced = acceptedTotal === 0n;
  const open = profitRows.some((row) => rowValue(row) !== 0n);
  const printedAgrees = printedUnits !== null && open && printedUnits === -profit;

  const methodLine = METHOD_LINES[method];
  if (methodLine !== null) evidence.unshift(methodLine);
  if (retainedRows.length > 0) {
    evidence.push(`Retained income: ${retainedRows.map((row) => (row.accountCode ? row.accountCode : row.description)).join(', ')}.`);
  }
  evidence.push(balanced ? 'The accepted balances add up to nil.' : `The accepted balances do not add up to nil (they total ${evidenceAmount(acceptedTotal)}).`);

  let transferred: TransferState = 'unknown';
  let question: InferenceQuestion | null = null;
  const answer = options.transfer;
  if (unplacedRows.length > 0) question = 'classification';
  else if (retainedRows.length === 0) question = 'retained';
  else if (open && balanced && (printedUnits === null || printedAgrees)) transferred = 'notYet';
  else if (!open && balanced) transferred = 'already';
  else if (answer !== undefined && (answer === 'already' ? !open : open)) transferred = answer;
  else question = 'transfer';

  if (open) {
    evidence.push(`Income and expense balances are still in the ledger: a ${profit <= 0n ? 'profit' : 'loss'} of ${evidenceAmount(profit)}.`);
    if (printedAgrees) {
      evidence.push(`This agrees to the report's profit line of ${evidenceAmount(printedUnits as bigint)}, which is printed, not a ledger balance, and is not added again.`);
    } else if (printedUnits !== null) {
      evidence.push(`The report's profit line shows ${evidenceAmount(printedUnits)}, which differs from the income and expense balances.`);
    }
  }
  if (answer !== undefined && transferred === answer) evidence.push('The auditor answered how much of the year\'s profit was already transferred.');
  if (transferred === 'already') evidence.push("No income or expense balances remain, so the year's profit is already inside retained income.");
  if (transferred === 'partly') evidence.push("Part of the year's profit is already in retained income; only the balances still open are added.");
  if (unplacedRows.length > 0) {
    evidence.push(`${unplacedRows.length} account${plural(unplacedRows.length, '', 's')} could not be placed from the file's own structure.`);
  }

  const review: BasisReview = {
    sourceBinding: sourceBinding(source),
    period: source.selection.balanceDate,
    scope: question === 'classification' ? 'unknown' : balanced ? 'completeLedger' : 'subset',
    representation: transferred === 'already' ? 'none' : 'detail',
    basis: transferred === 'already' ? 'closed' : transferred === 'partly' ? 'partlyClosed' : transferred === 'notYet' ? 'unclosed' : 'uncertain',
    retainedRowIds: retainedRows.map((row) => row.id),
    profitRowIds: transferred === 'already' ? [] : profitRows.map((row) => row.id),
    equityRowIds: [],
    equityEvidence: {},
    coverageConfirmed: false,
    evidence: evidence.join(' '),
    actor: '',
    reviewedOn: '',
    confirmed: false,
    reportOnly: null,
  };
  const carried = proposedAccountClasses(source, options.review);
  if (carried !== undefined) review.accountClasses = carried;

  return {
    method,
    classes,
    reasons,
    conflicts: [],
    sections: found?.sections ?? [],
    review,
    retainedRows,
    profitRows,
    profitTotal: canonical(profit),
    reportProfit: printed,
    transferred,
    unplaced: { rows: unplacedRows, total: canonical(unplacedTotal), agreesIfIncome },
    evidence,
    question,
  };
}

/** The compare screen's summary of one side's classification. */
export function classificationSummary(source: SourceSnapshot, inference: ProfitInference): ClassificationSummary {
  const balanceSheet = consideredRows(source).filter((row) => {
    const cls = inference.classes.get(row.id) ?? 'unknown';
    return cls !== 'incomeStatement' && cls !== 'unknown';
  });
  const profit = units(inference.profitTotal);
  const printed = inference.reportProfit;
  const unknownCount = inference.unplaced.rows.length;
  let status: string;
  if (inference.conflicts.length > 0) status = `${inference.conflicts.length} matched accounts have different classifications between files; review required.`;
  else if (unknownCount > 0) status = `${unknownCount} accounts need classification; profit is provisional.`;
  else if (printed === null) status = 'All accounts classified; no printed profit available.';
  else if (-profit === units(printed)) status = 'Calculated profit agrees to the printed profit.';
  else status = 'Calculated profit differs from the printed profit; review required.';
  return {
    balanceSheet: canonical(sumRows(balanceSheet)),
    incomeStatement: inference.profitTotal,
    unknown: inference.unplaced.total,
    unknownCount,
    ledgerTotal: source.acceptedTotal,
    conflictingMatchCount: inference.conflicts.length,
    profit: canonical(-profit),
    reportedProfit: printed,
    retainedIncome: inference.retainedRows.length > 0 ? canonical(sumRows(inference.retainedRows)) : null,
    status,
  };
}

// ---- Reclassification and suggestions -------------------------------------------------------

/** The basis review to store after the auditor sets (or returns to "automatic") the class of some rows. */
export function reclassifyAccounts(
  source: SourceSnapshot,
  inference: ProfitInference,
  rowIds: readonly string[],
  cls: AccountClass | 'automatic',
  saved: BasisReview | null,
): BasisReview {
  if (rowIds.length === 0 || rowIds.some((id) => !inference.classes.has(id))) throw new Error('CLASSIFICATION_ROW_MISSING');
  const accountClasses: Record<string, string> = { ...(inference.review.accountClasses ?? {}) };
  for (const id of rowIds) {
    if (cls === 'automatic') delete accountClasses[id];
    else accountClasses[id] = cls;
  }
  const given = new Set(rowIds);
  const hints = new Map<string, string>();
  for (const [id, c] of inference.classes) if (!(cls === 'automatic' && given.has(id))) hints.set(id, c);
  const rerun = inferProfitClassification(source, { review: { ...inference.review, accountClasses, confirmed: false }, hints });
  if (!reviewIsBound(saved, source)) return { ...rerun.review, accountClasses };
  const keep = (id: string) => !given.has(id) || cls === 'otherEquity';
  const equityRowIds = saved.equityRowIds.filter(keep);
  const equityEvidence = Object.fromEntries(Object.entries(saved.equityEvidence).filter(([id]) => keep(id)));
  return {
    ...saved,
    accountClasses,
    retainedRowIds: rerun.review.retainedRowIds,
    profitRowIds: rerun.review.profitRowIds,
    equityRowIds,
    equityEvidence,
    confirmed: false,
    coverageConfirmed: false,
  };
}

/**
 * The detailed screen's starting selections for a side: the classes (the
 * file's own, with the classes the auditor saved in the side's review), the
 * likely retained rows (a saved class decides; otherwise the description)
 * and the income-statement rows, offered only where the review's
 * representation and basis allow remaining profit rows at all.
 */
export function suggestReviewRows(
  source: SourceSnapshot,
  review: BasisReview | null = null,
): { classes: Map<string, AccountClass>; retained: string[]; profit: string[] } {
  const inference = inferProfitClassification(source, review ? { review } : {});
  const saved = reviewIsBound(review, source) ? (review.accountClasses ?? {}) : {};
  const savedClass = (id: string) => (Object.prototype.hasOwnProperty.call(saved, id) && saved[id] !== '' ? saved[id] : null);
  const accepted = source.rows.filter((row) => row.disposition === 'accepted');
  const retained = accepted
    .filter((row) => {
      const cls = savedClass(row.id);
      return cls === null ? SUGGESTED_RETAINED.test(row.description) : cls === 'retainedIncome';
    })
    .map((row) => row.id);
  const takesProfit = !review || (review.representation === 'detail' && review.basis !== 'closed');
  return {
    classes: inference.classes,
    retained,
    profit: takesProfit ? accepted.filter((row) => inference.classes.get(row.id) === 'incomeStatement').map((row) => row.id) : [],
  };
}

/** The preview bridge of the proposal, while no question is open and the preview reaches an equivalent. */
export function provisionalBridge(source: SourceSnapshot, inference: ProfitInference): ClosingBridge | null {
  if (inference.question !== null) return null;
  const bridge = closingBridgeOf(source, inference.review, true);
  return bridge.equivalent === null ? null : bridge;
}

/** The proposal confirmed by the auditor as it stands. */
export function confirmInferredReview(inference: ProfitInference, reviewer: string, date: string): BasisReview {
  return { ...inference.review, confirmed: true, coverageConfirmed: true, actor: reviewer.trim(), reviewedOn: date };
}

// ---- Defaults -------------------------------------------------------------------------------------

const REPRESENTATIONS: Readonly<Record<string, string>> = {
  nominalAccounts: 'detail',
  ledgerProfitControl: 'ledgerControl',
  reportOnlySummary: 'reportOnly',
};

/** The basis review a source starts with before the auditor reviews it. */
export function defaultBasisReview(source: SourceSnapshot): BasisReview {
  const inference = inferProfitClassification(source);
  if (inference.method !== 'none' && source.profitRepresentation === 'unknown') return inference.review;
  return {
    sourceBinding: sourceBinding(source),
    period: source.selection.balanceDate,
    scope: source.scope,
    representation: Object.prototype.hasOwnProperty.call(REPRESENTATIONS, source.profitRepresentation) ? REPRESENTATIONS[source.profitRepresentation] : 'none',
    basis: source.closingBasis,
    retainedRowIds: [],
    profitRowIds: [],
    equityRowIds: [],
    equityEvidence: {},
    coverageConfirmed: false,
    evidence: '',
    actor: '',
    reviewedOn: '',
    confirmed: false,
    reportOnly: null,
  };
}

/** A line whose class a confirmation would change: from the class shown to the one the confirmed review holds. */
export interface ConfirmedClassChange {
  rowId: string;
  code: string;
  description: string;
  from: AccountClass;
  to: AccountClass;
}

/**
 * The lines the auditor classed whose class confirming `review` would
 * change. A confirmed review decides every class by its lists (retained,
 * income-statement and equity rows; every other line is balance sheet), so a
 * class chosen that the lists do not hold changes on confirmation.
 */
export function classesChangedByConfirmation(source: SourceSnapshot, review: BasisReview): ConfirmedClassChange[] {
  const chosen = review.accountClasses ?? {};
  const retained = new Set(review.retainedRowIds);
  const profit = new Set(review.profitRowIds);
  const equity = new Set(review.equityRowIds);
  const changes: ConfirmedClassChange[] = [];
  for (const row of consideredRows(source)) {
    const from = Object.prototype.hasOwnProperty.call(chosen, row.id) ? chosen[row.id] : '';
    if (!CLASS_NAMES.has(from)) continue;
    const to: AccountClass = retained.has(row.id) ? 'retainedIncome' : profit.has(row.id) ? 'incomeStatement' : equity.has(row.id) ? 'otherEquity' : 'balanceSheet';
    if (from !== to) changes.push({ rowId: row.id, code: row.accountCode ?? '', description: row.description, from: from as AccountClass, to });
  }
  return changes;
}

/** Why a line changes class on confirmation, in words. */
export function confirmedClassChangeReason(change: ConfirmedClassChange): string {
  if (change.from === 'otherEquity') return 'a confirmed bridge keeps a line as other equity only with its evidence, given in the detailed bridge';
  if (change.from === 'incomeStatement') return "a confirmed bridge keeps income-statement lines only while the year's profit is still open";
  if (change.from === 'retainedIncome') return 'a confirmed bridge keeps only the retained-income lines of its review';
  if (change.from === 'unknown') return 'a line left to review is taken as balance sheet';
  return 'the confirmed review holds it in another list';
}

/** The closing paper a pair of sources starts with. */
export function defaultClosingPaper(prior: SourceSnapshot, client: SourceSnapshot): ClosingPaper {
  return {
    methodVersion: isPrecise(prior) || isPrecise(client) ? CLOSING_METHOD_V2 : CLOSING_METHOD_V1,
    revision: 0,
    priorReview: defaultBasisReview(prior),
    clientReview: defaultBasisReview(client),
    afs: {
      magnitude: '',
      polarity: 'credit',
      units: 'whole',
      precision: 'whole',
      currency: 'ZAR',
      period: prior.selection.balanceDate,
      version: '',
      reference: '',
      versionConfirmed: false,
    },
    manualProfit: null,
    note: '',
    confirmationKey: null,
    confirmedBy: '',
    confirmedOn: '',
  };
}

// ---- Bridge view -----------------------------------------------------------------------------------

/** One side of the bridge: the working inference, the saved review's standing and the bridge figures. */
export function bridgeSideView(source: SourceSnapshot, saved: BasisReview | null, options: Omit<InferenceOptions, 'review'> = {}): BridgeSideView {
  const asReported = inferProfitClassification(source);
  const working = inferProfitClassification(source, { ...options, review: saved });
  const current = reviewIsBound(saved, source);
  const savedBridge = saved && saved.confirmed ? closingBridgeOf(source, saved) : null;
  const savedReview = savedBridge && savedBridge.status !== 'unresolved' ? saved : null;
  // A saved review of this source and period is shown as it stands while it
  // reaches a bridge of its own. One that does not (a classification saved
  // from the compare screen before any question was answered, or a side's
  // untouched default) stands aside: the proposal, which already carries its
  // saved classes, asks its question and takes the answer, so the bridge can
  // still be confirmed here.
  const ownPreview = current && !savedReview ? closingBridgeOf(source, saved, true) : null;
  const shownAsSaved = savedReview !== null || (ownPreview !== null && ownPreview.equivalent !== null);
  let bridge: ClosingBridge | null;
  if (savedReview) bridge = savedBridge;
  else if (shownAsSaved) bridge = ownPreview;
  else bridge = provisionalBridge(source, working);
  const inference = shownAsSaved ? { ...working, review: saved as BasisReview, question: null } : working;
  return {
    inference,
    saved: savedReview,
    savedStale: savedBridge !== null && savedBridge.status === 'unresolved',
    bridge,
    retained: bridge?.retainedRaw ?? null,
    sourceReported: asReported.profitTotal,
    openProfit: bridge?.remainingProfit ?? null,
    comparable: bridge?.equivalent ?? null,
  };
}

const CONFLICT_REASON = 'Classification differs from the matched account in the other file; review the source evidence.';

const minus = (a: string | null, b: string | null) => (a === null || b === null ? null : canonical(units(a) - units(b)));

/** The one class of a set of rows (rows without one count as "unknown"), or null when they hold several or none. */
function soleClass(rows: SourceRow[], classes: Map<string, AccountClass>): AccountClass | null {
  if (rows.length === 0) return null;
  const first = classes.get(rows[0].id) ?? 'unknown';
  for (let i = 1; i < rows.length; i += 1) if ((classes.get(rows[i].id) ?? 'unknown') !== first) return null;
  return first;
}

/**
 * The two-sided bridge over the matched account lines. `decisions` are the
 * explanation decisions that are current for these lines (or how to choose
 * them once the income-statement keys are known); the prior-year
 * adjustments among them explain the difference.
 */
export function profitBridgeView(
  prior: SourceSnapshot,
  client: SourceSnapshot,
  lines: readonly ComparisonRow[],
  closing: ClosingPaper | null,
  decisions: readonly ExplanationDecision[] | ((incomeKeys: ReadonlySet<string>) => readonly ExplanationDecision[]),
  answers: { prior?: InferenceAnswers; client?: InferenceAnswers } = {},
): ProfitBridgeView {
  const priorSaved = closing?.priorReview ?? null;
  const clientSaved = closing?.clientReview ?? null;
  const priorFirst = inferProfitClassification(prior, { review: priorSaved });
  const clientFirst = inferProfitClassification(client, { review: clientSaved });
  const priorHints = new Map<string, string>();
  const clientHints = new Map<string, string>();
  for (const line of lines) {
    const fromClient = soleClass(line.clientRows, clientFirst.classes);
    if (fromClient !== null && fromClient !== 'unknown') for (const row of line.auditedRows) priorHints.set(row.id, fromClient);
    const fromPrior = soleClass(line.auditedRows, priorFirst.classes);
    if (fromPrior !== null && fromPrior !== 'unknown') for (const row of line.clientRows) clientHints.set(row.id, fromPrior);
  }
  const audited = bridgeSideView(prior, priorSaved, { ...answers.prior, hints: priorHints });
  const clientSide = bridgeSideView(client, clientSaved, { ...answers.client, hints: clientHints });

  const auditedConflicts = new Set<string>();
  const clientConflicts = new Set<string>();
  for (const line of lines) {
    const a = soleClass(line.auditedRows, audited.inference.classes);
    const c = soleClass(line.clientRows, clientSide.inference.classes);
    if (a === null || c === null || a === 'unknown' || c === 'unknown' || a === c) continue;
    for (const row of line.auditedRows) auditedConflicts.add(row.id);
    for (const row of line.clientRows) clientConflicts.add(row.id);
  }
  const marked = (side: BridgeSideView, conflicts: Set<string>): BridgeSideView => {
    if (conflicts.size === 0) return side;
    const reasons = new Map(side.inference.reasons);
    for (const id of conflicts) reasons.set(id, `${reasons.get(id) ?? ''} ${CONFLICT_REASON}`);
    return { ...side, inference: { ...side.inference, conflicts: [...conflicts], reasons } };
  };
  const auditedView = marked(audited, auditedConflicts);
  const clientView = marked(clientSide, clientConflicts);

  const profitIds = (side: BridgeSideView) => new Set(side.saved ? side.saved.profitRowIds : side.inference.profitRows.map((row) => row.id));
  const auditedProfit = profitIds(auditedView);
  const clientProfit = profitIds(clientView);
  const incomeKeys = new Set<string>();
  const incomeLines: IncomeLine[] = [];
  for (const line of lines) {
    if (!line.auditedRows.some((row) => auditedProfit.has(row.id)) && !line.clientRows.some((row) => clientProfit.has(row.id))) continue;
    incomeKeys.add(line.key);
    const difference = lineDifference(line);
    if (difference !== null && units(difference) !== 0n) incomeLines.push({ key: line.key, code: line.code, description: line.description, difference });
  }
  const current = typeof decisions === 'function' ? decisions(incomeKeys) : decisions;
  const adjustments = current
    .filter((decision) => decision.kind === 'priorYearAdjustment')
    .map((decision) => ({
      decision,
      effect: canonical(decision.members.filter((m) => m.incomeStatement).reduce((sum, m) => sum + units(m.allocated ?? m.difference), 0n)),
    }));
  const explained = canonical(adjustments.reduce((sum, a) => sum + units(a.effect), 0n));
  const difference = minus(auditedView.comparable, clientView.comparable);
  return {
    audited: auditedView,
    client: clientView,
    difference,
    retainedDifference: minus(auditedView.retained, clientView.retained),
    profitDifference: minus(auditedView.openProfit, clientView.openProfit),
    incomeLines,
    adjustments,
    explained,
    remainder: minus(difference, explained),
    incomeKeys,
    confirmed: auditedView.saved !== null && clientView.saved !== null,
  };
}

/** How far the working classification moves the open profit from the file's own: none when it does not. */
export function classificationEffect(side: BridgeSideView): string | null {
  if (side.openProfit === null) return null;
  const effect = units(side.openProfit) - units(side.sourceReported);
  return effect === 0n ? null : canonical(effect);
}
