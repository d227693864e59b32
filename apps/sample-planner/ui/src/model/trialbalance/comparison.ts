// How a section's saved trial-balance comparison reads on screen: account
// identity by reading version, the canonical account list, the population
// completeness conclusion, the words of each comparison basis, outcome
// labels and notes, and the grouped rows of an expense section. Amounts stay
// decimal text; sums and comparisons are exact.

import { groupedDecimalText, notCanonicalMessage, sumDecimalTexts } from '@ledvik/ui-shared/decimal';
import { canonicalFigure } from '../handoff/cells';
import { destinationLabel } from '../handoff/destinations';
import {
  accountCodeFold,
  conclusionComplete,
  conclusionNoRecon,
  conclusionNotEstablished,
  conclusionNotVerified,
  readableOutcome,
} from '../handoff/sideModel';
import type { JsonObject } from '../../records';
import { accountLabel } from '../accountLabel';

export interface AccountComparison {
  accountCode: string;
  ledgerAccountCode?: string | null;
  accountName?: string | null;
  trialBalance?: string | null;
  priorBalance?: string | null;
  ledgerMovement?: string | null;
  expectedClosing?: string | null;
  openingBlankReadAsNil?: boolean;
  difference?: string | null;
  outcome: string;
}

export interface ComparisonReport {
  basis?: string | null;
  reconciles: boolean;
  accounts: AccountComparison[];
  trialBalanceTotal?: string | null;
  openingBalanceTotal?: string | null;
  ledgerMovementTotal?: string | null;
  expectedClosingTotal?: string | null;
  differenceTotal?: string | null;
}

export interface SavedReconciliation {
  sourceFile?: string;
  sheetName?: string;
  actor?: string;
  reconciledAt?: string;
  acceptedImportFingerprint?: string | null;
  scopeAccountCodes?: string[] | null;
  readingReference?: ({ version?: number | null; readingId?: string } & JsonObject) | null;
  measureEvidence?: JsonObject | null;
  report: ComparisonReport;
  exception?: JsonObject | null;
}

const isObject = (v: unknown): v is JsonObject => typeof v === 'object' && v !== null && !Array.isArray(v);

/** The project's saved reconciliation, when it has one with a report. */
export function savedReconciliation(project: JsonObject | null | undefined): SavedReconciliation | null {
  const recon = project?.trialBalanceReconciliation;
  if (!isObject(recon) || !isObject(recon.report) || !Array.isArray(recon.report.accounts)) return null;
  return recon as unknown as SavedReconciliation;
}

/** The accepted import's full-import fingerprint, when the project has one. */
export function fullImportFingerprint(project: JsonObject | null | undefined): string | null {
  const accepted = project?.acceptedImport;
  return isObject(accepted) && typeof accepted.fullImportFingerprint === 'string' ? accepted.fullImportFingerprint : null;
}

// ---- Amounts ------------------------------------------------------------------------------

/** An amount for reading (two decimals, grouped by spaces); "—" when absent. */
export function amountText(value: string | null | undefined): string {
  return value === null || value === undefined ? '—' : groupedDecimalText(value);
}

/** The exact sum of a column; none when every value is absent or empty. Throws on a text that is not a decimal. */
export function columnTotal(values: readonly (string | null | undefined)[]): string | null {
  const present = values.filter((v): v is string => v !== null && v !== undefined && v.trim() !== '');
  if (present.length === 0) return null;
  for (const v of present) if (!/^-?\d+(\.\d+)?$/.test(v.trim())) throw new Error(notCanonicalMessage(v));
  return sumDecimalTexts(present.map((v) => v.trim()));
}

const comparable = (text: string | null | undefined) => (text == null ? null : canonicalFigure(text.trim()));

// ---- Identity ------------------------------------------------------------------------------

/** The reading version of a saved reconciliation (2 when it names none). */
export function readingVersion(recon: SavedReconciliation): number {
  const v = recon.readingReference?.version;
  return typeof v === 'number' ? v : 2;
}

/** The account identity of a reading version; throws for a version it does not know. */
export function accountIdentity(version: number): (code: string) => string {
  return accountCodeFold(version);
}

/**
 * The canonical account list of a reconciliation for some codes: each code by
 * its identity (under version 3 a code known only as one account's ledger
 * code becomes that account's code), de-duplicated and sorted. None for an
 * unknown version, or under version 3 when two codes fell together.
 */
