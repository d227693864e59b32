// The capital and reserves paper as one JSON document: share capital, share
// premium, other reserves and retained income with their movements, the
// shareholders, the Companies Act answers, the equity evidence, the work
// programme and the sign-off. Every amount and count is text as typed; an
// empty text is "not entered" and never zero.

import type { FilePaperOpening } from '../shared/filePaperApi';
import type { Thresholds } from '../shared/movement';

export const capitalSchema = 'ledvik.capitalAndReserves.v1';
export const capitalKind = 'capital-and-reserves';

export type Feed = 'shareCapital' | 'sharePremium' | 'otherReserves' | 'retained';
export type NoneRecorded = 'unset' | 'none' | 'recorded';
export type YesNo = 'unset' | 'yes' | 'no';
export type NoYes = 'unset' | 'no' | 'yes';
export type Consideration = 'unset' | 'recorded-for-ostrel' | 'no-indication';
export type ProcedureStatus = 'unset' | 'done' | 'not-applicable';

export interface SelectedAccount {
  id: string;
  code: string;
  name: string;
  feed: Feed;
  current: string | null;
  prior: string | null;
  accountType?: string;
}

export interface LineNote {
  explanation: string;
  evidence: string;
}

export interface Shareholder {
  id: string;
  name: string;
  shares: string;
  director: YesNo;
  evidence: string;
}

export interface Reserve {
  id: string;
  name: string;
  kind: 'unset' | 'revaluation' | 'translation' | 'other';
  current: string;
  prior: string;
  movementEvidence: string;
  transferToRetained: string;
  transferRoute: 'unset' | 'direct-to-retained-earnings' | 'through-profit-or-loss';
  transferEvidence: string;
}

export interface DividendRow {
  id: string;
  shareholder: string;
  cashDividend: string;
  declarationEvidence: string;
  exemptionOrTreaty: 'unset' | 'none' | 'exempt' | 'treaty';
  treatyRatePercent: string;
  inSpecie: NoYes;
  inSpecieNote: string;
}

export interface SolvencyRecord {
  assetsFairValue: string;
  liabilitiesFairValue: string;
  liquidity: 'unset' | 'appears-able' | 'does-not-appear-able' | 'marginal';
  liquidityEvidence: string;
  clerkConclusion: 'unset' | 'satisfied' | 'not-satisfied' | 'not-concluded';
  clerkBasis: string;
  goingConcernCrossRef: string;
}

export interface DividendRecord {
  boardResolutionEvidence: string;
  acknowledgementDate: string;
  completionDate: string;
  freshAcknowledgementEvidence: string;
  postYearEnd: NoYes;
  postYearEndPresentation: string;
  dtrReturnName: string;
  dtrDeadlineNote: string;
  dtrOstrelConfirmation: string;
  dtrReturnEvidence: string;
  sarsPaymentEvidence: string;
  rows: DividendRow[];
  solvency: SolvencyRecord;
}

export interface CrossBorderItem {
  id: string;
  description: string;
  kind: 'unset' | 'loan' | 'interest' | 'royalty' | 'dividend' | 'service' | 'other';
  counterparty: string;
  residenceEvidence: string;
  declarationEvidence: string;
  treatyRatePercent: string;
  approval: 'unset' | 'finsurv' | 'authorised-dealer' | 'not-seen' | 'not-a-loan';
  approvalEvidence: string;
  approvalConditions: string;
  reportingEvidence: string;
  recoverabilityNote: string;
  breachConsidered: Consideration;
  riConsidered: Consideration;
}

export interface CommitteeYear {
  year: string;
  status: 'unset' | 'entered' | 'not-available';
  employees: string;
  thirdPartyLiability: string;
  turnover: string;
  beneficialInterests: string;
}

export interface CommitteeRecord {
  listedPublic: NoYes;
  stateOwned: NoYes;
  years: CommitteeYear[];
  subsidiaryExemptionEvidence: string;
  tribunalExemptionEvidence: string;
  compositionEvidence: string;
  appointmentEvidence: string;
  annualReportEvidence: string;
  clerkConclusion: 'unset' | 'required' | 'not-required' | 'exempt' | 'not-concluded';
}

