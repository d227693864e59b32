// Balances rebuilt from the verified anchor: movements and their reversal, the
// capital walk, the loan calculation as at a reporting date, the contractual
// arrears, the current / non-current split, and the records that say whether
// a recorded calculation or comparison is still current.

import {
  addDays, addMonths, addYears, formatDateLong, labelDate, parseIsoDate, yearEndInYear, yearOf,
} from './calendar';
import { absCents, formatCents, parseRandAmount } from './money';
import { type RateRecord } from './rates';
import {
  calculateInterest, expandLinkedRates, projectRepayments, repaymentTermsInForce, resolveCapitalisationDates, termsMaturity,
  type CapitalStep, type InterestResult, type Projection, type ProjectionRowKind,
} from './interest';
import {
  userEvent, type CapitalMovement, type Direction, type Entity, type EventContext, type Loan, type LoanAuditEvent,
  type RepaymentTerms, type TermVersion, type VerifiedBalance,
} from './types';
import { displayDate } from '../display/display';

export class MovementInterpretationError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'MovementInterpretationError';
  }
}

export class ManualMovementError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'ManualMovementError';
  }
}

// ---- signs --------------------------------------------------------------------

export function movementDelta(direction: Direction, debitCents: bigint | null, creditCents: bigint | null): bigint {
  if (debitCents === null && creditCents === null) {
    throw new MovementInterpretationError('A ledger row with neither a debit nor a credit has no amount to post.');
  }
  const debit = debitCents ?? 0n;
  const credit = creditCents ?? 0n;
  return direction === 'receivable' ? debit - credit : credit - debit;
}

export type AmountName = 'original amount' | 'verified balance';

export function amountSignMessage(direction: Direction, amountName: AmountName): string {
  return direction === 'payable'
    ? `This ${amountName} does not use the ledger sign. A liability credit is still a positive ${amountName}. Use the positive figure, or clear the box.`
    : `This ${amountName} does not use the ledger sign. Enter the amount as a positive figure, or clear the box.`;
}

export function amountSignHint(direction: Direction, amountName: 'original principal' | 'outstanding balance'): string {
  return direction === 'payable'
    ? `Enter the ${amountName} as a positive amount. A liability that appears negative in the ledger is still a positive amount here.`
    : `Enter the ${amountName} as a positive amount. Direction already records that they owe this entity.`;
}

export function effectLabels(direction: Direction): { increase: string; reduce: string } {
  return direction === 'receivable'
    ? { increase: 'Further amount advanced', reduce: 'Repayment received' }
    : { increase: 'Further amount received', reduce: 'Repayment made' };
}

// ---- movements ----------------------------------------------------------------

export type MovementFields = Pick<CapitalMovement, 'id' | 'date' | 'deltaCents' | 'recordedAt'> & Partial<CapitalMovement>;

export function makeMovement(fields: MovementFields): CapitalMovement {
  return {
    id: fields.id,
    date: fields.date,
    deltaCents: fields.deltaCents,
    origin: fields.origin ?? 'manual',
    description: fields.description ?? null,
    sourceReference: fields.sourceReference ?? null,
    debitCents: fields.debitCents ?? null,
    creditCents: fields.creditCents ?? null,
    importBatchId: fields.importBatchId ?? null,
    sourceRowIndex: fields.sourceRowIndex ?? null,
    reversed: fields.reversed ?? false,
    recordedAt: fields.recordedAt,
  };
}

export function makeReversal(original: CapitalMovement, id: string, now: string): CapitalMovement {
  return {
    ...original,
    id,
    deltaCents: -original.deltaCents,
    debitCents: original.creditCents,
    creditCents: original.debitCents,
    description: `Reversal of ${original.id}`,
    reversed: false,
    recordedAt: now,
  };
}

export const markReversed = (movement: CapitalMovement): CapitalMovement => ({ ...movement, reversed: true });

export function sortMovements(movements: readonly CapitalMovement[]): CapitalMovement[] {
  return [...movements].sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
}

