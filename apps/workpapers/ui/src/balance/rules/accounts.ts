// The accounts of a balance paper: which trial-balance ranges belong to
// which kind, the notes on an account ticked on the wrong paper, the
// material balances, and the reconciliation of the item listing to each
// selected account.

import { centsText } from '../../paper/amounts';
import { exactCents, isExactCent } from '../../paper/trialBalanceLines';
import { balanceKindTitles, type BalanceKind, type BalancePaper, type TrialBalanceLine } from './document';

const rangeKinds: Readonly<Record<string, BalanceKind>> = { '71': 'loans-to-group', '91': 'loans-from-group', '92': 'financial-liabilities' };
const rangeOfKind: Partial<Record<BalanceKind, string>> = { 'loans-to-group': '71xx', 'loans-from-group': '91xx', 'financial-liabilities': '92xx' };

/** The first two digits of the code before its first "/", non-digits removed: "7100/201" is 71. */
export const rangeDigits = (code: string): string => (code.split('/')[0] ?? '').replace(/\D/g, '').slice(0, 2);

/** The loan kind an account's range belongs to, or null for an account of no loan range. */
export const paperRangeKind = (code: string): BalanceKind | null => rangeKinds[rangeDigits(code)] ?? null;

export function inRange(kind: BalanceKind, code: string): boolean {
  const range = paperRangeKind(code);
  return kind in rangeOfKind ? range === kind : range === null;
}

/** The warning of a selected account that belongs elsewhere, or null. Notes warn only. */
export function accountNote(kind: BalanceKind, line: Pick<TrialBalanceLine, 'accountCode' | 'accountName'>): string | null {
  if (inRange(kind, line.accountCode)) return null;
  const range = paperRangeKind(line.accountCode);
  const named = `${line.accountCode} ${line.accountName}`;
  if (range !== null) return `${named} belongs on ${balanceKindTitles[range]}.`;
  const own = rangeOfKind[kind];
  return own ? `${named} is outside this paper's range (${own}).` : null;
}

/** The paper's in-range lines whose exact closing is at least overall materiality in size; none while materiality is not an exact cent. */
export function materialAccounts(p: Pick<BalancePaper, 'kind' | 'source' | 'overallMateriality'>): string[] {
  const materiality = exactCents(p.overallMateriality);
  if (materiality === null || p.source === null) return [];
  const size = (c: bigint) => (c < 0n ? -c : c);
  return p.source.lines
    .filter((l) => inRange(p.kind, l.accountCode))
    .filter((l) => {
      const c = exactCents(l.current);
      return c !== null && size(c) >= size(materiality);
    })
    .map((l) => l.accountCode);
}

export interface ReconciliationRow {
  code: string;
  name: string;
  tb: string | null;
  prior: string | null;
  listed: string | null;
  difference: string | null;
  movement: string | null;
  listedText: string;
  itemDifferenceText: string;
}

const minus = (a: string | null, b: string | null): string | null => {
  const x = exactCents(a);
  const y = exactCents(b);
  return x === null || y === null ? null : centsText(x - y);
};

export function reconciliationRows(p: Pick<BalancePaper, 'accounts' | 'items' | 'source'>): ReconciliationRow[] {
  return p.accounts.map((code) => {
    const line = p.source?.lines.find((l) => l.accountCode === code);
    const tb = line && isExactCent(line.current) ? line.current : null;
    const prior = line && line.prior !== '' ? line.prior : null;
    const items = p.items.filter((i) => i.accountCode === code);
    let listed: string | null = null;
    if (items.length > 0 && items.every((i) => isExactCent(i.closing))) listed = centsText(items.reduce((s, i) => s + exactCents(i.closing)!, 0n));
    const difference = minus(tb, listed);
    return {
      code,
      name: line?.accountName ?? '',
      tb,
      prior,
      listed,
      difference,
      movement: minus(tb, prior),
      listedText: items.length === 0 ? 'None listed' : (listed ?? 'Unknown'),
      itemDifferenceText: items.length === 0 ? 'Not listed' : (difference ?? 'Unknown'),
    };
  });
}

// ---- Ticking accounts ---------------------------------------------------------------

