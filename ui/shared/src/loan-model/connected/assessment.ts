// Sections 64E(4) and 7C: which one a related-party receivable is tested
// under, the facts it turns on, and the interest forgone against the SARS
// official rate over the loan's own capital walk.

import { addDays, addMonths, daysBetween, formatDateLong, monthEnd, monthStart, yearEndInYear, yearOf } from '../calendar';
import { formatRatePercent, roundedDivide } from '../money';
import { rateInForce, sortRateEntries, type RateRecord, type TaxRates } from '../rates';
import { relatedClassifications } from '../setup';
import { effectiveVerifiedBalance, incompleteInterest, walkCapital } from '../balances';
import {
  calculateInterest, expandLinkedRates, rateVersionInForce, repaymentTermsInForce, resolveCapitalisationDates, termsMaturity,
  type InterestResult,
} from '../interest';
import type { Classification, Counterparty, Entity, InterestRateVersion, InterestTerms, Loan, TermVersion } from '../types';

export type TaxSection = 'section-64e4' | 'section-7c';
export type GateStatus = 'met' | 'not-met' | 'unknown';

export interface Gate {
  code: string;
  label: string;
  status: GateStatus;
  detail: string;
}

export interface RatePeriod {
  from: string;
  to: string;
  dayCount: number;
  officialRateScaled: bigint;
  actualRateScaled: bigint | null;
  balanceCents: bigint;
}

export interface ConnectedResult {
  periodStart: string;
  periodEnd: string;
  officialInterestCents: bigint;
  actualInterestCents: bigint;
  shortfallCents: bigint;
  ratePeriods: RatePeriod[];
  deemedDate: string;
  payableBy: string;
  taxRateScaled: bigint;
  exemptionCents: bigint;
  taxableCents: bigint;
  taxCents: bigint;
}

export interface ConnectedExposure {
  section: TaxSection | null;
  sectionReason: string;
  gates: Gate[];
  result: ConnectedResult | null;
  ratePeriods: RatePeriod[];
  notes: string[];
  periodWarning: string | null;
}

export function isRelatedParty(classification: Classification): boolean {
  return relatedClassifications.includes(classification);
}

type SectionLoan = Pick<Loan, 'direction'>;
type SectionEntity = Pick<Entity, 'name' | 'entityType'>;
type SectionCounterparty = Pick<Counterparty, 'classification'>;

const companyWords = (type: 'company' | 'close-corporation'): string => (type === 'company' ? 'company' : 'close corporation');

export function taxSection(loan: SectionLoan, entity: SectionEntity, counterparty: SectionCounterparty): { section: TaxSection | null; reason: string } {
  if (loan.direction === 'payable') {
    return { section: null, reason: 'Neither section applies to a loan the entity owes. Both measure interest forgone on money the entity has lent out.' };
  }
  if (counterparty.classification === 'group-company') {
    return { section: null, reason: 'Section 64E(4) does not reach a debt owed by a company, and section 7C reaches only a loan to a trust.' };
  }
  const type = entity.entityType;
  if (type === 'company' || type === 'close-corporation') {
    return {
      section: 'section-64e4',
      reason: `${entity.name} is a ${companyWords(type)}, so a low-interest loan to a connected person who is not a company is tested under section 64E(4). Section 7C(5)(d) then excludes section 7C.`,
    };
  }
  if (counterparty.classification === 'trust') {
    return { section: 'section-7c', reason: 'The lender is not a company and the counterparty is a trust, so a low-interest loan is tested under section 7C.' };
  }
  if (type === null) {
    return {
      section: null,
      reason: 'Record what this entity is. Section 64E(4) reaches a loan made by a company; section 7C reaches a loan to a trust from a natural person. Ledvik will not assume either.',
    };
  }
  return {
    section: null,
    reason: `A loan from a ${type.replace('-', ' ')} to a ${counterparty.classification.replaceAll('-', ' ')} falls outside both sections as Ledvik tests them.`,
  };
}

