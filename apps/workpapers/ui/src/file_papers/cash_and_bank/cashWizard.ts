// How the account wizard puts the ticked trial-balance lines on the paper:
// a line that matches an account already there keeps that account's id and
// its work and takes the line's figures and the chosen kind; any other line
// becomes a new account. Accounts not ticked stay on the paper.

import { accountLabel, accountMatch, nameChanged, sameCode } from '../shared/accounts';
import type { FilePaperAccount } from '../shared/filePaperApi';
import { newCashAccount, type CashAccount, type CashAccountKind, type CashPaper } from './cashPaper';

/** The account a ticked line becomes. */
export function accountFromLine(paper: Pick<CashPaper, 'accounts'>, line: FilePaperAccount, kind: CashAccountKind): CashAccount {
  const match = paper.accounts.find((a) => accountMatch(a.code, line.code));
  if (!match) return newCashAccount(line, kind);
  return {
    ...match,
    code: line.code.trim() === '' ? match.code : line.code,
    name: line.name.trim() === '' ? match.name : line.name,
    kind,
    current: line.current,
    prior: line.prior,
    currency: kind === 'fx' ? match.currency : 'ZAR',
  };
}

export interface Placed {
  accounts: CashAccount[];
  warnings: string[];
}

/**
 * The accounts placed: one with the same id or the same code as an account
 * on the paper replaces it (keeping the id), the rest are added at the end.
 */
export function placeAccounts(paper: Pick<CashPaper, 'accounts'>, chosen: readonly CashAccount[]): Placed {
  const accounts = [...paper.accounts];
  const warnings: string[] = [];
  for (const account of chosen) {
    const at = accounts.findIndex((a) => a.id === account.id || sameCode(a.code, account.code));
    if (at < 0) {
      accounts.push(account);
      continue;
    }
    const was = accounts[at]!;
    if (nameChanged(was.name, account.name)) {
      warnings.push(`${accountLabel(was.code, was.name)} is still the same account, but the name changed to ${account.name}.`);
    }
    accounts[at] = { ...account, id: was.id };
  }
  return { accounts, warnings };
}

export const placedText = (n: number): string =>
  `Placed ${n} cash and bank accounts. Each keeps its own source identity. A blank prior year is not zero.`;

/** Why "Use these accounts" cannot go on yet, or null. */
export function unmarkedRefusal(unmarked: number): string | null {
  if (unmarked === 0) return null;
  if (unmarked === 1) return 'Mark the account as cash, bank or foreign currency before you continue.';
  return `Mark all ${unmarked} accounts as cash, bank or foreign currency before you continue.`;
}
