// The population-completeness statement of the reconciliation page: whether
// the ledger population, compared account by account with the trial
// balance, agrees exactly, agrees under an exception the sampling program
// recorded, or cannot be stated; its limitations and references; the
// fingerprint of that evidence, and the auditor's confirmation against it.

import { centsText, displayCents, randFigure, amountCents, type ComparisonRow } from './amounts';
import type { Paper, PaperProcedure, TrialBalanceReading } from './records';
import { displayDate, displayTime } from '@ledvik/ui-shared/display';

export const populationProcedureId = 'population-complete';

export type EvidenceState = 'exact' | 'exception' | 'limited';

export interface Residual {
  accountCode: string;
  difference: string;
}

export interface ReconciliationException {
  clearlyTrivial: string;
  acceptedBy: string;
  acceptedAt: string;
  residuals: Residual[];
}

export interface CompletenessStatement {
  state: EvidenceState;
  label: 'System checked' | 'Not system-checked';
  text: string;
  limitations: string[];
  rows: readonly ComparisonRow[];
  /** Signed net and absolute differences; null when no row has a difference. */
  net: bigint | null;
  absolute: bigint | null;
  references: string[];
  exception: ReconciliationException | null;
  fingerprint: string;
}

type Entry = Record<string, unknown>;

const ledgerDescriptions: Record<string, string> = {
  'cleaned-gl': "Cleaned general ledger read from this client's Ledvik folder (Ledger Tidy)",
  planner: 'Ledger movement frozen in the Sample Planner reconciliation',
};

export function ledgerSourceDescription(source: string): string | null {
  return Object.prototype.hasOwnProperty.call(ledgerDescriptions, source) ? ledgerDescriptions[source]! : null;
}

const entries = (paper: Pick<Paper, 'plannerReconciliation'>): Entry[] =>
  (paper.plannerReconciliation ?? []).filter((e): e is Entry => typeof e === 'object' && e !== null && !Array.isArray(e));

const textOf = (value: unknown): string => (typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '');

function exceptionOf(entry: Entry): ReconciliationException | null {
  const e = entry['exception'];
  if (typeof e !== 'object' || e === null || Array.isArray(e)) return null;
  const record = e as Entry;
  const residuals = Array.isArray(record['residuals']) ? record['residuals'] : [];
  return {
    clearlyTrivial: textOf(record['clearlyTrivial']),
    acceptedBy: textOf(record['acceptedBy']),
    acceptedAt: textOf(record['acceptedAt']),
    residuals: residuals
      .filter((r): r is Entry => typeof r === 'object' && r !== null)
      .map((r) => ({ accountCode: textOf(r['accountCode']), difference: textOf(r['difference']) })),
  };
}

/** The last segment of a path split at "/" or "\". */
const fileName = (path: string): string => path.split(/[/\\]/).pop() ?? '';

/** "Accepted reading …": how a trial-balance reading was taken and used. */
export function readingDescription(reading: TrialBalanceReading): string {
  const selection = reading.measureEvidence.selection;
  const opp = reading.readingReference.basis === 'opening_plus_movement';
  let measure: string;
  if (selection.currentRole === 'movementFromBalances') {
    measure = `movement derived from closing at ${displayDate(selection.currentDate)} less opening at ${displayDate(selection.priorDate ?? '')}; opening is source evidence, not a prior-year income result`;
  } else {
    measure = `${selection.currentRole} at ${displayDate(selection.currentDate)}`;
    if (selection.periodStart) measure += ` for ${displayDate(selection.periodStart)} to ${displayDate(selection.currentDate)}`;
    if (selection.priorDate) measure += `; ${opp ? 'opening (prior closing)' : 'comparative'} at ${displayDate(selection.priorDate)}`;
  }
  const use = opp ? 'closing compared with opening plus ledger movement' : 'the Planner movement comparison';
  const file = reading.sourceFile === '' ? 'Source file not recorded' : fileName(reading.sourceFile);
  return (
    `Accepted reading ${reading.readingReference.readingId.slice(0, 12)}: ${measure}; used as ${use}. ` +
    `${file}, sheet ${reading.sheetName}; accepted by ${reading.actor} on ${displayTime(reading.reconciledAt)}; ` +
    `selected source ${selection.sourceFingerprint.slice(0, 12)}; confirmed account scope ${reading.readingReference.scopeAccountCodes.join(', ')}.`
  );
}

