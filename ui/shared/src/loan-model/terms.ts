// A loan's terms history: checks over the whole history, and the changes
// that append a new effective-dated version with their audit events.

import { formatDateLong, parseIsoDate } from './calendar';
import { formatCents, formatRatePercent, parseRandAmount, parseRatePercent } from './money';
import { calculateLoan, interestStartDate } from './balances';
import { interestTermsInForce, orderTermVersions, repaymentTermsInForce, type Projection } from './interest';
import type { RateRecord } from './rates';
import {
  userEvent, type Entity, type EventContext, type InstalmentComposition, type InterestRateVersion, type InterestTerms,
  type InterestTermsVersion, type Loan, type LoanAuditEvent, type PaymentFrequency, type RepaymentTerms, type TermVersion,
} from './types';
import { displayDate } from '../display/display';

export class SetupValidationError extends Error {
  constructor(message: string, readonly field: string | null = null) {
    super(message);
    this.name = 'SetupValidationError';
  }
}

export interface TermIssue {
  code: string;
  termVersionId: string;
  message: string;
}

const kindLabels = { 'interest-rate': 'interest rate', 'interest-terms': 'interest accrual', 'repayment-terms': 'repayment terms' } as const;

export function checkTermVersions(versions: readonly TermVersion[]): TermIssue[] {
  const issues: TermIssue[] = [];
  const seen = new Set<string>();
  for (const v of orderTermVersions(versions)) {
    const issue = (code: string, message: string) => issues.push({ code, termVersionId: v.id, message });
    const when = `effective ${v.effectiveFrom}`;
    const key = `${v.kind}|${v.effectiveFrom}`;
    if (seen.has(key)) {
      issue('duplicate-effective-date', `Two ${kindLabels[v.kind]} records take effect on ${v.effectiveFrom}. Ledvik cannot tell which one applies.`);
    }
    seen.add(key);
    if (v.kind === 'interest-rate') {
      if (v.rateType === 'fixed' && v.rateScaled === null) issue('rate-version-without-rate', `The rate effective ${v.effectiveFrom} is marked as bearing interest but has no rate.`);
      if (v.rateType === 'none' && v.rateScaled !== null) issue('rate-on-interest-free-version', `The interest-free period effective ${v.effectiveFrom} also carries a rate. One of the two is wrong.`);
      if (v.rateScaled !== null && v.rateScaled < 0n) issue('negative-rate', `The rate effective ${v.effectiveFrom} is negative.`);
    } else if (v.kind === 'repayment-terms') {
      const t = v.terms;
      if (t.kind === 'fixed-instalment') {
        if (t.instalmentCents <= 0n) issue('instalment-not-positive', `The instalment ${when} is not a positive amount.`);
        if (t.maturityDate !== null && t.maturityDate < t.firstPaymentDate) {
          issue('maturity-before-first-payment', `The maturity date ${displayDate(t.maturityDate)} falls before the first payment date ${displayDate(t.firstPaymentDate)}.`);
        }
      } else if (t.kind === 'fixed-maturity') {
        if (t.interestPaymentFrequency !== null && t.firstInterestPaymentDate === null) {
          issue('interest-payment-without-first-date', `The agreement pays interest ${t.interestPaymentFrequency} but no first interest payment date is recorded ${when}.`);
        }
      } else if (t.kind === 'scheduled-capital') {
        if (t.repayments.length === 0) issue('scheduled-capital-empty', `The repayment schedule ${when} lists no capital repayments.`);
        t.repayments.forEach((r, i) => {
          if (r.capitalCents <= 0n) issue('scheduled-capital-not-positive', `The scheduled capital repayment on ${displayDate(r.date)} is not a positive amount.`);
          if (i > 0 && r.date < t.repayments[i - 1]!.date) issue('scheduled-capital-out-of-order', `The scheduled capital repayments ${when} are not in date order.`);
        });
      }
    }
  }
  return issues;
}

export interface TermIdentities extends EventContext {
  termId: string;
}