export function isReversingEntry(movement: CapitalMovement, movements: readonly CapitalMovement[]): boolean {
  const prefix = 'Reversal of ';
  if (movement.description === null || !movement.description.startsWith(prefix)) return false;
  const target = movement.description.slice(prefix.length);
  return movements.some((m) => m.id === target);
}

// ---- anchor ---------------------------------------------------------------------

export function effectiveAnchorDate(loan: Pick<Loan, 'inceptionDate' | 'verifiedBalance'>): string {
  const verified = loan.verifiedBalance.asAtDate;
  const inception = loan.inceptionDate;
  if (inception !== null && inception < verified) {
    const year = yearOf(inception);
    const februaryEnd = addDays(`${String(year).padStart(4, '0')}-03-01`, -1);
    if (inception === februaryEnd && verified <= `${inception.slice(0, 4)}-03-31`) return inception;
  }
  return verified;
}

export function effectiveVerifiedBalance(loan: Pick<Loan, 'inceptionDate' | 'verifiedBalance'>): VerifiedBalance {
  return { ...loan.verifiedBalance, asAtDate: effectiveAnchorDate(loan) };
}

export const firstMovementDate = (loan: Pick<Loan, 'inceptionDate' | 'verifiedBalance'>): string => addDays(effectiveAnchorDate(loan), 1);
export const interestStartDate = (loan: Pick<Loan, 'verifiedBalance'>): string => addDays(loan.verifiedBalance.asAtDate, 1);

export interface ManualMovementForm {
  date: string;
  effect: 'increase' | 'reduce';
  amount: string;
  description: string;
  reference: string;
}

export interface MovementIdentities extends EventContext {
  movementId: string;
}

export function addManualMovement(
  loan: Loan,
  form: ManualMovementForm,
  parseAmount: (text: string) => bigint,
  identities: MovementIdentities,
): { loan: Loan; event: LoanAuditEvent } {
  const date = parseIsoDate(form.date.trim());
  const anchor = effectiveAnchorDate(loan);
  if (date <= anchor) {
    throw new ManualMovementError(
      anchor === loan.verifiedBalance.asAtDate
        ? `A movement must fall after the trusted balance date, ${formatDateLong(anchor)}. Anything earlier is already inside that balance.`
        : `A movement must fall after ${formatDateLong(anchor)}, the day this loan was added. Anything earlier is already inside that balance.`,
    );
  }
  const amount = parseAmount(form.amount);
  if (amount <= 0n) throw new ManualMovementError('Enter an amount greater than zero, and choose what it does to the balance.');
  const description = form.description.trim();
  if (description === '') throw new ManualMovementError('Describe the movement, so the ledger reads as a ledger.');
  const increase = form.effect === 'increase';
  const debitSide = (loan.direction === 'receivable') === increase;
  const reference = form.reference.trim() === '' ? null : form.reference.trim();
  const movement = makeMovement({
    id: identities.movementId, date, deltaCents: increase ? amount : -amount, description, sourceReference: reference,
    debitCents: debitSide ? amount : null, creditCents: debitSide ? null : amount, recordedAt: identities.now,
  });
  const next: Loan = { ...loan, movements: sortMovements([...loan.movements, movement]), updatedAt: identities.now };
  const event = userEvent(identities, 'capital-movement-added', loan.entityId, loan.id, {
    movementId: movement.id, date, description, reference, effect: form.effect, amount: formatCents(amount), origin: 'manual',
  });
  return { loan: next, event };
}

