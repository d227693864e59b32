// The borrowings and loans paper: its document, the fixed procedure
// programme, the framework wording, a new paper, the normalising of a stored
// one, the one edit step and the rebuilding of the loan register from the
// accounts the clerk chose. The paper records facts and judgements; it never
// decides a conclusion, invents a movement or guesses a related party.

import { yearFirstDay } from '@ledvik/ui-shared/dates/year';
import { isIsoDate } from '@ledvik/ui-shared/loan-model';

export type Answer = 'unset' | 'yes' | 'no' | 'unknown';
export type Framework = 'ifrs' | 'ifrsForSmes' | 'unset';
export type PopulationKind = 'external' | 'related-party' | 'group' | 'unset';
export type RelatedPartyKind =
  | 'unset' | 'not-related' | 'group-company' | 'shareholder' | 'director' | 'trust' | 'close-corporation' | 'other-related';

export const answerLabels: Record<Answer, string> = { unset: 'Not recorded', yes: 'Yes', no: 'No', unknown: 'Unknown' };

export interface BorrowingsAccount {
  id: string;
  code: string;
  name: string;
  populationKind: PopulationKind;
  current: string | null;
  prior: string | null;
  accountType: string;
}

export interface CompletenessSource {
  inspected: Answer;
  evidence: string;
  findings: string;
  preparerName: string;
  preparerDate: string;
  reviewerName: string;
  reviewerDate: string;
  result: string;
  conclusion: string;
}

export const completenessSources = [
  ['minutes', 'Minutes', 'minutes'],
  ['cashbook', 'Cash book', 'the cash book'],
  ['priorYearFile', 'Prior-year file', 'the prior-year file'],
  ['unrecordedLiabilitySearch', 'Unrecorded-liability search', 'the unrecorded-liability search'],
  ['lenderStatements', 'Lender statements or advices', 'lender statements or advices'],
  ['subsequentSettlements', 'Subsequent settlements', 'subsequent settlements'],
] as const;
export type CompletenessKey = (typeof completenessSources)[number][0];

export interface Sampling {
  used: boolean;
  population: string;
  objective: string;
  rationale: string;
  method: string;
  errorProjection: string;
}

export interface RegisterRevision {
  id: string;
  at: string;
  by: string;
  reason: string;
  action: 'create' | 'rebuild';
  summary: string;
}

export interface WrittenRepresentations {
  completenessOfLoans: string;
  termsAndSecurityDisclosed: string;
  covenantBreaches: string;
  relatedPartyLoans: string;
  subsequentRefinancing: string;
  classificationIntentions: string;
}

export const representationFacts: readonly [keyof WrittenRepresentations, string][] = [
  ['completenessOfLoans', 'Completeness of loans'],
  ['termsAndSecurityDisclosed', 'Terms and security disclosed'],
  ['covenantBreaches', 'Covenant breaches'],
  ['relatedPartyLoans', 'Related-party loans'],
  ['subsequentRefinancing', 'Subsequent refinancing or settlement'],
  ['classificationIntentions', 'Classification intentions'],
];

export interface OpenItem {
  id: string;
  loanId: string | null;
  kind: string;
  description: string;
  amount: string | null;
  evidence: string;
  status: string;
}

export interface ProcedureResponse {
  id: string;
  status: 'unset' | 'done' | 'not-applicable';
  reason: string;
  evidenceRef: string;
  result: string;
  conclusion: string;
  preparerName: string;
  preparerDate: string;
  reviewerName: string;
  reviewerDate: string;
}

export interface FollowUp {
  id: string;
  date: string;
  note: string;
}

export interface Covenant {
  id: string;
  name: string;
  measurementDate: string;
  required: string;
  actual: string;
  breach: Answer;
  waiverInspected: Answer;
  waiverDate: string;
  waiverEvidence: string;
  subsequentEventsNote: string;
  goingConcernCrossRef: string;
  misstatementCrossRef: string;
}

export interface SecurityFact {
  id: string;
  description: string;
  kind: 'unset' | 'bond' | 'notarial-cover' | 'suretyship' | 'other' | 'none';
  assetCrossRef: string;
  disclosureCrossRef: string;
  registerAgrees: Answer;
  evidence: string;
}

export type ConfirmationState =
  | 'unset' | 'not-requested' | 'outstanding' | 'received-direct' | 'received-via-client' | 'non-response' | 'unresolved';