function effectiveDate(loan: Loan, text: string): string {
  const trimmed = text.trim();
  if (trimmed === '') throw new SetupValidationError('Enter the effective date.', 'effectiveFrom');
  const date = parseIsoDate(trimmed);
  if (date < loan.verifiedBalance.asAtDate) {
    throw new SetupValidationError(`The change cannot take effect before the trusted balance date, ${formatDateLong(loan.verifiedBalance.asAtDate)}.`, 'effectiveFrom');
  }
  return date;
}

function appendChecked(loan: Loan, added: TermVersion[], now: string): Loan {
  const termVersions = [...loan.termVersions, ...added];
  const issues = checkTermVersions(termVersions);
  if (issues.length > 0) throw new SetupValidationError(issues[0]!.message);
  return { ...loan, termVersions, updatedAt: now };
}

const noteOf = (text: string | null | undefined): string | null => {
  const trimmed = (text ?? '').trim();
  return trimmed === '' ? null : trimmed;
};

export interface RateChangeForm {
  effectiveFrom: string;
  bearsInterest: 'yes' | 'prime' | 'official' | 'no';
  ratePercent: string;
  marginPercent: string;
  marginDirection: 'plus' | 'less';
  note: string;
  interestTerms?: InterestTerms | null;
}

function termsEvent(loan: Loan, identities: EventContext, version: InterestTermsVersion): LoanAuditEvent {
  const t = version.terms;
  return userEvent(identities, 'interest-terms-changed', loan.entityId, loan.id, {
    effectiveFrom: version.effectiveFrom, accrualBasis: t.accrualBasis, accrualFrequency: t.accrualFrequency,
    capitalizationFrequency: t.capitalizationFrequency, capitalizationBoundary: t.capitalizationBoundary ?? null,
    capitalizationFirstDate: t.capitalizationFirstDate ?? null, note: version.note,
  });
}

export function changeInterestRate(loan: Loan, form: RateChangeForm, identities: TermIdentities): { loan: Loan; events: LoanAuditEvent[] } {
  const effectiveFrom = effectiveDate(loan, form.effectiveFrom);
  const rateType = ({ yes: 'fixed', prime: 'prime-linked', official: 'official-rate-linked', no: 'none' } as const)[form.bearsInterest];
  let rateScaled: bigint | null = null;
  let marginScaled: bigint | null = null;
  if (rateType === 'fixed') {
    if (form.ratePercent.trim() === '') throw new SetupValidationError('Enter the new annual rate.', 'ratePercent');
    rateScaled = parseRatePercent(form.ratePercent.trim());
  } else if (rateType === 'prime-linked') {
    if (form.marginPercent.trim() === '') throw new SetupValidationError('Enter the margin over or under prime, or zero for prime.', 'marginPercent');
    const margin = parseRatePercent(form.marginPercent.trim());
    marginScaled = form.marginDirection === 'less' ? -margin : margin;
  }
  const basisGiven = form.interestTerms ?? null;
  if (rateType !== 'none' && basisGiven === null && interestTermsInForce(loan.termVersions, effectiveFrom) === null) {
    throw new SetupValidationError('Confirm the accrual basis, frequency and capitalization before introducing interest.');
  }
  const note = noteOf(form.note);
  const version: InterestRateVersion = {
    kind: 'interest-rate', id: identities.termId, effectiveFrom, rateType, rateScaled, marginScaled, note, recordedAt: identities.now,
  };
  const added: TermVersion[] = [version];
  const events = [userEvent(identities, 'interest-rate-changed', loan.entityId, loan.id, {
    effectiveFrom, rateType,
    ratePercent: rateScaled === null ? null : formatRatePercent(rateScaled),
    marginPercent: marginScaled === null ? null : formatRatePercent(marginScaled),
    note,
  })];
  if (basisGiven !== null) {
    const basisVersion: InterestTermsVersion = {
      kind: 'interest-terms', id: `${identities.termId}-basis`, effectiveFrom, terms: basisGiven, note, recordedAt: identities.now,
    };
    added.push(basisVersion);
    events.push(termsEvent(loan, { ...identities, eventId: `${identities.eventId}-basis` }, basisVersion));
  }
  return { loan: appendChecked(loan, added, identities.now), events };
}