export function reverseManualMovement(loan: Loan, movementId: string, identities: MovementIdentities): { loan: Loan; event: LoanAuditEvent } {
  const original = loan.movements.find((m) => m.id === movementId);
  if (!original) throw new ManualMovementError('That movement is no longer on this loan.');
  if (original.reversed) throw new ManualMovementError('That movement has already been reversed.');
  if (original.origin !== 'manual') {
    throw new ManualMovementError('This movement came from a GL import. Reverse the whole batch from Import movements, so the source and its reversal stay together.');
  }
  const reversal = makeReversal(original, identities.movementId, identities.now);
  const movements = sortMovements([...loan.movements.map((m) => (m.id === movementId ? markReversed(m) : m)), reversal]);
  const event = userEvent(identities, 'capital-movement-reversed', loan.entityId, loan.id, {
    movementId, reversalId: reversal.id, date: original.date, description: original.description, amount: formatCents(original.deltaCents),
  });
  return { loan: { ...loan, movements, updatedAt: identities.now }, event };
}

// ---- capital walk -------------------------------------------------------------

export interface ExcludedMovement {
  movement: CapitalMovement;
  reason: 'on-or-before-verified-date' | 'after-window-end';
}

export interface CapitalWalk {
  steps: CapitalStep[];
  openingDate: string;
  openingBalanceCents: bigint;
  closingDate: string;
  closingBalanceCents: bigint;
  includedMovements: CapitalMovement[];
  excludedMovements: ExcludedMovement[];
}

export function walkCapital(verified: VerifiedBalance, movements: readonly CapitalMovement[], windowEnd: string | null = null): CapitalWalk {
  const included: CapitalMovement[] = [];
  const excluded: ExcludedMovement[] = [];
  const steps: CapitalStep[] = [{ date: verified.asAtDate, balanceCents: verified.amountCents, movements: [] }];
  for (const m of sortMovements(movements)) {
    if (m.date <= verified.asAtDate) {
      excluded.push({ movement: m, reason: 'on-or-before-verified-date' });
      continue;
    }
    if (windowEnd !== null && m.date > windowEnd) {
      excluded.push({ movement: m, reason: 'after-window-end' });
      continue;
    }
    included.push(m);
    const last = steps[steps.length - 1]!;
    if (last.date === m.date) {
      last.balanceCents += m.deltaCents;
      last.movements.push(m);
    } else {
      steps.push({ date: m.date, balanceCents: last.balanceCents + m.deltaCents, movements: [m] });
    }
  }
  const last = steps[steps.length - 1]!;
  return {
    steps,
    openingDate: verified.asAtDate,
    openingBalanceCents: verified.amountCents,
    closingDate: windowEnd !== null && windowEnd > last.date ? windowEnd : last.date,
    closingBalanceCents: last.balanceCents,
    includedMovements: included,
    excludedMovements: excluded,
  };
}

// ---- classification -------------------------------------------------------------

export type ClassificationFlag =
  | 'insufficient-repayment-terms' | 'repayable-on-demand' | 'capital-in-arrears' | 'balance-differs-from-schedule'
  | 'schedule-exceeds-outstanding-capital' | 'accrued-interest-not-classified' | 'no-capital-outstanding';
const classificationFlagOrder: readonly ClassificationFlag[] = [
  'insufficient-repayment-terms', 'repayable-on-demand', 'capital-in-arrears', 'balance-differs-from-schedule',
  'schedule-exceeds-outstanding-capital', 'accrued-interest-not-classified', 'no-capital-outstanding',
];

export type ClassificationOutcome = 'all-current' | 'all-non-current' | 'contractual-split' | 'review-required';

export const outcomeSentences: Record<ClassificationOutcome, string> = {
  'all-current': 'The whole balance is current.',
  'all-non-current': 'The whole balance is non-current.',
  'contractual-split': 'The contract splits the balance between current and non-current.',
  'review-required': 'The contractual facts do not support a split.',
};

export interface Contribution {
  date: string;
  capitalCents: bigint;
  bucket: 'current' | 'non-current' | 'arrears';
  source: 'on-demand' | 'arrears' | 'schedule-row';
  explanation: string;
}

