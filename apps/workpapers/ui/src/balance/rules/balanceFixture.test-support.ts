// Small balance papers the rule tests start from.

import { newLoanDraft } from '@ledvik/ui-shared/loan-model';

import { newBalanceItem, newBalancePaper, type BalanceItem, type BalanceKind, type BalancePaper, type TrialBalanceLine } from './document';

export const client = 'Acme';
export const yearEnd = '2025-02-28';

export function source(lines: TrialBalanceLine[]): NonNullable<BalancePaper['source']> {
  return {
    name: 'tb.xlsx',
    fingerprint: 'f'.repeat(64),
    origin: 'reviewed-import',
    lines,
    evidence: { selection: { sourceFingerprint: 'f'.repeat(64), sheetName: 'TB', currentMeasureId: 'm1', currentRole: 'closing', currentDate: yearEnd } },
  };
}

export const line = (accountCode: string, current: string, prior = '', accountName = `Account ${accountCode}`): TrialBalanceLine => ({ accountCode, accountName, current, prior });

export function item(id: string, accountCode: string, closing: string, extra: Partial<BalanceItem> = {}, kind?: BalanceKind): BalanceItem {
  return { ...newBalanceItem(id, accountCode, kind), counterparty: `Party ${id}`, closing, ...extra };
}

/** A loans-to-group paper ready for a selection: one account, its closing listed exactly. */
export function readyPaper(kind: BalanceKind = 'loans-to-group'): BalancePaper {
  const code = kind === 'prepayments' ? '8100' : '7100/201';
  return {
    ...newBalancePaper(kind, client, yearEnd),
    currency: 'ZAR',
    scope: 'All group loans receivable',
    edition: '2015',
    source: source([line(code, '300', '100')]),
    accounts: [code],
    items: [item('a', code, '100', {}, kind), item('b', code, '100', {}, kind), item('c', code, '100', {}, kind)],
  };
}

export const loanWork = () => ({
  draft: newLoanDraft('receivable'),
  confirmed: false,
  movements: [],
  rates: [],
  imports: [],
  retiredImports: [],
  replyTo: '',
  addressee: '',
  result: null,
});

export const clone = <T>(v: T): T => JSON.parse(JSON.stringify(v)) as T;

/** A paper ledger holding the given grid rows. */
export const paperLedger = (rows: string[][]): NonNullable<BalancePaper['ledger']> => ({
  label: 'GL', origin: 'engagement-gl', fileName: 'gl.csv', rawText: '', fingerprint: '', bytes: [], grid: { sheetName: 'GL', rows },
});