export function changeInterestTerms(
  loan: Loan,
  effective: string,
  terms: InterestTerms,
  note: string | null,
  identities: TermIdentities,
): { loan: Loan; event: LoanAuditEvent } {
  const effectiveFrom = effectiveDate(loan, effective);
  const version: InterestTermsVersion = {
    kind: 'interest-terms', id: identities.termId, effectiveFrom, terms, note: noteOf(note), recordedAt: identities.now,
  };
  return { loan: appendChecked(loan, [version], identities.now), event: termsEvent(loan, identities, version) };
}

export interface RepaymentChangeForm {
  effectiveFrom: string;
  kind: 'on-demand' | 'no-plan' | 'fixed-maturity' | 'fixed-instalment';
  note: string;
  maturityDate: string;
  instalmentAmount: string;
  frequency: PaymentFrequency;
  firstPaymentDate: string;
  instalmentComposition: InstalmentComposition;
}

export function repaymentTermsFromForm(form: Omit<RepaymentChangeForm, 'effectiveFrom'>): RepaymentTerms {
  switch (form.kind) {
    case 'on-demand':
      return { kind: 'on-demand' };
    case 'no-plan':
      return { kind: 'no-plan', note: noteOf(form.note) };
    case 'fixed-maturity':
      if (form.maturityDate.trim() === '') throw new SetupValidationError('Enter the maturity date.', 'maturityDate');
      return { kind: 'fixed-maturity', maturityDate: parseIsoDate(form.maturityDate), interestPaymentFrequency: null, firstInterestPaymentDate: null };
    case 'fixed-instalment': {
      if (form.instalmentAmount.trim() === '') throw new SetupValidationError('Enter the instalment amount.', 'instalmentAmount');
      const instalmentCents = parseRandAmount(form.instalmentAmount);
      if (instalmentCents <= 0n) throw new SetupValidationError('The instalment must be more than zero.', 'instalmentAmount');
      if (form.firstPaymentDate.trim() === '') throw new SetupValidationError('Enter the first repayment date.', 'firstPaymentDate');
      return {
        kind: 'fixed-instalment', instalmentCents, frequency: form.frequency, firstPaymentDate: parseIsoDate(form.firstPaymentDate),
        maturityDate: form.maturityDate.trim() === '' ? null : parseIsoDate(form.maturityDate), instalmentComposition: form.instalmentComposition,
      };
    }
  }
}

export function changeRepaymentTerms(loan: Loan, form: RepaymentChangeForm, identities: TermIdentities): { loan: Loan; event: LoanAuditEvent } {
  const effectiveFrom = effectiveDate(loan, form.effectiveFrom);
  const terms = repaymentTermsFromForm(form);
  const note = noteOf(form.note);
  const changed = appendChecked(loan, [{ kind: 'repayment-terms', id: identities.termId, effectiveFrom, terms, note, recordedAt: identities.now }], identities.now);
  return {
    loan: changed,
    event: userEvent(identities, 'repayment-terms-changed', loan.entityId, loan.id, { effectiveFrom, repaymentKind: terms.kind, note }),
  };
}

export function recordTermsReview(loan: Loan, reviewDate: string, termsChanged: boolean, identities: EventContext): LoanAuditEvent {
  if (reviewDate.trim() === '') throw new SetupValidationError('Enter the terms review date.', 'reviewDate');
  const date = parseIsoDate(reviewDate);
  return userEvent(identities, 'terms-reviewed', loan.entityId, loan.id, { reviewDate: date, outcome: termsChanged ? 'terms-changed' : 'terms-unchanged' });
}

export function repaymentFormDefaults(loan: Loan, effectiveFrom: string, date: string): RepaymentChangeForm {
  const form: RepaymentChangeForm = {
    effectiveFrom, kind: 'on-demand', note: '', maturityDate: '', instalmentAmount: '', frequency: 'monthly', firstPaymentDate: '',
    instalmentComposition: 'total-payment',
  };
  const terms = repaymentTermsInForce(loan.termVersions, date);
  if (terms === null) return form;
  switch (terms.kind) {
    case 'on-demand':
      return form;
    case 'no-plan':
      return { ...form, kind: 'no-plan', note: terms.note ?? '' };
    case 'fixed-maturity':
      return { ...form, kind: 'fixed-maturity', maturityDate: terms.maturityDate };
    case 'fixed-instalment':
      return {
        ...form, kind: 'fixed-instalment', instalmentAmount: formatCents(terms.instalmentCents), frequency: terms.frequency,
        firstPaymentDate: terms.firstPaymentDate, maturityDate: terms.maturityDate ?? '', instalmentComposition: terms.instalmentComposition,
      };
    case 'scheduled-capital':
      return form;
  }
}