const officialNote = 'SARS official rate';

/** The loan's own interest basis with the official table as its rate, from the period start. */
export function officialRateVersions(loan: Pick<Loan, 'termVersions'>, official: readonly RateRecord[], periodStart: string): TermVersion[] {
  const versions: TermVersion[] = loan.termVersions.filter((v) => v.kind === 'interest-terms');
  const fixed = (effectiveFrom: string, row: RateRecord): InterestRateVersion => ({
    kind: 'interest-rate', id: `official-rate@${effectiveFrom}`, effectiveFrom, rateType: 'fixed',
    rateScaled: row.rateScaled, marginScaled: null, note: officialNote, recordedAt: row.recordedAt,
  });
  const opening = rateInForce(official, periodStart);
  if (opening !== null) versions.push(fixed(periodStart, opening));
  const laterDates = [...new Set(sortRateEntries(official).map((r) => r.effectiveFrom).filter((d) => d > periodStart))];
  for (const date of laterDates) versions.push(fixed(date, rateInForce(official, date)!));
  return versions;
}

const officialFallbackTerms: InterestTerms = {
  accrualBasis: 'actual/365', accrualFrequency: 'daily', capitalizationFrequency: 'never',
  capitalizationBoundary: null, capitalizationFirstDate: null,
};

function checkComplete(interest: InterestResult, atAnchor: boolean): void {
  // On the verified date itself the window is empty by design, as the loan's own calculation allows.
  const tolerated = (f: string) => f === 'interest-free-period' || f === 'negative-balance-interest' || (atAnchor && f === 'window-end-before-start');
  if (interest.flags.some((f) => !tolerated(f))) throw new Error(incompleteInterest);
}

const metOrNot = (value: boolean | null): GateStatus => (value === true ? 'met' : value === false ? 'not-met' : 'unknown');

function lastFebruaryEnd(date: string): string {
  const year = yearOf(date);
  const thisYear = monthEnd(`${String(year).padStart(4, '0')}-02-01`);
  return thisYear <= date ? thisYear : monthEnd(`${String(year - 1).padStart(4, '0')}-02-01`);
}

const notes64e4 = [
  'Dividends tax is payable by the company. Consider whether an exemption under section 64F applies to the beneficial owner; Ledvik does not apply one.',
  'A deemed dividend under section 64E(4) is deemed paid on the last day of the year of assessment, and the tax is payable by the last day of the month following the month of payment (section 64K).',
];
const notes7c = [
  'Donations tax is payable by the donor. Consider the section 7C(5) exclusions — a special or public benefit trust, a vesting trust, a primary-residence loan, a loan subject to section 64E(4) or to section 31, and a sharia-compliant arrangement.',
  'Section 7C(4) denies any deduction, loss, allowance or capital loss on a disposal, reduction or waiver of the loan.',
  'The annual exemption is a per-donor aggregate across every donation in the year of assessment, so the amount available here is yours to set.',
  'Donations tax is 20% of the first R30 million of cumulative donations and 25% above that. Ledvik applies the single rate recorded on the Rates screen and does not track the threshold.',
  'Section 7C also reaches a loan to a company at least 20% held by a trust or its beneficiaries. Ledvik tests the loan to the trust only.',
];
const commonNote =
  "Interest at the official rate is calculated on the same day-count basis, accrual frequency and capital movements as the loan's own interest working paper, so the two figures are directly comparable.";