type StatementPaper = Pick<
  Paper,
  | 'ledgerSource'
  | 'reconReviewRequired'
  | 'plannerReplacementPending'
  | 'trialBalanceUnavailableReason'
  | 'trialBalance'
  | 'plannerReconciliation'
  | 'trialBalanceProvenance'
  | 'reconSource'
  | 'manualTrialBalanceEvidence'
>;

function limitationsOf(paper: StatementPaper, rows: readonly ComparisonRow[]): string[] {
  const out: string[] = [];
  if (rows.length === 0) out.push('No trial-balance or account evidence is on this paper yet.');
  for (const row of rows) {
    if (row.outcome === 'missingEvidence') {
      out.push(`Account ${row.accountCode} has no ${row.trialBalance === null ? 'trial-balance' : 'ledger'} figure to compare.`);
    }
  }
  if (rows.some((r) => r.outcome === 'differentBasis')) {
    out.push('The selected trial-balance measure is a closing balance, which cannot be compared with ledger movement.');
  }
  if (rows.some((r) => r.outcome === 'movementNotClosing')) {
    out.push('The selected trial-balance measure is period movement, but this paper is compared on the closing balance (opening balance plus ledger movement).');
  }
  for (const row of rows) {
    if (row.outcome === 'openingNotStated') {
      out.push(`Account ${row.accountCode} has no opening balance (prior-year closing) on the trial balance, so opening plus ledger movement cannot be worked out.`);
    }
  }
  if (paper.ledgerSource === 'pending') out.push('The current cleaned general ledger is being checked; saved figures are historical only.');
  if (paper.ledgerSource === 'unavailable') out.push('The current cleaned general ledger is unavailable or unsupported; saved figures are historical only.');
  if (rows.length > 0 && ledgerSourceDescription(paper.ledgerSource) === null) {
    out.push('Ledger movement on this paper was not read from a ledger by Ledvik (it may restate the trial balance), so no system comparison was made.');
  }
  if (paper.reconReviewRequired) out.push("The trial-balance figures' original import could not be confirmed; they are marked for review.");
  if (paper.plannerReplacementPending) out.push('A different Sample Planner sample is waiting; the saved comparison may be replaced.');
  if (paper.trialBalanceUnavailableReason && paper.trialBalance.length === 0) out.push(paper.trialBalanceUnavailableReason);
  if (paper.ledgerSource === 'planner' && entries(paper).length === 0) out.push('The Sample Planner reconciliation source is not recorded on this paper.');
  return out;
}

function referencesOf(paper: StatementPaper, rows: readonly ComparisonRow[]): string[] {
  const out: string[] = [];
  const first = paper.trialBalanceProvenance?.readings[0];
  if (first) out.push(readingDescription(first));
  const ledger = ledgerSourceDescription(paper.ledgerSource);
  if (ledger !== null) out.push(ledger);
  const orNot = (value: unknown): string => (textOf(value) === '' ? 'not recorded' : textOf(value));
  for (const entry of entries(paper)) {
    const file = fileName(textOf(entry['sourceFile']));
    out.push(
      `Trial balance ${file === '' ? 'Not recorded' : file} (sheet ${orNot(entry['sheetName'])}), reconciled by ${orNot(entry['actor'])} on ${orNot(displayTime(textOf(entry['reconciledAt'])))}`,
    );
  }
  if (paper.reconSource === 'manual' && paper.manualTrialBalanceEvidence) {
    const s = paper.manualTrialBalanceEvidence.selection;
    out.push(`Trial-balance measure chosen on this paper: ${s.currentRole} to ${displayDate(s.currentDate)}`);
  }
  out.push(`Accounts compared: ${rows.length === 0 ? 'none' : rows.map((r) => r.accountCode).join(', ')}`);
  return out;
}

const lettersAndDigits = (code: string): string => code.replace(/[^\p{L}\p{N}]/gu, '').toLowerCase();

