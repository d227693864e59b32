// The tax workbook document: everything the preparer enters for one company
// and one year of assessment, as the native core stores it unchanged in the
// workbook file. Stored figures may be numbers or texts (read them with
// readAmount); keys this version does not know are kept and saved again.

/** A stored figure: rand or percent, as entered (a text is read by readAmount). */
export type Amount = number | string;

export type RecognitionOption = 'full' | 'partial' | 'none' | 'review_required';

/** One row of the permanent or temporary differences. */
export interface AdjustmentLine {
  id: string;
  description: string;
  amount: Amount;
  group: string;
  subcategory: string;
  actReference: string;
  treatment: string;
  direction: string;
  reason: string;
  notes: string;
  isCustom: boolean;
  optionLabel: string;
  calcOutputType: string;
  generatedCalcLines: string[];
  amountSign: 1 | -1;
  movementGroupId: string;
  generatedIndex: 0 | 1;
  deferredLinkKey: string;
  [key: string]: unknown;
}

export interface AssessedLossDeferredTaxInputs {
  recognitionOption?: RecognitionOption | string;
  openingRecognitionOption?: RecognitionOption | string;
  recognisedAssessedLossAmount?: Amount;
  recognisedDta?: Amount;
  unrecognisedAssessedLossAmount?: Amount;
  unrecognisedDta?: Amount;
  openingRecognisedAssessedLossAmount?: Amount;
  openingRecognisedDta?: Amount;
  openingUnrecognisedAssessedLossAmount?: Amount;
  openingUnrecognisedDta?: Amount;
  reconEffectOfUnrecognisedDta?: Amount;
  preparerNote?: string;
  openingAssessedLossPerPriorYearAfs?: Amount | null;
  openingTaxRate?: Amount | null;
  [key: string]: unknown;
}

/** A worksheet's stored inputs: named figures, flags and choices. */
export type WorksheetInputs = Record<string, unknown>;

export interface CurrentTaxInputs {
  accountingProfit: Amount;
  assessedLossBroughtForward: Amount;
  assessedLossLimitBase?: 'pre_donation' | 'post_donation';
  assessedLossDeferredTax: AssessedLossDeferredTaxInputs;
  permanentDifferences: AdjustmentLine[];
  temporaryDifferences: AdjustmentLine[];
  cgt: WorksheetInputs;
  donations?: WorksheetInputs;
  doubtfulDebts: WorksheetInputs;
  capitalDevelopment: WorksheetInputs & { farmingLimit?: WorksheetInputs };
  s6quat: WorksheetInputs;
  taxBalance: Record<string, Amount>;
  disposalCgtExplainerSeen?: boolean;
  [key: string]: unknown;
}

/** A row of the deferred tax schedule (measured or balance-only). */
export interface ScheduleRow {
  id: string;
  description?: string;
  deferredLinkKey?: string;
  inputMode?: 'measured' | 'manual';
  itemKind?: 'asset' | 'liability';
  position?: 'asset' | 'liability' | 'nil';
  openingCarryingAmount?: Amount | null;
  openingTaxBase?: Amount | null;
  closingCarryingAmount?: Amount | null;
  closingTaxBase?: Amount | null;
  openingBalance?: Amount;
  closingBalance?: Amount;
  movement?: Amount;
  taxRate?: Amount | null;
  autoPulled?: boolean;
  [key: string]: unknown;
}

/** An older deferred tax item: read only by the OCI check, emptied by the roll. */
export interface DeferredTaxItem {
  id: string;
  description: string;
  carryingAmount: Amount;
  taxBase: Amount;
  taxRate: Amount | null;
  priorCarryingAmount: Amount;
  priorTaxBase: Amount;
  priorTaxRate: Amount | null;
  openingDeferredTax: Amount;
  priorFsConfirmed: boolean;
  group: string;
  source: 'P/L' | 'OCI';
  deferredLinkKey: string;
  [key: string]: unknown;
}

export interface PriorYearReviewRow {
  id: string;
  item?: string;
  priorPerSchedule?: Amount;
  priorPerFS?: Amount;
  source?: string;
  [key: string]: unknown;
}

export interface DeferredTaxInputs {
  items: DeferredTaxItem[];
  schedule: ScheduleRow[];
  priorYearReview: PriorYearReviewRow[];
  [key: string]: unknown;
}

export interface PreparerItem {
  id: string;
  label: string;
  reason: string;
  amount: Amount;
  [key: string]: unknown;
}

export interface TaxRules {
  assessedLossFixedThreshold?: Amount;
  assessedLossPercentageLimit?: Amount;
  declarationAccepted?: boolean;
  declarationAcceptedAt?: string;
  [key: string]: unknown;
}

export interface ReviewAcceptance {
  id: string;
  fingerprint: string;
  acceptedAt: string;
  acceptedBy?: string;
  reason?: string;
}

export interface TaxWorkbookDocument {
  disclaimerAccepted: boolean;
  setupComplete: boolean;
  companyName: string;
  responsiblePerson: string;
  financialYearEnd: string;
  taxRate: Amount;
  priorYearTaxRate?: Amount | null;
  taxRules?: TaxRules;
  currentPage: string;
  currentTax: CurrentTaxInputs;
  deferredTax: DeferredTaxInputs;
  reconciliation: { preparerItems: PreparerItem[] };
  reviewAcceptances?: ReviewAcceptance[];
  [key: string]: unknown;
}