export function assessConnectedPerson(
  loan: Loan,
  entity: Entity,
  counterparty: Counterparty,
  rates: TaxRates,
  periodStart: string,
  periodEnd: string,
  exemptionCents: bigint | null,
): ConnectedExposure {
  const S = periodStart;
  const E = periodEnd;
  const { section, reason } = taxSection(loan, entity, counterparty);
  if (section === null) return { section, sectionReason: reason, gates: [], result: null, ratePeriods: [], notes: [], periodWarning: null };

  const gates: Gate[] = [
    { code: 'direction', label: 'The entity lent the money', status: 'met', detail: `${counterparty.name} owes ${entity.name}.` },
  ];
  if (section === 'section-64e4') {
    const type = entity.entityType === 'close-corporation' ? 'close-corporation' : 'company';
    gates.push(
      { code: 'entity-type', label: 'The lender is a company', status: 'met', detail: `${entity.name} is recorded as a ${companyWords(type)}.` },
      { code: 'classification', label: 'The debtor is not a company', status: 'met', detail: 'A natural person or trust is within the section; a company is not.' },
    );
  } else {
    const instigated = metOrNot(counterparty.naturalPersonInstigated);
    gates.push(
      { code: 'classification', label: 'The borrower is a trust', status: 'met', detail: `${counterparty.name} is recorded as a trust.` },
      {
        code: 'natural-person-instigated', label: 'Provided by or at the instance of a natural person', status: instigated,
        detail: instigated === 'met'
          ? 'Recorded as provided by, or at the instance of, a natural person.'
          : instigated === 'not-met'
            ? 'Recorded as not provided by, or at the instance of, a natural person.'
            : "Record this on the counterparty. Section 7C reaches a loan to a trust from a natural person connected to it, or one a company made at that person's instance.",
      },
    );
  }
  const connected = metOrNot(counterparty.connectedPerson);
  gates.push({
    code: 'connected-person', label: 'The counterparty is a connected person', status: connected,
    detail: connected === 'met'
      ? 'Recorded as a connected person.'
      : connected === 'not-met'
        ? 'Recorded as not a connected person, so neither section is engaged.'
        : 'Record this on the counterparty. For a company, broadly a 20% equity or voting interest — a smaller shareholding is not a connected person.',
  });
  const official = rateInForce(rates.officialRates, S);
  gates.push(
    official !== null
      ? {
          code: 'rate-table-coverage', label: 'The official rate covers the period', status: 'met',
          detail: `${formatRatePercent(official.rateScaled)}% from ${formatDateLong(official.effectiveFrom)}, and every change after it.`,
        }
      : {
          code: 'rate-table-coverage', label: 'The official rate covers the period', status: 'not-met',
          detail: `No official rate is recorded on or before ${formatDateLong(S)}. Add it on the Rates screen.`,
        },
  );

  const walk = walkCapital(effectiveVerifiedBalance(loan), loan.movements, E);
  const ownVersions = resolveCapitalisationDates(expandLinkedRates(loan.termVersions, rates.primeRates, S, E, rates.officialRates), loan, entity);
  const maturity = termsMaturity(repaymentTermsInForce(ownVersions, E));
  const actual = calculateInterest({
    capitalSteps: walk.steps, windowStart: S, windowEnd: E, termVersions: ownVersions, maturityDate: maturity, resolveMaturityFromTerms: true,
  });
  const atAnchor = E === loan.verifiedBalance.asAtDate && S > E;
  checkComplete(actual, atAnchor);
  let officialInterest: InterestResult | null = null;
  if (official !== null) {
    officialInterest = calculateInterest({
      capitalSteps: walk.steps, windowStart: S, windowEnd: E,
      termVersions: resolveCapitalisationDates(officialRateVersions(loan, rates.officialRates, S), loan, entity),
      maturityDate: maturity, resolveMaturityFromTerms: true, fallbackInterestTerms: officialFallbackTerms,
    });
    checkComplete(officialInterest, atAnchor);
  }
  const officialTotal = officialInterest?.totalInterestCents ?? 0n;
  const shortfall = officialTotal > actual.totalInterestCents ? officialTotal - actual.totalInterestCents : 0n;
  gates.push({
    code: 'rate-below-official', label: 'The loan bears interest below the official rate',
    ...(officialInterest === null
      ? { status: 'unknown' as const, detail: 'Ledvik cannot compare without an official rate for the period.' }
      : shortfall > 0n
        ? { status: 'met' as const, detail: 'Interest at the official rate exceeds the interest actually incurred.' }
        : { status: 'not-met' as const, detail: 'Interest actually incurred is at or above the official rate, so no amount is deemed.' }),
  });

  const ratePeriods = official === null ? [] : periodsOf(walk.steps, ownVersions, rates.officialRates, S, E);
  const notes = [...(section === 'section-64e4' ? notes64e4 : notes7c), commonNote];
  const exposure: ConnectedExposure = { section, sectionReason: reason, gates, result: null, ratePeriods, notes, periodWarning: null };
  if (officialInterest === null || gates.some((g) => g.code !== 'rate-below-official' && g.status !== 'met')) return exposure;

  const deemedDate = section === 'section-64e4' ? E : lastFebruaryEnd(E);
  let periodWarning: string | null = null;
  if (section === 'section-7c') {
    if (deemedDate < S) {
      periodWarning = `The selected period ends ${formatDateLong(E)} and contains no end of February, so this is not a trust year of assessment. Report to 28 or 29 February for a section 7C amount.`;
    } else if (S.slice(5) !== '03-01') {
      periodWarning = `The selected period starts ${formatDateLong(S)}. A trust's year of assessment runs 1 March to the end of February, so this is a part-year amount.`;
    }
  } else if (E !== yearEndInYear(entity, yearOf(E))) {
    periodWarning = `The selected reporting date is not ${entity.name}'s financial year end, and a section 64E(4) dividend is deemed paid on the last day of the year of assessment.`;
  }
  const exemption = section === 'section-7c' ? (exemptionCents ?? 0n) : 0n;
  const taxable = shortfall - exemption > 0n ? shortfall - exemption : 0n;
  const taxRateScaled = section === 'section-64e4' ? rates.dividendsTaxRateScaled : rates.donationsTaxRateScaled;
  exposure.periodWarning = periodWarning;
  exposure.result = {
    periodStart: S, periodEnd: E,
    officialInterestCents: officialTotal, actualInterestCents: actual.totalInterestCents, shortfallCents: shortfall,
    ratePeriods, deemedDate, payableBy: monthEnd(addMonths(monthStart(deemedDate), 1)),
    taxRateScaled, exemptionCents: exemption, taxableCents: taxable, taxCents: roundedDivide(taxable * taxRateScaled, 1_000_000n),
  };
  return exposure;
}

