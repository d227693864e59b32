// The section records of the opening-balance setup paper, in the shape the
// native side writes them in its replies (members in declaration order; the
// text-keyed maps in no fixed order) and reads them back from the page.
//
// A member marked optional (`?`) is left out when it has no value; a member
// typed `| null` is always written, as null when it has no value. Amounts are
// exact decimal texts, never numbers; revisions are whole numbers.

// ---- Mapping ------------------------------------------------------------------

// The mapping's records live beside the mapping's rules in the shared engine.
export type { MappingEvent, MappingGroup, MappingPaper } from '@ledvik/ui-shared/opening-balance';

// ---- Movement review ------------------------------------------------------------

/** The decision on one movement candidate. */
export interface MovementDecision {
  candidateId: string;
  groupIds: string[];
  /** "confirmed", "rejected" or "unconfirmed". */
  status: string;
  /** "reclassification" or "auditAdjustment"; null when none (may be left out when sent). */
  treatment: string | null;
  note: string;
  revision: number;
}

export interface MovementEvent {
  revision: number;
  /** "confirm", "reject" or "unconfirm". */
  action: string;
  decision: MovementDecision;
}

/** The value of `movement` and of each entry of `movementHistory`. */
export interface MovementPaper {
  methodVersion: string;
  revision: number;
  binding: string;
  decisions: MovementDecision[];
  events: MovementEvent[];
}

// ---- Explanation ----------------------------------------------------------------

/** One explained comparison line of a decision. */
export interface ExplanationMember {
  key: string;
  auditedRowIds: string[];
  clientRowIds: string[];
  difference: string;
  /** The signed portion the explanation takes; left out for the whole difference. */
  allocated?: string;
  incomeStatement: boolean;
}

export interface AllocationEvidence {
  reference: string;
  reviewedBy: string;
  reviewedOn: string;
}

export interface ExplanationDecision {
  id: string;
  /** "reclassification" or "priorYearAdjustment". */
  kind: string;
  /** "suggested" or "auditorSelected". */
  origin: string;
  /** "confirmed", "rejected", "unconfirmed" or "draft". */
  status: string;
  members: ExplanationMember[];
  note: string;
  reference: string;
  revision: number;
  evidence?: AllocationEvidence;
  /** A draft's typed amounts by member key (an empty map is kept). */
  draftAmounts?: Record<string, string>;
  needsEvidence?: boolean;
}

export interface ExplanationEvent {
  revision: number;
  /** "confirm", "reject", "unconfirm", "draft" or "discard". */
  action: string;
  decision: ExplanationDecision;
}

/** The value of `explanation` and of each entry of `explanationHistory`. */
export interface ExplanationPaper {
  methodVersion: string;
  revision: number;
  priorBinding: string;
  clientBinding: string;
  decisions: ExplanationDecision[];
  events: ExplanationEvent[];
}

// ---- Procedure paper ------------------------------------------------------------

export interface ProcedureResponse {
  id: string;
  /** "applicable", "notApplicable" or "undetermined". */
  applicability: string;
  applicabilityReason: string;
  /** "notStarted", "performed", "exception" or "notApplicable". */
  status: string;
  evidenceRefs: string[];
  note: string;
  preparer: string;
  preparedOn: string;
  reviewer: string;
  reviewedOn: string;
  reviewExtent: string;
  /** Null until the response is confirmed (may be left out when sent). */
  confirmationKey: string | null;
}

export interface AdditionalProcedure {
  action: string;
  response: ProcedureResponse;
}

export interface ProcedureConclusion {
  /** "draft", "confirmedNoExceptions" or "confirmedWithExceptions". */
  status: string;
  text: string;
  evidenceSufficient: boolean;
  actor: string;
  date: string;
  /** Null in a draft (may be left out when sent). */
  confirmationKey: string | null;
}

/** The value of `procedure` and of each entry of `procedureHistory`. */
export interface ProcedurePaper {
  methodVersion: string;
  approvalState: string;
  revision: number;
  /** Procedure identifier ("M01" to "M26") to its response. */
  responses: Record<string, ProcedureResponse>;
  /** Always written, [] when empty (may be left out when sent). */
  additional: AdditionalProcedure[];
  conclusion: ProcedureConclusion;
}

// ---- Closing paper --------------------------------------------------------------

export interface ProfitPortion {
  amount: string;
  evidence: string;
}

export interface ProfitOwnership {
  summaryRowId: string;
  detailRowIds: string[];
  evidence: string;
}

export interface ReportOnly {
  amount: string;
  period: string;
  reference: string;
  rationale: string;
  assuranceStatus: string;
  approved: boolean;
}

/** The basis review of one source. */
export interface BasisReview {
  /** Row id to its profit portion; left out when empty. */
  profitPortions?: Record<string, ProfitPortion>;
  /** Left out when empty. */
  profitOwnership?: ProfitOwnership[];
  /** Row id to its class; left out when empty. */
  accountClasses?: Record<string, string>;
  sourceBinding: string;
  period: string;
  scope: string;
  representation: string;
  basis: string;
  retainedRowIds: string[];
  profitRowIds: string[];
  equityRowIds: string[];
  /** Row id to its evidence; always written, {} when empty. */
  equityEvidence: Record<string, string>;
  coverageConfirmed: boolean;
  evidence: string;
  actor: string;
  reviewedOn: string;
  confirmed: boolean;
  reportOnly: ReportOnly | null;
}

export interface AfsInput {
  magnitude: string;
  /** "credit" or "debit". */
  polarity: string;
  /** "whole" or "thousands". */
  units: string;
  /** "whole" or "cents". */
  precision: string;
  currency: string;
  period: string;
  version: string;
  reference: string;
  /** Always written (false when left out when sent). */
  versionConfirmed: boolean;
}

export interface ManualProfit {
  amount: string;
  period: string;
  reference: string;
}

/** The value of `closing` and of each entry of `closingHistory`. */
export interface ClosingPaper {
  methodVersion: string;
  revision: number;
  priorReview: BasisReview;
  clientReview: BasisReview;
  afs: AfsInput;
  manualProfit: ManualProfit | null;
  note: string;
  confirmationKey: string | null;
  confirmedBy: string;
  confirmedOn: string;
}

// ---- Journal reviews ------------------------------------------------------------

export interface Destination {
  sourceBinding: string;
  rowId: string;
  evidence: string;
  reviewedBy: string;
  reviewedOn: string;
}

export interface Processed {
  id: string;
  amount: string;
  evidence: string;
}

export interface Portion {
  supported: string;
  processed: Processed[];
  remaining: string;
}

export interface Split {
  id: string;
  partId: string;
  evidence: string;
  /** Member key to the whole origin's supported total. */
  supportedTotals: Record<string, string>;
}

export interface Adjustment {
  split?: Split;
  priorJournalId: string;
  evidence: string;
  reviewedBy: string;
  reviewedOn: string;
  /** Member key to its portion (may be empty). */
  portions: Record<string, Portion>;
}

/** The review of one proposed journal. */
export interface JournalReview {
  /** 1 when the review was edited at twelve-decimal precision; left out when none. */
  precisionVersion?: number;
  priorBinding?: string;
  explanationKey?: string;
  retainedDestination: Destination | null;
  /** Line key to its destination; left out when empty. */
  destinations?: Record<string, Destination>;
  adjustment: Adjustment | null;
  currency: string;
  /** "whole", "thousands" or "unknown". */
  units: string;
  basisEvidence: string;
}

/** The value of `journalReviews`: explanation decision id to its review. */
export type JournalReviews = Record<string, JournalReview>;