export function canonicalAccountList(codes: readonly string[], recon: SavedReconciliation): string[] | null {
  const version = readingVersion(recon);
  if (version !== 2 && version !== 3) return null;
  const identity = accountIdentity(version);
  const accounts = recon.report.accounts;
  const mapped = codes.map((code) => {
    const id = identity(code);
    if (version !== 3 || accounts.some((a) => identity(a.accountCode) === id)) return id;
    const byLedger = accounts.filter((a) => typeof a.ledgerAccountCode === 'string' && identity(a.ledgerAccountCode) === id);
    return byLedger.length === 1 ? identity(byLedger[0]!.accountCode) : id;
  });
  const unique = [...new Set(mapped)].sort();
  if (version === 3 && unique.length !== mapped.length) return null;
  return unique;
}

const sameList = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((x, i) => x === b[i]);

// ---- Basis ---------------------------------------------------------------------------------

export type Basis = 'movement' | 'opening_plus_movement';

export function basisOf(report: ComparisonReport): Basis {
  return report.basis === 'opening_plus_movement' ? 'opening_plus_movement' : 'movement';
}

export interface BasisTexts {
  line: string;
  trialBalance: string;
  prior: string;
  ledger: string;
  expected: string | null;
  difference: string;
  firstMetric: string;
}

export const basisTexts: Record<Basis, BasisTexts> = {
  movement: {
    line: 'Compared on ledger movement: what the ledger moved for each account is compared with the trial balance.',
    trialBalance: 'Trial balance',
    prior: 'Prior year',
    ledger: 'Ledger moved',
    expected: null,
    difference: 'Difference',
    firstMetric: 'Trial balance total',
  },
  opening_plus_movement: {
    line: "Compared on opening balance plus ledger movement: for a balance-sheet account, the trial balance's prior-year closing balance plus what the ledger moved is compared with the trial balance's closing balance.",
    trialBalance: 'Closing balance (trial balance)',
    prior: 'Opening balance (prior year)',
    ledger: 'Ledger moved',
    expected: 'Expected closing (opening + moved)',
    difference: 'Difference (closing less expected)',
    firstMetric: 'Closing balance total',
  },
};

export const outcomeLabel = readableOutcome;

/** The small note under an outcome, or none. */
export function outcomeNote(outcome: string, basis: Basis): string | null {
  switch (outcome) {
    case 'differs':
      return basis === 'movement'
        ? 'Genuine difference. The prior-year comparative is not subtracted to remove it.'
        : 'Genuine difference. The reading is not changed to make this agree.';
    case 'missing_from_trial_balance':
    case 'missing_from_ledger':
      return 'Account-scope mismatch. This code is not combined with a different account.';
    case 'ambiguous_account':
      return 'These identifiers are not the same account, so they stay separate.';
    case 'current_amount_not_stated':
      return 'The current-year amount is blank. It is not read as zero.';
    default:
      return null;
  }
}

export const agreeing = (outcome: string) => outcome === 'agrees' || outcome === 'no_postings_no_movement';

export const sectionLabel = destinationLabel;

// ---- Completeness --------------------------------------------------------------------------

export interface Conclusion {
  complete: boolean;
  text: string;
}

/**
 * Whether the saved reconciliation shows the population complete for the
 * codes being reconciled; the first failing step decides the text.
 */
