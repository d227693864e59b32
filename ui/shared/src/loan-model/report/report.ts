// The loan report model: every loan of an entity recalculated from its verified
// anchor to a reporting date, with the labels, movement lines, interest rows and
// findings that the year-end pack, the working paper and the letters print.
// Pure: it reads the store and writes nothing.

import { calculateLoan, interestStartDate, type LoanCalculation, inputEvidence } from '../balances';
import { formatDateLong, parseIsoDate } from '../calendar';
import {
  capitalisationLabel, interestBasisLine, interestBasisSentence, interestTermsInForce, primeLabel, rateVersionInForce,
  repaymentTermsInForce, resolveCapitalisationDates, segmentRateSource, segmentWorkingRow, type SegmentRateSource,
} from '../interest';
import { formatCents, formatRatePercent } from '../money';
import { rateInForce, type TaxRates } from '../rates';
import { assessConnectedPerson, isRelatedParty, loanConsiderations, type ConnectedExposure } from '../connected';
import { describeRepaymentTerms } from '../terms';
import { reportVerification } from './verification';
import type { Classification, Counterparty, Direction, Entity, InterestTerms, Loan, LoanAuditEvent, LoanStore } from '../types';

// ---- the connected-person seam --------------------------------------------------

/** A point the accountant should verify or consider for a loan. */
export interface ReviewPrompt {
  level: 'verify' | 'consider';
  code: string;
  title: string;
  message: string;
}

/**
 * The section 64E(4) / 7C assessment and the loan's review prompts. The report
 * takes them from its caller so that one copy of each serves every report.
 */
export interface LoanReviewers<Exposure = unknown> {
  officialRateExposure(loan: Loan, entity: Entity, counterparty: Counterparty, rates: TaxRates, periodStart: string, periodEnd: string): Exposure;
  reviewPrompts(
    loan: Loan, entity: Entity, counterparty: Counterparty, rates: TaxRates, events: readonly LoanAuditEvent[],
    periodStart: string, asOf: string, classificationResolved: boolean, exposure: Exposure | null,
  ): readonly ReviewPrompt[];
}

/**
 * The suite's own reviewers: the connected-person assessment (no section 7C
 * exemption unless the caller's screen records one) and the loan's points to
 * consider or verify.
 */
export const connectedReviewers: LoanReviewers<ConnectedExposure> = {
  officialRateExposure: (loan, entity, counterparty, rates, periodStart, periodEnd) =>
    assessConnectedPerson(loan, entity, counterparty, rates, periodStart, periodEnd, null),
  reviewPrompts: (loan, entity, counterparty, rates, events, periodStart, asOf, resolved, exposure) =>
    loanConsiderations(loan, entity, counterparty, rates, events, periodStart, asOf, resolved, exposure),
};

/** Reviewers that find nothing: for callers that have no assessment to offer. */
export const noReviewers: LoanReviewers<null> = {
  officialRateExposure: () => null,
  reviewPrompts: () => [],
};

// ---- model -------------------------------------------------------------------------

export type FindingLevel = 'verify' | 'consider' | 'ready';

export interface Finding {
  priority: 1 | 2 | 3;
  level: FindingLevel;
  code: string;
  title: string;
  detail: string;
}

export interface MovementLine {
  kind: 'opening' | 'movement' | 'closing';
  date: string;
  description: string;
  source: string;
  movementCents: bigint | null;
  balanceCents: bigint;
  reversed: boolean;
}

export type InterestRow = ReturnType<typeof segmentWorkingRow> & Pick<SegmentRateSource, 'tableRatePercent' | 'marginPercent' | 'capitalizationDate'> & {
  sourceLabel: string;
  chargedPercent: string;
};

export interface Particular {
  label: string;
  value: string;
}

export type ReportStatus = 'ready' | 'review';

export interface LoanReport<Exposure = unknown> {
  loan: Loan;
  counterparty: Counterparty;
  calculation: LoanCalculation | null;
  calculationIssue: string | null;
  reportingDate: string;
  periodStart: string;
  directionLabel: string;
  relationshipLabel: string;
  balanceCents: bigint;
  currentCents: bigint | null;
  nonCurrentCents: bigint | null;
  accruedInterestCents: bigint;
  interestForPeriodCents: bigint;
  rateLabel: string;
  interestTermsLabel: string;
  repaymentTermsLabel: string;
  termsSentence: string;
  securityLabel: string;
  latestVerificationLabel: string;
  capitalizationLabel: string;
  status: ReportStatus;
  findings: Finding[];
  officialRateExposure: Exposure | null;
  movements: MovementLine[];
  interestRows: InterestRow[];
  particulars: Particular[];
}