/** Whether the exception's residuals are exactly the differing rows, account for account and cent for cent. */
function residualsCover(exception: ReconciliationException, differing: readonly ComparisonRow[]): boolean {
  if (exception.residuals.length !== differing.length) return false;
  return differing.every((row) =>
    exception.residuals.some((r) => lettersAndDigits(r.accountCode) === lettersAndDigits(row.accountCode) && amountCents(r.difference.trim()) === row.difference),
  );
}

const randOf = (text: string): string => {
  const cents = amountCents(text.trim());
  return cents === null ? text : randFigure(cents);
};

// ---- Fingerprint ------------------------------------------------------------------

const fnvOffset = 14695981039346656037n;
const fnvPrime = 1099511628211n;
const mask64 = (1n << 64n) - 1n;

/** 64-bit FNV-1a over the text's UTF-8 bytes, as 16 lower-case hexadecimal digits. */
export function fnv1a64Utf8(text: string): string {
  let hash = fnvOffset;
  for (const byte of new TextEncoder().encode(text)) {
    hash ^= BigInt(byte);
    hash = (hash * fnvPrime) & mask64;
  }
  return hash.toString(16).padStart(16, '0');
}

const amountOrNull = (cents: bigint | null | undefined): string | null => (cents === null || cents === undefined ? null : centsText(cents));

/** The compact text the fingerprint is taken of; nested records keep the key order they arrived in. */
export function evidenceText(paper: StatementPaper, state: EvidenceState, rows: readonly ComparisonRow[], limitations: readonly string[]): string {
  const accounts = rows.map((row) => {
    const out: unknown[] = [row.accountCode, amountOrNull(row.trialBalance), amountOrNull(row.ledgerMoved), amountOrNull(row.difference), row.outcome];
    const opening = amountOrNull(row.opening);
    const expected = amountOrNull(row.expectedClosing);
    if (opening !== null || expected !== null) out.push(opening, expected);
    if (row.openingBlankReadAsNil) out.push('openingBlankReadAsNil');
    return out;
  });
  const sources = entries(paper).map((e) => [
    e['sourceFile'] ?? null,
    e['sheetName'] ?? null,
    e['reconciledAt'] ?? null,
    e['actor'] ?? null,
    e['reconciles'] ?? null,
    exceptionOf(e) === null ? null : ((e['exception'] as Entry)['acceptedAt'] ?? null),
  ]);
  const measure = paper.reconSource === 'manual' && paper.manualTrialBalanceEvidence ? paper.manualTrialBalanceEvidence.selection : null;
  const document: Record<string, unknown> = { state, accounts, ledgerSource: paper.ledgerSource, sources, measure };
  if (paper.trialBalanceProvenance) document['sharedReading'] = paper.trialBalanceProvenance;
  document['limitations'] = limitations;
  return JSON.stringify(document);
}

// ---- The statement ----------------------------------------------------------------

const plural = (n: number): string => (n === 1 ? '' : 's');

