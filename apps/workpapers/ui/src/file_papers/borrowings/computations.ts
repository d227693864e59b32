// The figures the borrowings paper derives from what the clerk records, all
// in exact cents: the register's tie to the trial balance, each loan's
// roll-forward, the proposed current and non-current split, the differences
// from the financial statements, the confirmation rules the review and the
// screens share, and the interest recalculation through the loan engine,
// run only when the clerk asks for it.

import {
  addDays,
  addYears,
  calculateLoan,
  createLoanFromDraft,
  formatCentsPlain,
  isIsoDate,
  makeMovement,
  newLoanDraft,
  type AccrualBasis,
} from '@ledvik/ui-shared/loan-model';
import { amountCents } from '../../paper/amounts';
import { newLoan, type BorrowingsAccount, type BorrowingsPaper, type Loan } from './paper';

// ---- amounts ---------------------------------------------------------------------

/** An amount text as whole cents; blank or unreadable is not entered (null). */
export function cents(text: string | null | undefined): bigint | null {
  const trimmed = (text ?? '').trim();
  if (trimmed === '') return null;
  return amountCents(trimmed);
}

/** Whether the text is entered but cannot be read as cents. */
const unreadable = (text: string | null | undefined): boolean => (text ?? '').trim() !== '' && cents(text) === null;

/** Cents written as the paper stores results: "-1234.50". */
export const centsOut = (value: bigint): string => formatCentsPlain(value);
const out = (value: bigint | null): string | null => (value === null ? null : centsOut(value));
const abs = (value: bigint): bigint => (value < 0n ? -value : value);

// ---- the register ------------------------------------------------------------------

export interface RegisterLine {
  account: BorrowingsAccount;
  loan: Loan;
  tbSigned: string | null;
  tbOwed: string | null;
  asserted: string | null;
  agreed: string | null;
  tbVersusAsserted: string | null;
  assertedVersusAgreed: string | null;
  expectedClosing: string | null;
  rollforwardVersusClosing: string | null;
  rollforwardMissing: boolean;
  debitBalance: boolean;
}

export interface RegisterComputation {
  lines: RegisterLine[];
  tbSignedTotal: string | null;
  tbOwedTotal: string | null;
  registerAssertedTotal: string | null;
  registerAgreedTotal: string | null;
  unreconciledTb: string | null;
  unreconciledNote: string;
}

/** The account's code and name, as the notes and points name it. */
export function codeAndName(account: Pick<BorrowingsAccount, 'code' | 'name'>): string {
  const name = account.name.trim();
  return name === '' || name === account.code ? account.code : `${account.code} ${name}`.trim();
}

/** The loan of a register account: by account id, else by the loan id the account gives. */
export function loanOf(paper: Pick<BorrowingsPaper, 'loans'>, account: BorrowingsAccount): Loan | undefined {
  return paper.loans.find((l) => l.accountId === account.id) ?? paper.loans.find((l) => l.id === `loan:${account.id}`);
}

/** The closing amount owed: agreed, else asserted, else the roll-forward's closing. */
export function closingOwed(loan: Loan): bigint | null {
  return cents(loan.agreedClosing) ?? cents(loan.assertedClosing) ?? cents(loan.rollforward.closing);
}

/** Opening + advances − repayments + other movement; null unless the first three are entered. */
export function expectedClosing(loan: Loan): bigint | null {
  const rf = loan.rollforward;
  const opening = cents(rf.opening);
  const advances = cents(rf.advances);
  const repayments = cents(rf.repayments);
  if (opening === null || advances === null || repayments === null) return null;
  return opening + advances - repayments + (cents(rf.otherMovement) ?? 0n);
}

