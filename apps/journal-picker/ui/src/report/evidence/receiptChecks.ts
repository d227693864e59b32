// The checks that decide, when a saved engagement is reopened, whether its
// receipt and its saved population still agree in every detail. The first
// failed check stops the reopening with its message; nothing is repaired or
// partly accepted, and stored totals are never trusted: the population comes
// back with its totals, balance and completeness computed afresh.

import { journalCompleteness, parseIsoDate, sumCents, withJournalTotals, type BackupJournal } from '../journalValues';
import type { JournalReportSuccess } from '../recognition';
import { check_batch_listing_receipt, check_flat_register_receipt, check_paired_listing_receipt, type LineMap } from './grammarChecks';

export type Json = Record<string, unknown>;

export const EVIDENCE_LEAD = 'The saved journal source evidence';
/** A reopening failure: "The saved journal source evidence <phrase>." */
export const evidenceFailure = (phrase: string): Error => new Error(`${EVIDENCE_LEAD} ${phrase}.`);
export const refuse = (phrase: string): never => {
  throw evidenceFailure(phrase);
};

export const isObject = (value: unknown): value is Json => typeof value === 'object' && value !== null && !Array.isArray(value);
export const isInteger = (value: unknown): value is number => typeof value === 'number' && Number.isSafeInteger(value);
export const isText = (value: unknown): value is string => typeof value === 'string';
export const isTextOrNull = (value: unknown): value is string | null => value === null || typeof value === 'string';
export const isBlank = (value: string) => value.trim() === '';
export const isDateForm = (value: unknown): value is string => typeof value === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(value);
/** A "YYYY-MM-DD" text naming a calendar day the journal values accept. */
export const isRealDate = (value: unknown): value is string => isDateForm(value) && parseIsoDate(value) !== null;
export const isRealDateOrNull = (value: unknown) => value === null || isRealDate(value);
export const isTextList = (value: unknown) => Array.isArray(value) && value.every(isText);
const inRange = (value: unknown, low: number, high: number) => isInteger(value) && value >= low && value <= high;

const GRAMMARS = new Set(['pairedReferenceListing', 'flatDocumentRegister', 'hierarchicalBatchListing']);
const DISPOSITIONS: Record<string, ReadonlySet<string>> = {
  pairedReferenceListing: new Set(['blank', 'preamble', 'heading', 'structuralSeparator', 'posting', 'continuationMetadata']),
  flatDocumentRegister: new Set(['blank', 'preamble', 'heading', 'posting']),
  hierarchicalBatchListing: new Set(['blank', 'preamble', 'title', 'metadata', 'postingHeader', 'posting', 'entryTotal', 'batchTotal']),
};
const FLAT_FIELDS = ['Document No', 'Source Code', 'Book', 'Series', 'Fiscal Year'];
const FLAT_NAMESPACE_ROLES: ReadonlyArray<[string, string]> = [['sourceCode', 'Source Code'], ['book', 'Book'], ['series', 'Series'], ['fiscalYear', 'Fiscal Year']];
export const MAX_ROWS = 250_000;