export interface LoanClassification {
  reportingDate: string;
  windowStart: string;
  windowEnd: string;
  capitalAtReportingDateCents: bigint;
  arrearsCapitalCents: bigint;
  accruedInterestMemoCents: bigint;
  currentCapitalCents: bigint | null;
  nonCurrentCapitalCents: bigint | null;
  outcome: ClassificationOutcome;
  contributions: Contribution[];
  reviewReason: string | null;
  flags: ClassificationFlag[];
}

const rowLabels: Record<ProjectionRowKind, string> = {
  instalment: 'A contractual instalment',
  'final-instalment': 'The final contractual instalment',
  balloon: 'The contractual balloon payment',
  'interest-only': 'An interest-only payment',
  'maturity-capital': 'The capital falling due at maturity',
  'scheduled-capital': 'A scheduled capital repayment',
  'overdue-capital': 'Overdue contractual capital',
};

const unallocatedReason = 'Some outstanding capital has no contractual repayment date. Confirm the missing terms before relying on the split.';

export function classifyAtReportingDate(
  reportingDate: string,
  direction: Direction,
  capitalCents: bigint,
  terms: RepaymentTerms | null,
  projection: Projection,
  accruedCents: bigint,
): LoanClassification {
  const flags = new Set<ClassificationFlag>();
  const windowStart = addDays(reportingDate, 1);
  const windowEnd = addMonths(reportingDate, 12);
  const contributions: Contribution[] = [];
  let arrears = 0n;
  const finish = (outcome: ClassificationOutcome, current: bigint | null, nonCurrent: bigint | null, reason: string | null): LoanClassification => ({
    reportingDate, windowStart, windowEnd,
    capitalAtReportingDateCents: capitalCents,
    arrearsCapitalCents: arrears,
    accruedInterestMemoCents: accruedCents,
    currentCapitalCents: outcome === 'review-required' ? null : current,
    nonCurrentCapitalCents: outcome === 'review-required' ? null : nonCurrent,
    outcome, contributions, reviewReason: reason,
    flags: classificationFlagOrder.filter((f) => flags.has(f)),
  });
  if (accruedCents !== 0n) flags.add('accrued-interest-not-classified');
  if (capitalCents === 0n) {
    flags.add('no-capital-outstanding');
    return finish('all-current', 0n, 0n, null);
  }
  if (terms === null || terms.kind === 'no-plan') {
    flags.add('insufficient-repayment-terms');
    const reason = terms === null
      ? 'No repayment terms are recorded for this loan, so the current/non-current split cannot be determined. Ask for the agreement\'s repayment terms rather than assume a profile.'
      : `Repayment terms are recorded as having no plan${terms.note ? ` ("${terms.note}")` : ''}, so the current/non-current split cannot be determined from the contract. Confirm whether the loan is repayable on demand or has agreed repayment dates.`;
    return finish('review-required', null, null, reason);
  }
  if (terms.kind === 'on-demand') {
    flags.add('repayable-on-demand');
    contributions.push({
      date: reportingDate, capitalCents, bucket: 'current', source: 'on-demand',
      explanation: direction === 'payable'
        ? 'The loan is repayable on demand, so the counterparty can call the full balance at any time. The whole balance is current.'
        : 'The loan is recoverable on demand, so the entity can call the full balance at any time. The whole balance is current.',
    });
    return finish('all-current', capitalCents, 0n, null);
  }
  let scheduled = projection.openingCapitalCents;
  for (const row of projection.rows) if (row.paymentDate <= reportingDate) scheduled = row.closingCapitalCents;
  const difference = capitalCents - scheduled;
  arrears = difference > 0n ? difference : 0n;
  if (difference > 0n) {
    flags.add('capital-in-arrears');
    flags.add('balance-differs-from-schedule');
  }
  if (!projection.applicable || (projection.reviewRequired && projection.flags.some((f) => f !== 'maturity-date-missing'))) {
    flags.add('insufficient-repayment-terms');
    const reason = projection.reason
      ?? (projection.flags.includes('residual-capital-remaining')
        ? unallocatedReason
        : 'The repayment projection requires review before its capital dates can support a reliable split. Confirm the flagged repayment and interest terms.');
    return finish('review-required', null, null, reason);
  }
  let current = 0n;
  let nonCurrent = 0n;
  if (difference > 0n) {
    current += difference;
    contributions.push({
      date: reportingDate, capitalCents: difference, bucket: 'arrears', source: 'arrears',
      explanation: `Contractual capital of R ${formatCents(difference)} was due on or before the reporting date and is still outstanding, so it is current.`,
    });
  } else if (difference < 0n) {
    flags.add('balance-differs-from-schedule');
  }
  let allocated = 0n;
  for (const row of projection.rows) {
    if (row.capitalRepaymentCents <= 0n || row.paymentDate <= reportingDate) continue;
    allocated += row.capitalRepaymentCents;
    const late = row.paymentDate > windowEnd;
    if (late) nonCurrent += row.capitalRepaymentCents;
    else current += row.capitalRepaymentCents;
    contributions.push({
      date: row.paymentDate, capitalCents: row.capitalRepaymentCents, bucket: late ? 'non-current' : 'current', source: 'schedule-row',
      explanation: late
        ? `${rowLabels[row.kind]} of capital falls due after the twelve-month window.`
        : `${rowLabels[row.kind]} of capital falls due between ${windowStart} and ${windowEnd}.`,
    });
  }
  const unallocated = capitalCents - arrears - allocated;
  if (unallocated < 0n) flags.add('schedule-exceeds-outstanding-capital');
  if (unallocated > 0n) return finish('review-required', null, null, unallocatedReason);
  if (unallocated < 0n) {
    return finish('review-required', null, null,
      'The contractual repayment schedule allocates more capital than is outstanding at the reporting date, so the split cannot be relied on. Reconcile the balance against the agreement.');
  }
  if (nonCurrent === 0n) return finish('all-current', current, nonCurrent, null);
  if (current === 0n) return finish('all-non-current', current, nonCurrent, null);
  return finish('contractual-split', current, nonCurrent, null);
}