/** Each confirmation state in words, in the order the log offers them. */
export const confirmationStateChoices: readonly (readonly [ConfirmationState, string])[] = [
  ['unset', 'Not recorded'],
  ['not-requested', 'Not requested'],
  ['outstanding', 'Outstanding'],
  ['received-direct', 'Received directly'],
  ['received-via-client', 'Received via client'],
  ['non-response', 'Non-response'],
  ['unresolved', 'Unresolved'],
];

/** A confirmation state in words; an unknown one reads "Not recorded". */
export const confirmationStateText = (state: string): string => confirmationStateChoices.find(([key]) => key === state)?.[1] ?? 'Not recorded';

export interface Loan {
  id: string;
  accountId: string;
  name: string;
  lender: string;
  borrower: string;
  populationKind: PopulationKind;
  relatedPartyKind: RelatedPartyKind;
  relatedPartyMinutesCrossCheck: Answer;
  relatedPartyDeclarations: string;
  principal: string | null;
  nominalRate: string;
  rateKind: 'unset' | 'fixed' | 'variable' | 'interest-free' | 'not-stated';
  dayCount: 'unset' | 'not-stated' | 'actual/365' | 'actual/366' | 'actual/360' | 'actual/actual';
  accrualFrequency: string;
  repaymentSchedule: string;
  maturityDate: string;
  onDemand: Answer;
  securityNarrative: string;
  covenantsNarrative: string;
  crossRefs: string;
  assertedClosing: string | null;
  agreedClosing: string | null;
  rollforward: {
    opening: string | null;
    advances: string | null;
    advancesDate: string;
    repayments: string | null;
    repaymentsDate: string;
    otherMovement: string | null;
    otherMovementNote: string;
    closing: string | null;
    evidence: string;
  };
  confirmation: {
    confirmingParty: string;
    address: string;
    sentBy: string;
    sentDate: string;
    auditorReturnAddress: string;
    receivedDate: string;
    receivedDirect: Answer;
    receivedViaClient: boolean;
    confirmedBalance: string | null;
    termsOffered: Answer;
    followUps: FollowUp[];
    nonResponse: boolean;
    alternativeProcedures: string;
    alternativeEvidence: string;
    state: ConfirmationState;
    unresolvedDifference: string;
    reference: string;
    result: string;
  };
  interestAgreement: {
    lenderDocumentRef: string;
    recordedInterest: string | null;
    agreed: Answer;
    difference: string | null;
    evidence: string;
  };
  optionalRecalc: {
    requested: boolean;
    periodStart: string;
    periodEnd: string;
    dayCount: string;
    accrualFrequency: string;
    expected: string | null;
    recorded: string | null;
    difference: string | null;
    allowance: string | null;
    withinAllowance: boolean | null;
    effectNote: string;
    problem: string;
  };
  optionalAnalytics: {
    used: boolean;
    expectation: string | null;
    recorded: string | null;
    difference: string | null;
    threshold: string;
    meaningful: Answer;
    notSufficientAlone: true;
    evidence: string;
  };
  classification: {
    status: 'unset' | 'proposed' | 'deferred' | 'confirmed';
    proposedCurrent: string | null;
    proposedNonCurrent: string | null;
    basis: string;
    onDemandAtReportingDate: Answer;
    breachAtReportingDate: Answer;
    waiverAtReportingDate: Answer;
    clerkConfirmed: Answer;
    instalmentsWithinTwelveMonths: Answer;
    deferredReason: string;
    evidence: string;
    currentPortion: string | null;
  };
  fsComparison: {
    afsCurrent: string | null;
    afsNonCurrent: string | null;
    afsRate: string;
    afsMaturity: string;
    afsSecurity: string;
    afsCovenants: string;
    afsRelatedParty: string;
    differences: string;
    exception: string;
    clerkConclusion: string;
  };
  covenants: Covenant[];
  securityRegister: SecurityFact[];
  fx: {
    present: boolean;
    currency: string;
    foreignAmount: string | null;
    periodEndRate: string;
    rateSource: string;
    retranslationEvidence: string;
  };
  subsequentSettlement: { date: string; amount: string | null; evidence: string; vouched: Answer };
  interestAccrualToYearEnd: { recorded: string | null; evidence: string };
  isa540Considered: Answer;
  isa501Considered: Answer;
}