function registerLine(account: BorrowingsAccount, loan: Loan): RegisterLine {
  const signed = cents(account.current);
  const debit = signed !== null && signed > 0n;
  const owed = signed === null || debit ? null : -signed;
  const asserted = cents(loan.assertedClosing);
  const agreed = cents(loan.agreedClosing);
  const expected = expectedClosing(loan);
  const closing = cents(loan.rollforward.closing) ?? asserted;
  const rf = loan.rollforward;
  return {
    account,
    loan,
    tbSigned: out(signed),
    tbOwed: out(owed),
    asserted: out(asserted),
    agreed: out(agreed),
    tbVersusAsserted: owed === null || asserted === null ? null : centsOut(owed - asserted),
    assertedVersusAgreed: asserted === null || agreed === null ? null : centsOut(asserted - agreed),
    expectedClosing: out(expected),
    rollforwardVersusClosing: expected === null || closing === null ? null : centsOut(expected - closing),
    rollforwardMissing: cents(rf.opening) === null || cents(rf.advances) === null || cents(rf.repayments) === null || rf.evidence.trim() === '',
    debitBalance: debit,
  };
}

/** The sum of the entered texts; null when none is entered or one cannot be read. */
function total(texts: readonly (string | null | undefined)[]): bigint | null {
  if (texts.some(unreadable)) return null;
  const entered = texts.map(cents).filter((c): c is bigint => c !== null);
  return entered.length === 0 ? null : entered.reduce((a, b) => a + b, 0n);
}

const nonZero = (text: string | null): boolean => text !== null && cents(text) !== 0n;

/** The register's lines, totals and note. */
export function computeRegister(paper: Pick<BorrowingsPaper, 'accounts' | 'loans'>): RegisterComputation {
  const lines = paper.accounts.map((account) => registerLine(account, loanOf(paper, account) ?? newLoan(account)));
  const credits = lines.filter((l) => !l.debitBalance);
  const tbSignedTotal = total(paper.accounts.map((a) => a.current));
  const owedTotal = credits.some((l) => unreadable(l.account.current)) ? null : total(credits.map((l) => l.tbOwed));
  const assertedTotal = total(credits.map((l) => l.loan.assertedClosing));
  const agreedTotal = total(credits.map((l) => l.loan.agreedClosing));
  const unreconciled = owedTotal === null || assertedTotal === null ? null : owedTotal - assertedTotal;
  return {
    lines,
    tbSignedTotal: out(tbSignedTotal),
    tbOwedTotal: out(owedTotal),
    registerAssertedTotal: out(assertedTotal),
    registerAgreedTotal: out(agreedTotal),
    unreconciledTb: out(unreconciled),
    unreconciledNote: registerNote(lines, owedTotal, unreconciled),
  };
}

function registerNote(lines: readonly RegisterLine[], owedTotal: bigint | null, unreconciled: bigint | null): string {
  if (lines.length === 0) return 'No loan accounts have been selected yet.';
  const debits = lines.filter((l) => l.debitBalance);
  const debitSentence =
    debits.length === 0
      ? ''
      : `${debits.map((l) => codeAndName(l.account)).join('; ')}: debit on the trial balance. This paper is for amounts owed. A debit is not treated as a loan receivable.`;
  const credits = lines.filter((l) => !l.debitBalance);
  const join = (...parts: string[]) => parts.filter((p) => p !== '').join(' ');
  if (credits.some((l) => l.asserted === null)) {
    return debits.length > 0
      ? join(debitSentence, 'The register cannot be tied until each selected payable has an asserted closing amount.')
      : 'The register cannot be tied until each selected account has an asserted closing amount.';
  }
  if (debits.length === 0) {
    if (owedTotal === null) return 'The trial-balance total could not be read as cents.';
    if (unreconciled === 0n) return 'The register total agrees to the selected trial-balance accounts, to the cent. That tie does not prove unrecorded loans are absent.';
  }
  const differing = credits.filter((l) => l.tbVersusAsserted === null || nonZero(l.tbVersusAsserted));
  if (differing.length > 0) return join(debitSentence, `Unreconciled to the trial balance: ${differing.map((l) => codeAndName(l.account)).join('; ')}.`);
  if (unreconciled !== null && unreconciled !== 0n) return join(debitSentence, 'The register total differs from the selected trial-balance accounts.');
  return debitSentence;
}

// ---- the current and non-current split ------------------------------------------------

export type SplitProposal =
  | { status: 'proposed'; current: string; nonCurrent: string; basis: string }
  | { status: 'deferred'; reason: string };

const deferred = (reason: string): SplitProposal => ({ status: 'deferred', reason });