/** The completeness statement of the paper, from its comparison rows (sorted by account code). */
export function completenessStatement(paper: StatementPaper, rows: readonly ComparisonRow[]): CompletenessStatement {
  const limitations = limitationsOf(paper, rows);
  const withDifference = rows.filter((r) => r.difference !== null);
  const net = withDifference.length === 0 ? null : withDifference.reduce((a, r) => a + r.difference!, 0n);
  const absolute = withDifference.length === 0 ? null : withDifference.reduce((a, r) => a + (r.difference! < 0n ? -r.difference! : r.difference!), 0n);
  const differing = rows.filter((r) => r.difference !== null && r.difference !== 0n);
  const exception = entries(paper).map(exceptionOf).find((e) => e !== null) ?? null;
  const references = referencesOf(paper, rows);
  let state: EvidenceState;
  let text: string;
  if (limitations.length === 0 && differing.length === 0) {
    state = 'exact';
    text =
      'The accepted general ledger population was compared with the selected trial-balance measure for the recorded accounts and period. ' +
      'All compared accounts agree. The residual difference is R0. The source, scope and reconciliation references are recorded below.';
  } else if (limitations.length === 0 && exception !== null && residualsCover(exception, differing)) {
    state = 'exception';
    text =
      'The accepted general ledger population was compared with the selected trial-balance measure for the recorded accounts and period. ' +
      `The sources did not agree exactly: the signed net difference is R${randFigure(net ?? 0n)} and the absolute unresolved differences total R${randFigure(absolute ?? 0n)}, ` +
      `below the clearly-trivial threshold of R${randOf(exception.clearlyTrivial)} recorded when ${exception.acceptedBy} accepted a documented exception on ${displayTime(exception.acceptedAt)}. ` +
      'Sampling proceeded under that user-documented exception; see the reconciliation exception record.';
  } else {
    state = 'limited';
    if (limitations.length === 0) {
      const n = differing.length;
      limitations.push(
        net === 0n
          ? `The account differences offset to R0 net, but ${n} account${plural(n)} do not agree; offsetting differences are not agreement.`
          : `${n} account${plural(n)} do not agree (absolute differences R${randFigure(absolute ?? 0n)}), and no documented exception covers them.`,
      );
    }
    text = `The system could not state a reconciliation result for procedure 6: ${limitations.join(' ')}`;
  }
  return {
    state,
    label: state === 'limited' ? 'Not system-checked' : 'System checked',
    text,
    limitations,
    rows,
    net,
    absolute,
    references,
    exception: state === 'exception' ? exception : null,
    fingerprint: fnv1a64Utf8(evidenceText(paper, state, rows, limitations)),
  };
}

// ---- Panel texts ------------------------------------------------------------------

export const systemComparisonNote =
  'This is a system comparison only. It does not complete the procedure, and Ledvik did not inspect any documents. Your response above and your confirmation below are yours.';
export const staleNotice =
  'Your earlier confirmation was given against different evidence. Your response is kept; review it and confirm again.';
export const writeResponseFirst = 'Write your response to this procedure first.';

export const panelHeading = (number: string): string => `Procedure ${number}: population completeness and accuracy`;
export const confirmationText = (number: string): string =>
  `I performed procedure ${number} and confirm my response documents how the population's completeness and accuracy were verified.`;

/** "Compared 2 accounts. Signed net difference …": shown only when the state is not limited and there are rows. */
export function comparisonSummary(statement: CompletenessStatement): string | null {
  if (statement.state === 'limited' || statement.rows.length === 0) return null;
  const n = statement.rows.length;
  const shown = (v: bigint | null) => (v === null ? '0' : displayCents(v));
  return `Compared ${n} account${plural(n)}. Signed net difference ${shown(statement.net)}; absolute differences ${shown(statement.absolute)}.`;
}

// ---- Confirmation -----------------------------------------------------------------

export type ConfirmationState = 'confirmed' | 'stale' | 'notConfirmed';

export const confirmationLabels: Record<ConfirmationState, string> = {
  confirmed: 'Confirmed by the auditor',
  stale: 'Confirmation stale — the evidence changed after it was given',
  notConfirmed: 'Not confirmed by the auditor',
};

export function confirmationState(procedure: Pick<PaperProcedure, 'ticked' | 'confirmedEvidence'>, fingerprint: string): ConfirmationState {
  if (!procedure.ticked) return 'notConfirmed';
  return procedure.confirmedEvidence === fingerprint ? 'confirmed' : 'stale';
}

/** Whether the confirmation box may be ticked: the procedure has a response, or is already confirmed. */
export function canConfirm(procedure: PaperProcedure, fingerprint: string): boolean {
  return procedure.response.trim() !== '' || confirmationState(procedure, fingerprint) === 'confirmed';
}

/** The procedure after the box is ticked (against the current evidence) or cleared; null when ticking is not allowed. */
export function setConfirmation(procedure: PaperProcedure, fingerprint: string, ticked: boolean): PaperProcedure | null {
  if (!ticked) {
    const { confirmedEvidence: _dropped, ...rest } = procedure;
    return { ...rest, ticked: false };
  }
  if (!canConfirm(procedure, fingerprint)) return null;
  return { ...procedure, ticked: true, confirmedEvidence: fingerprint };
}
