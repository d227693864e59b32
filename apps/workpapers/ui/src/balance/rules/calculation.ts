// A loan item's contractual calculation: the checks before a run, the run
// whose result is kept beside the encoded engine store it came from, and
// what the paper reads back from that store: the principal moved in the
// year, the interest for the year against the ledger or the books, the
// closing accrued interest, and the daily against monthly comparison.

import { addDays, calculateLoan, decodeLoanStore, encodeLoanStore, interestStartDate, type LoanCalculation, type LoanStore } from '@ledvik/ui-shared/loan-model';

import { exactCents } from '../../paper/trialBalanceLines';
import { isPayableKind, type BalanceItem, type BalancePaper, type CalculationResult, type LoanWork } from './document';
import { ledgerGridLines, randAmount } from './items';
import type { ReadLedgerWorkbook } from './ledgerGrid';
import { buildLoanStore, twoDecimals as centsText, type Outcome } from './loan';
import { calculationBasis } from './working';
import { failureText } from '@ledvik/ui-shared/failure';

const refused = (message: string): { ok: false; message: string } => ({ ok: false, message });
const messageOf = (error: unknown): string => (failureText(error));
const quoted = (text: string) => `\u201c${text}\u201d`;

export const staleResultLabel = 'STALE calculation \u2014 inputs changed';
export const currentResultLabel = 'Current calculation';
export const discardedRunMessage = 'The terms changed while the calculation was running, so this result was not kept. Run it again.';
export const partYearNote = 'This loan starts after the first day of the year, so the figure covers part of the year only.';

const tickMessage = 'Tick the check that the opening, dates, rate and movements agree to the support, then run the calculation again.';
const currencyMessage = 'Set the paper currency to ZAR on the context page. This calculation is in rand. Another currency stays in specialist work.';

/** The message that stops a run before it starts, or null. */
export function calculationPrecheck(paper: BalancePaper, item: BalanceItem, work: LoanWork): string | null {
  if (work.draft.repaymentChoice === '') {
    return paper.kind === 'financial-liabilities'
      ? 'Needs repayment terms. Choose how this borrowing is repaid. The current and non-current split stays blank until you do.'
      : 'Needs repayment terms. Choose how this loan is repaid. The current and non-current split stays blank until you do.';
  }
  if (!work.confirmed) return tickMessage;
  if (paper.currency !== 'ZAR') return currencyMessage;
  if (work.draft.counterpartyName.trim() !== item.counterparty.trim()) {
    return `The calculation name is ${quoted(work.draft.counterpartyName)} and the item name is ${quoted(item.counterparty)}. Make them the same, then run the calculation again.`;
  }
  return null;
}

function rewritten(message: string): string {
  if (/confirm the supported terms/i.test(message)) return tickMessage;
  if (/accepts ZAR/.test(message)) return currencyMessage;
  if (/counterparty must match/.test(message)) return 'The calculation name and the item name differ. Make them the same, then run the calculation again.';
  return message;
}

const signed = (paper: BalancePaper, cents: bigint): bigint => (isPayableKind(paper.kind) ? -cents : cents);
const maybeSigned = (paper: BalancePaper, cents: bigint | null): string => (cents === null ? 'Unknown' : centsText(signed(paper, cents)));

export function positionOf(store: LoanStore, loanId: string, end: string, start?: string): LoanCalculation {
  const loan = store.loans.find((l) => l.id === loanId);
  const entity = store.entities.find((e) => e.id === loan?.entityId) ?? null;
  if (!loan || !entity) throw new Error('The retained calculation holds no loan for this item.');
  return calculateLoan(loan, start ?? interestStartDate(loan), end, store.taxRates.primeRates, store.taxRates.officialRates, entity);
}

/** The item's latest paper and item after a run, for the check that its inputs did not change meanwhile. */
export type Latest = () => { paper: BalancePaper; item: BalanceItem } | null;