function periodsOf(
  steps: readonly { date: string; balanceCents: bigint }[],
  versions: readonly TermVersion[],
  official: readonly RateRecord[],
  S: string,
  E: string,
): RatePeriod[] {
  const within = (d: string) => d > S && d <= E;
  const breaks = [...new Set([
    S,
    ...official.map((r) => r.effectiveFrom).filter(within),
    ...versions.filter((v) => v.kind === 'interest-rate').map((v) => v.effectiveFrom).filter(within),
    ...steps.map((s) => s.date).filter(within),
  ])].sort();
  const capitalOn = (day: string): bigint => {
    let balance = steps[0]?.balanceCents ?? 0n;
    for (const s of steps) {
      if (s.date <= day) balance = s.balanceCents;
      else break;
    }
    return balance;
  };
  const periods: RatePeriod[] = [];
  breaks.forEach((from, i) => {
    const to = i + 1 < breaks.length ? addDays(breaks[i + 1]!, -1) : E;
    const own = rateVersionInForce(versions, from);
    const period: RatePeriod = {
      from, to, dayCount: daysBetween(from, to) + 1,
      officialRateScaled: rateInForce(official, from)?.rateScaled ?? 0n,
      actualRateScaled: own === null ? null : own.rateType === 'none' ? 0n : own.rateScaled,
      balanceCents: capitalOn(from),
    };
    const last = periods.at(-1);
    if (last && last.officialRateScaled === period.officialRateScaled && last.actualRateScaled === period.actualRateScaled && last.balanceCents === period.balanceCents) {
      last.to = period.to;
      last.dayCount += period.dayCount;
    } else periods.push(period);
  });
  return periods;
}