/** Throws on the first structural fault of a version 2 receipt. */
export function check_receipt_structure(receipt: unknown): asserts receipt is Json {
  if (!isObject(receipt) || receipt.version !== 2 || !GRAMMARS.has(receipt.grammar as string)) refuse('uses an unsupported version or grammar');
  const r = receipt as Json;
  if (!isText(r.sourceFingerprint) || !/^[0-9a-fA-F]{64}$/.test(r.sourceFingerprint)) refuse('has an invalid source fingerprint');
  const headerRows = r.headerRows;
  if (
    !inRange(r.headerRow, 1, MAX_ROWS) ||
    !Array.isArray(headerRows) ||
    headerRows.length === 0 ||
    headerRows[0] !== r.headerRow ||
    !headerRows.every((row, i) => inRange(row, 1, MAX_ROWS) && (i === 0 || row > headerRows[i - 1]))
  ) {
    refuse('has invalid heading coordinates');
  }
  const columns = r.selectedColumns;
  if (!Array.isArray(columns) || columns.length === 0 || !columns.every((c) => inRange(c, 1, 256)) || new Set(columns).size !== columns.length) {
    refuse('has invalid selected columns');
  }
  const selected = new Set(columns as number[]);
  const roles = r.selectedColumnRoles;
  if (
    !Array.isArray(roles) ||
    roles.length === 0 ||
    !roles.every((x) => isObject(x) && isText(x.role) && !isBlank(x.role) && inRange(x.column, 1, 256) && selected.has(x.column as number))
  ) {
    refuse('has an invalid selected-column role map');
  }
  if (r.scopeConfirmed !== true || !isText(r.grouping) || r.grouping === '') refuse('does not record its confirmed grouping and scope');
  const dispositions = r.rowDispositions;
  if (!Array.isArray(dispositions) || dispositions.length === 0 || dispositions.length > MAX_ROWS) refuse('has no bounded physical row disposition map');
  const roleList = (roles as Json[]).map((x) => x.role as string);
  const roleNames = new Set(roleList);
  if (roleNames.size !== roleList.length || !(columns as number[]).every((c) => (roles as Json[]).some((x) => x.column === c))) {
    refuse('has duplicate or incomplete selected-column roles');
  }
  (dispositions as unknown[]).forEach((d, i) => {
    if (!isObject(d) || d.row !== i + 1) refuse('does not cover every physical row exactly once');
    const x = d as Json;
    if ('description' in x && !isText(x.description)) refuse('contains an invalid row description');
    if (x.disposition === 'preamble' && (!isText(x.description) || isBlank(x.description))) refuse('does not retain its preamble text');
    if ('observations' in x && !isTextList(x.observations)) refuse('contains invalid helper observations');
  });
  const allowed = DISPOSITIONS[r.grammar as string];
  if (!(dispositions as Json[]).every((d) => allowed.has(d.disposition as string))) refuse('contains an unsupported physical-row disposition');
  const dispositionOf = (row: number) => (dispositions as Json[])[row - 1]?.disposition;

  if (r.grammar === 'pairedReferenceListing' && r.grouping !== 'reference') refuse('has a grouping that conflicts with its grammar');
  if (r.grammar === 'hierarchicalBatchListing' && r.grouping !== 'batchEntry') refuse('has a grouping that conflicts with its grammar');
  if (r.grammar === 'flatDocumentRegister' && (r.grouping !== 'documentNumber' || !Array.isArray(r.groupingFields) || r.groupingFields[0] !== 'Document No')) {
    refuse('has an invalid flat-register grouping');
  }
  const rows = headerRows as number[];
  if (r.grammar === 'pairedReferenceListing') {
    if (!['reference', 'account', 'exclusive', 'tax', 'contraAccount', 'batchId'].every((role) => roleNames.has(role))) {
      refuse('does not map every required paired-listing heading role');
    }
    const headings = (dispositions as Json[]).filter((d) => d.disposition === 'heading').slice(0, rows.length);
    if (headings.length !== rows.length || headings.some((d, i) => d.row !== rows[i])) refuse('has header coordinates that do not match its physical heading rows');
  } else if (r.grammar === 'flatDocumentRegister') {
    const fields = r.groupingFields as unknown[];
    if (
      !['documentNo', 'entryNo', 'accountNo', 'postingDate'].every((role) => roleNames.has(role)) ||
      !fields.every((f) => isText(f) && FLAT_FIELDS.includes(f)) ||
      new Set(fields).size !== fields.length
    ) {
      refuse('has malformed flat-register grouping fields');
    }
    if (FLAT_NAMESPACE_ROLES.some(([role, field]) => roleNames.has(role) !== fields.includes(field))) {
      refuse('has selected namespace headings inconsistent with its grouping fields');
    }
    const order = fields.map((f) => FLAT_FIELDS.indexOf(f as string));
    if (order.some((o, i) => i > 0 && o < order[i - 1])) refuse('has inconsistent grouping-field order');
    if (rows.length !== 1 || dispositionOf(rows[0]) !== 'heading') refuse('has flat-register header coordinates that do not match the source heading');
  } else {
    if (!['account', 'name', 'debit', 'credit'].every((role) => roleNames.has(role))) refuse('does not map required hierarchical posting-heading roles');
    const postingHeaders = (dispositions as Json[]).filter((d) => d.disposition === 'postingHeader').map((d) => d.row);
    if (postingHeaders.length !== rows.length || postingHeaders.some((row, i) => row !== rows[i]) || dispositionOf(r.headerRow as number) !== 'postingHeader') {
      refuse('has hierarchical header coordinates that do not match its posting headings');
    }
  }
}