/** Runs the calculation to the year end; the loan comes back with only its result replaced, or the run's failure. */
export async function runContractualCalculation(
  paper: BalancePaper, item: BalanceItem, now: string, reference: string, latest: Latest, readWorkbook?: ReadLedgerWorkbook,
): Promise<Outcome<LoanWork>> {
  const work = item.loan;
  if (!work) return refused('Set up the contractual calculation first.');
  if (!work.confirmed) return refused(tickMessage);
  const startBasis = calculationBasis(paper, item);
  const built = await buildLoanStore(paper, item, work, now, reference, { readWorkbook });
  if (!built.ok) return refused(rewritten(built.message));
  let result: CalculationResult;
  try {
    const encodedStore = encodeLoanStore(built.value);
    const position = positionOf(built.value, item.id, paper.yearEnd);
    const c = position.classification;
    const book = exactCents(item.closing);
    const total = signed(paper, position.calculatedBalanceCents);
    const flags = c.flags.length === 0 ? 'none' : c.flags.join(', ');
    result = {
      basis: startBasis, reference, calculatedAt: now, encodedStore,
      principal: centsText(signed(paper, position.interest.closingBalanceCents)),
      accruedInterest: centsText(signed(paper, position.interest.closingAccruedCents)),
      total: centsText(total),
      difference: book === null ? null : centsText(book - total),
      classification: `${c.outcome}; current principal ${maybeSigned(paper, c.currentCapitalCents)}; non-current principal ${maybeSigned(paper, c.nonCurrentCapitalCents)}. ${c.reviewReason ?? ''} Flags: ${flags}. Accrued interest requires separate classification.`,
    };
  } catch (error) {
    return refused(rewritten(messageOf(error)));
  }
  const after = latest();
  if (!after || !after.item.loan || calculationBasis(after.paper, after.item) !== startBasis) return refused(discardedRunMessage);
  return { ok: true, value: { ...after.item.loan, result } };
}

/** True while the item's kept result was worked out on its present inputs. */
export const resultIsCurrent = (paper: BalancePaper, item: BalanceItem): boolean =>
  !!item.loan?.result && item.loan.result.basis === calculationBasis(paper, item);

export const resultLabel = (paper: BalancePaper, item: BalanceItem): string => (resultIsCurrent(paper, item) ? currentResultLabel : staleResultLabel);

export function retainedStore(paper: BalancePaper, item: BalanceItem): LoanStore | null {
  if (!resultIsCurrent(paper, item)) return null;
  const decoded = decodeLoanStore(item.loan!.result!.encodedStore);
  return decoded.kind === 'decoded' ? decoded.store : null;
}

// ---- Principal moved in the year ----------------------------------------------------

/** Principal added and repaid in the period from the retained result (signed as the trial balance), or null without a current one. */
export function principalMovementsInYear(paper: BalancePaper, item: BalanceItem): { additions: string; repayments: string } | null {
  const store = retainedStore(paper, item);
  if (store === null) return null;
  try {
    const moves = positionOf(store, item.id, paper.yearEnd).capital.includedMovements.filter((m) => m.date >= paper.periodStart);
    const up = moves.filter((m) => m.deltaCents > 0n).reduce((a, m) => a + m.deltaCents, 0n);
    const down = moves.filter((m) => m.deltaCents < 0n).reduce((a, m) => a + m.deltaCents, 0n);
    return { additions: centsText(signed(paper, up)), repayments: centsText(signed(paper, down)) };
  } catch {
    return null;
  }
}

// ---- Interest for the year ----------------------------------------------------------

export interface LedgerInterest {
  entries: NonNullable<LoanWork['imports'][number]['glInterest']>['entries'];
  total: bigint | null;
  agreed: boolean;
}

