// A loan item's contractual roll-forward for the year as the workbook sets
// it out: the principal from the opening of the year through its movements
// and capitalised interest to the closing, the interest charged, and the
// months of interest, recomputed from the retained store. It is shown only
// when it ties to the stored figures.

import { addDays, decodeLoanStore, interestStartDate, monthlyInterestSummary, type CapitalMovement, type MonthlyInterestGroup } from '@ledvik/ui-shared/loan-model';

import { exactCents } from '../../paper/trialBalanceLines';
import { interestOf, positionOf, resultIsCurrent } from './calculation';
import { isPayableKind, type BalanceItem, type BalancePaper } from './document';

export const rollForwardStates = {
  none: 'No contractual calculation on this item.',
  notRun: 'Calculation has not been run.',
  stale: 'Retained calculation is stale. Inputs changed after it was run.',
  unreadable: 'The retained calculation could not be read back for a movement roll-forward.',
  untied: 'The stored principal, accrued interest and total are shown. A movement roll-forward is omitted because it would not tie to those figures.',
} as const;

/** The tied roll-forward, every figure signed as the trial balance. */
export interface TiedRollForward {
  opening: bigint;
  advances: bigint;
  repayments: bigint;
  capitalised: bigint;
  closing: bigint;
  interestCharged: bigint;
  accrued: bigint;
  total: bigint;
  current: bigint | null;
  nonCurrent: bigint | null;
  outcome: string;
  reviewReason: string | null;
  flags: string[];
  included: CapitalMovement[];
  excludedCount: number;
  months: MonthlyInterestGroup[];
}

export type ContractualRollForward = { state: Exclude<keyof typeof rollForwardStates, 'tied'>; note: string } | { state: 'tied'; note: ''; figures: TiedRollForward };

const stateOf = (state: Exclude<keyof typeof rollForwardStates, 'tied'>): ContractualRollForward => ({ state, note: rollForwardStates[state] });

/** The roll-forward of the item's retained calculation over the paper's year, or the reason there is none. */
export function contractualRollForward(paper: BalancePaper, item: BalanceItem): ContractualRollForward {
  const work = item.loan;
  if (!work) return stateOf('none');
  if (!work.result) return stateOf('notRun');
  if (!resultIsCurrent(paper, item)) return stateOf('stale');
  const decoded = decodeLoanStore(work.result.encodedStore);
  if (decoded.kind !== 'decoded') return stateOf('unreadable');
  const sign = isPayableKind(paper.kind) ? -1n : 1n;
  try {
    const store = decoded.store;
    const loan = store.loans.find((l) => l.id === item.id);
    if (!loan) return stateOf('unreadable');
    const position = positionOf(store, item.id, paper.yearEnd);
    const start = interestStartDate(loan);
    const before = start < paper.periodStart ? positionOf(store, item.id, addDays(paper.periodStart, -1)) : null;
    const windowStart = before ? paper.periodStart : start;
    const opening = before ? before.interest.closingBalanceCents : loan.verifiedBalance.amountCents;
    const moves = position.capital.includedMovements.filter((m) => m.date >= windowStart);
    const advances = moves.filter((m) => m.deltaCents > 0n).reduce((a, m) => a + m.deltaCents, 0n);
    const repayments = moves.filter((m) => m.deltaCents < 0n).reduce((a, m) => a + m.deltaCents, 0n);
    const capitalised = position.interest.totalCapitalizedCents - (before?.interest.totalCapitalizedCents ?? 0n);
    const closing = position.interest.closingBalanceCents;
    const stored = [work.result.principal, work.result.accruedInterest, work.result.total].map(exactCents);
    const again = [closing, position.interest.closingAccruedCents, position.calculatedBalanceCents].map((c) => c * sign);
    if (stored.some((c, i) => c !== again[i]) || opening + advances + repayments + capitalised !== closing) return stateOf('untied');
    const c = position.classification;
    return {
      state: 'tied',
      note: '',
      figures: {
        opening: opening * sign, advances: advances * sign, repayments: repayments * sign, capitalised: capitalised * sign, closing: closing * sign,
        interestCharged: interestOf(store, paper, item.id).cents * sign,
        accrued: position.interest.closingAccruedCents * sign, total: position.calculatedBalanceCents * sign,
        current: c.currentCapitalCents === null ? null : c.currentCapitalCents * sign,
        nonCurrent: c.nonCurrentCapitalCents === null ? null : c.nonCurrentCapitalCents * sign,
        outcome: c.outcome, reviewReason: c.reviewReason, flags: [...c.flags],
        included: moves, excludedCount: position.capital.includedMovements.length - moves.length + position.capital.excludedMovements.length,
        months: monthlyInterestSummary(position.interest.segments.filter((s) => s.periodStart >= windowStart)),
      },
    };
  } catch {
    return stateOf('unreadable');
  }
}

/** The classification's outcome in words, and each flag. */
export const outcomeLabels: Readonly<Record<string, string>> = {
  'all-current': 'All current', 'all-non-current': 'All non-current', 'contractual-split': 'Contractual split', 'review-required': 'Review required',
};

const flagWords: Readonly<Record<string, string>> = {
  'repayable-on-demand': 'Repayable on demand.',
  'accrued-interest-not-classified': 'Accrued interest is not included in the current or non-current principal.',
  'insufficient-repayment-terms': 'Repayment terms are not enough to classify the principal.',
  'capital-in-arrears': 'Capital is in arrears.',
  'no-capital-outstanding': 'No capital is outstanding.',
  'reporting-date-before-verified-date': 'The reporting date is before the verified balance date.',
  'balance-differs-from-schedule': 'The balance differs from the repayment schedule.',
  'schedule-exceeds-outstanding-capital': 'The schedule exceeds the outstanding capital.',
};

export const flagText = (flag: string): string => flagWords[flag] ?? flag.replace(/-/g, ' ');