export interface EquityWork {
  preferenceClass: 'unset' | 'equity' | 'liability' | 'not-applicable';
  preferenceEvidence: string;
  framework: 'unset' | 'ifrs-for-smes' | 'full-ifrs';
  frameworkEvidence: string;
  reserves: Reserve[];
  retainedDirectJournalEvidence: string;
  restatement: NoneRecorded;
  restatementEvidence: string;
  dividend: DividendRecord;
  crossBorder: NoneRecorded;
  crossBorderItems: CrossBorderItem[];
  sec: CommitteeRecord;
  statementTotal: string;
  statementEvidence: string;
  isa250Breach: string;
  isa250Ri: Consideration;
  isa260Evidence: string;
  isa265Evidence: string;
  isa580Evidence: string;
}

export interface CapitalProcedure {
  id: string;
  status: ProcedureStatus;
  reason: string;
  evidenceRef: string;
}

export type LeadLineId = 'share-capital' | 'share-premium' | 'other-reserves' | 'retained-income' | 'total-equity';

export interface CapitalPaper {
  schema: typeof capitalSchema;
  kind: typeof capitalKind;
  client: string;
  yearEnd: string;
  reference: string;
  thresholds: Thresholds;
  selectedAccounts: SelectedAccount[];
  authorisedShares: string;
  issuedShares: string;
  parValue: string;
  shareCapitalCurrent: string;
  shareCapitalPrior: string;
  issues: string;
  buybacks: string;
  sharePremiumCurrent: string;
  sharePremiumPrior: string;
  otherReservesCurrent: string;
  otherReservesPrior: string;
  retainedOpening: string;
  profit: string;
  dividends: string;
  retainedClosing: string;
  retainedPrior: string;
  notes: Partial<Record<LeadLineId, LineNote>>;
  shareholders: Shareholder[];
  moiAuthorised: string;
  moiEvidence: string;
  moiDifference: string;
  registerIssued: string;
  registerEvidence: string;
  registerDifference: string;
  issuesCheck: NoneRecorded;
  buybackCheck: NoneRecorded;
  distribution: NoneRecorded;
  resolutions: NoneRecorded;
  issuesEvidence: string;
  buybackEvidence: string;
  solvency: YesNo;
  solvencyEvidence: string;
  solvencyBasis: string;
  resolutionEvidence: string;
  resolutionFinding: string;
  directorsEligible: YesNo;
  directorsEvidence: string;
  interestsDeclared: YesNo;
  interestsEvidence: string;
  equityWork: EquityWork;
  procedures: CapitalProcedure[];
  conclusion: 'unset' | 'fairly-stated' | 'not-fairly-stated';
  conclusionBasis: string;
  preparerName: string;
  preparerSignedAt: string | null;
  reviewerSignedAt: string | null;
  reviewerName: string;
  blockers: string[];
}

/** A work-programme entry: its standard reference, its text and the movement that bars "not applicable". */
export interface CapitalProgrammeEntry {
  id: string;
  reference: string;
  procedure: string;
  movement?: 'issue' | 'buyback' | 'dividend';
}