// ---- the loan calculation -------------------------------------------------------

export interface LoanCalculation {
  periodStart: string;
  periodEnd: string;
  capital: CapitalWalk;
  interest: InterestResult;
  repayment: Projection;
  classification: LoanClassification;
  calculatedBalanceCents: bigint;
}

export function contractualCapitalDue(loan: Loan, versions: readonly TermVersion[], reportingDate: string): bigint {
  const anchor = loan.verifiedBalance.asAtDate;
  let opening = anchor;
  let lookup = anchor;
  let accrualStart = addDays(anchor, 1);
  let capital = loan.verifiedBalance.amountCents;
  let due = 0n;
  const changes = versions
    .filter((v) => v.kind === 'repayment-terms' && v.effectiveFrom > anchor && v.effectiveFrom <= reportingDate)
    .map((v) => v.effectiveFrom);
  const finalMaturity = termsMaturity(repaymentTermsInForce(versions, reportingDate));
  for (const change of [...changes, null]) {
    const projection = projectRepayments({
      openingCapitalCents: capital,
      openingDate: opening,
      accrualStartDate: accrualStart,
      terms: repaymentTermsInForce(versions, lookup) ?? { kind: 'no-plan', note: null },
      termVersions: versions,
      horizonEnd: change === null ? reportingDate : addDays(change, -1),
    });
    for (const row of projection.rows) {
      if (row.paymentDate <= opening) continue;
      if ((row.kind === 'balloon' || row.kind === 'maturity-capital') && finalMaturity !== null && row.paymentDate !== finalMaturity) continue;
      if (row.capitalRepaymentCents > 0n) due += row.capitalRepaymentCents;
      capital = row.closingCapitalCents;
      accrualStart = row.paymentDate;
    }
    if (change === null || capital <= 0n) break;
    opening = addDays(change, -1);
    lookup = change;
  }
  return due;
}