export interface BorrowingsPaper {
  schema: 'ledvik.borrowingsAndLoans.v1';
  kind: 'borrowings-and-loans';
  client: string;
  yearEnd: string;
  periodStart: string;
  reference: string;
  framework: Framework;
  thresholds: { percentOfPerformance: number; percentMovement: number };
  interestAllowance: string;
  accounts: BorrowingsAccount[];
  loans: Loan[];
  completeness: Record<CompletenessKey, CompletenessSource>;
  sampling: Sampling;
  registerRevisions: RegisterRevision[];
  writtenRepresentations: WrittenRepresentations;
  openItems: OpenItem[];
  procedures: ProcedureResponse[];
  conclusion: 'unset' | 'fairly-stated' | 'not-fairly-stated';
  conclusionBasis: string;
  preparerName: string;
  preparerSignedAt: string | null;
  reviewerName: string;
  reviewerSignedAt: string | null;
  blockers: string[];
}

export interface Procedure {
  id: string;
  isa: string;
  work: string;
  requiresConfirmation: boolean;
}

const procedure = (id: string, isa: string, work: string): Procedure => ({ id, isa, work, requiresConfirmation: id === 'loans-confirm' });

export const procedures: readonly Procedure[] = [
  procedure('loans-tb', 'ISA 500.6; ISA 330.20', 'Agree the loan register to the trial balance and, where a cleaned ledger is on the file, to the general ledger. Explain every difference. A reconciled trial balance is not proof that unrecorded loans do not exist.'),
  procedure('loans-completeness', 'ISA 500.6; ISA 330.20', 'Record risk-based completeness evidence from minutes, the cash book, the prior-year file and an unrecorded-liability search. Capture lender statements or advices and subsequent settlements as evidence types.'),
  procedure('loans-confirm', 'ISA 505.7; SAAPS 6', 'Record the auditor-controlled confirmation log for year-end balances. The confirmation is balance evidence, and sometimes terms if the lender offers them, not interest expense. A reply that arrived through client mail is not reliable direct external evidence. Do not send confirmations from this paper.'),
  procedure('loans-terms', 'ISA 500.6; ISA 230.8', 'Inspect the loan agreement and record principal, nominal or agreed rate, fixed or variable, the day-count convention, the repayment schedule, maturity, security, covenants and the cross-references. Do not silently use a day-count default.'),
  procedure('loans-interest', 'ISA 500.6', 'Agree interest to lender or bank documents. Optional recalculation uses the existing Loan Book engine only after the clerk names the period and day-count. Recalculation is not the required default.'),
  procedure('loans-analytics', 'ISA 520.5', 'An optional analytics check may be recorded only when it is meaningful, with an independent expectation and a threshold. Analytics alone is not sufficient for a material loan.'),
  procedure('loans-cutoff', 'ISA 330.20', 'Review repayment cut-off and subsequent settlement vouching where the data and evidence support it. Do not invent ledger movements.'),
  procedure('loans-classification', 'ISA 500.6; IFRS for SMEs s11; IAS 1.69', 'Propose the current and non-current split from contractual maturity and on-demand, breach or waiver status at the reporting date. The clerk or Ostrel must confirm the split. The paper does not make a legal conclusion.'),
  procedure('loans-related', 'ISA 550.11', "Record group, shareholder, director, trust, close-corporation or other related lenders identified by the clerk. Name matching is not sufficient. Cross-check completeness to minutes or declarations where applicable. Arm's-length, recoverability and disclosure conclusions stay with Ostrel."),
  procedure('loans-covenants', 'ISA 560; ISA 570', 'Capture covenant name or ratio, measurement date, actual versus required, and breach yes, no or unknown as facts. Inspect a waiver letter as subsequent-events evidence. Going-concern and misstatement consequences stay with Ostrel.'),
  procedure('loans-security', 'ISA 500.6', 'Cross-check the security register to bonded assets, notarial cover or suretyships and to the disclosure working paper. This is evidence, not a legal conclusion.'),
  procedure('loans-fs', 'ISA 330.20; ISA 230.8', 'The clerk compares the captured terms with the financial statements and records differences, exceptions and a conclusion. The paper does not claim automated accounting compliance.'),
  procedure('loans-disclosure', 'ISA 330.20; IFRS for SMEs s11; IFRS 7', 'Carry the captured facts into the disclosure working paper through the structured handoff. Do not re-type those facts. Section 11 versus IFRS 9 is a label from the engagement framework, not a new framework choice.'),
  procedure('loans-wr', 'ISA 580.10', 'Record a short structured fact list for written representations: completeness of loans, terms and security disclosed, covenant breaches, related-party loans, subsequent refinancing or settlement, and classification intentions. This is not a legal letter and not an automatic written-representation conclusion.'),
  procedure('loans-estimates', 'ISA 540; ISA 501', 'Record that Ostrel considered related-party recoverability or impairment and any other estimate. This paper does not run an ISA 540 or ISA 501 module.'),
];

