// The lines that lead a loan item from its ledger to its trial balance: the
// opening, the principal moved, the interest in the ledger and worked out
// from the terms, the interest settled and still accrued, and the trial
// balance against the calculated principal. Each line carries its mark in
// words; on the payable kinds the lines read as amounts owed.

import { exactCents } from '../../paper/trialBalanceLines';
import {
  closingAccruedInterest, combinedLedgerInterest, dailyAgainstMonthly, interestForTheYear, principalMovementsInYear, resultIsCurrent,
  type ClosingAccrued, type GapMark, type InterestPosition, type LedgerInterest,
} from './calculation';
import { isPayableKind, type BalanceItem, type BalancePaper } from './document';
import { randAmount } from './items';
import { journeyLine, zeroMark, type JourneyLine, type JourneyMark } from './prepayment';
import { displayDate } from '@ledvik/ui-shared/display';

/** What the journey is drawn from, each already worked out for the item. */
export interface LoanJourneyInputs {
  payable: boolean;
  /** The account's exact comparative on the trial balance (P), and its closing (TB). */
  comparative: bigint | null;
  trialBalance: bigint | null;
  book: { opening: bigint | null; advances: bigint | null; repayments: bigint | null };
  /** Principal added and repaid in the year from a reviewed ledger, signed as the trial balance. */
  fromLedger: { additions: bigint; repayments: bigint } | null;
  ledgerInterest: LedgerInterest | null;
  interest: InterestPosition | null;
  gap: { gap: bigint; mark: GapMark; detail: string } | null;
  accrued: ClosingAccrued;
  /** The current result's closing principal, signed as the trial balance. */
  principal: bigint | null;
}

/** A detail's amount: a credit reads as "a credit of R<n>". */
const detailAmount = (cents: bigint): string => (cents < 0n ? `a credit of ${randAmount(-cents)}` : randAmount(cents));
const debitNote = ' This is an overpayment / debit balance.';

