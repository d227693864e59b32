// The shape a stored statement and a year-end control must have to be kept
// when the workbook is loaded: every field of its stated type and
// vocabulary, all the way down. Counts, pages, rows, indexes and cents are
// safe integers; positions and sizes finite numbers.

import { checkCodes, checkResults, checkScopes, validationOutcomeLabels, validationOutcomes } from './checks';
import { ageingBucketNames, classificationStatuses, controlSourceKinds, controlTypes, correctionFields, evidenceRules, streams, transactionTypes } from './model';
import { amountFields, pageKinds, printedSigns, profileIds } from './source';

type Test = (value: unknown) => boolean;

const text: Test = (v) => typeof v === 'string';
const safeInteger: Test = (v) => Number.isSafeInteger(v);
const finite: Test = (v) => typeof v === 'number' && Number.isFinite(v);
const boolean: Test = (v) => typeof v === 'boolean';
const orNull =
  (test: Test): Test =>
  (v) =>
    v === null || test(v);
const oneOf =
  (values: readonly unknown[]): Test =>
  (v) =>
    values.includes(v);
const exactly =
  (value: unknown): Test =>
  (v) =>
    v === value;
const listOf =
  (test: Test): Test =>
  (v) =>
    Array.isArray(v) && v.every(test);
const record =
  (fields: Record<string, Test>): Test =>
  (v) =>
    typeof v === 'object' && v !== null && !Array.isArray(v) && Object.entries(fields).every(([key, test]) => Object.hasOwn(v, key) && test((v as Record<string, unknown>)[key]));

const textItem = record({ rawText: text, x: finite, y: finite, width: finite, height: finite, hasEOL: boolean, extractionIndex: safeInteger });
const amount = record({ raw: orNull(text), cents: orNull(safeInteger), printedSign: oneOf(printedSigns) });
const amounts = Object.fromEntries(amountFields.map((f) => [f, amount]));
const row = record({
  sourcePage: safeInteger,
  sourceRow: safeInteger,
  sourceFragments: listOf(textItem),
  rawDate: orNull(text),
  parsedDate: orNull(text),
  rawReference: orNull(text),
  parsedReference: orNull(text),
  rawDescription: text,
  rawTaxPeriod: orNull(text),
  parsedTaxPeriod: orNull(text),
  ...amounts,
});
const page = record({ pageNumber: safeInteger, rotation: finite, width: finite, height: finite, kind: oneOf(pageKinds), textItems: listOf(textItem) });
const source = record({
  sourceFileName: text,
  sourceSha256: text,
  sourceSizeBytes: safeInteger,
  profileId: oneOf(profileIds),
  pageCount: safeInteger,
  issueDate: text,
  statementPeriodStart: text,
  statementPeriodEnd: text,
  transactionYear: safeInteger,
  sourceVatNumber: text,
  pages: listOf(page),
  rows: listOf(row),
});
const evidence = record({ rule: oneOf(evidenceRules), detail: text, sourcePage: safeInteger, sourceRow: safeInteger, sourceControlId: orNull(text) });
const correction = record({
  id: text,
  field: oneOf(correctionFields),
  previousValue: orNull(text),
  correctedValue: text,
  reason: text,
  actionBy: text,
  actionAt: text,
});
const transaction = record({
  id: text,
  rawRow: row,
  canonicalMovementCents: orNull(safeInteger),
  proposedType: oneOf(transactionTypes),
  confirmedType: orNull(oneOf(transactionTypes)),
  proposedStream: orNull(oneOf(streams)),
  confirmedStream: orNull(oneOf(streams)),
  proposedTaxPeriod: orNull(text),
  confirmedTaxPeriod: orNull(text),
  classificationStatus: oneOf(classificationStatuses),
  classificationEvidence: listOf(evidence),
  corrections: listOf(correction),
});
const ageing = record(Object.fromEntries(ageingBucketNames.map((b) => [b, amount])));
const control = record({
  id: text,
  controlType: oneOf(controlTypes),
  sourceKind: oneOf(controlSourceKinds),
  stream: oneOf(streams),
  taxPeriod: orNull(text),
  sourcePage: safeInteger,
  sourceRow: orNull(safeInteger),
  sourceFragments: listOf(textItem),
  rawRow: orNull(row),
  ...amounts,
  ageingBuckets: orNull(ageing),
});
const model = record({ schemaVersion: exactly(1), source, transactions: listOf(transaction), controls: listOf(control) });
const check = record({
  id: text,
  code: oneOf(checkCodes),
  result: oneOf(checkResults),
  message: text,
  scope: oneOf(checkScopes),
  sourcePage: orNull(safeInteger),
  sourceRow: orNull(safeInteger),
  stream: orNull(oneOf(streams)),
  taxPeriod: orNull(text),
  field: orNull(text),
  expectedCents: orNull(safeInteger),
  actualCents: orNull(safeInteger),
  residualCents: orNull(safeInteger),
  evidenceIds: listOf(text),
});
const validation = record({
  schemaVersion: exactly(1),
  outcome: oneOf(validationOutcomes),
  outcomeLabel: oneOf(Object.values(validationOutcomeLabels)),
  checks: listOf(check),
  rejectionReasons: listOf(text),
  manualReviewReasons: listOf(text),
  derivedOpeningBalanceCents: orNull(safeInteger),
  automaticPostingAllowed: exactly(false),
});
/** The actions of a review event. */
export const reviewActions = ['classification_confirmed', 'classification_corrected', 'statement_accepted', 'statement_rejected', 'statement_superseded'] as const;
/** A stored statement's review status: a check outcome, or what review made of it. */
export const reviewStatuses = [...validationOutcomes, 'accepted', 'superseded'] as const;
const event = record({ id: text, action: oneOf(reviewActions), statementId: text, transactionId: orNull(text), actionBy: text, actionAt: text, reason: text });

/** Whether a stored statement record has the full shape of one. */
export const wellFormedStatement: Test = record({
  schemaVersion: exactly(1),
  id: text,
  extractionOutcome: exactly('extracted'),
  validationOutcome: oneOf(validationOutcomes),
  reviewStatus: oneOf(reviewStatuses),
  active: boolean,
  importedBy: text,
  importedAt: text,
  model,
  validation,
  reviewEvents: listOf(event),
  acceptedBy: orNull(text),
  acceptedAt: orNull(text),
  rejectedBy: orNull(text),
  rejectedAt: orNull(text),
  rejectionReason: orNull(text),
  supersededByStatementId: orNull(text),
  supersededBy: orNull(text),
  supersededAt: orNull(text),
  supersessionReason: orNull(text),
});

/** Whether a stored year-end control has the full shape of one. */
export const wellFormedYearEndControl: Test = record({
  schemaVersion: exactly(1),
  id: text,
  statementId: text,
  reportingDate: text,
  booksVatControlBalanceCents: orNull(safeInteger),
  booksBalanceSignConvention: oneOf([null, 'same_as_sars_raw', 'inverse_of_sars_raw']),
  reconcilingItems: listOf(
    record({ id: text, description: text, amountCents: safeInteger, reason: text, evidenceReference: text, actionBy: text, createdAt: text }),
  ),
  accountingPresentation: oneOf([null, 'asset_receivable', 'liability_payable']),
  preparedBy: text,
  preparedAt: orNull(text),
});
