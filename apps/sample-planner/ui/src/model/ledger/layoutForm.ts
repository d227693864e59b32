// The hand layout of a general-ledger sheet: the form the auditor fills in
// (starting from the reader's proposal), the checks of what was typed, and
// the import request it becomes. Column numbers are typed as Excel shows them
// (A = 1) and sent zero-based. Every refusal is an Error whose message is the
// sentence to show; nothing here calls a command.

import type { JsonObject } from '../../records';

export type AccountMode = 'columns' | 'section_headers';
export type AmountMode = 'debit_credit' | 'signed' | 'amount_and_indicator';
export type PositiveSide = 'debit_positive' | 'credit_positive';
export type SamplingUnit = 'line' | 'journal' | 'document' | 'custom';
export type DateConvention = 'auto_safe' | 'day_month_year' | 'month_day_year' | 'iso_only';
export type RequiredDateField = '' | 'transaction' | 'posting' | 'document';
export type OutsideRangeAction = 'review' | 'structural_exclude';

export interface LayoutForm {
  sheetName: string;
  headerRow: string;
  accountAssignment: AccountMode;
  runningBalanceColumn: string;
  samplingUnit: SamplingUnit;
  amountMode: AmountMode;
  sign: PositiveSide;
  debitColumn: string;
  creditColumn: string;
  amountColumn: string;
  indicatorColumn: string;
  debitIndicators: string;
  creditIndicators: string;
  transactionDateColumn: string;
  postingDateColumn: string;
  documentDateColumn: string;
  journalColumn: string;
  documentColumn: string;
  descriptionColumn: string;
  accountColumn: string;
  accountNameColumn: string;
  counterpartyColumn: string;
  counterpartyCodeColumn: string;
  preparerColumn: string;
  sourceTypeColumn: string;
  customGroupColumn: string;
  customRiskColumns: string;
  dateConvention: DateConvention;
  requiredDateField: RequiredDateField;
  dateFrom: string;
  dateTo: string;
  outsideDateRangeAction: OutsideRangeAction;
  decimalSeparator: '.' | ',';
  thousandsSeparator: string;
  currencies: string;
  requireDescriptionOrReference: boolean;
}

export const defaultLayoutForm: LayoutForm = {
  sheetName: '',
  headerRow: '1',
  accountAssignment: 'columns',
  runningBalanceColumn: '',
  samplingUnit: 'line',
  amountMode: 'debit_credit',
  sign: 'debit_positive',
  debitColumn: '',
  creditColumn: '',
  amountColumn: '',
  indicatorColumn: '',
  debitIndicators: 'D,Debit',
  creditIndicators: 'C,Credit',
  transactionDateColumn: '',
  postingDateColumn: '',
  documentDateColumn: '',
  journalColumn: '',
  documentColumn: '',
  descriptionColumn: '',
  accountColumn: '',
  accountNameColumn: '',
  counterpartyColumn: '',
  counterpartyCodeColumn: '',
  preparerColumn: '',
  sourceTypeColumn: '',
  customGroupColumn: '',
  customRiskColumns: '',
  dateConvention: 'auto_safe',
  requiredDateField: 'transaction',
  dateFrom: '',
  dateTo: '',
  outsideDateRangeAction: 'review',
  decimalSeparator: '.',
  thousandsSeparator: ',',
  currencies: 'ZAR,R',
  requireDescriptionOrReference: true,
};

/** The typed value as a whole number from 1 to 2^53 − 1, or the label's refusal. */
export function parseWholeNumber(text: string, label: string): number {
  const trimmed = text.trim();
  const value = trimmed === '' ? Number.NaN : Number(trimmed);
  if (!Number.isSafeInteger(value) || value < 1) throw new Error(`${label} must be a whole number of at least 1.`);
  return value;
}

/** A typed column (A = 1) as a zero-based column; blank and optional gives null. */
export function parseColumnNumber(text: string, label: string, required: boolean): number | null {
  if (!required && text.trim() === '') return null;
  return parseWholeNumber(text, `${label} column`) - 1;
}

