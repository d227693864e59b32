// The client's statement store: every imported VATSA statement with its
// evidence model, checks and review history, the active one named, and the
// year-end controls. Nothing is ever deleted: a rejected or replaced
// statement stays with its history. The import reads, models and checks a
// chosen PDF and decides whether it becomes active, is kept as rejected
// evidence, or replaces the active statement; the load checks keep only
// well-formed statements.

import { validateStatementModel, validationOutcomeLabels, type StatementValidation, type ValidationOutcome } from './checks';
import { buildStatementModel, type StatementModel } from './model';
import { extractVatsaStatement, type StatementPdfReader } from './source';
import { reviewActions, reviewStatuses, wellFormedStatement, wellFormedYearEndControl } from './storeShape';
import { failureText } from '@ledvik/ui-shared/failure';

export { reviewActions, reviewStatuses };
export type ReviewStatus = ValidationOutcome | 'accepted' | 'superseded';
export type ReviewAction = (typeof reviewActions)[number];

export interface ReviewEvent {
  id: string;
  action: ReviewAction;
  statementId: string;
  transactionId: string | null;
  actionBy: string;
  actionAt: string;
  reason: string;
}

export interface StatementRecord {
  schemaVersion: 1;
  id: string;
  extractionOutcome: 'extracted';
  validationOutcome: ValidationOutcome;
  reviewStatus: ReviewStatus;
  active: boolean;
  importedBy: string;
  importedAt: string;
  model: StatementModel;
  validation: StatementValidation;
  reviewEvents: ReviewEvent[];
  acceptedBy: string | null;
  acceptedAt: string | null;
  rejectedBy: string | null;
  rejectedAt: string | null;
  rejectionReason: string | null;
  supersededByStatementId: string | null;
  supersededBy: string | null;
  supersededAt: string | null;
  supersessionReason: string | null;
}

export interface YearEndReconcilingItem {
  id: string;
  description: string;
  amountCents: number;
  reason: string;
  evidenceReference: string;
  actionBy: string;
  createdAt: string;
}

export interface YearEndControl {
  schemaVersion: 1;
  id: string;
  statementId: string;
  reportingDate: string;
  booksVatControlBalanceCents: number | null;
  booksBalanceSignConvention: null | 'same_as_sars_raw' | 'inverse_of_sars_raw';
  reconcilingItems: YearEndReconcilingItem[];
  accountingPresentation: null | 'asset_receivable' | 'liability_payable';
  preparedBy: string;
  preparedAt: string | null;
}

export interface StatementStore {
  schemaVersion: 1;
  activeStatementId: string | null;
  statements: StatementRecord[];
  yearEndControls: YearEndControl[];
}

export function emptyStatementStore(): StatementStore {
  return { schemaVersion: 1, activeStatementId: null, statements: [], yearEndControls: [] };
}

/** A review status in words: underscores as spaces, each word capitalised. */
export function reviewStatusWords(status: string): string {
  return status
    .split('_')
    .map((w) => (w === '' ? w : w[0]!.toUpperCase() + w.slice(1)))
    .join(' ');
}

/**
 * The statement the screen shows: the one selected while it exists, else the
 * active statement, else the newest; null for an empty store.
 */
export function selectedStatementId(store: StatementStore, selectedId: string | null): string | null {
  if (selectedId !== null && store.statements.some((s) => s.id === selectedId)) return selectedId;
  if (store.statements.some((s) => s.id === store.activeStatementId)) return store.activeStatementId;
  return store.statements.at(-1)?.id ?? null;
}

/**
 * The status a statement is shown with. A statement kept in use while a
 * movement of a type no rule knows waits for the reviewer's confirmation
 * has failed checks but has not been rejected: it waits for full manual
 * review. Every other statement shows its stored status.
 */
export function shownReviewStatus(record: Pick<StatementRecord, 'reviewStatus' | 'active' | 'rejectedAt'>): ReviewStatus {
  return record.reviewStatus === 'rejected' && record.active && record.rejectedAt === null ? 'full_manual_review_required' : record.reviewStatus;
}

const plainStatusLabels: Record<ReviewStatus, string> = { ...validationOutcomeLabels, accepted: 'Accepted', superseded: 'Superseded' };

/** The statement's status as a plain label, or "No statement selected" when there is none. */
export function statementStatusLabel(record: Pick<StatementRecord, 'reviewStatus' | 'active' | 'rejectedAt'> | undefined): string {
  return record === undefined ? 'No statement selected' : plainStatusLabels[shownReviewStatus(record)];
}

/** The "Selected statement" list, newest first: "<file name> · <review status in words>". */
export function statementHistory(store: StatementStore): { id: string; label: string }[] {
  return [...store.statements].reverse().map((s) => ({ id: s.id, label: `${s.model.source.sourceFileName} · ${reviewStatusWords(shownReviewStatus(s))}` }));
}