export function completenessConclusion(
  recon: SavedReconciliation | null,
  importFingerprint: string | null,
  codes: readonly string[],
): Conclusion {
  if (!recon) return { complete: false, text: conclusionNoRecon };
  const report = recon.report;
  const opening = basisOf(report) === 'opening_plus_movement';
  const agreesOn = (tb: string | null | undefined, against: string | null | undefined, difference: string | null | undefined) => {
    const t = comparable(tb);
    return t !== null && t === comparable(against) && comparable(difference) === '0';
  };
  const established =
    report.reconciles &&
    report.accounts.length > 0 &&
    report.accounts.every(
      (a) => agreeing(a.outcome) && agreesOn(a.trialBalance, opening ? a.expectedClosing : a.ledgerMovement, a.difference),
    ) &&
    agreesOn(report.trialBalanceTotal, opening ? report.expectedClosingTotal : report.ledgerMovementTotal, report.differenceTotal);
  if (!established) return { complete: false, text: conclusionNotEstablished };
  const notVerified = { complete: false, text: conclusionNotVerified };
  if (!importFingerprint || recon.acceptedImportFingerprint !== importFingerprint) return notVerified;
  if (!Array.isArray(recon.scopeAccountCodes)) return notVerified;
  const u = canonicalAccountList(codes, recon);
  const a = canonicalAccountList(
    report.accounts.map((x) => x.accountCode),
    recon,
  );
  if (!u || !a || u.length === 0 || u.some((c) => c === '')) return notVerified;
  if (a.length < report.accounts.length) return notVerified;
  const scope = canonicalAccountList(recon.scopeAccountCodes, recon);
  if (!scope || !sameList(scope, u) || !sameList(a, u)) return notVerified;
  const blank = [recon.sourceFile, recon.sheetName, recon.actor, recon.reconciledAt].some((t) => (t ?? '').trim() === '');
  if (blank) return notVerified;
  return { complete: true, text: conclusionComplete };
}

// ---- A comparison whose recording was refused -------------------------------------------

export interface RefusedGroup {
  title: string;
  accounts: AccountComparison[];
}

/**
 * The accounts of a comparison that was computed but not recorded, by what
 * the user must act on first: missing from the trial balance, differing,
 * any other outcome, then agreeing. Empty groups are left out.
 */
export function refusedComparisonGroups(report: ComparisonReport): RefusedGroup[] {
  const agreeing = (o: string) => o === 'agrees' || o === 'no_postings_no_movement';
  const groups: RefusedGroup[] = [
    { title: 'Missing from the trial balance', accounts: report.accounts.filter((a) => a.outcome === 'missing_from_trial_balance') },
    { title: 'Differing', accounts: report.accounts.filter((a) => a.outcome === 'differs') },
    {
      title: 'Other outcomes',
      accounts: report.accounts.filter((a) => !agreeing(a.outcome) && a.outcome !== 'missing_from_trial_balance' && a.outcome !== 'differs'),
    },
    { title: 'Agreeing', accounts: report.accounts.filter((a) => agreeing(a.outcome)) },
  ];
  return groups.filter((g) => g.accounts.length > 0);
}

/** An account as the comparison names it: "{code} · {name}", or the code alone. */
const accountText = (a: AccountComparison) => accountLabel(a.accountCode, a.accountName);

/**
 * Why a computed comparison could not be recorded, in words the user acts
 * on, when the accounts of the two sides do not meet: which accounts the
 * trial balance lacks and which codes the ledger lacks, and what to do.
 * Null when every account was found on both sides.
 */
export function accountScopeCause(report: ComparisonReport): string | null {
  const noTb = report.accounts.filter((a) => a.outcome === 'missing_from_trial_balance');
  const noLedger = report.accounts.filter((a) => a.outcome === 'missing_from_ledger');
  if (noTb.length === 0 && noLedger.length === 0) return null;
  const list = (accounts: AccountComparison[]) =>
    accounts.slice(0, 3).map(accountText).join(', ') + (accounts.length > 3 ? ` and ${accounts.length - 3} more` : '');
  const parts: string[] = [];
  if (noTb.length > 0) parts.push(`the trial balance has no line for ${list(noTb)} from the ledger`);
  if (noLedger.length > 0) parts.push(`the ledger has no account for ${list(noLedger)} from the trial balance`);
  return (
    `The accounts do not match: ${parts.join(', and ')}. ` +
    'Each trial-balance code must be the same account code the ledger prints. Correct the codes in the trial balance (or the accounts ticked for this section), then choose the trial balance again.'
  );
}

// ---- Status line ---------------------------------------------------------------------------

export type Verification = 'pending' | 'failed' | 'done';

export interface StatusLine {
  text: string;
  notice: boolean;
}