/** Comma-separated entries, trimmed, without blanks or repeats (the first kept). */
export function splitList(text: string): string[] {
  const out: string[] = [];
  for (const part of text.split(',')) {
    const entry = part.trim();
    if (entry !== '' && !out.includes(entry)) out.push(entry);
  }
  return out;
}

export function blankToNone(text: string): string | null {
  const trimmed = text.trim();
  return trimmed === '' ? null : trimmed;
}

/** "approval:11, channel:12" as {approval: 10, channel: 11}. */
export function parseCustomRiskColumns(text: string): Record<string, number> {
  const out: Record<string, number> = {};
  for (const part of text.split(',')) {
    const entry = part.trim();
    if (entry === '') continue;
    const colon = entry.lastIndexOf(':');
    if (colon <= 0 || colon === entry.length - 1) {
      throw new Error(`Custom risk mapping '${entry}' must use the format stable name:column number.`);
    }
    const name = entry.slice(0, colon).trim();
    if (name === '') throw new Error('Every custom risk mapping requires a stable name.');
    if (Object.prototype.hasOwnProperty.call(out, name)) throw new Error(`Custom risk mapping name '${name}' is duplicated.`);
    out[name] = parseWholeNumber(entry.slice(colon + 1).trim(), `Custom risk '${name}' column`) - 1;
  }
  return out;
}

/** A JSON object (not an array, not null). */
export const isObject = (value: unknown): value is JsonObject => typeof value === 'object' && value !== null && !Array.isArray(value);

type ColumnMember =
  | 'transactionDateColumn'
  | 'descriptionColumn'
  | 'documentColumn'
  | 'journalColumn'
  | 'accountColumn'
  | 'accountNameColumn'
  | 'counterpartyColumn'
  | 'sourceTypeColumn'
  | 'runningBalanceColumn';

/** Which proposal column fills which form member. */
const proposalColumns: [string, ColumnMember][] = [
  ['date', 'transactionDateColumn'],
  ['description', 'descriptionColumn'],
  ['reference', 'documentColumn'],
  ['journal_number', 'journalColumn'],
  ['account_code', 'accountColumn'],
  ['account_name', 'accountNameColumn'],
  ['counterparty', 'counterpartyColumn'],
  ['source_type', 'sourceTypeColumn'],
  ['running_balance', 'runningBalanceColumn'],
];

const shownColumn = (value: unknown): string => (typeof value === 'number' && Number.isInteger(value) ? String(value + 1) : '');
const positiveSide = (value: unknown, fallback: PositiveSide): PositiveSide =>
  value === 'debit_positive' || value === 'credit_positive' ? value : fallback;

/** The form with the proposal's reading laid over it (columns shown one-based). */
export function mergeProposalIntoForm(form: LayoutForm, proposal: JsonObject): LayoutForm {
  const next: LayoutForm = { ...form };
  if (typeof proposal.headerRow === 'number') next.headerRow = String(proposal.headerRow);
  const assignment = isObject(proposal.accountAssignment) ? proposal.accountAssignment.mode : null;
  if (assignment === 'columns' || assignment === 'section_headers') next.accountAssignment = assignment;
  const columns = isObject(proposal.columns) ? proposal.columns : {};
  for (const [role, member] of proposalColumns) next[member] = shownColumn(columns[role]);
  next.counterpartyCodeColumn = '';
  next.preparerColumn = '';
  const amount = isObject(proposal.amount) ? proposal.amount : null;
  if (amount) {
    if (amount.mode === 'signed') {
      next.amountMode = 'signed';
      next.amountColumn = shownColumn(amount.amountColumn);
      next.sign = positiveSide(amount.positiveIs, next.sign);
    } else if (amount.mode === 'amount_and_indicator') {
      next.amountMode = 'amount_and_indicator';
      next.amountColumn = shownColumn(amount.amountColumn);
      next.indicatorColumn = shownColumn(amount.indicatorColumn);
      next.sign = positiveSide(amount.sign, next.sign);
    } else if (amount.mode === 'debit_credit') {
      next.amountMode = 'debit_credit';
      next.debitColumn = shownColumn(amount.debitColumn);
      next.creditColumn = shownColumn(amount.creditColumn);
      next.sign = positiveSide(amount.sign, next.sign);
    }
  }
  return next;
}