/** The journey lines from their worked-out inputs. */
export function loanJourneyLines(x: LoanJourneyInputs): JourneyLine[] {
  const lines: JourneyLine[] = [];
  // A balance the trial balance signs: on the payable kinds it is shown as an amount owed.
  const owed = (label: string, detail: string, cents: bigint | null, mark: JourneyMark, balance = false): JourneyLine =>
    x.payable && cents !== null
      ? journeyLine(label, balance && cents > 0n ? `${detail}${debitNote}` : detail, -cents, mark)
      : journeyLine(label, detail, cents, mark);

  const openingMark: JourneyMark = x.comparative === null ? 'Check' : x.book.opening === x.comparative ? 'Agrees' : 'Difference';
  lines.push(
    owed('Opening', x.comparative === null ? 'No exact comparative on the trial balance' : 'Prior-year trial balance', x.comparative ?? x.book.opening, openingMark, true),
  );
  const fromLedger = 'From the ledger';
  const notReviewed = 'Not taken from a reviewed ledger yet';
  lines.push(
    x.fromLedger
      ? owed('Additions', 'Principal added, from the reviewed general ledger', x.fromLedger.additions, fromLedger)
      : owed('Additions', notReviewed, x.book.advances, 'Check'),
  );
  lines.push(
    x.fromLedger
      ? owed('Repayments', 'Principal repaid, from the reviewed general ledger', x.fromLedger.repayments, fromLedger)
      : owed('Repayments', notReviewed, x.book.repayments, 'Check'),
  );

  const li = x.ledgerInterest;
  const liDetail = li === null || li.entries.length === 0 ? 'No interest lines were agreed for this loan' : li.agreed ? 'Lines agreed as interest' : 'Lines found, not yet agreed';
  lines.push(journeyLine('Interest already in the ledger', liDetail, li?.total ?? null, li?.agreed && li.entries.length > 0 ? fromLedger : 'Check'));

  const worked = 'Interest worked out from the terms';
  const p = x.interest;
  if (p === null) lines.push(journeyLine(worked, 'Run the calculation to see this', null, 'Check'));
  else if ('problem' in p) lines.push(journeyLine(worked, p.problem, null, 'Check'));
  else {
    const mark: JourneyMark =
      p.difference === null ? 'Check' : p.difference === 0n ? 'Agrees' : x.gap?.mark === 'Note' ? 'Note' : 'Difference';
    lines.push(journeyLine(worked, `${displayDate(p.from)} to ${displayDate(p.to)}`, p.recalculated, mark));
  }
  if (x.gap) lines.push(journeyLine('Daily against monthly', x.gap.detail, x.gap.gap, x.gap.mark));
  if (x.accrued.state === 'ready') {
    const n = x.accrued.settlements;
    lines.push(journeyLine('Interest settled in the ledger', n === 1 ? '1 settlement, counted once.' : `${n} settlements, counted once.`, x.accrued.paid, fromLedger));
    lines.push(journeyLine('Closing accrued interest', x.accrued.detail, x.accrued.accrued, fromLedger));
  }

  const label = 'Trial balance less calculated principal';
  const less = x.trialBalance === null || x.principal === null ? null : x.trialBalance - x.principal;
  if (x.principal === null) lines.push(owed(label, 'The calculation has not been run.', less, 'Check'));
  else if (!x.payable) {
    const tb = x.trialBalance === null ? 'not an exact amount' : detailAmount(x.trialBalance);
    lines.push(journeyLine(label, `Trial balance ${tb}. Calculated principal ${detailAmount(x.principal)}.`, less, zeroMark(less)));
  } else {
    // Owed: the trial balance's amount owed less the calculation's.
    const gap = less === null ? null : -less;
    let detail =
      gap === null
        ? 'The trial balance closing is not an exact cent.'
        : gap === 0n
          ? 'Agrees to the cent. The trial balance and the amount still owed are the same.'
          : gap < 0n
            ? `The trial balance shows ${randAmount(-gap)} less owed than the calculation.`
            : `The trial balance shows ${randAmount(gap)} more owed than the calculation.`;
    if (x.trialBalance !== null && x.trialBalance > 0n) {
      detail += ` The trial balance is a debit of ${randAmount(x.trialBalance)}, shown as ${randAmount(-x.trialBalance)}, an overpayment / debit balance.`;
    }
    lines.push(journeyLine(label, detail, gap, zeroMark(gap)));
  }
  return lines;
}

/** The journey of a loan item as the paper stands. */
export function loanJourney(paper: BalancePaper, item: BalanceItem): JourneyLine[] {
  const line = paper.source?.lines.find((l) => l.accountCode === item.accountCode);
  const work = item.loan;
  const current = resultIsCurrent(paper, item);
  const moved = work && work.imports.length > 0 ? principalMovementsInYear(paper, item) : null;
  return loanJourneyLines({
    payable: isPayableKind(paper.kind),
    comparative: line && line.prior.trim() !== '' ? exactCents(line.prior) : null,
    trialBalance: line ? exactCents(line.current) : null,
    book: { opening: exactCents(item.opening), advances: exactCents(item.advances), repayments: exactCents(item.repayments) },
    fromLedger: moved && { additions: exactCents(moved.additions) ?? 0n, repayments: exactCents(moved.repayments) ?? 0n },
    ledgerInterest: work ? combinedLedgerInterest(work) : null,
    interest: interestForTheYear(paper, item),
    gap: dailyAgainstMonthly(paper, item),
    accrued: closingAccruedInterest(paper, item),
    principal: current ? exactCents(work!.result!.principal) : null,
  });
}

/** The section's explanation above the journey. */
export const journeyExplanation = (paper: BalancePaper): string =>
  isPayableKind(paper.kind)
    ? 'Each row says where it came from. A credit is a positive amount still owed. A debit is a negative amount owed, an overpayment / debit balance, shown in brackets. A tint is never the only signal: the mark is written out.'
    : 'Each row says where it came from. A tint is never the only signal: the mark is written out.';