/** The line above the saved comparison's table. */
export function comparisonStatus(
  report: ComparisonReport,
  stale: boolean,
  verification: Verification,
  gateMessage: string | null,
): StatusLine {
  if (stale) {
    return {
      text: 'Saved comparison is stale. Reconcile and save again for the current section; the previous figures remain below.',
      notice: false,
    };
  }
  if (verification !== 'done') return { text: 'Saved comparison shown below; verification is required before sampling.', notice: false };
  if (report.reconciles) {
    return gateMessage
      ? { text: 'Comparison shown below; complete the required step above before sampling.', notice: false }
      : { text: 'Every account agrees. Saved with this engagement.', notice: true };
  }
  return { text: 'This population does not reconcile to the trial balance.', notice: false };
}

// ---- Grouped expense rows --------------------------------------------------------------------

export interface ExpenseGroupPlan {
  groups: { groupId?: string; name: string; accountCodes: string[] }[];
  selectedAccountCodes: string[];
}

export type GroupedRow =
  | { kind: 'heading'; name: string; count: number; outside: boolean }
  | { kind: 'account'; account: AccountComparison }
  | { kind: 'subtotal'; label: string; totals: ColumnTotals; outcome: string }
  | { kind: 'total'; label: string; totals: ColumnTotals };

export interface ColumnTotals {
  trialBalance: string | null;
  priorBalance: string | null;
  ledgerMovement: string | null;
  expectedClosing: string | null;
  difference: string | null;
}

export function totalsOf(accounts: readonly AccountComparison[]): ColumnTotals {
  return {
    trialBalance: columnTotal(accounts.map((a) => a.trialBalance)),
    priorBalance: columnTotal(accounts.map((a) => a.priorBalance)),
    ledgerMovement: columnTotal(accounts.map((a) => a.ledgerMovement)),
    expectedClosing: columnTotal(accounts.map((a) => a.expectedClosing)),
    difference: columnTotal(accounts.map((a) => a.difference)),
  };
}

function subtotalOutcome(accounts: readonly AccountComparison[]): string {
  if (accounts.length === 0) return 'No account in this reading';
  const differ = accounts.filter((a) => !agreeing(a.outcome)).length;
  if (differ > 0) return `${differ} of ${accounts.length} differ — see each row`;
  const unstated = accounts.filter((a) => a.trialBalance == null || a.ledgerMovement == null || a.difference == null).length;
  if (unstated > 0) return `${unstated} with a side not stated`;
  return 'All agree';
}

/**
 * The report's rows in the expense plan's groups, each with its subtotal,
 * then the accounts of no group, then the selected scope's total; none when
 * the reading's identity is unknown (the rows are then shown ungrouped).
 */
export function groupedRows(report: ComparisonReport, recon: SavedReconciliation, plan: ExpenseGroupPlan): GroupedRow[] | null {
  const version = readingVersion(recon);
  if (version !== 2 && version !== 3) return null;
  const identity = accountIdentity(version);
  const named = new Set(plan.groups.flatMap((g) => g.accountCodes));
  const general = plan.selectedAccountCodes.filter((c) => !named.has(c));
  const groups = [...plan.groups.map((g) => ({ name: g.name, codes: g.accountCodes })), { name: 'General expenses', codes: general }]
    .filter((g) => g.codes.length > 0)
    .map((g) => ({ name: g.name, ids: new Set(g.codes.map(identity)), accounts: [] as AccountComparison[] }));
  const outside: AccountComparison[] = [];
  for (const account of report.accounts) {
    const id = identity(account.ledgerAccountCode ?? account.accountCode);
    const group = groups.find((g) => g.ids.has(id));
    if (group) group.accounts.push(account);
    else outside.push(account);
  }
  const rows: GroupedRow[] = [];
  const emit = (name: string, accounts: AccountComparison[], isOutside: boolean) => {
    rows.push({ kind: 'heading', name, count: accounts.length, outside: isOutside });
    for (const account of accounts) rows.push({ kind: 'account', account });
    rows.push({ kind: 'subtotal', label: `${name} subtotal`, totals: totalsOf(accounts), outcome: subtotalOutcome(accounts) });
  };
  for (const g of groups) emit(g.name, g.accounts, false);
  if (outside.length > 0) emit('Outside the selected expense scope', outside, true);
  rows.push({ kind: 'total', label: 'Selected expense scope total', totals: totalsOf(groups.flatMap((g) => g.accounts)) });
  return rows;
}

/** "{name} · {n} account(s)". */
export function groupHeading(name: string, count: number): string {
  return `${name} · ${count} ${count === 1 ? 'account' : 'accounts'}`;
}