/** The proposed split of the closing amount owed at the year end. */
export function proposeSplit(loan: Loan, yearEnd: string): SplitProposal {
  const closing = closingOwed(loan);
  if (closing === null) return deferred('The closing amount owed is not recorded, so the split cannot be proposed.');
  const c = loan.classification;
  const all = (basis: string): SplitProposal => ({ status: 'proposed', current: centsOut(closing), nonCurrent: '0.00', basis });
  if (loan.onDemand === 'yes' || c.onDemandAtReportingDate === 'yes') {
    return all('On demand at the reporting date. The whole amount owed is proposed as current. Confirm this split; it is not a legal conclusion.');
  }
  if (c.breachAtReportingDate === 'yes' && c.waiverAtReportingDate !== 'yes') {
    return all(
      'A covenant breach is recorded at the reporting date and no waiver is recorded as in force. The whole amount owed is proposed as current. Confirm this split; going-concern and legal effect stay with Ostrel.',
    );
  }
  const maturity = loan.maturityDate.trim();
  if (maturity === '') return deferred('Needs contractual maturity or an on-demand answer before a split can be proposed.');
  if (c.breachAtReportingDate === 'unset' || c.waiverAtReportingDate === 'unset') {
    return deferred('On-demand, breach and waiver status at the reporting date are not all recorded. The split is deferred.');
  }
  if (!isIsoDate(maturity) || !isIsoDate(yearEnd)) return deferred('The maturity date could not be read as a calendar date.');
  const windowEnd = addYears(yearEnd, 1);
  if (maturity <= windowEnd) return all(`Contractual maturity ${maturity} falls on or before ${windowEnd}. Proposed as current. Confirm this split.`);
  if (c.instalmentsWithinTwelveMonths === 'yes') {
    const portion = cents(c.currentPortion);
    if (portion === null) {
      return deferred(`Enter the instalments falling due on or before ${windowEnd} from the repayment schedule. That amount is the proposed current portion.`);
    }
    if (portion < 0n || portion > abs(closing)) return deferred('The current portion must be between zero and the closing amount owed.');
    return {
      status: 'proposed',
      current: centsOut(portion),
      nonCurrent: centsOut(closing - portion),
      basis: `Contractual maturity ${maturity} falls after ${windowEnd}. The instalments due on or before ${windowEnd} (${centsOut(portion)}, from the repayment schedule) are proposed as current and the rest as non-current. Confirm this split.`,
    };
  }
  if (c.instalmentsWithinTwelveMonths === 'no') {
    return {
      status: 'proposed',
      current: '0.00',
      nonCurrent: centsOut(closing),
      basis: `Contractual maturity ${maturity} falls after the twelve-month window ending ${windowEnd}, and the clerk recorded that no instalment falls due within that window. Proposed as non-current. Confirm this split.`,
    };
  }
  return deferred(
    `Contractual maturity ${maturity} falls after ${windowEnd}. Record whether any instalment in the repayment schedule falls due on or before ${windowEnd}. Final maturity alone does not decide the split.`,
  );
}

/** The loan with the proposal applied to its classification. */
export function applyProposal(loan: Loan, yearEnd: string): Loan {
  const proposal = proposeSplit(loan, yearEnd);
  const classification =
    proposal.status === 'proposed'
      ? { ...loan.classification, status: 'proposed' as const, proposedCurrent: proposal.current, proposedNonCurrent: proposal.nonCurrent, basis: proposal.basis, deferredReason: '' }
      : { ...loan.classification, status: 'deferred' as const, proposedCurrent: null, proposedNonCurrent: null, basis: '', deferredReason: proposal.reason };
  if (loan.onDemand === 'yes') classification.onDemandAtReportingDate = 'yes';
  return { ...loan, classification };
}

/** The clerk answered yes, the status is confirmed and both amounts are present. */
export function splitConfirmed(loan: Loan): boolean {
  const c = loan.classification;
  return c.clerkConfirmed === 'yes' && c.status === 'confirmed' && cents(c.proposedCurrent) !== null && cents(c.proposedNonCurrent) !== null;
}

// ---- differences from the financial statements -------------------------------------------

const wording = (text: string): string => text.trim().replace(/[.\s]+$/, '').replace(/\s+/g, ' ').toLowerCase();