/** The agreed interest lines of every retained source together; null when no source carries a list. */
export function combinedLedgerInterest(work: LoanWork): LedgerInterest | null {
  const lists = work.imports.flatMap((s) => (s.glInterest ? [s.glInterest] : []));
  if (lists.length === 0) return null;
  const entries = lists.flatMap((l) => l.entries);
  let total: bigint | null = 0n;
  for (const l of lists) {
    const c = exactCents(l.total);
    total = total === null || c === null ? null : total + c;
  }
  return { entries, total, agreed: lists.every((l) => l.agreed) };
}

export type InterestPosition =
  | { from: string; to: string; wholeYear: boolean; recalculated: bigint; ledger: LedgerInterest | null; comparedWith: 'ledger' | 'books' | null; compared: bigint | null; difference: bigint | null }
  | { problem: string };

export function interestOf(store: LoanStore, paper: BalancePaper, itemId: string): { from: string; to: string; wholeYear: boolean; cents: bigint } {
  const loan = store.loans.find((l) => l.id === itemId)!;
  const start = interestStartDate(loan);
  const toEnd = positionOf(store, itemId, paper.yearEnd).interest.totalInterestCents;
  if (start < paper.periodStart) {
    const before = positionOf(store, itemId, addDays(paper.periodStart, -1)).interest.totalInterestCents;
    return { from: paper.periodStart, to: paper.yearEnd, wholeYear: true, cents: toEnd - before };
  }
  return { from: start, to: paper.yearEnd, wholeYear: start === paper.periodStart, cents: toEnd };
}

/** The interest for the year worked out from the retained store, beside the ledger's or the books' figure; null without a current result. */
export function interestForTheYear(paper: BalancePaper, item: BalanceItem): InterestPosition | null {
  if (!resultIsCurrent(paper, item)) return null;
  const store = retainedStore(paper, item);
  if (store === null || !store.loans.some((l) => l.id === item.id) || store.entities.length === 0) {
    return { problem: 'The retained calculation could not be read back, so the interest for the year is not shown.' };
  }
  try {
    const year = interestOf(store, paper, item.id);
    const ledger = combinedLedgerInterest(item.loan!);
    const books = exactCents(item.interest);
    let comparedWith: 'ledger' | 'books' | null = null;
    let compared: bigint | null = null;
    if (ledger !== null && ledger.entries.length > 0) {
      comparedWith = 'ledger';
      compared = ledger.total;
    } else if (books !== null && books !== 0n) {
      comparedWith = 'books';
      compared = books < 0n ? -books : books;
    }
    return {
      from: year.from, to: year.to, wholeYear: year.wholeYear, recalculated: year.cents, ledger, comparedWith, compared,
      difference: compared === null ? null : compared - year.cents,
    };
  } catch (error) {
    return { problem: `The interest for the year could not be worked out: ${messageOf(error)}` };
  }
}

// ---- Daily against monthly ----------------------------------------------------------

export type GapMark = 'Note' | 'Difference';

/** The gap when the ledger follows the monthly method and the daily figure differs: a note below R2.00, else a difference. */
export function dailyMonthlyGap(ledger: bigint, monthly: bigint, daily: bigint): { gap: bigint; mark: GapMark } | null {
  if (ledger !== monthly || daily === monthly) return null;
  const gap = daily > monthly ? daily - monthly : monthly - daily;
  return { gap, mark: gap < 200n ? 'Note' : 'Difference' };
}

/** The daily against monthly comparison of a daily-accrual loan whose ledger interest list is agreed; null when it does not apply. */
export function dailyAgainstMonthly(paper: BalancePaper, item: BalanceItem): { gap: bigint; mark: GapMark; detail: string } | null {
  if (item.loan?.draft.accrualFrequency !== 'daily') return null;
  const position = interestForTheYear(paper, item);
  if (position === null || 'problem' in position || !position.ledger?.agreed || position.ledger.total === null) return null;
  const store = retainedStore(paper, item)!;
  const monthlyStore: LoanStore = {
    ...store,
    loans: store.loans.map((l) => ({
      ...l,
      termVersions: l.termVersions.map((v) => (v.kind === 'interest-terms' ? { ...v, terms: { ...v.terms, accrualFrequency: 'monthly' as const } } : v)),
    })),
  };
  try {
    const monthly = interestOf(monthlyStore, paper, item.id).cents;
    const found = dailyMonthlyGap(position.ledger.total, monthly, position.recalculated);
    return found && { ...found, detail: `The ledger interest matches the monthly method. Daily differs by ${randAmount(found.gap)}.` };
  } catch {
    return null;
  }
}