/** The selected accounts after one tick: a ticked code joins the end, an unticked one leaves. */
export function tickAccount(accounts: readonly string[], code: string, on: boolean): string[] {
  if (!on) return accounts.filter((c) => c !== code);
  return accounts.includes(code) ? [...accounts] : [...accounts, code];
}

/** The selected accounts with the material ones added after those already ticked. */
export function withMaterialAccounts(p: Pick<BalancePaper, 'kind' | 'source' | 'overallMateriality' | 'accounts'>): string[] {
  return materialAccounts(p).reduce((codes, code) => tickAccount(codes, code, true), [...p.accounts]);
}

export const materialityFirstText = 'Set overall materiality on the Context page before the large balances can be selected together.';
export const materialExplainText =
  "This ticks every exact-cent balance in this paper's range that is at least as large as overall materiality. An account for another paper, and a smaller balance, stay unticked until you add them.";

// ---- The cleaned ledger beside the reconciliation -----------------------------------

/** The engagement ledger's movements of the selected accounts, or a failure kept as a notice with source "missing". */
export interface LedgerReconciliation {
  notice: string;
  source: string;
  accounts: readonly { accountCode: string; ledgerMoved: string }[];
}

/** A failed ledger reconciliation, kept as a result: its message as the notice, no accounts. */
export const ledgerFailure = (message: string): LedgerReconciliation => ({ notice: message, source: 'missing', accounts: [] });

/** What the ledger reconciliation is asked on; an answer asked on other inputs is not taken. */
export const ledgerRequestBasis = (p: Pick<BalancePaper, 'client' | 'yearEnd' | 'accounts'>): string => JSON.stringify([p.client, p.yearEnd, p.accounts]);

export interface LedgerColumns {
  priorText: string;
  movementText: string;
  expected: string | null;
  ledgerDifference: string | null;
}

/** Codes compare without "/", "-" and white space, in lower case; a code left empty compares as its trimmed upper-case form. */
const ledgerCodeKey = (code: string): string => {
  const key = code.replace(/[/\-\s]/g, '').toLowerCase();
  return key === '' ? code.trim().toUpperCase() : key;
};

export function ledgerColumns(row: ReconciliationRow, ledger: LedgerReconciliation | null): LedgerColumns {
  const fromLedger = ledger?.source === 'cleaned-gl';
  const figure = fromLedger ? (ledger.accounts.find((a) => ledgerCodeKey(a.accountCode) === ledgerCodeKey(row.code))?.ledgerMoved ?? null) : null;
  if (figure === null && !fromLedger) return { priorText: row.prior ?? 'Unknown', movementText: 'Not read', expected: null, ledgerDifference: null };
  const priorText = row.prior ?? 'Opening blank on the trial balance — read as nil';
  const closing = exactCents(row.tb);
  const opening = row.prior === null ? 0n : exactCents(row.prior);
  const moved = figure === null ? 0n : exactCents(figure);
  if (closing === null || opening === null || moved === null) {
    return { priorText, movementText: figure ?? 'No postings in the cleaned ledger', expected: null, ledgerDifference: null };
  }
  const expected = opening + moved;
  const difference = closing - expected;
  const movementText = figure ?? (difference === 0n ? 'No postings — no movement' : 'Missing from ledger');
  return { priorText, movementText, expected: centsText(expected), ledgerDifference: centsText(difference) };
}

// ---- What each paper covers ---------------------------------------------------------

export const whichAccountsText: Readonly<Record<BalanceKind, string>> = {
  'loans-to-group':
    'This paper covers loans to group companies (trial balance 71xx, for example 7100/201). Loans from group companies are a separate paper (91xx, for example 9100/201). Bank and other borrowings are Financial Liabilities (92xx, for example 9200/201).',
  'loans-from-group':
    'This paper covers loans from group companies (trial balance 91xx, for example 9100/201). Loans to group companies are a separate paper (71xx). Bank and other borrowings are Financial Liabilities (92xx).',
  'financial-liabilities':
    'This paper covers bank loans and other borrowings (trial balance 92xx, for example 9200/201). Group loans stay on Loans to Group Companies (71xx) or Loans from Group Companies (91xx).',
  'other-financial-assets': 'This paper covers other financial assets that are not group loans. Group loans stay on the group-loan papers (71xx and 91xx).',
  prepayments: 'This paper covers prepayments: a service paid for and still to be received. Amounts lent or borrowed stay on their own papers.',
};