export const capitalProgramme: readonly CapitalProgrammeEntry[] = [
  { id: 'capital-tb', reference: 'ISA 330.20; ISA 330.30', procedure: 'Agree the equity amounts to the trial balance, the general ledger and the securities register, and record any difference.' },
  { id: 'capital-ipe', reference: 'ISA 500.9', procedure: 'Record the evidence that the share register, the MOI extract and the equity lead are accurate and complete enough for this work.' },
  { id: 'capital-population', reference: 'ISA 500.9', procedure: 'Record how the population for any equity selections was checked as complete before items were selected.' },
  { id: 'capital-schedule', reference: 'ISA 330.30; IAS 32.15', procedure: 'Record the authorised and issued capital, the holders, and whether each instrument is equity. The paper does not classify the instrument.' },
  { id: 'capital-moi', reference: 'ISA 330.30; Companies Act 2008 s36', procedure: 'Agree the authorised shares to the memorandum of incorporation. A difference is explained. The paper does not decide that the MOI was complied with.' },
  { id: 'capital-register', reference: 'ISA 330.30; Companies Act 2008 s50', procedure: 'Agree the issued shares to the securities register. A difference is explained.' },
  { id: 'capital-issues', reference: 'ISA 330.30; Companies Act 2008 s38 to s40', procedure: 'If shares were issued, record the consideration and the authorisation. If none were issued, record that, with the evidence.', movement: 'issue' },
  { id: 'capital-buybacks', reference: 'ISA 330.30; Companies Act 2008 s48', procedure: 'If shares were bought back, record the authorisation and the solvency evidence used for that acquisition. If none were bought back, record that, with the evidence.', movement: 'buyback' },
  { id: 'capital-distribution', reference: 'ISA 330.30; Companies Act 2008 s4 and s46', procedure: 'If a distribution was made, record the solvency and liquidity test and the evidence. If none was made, record that, with the evidence. The paper does not perform the test.', movement: 'dividend' },
  { id: 'capital-resolutions', reference: 'ISA 330.30; Companies Act 2008 s65 and s73', procedure: 'Record the board and shareholder resolutions for any issue, buyback or distribution. Directors also being shareholders does not, by itself, stand in for a shareholder resolution.' },
  { id: 'capital-directors', reference: 'ISA 330.30; Companies Act 2008 s69 and s75', procedure: 'Record the check that no director is ineligible, and that personal financial interests were declared. The paper does not decide eligibility.' },
  { id: 'capital-sec', reference: 'ISA 330.30; Companies Act 2008 s72', procedure: 'Record the social and ethics committee obligation: composition, appointment, the annual report, or the exemption evidence. The paper does not decide whether the Companies Act duty is met.' },
  { id: 'capital-journals', reference: 'ISA 330.30', procedure: 'Record any material or unusual journal that affects equity: the reason, the evidence and the measurement basis.' },
  { id: 'capital-disclosure', reference: 'ISA 330.30; IAS 1.79', procedure: 'Record the disclosure check for share capital, reserves and the movements in equity.' },
  { id: 'capital-isa-500', reference: 'ISA 500', procedure: 'Record the evidence for each of the three leads: share capital, each reserve, and retained earnings. The statement of changes in equity tie-out is not that evidence.' },
  { id: 'capital-isa-505', reference: 'ISA 505', procedure: 'Record whether a confirmation was requested from the company secretary or a shareholder, and the reply. This is optional.' },
  { id: 'capital-isa-540', reference: 'ISA 540', procedure: 'Where a reserve is measured at fair value, record the estimate evidence. The paper does not value the reserve.' },
  { id: 'capital-isa-550', reference: 'ISA 550', procedure: "Record the directors' interests and any related party share or distribution transaction, and the evidence." },
  { id: 'capital-isa-250', reference: 'ISA 250', procedure: 'Record the consideration of laws and regulations, including a possible reportable irregularity. The paper does not decide one.' },
  { id: 'capital-isa-260', reference: 'ISA 260; ISA 265', procedure: 'Record what was communicated to those charged with governance about equity, distributions and control deficiencies.' },
  { id: 'capital-isa-580', reference: 'ISA 580', procedure: 'Record the written representation on resolutions, share movements, distributions and the solvency and liquidity test.' },
  { id: 'capital-isa-700', reference: 'ISA 700', procedure: 'Record the disclosure of share capital, reserves, dividends and the statement of changes in equity against the financial statements.' },
];

export const committeeYearNames = ['Year 1', 'Year 2', 'Year 3', 'Year 4', 'Year 5'] as const;

export function newCommitteeYear(year: string): CommitteeYear {
  return { year, status: 'unset', employees: '', thirdPartyLiability: '', turnover: '', beneficialInterests: '' };
}

export function newEquityWork(): EquityWork {
  return {
    preferenceClass: 'unset',
    preferenceEvidence: '',
    framework: 'unset',
    frameworkEvidence: '',
    reserves: [],
    retainedDirectJournalEvidence: '',
    restatement: 'unset',
    restatementEvidence: '',
    dividend: {
      boardResolutionEvidence: '',
      acknowledgementDate: '',
      completionDate: '',
      freshAcknowledgementEvidence: '',
      postYearEnd: 'unset',
      postYearEndPresentation: '',
      dtrReturnName: '',
      dtrDeadlineNote: '',
      dtrOstrelConfirmation: '',
      dtrReturnEvidence: '',
      sarsPaymentEvidence: '',
      rows: [],
      solvency: {
        assetsFairValue: '',
        liabilitiesFairValue: '',
        liquidity: 'unset',
        liquidityEvidence: '',
        clerkConclusion: 'unset',
        clerkBasis: '',
        goingConcernCrossRef: '',
      },
    },
    crossBorder: 'unset',
    crossBorderItems: [],
    sec: {
      listedPublic: 'unset',
      stateOwned: 'unset',
      years: committeeYearNames.map(newCommitteeYear),
      subsidiaryExemptionEvidence: '',
      tribunalExemptionEvidence: '',
      compositionEvidence: '',
      appointmentEvidence: '',
      annualReportEvidence: '',
      clerkConclusion: 'unset',
    },
    statementTotal: '',
    statementEvidence: '',
    isa250Breach: '',
    isa250Ri: 'unset',
    isa260Evidence: '',
    isa265Evidence: '',
    isa580Evidence: '',
  };
}