/** The refusal of a change to a statement that is not in active use. */
export const onlyActiveStatement = 'Only the active statement can be changed.';

/** The trimmed text; refuses a blank one with "<label> is required.". */
export function required(value: string, label: string): string {
  const trimmed = value.trim();
  if (trimmed === '') throw new Error(`${label} is required.`);
  return trimmed;
}

/** The id of the next review event of the record. */
export function nextEventId(record: StatementRecord): string {
  return `${record.id}:review-event:${record.reviewEvents.length + 1}`;
}

/**
 * The checks a reviewer's confirmation of a movement's type makes pass. A
 * stream or period that disagrees with the printed control of its group is
 * not among them: no confirmation can make it agree.
 */
const classificationChecks: ReadonlySet<string> = new Set(['unknown_balance_movement', 'classification_types']);

/**
 * Whether the checks fail and every failure is a movement's type that no
 * description rule knows: the evidence is complete and reconciled, and a
 * reviewer who confirms those movements' types can bring the statement to
 * acceptance. Such a statement stays in active use, open to review, where
 * any other failure takes it out of use.
 */
export function failsOnlyOnClassification(validation: StatementValidation): boolean {
  const failed = validation.checks.filter((c) => c.result === 'fail');
  return failed.length > 0 && failed.every((c) => classificationChecks.has(c.code));
}

/** A new statement record of the model, checked; fails when the id or the importer is blank. */
export function createStatementRecord(model: StatementModel, input: { id: string; importedBy: string; importedAt: string }): StatementRecord {
  const id = required(input.id, 'Statement ID');
  const importedBy = required(input.importedBy, 'Importer name');
  const validation = validateStatementModel(model);
  return {
    schemaVersion: 1,
    id,
    extractionOutcome: 'extracted',
    validationOutcome: validation.outcome,
    reviewStatus: validation.outcome,
    active: validation.outcome !== 'rejected' || failsOnlyOnClassification(validation),
    importedBy,
    importedAt: input.importedAt,
    model: structuredClone(model),
    validation,
    reviewEvents: [],
    acceptedBy: null,
    acceptedAt: null,
    rejectedBy: null,
    rejectedAt: null,
    rejectionReason: null,
    supersededByStatementId: null,
    supersededBy: null,
    supersededAt: null,
    supersessionReason: null,
  };
}

export interface Supersession {
  supersededByStatementId: string;
  actionBy: string;
  reason: string;
  actionAt: string;
}

/** A copy of the active record marked as superseded by another, with its review event; the record given is untouched. */
export function supersedeStatement(record: StatementRecord, input: Supersession): StatementRecord {
  if (!record.active || record.reviewStatus === 'superseded') throw new Error(onlyActiveStatement);
  const actionBy = required(input.actionBy, 'Reviewer name');
  const reason = required(input.reason, 'Supersession reason');
  const replacement = required(input.supersededByStatementId, 'Replacement statement ID');
  if (replacement === record.id) throw new Error('A statement cannot supersede itself.');
  const out = structuredClone(record);
  out.reviewStatus = 'superseded';
  out.active = false;
  out.supersededByStatementId = replacement;
  out.supersededBy = actionBy;
  out.supersededAt = input.actionAt;
  out.supersessionReason = reason;
  out.reviewEvents.push({
    id: nextEventId(record),
    action: 'statement_superseded',
    statementId: record.id,
    transactionId: null,
    actionBy,
    actionAt: input.actionAt,
    reason,
  });
  return out;
}

// ---- Load -----------------------------------------------------------------------------------

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** The stored value as kept after the load checks: damaged statements dropped, a stale active id cleared. */
export function loadStatementStore(stored: unknown): StatementStore {
  if (!isObject(stored) || stored.schemaVersion !== 1) return emptyStatementStore();
  const statements: StatementRecord[] = [];
  const ids = new Set<string>();
  for (const candidate of Array.isArray(stored.statements) ? stored.statements : []) {
    if (!wellFormedStatement(candidate)) continue;
    const record = candidate as StatementRecord;
    if (record.id.trim() === '' || ids.has(record.id)) continue;
    ids.add(record.id);
    statements.push(record);
  }
  const active = statements.find((s) => s.id === stored.activeStatementId);
  const yearEndControls = (Array.isArray(stored.yearEndControls) ? stored.yearEndControls : []).filter(
    (c): c is YearEndControl => wellFormedYearEndControl(c) && ids.has((c as YearEndControl).statementId),
  );
  return {
    schemaVersion: 1,
    activeStatementId: active && active.active && active.reviewStatus !== 'superseded' ? active.id : null,
    statements,
    yearEndControls,
  };
}

// ---- Import -----------------------------------------------------------------------------------

