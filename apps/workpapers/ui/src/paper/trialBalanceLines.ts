// The checks a trial balance passes before its lines become a paper's
// source, and while accounts are picked from it, on every paper screen:
// which amounts are exact cents, which lines are total rows, the label that
// names a line in a message, the line-set check, the note of amounts that are
// not exact cents, the reviewed-closing test of a source and the problems of
// the accounts picked from it. Nothing here changes a line: amounts stay
// exactly as read.

import { amountCents } from './amounts';
import { accountText as sharedAccountText } from '@ledvik/ui-shared/display';

/** The four text members of a trial-balance line these checks read. */
export interface TrialBalanceLineTexts {
  accountCode: string;
  accountName: string;
  current: string;
  prior: string;
}

const exactCentShape = /^-?\d+(?:\.\d{1,2})?$/;

/** Whether a text, as it stands and untrimmed, is an exact cent: "100", "-0.5", "1234.56"; not "", " 100", "1,234.00", "+5", "1.", ".5", "1.234", "(100)". */
export function isExactCent(text: unknown): text is string {
  return typeof text === 'string' && exactCentShape.test(text);
}

/** The cents of an exact-cent text; null for any other value (a blank is no amount, never zero). */
export function exactCents(text: unknown): bigint | null {
  return isExactCent(text) ? amountCents(text) : null;
}

const orElse = (text: string, none: string): string => (text.trim() === '' ? none : text.trim());

/**
 * An account as a page names it: the code, then the name unless the name is
 * blank or the code already carries it (a code column reading "40000 · Sales"
 * beside the name "Sales" reads "40000 · Sales", not "40000 · Sales Sales").
 */
export const accountText = (code: string, name: string): string => sharedAccountText(code, name, ' ');

/** A line as messages name it: "4000 Sales: closing 12.5, comparative 10". */
export function lineLabel(line: TrialBalanceLineTexts): string {
  const prior = line.prior.trim() === '' ? '' : `, comparative ${line.prior}`;
  return `${orElse(line.accountCode, '(blank code)')} ${orElse(line.accountName, '(no description)')}: closing ${orElse(line.current, '(blank)')}${prior}`;
}

const isLineOfTexts = (line: unknown): line is TrialBalanceLineTexts => {
  if (typeof line !== 'object' || line === null) return false;
  const l = line as Record<string, unknown>;
  return ['accountCode', 'accountName', 'current', 'prior'].every((key) => typeof l[key] === 'string');
};

/** The first reason the lines cannot stand as a source, or null. */
export function checkTrialBalanceLines(lines: readonly unknown[]): string | null {
  if (lines.length === 0) return 'The trial balance has no account rows.';
  if (!Array.from(lines).every(isLineOfTexts)) return 'The trial balance has a row without a text account code, description or amount.';
  const typed = lines as readonly TrialBalanceLineTexts[];
  const uncoded = typed.filter((l) => l.accountCode.trim() === '');
  if (uncoded.length > 0) {
    return `These rows have no account code. No code was invented and no row was dropped: ${uncoded.map(lineLabel).join('; ')}.`;
  }
  const counts = new Map<string, number>();
  for (const l of typed) counts.set(l.accountCode, (counts.get(l.accountCode) ?? 0) + 1);
  const repeated = [...counts].filter(([, n]) => n > 1);
  if (repeated.length > 0) {
    const listed = repeated.map(([code, n]) => `${code} appears ${n} times`).join('; ');
    return `These account codes are repeated, so the rows were not merged: ${listed}. Descriptions that match on different codes stay separate.`;
  }
  return null;
}

export const inexactAmountsHeading = 'These stored amounts are not exact cents';
export const inexactAmountsParagraph =
  'They remain in the trial balance exactly as read. Nothing was rounded, dropped or combined. An account whose closing amount is not an exact cent cannot be selected. Choose the exact-cent accounts, or replace the source if one of these accounts is required. A comparative that is not an exact cent stays visible and is not used as a number.';