/** A new paper for the opening's client, year end and preparer. */
export function newCapitalPaper(opening: Pick<FilePaperOpening, 'clientName' | 'yearEnd' | 'preparerName'>): CapitalPaper {
  return {
    schema: capitalSchema,
    kind: capitalKind,
    client: opening.clientName,
    yearEnd: opening.yearEnd,
    reference: '805.1',
    thresholds: { percentOfPerformance: 10, percentMovement: 10 },
    selectedAccounts: [],
    authorisedShares: '',
    issuedShares: '',
    parValue: '',
    shareCapitalCurrent: '',
    shareCapitalPrior: '',
    issues: '',
    buybacks: '',
    sharePremiumCurrent: '',
    sharePremiumPrior: '',
    otherReservesCurrent: '',
    otherReservesPrior: '',
    retainedOpening: '',
    profit: '',
    dividends: '',
    retainedClosing: '',
    retainedPrior: '',
    notes: {},
    shareholders: [],
    moiAuthorised: '',
    moiEvidence: '',
    moiDifference: '',
    registerIssued: '',
    registerEvidence: '',
    registerDifference: '',
    issuesCheck: 'unset',
    buybackCheck: 'unset',
    distribution: 'unset',
    resolutions: 'unset',
    issuesEvidence: '',
    buybackEvidence: '',
    solvency: 'unset',
    solvencyEvidence: '',
    solvencyBasis: '',
    resolutionEvidence: '',
    resolutionFinding: '',
    directorsEligible: 'unset',
    directorsEvidence: '',
    interestsDeclared: 'unset',
    interestsEvidence: '',
    equityWork: newEquityWork(),
    procedures: capitalProgramme.map((entry) => ({ id: entry.id, status: 'unset', reason: '', evidenceRef: '' })),
    conclusion: 'unset',
    conclusionBasis: '',
    preparerName: opening.preparerName,
    preparerSignedAt: null,
    reviewerSignedAt: null,
    reviewerName: '',
    blockers: [],
  };
}

/**
 * A stored paper as the screens work on it: a paper saved without its
 * selected accounts has none, and any other record it lacks reads as a new
 * paper's (nothing stored is dropped or changed).
 */
export function storedCapitalPaper(stored: unknown): CapitalPaper {
  const paper = stored as Partial<CapitalPaper>;
  const fresh = newCapitalPaper({ clientName: paper.client ?? '', yearEnd: paper.yearEnd ?? '', preparerName: paper.preparerName ?? '' });
  const work: Partial<EquityWork> = paper.equityWork ?? {};
  const dividend: Partial<DividendRecord> = work.dividend ?? {};
  return {
    ...fresh,
    ...paper,
    selectedAccounts: Array.isArray(paper.selectedAccounts) ? paper.selectedAccounts : [],
    equityWork: {
      ...fresh.equityWork,
      ...work,
      dividend: { ...fresh.equityWork.dividend, ...dividend, solvency: { ...fresh.equityWork.dividend.solvency, ...(dividend.solvency ?? {}) } },
      sec: { ...fresh.equityWork.sec, ...(work.sec ?? {}) },
    },
  } as CapitalPaper;
}

/** The paper holds a share capital, share premium, other reserves or retained closing amount. */
export function capitalHasAmounts(paper: CapitalPaper): boolean {
  return [paper.shareCapitalCurrent, paper.sharePremiumCurrent, paper.otherReservesCurrent, paper.retainedClosing].some((t) => t.trim() !== '');
}

/** The allocation shows by itself while the paper has no share capital, no retained closing and no selected accounts. */
export function needsAllocation(paper: CapitalPaper): boolean {
  return paper.shareCapitalCurrent.trim() === '' && paper.retainedClosing.trim() === '' && paper.selectedAccounts.length === 0;
}