function amountMapping(form: LayoutForm): JsonObject {
  if (form.amountMode === 'signed') {
    return { mode: 'signed', amountColumn: parseColumnNumber(form.amountColumn, 'Signed amount', true), positiveIs: form.sign };
  }
  if (form.amountMode === 'amount_and_indicator') {
    return {
      mode: 'amount_and_indicator',
      amountColumn: parseColumnNumber(form.amountColumn, 'Amount', true),
      indicatorColumn: parseColumnNumber(form.indicatorColumn, 'Debit/credit indicator', true),
      debitIndicators: splitList(form.debitIndicators),
      creditIndicators: splitList(form.creditIndicators),
      sign: form.sign,
    };
  }
  return {
    mode: 'debit_credit',
    debitColumn: parseColumnNumber(form.debitColumn, 'Debit', true),
    creditColumn: parseColumnNumber(form.creditColumn, 'Credit', true),
    sign: form.sign,
  };
}

/** The column mapping the form describes; always one row per transaction. */
export function buildColumnMapping(form: LayoutForm): JsonObject {
  const column = (text: string, label: string) => parseColumnNumber(text, label, false);
  return {
    accountAssignment: { mode: form.accountAssignment },
    rowJoin: { mode: 'one_row_per_transaction' },
    amount: amountMapping(form),
    transactionDate: column(form.transactionDateColumn, 'Transaction date'),
    postingDate: column(form.postingDateColumn, 'Posting date'),
    documentDate: column(form.documentDateColumn, 'Document date'),
    journalNumber: column(form.journalColumn, 'Journal number'),
    documentNumber: column(form.documentColumn, 'Document number'),
    batchNumber: null,
    description: column(form.descriptionColumn, 'Description'),
    accountCode: column(form.accountColumn, 'Account code'),
    accountName: column(form.accountNameColumn, 'Account description'),
    counterparty: column(form.counterpartyColumn, 'Counterparty'),
    counterpartyCode: column(form.counterpartyCodeColumn, 'Counterparty code'),
    preparer: column(form.preparerColumn, 'Preparer'),
    sourceType: column(form.sourceTypeColumn, 'Source type'),
    branch: null,
    costCentre: null,
    currency: null,
    runningBalance: column(form.runningBalanceColumn, 'Running balance'),
    customGroupKey: column(form.customGroupColumn, 'Custom group'),
    customRiskColumns: parseCustomRiskColumns(form.customRiskColumns),
  };
}

/**
 * The hand layout's fields in the words of its form, by their place in the
 * import request: what a refusal of the request names when a value typed
 * there still cannot be read.
 */
export const manualRequestLabels: Readonly<Record<string, string>> = {
  headerRow: 'Heading row',
  'mapping.amount.debitColumn': 'Debit column',
  'mapping.amount.creditColumn': 'Credit column',
  'mapping.amount.amountColumn': 'Amount column',
  'mapping.amount.indicatorColumn': 'Indicator column',
  'mapping.transactionDate': 'Transaction date column',
  'mapping.postingDate': 'Posting date column',
  'mapping.documentDate': 'Document date column',
  'mapping.journalNumber': 'Journal number column',
  'mapping.documentNumber': 'Document number column',
  'mapping.description': 'Description column',
  'mapping.accountCode': 'Account code column',
  'mapping.accountName': 'Account description column',
  'mapping.counterparty': 'Counterparty name column',
  'mapping.counterpartyCode': 'Counterparty code column',
  'mapping.preparer': 'Preparer/user column',
  'mapping.sourceType': 'Source/type column',
  'mapping.runningBalance': 'Running balance column',
  'mapping.customGroupKey': 'Custom group-key column',
  'mapping.customRiskColumns': 'Custom risk columns',
  'conventions.dates.expectedFrom': 'Expected from',
  'conventions.dates.expectedTo': 'Expected to',
  'decisions.userExclusions[].rowNumber': 'Source row',
  'decisions.structuralInclusionOverrides[].rowNumber': 'Source row',
};