export interface TermsOnDate {
  terms: RepaymentTerms | null;
  projection: Projection | null;
  balanceLabel: string;
  label: string;
  reviewNote: string | null;
}

export function termsOnDate(
  loan: Loan,
  date: string,
  primeRates: readonly RateRecord[],
  officialRates: readonly RateRecord[],
  entity: Pick<Entity, 'financialYearEnd'> | null,
): TermsOnDate {
  const calculation = calculateLoan(loan, interestStartDate(loan), date, primeRates, officialRates, entity);
  const balanceLabel = `R ${formatCents(calculation.interest.closingBalanceCents)}`;
  const terms = repaymentTermsInForce(loan.termVersions, date);
  if (terms === null) return { terms: null, projection: null, balanceLabel, label: 'No repayment terms are in force on this date.', reviewNote: null };
  const projection = calculation.repayment;
  const accrued = calculation.interest.closingAccruedCents;
  const reviewNote =
    projection.flags.includes('residual-capital-remaining') && projection.maturityDate !== null && projection.maturityDate <= date && accrued > 0n
      ? `R ${formatCents(accrued)} of accrued interest remains unpaid. Contractual maturity: ${formatDateLong(projection.maturityDate)}. No future payments are projected; review the recorded terms and actual settlement.`
      : null;
  return { terms, projection, balanceLabel, label: `Terms in force on ${formatDateLong(date)}.`, reviewNote };
}

export function lastTermsReviewLabel(events: readonly LoanAuditEvent[], loanId: string): string | null {
  let latest: string | null = null;
  for (const e of events) {
    if (e.loanId !== loanId || e.kind !== 'terms-reviewed') continue;
    const date = typeof e.payload.reviewDate === 'string' ? e.payload.reviewDate : e.occurredAt.slice(0, 10);
    if (latest === null || date > latest) latest = date;
  }
  return latest === null ? null : formatDateLong(latest);
}

const frequencyWords: Record<PaymentFrequency, string> = { monthly: 'monthly', quarterly: 'quarterly', 'semi-annual': 'semi-annual', annual: 'annual' };
const frequencyLabels: Record<PaymentFrequency, string> = { monthly: 'Monthly', quarterly: 'Quarterly', 'semi-annual': 'Semi-annual', annual: 'Annual' };

export function describeRepaymentTerms(terms: RepaymentTerms): string {
  switch (terms.kind) {
    case 'on-demand':
      return 'Repayable on demand.';
    case 'no-plan':
      return terms.note ?? 'No documented repayment terms.';
    case 'fixed-maturity':
      return `Capital due on ${formatDateLong(terms.maturityDate)}.`;
    case 'fixed-instalment':
      return `R ${formatCents(terms.instalmentCents)} ${frequencyWords[terms.frequency]}; first payment ${formatDateLong(terms.firstPaymentDate)}${
        terms.maturityDate === null ? '; no maturity date recorded' : `; matures ${formatDateLong(terms.maturityDate)}`
      }.`;
    case 'scheduled-capital':
      return `${terms.repayments.length} dated capital repayments.`;
  }
}

export function repaymentSummaryLabel(loan: Loan): string {
  const versions = loan.termVersions.filter((v) => v.kind === 'repayment-terms');
  const last = versions.at(-1);
  if (!last || last.kind !== 'repayment-terms') return 'Repayment terms need review';
  const t = last.terms;
  switch (t.kind) {
    case 'on-demand':
      return 'Repayable on demand';
    case 'no-plan':
      return 'No documented repayment plan';
    case 'fixed-maturity':
      return `Matures ${formatDateLong(t.maturityDate)}`;
    case 'fixed-instalment':
      return `${frequencyLabels[t.frequency]} instalments`;
    case 'scheduled-capital':
      return 'Dated capital schedule';
  }
}