/** The sentences on which the captured terms differ from the financial statements. */
export function fsDifferences(loan: Loan): string {
  const sentences: string[] = [];
  const f = loan.fsComparison;
  const compare = (label: string, paperText: string | null, afsText: string | null) => {
    const ours = cents(paperText);
    const theirs = cents(afsText);
    if (ours === null || theirs === null || ours === theirs) return;
    sentences.push(`${label} differs by ${centsOut(ours - theirs)}. Paper ${centsOut(ours)}; AFS ${centsOut(theirs)}.`);
  };
  compare('Current', loan.classification.proposedCurrent, f.afsCurrent);
  compare('Non-current', loan.classification.proposedNonCurrent, f.afsNonCurrent);
  if (loan.securityNarrative.trim() !== '' && f.afsSecurity.trim() !== '' && wording(loan.securityNarrative) !== wording(f.afsSecurity)) {
    sentences.push('Security wording differs from the financial statements.');
  }
  const rate = loan.nominalRate.trim();
  if (loan.rateKind !== 'interest-free' && rate !== '' && f.afsRate.trim() !== '' && !f.afsRate.includes(rate)) {
    sentences.push('Rate wording differs from the financial statements.');
  }
  return sentences.join(' ');
}

/** The paper with every loan's differences recomputed. */
export function withDifferences<P extends Pick<BorrowingsPaper, 'loans'>>(paper: P): P {
  return {
    ...paper,
    loans: paper.loans.map((loan) => {
      const differences = fsDifferences(loan);
      return differences === loan.fsComparison.differences ? loan : { ...loan, fsComparison: { ...loan.fsComparison, differences } };
    }),
  };
}

// ---- confirmation rules ------------------------------------------------------------------

export function confirmationStarted(loan: Loan): boolean {
  const c = loan.confirmation;
  return (
    c.receivedViaClient || c.nonResponse || c.sentDate.trim() !== '' ||
    ['outstanding', 'received-direct', 'received-via-client', 'non-response', 'unresolved'].includes(c.state)
  );
}

export const alternativesRecorded = (loan: Loan): boolean =>
  loan.confirmation.alternativeProcedures.trim() !== '' && loan.confirmation.alternativeEvidence.trim() !== '';

export function alternativesOnly(loan: Loan): boolean {
  const c = loan.confirmation;
  return (c.state === 'not-requested' || c.state === 'unset') && !c.receivedViaClient && !c.nonResponse && alternativesRecorded(loan);
}

export const directAndComplete = (loan: Loan): boolean =>
  loan.confirmation.receivedDirect === 'yes' && loan.confirmation.state === 'received-direct' && cents(loan.confirmation.confirmedBalance) !== null;

/** Whether the amount is at least the performance materiality in size (both readable). */
export function atOrAbove(amount: bigint | null, performance: string): boolean {
  const pm = cents(performance);
  return amount !== null && pm !== null && abs(amount) >= abs(pm);
}

/** The amount a loan is tested against performance materiality with: the account's trial-balance amount, else the asserted closing. */
export function materialityAmount(account: BorrowingsAccount | undefined, loan: Loan): bigint | null {
  return cents(account?.current) ?? cents(loan.assertedClosing);
}

export function confirmationNeeded(loan: Loan, account: BorrowingsAccount | undefined, performance: string): boolean {
  if (confirmationStarted(loan)) return true;
  const signed = cents(account?.current);
  const credit = signed !== null ? signed < 0n : cents(loan.assertedClosing) !== null;
  return credit && loan.populationKind === 'external' && atOrAbove(materialityAmount(account, loan), performance) && !alternativesOnly(loan);
}

/** The confirmed balance less the asserted closing (else the amount owed on the trial balance); null without a confirmed balance. */
export function confirmationDifference(loan: Loan, account: BorrowingsAccount | undefined): bigint | null {
  const confirmed = cents(loan.confirmation.confirmedBalance);
  if (confirmed === null) return null;
  const signed = cents(account?.current);
  const against = cents(loan.assertedClosing) ?? (signed !== null && signed <= 0n ? -signed : null);
  return against === null ? null : confirmed - against;
}