// ---- Closing accrued interest -------------------------------------------------------

export type ClosingAccrued =
  | { state: 'needs'; detail: string }
  | { state: 'ready'; charged: bigint; paid: bigint; accrued: bigint; settlements: number; detail: string };

const notAssumed = 'The year is not assumed to be still owing.';
const needsLines = `Needs the interest charged and the interest settled from the general ledger. ${notAssumed}`;

/** A line that settles interest: it mentions interest and a settlement or payment as whole words. */
export const isSettlement = (description: string): boolean =>
  /\binterest\b/i.test(description) && /\b(?:settlement|settlements|settled|paid|payment|payments)\b/i.test(description);

/** The loan a line names: the text after its first spaced dash, lower-cased; null without one. */
export function loanNameOf(description: string): string | null {
  const found = /\s[-\u2013\u2014]\s/.exec(description);
  if (!found) return null;
  const name = description.slice(found.index + found[0].length).trim().toLowerCase();
  return name === '' ? null : name;
}

/** Interest charged in the agreed ledger lines less the interest settled in the whole ledger under the loan's name. */
export function closingAccruedInterest(paper: BalancePaper, item: BalanceItem): ClosingAccrued {
  const lists = (item.loan?.imports ?? []).flatMap((s) => (s.glInterest ? [s.glInterest] : []));
  if (lists.length === 0 || lists.some((l) => !l.agreed)) return { state: 'needs', detail: needsLines };
  const charged = lists.flatMap((l) => l.entries).filter((e) => !isSettlement(e.description));
  const amounts = charged.map((e) => exactCents(e.amount));
  if (charged.length === 0 || amounts.some((a) => a === null)) return { state: 'needs', detail: needsLines };
  const names = new Set(charged.map((e) => loanNameOf(e.description)).filter((n): n is string => n !== null));
  if (names.size === 0) {
    return { state: 'needs', detail: `The agreed interest lines are not named to this loan, so its settlements cannot be picked out. ${notAssumed}` };
  }
  if (!paper.ledger) return { state: 'needs', detail: `Needs the general ledger so the interest settled can be read. ${notAssumed}` };
  const lines = ledgerGridLines(paper.ledger.grid, false);
  if (lines === null) return { state: 'needs', detail: 'The general ledger could not be read for the interest settlements, so closing accrued is not shown.' };
  const seen = new Set<string>();
  let paid = 0n;
  for (const l of lines) {
    if (l.date < paper.periodStart || l.date > paper.yearEnd || !isSettlement(l.description)) continue;
    const name = loanNameOf(l.description);
    if (name === null || !names.has(name)) continue;
    let cents: bigint | null;
    if (l.amount !== null) cents = l.amount < 0n ? -l.amount : l.amount;
    else {
      const sides = [l.debit, l.credit].filter((c): c is bigint => c !== null && c !== 0n);
      cents = sides.length === 1 ? (sides[0]! < 0n ? -sides[0]! : sides[0]!) : null;
    }
    if (cents === null) continue;
    const key = JSON.stringify([l.date, l.description.toLowerCase(), cents.toString()]);
    if (seen.has(key)) continue;
    seen.add(key);
    paid += cents;
  }
  const chargedTotal = amounts.reduce<bigint>((a, c) => a + c!, 0n);
  return {
    state: 'ready', charged: chargedTotal, paid, accrued: chargedTotal - paid, settlements: seen.size,
    detail: `Interest charged ${randAmount(chargedTotal)} less interest settled ${randAmount(paid)}.`,
  };
}