/** The line field rule shared by the population check and the batch-listing lines. */
export function check_line_fields(line: unknown, rowCount: number): asserts line is Json {
  if (
    !isObject(line) ||
    !inRange(line.sourceRow, 1, rowCount) ||
    !isInteger(line.debitCents) ||
    !isInteger(line.creditCents) ||
    !isRealDateOrNull(line.date) ||
    !isText(line.accountCode) ||
    isBlank(line.accountCode) ||
    !isTextOrNull(line.accountName) ||
    !isTextOrNull(line.description) ||
    !isTextOrNull(line.reference)
  ) {
    refuse('contains malformed source posting fields');
  }
}

/** A saved population checked against its version 2 receipt, restored with fresh totals and completeness. */
export function check_parsed_population(parsed: Json, receipt: unknown): JournalReportSuccess {
  check_receipt_structure(receipt);
  const rowCount = (receipt.rowDispositions as unknown[]).length;
  const journals = parsed.journals;
  if (!isObject(parsed.completeness) || !Array.isArray(journals) || journals.length === 0) refuse('has no eligible journal population');
  const lines: LineMap = new Map();
  const ids = new Set<string>();
  for (const journal of journals as unknown[]) {
    if (!isObject(journal) || !isText(journal.journalId) || !Array.isArray(journal.lines) || journal.lines.length === 0) refuse('contains a malformed journal');
    const j = journal as Json;
    if (
      isBlank(j.journalId as string) ||
      !isRealDateOrNull(j.date) ||
      !isRealDateOrNull(j.postedOn) ||
      !isTextOrNull(j.postedBy) ||
      !isTextOrNull(j.source) ||
      !isTextOrNull(j.description)
    ) {
      refuse('contains invalid journal fields');
    }
    for (const line of j.lines as unknown[]) {
      check_line_fields(line, rowCount);
      if (lines.has(line.sourceRow as number)) refuse('duplicates a physical posting row');
      lines.set(line.sourceRow as number, { journal: j, line });
    }
  }
  for (const journal of journals as Json[]) {
    if (ids.has(journal.journalId as string)) refuse('contains duplicate journal identities');
    ids.add(journal.journalId as string);
  }
  if (receipt.grammar === 'pairedReferenceListing') check_paired_listing_receipt(receipt, lines);
  else if (receipt.grammar === 'flatDocumentRegister') check_flat_register_receipt(receipt, lines);
  else check_batch_listing_receipt(receipt, lines, journals as Json[]);
  const allLines = [...lines.values()].map((x) => x.line);
  for (const side of [allLines.map((l) => l.debitCents as number), allLines.map((l) => l.creditCents as number)]) {
    const sum = sumCents(side);
    if (!sum.ok) throw new Error(sum.message);
  }
  const restored = withJournalTotals(
    (journals as Json[]).map(({ debitTotalCents: _d, creditTotalCents: _c, balances: _b, ...journal }) => journal as unknown as BackupJournal),
  );
  if (!restored.ok) throw new Error(restored.message);
  return { ...(parsed as unknown as JournalReportSuccess), journals: restored.journals, completeness: journalCompleteness(restored.journals) };
}

export interface SavedSourceEvidence {
  parsed: JournalReportSuccess | Json | null;
  sourceFailure: Json | null;
}

const FORMAT_OF_GRAMMAR: Record<string, string> = {
  pairedReferenceListing: 'format2',
  flatDocumentRegister: 'format5',
  hierarchicalBatchListing: 'format6',
};
const NEW_LINE_EVIDENCE = ['companionEvidence', 'flatRegisterEvidence', 'hierarchicalEvidence'];

function savedLines(parsed: unknown): Json[] {
  if (!isObject(parsed) || !Array.isArray(parsed.journals)) return [];
  return parsed.journals.flatMap((j) => (isObject(j) && Array.isArray(j.lines) ? j.lines.filter(isObject) : []));
}