// ---- the optional interest recalculation -------------------------------------------------

export const conventions: readonly AccrualBasis[] = ['actual/365', 'actual/366', 'actual/360', 'actual/actual'];

export interface Recalculation {
  expected: string | null;
  recorded: string | null;
  difference: string | null;
  allowance: string | null;
  withinAllowance: boolean | null;
  effectNote: string;
  problem: string;
}

/** The allowance test: no difference, no answer; a blank allowance passes only zero; an unreadable one gives no answer. */
export function withinAllowance(difference: bigint | null, allowance: string | null): boolean | null {
  if (difference === null) return null;
  if ((allowance ?? '').trim() === '') return difference === 0n;
  const limit = cents(allowance);
  if (limit === null) return null;
  return abs(difference) <= abs(limit);
}

interface EngineRequest {
  loan: Loan;
  opening: bigint;
  start: string;
  end: string;
  basis: AccrualBasis;
  monthly: boolean;
}

/** The interest of the period in cents, by the loan engine with a payable loan built from the paper. */
function engineInterest({ loan, opening, start, end, basis, monthly }: EngineRequest): bigint {
  const inception = addDays(start, -1);
  const draft = newLoanDraft('payable');
  const maturity = loan.maturityDate.trim();
  const secured = loan.securityNarrative.trim() !== '' || loan.securityRegister.some((s) => s.description.trim() !== '');
  Object.assign(draft, {
    counterpartyName: loan.lender.trim() || loan.name.trim() || 'Lender',
    classification: 'other-third-party',
    loanName: loan.name.trim() || 'Loan',
    inceptionDate: inception,
    originalAmount: centsOut(opening),
    secured,
    securityDetails: secured ? loan.securityNarrative.trim() || 'Security recorded on the paper' : '',
    repaymentChoice: loan.onDemand === 'yes' ? 'on-demand' : isIsoDate(maturity) ? 'fixed-maturity' : 'no-plan',
    noPlanNote: 'Repayment terms not stated for this recalculation.',
    maturityDate: isIsoDate(maturity) ? maturity : '',
    verifiedBalance: centsOut(opening),
    verifiedDate: inception,
    evidence: loan.rollforward.evidence.trim() || 'Opening recorded on the paper',
    bearsInterest: 'yes',
    ratePercent: loan.nominalRate.trim(),
    rateEffectiveDate: start,
    accrualBasis: basis,
    accrualFrequency: monthly ? 'monthly' : 'daily',
    capitalizationFrequency: 'never',
  });
  const now = `${start}T00:00:00.000Z`;
  const { loan: built } = createLoanFromDraft(draft, {
    entityId: 'paper', offeredCounterparties: [], counterpartyId: 'lender', loanId: loan.id, eventId: 'recalculation',
    termIds: { repayment: 'repayment', rate: 'rate', interest: 'interest' }, now, revision: 0,
  });
  const rf = loan.rollforward;
  const movements = [];
  const advance = cents(rf.advances);
  if (advance !== null && advance !== 0n) movements.push(makeMovement({ id: 'advance', date: rf.advancesDate.trim(), deltaCents: abs(advance), recordedAt: now }));
  const repayment = cents(rf.repayments);
  if (repayment !== null && repayment !== 0n) {
    movements.push(makeMovement({ id: 'repayment', date: rf.repaymentsDate.trim(), deltaCents: -abs(repayment), recordedAt: now }));
  }
  return calculateLoan({ ...built, movements }, start, end, [], [], null).interest.totalInterestCents;
}

const failed = (problem: string): Recalculation => ({
  expected: null, recorded: null, difference: null, allowance: null, withinAllowance: null, effectNote: '', problem,
});

export interface RecalculationPeriod {
  start: string;
  end: string;
  /** Whether a date of the loan's own recalculation stands in for the paper's period. */
  own: boolean;
}

/** The period a loan's recalculation uses: its own start and end where entered, else the paper's period start and year end. */
export function recalculationPeriod(paper: Pick<BorrowingsPaper, 'periodStart' | 'yearEnd'>, loan: Loan): RecalculationPeriod {
  const r = loan.optionalRecalc;
  return { start: r.periodStart.trim() || paper.periodStart, end: r.periodEnd.trim() || paper.yearEnd, own: r.periodStart.trim() !== '' || r.periodEnd.trim() !== '' };
}