/** The framework sentence shown on the paper, its workbook and its hand-off. */
export function frameworkWording(framework: string): string {
  if (framework === 'ifrs') {
    return 'Full IFRS. IFRS 9 measurement context and IFRS 7 disclosure labelling. The paper does not decide effective-interest measurement.';
  }
  if (framework === 'ifrsForSmes') return 'IFRS for SMEs. Section 11 basic financial instruments context. The paper does not decide measurement.';
  return 'The engagement framework is not on this paper yet.';
}

export const knownFramework = (framework: unknown): Framework =>
  framework === 'ifrs' || framework === 'ifrsForSmes' ? framework : 'unset';

/**
 * The first day of the year ending on `yearEnd` (2025-02-28 gives 2024-03-01);
 * "" when the year end is not a date.
 */
export function periodStartOf(yearEnd: string): string {
  if (!isIsoDate(yearEnd)) return '';
  return yearFirstDay(yearEnd) ?? '';
}

/** A list identity: the prefix and eight lower-case hex digits from the page's cryptographic source. */
export function newId(prefix: 'cov:' | 'sec:' | 'fu:' | 'open:' | 'rev:'): string {
  const bytes = new Uint8Array(4);
  globalThis.crypto.getRandomValues(bytes);
  return prefix + Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

const blankSource = (): CompletenessSource => ({
  inspected: 'unset', evidence: '', findings: '', preparerName: '', preparerDate: '', reviewerName: '', reviewerDate: '', result: '', conclusion: '',
});

const blankCompleteness = (): Record<CompletenessKey, CompletenessSource> =>
  Object.fromEntries(completenessSources.map(([key]) => [key, blankSource()])) as Record<CompletenessKey, CompletenessSource>;

const blankResponse = (id: string): ProcedureResponse => ({
  id, status: 'unset', reason: '', evidenceRef: '', result: '', conclusion: '', preparerName: '', preparerDate: '', reviewerName: '', reviewerDate: '',
});

export const blankCovenant = (id: string): Covenant => ({
  id, name: '', measurementDate: '', required: '', actual: '', breach: 'unset', waiverInspected: 'unset', waiverDate: '', waiverEvidence: '',
  subsequentEventsNote: '', goingConcernCrossRef: '', misstatementCrossRef: '',
});

export const blankSecurity = (id: string): SecurityFact => ({
  id, description: '', kind: 'unset', assetCrossRef: '', disclosureCrossRef: '', registerAgrees: 'unset', evidence: '',
});

export const kindForPopulation = (kind: PopulationKind): RelatedPartyKind =>
  kind === 'group' ? 'group-company' : kind === 'external' ? 'not-related' : 'unset';

/** A new loan for a register account. */
export function newLoan(account: BorrowingsAccount): Loan {
  return {
    id: `loan:${account.id}`, accountId: account.id, name: account.name.trim() !== '' ? account.name : account.code,
    lender: '', borrower: '', populationKind: account.populationKind, relatedPartyKind: kindForPopulation(account.populationKind),
    relatedPartyMinutesCrossCheck: 'unset', relatedPartyDeclarations: '',
    principal: null, nominalRate: '', rateKind: 'unset', dayCount: 'unset', accrualFrequency: 'unset', repaymentSchedule: '', maturityDate: '',
    onDemand: 'unset', securityNarrative: '', covenantsNarrative: '', crossRefs: '', assertedClosing: null, agreedClosing: null,
    rollforward: {
      opening: null, advances: null, advancesDate: '', repayments: null, repaymentsDate: '', otherMovement: null, otherMovementNote: '',
      closing: null, evidence: '',
    },
    confirmation: {
      confirmingParty: '', address: '', sentBy: '', sentDate: '', auditorReturnAddress: '', receivedDate: '', receivedDirect: 'unset',
      receivedViaClient: false, confirmedBalance: null, termsOffered: 'unset', followUps: [], nonResponse: false, alternativeProcedures: '',
      alternativeEvidence: '', state: 'unset', unresolvedDifference: '', reference: '', result: '',
    },
    interestAgreement: { lenderDocumentRef: '', recordedInterest: null, agreed: 'unset', difference: null, evidence: '' },
    optionalRecalc: {
      requested: false, periodStart: '', periodEnd: '', dayCount: 'unset', accrualFrequency: '', expected: null, recorded: null, difference: null,
      allowance: null, withinAllowance: null, effectNote: '', problem: '',
    },
    optionalAnalytics: {
      used: false, expectation: null, recorded: null, difference: null, threshold: '', meaningful: 'unset', notSufficientAlone: true, evidence: '',
    },
    classification: {
      status: 'unset', proposedCurrent: null, proposedNonCurrent: null, basis: '', onDemandAtReportingDate: 'unset', breachAtReportingDate: 'unset',
      waiverAtReportingDate: 'unset', clerkConfirmed: 'unset', instalmentsWithinTwelveMonths: 'unset', deferredReason: '', evidence: '',
      currentPortion: null,
    },
    fsComparison: {
      afsCurrent: null, afsNonCurrent: null, afsRate: '', afsMaturity: '', afsSecurity: '', afsCovenants: '', afsRelatedParty: '', differences: '',
      exception: '', clerkConclusion: '',
    },
    covenants: [],
    securityRegister: [],
    fx: { present: false, currency: '', foreignAmount: null, periodEndRate: '', rateSource: '', retranslationEvidence: '' },
    subsequentSettlement: { date: '', amount: null, evidence: '', vouched: 'unset' },
    interestAccrualToYearEnd: { recorded: null, evidence: '' },
    isa540Considered: 'unset',
    isa501Considered: 'unset',
  };
}

/** A new paper for a client, year end, preparer and framework. */
export function newPaper(client: string, yearEnd: string, preparerName: string, framework: string): BorrowingsPaper {
  return {
    schema: 'ledvik.borrowingsAndLoans.v1',
    kind: 'borrowings-and-loans',
    client,
    yearEnd,
    periodStart: periodStartOf(yearEnd),
    reference: '430.1',
    framework: knownFramework(framework),
    thresholds: { percentOfPerformance: 10, percentMovement: 10 },
    interestAllowance: '',
    accounts: [],
    loans: [],
    completeness: blankCompleteness(),
    sampling: { used: false, population: '', objective: '', rationale: '', method: '', errorProjection: '' },
    registerRevisions: [],
    writtenRepresentations: {
      completenessOfLoans: '', termsAndSecurityDisclosed: '', covenantBreaches: '', relatedPartyLoans: '', subsequentRefinancing: '',
      classificationIntentions: '',
    },
    openItems: [],
    procedures: procedures.map((p) => blankResponse(p.id)),
    conclusion: 'unset',
    conclusionBasis: '',
    preparerName,
    preparerSignedAt: null,
    reviewerSignedAt: null,
    reviewerName: '',
    blockers: [],
  };
}

type Loose = Record<string, unknown>;
const isRecord = (value: unknown): value is Loose => typeof value === 'object' && value !== null && !Array.isArray(value);

/** The defaults with every stored field laid over them, one level deep. */
function merged<T extends object>(defaults: T, stored: unknown): T {
  return isRecord(stored) ? ({ ...defaults, ...stored } as T) : defaults;
}

const listOf = <T>(stored: unknown, each: (item: unknown) => T): T[] => (Array.isArray(stored) ? stored.map(each) : []);

function normaliseLoan(stored: unknown, accounts: readonly BorrowingsAccount[]): Loan {
  const raw = isRecord(stored) ? stored : {};
  const accountId = typeof raw.accountId === 'string' ? raw.accountId : '';
  const account = accounts.find((a) => a.id === accountId) ?? {
    id: accountId, code: accountId.replace(/^tb:/, ''), name: typeof raw.name === 'string' ? raw.name : '', populationKind: 'unset' as const,
    current: null, prior: null, accountType: '',
  };
  const fresh = newLoan(account);
  const loan: Loan = { ...fresh, ...(raw as Partial<Loan>) };
  loan.rollforward = merged(fresh.rollforward, raw.rollforward);
  loan.confirmation = merged(fresh.confirmation, raw.confirmation);
  loan.confirmation.followUps = listOf(loan.confirmation.followUps, (f) => merged<FollowUp>({ id: '', date: '', note: '' }, f));
  loan.interestAgreement = merged(fresh.interestAgreement, raw.interestAgreement);
  loan.optionalRecalc = merged(fresh.optionalRecalc, raw.optionalRecalc);
  loan.optionalAnalytics = { ...merged(fresh.optionalAnalytics, raw.optionalAnalytics), notSufficientAlone: true };
  loan.classification = merged(fresh.classification, raw.classification);
  loan.fsComparison = merged(fresh.fsComparison, raw.fsComparison);
  loan.fx = merged(fresh.fx, raw.fx);
  loan.subsequentSettlement = merged(fresh.subsequentSettlement, raw.subsequentSettlement);
  loan.interestAccrualToYearEnd = merged(fresh.interestAccrualToYearEnd, raw.interestAccrualToYearEnd);
  loan.covenants = listOf(raw.covenants, (c) => merged(blankCovenant(''), c));
  loan.securityRegister = listOf(raw.securityRegister, (s) => merged(blankSecurity(''), s));
  return loan;
}

/** A stored paper with every field it may lack filled from a new paper; stored fields are kept. */
export function normalisePaper(stored: unknown): BorrowingsPaper {
  const raw = isRecord(stored) ? stored : {};
  const fresh = newPaper(
    typeof raw.client === 'string' ? raw.client : '',
    typeof raw.yearEnd === 'string' ? raw.yearEnd : '',
    typeof raw.preparerName === 'string' ? raw.preparerName : '',
    typeof raw.framework === 'string' ? raw.framework : 'unset',
  );
  const paper: BorrowingsPaper = { ...fresh, ...(raw as Partial<BorrowingsPaper>) };
  if (typeof raw.periodStart !== 'string') paper.periodStart = fresh.periodStart;
  if (typeof raw.interestAllowance !== 'string') paper.interestAllowance = '';
  paper.thresholds = merged(fresh.thresholds, raw.thresholds);
  paper.accounts = listOf(raw.accounts, (a) =>
    merged<BorrowingsAccount>({ id: '', code: '', name: '', populationKind: 'unset', current: null, prior: null, accountType: '' }, a),
  );
  const completeness = isRecord(raw.completeness) ? raw.completeness : {};
  paper.completeness = Object.fromEntries(
    completenessSources.map(([key]) => [key, merged(blankSource(), completeness[key])]),
  ) as Record<CompletenessKey, CompletenessSource>;
  paper.sampling = merged(fresh.sampling, raw.sampling);
  paper.registerRevisions = listOf(raw.registerRevisions, (r) =>
    merged<RegisterRevision>({ id: '', at: '', by: '', reason: '', action: 'create', summary: '' }, r),
  );
  paper.writtenRepresentations = merged(fresh.writtenRepresentations, raw.writtenRepresentations);
  paper.openItems = listOf(raw.openItems, (o) =>
    merged<OpenItem>({ id: '', loanId: null, kind: 'exception', description: '', amount: null, evidence: '', status: 'open' }, o),
  );
  const storedResponses = listOf(raw.procedures, (p) => merged(blankResponse(''), p));
  paper.procedures = [
    ...procedures.map((p) => storedResponses.find((r) => r.id === p.id) ?? blankResponse(p.id)),
    ...storedResponses.filter((r) => !procedures.some((p) => p.id === r.id)),
  ];
  paper.loans = listOf(raw.loans, (l) => normaliseLoan(l, paper.accounts));
  paper.blockers = Array.isArray(raw.blockers) ? raw.blockers.filter((b): b is string => typeof b === 'string') : [];
  return paper;
}

/** Whether a loan has terms the clerk captured: a lender, a maturity date or a confirmation reference. */
export const hasCapturedTerms = (loan: Loan): boolean =>
  loan.lender.trim() !== '' || loan.maturityDate.trim() !== '' || loan.confirmation.reference.trim() !== '';