export interface DirectionSummary {
  direction: Direction;
  totalCents: bigint;
  classificationResolved: boolean;
  currentCents: bigint | null;
  nonCurrentCents: bigint | null;
  accruedInterestCents: bigint;
}

export interface ReportModel<Exposure = unknown> {
  storeRevision: number;
  entity: Entity;
  reportingDate: string;
  generatedAt: string;
  packKind: 'suite' | 'loan';
  packTitle: string;
  purpose: string;
  assumptions: string[];
  loans: LoanReport<Exposure>[];
  receivables: DirectionSummary;
  payables: DirectionSummary;
  relatedPartyLoans: LoanReport<Exposure>[];
  findings: Finding[];
  status: ReportStatus;
}

export class ReportError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'ReportError';
  }
}

const collator = new Intl.Collator('en');

const relationshipLabels: Record<Classification, string> = {
  shareholder: 'Shareholder', 'group-company': 'Group company', trust: 'Trust', 'other-related-party': 'Other related party',
  bank: 'Bank', 'unrelated-company': 'Unrelated company', 'unrelated-natural-person': 'Unrelated natural person', 'other-third-party': 'Other third party',
};

export const relationshipLabel = (classification: Classification): string => relationshipLabels[classification];

const rand = (cents: bigint): string => `R ${formatCents(cents)}`;

// ---- labels -------------------------------------------------------------------------

function rateLabel(loan: Loan, date: string, rates: TaxRates): string {
  const version = rateVersionInForce(loan.termVersions, date);
  if (version === null) return 'Rate not recorded';
  switch (version.rateType) {
    case 'none':
      return 'Interest-free';
    case 'prime-linked': {
      const label = primeLabel(version.marginScaled);
      const prime = rateInForce(rates.primeRates, date);
      if (prime === null) return `${label} \u2014 no prime rate recorded`;
      const charged = prime.rateScaled + (version.marginScaled ?? 0n);
      return `${label}, being ${formatRatePercent(charged < 0n ? 0n : charged)}% per annum at the reporting date`;
    }
    case 'official-rate-linked': {
      const official = rateInForce(rates.officialRates, date);
      return official === null
        ? 'SARS official rate \u2014 no official rate recorded'
        : `SARS official rate, being ${formatRatePercent(official.rateScaled)}% per annum at the reporting date`;
    }
    case 'fixed':
      return version.rateScaled === null ? 'Rate requires confirmation' : `${formatRatePercent(version.rateScaled)}% per annum`;
  }
}

function ratePhrase(loan: Loan, date: string): string {
  const version = rateVersionInForce(loan.termVersions, date);
  if (version === null) return 'the interest rate requires confirmation';
  switch (version.rateType) {
    case 'none':
      return 'interest-free';
    case 'official-rate-linked':
      return 'bearing interest at the SARS official rate';
    case 'prime-linked':
      return 'bearing interest linked to prime';
    case 'fixed':
      return version.rateScaled === null ? 'the interest rate requires confirmation' : `bearing interest at ${formatRatePercent(version.rateScaled)}% per annum`;
  }
}

function verificationLabel(event: LoanAuditEvent | null, loan: Loan): string {
  if (event === null) return 'Not yet externally verified';
  const date = formatDateLong(String(event.payload.asAtDate));
  if (event.payload.inputEvidence !== inputEvidence(loan)) return `Needs refresh \u2014 comparison recorded as at ${date}`;
  return `${event.payload.status === 'agrees' ? 'Agrees' : 'Does not agree'} as at ${date}`;
}

