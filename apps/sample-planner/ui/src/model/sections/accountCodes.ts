// The section's accounts table: which ledger accounts a filter keeps, how
// typed or read codes are split and ticked, and the report of what a list of
// codes did.

import { parseDecimal } from '@ledvik/ui-shared/decimal';
import { countText } from '@ledvik/ui-shared/display';
import { operatingExpenses, scopeMessages } from '../expenses/expenseGroups';

/** An account row of the engagement ledger view. */
export interface LedgerAccount {
  accountCode: string;
  accountName: string;
  rowCount: number;
  debitTotal: string;
  creditTotal: string;
  netMovement: string;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/** The accounts of a ledger view, in its order. */
export function ledgerAccountsOf(view: Record<string, unknown> | null): LedgerAccount[] {
  if (!view || !Array.isArray(view.accounts)) return [];
  return view.accounts.filter(isObject).map((a) => ({
    accountCode: typeof a.accountCode === 'string' ? a.accountCode : '',
    accountName: typeof a.accountName === 'string' ? a.accountName : '',
    rowCount: typeof a.rowCount === 'number' ? a.rowCount : 0,
    debitTotal: String(a.debitTotal ?? '0'),
    creditTotal: String(a.creditTotal ?? '0'),
    netMovement: String(a.netMovement ?? '0'),
  }));
}

const separators = /[/\-\s]/g;

/**
 * A filter over the accounts: a row stays when the lower-cased, trimmed query
 * stands in its code or name, or when the query without "/", "-" and blanks
 * stands in the code without them.
 */
export function accountFilter(query: string): (account: LedgerAccount) => boolean {
  const q = query.trim().toLowerCase();
  if (q === '') return () => true;
  const bare = q.replace(separators, '');
  return (account) => {
    const code = account.accountCode.toLowerCase();
    return code.includes(q) || account.accountName.toLowerCase().includes(q) || code.replace(separators, '').includes(bare);
  };
}

export function filterAccounts(accounts: readonly LedgerAccount[], query: string): LedgerAccount[] {
  const keep = accountFilter(query);
  return accounts.filter(keep);
}

/** Typed codes split at blanks, commas and semicolons. */
export function splitCodes(text: string): string[] {
  return text.split(/[\s,;]+/).filter((code) => code !== '');
}

/** Whether an account carries postings of zero value only. */
function zeroValueOnly(account: LedgerAccount): boolean {
  const debit = parseDecimal(account.debitTotal);
  const credit = parseDecimal(account.creditTotal);
  return debit !== null && credit !== null && debit.units === 0n && credit.units === 0n;
}

export interface CodeListOutcome {
  /** The ticked codes afterwards, in their order, new ones last. */
  ticked: string[];
  given: number;
  newlyTicked: string[];
  alreadyTicked: string[];
  repeated: string[];
  notInLedger: string[];
  zeroValue: string[];
}

/** Ticks the given codes that the ledger lists, and says what happened to each. */
export function tickCodes(given: readonly string[], ticked: readonly string[], accounts: readonly LedgerAccount[]): CodeListOutcome {
  const byCode = new Map(accounts.map((a) => [a.accountCode, a]));
  const now = [...ticked];
  const tickedSet = new Set(ticked);
  const seen = new Set<string>();
  const outcome: CodeListOutcome = { ticked: now, given: given.length, newlyTicked: [], alreadyTicked: [], repeated: [], notInLedger: [], zeroValue: [] };
  for (const code of given) {
    if (seen.has(code)) {
      if (!outcome.repeated.includes(code)) outcome.repeated.push(code);
      continue;
    }
    seen.add(code);
    const account = byCode.get(code);
    if (!account) {
      outcome.notInLedger.push(code);
      continue;
    }
    if (tickedSet.has(code)) outcome.alreadyTicked.push(code);
    else {
      tickedSet.add(code);
      now.push(code);
      outcome.newlyTicked.push(code);
    }
    if (zeroValueOnly(account)) outcome.zeroValue.push(code);
  }
  return outcome;
}

export const codeListShown = 25;

/** At most 25 codes, then "and <n> more". */
export function codeListText(codes: readonly string[]): string {
  if (codes.length <= codeListShown) return codes.join(', ');
  return `${codes.slice(0, codeListShown).join(', ')} and ${codes.length - codeListShown} more`;
}

const codeWord = (n: number) => (n === 1 ? 'code' : 'codes');

/** The report lines of a list of codes. */
export function codeListReport(outcome: CodeListOutcome): string[] {
  const lines = [
    `${outcome.given} ${codeWord(outcome.given)} given; ${outcome.newlyTicked.length} newly ticked${
      outcome.newlyTicked.length > 0 ? `: ${codeListText(outcome.newlyTicked)}` : ''
    }.`,
  ];
  if (outcome.alreadyTicked.length > 0) lines.push(`Already ticked: ${codeListText(outcome.alreadyTicked)}.`);
  if (outcome.repeated.length > 0) lines.push(`Repeated (repeats ignored): ${codeListText(outcome.repeated)}.`);
  if (outcome.notInLedger.length > 0) {
    lines.push(
      `Not in the imported ledger (not ticked): ${codeListText(outcome.notInLedger)}. They have no GL postings. They may still be in the trial balance; review that coverage separately.`,
    );
  }
  if (outcome.zeroValue.length > 0) lines.push(`Ticked but carrying only zero-value postings: ${codeListText(outcome.zeroValue)}.`);
  return lines;
}

/** The warning for codes the ledger does not carry, or null. */
export function missingCodesWarning(outcome: CodeListOutcome): string | null {
  if (outcome.notInLedger.length === 0) return null;
  return `The imported ledger carries no account code ${codeListText(outcome.notInLedger)}. Check the code against the table below.`;
}

/** Ticks every shown row, keeping the order of those already ticked. */
export function tickAllShown(ticked: readonly string[], shown: readonly LedgerAccount[]): string[] {
  const set = new Set(ticked);
  const out = [...ticked];
  for (const account of shown) {
    if (!set.has(account.accountCode)) {
      set.add(account.accountCode);
      out.push(account.accountCode);
    }
  }
  return out;
}

/**
 * The line under the filter: how many accounts are ticked, or what ticking
 * none means. None ticked is the whole ledger, except for Operating
 * Expenses, where it is no population and the expense accounts must be
 * selected first.
 */
export function tickedSummary(purpose: string, ticked: number, accounts: number): string {
  if (ticked > 0) return `${countText(ticked)} of ${countText(accounts)} accounts ticked.`;
  return purpose === operatingExpenses ? scopeMessages.no_scope : 'No accounts ticked: this section covers the whole ledger.';
}

/** The rows a scrolled list draws: those in view and a margin either side. */
export function visibleRange(scrollTop: number, viewport: number, rowHeight: number, count: number, margin = 20): { start: number; end: number } {
  const first = Math.floor(Math.max(0, scrollTop) / rowHeight);
  const start = Math.max(0, first - margin);
  const end = Math.min(count, first + Math.ceil(viewport / rowHeight) + margin);
  return { start: Math.min(start, end), end };
}