export const incompleteInterest =
  'The interest calculation is incomplete. Confirm the effective-dated rate, accrual basis and capitalization terms (including maturity when required) before calculating, verifying or exporting this balance.';

export function calculateLoan(
  loan: Loan,
  start: string,
  end: string,
  primeRates: readonly RateRecord[],
  officialRates: readonly RateRecord[],
  entity: Pick<Entity, 'financialYearEnd'> | null,
): LoanCalculation {
  const s = parseIsoDate(start);
  const r = parseIsoDate(end);
  const verifiedDate = loan.verifiedBalance.asAtDate;
  const atAnchor = r === verifiedDate;
  if (!atAnchor && s > r) throw new Error('The calculation start date is after the end date.');
  if (s <= verifiedDate) throw new Error(`Interest must start after the verified balance date, ${formatDateLong(verifiedDate)}.`);
  if (s !== addDays(verifiedDate, 1)) {
    throw new Error('Calculate from the day after the verified balance date so earlier accrued and capitalized interest is not omitted.');
  }
  const capital = walkCapital(effectiveVerifiedBalance(loan), loan.movements, r);
  const versions = resolveCapitalisationDates(expandLinkedRates(loan.termVersions, primeRates, s, r, officialRates), loan, entity);
  const termsAtEnd = repaymentTermsInForce(versions, r);
  const maturity = termsMaturity(termsAtEnd);
  const interest = calculateInterest({
    capitalSteps: capital.steps, windowStart: s, windowEnd: r, termVersions: versions, maturityDate: maturity, resolveMaturityFromTerms: true,
  });
  const tolerated = (f: string) => f === 'interest-free-period' || f === 'negative-balance-interest' || (atAnchor && f === 'window-end-before-start');
  if (interest.flags.some((f) => !tolerated(f))) throw new Error(incompleteInterest);
  const due = contractualCapitalDue(loan, versions, r);
  let repaid = 0n;
  for (const m of capital.includedMovements) {
    if (m.deltaCents < 0n && !m.reversed && !isReversingEntry(m, loan.movements)) repaid += absCents(m.deltaCents);
  }
  const arrears = due - repaid > 0n ? due - repaid : 0n;
  const closing = interest.closingBalanceCents;
  const overdue = closing <= 0n ? 0n : maturity !== null && maturity <= r ? closing : arrears < closing ? arrears : closing;
  let horizon: string;
  if (maturity !== null) horizon = maturity;
  else if (termsAtEnd?.kind === 'scheduled-capital' && termsAtEnd.repayments.length > 0) {
    horizon = [...termsAtEnd.repayments.map((x) => x.date)].sort().at(-1)!;
  } else horizon = addYears(r, 100);
  const projectionVersions = resolveCapitalisationDates(
    expandLinkedRates(loan.termVersions, primeRates, s, horizon, officialRates), loan, entity,
  );
  const terms = termsAtEnd ?? { kind: 'no-plan' as const, note: null };
  const repayment = projectRepayments({
    openingCapitalCents: closing,
    openingDate: r,
    accrualStartDate: addDays(r, 1),
    openingAccruedCents: interest.closingAccruedCents,
    overdueCapitalCents: overdue,
    terms,
    termVersions: projectionVersions,
  });
  const classification = classifyAtReportingDate(
    r, loan.direction, capital.closingBalanceCents + interest.totalCapitalizedCents, termsAtEnd, repayment, interest.closingAccruedCents,
  );
  return {
    periodStart: s, periodEnd: r, capital, interest, repayment, classification,
    calculatedBalanceCents: interest.closingBalanceCents + interest.closingAccruedCents,
  };
}

// ---- evidence and records ---------------------------------------------------------

function canonicalJson(value: unknown): string {
  if (typeof value === 'bigint') return JSON.stringify(value.toString());
  if (value === null || typeof value !== 'object') return JSON.stringify(value);
  if (Array.isArray(value)) return `[${value.map((v) => (v === undefined ? 'null' : canonicalJson(v))).join(',')}]`;
  const record = value as Record<string, unknown>;
  const keys = Object.keys(record).filter((k) => record[k] !== undefined).sort();
  return `{${keys.map((k) => `${JSON.stringify(k)}:${canonicalJson(record[k])}`).join(',')}}`;
}