function verificationFinding(event: LoanAuditEvent | null, loan: Loan, reportingDate: string): Finding | null {
  if (event === null) {
    return {
      priority: 1, level: 'verify', code: 'balance-unverified', title: 'No external balance verification',
      detail: `No comparison with external evidence has been recorded through ${reportingDate}.`,
    };
  }
  const asAt = String(event.payload.asAtDate);
  let detail: string | null = null;
  if (event.payload.inputEvidence !== inputEvidence(loan)) {
    detail = 'The stored comparison does not certify the current loan inputs. Recalculate and verify the external balance again.';
  } else if (event.payload.status !== 'agrees') {
    detail = `The latest comparison (${formatDateLong(asAt)}) did not agree.`;
  } else if (asAt !== reportingDate) {
    detail = `The latest agreeing comparison is dated ${formatDateLong(asAt)}, not the reporting date.`;
  }
  return detail === null
    ? null
    : { priority: 1, level: 'verify', code: 'balance-verification-review', title: 'External balance verification needs review', detail };
}

function movementSource(m: Loan['movements'][number]): string {
  const parts = [
    m.origin === 'gl-import' ? 'GL import' : 'Manual',
    m.sourceReference,
    m.importBatchId,
    m.sourceRowIndex === null ? null : `source row ${m.sourceRowIndex}`,
    m.reversed ? 'reversed by later entry' : null,
  ];
  return parts.filter((p): p is string => p !== null && p !== '').join(' \u00b7 ');
}