/** The recalculation of a loan's interest for the paper's period, as the clerk asked for it. */
export function recalculateInterest(paper: Pick<BorrowingsPaper, 'periodStart' | 'yearEnd' | 'interestAllowance'>, loan: Loan): Recalculation {
  const r = loan.optionalRecalc;
  const recordedText = (r.recorded ?? '').trim() !== '' ? r.recorded : loan.interestAgreement.recordedInterest;
  const recorded = cents(recordedText);
  const { start, end } = recalculationPeriod(paper, loan);
  const dayCount = r.dayCount !== 'unset' && r.dayCount.trim() !== '' ? r.dayCount : loan.dayCount;
  const allowance = paper.interestAllowance.trim() !== '' ? paper.interestAllowance : r.allowance;
  const finish = (expected: bigint | null, note: string): Recalculation => {
    const difference = expected === null || recorded === null ? null : recorded - expected;
    return {
      expected: out(expected), recorded: out(recorded), difference: out(difference), allowance: (allowance ?? '').trim() === '' ? null : allowance,
      withinAllowance: withinAllowance(difference, allowance), effectNote: note, problem: '',
    };
  };
  if (dayCount === 'unset') {
    return failed('Choose the day-count convention, or record that it is not stated, before recalculating. The paper does not use the Loan Book actual/365 default.');
  }
  if (loan.rateKind === 'interest-free') return finish(0n, 'The loan is recorded as interest-free. Recalculated interest is nil.');
  if (loan.rateKind === 'unset' || loan.nominalRate.trim() === '') return failed('Record the nominal or agreed rate before recalculating.');
  const openingText = (loan.rollforward.opening ?? '').trim() !== '' ? loan.rollforward.opening : loan.principal;
  if ((openingText ?? '').trim() === '') return failed('Record the opening principal before recalculating. Movements are not invented.');
  const opening = cents(openingText);
  if (opening === null) return failed('The opening amount could not be read as cents.');
  if (opening < 0n) return failed('A negative opening amount owed is not recalculated. Record the amount owed as a positive figure.');
  const rf = loan.rollforward;
  if (cents(rf.advances) !== null && cents(rf.advances) !== 0n && rf.advancesDate.trim() === '') {
    return failed('An advance is recorded without a date. Movements are not invented, so recalculation stops.');
  }
  if (cents(rf.repayments) !== null && cents(rf.repayments) !== 0n && rf.repaymentsDate.trim() === '') {
    return failed('A repayment is recorded without a date. Movements are not invented, so recalculation stops.');
  }
  const monthly = r.accrualFrequency === 'monthly' || loan.accrualFrequency === 'monthly';
  try {
    if (dayCount === 'not-stated') {
      const effects = conventions.map((basis) => `${basis} ${centsOut(engineInterest({ loan, opening, start, end, basis, monthly }))}`);
      return finish(
        null,
        `Day-count is not stated. Recalculation is not adopted as an expected amount. Effect of the four conventions: ${effects.join('; ')}.`,
      );
    }
    if (!(conventions as readonly string[]).includes(dayCount)) return failed('Choose an explicit day-count convention.');
    const expected = engineInterest({ loan, opening, start, end, basis: dayCount as AccrualBasis, monthly });
    return finish(
      expected,
      `Recalculated with ${dayCount}, ${monthly ? 'monthly accrual' : 'daily accrual'}, using the Loan Book engine. Rounding is half away from zero to the cent on each accrual segment.`,
    );
  } catch (failure) {
    const message = failure instanceof Error ? failure.message.trim() : '';
    return failed(message === '' ? 'The recalculation could not be completed.' : message);
  }
}

/** The loan with the recalculation's result stored. */
export function applyRecalculation(paper: Pick<BorrowingsPaper, 'periodStart' | 'yearEnd' | 'interestAllowance'>, loan: Loan): Loan {
  return { ...loan, optionalRecalc: { ...loan.optionalRecalc, ...recalculateInterest(paper, loan) } };
}
