// Placing the allocated trial-balance accounts on the capital paper: each
// component takes the sum of its accounts with the sign reversed (credit
// balances show positive), a component no longer fed is cleared, new
// other-reserves accounts become reserve subschedules when there are none,
// and profit, dividends, issues, buybacks and transfers stay as recorded.

import { centsText } from '../../paper/amounts';
import { accountLabel, nameChanged, sameCode } from '../shared/accounts';
import type { FilePaperAccount } from '../shared/filePaperApi';
import type { CapitalPaper, Feed, Reserve, SelectedAccount } from './document';
import { amountOf } from './review';

/** An account of the trial balance with the component the user chose for it. */
export interface Allocation {
  account: FilePaperAccount;
  feed: Feed;
}

export interface Placed {
  paper: CapitalPaper;
  warnings: string[];
  message: string;
}

export const placedMessage = (n: number): string =>
  `Placed ${n} capital and reserves accounts. Profit, dividends and reserve transfers stay as recorded. The paper does not invent them from the trial balance.`;

/** The reversed sum of the figures as an amount text; "" when a figure is missing or does not read (a blank is not zero). */
export function reversedSum(figures: readonly (string | null)[]): string {
  let total = 0n;
  for (const figure of figures) {
    if (figure === null || figure.trim() === '') return '';
    const c = amountOf(figure);
    if (c === null) return '';
    total += c;
  }
  return centsText(-total);
}

const amountKeys: Record<Feed, (keyof CapitalPaper)[]> = {
  shareCapital: ['shareCapitalCurrent', 'shareCapitalPrior'],
  sharePremium: ['sharePremiumCurrent', 'sharePremiumPrior'],
  otherReserves: ['otherReservesCurrent', 'otherReservesPrior'],
  retained: ['retainedOpening', 'retainedClosing', 'retainedPrior'],
};

const feeds: Feed[] = ['shareCapital', 'sharePremium', 'otherReserves', 'retained'];

/** "Use these accounts": the paper with the allocated accounts placed. */
export function placeAccounts(paper: CapitalPaper, allocations: readonly Allocation[]): Placed {
  const warnings: string[] = [];
  const selected: SelectedAccount[] = allocations.map(({ account, feed }) => {
    const earlier = paper.selectedAccounts.find((s) => sameCode(s.code, account.code));
    if (earlier && nameChanged(earlier.name, account.name)) {
      warnings.push(`${accountLabel(earlier.code, earlier.name)} is still the same account, but the name changed to ${account.name}.`);
    }
    const chosen: SelectedAccount = {
      id: earlier?.id ?? account.id,
      code: account.code,
      name: account.name,
      feed,
      current: account.current,
      prior: account.prior,
    };
    if (account.accountType !== undefined) chosen.accountType = account.accountType;
    return chosen;
  });

  const next: CapitalPaper = { ...paper, selectedAccounts: selected };
  const amounts = next as unknown as Record<string, string>;
  for (const feed of feeds) {
    const fed = selected.filter((s) => s.feed === feed);
    const wasFed = paper.selectedAccounts.some((s) => s.feed === feed);
    if (fed.length === 0) {
      if (wasFed) for (const key of amountKeys[feed]) amounts[key] = '';
      continue;
    }
    const current = reversedSum(fed.map((s) => s.current));
    const prior = reversedSum(fed.map((s) => s.prior));
    if (feed === 'retained') {
      next.retainedOpening = prior;
      next.retainedPrior = prior;
      next.retainedClosing = current;
    } else {
      amounts[amountKeys[feed][0]!] = current;
      amounts[amountKeys[feed][1]!] = prior;
    }
  }

  if (paper.equityWork.reserves.length === 0) {
    const reserves: Reserve[] = selected
      .filter((s) => s.feed === 'otherReserves')
      .map((s, index) => ({
        id: `reserve-${index + 1}`,
        name: s.name,
        kind: 'other',
        current: reversedSum([s.current]),
        prior: reversedSum([s.prior]),
        movementEvidence: '',
        transferToRetained: '',
        transferRoute: 'unset',
        transferEvidence: '',
      }));
    if (reserves.length > 0) next.equityWork = { ...paper.equityWork, reserves };
  }
  return { paper: next, warnings, message: placedMessage(selected.length) };
}

/** Whether a trial-balance account is one the paper already holds (by identifier, else by code). */
export function isSelected(paper: CapitalPaper, account: FilePaperAccount): boolean {
  return paper.selectedAccounts.some((s) => s.id === account.id) || paper.selectedAccounts.some((s) => sameCode(s.code, account.code));
}

/** The component chosen for an account before: by identifier, else by code. */
export function earlierFeed(paper: CapitalPaper, account: FilePaperAccount): Feed | null {
  const byId = paper.selectedAccounts.find((s) => s.id === account.id);
  const found = byId ?? paper.selectedAccounts.find((s) => sameCode(s.code, account.code));
  return found?.feed ?? null;
}

/** The hint the account's trial-balance type gives in the allocation. */
export function allocationHint(accountType: string | undefined): string {
  const type = (accountType ?? '').trim();
  const kind = type.toLowerCase();
  if (kind === 'equity') {
    return 'Typed Equity in the trial balance. Allocate share capital, share premium, other reserves, or retained income. The paper does not choose.';
  }
  if (['revenue', 'income', 'expense', 'cost of sales'].includes(kind)) {
    return `Typed ${type} in the trial balance. That is not an equity component. Do not allocate it as share capital.`;
  }
  return '';
}