function movementLines(loan: Loan, reportingDate: string, calculation: LoanCalculation | null): MovementLine[] {
  const v = loan.verifiedBalance;
  const lines: MovementLine[] = [{
    kind: 'opening', date: v.asAtDate, description: 'Verified opening balance', source: v.evidence ?? 'Verified anchor',
    movementCents: null, balanceCents: v.amountCents, reversed: false,
  }];
  let running = v.amountCents;
  const inWindow = loan.movements
    .filter((m) => m.date > v.asAtDate && m.date <= reportingDate)
    .sort((a, b) => (a.date !== b.date ? (a.date < b.date ? -1 : 1) : a.recordedAt !== b.recordedAt ? (a.recordedAt < b.recordedAt ? -1 : 1) : a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  for (const m of inWindow) {
    running += m.deltaCents;
    lines.push({
      kind: 'movement', date: m.date, description: m.description ?? 'Capital movement', source: movementSource(m),
      movementCents: m.deltaCents, balanceCents: running, reversed: m.reversed,
    });
  }
  lines.push({
    kind: 'closing', date: reportingDate, description: 'Closing capital balance', source: 'Balance engine', movementCents: null,
    balanceCents: calculation === null ? running : calculation.capital.closingBalanceCents, reversed: false,
  });
  return lines;
}

type Segment = LoanCalculation['interest']['segments'][number];

/**
 * Each segment with its rate source. A segment whose rate inputs cannot differ
 * from the one last looked up (no rate version or table entry starts between
 * them, the same charged rate, neither capitalised) shares that answer, so a
 * daily loan does not look its tables up once per day.
 */
function interestRowsFor(calculation: LoanCalculation | null, loan: Loan, rates: TaxRates): { segment: Segment; source: SegmentRateSource }[] {
  const segments = calculation?.interest.segments ?? [];
  const changes = [...new Set([
    ...loan.termVersions.filter((v) => v.kind === 'interest-rate').map((v) => v.effectiveFrom),
    ...rates.primeRates.map((e) => e.effectiveFrom),
    ...rates.officialRates.map((e) => e.effectiveFrom),
  ])].sort();
  const firstAfter = (date: string): number => {
    let lo = 0;
    let hi = changes.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (changes[mid]! > date) hi = mid;
      else lo = mid + 1;
    }
    return lo;
  };
  const rows: { segment: Segment; source: SegmentRateSource }[] = [];
  let looked: { segment: Segment; source: SegmentRateSource; next: string | null } | null = null;
  for (const segment of segments) {
    const capitalised = segment.capitalizedAtEndCents !== 0n;
    const reusable = !capitalised && looked !== null && looked.segment.rateScaled === segment.rateScaled &&
      segment.periodStart >= looked.segment.periodStart && (looked.next === null || looked.next > segment.periodStart);
    if (reusable) {
      rows.push({ segment, source: looked!.source });
      continue;
    }
    const source = segmentRateSource(segment, loan.termVersions, rates.primeRates, rates.officialRates);
    // A capitalised segment's answer carries its own date, so only the others are shared.
    if (!capitalised) looked = { segment, source, next: changes[firstAfter(segment.periodStart)] ?? null };
    rows.push({ segment, source });
  }
  return rows;
}

const byFindingOrder = (a: Finding, b: Finding): number => a.priority - b.priority || collator.compare(a.title, b.title);

const readyFinding: Finding = {
  priority: 3, level: 'ready', code: 'ready', title: 'No open items identified',
  detail: 'The recorded calculation, classification and verification are ready for accountant review.',
};

// ---- one loan -----------------------------------------------------------------------

export function buildLoanReport<Exposure>(
  store: LoanStore,
  entity: Entity,
  loan: Loan,
  reportingDate: string,
  reviewers: LoanReviewers<Exposure>,
): LoanReport<Exposure> {
  const counterparty = store.counterparties.find((c) => c.id === loan.counterpartyId);
  if (!counterparty) throw new ReportError(`The counterparty for loan "${loan.name}" was not found.`);
  const rates = store.taxRates;
  const periodStart = interestStartDate(loan);
  let calculation: LoanCalculation | null = null;
  let calculationIssue: string | null = null;
  if (reportingDate < loan.verifiedBalance.asAtDate) {
    calculationIssue = 'The reporting date is before the verified balance date, so Ledvik has no confirmed balance to report from.';
  } else {
    try {
      calculation = calculateLoan(loan, periodStart, reportingDate, rates.primeRates, rates.officialRates, entity);
    } catch (error) {
      calculationIssue = error instanceof Error ? error.message : String(error);
    }
  }

  const versions = resolveCapitalisationDates(loan.termVersions, loan, entity);
  const rateVersion = rateVersionInForce(versions, reportingDate);
  const interestTerms: InterestTerms | null = interestTermsInForce(versions, reportingDate);
  const repaymentTerms = repaymentTermsInForce(versions, reportingDate);
  const interestFree = rateVersion?.rateType === 'none';

  const related = isRelatedParty(counterparty.classification);
  // A loan that cannot calculate is refused by every report, and the reviewers
  // would only fail on the same inputs: its one finding is the calculation issue.
  const exposure = calculation !== null && loan.direction === 'receivable' && related
    ? reviewers.officialRateExposure(loan, entity, counterparty, rates, periodStart, reportingDate)
    : null;
  const classification = calculation?.classification ?? null;
  const resolved = classification !== null && classification.currentCapitalCents !== null && classification.nonCurrentCapitalCents !== null;
  const prompts = calculation === null
    ? []
    : reviewers.reviewPrompts(loan, entity, counterparty, rates, store.auditEvents, periodStart, reportingDate, resolved, exposure);

  const verification = reportVerification(store.auditEvents, loan.id, reportingDate);
  const findings: Finding[] = [];
  if (calculationIssue !== null) {
    findings.push({ priority: 1, level: 'verify', code: 'calculation-unavailable', title: 'Calculation unavailable', detail: calculationIssue });
  }
  // At the verified date the period is empty by design: the loan model reports
  // the anchor and marks the window, which is no fault of the loan.
  const atAnchor = reportingDate === loan.verifiedBalance.asAtDate;
  const flags = calculation?.interest.flags.filter((f) => f !== 'interest-free-period' && !(atAnchor && f === 'window-end-before-start')) ?? [];
  if (flags.length > 0) {
    findings.push({ priority: 1, level: 'verify', code: 'interest-flags', title: 'Interest calculation requires review', detail: flags.join(', ') });
  }
  const checked = verificationFinding(verification, loan, reportingDate);
  if (checked) findings.push(checked);
  for (const p of prompts) findings.push({ priority: p.level === 'verify' ? 2 : 3, level: p.level, code: p.code, title: p.title, detail: p.message });
  if (findings.length === 0) findings.push(readyFinding);
  findings.sort(byFindingOrder);

  const interestTermsLabel = interestFree ? 'Not applicable \u2014 interest-free' : interestTerms === null ? 'Interest terms not recorded' : interestBasisLine(interestTerms);
  const capitalizationLabel = interestTerms === null
    ? 'Interest terms not recorded'
    : capitalisationLabel(interestTerms.capitalizationFrequency, interestTerms.capitalizationFirstDate ?? null);
  const repaymentTermsLabel = repaymentTerms === null ? 'Repayment terms not recorded' : describeRepaymentTerms(repaymentTerms);
  const securityLabel = loan.secured ? loan.securityDetails ?? 'Secured \u2014 details require confirmation' : 'Unsecured';
  const security = loan.secured ? `Secured by ${loan.securityDetails ?? 'terms requiring confirmation'}.` : 'The loan is unsecured.';
  const repaymentText = repaymentTerms === null ? 'Repayment terms require confirmation.' : describeRepaymentTerms(repaymentTerms);
  const mechanics = interestTerms === null ? 'interest mechanics require confirmation' : interestBasisSentence(interestTerms);
  const termsSentence = interestFree
    ? `The loan is interest-free. ${repaymentText} ${security}`
    : `${ratePhrase(loan, reportingDate)}; ${mechanics}. ${repaymentText} ${security}`;
  const label = rateLabel(loan, reportingDate, rates);
  const directionLabel = loan.direction === 'receivable' ? 'Loan receivable' : 'Loan payable';
  const relationship = relationshipLabel(counterparty.classification);
  const fromCalculation = (cents: bigint | undefined) => (cents === undefined ? 'Unavailable' : rand(cents));

  const particulars: Particular[] = [
    { label: 'Loan', value: loan.name },
    { label: 'Direction', value: directionLabel },
    { label: 'Counterparty', value: counterparty.name },
    { label: 'Relationship', value: relationship },
    { label: 'Inception', value: loan.inceptionDate === null ? 'Not recorded' : formatDateLong(loan.inceptionDate) },
    { label: 'Original amount', value: loan.originalAmountCents === null ? 'Not recorded' : rand(loan.originalAmountCents) },
    { label: 'Verified balance', value: rand(loan.verifiedBalance.amountCents) },
    { label: 'Verified as at', value: formatDateLong(loan.verifiedBalance.asAtDate) },
    { label: 'Verified evidence', value: loan.verifiedBalance.evidence ?? 'Not described' },
    { label: 'Rate', value: label },
    { label: 'Interest mechanics', value: interestTerms === null ? 'Interest terms not recorded' : interestTermsLabel },
    { label: 'Capitalisation', value: capitalizationLabel },
    { label: 'Repayment', value: repaymentTermsLabel },
    { label: 'Security', value: securityLabel },
    { label: 'Reporting date', value: formatDateLong(reportingDate) },
    { label: 'Calculated balance', value: fromCalculation(calculation?.calculatedBalanceCents) },
    { label: 'Interest for period', value: fromCalculation(calculation?.interest.totalInterestCents) },
    { label: 'Capitalised interest', value: fromCalculation(calculation?.interest.totalCapitalizedCents) },
    { label: 'Accrued, not capitalised', value: fromCalculation(calculation?.interest.closingAccruedCents) },
  ];

  const interestRows: InterestRow[] = interestRowsFor(calculation, loan, rates).map(({ segment, source }) => ({
    ...segmentWorkingRow(segment, source.chargedPercent),
    sourceLabel: source.label, tableRatePercent: source.tableRatePercent, marginPercent: source.marginPercent,
    chargedPercent: source.chargedPercent, capitalizationDate: source.capitalizationDate,
  }));

  return {
    loan, counterparty, calculation, calculationIssue, reportingDate, periodStart, directionLabel, relationshipLabel: relationship,
    balanceCents: calculation?.calculatedBalanceCents ?? loan.verifiedBalance.amountCents,
    currentCents: classification?.currentCapitalCents ?? null,
    nonCurrentCents: classification?.nonCurrentCapitalCents ?? null,
    accruedInterestCents: classification?.accruedInterestMemoCents ?? 0n,
    interestForPeriodCents: calculation?.interest.totalInterestCents ?? 0n,
    rateLabel: label, interestTermsLabel, repaymentTermsLabel, termsSentence, securityLabel,
    latestVerificationLabel: verificationLabel(verification, loan), capitalizationLabel,
    status: findings.some((f) => f.level === 'verify') ? 'review' : 'ready',
    findings, officialRateExposure: exposure, movements: movementLines(loan, reportingDate, calculation), interestRows, particulars,
  };
}

// ---- the entity's pack -------------------------------------------------------------

function summary(direction: Direction, reports: readonly LoanReport<unknown>[]): DirectionSummary {
  const mine = reports.filter((r) => r.loan.direction === direction);
  const resolved = mine.every((r) => r.currentCents !== null && r.nonCurrentCents !== null);
  const sum = (pick: (r: LoanReport<unknown>) => bigint) => mine.reduce((total, r) => total + pick(r), 0n);
  return {
    direction,
    totalCents: sum((r) => r.balanceCents),
    classificationResolved: resolved,
    currentCents: resolved ? sum((r) => r.currentCents!) : null,
    nonCurrentCents: resolved ? sum((r) => r.nonCurrentCents!) : null,
    accruedInterestCents: sum((r) => r.accruedInterestCents),
  };
}

const assumptions = [
  "Calculations start on the day after each loan's verified balance date; Ledvik does not reconstruct earlier history.",
  'Current/non-current classification uses contractual capital due in the twelve months after the reporting date. Future unaccrued interest is excluded.',
  'Compliance items are prompts for professional review, not legal, tax or accounting conclusions.',
];

function assemble<Exposure>(
  store: LoanStore, entity: Entity, reportingDate: string, generatedAt: string, reports: LoanReport<Exposure>[],
): ReportModel<Exposure> {
  const findings = reports.flatMap((r) => r.findings).sort(byFindingOrder);
  return {
    storeRevision: store.revision, entity, reportingDate, generatedAt, packKind: 'suite',
    packTitle: 'YEAR-END LOAN REPORTING PACK',
    purpose: 'Year-end loan register, financial-statement support and accountant working papers.',
    assumptions: [...assumptions],
    loans: reports,
    receivables: summary('receivable', reports),
    payables: summary('payable', reports),
    relatedPartyLoans: reports.filter((r) => isRelatedParty(r.counterparty.classification)),
    findings,
    status: findings.some((f) => f.level === 'verify') ? 'review' : 'ready',
  };
}

export function buildYearEndReportModel<Exposure = null>(
  store: LoanStore,
  entityId: string,
  reportingDate: string,
  generatedAt: string,
  reviewers: LoanReviewers<Exposure> = noReviewers as unknown as LoanReviewers<Exposure>,
): ReportModel<Exposure> {
  const date = parseIsoDate(reportingDate);
  const entity = store.entities.find((e) => e.id === entityId);
  if (!entity) throw new ReportError('The selected reporting entity was not found.');
  const reports = store.loans
    .filter((l) => l.entityId === entity.id && l.archived === null)
    .map((l) => buildLoanReport(store, entity, l, date, reviewers))
    .sort((a, b) =>
      collator.compare(a.directionLabel, b.directionLabel) || collator.compare(a.counterparty.name, b.counterparty.name) || collator.compare(a.loan.name, b.loan.name));
  return assemble(store, entity, date, generatedAt, reports);
}

export function buildSingleLoanReportModel<Exposure = null>(
  store: LoanStore,
  entityId: string,
  loanId: string,
  reportingDate: string,
  generatedAt: string,
  reviewers: LoanReviewers<Exposure> = noReviewers as unknown as LoanReviewers<Exposure>,
): ReportModel<Exposure> {
  const suite = buildYearEndReportModel(store, entityId, reportingDate, generatedAt, reviewers);
  const report = suite.loans.find((r) => r.loan.id === loanId);
  if (!report) throw new ReportError('The selected loan was not found in this entity.');
  if (report.calculationIssue !== null) throw new ReportError(`Report was not generated: ${report.loan.name}: ${report.calculationIssue}`);
  const model = assemble(store, suite.entity, suite.reportingDate, generatedAt, [report]);
  return {
    ...model,
    packKind: 'loan',
    packTitle: `LOAN WORKING PAPER \u2014 ${report.loan.name}`,
    purpose: `Working paper for ${report.loan.name} as at ${formatDateLong(suite.reportingDate)}.`,
    findings: [...report.findings],
    status: report.status,
  };
}

/** A file-name stem: lower case, runs of other characters one hyphen. */
export function reportFileSlug(text: string): string {
  const slug = text.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '');
  return slug === '' ? 'ledvik-loans' : slug;
}