/** The scan the form was started from: its path and the file's fingerprint. */
export interface ScannedWorkbook {
  path: string;
  fileFingerprint: string;
}

export interface RowDecision {
  rowNumber: number;
  reason: string;
  actor: string;
  decidedAt: string;
}

export interface DecisionLedger {
  userExclusions: RowDecision[];
  structuralInclusionOverrides: RowDecision[];
}

export const noDecisions: DecisionLedger = { userExclusions: [], structuralInclusionOverrides: [] };

export const scanMissing = 'Read the workbook before describing its layout.';

/** The import request of the hand layout, member by member in the program's order. */
export function buildManualImportRequest(form: LayoutForm, scan: ScannedWorkbook | null, decisions: DecisionLedger): JsonObject {
  if (!scan) throw new Error(scanMissing);
  return {
    path: scan.path,
    expectedWorkbookFingerprint: scan.fileFingerprint,
    sheetName: form.sheetName,
    headerRow: parseWholeNumber(form.headerRow, 'Heading row'),
    mapping: buildColumnMapping(form),
    conventions: {
      decimal: { decimalSeparator: form.decimalSeparator, thousandsSeparator: blankToNone(form.thousandsSeparator) },
      acceptedCurrencyTokens: splitList(form.currencies),
      dates: {
        convention: form.dateConvention,
        requiredField: blankToNone(form.requiredDateField),
        expectedFrom: blankToNone(form.dateFrom),
        expectedTo: blankToNone(form.dateTo),
        outsideRangeAction: form.outsideDateRangeAction,
      },
    },
    requirements: { samplingUnit: form.samplingUnit, requireDescriptionOrReference: form.requireDescriptionOrReference },
    decisions: {
      userExclusions: decisions.userExclusions.map((d) => ({ ...d })),
      structuralInclusionOverrides: decisions.structuralInclusionOverrides.map((d) => ({ ...d })),
    },
  };
}

export type DecisionKind = 'exclude' | 'restore';

export interface DecisionForm {
  kind: DecisionKind;
  rowNumber: string;
  reason: string;
}

export const emptyDecisionForm: DecisionForm = { kind: 'exclude', rowNumber: '', reason: '' };

export const reasonRequired = 'A row-decision reason is required.';

/** The ledger with the typed decision recorded, or the refusal of what was typed. */
export function addDecision(ledger: DecisionLedger, form: DecisionForm, actor: string, now: Date): DecisionLedger {
  const rowNumber = parseWholeNumber(form.rowNumber, 'Source row');
  const reason = form.reason.trim();
  if (reason === '') throw new Error(reasonRequired);
  const decision: RowDecision = { rowNumber, reason, actor, decidedAt: now.toISOString() };
  return form.kind === 'exclude'
    ? { ...ledger, userExclusions: [...ledger.userExclusions, decision] }
    : { ...ledger, structuralInclusionOverrides: [...ledger.structuralInclusionOverrides, decision] };
}

/** Every recorded decision, exclusions first, in the order they were added. */
export function recordedDecisions(ledger: DecisionLedger): RowDecision[] {
  return [...ledger.userExclusions, ...ledger.structuralInclusionOverrides];
}

export function decisionSummary(ledger: DecisionLedger): string {
  const count = recordedDecisions(ledger).length;
  return count > 0 ? `Exclude or restore a specific row · ${count} recorded` : 'Exclude or restore a specific row';
}

export const decisionLine = (d: RowDecision): string => `Row ${d.rowNumber}: ${d.reason} · ${d.actor}`;