/** The fingerprint of a loan's inputs: sorted keys, amounts and rates as digit strings. */
export function inputEvidence(loan: Pick<Loan, 'direction' | 'verifiedBalance' | 'termVersions' | 'movements'>): string {
  return canonicalJson({
    direction: loan.direction, verifiedBalance: loan.verifiedBalance, termVersions: loan.termVersions, movements: loan.movements,
  });
}

export function isCurrentFor(event: LoanAuditEvent, loan: Loan): boolean {
  return event.payload.inputEvidence === inputEvidence(loan);
}

export interface BalanceComparison {
  asAtDate: string;
  externalBalanceCents: bigint;
  ledvikBalanceCents: bigint;
  differenceCents: bigint;
  toleranceCents: bigint;
  status: 'agrees' | 'does-not-agree';
  counterpartyName: string | null;
  agrees: boolean;
  heading: string;
  differenceStatement: string;
  statement: string;
  verifiedAt?: string;
}

export function compareBalances(
  asAtDate: string,
  externalCents: bigint,
  ledvikCents: bigint,
  toleranceCents: bigint = 0n,
  counterpartyName: string | null = null,
  direction: Direction = 'receivable',
): BalanceComparison {
  const difference = ledvikCents - externalCents;
  const agrees = absCents(difference) <= toleranceCents;
  const heading = agrees ? 'AGREES' : 'DOES NOT AGREE';
  const differenceStatement = `Difference: R ${formatCents(absCents(difference))}`;
  let statement = `${heading}. ${differenceStatement} as at ${displayDate(asAtDate)}.`;
  if (!agrees) {
    statement += ` ${difference > 0n ? "Ledvik's balance is higher" : 'The external balance is higher'} for ${
      direction === 'receivable' ? 'the amount owed to the entity' : 'the amount the entity owes'
    }. Ledvik does not attempt to explain the difference; review the movements on both sides.`;
  }
  return {
    asAtDate, externalBalanceCents: externalCents, ledvikBalanceCents: ledvikCents, differenceCents: difference, toleranceCents,
    status: agrees ? 'agrees' : 'does-not-agree', counterpartyName, agrees, heading, differenceStatement, statement,
  };
}

export function recordVerification(
  loan: Loan,
  calculation: LoanCalculation,
  externalBalanceText: string,
  verificationDate: string,
  identities: EventContext & { toleranceCents?: bigint; counterpartyName?: string | null },
): { comparison: BalanceComparison; event: LoanAuditEvent } {
  if (verificationDate.trim() !== calculation.periodEnd) {
    throw new Error('The verification date must match the calculation end date so both balances refer to the same day.');
  }
  const external = parseRandAmount(externalBalanceText);
  const comparison = {
    ...compareBalances(calculation.periodEnd, external, calculation.calculatedBalanceCents, identities.toleranceCents ?? 0n,
      identities.counterpartyName ?? null, loan.direction),
    verifiedAt: identities.now,
  };
  const event = userEvent(identities, 'balance-verified', loan.entityId, loan.id, {
    inputEvidence: inputEvidence(loan), asAtDate: comparison.asAtDate,
    externalBalance: external.toString(), ledvikBalance: comparison.ledvikBalanceCents.toString(),
    difference: comparison.differenceCents.toString(), status: comparison.status, tolerance: comparison.toleranceCents.toString(),
  });
  return { comparison, event };
}