/**
 * The evidence rules of reopening a saved engagement, run after the backup
 * reader's envelope checks: the saved population restored and the saved
 * failure as checked. Throws the first failed rule's message.
 */
export function check_saved_source_evidence(backup: Json): SavedSourceEvidence {
  const parsed = backup.parsed ?? null;
  const sourceFailure = backup.sourceFailure ?? null;
  const envelopeVersion = backup.kind === 'ledvik.journalPicker.engagement.v2' && backup.version === 2 ? 2 : 1;
  const parsedEvidence = isObject(parsed) && 'importEvidence' in parsed;
  const failureEvidence = isObject(sourceFailure) && 'importEvidence' in sourceFailure;
  if (parsedEvidence && failureEvidence) throw new Error('The saved engagement cannot contain both a parsed population and a source review failure.');
  const evidence: unknown = parsedEvidence ? (parsed as Json).importEvidence : failureEvidence ? (sourceFailure as Json).importEvidence : undefined;
  const present = parsedEvidence || failureEvidence;
  if (present && !(isObject(evidence) && (evidence.version === 1 || evidence.version === 2))) {
    throw new Error('The saved journal source evidence uses an unsupported version.');
  }
  const v2 = present && (evidence as Json).version === 2;
  if (!v2) {
    const format = isObject(parsed) ? parsed.format : undefined;
    if (
      (isObject(evidence) && ('grammar' in evidence || 'rowDispositions' in evidence)) ||
      format === 'format5' ||
      format === 'format6' ||
      savedLines(parsed).some((line) => NEW_LINE_EVIDENCE.some((key) => key in line))
    ) {
      refuse('cannot disguise new source evidence as a legacy receipt');
    }
  }
  if (v2 && parsedEvidence) {
    const grammar = (evidence as Json).grammar as string;
    if ((parsed as Json).format !== FORMAT_OF_GRAMMAR[grammar] && grammar in FORMAT_OF_GRAMMAR) refuse('names a report format that conflicts with its grammar');
  }
  if (v2) {
    const s = backup.settings;
    const count = backup.clerkGlJournalCount;
    if (
      !isObject(s) ||
      !isRealDate(s.yearEnd) ||
      !isInteger(s.performanceMaterialityCents) ||
      s.performanceMaterialityCents < 1 ||
      !isText(s.entityName) ||
      !isTextList(s.routineKeywords) ||
      !isTextList(s.unusualKeywords) ||
      !isTextList(backup.keptFromRoutine) ||
      !isTextList(backup.unusualTicks) ||
      !('clerkGlJournalCount' in backup) ||
      !(count === null || (isInteger(count) && count >= 0))
    ) {
      refuse('contains malformed engagement settings or selections');
    }
  }
  if ('noDateReasons' in backup && !(isObject(backup.noDateReasons) && Object.values(backup.noDateReasons).every(isText))) {
    refuse('contains malformed no-date reasons');
  }
  if (envelopeVersion === 1 && v2) throw new Error('New source evidence cannot be opened from a legacy engagement envelope.');
  if (envelopeVersion === 2 && !(present && isObject(evidence))) throw new Error('The saved journal source evidence is missing or unsupported.');

  let restored: SavedSourceEvidence['parsed'] = null;
  if (parsed !== null) {
    if (!isObject(parsed) || parsed.ok !== true || !Array.isArray(parsed.journals)) throw new Error('The saved parsed journal population is malformed.');
    if (envelopeVersion === 2 && sourceFailure !== null) throw new Error('The saved engagement has conflicting parsed and failure populations.');
    restored = v2 ? check_parsed_population(parsed, evidence) : parsed;
  }
  if (sourceFailure !== null) {
    if (!isObject(sourceFailure) || sourceFailure.ok !== false || !Array.isArray(sourceFailure.detail)) throw new Error('The saved source review failure is malformed.');
    if (envelopeVersion === 2 && parsed !== null) throw new Error('The saved engagement has conflicting parsed and failure populations.');
    if (v2) {
      check_receipt_structure(evidence);
      if (evidence.grammar !== 'hierarchicalBatchListing') refuse('cannot describe an all-ineligible result for this grammar');
      check_batch_listing_receipt(evidence, new Map(), null);
    }
  }
  return { parsed: restored, sourceFailure: sourceFailure as Json | null };
}