/** The amount text of a line whose closing or comparative is not an exact cent, or null when both are. */
export function inexactAmountText(line: TrialBalanceLineTexts): string | null {
  if (!isLineOfTexts(line)) return null;
  const reasons: string[] = [];
  if (!isExactCent(line.current)) reasons.push(`closing ${orElse(line.current, '(blank)')} is not an exact cent`);
  if (line.prior.trim() !== '' && !isExactCent(line.prior)) reasons.push(`comparative ${line.prior} is not an exact cent`);
  if (reasons.length === 0) return null;
  return `${orElse(line.accountCode, '(blank code)')} ${orElse(line.accountName, '(no description)')}: ${reasons.join('; ')}. The stored amount was kept and was not rounded.`;
}

/** The texts of the lines listed under the note of amounts that are not exact cents; empty when there is no note. */
export function inexactAmountTexts(lines: readonly TrialBalanceLineTexts[]): string[] {
  return lines.map(inexactAmountText).filter((t): t is string => t !== null);
}

const totalWords = new Set(['total', 'totals', 'grand total', 'grand totals', 'report total', 'report totals', 'totaal', 'groot totaal']);

/** Whether a line is a total row rather than an account: its code or its name a total word, the other empty or also one. */
export function isTotalRow(line: Pick<TrialBalanceLineTexts, 'accountCode' | 'accountName'>): boolean {
  const code = line.accountCode.trim().toLowerCase();
  const name = line.accountName.trim().toLowerCase();
  const fits = (t: string) => t === '' || totalWords.has(t);
  return (totalWords.has(code) || totalWords.has(name)) && fits(code) && fits(name);
}

// ---- A source and the accounts picked from it -------------------------------------------

export const reviewedClosingRefusal = 'Use a reviewed closing trial balance for this year end.';
export const closingSelectionRefusal = 'Choose a closing balance for a balance paper.';

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/**
 * Why a trial-balance source cannot stand on a balance paper of this year
 * end: its selection must be a confirmed closing reading of the year end, of
 * this very file; then the line-set check. Null when it can.
 */
export function reviewedClosingSourceProblem(source: unknown, yearEnd: string): string | null {
  if (!isRecord(source) || !isRecord(source.evidence) || !isRecord(source.evidence.selection)) return reviewedClosingRefusal;
  const selection = source.evidence.selection;
  const reviewed =
    selection.currentDate === yearEnd &&
    selection.currentRole === 'closing' &&
    typeof source.fingerprint === 'string' &&
    selection.sourceFingerprint === source.fingerprint &&
    selection.scopeConfirmed === true;
  if (!reviewed) return reviewedClosingRefusal;
  return checkTrialBalanceLines(Array.isArray(source.lines) ? source.lines : []);
}

/**
 * The problems of the accounts a balance paper selected: a code no line
 * carries, and a line whose closing is not an exact cent; in the order of
 * the codes.
 */
export function selectedAccountProblems(lines: readonly TrialBalanceLineTexts[], codes: readonly string[]): string[] {
  const problems: string[] = [];
  for (const code of codes) {
    const line = lines.find((l) => l.accountCode === code);
    if (line === undefined) problems.push(`${code} is not in the imported trial balance.`);
    else if (!isExactCent(line.current)) problems.push(`${inexactAmountText(line) ?? ''} It cannot be selected.`);
  }
  return problems;
}

/** The answer of the selected import: its lines and how they were read. */
export interface SelectedTrialBalanceAnswer<Line extends TrialBalanceLineTexts = TrialBalanceLineTexts> {
  lines: Line[];
  measureEvidence: { selection: { sourceFingerprint: string; [key: string]: unknown }; [key: string]: unknown };
}

/** The file name a source is known by: the path's last component, split at every backslash and slash. */
export const sourceNameOfPath = (path: string): string => path.split(/[\\/]/).pop() ?? '';

/** The trial-balance source the balance and trade papers take from a selected import. */
export function reviewedImportSource<Line extends TrialBalanceLineTexts>(path: string, answer: SelectedTrialBalanceAnswer<Line>) {
  return {
    name: sourceNameOfPath(path),
    fingerprint: answer.measureEvidence.selection.sourceFingerprint,
    origin: 'reviewed-import' as const,
    lines: answer.lines,
    evidence: answer.measureEvidence,
  };
}