export const importMessages = {
  preparerMissing: 'Enter the preparer name before importing a VATSA PDF.',
  reading: 'Reading the VATSA PDF locally…',
  duplicate: 'This exact source hash already exists. The existing statement was selected and no duplicate was added.',
  foreignVatNumber: 'The source VAT number does not match this client. The statement was retained as rejected evidence and was not made active.',
  failedValidation:
    'The statement was extracted but failed evidence validation. It was retained as rejected, non-active evidence and the current active statement was not changed.',
  reasonMissing: 'Explain why the new statement replaces the current active statement, then select the PDF again.',
  replaced: 'Replacement imported locally. The prior statement was retained as superseded evidence.',
  imported: 'Statement imported locally and opened for review.',
  classificationToConfirm:
    'Its checks fail only on movements of a type no rule knows: confirm or correct those movements below and the checks run again.',
} as const;

export const foreignVatNumberReason = 'Source VAT number does not match the selected client.';

export interface StatementFile {
  name: string;
  bytes: Uint8Array | readonly number[];
}

export interface StatementImport {
  store: StatementStore;
  clientVatNumber: string | null;
  /** The "Prepared or reviewed by" text. */
  preparer: string;
  /** The "Review reason and evidence" text. */
  reason: string;
  file: StatementFile;
}

export interface StatementImportResult {
  /** The store to keep: the same object when nothing was stored. */
  store: StatementStore;
  /** The statement to select, or null to keep the selection. */
  selectedId: string | null;
  message: string;
  /** True when the new statement became active: the screen clears its selected transaction and reason. */
  opened: boolean;
}

export interface ImportServices {
  readPdf: StatementPdfReader;
  /** The import's clock (the time stamp and the id's milliseconds). */
  now?: () => Date;
}

const digits = (text: string | null) => (text ?? '').replace(/\D/g, '');

/** Reads, models and checks the chosen statement and files it in the store; never throws. */
export async function importStatementPdf(input: StatementImport, services: ImportServices): Promise<StatementImportResult> {
  const { store } = input;
  const unchanged = (message: string, selectedId: string | null = null): StatementImportResult => ({ store, selectedId, message, opened: false });
  const preparer = input.preparer.trim();
  if (preparer === '') return unchanged(importMessages.preparerMissing);
  const current = store.statements.find((s) => s.id === store.activeStatementId) ?? null;
  try {
    const bytes = input.file.bytes instanceof Uint8Array ? input.file.bytes : Uint8Array.from(input.file.bytes);
    const extraction = await extractVatsaStatement(bytes, input.file.name, services.readPdf);
    if (extraction.outcome === 'rejected') return unchanged(`The statement was not imported: ${extraction.message}`);
    const source = extraction.document;
    const same = store.statements.find((s) => s.model.source.sourceSha256 === source.sourceSha256);
    if (same) return unchanged(importMessages.duplicate, same.id);

    const now = (services.now ?? (() => new Date()))();
    const at = now.toISOString();
    const id = `vatsa-${source.sourceSha256.slice(0, 16)}-${now.getTime().toString(36)}`;
    let record = createStatementRecord(buildStatementModel(source), { id, importedBy: preparer, importedAt: at });
    const appended = (r: StatementRecord, activeStatementId = store.activeStatementId, statements = store.statements): StatementStore => ({
      ...store,
      activeStatementId,
      statements: [...statements, r],
    });

    const clientDigits = digits(input.clientVatNumber);
    if (clientDigits !== '' && clientDigits !== digits(source.sourceVatNumber)) {
      record = {
        ...record,
        reviewStatus: 'rejected',
        active: false,
        rejectedBy: preparer,
        rejectedAt: at,
        rejectionReason: foreignVatNumberReason,
        reviewEvents: [
          { id: nextEventId(record), action: 'statement_rejected', statementId: record.id, transactionId: null, actionBy: preparer, actionAt: at, reason: foreignVatNumberReason },
        ],
      };
      return { store: appended(record), selectedId: record.id, message: importMessages.foreignVatNumber, opened: false };
    }
    if (!record.active) {
      return { store: appended(record), selectedId: record.id, message: importMessages.failedValidation, opened: false };
    }
    const reason = input.reason.trim();
    if (current && reason === '') return unchanged(importMessages.reasonMissing);
    const statements = current
      ? store.statements.map((s) => (s.id === current.id ? supersedeStatement(current, { supersededByStatementId: record.id, actionBy: preparer, reason, actionAt: at }) : s))
      : store.statements;
    return {
      store: appended(record, record.id, statements),
      selectedId: record.id,
      message:
        (current ? importMessages.replaced : importMessages.imported) +
        (record.validationOutcome === 'rejected' ? ` ${importMessages.classificationToConfirm}` : ''),
      opened: true,
    };
  } catch (failure) {
    return unchanged(`The statement was not imported: ${failureText(failure)}`);
  }
}