export function recordCalculation(loan: Loan, calculation: LoanCalculation, identities: EventContext): LoanAuditEvent {
  const c = calculation.classification;
  return userEvent(identities, 'calculation-refreshed', loan.entityId, loan.id, {
    inputEvidence: inputEvidence(loan),
    periodStart: calculation.periodStart,
    periodEnd: calculation.periodEnd,
    interest: calculation.interest.totalInterestCents.toString(),
    capitalizedInterest: calculation.interest.totalCapitalizedCents.toString(),
    accruedInterest: calculation.interest.closingAccruedCents.toString(),
    calculatedBalance: calculation.calculatedBalanceCents.toString(),
    currentCapital: c.currentCapitalCents === null ? null : c.currentCapitalCents.toString(),
    nonCurrentCapital: c.nonCurrentCapitalCents === null ? null : c.nonCurrentCapitalCents.toString(),
    classificationOutcome: c.outcome,
    segmentCount: calculation.interest.segments.length,
  });
}

export function latestEvent(events: readonly LoanAuditEvent[], loanId: string, kind: LoanAuditEvent['kind']): LoanAuditEvent | null {
  let latest: LoanAuditEvent | null = null;
  for (const e of events) {
    if (e.loanId !== loanId || e.kind !== kind) continue;
    if (latest === null || e.occurredAt > latest.occurredAt) latest = e;
  }
  return latest;
}

export interface CalculationStatus {
  tone: 'healthy' | 'review';
  heading: string;
  detail: string;
}

export function calculationStatus(
  events: readonly LoanAuditEvent[],
  loanId: string,
  loan: Loan | null,
  reportingDate: string | null,
): CalculationStatus | null {
  const verified = latestEvent(events, loanId, 'balance-verified');
  if (verified) {
    const asAt = String(verified.payload.asAtDate ?? '');
    if ((loan && !isCurrentFor(verified, loan)) || (reportingDate !== null && reportingDate !== asAt)) {
      return {
        tone: 'review', heading: 'External balance comparison is out of date',
        detail: 'The recorded comparison belongs to different loan inputs or a different date. Recalculate and compare the external evidence again.',
      };
    }
    const agrees = verified.payload.status === 'agrees';
    const difference = verified.payload.difference;
    const detail = typeof difference === 'string' && /^-?\d+$/.test(difference)
      ? `Difference R ${formatCents(absCents(BigInt(difference)))} as at ${labelDate(asAt)}.`
      : `Recorded as at ${labelDate(asAt)}; the stored difference needs review.`;
    return { tone: agrees ? 'healthy' : 'review', heading: agrees ? 'Latest external balance agrees' : 'Latest external balance does not agree', detail };
  }
  const calculated = latestEvent(events, loanId, 'calculation-refreshed');
  if (calculated) {
    const end = String(calculated.payload.periodEnd ?? '');
    if ((loan && !isCurrentFor(calculated, loan)) || (reportingDate !== null && reportingDate !== end)) {
      return { tone: 'review', heading: 'Calculation is out of date', detail: 'Loan inputs or the reporting date have changed since this calculation was recorded.' };
    }
    return { tone: 'healthy', heading: `Interest recorded through ${labelDate(end)}`, detail: '' };
  }
  return null;
}

export function defaultReportingDate(loan: Loan, entity: Pick<Entity, 'financialYearEnd'>, today: string): string {
  const start = interestStartDate(loan);
  let year = yearOf(start);
  let yearEnd = yearEndInYear(entity, year);
  if (yearEnd < start) yearEnd = yearEndInYear(entity, ++year);
  for (;;) {
    const next = yearEndInYear(entity, year + 1);
    if (next > today) return yearEnd;
    year += 1;
    yearEnd = next;
  }
}

export function defaultEntityReportingDate(loans: readonly Loan[], entity: Entity, today: string): string {
  let latest: string | null = null;
  for (const loan of loans) {
    if (loan.entityId !== entity.id || loan.archived !== null) continue;
    const date = defaultReportingDate(loan, entity, today);
    if (latest === null || date > latest) latest = date;
  }
  if (latest !== null) return latest;
  const thisYear = yearEndInYear(entity, yearOf(today));
  return thisYear <= today ? thisYear : yearEndInYear(entity, yearOf(today) - 1);
}

