// The explanation section: how the auditor explains the differences of the
// comparison lines. Every step (confirm, draft, reject, unconfirm) is an
// event carrying a full copy of the decision it produced; the section's
// decisions are the replay of its events. The members of a decision, their
// allocated portions, the allocation evidence, a decision's proposed journal
// and its canonical text live here too, with each line's explanation state.
//
// Pure: every operation takes the section as a value and returns a new one,
// or raises an upper-case code. Amounts are exact decimal texts on BigInt.

import { compareCodeUnits, formatExactAmount, parseExactAmount, sourceBinding } from '@ledvik/ui-shared/opening-balance';
import { lineDifference, type ComparisonRow } from '../comparison/comparison';
import { isPrecise, type SourceSnapshot } from '../paper/sourceRecords';
import { compareIds } from '../movements/candidates';
import { canonicalText } from '../paper/saveActions';
import type { AllocationEvidence, ExplanationDecision, ExplanationEvent, ExplanationMember, ExplanationPaper } from '../sections/records';

export const EXPLANATIONS_V1 = 'opening-balance-explanations-v1';
export const EXPLANATIONS_V2 = 'opening-balance-explanations-v2';
export const EXPLANATIONS_V3 = 'opening-balance-explanations-v3';
const METHODS: readonly string[] = [EXPLANATIONS_V1, EXPLANATIONS_V2, EXPLANATIONS_V3];

export const RETAINED_INCOME_LABEL = 'Retained income (opening balance)';
export const STALE_LABEL = 'Accounts, balances or classifications have changed. Check this explanation again';
export const WITHDRAWN_NOTE = 'Explanation withdrawn by the auditor';
export const UNDONE_NOTE = 'Allocation withdrawn by the auditor';
export const EDITED_NOTE = 'Allocation edited by the auditor';

export type ExplanationAction = 'confirm' | 'reject' | 'unconfirm' | 'draft' | 'discard';
export type ExplanationKind = 'reclassification' | 'priorYearAdjustment';
export type LinesByKey = ReadonlyMap<string, ComparisonRow>;
export type IncomeKeys = ReadonlySet<string>;

/** What a confirmation or a draft asks for. */
export interface ExplanationRequest {
  id: string;
  kind: string;
  origin: string;
  rows: readonly ComparisonRow[];
  note: string;
  reference: string;
  /** Line key to the amount text typed for it. */
  allocations?: Readonly<Record<string, string>>;
  evidence?: AllocationEvidence;
  needsEvidence?: boolean;
}

/** The part of a suggestion a rejection needs. */
export interface RejectedSuggestion {
  id: string;
  keys: readonly string[];
  kind: string;
}

const fail = (code: string): never => {
  throw new Error(code);
};
const blank = (text: string) => text.trim() === '';

// ---- Sections -----------------------------------------------------------------------

/** An empty section for the two sources: twelve-decimal when either source is. */
export function newExplanationPaper(prior: SourceSnapshot, client: SourceSnapshot): ExplanationPaper {
  return {
    methodVersion: isPrecise(prior) || isPrecise(client) ? EXPLANATIONS_V3 : EXPLANATIONS_V1,
    revision: 0,
    priorBinding: sourceBinding(prior),
    clientBinding: sourceBinding(client),
    decisions: [],
    events: [],
  };
}

/** Whether the section was made on these two sources, by a method this page knows. */
export function explanationPaperCurrent(section: ExplanationPaper | null | undefined, prior: SourceSnapshot, client: SourceSnapshot): boolean {
  return (
    section !== null &&
    section !== undefined &&
    METHODS.includes(section.methodVersion) &&
    section.priorBinding === sourceBinding(prior) &&
    section.clientBinding === sourceBinding(client)
  );
}

/** The section with the decision recorded at the next revision. */
export function recordExplanationDecision(section: ExplanationPaper, decision: ExplanationDecision, action: ExplanationAction): ExplanationPaper {
  const revision = section.revision + 1;
  const recorded: ExplanationDecision = { ...decision, revision };
  const event: ExplanationEvent = { revision, action, decision: recorded };
  return {
    ...section,
    revision,
    decisions: [...section.decisions.filter((d) => d.id !== decision.id), recorded],
    events: [...section.events, event],
  };
}

/** The canonical text of a decision or any other value: compact, members sorted, members without a value left out. */
export const canonicalDecisionText = (value: unknown): string => canonicalText(value);

const contentText = (decision: ExplanationDecision) => canonicalDecisionText({ ...decision, revision: undefined });
const sameContent = (a: ExplanationDecision, b: ExplanationDecision) => contentText(a) === contentText(b);
const decisionWithId = (section: ExplanationPaper, id: string) => section.decisions.find((d) => d.id === id);
const raisedVersion = (section: ExplanationPaper) => (section.methodVersion === EXPLANATIONS_V3 ? EXPLANATIONS_V3 : EXPLANATIONS_V2);

// ---- Members ------------------------------------------------------------------------

/** The member of a line as it stands: its key, rows in code-unit order, difference and income flag. */
export function explanationMember(line: ComparisonRow, incomeKeys: IncomeKeys | null): ExplanationMember {
  return {
    key: line.key,
    auditedRowIds: line.auditedRows.map((row) => row.id).sort(compareCodeUnits),
    clientRowIds: line.clientRows.map((row) => row.id).sort(compareCodeUnits),
    difference: lineDifference(line) ?? '0',
    incomeStatement: incomeKeys !== null && incomeKeys.has(line.key),
  };
}

/** The amount a member explains: its allocated portion, else its whole difference. */
export const memberAmount = (member: ExplanationMember): string => member.allocated ?? member.difference;

const ALLOCATION = /^-?\d+(?:\.(\d{1,12}))?$/;

/** The exact units of an allocation text; anything but "-", digits and up to twelve decimals raises. */
export function parseAllocationAmount(text: string): bigint {
  if (!ALLOCATION.test(text)) fail('ALLOCATION_AMOUNT_INVALID');
  return parseExactAmount(text);
}

const sameIds = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((id, i) => id === b[i]);

/** Whether every member still names a line with the same difference and rows (and income flag, when keys are given). */
export function decisionCurrent(decision: ExplanationDecision, linesByKey: LinesByKey, incomeKeys: IncomeKeys | null): boolean {
  return decision.members.every((member) => {
    const line = linesByKey.get(member.key);
    if (line === undefined || lineDifference(line) !== member.difference) return false;
    const now = explanationMember(line, null);
    if (!sameIds(now.auditedRowIds, member.auditedRowIds) || !sameIds(now.clientRowIds, member.clientRowIds)) return false;
    return incomeKeys === null || member.incomeStatement === incomeKeys.has(member.key);
  });
}

export interface ConfirmedDecisions {
  current: ExplanationDecision[];
  stale: ExplanationDecision[];
}

/** The section's confirmed decisions, split by whether they still match the lines, each in section order. */
export function confirmedDecisions(section: ExplanationPaper | null | undefined, linesByKey: LinesByKey, incomeKeys: IncomeKeys | null): ConfirmedDecisions {
  const out: ConfirmedDecisions = { current: [], stale: [] };
  for (const decision of section?.decisions ?? []) {
    if (decision.status !== 'confirmed') continue;
    (decisionCurrent(decision, linesByKey, incomeKeys) ? out.current : out.stale).push(decision);
  }
  return out;
}

// ---- The index of a section's confirmed decisions by member key ------------------

interface ExplanationIndex {
  current: Map<string, ExplanationDecision[]>;
  stale: Set<string>;
  needsEvidence: Set<string>;
}

interface CachedIndex {
  linesByKey: LinesByKey;
  incomeKeys: IncomeKeys | null;
  index: ExplanationIndex;
}

const indexCache = new WeakMap<ExplanationPaper, CachedIndex>();

/** The current confirmed decisions by member key, the keys of stale ones and of drafts waiting on evidence; built once per section and lines. */
function explanationIndex(section: ExplanationPaper, linesByKey: LinesByKey, incomeKeys: IncomeKeys | null): ExplanationIndex {
  const cached = indexCache.get(section);
  if (cached && cached.linesByKey === linesByKey && cached.incomeKeys === incomeKeys) return cached.index;
  const index: ExplanationIndex = { current: new Map(), stale: new Set(), needsEvidence: new Set() };
  const { current, stale } = confirmedDecisions(section, linesByKey, incomeKeys);
  for (const decision of current)
    for (const member of decision.members) {
      const list = index.current.get(member.key);
      if (list) list.push(decision);
      else index.current.set(member.key, [decision]);
    }
  for (const decision of stale) for (const member of decision.members) index.stale.add(member.key);
  for (const decision of section.decisions)
    if (decision.status === 'draft' && decision.needsEvidence === true) for (const member of decision.members) index.needsEvidence.add(member.key);
  indexCache.set(section, { linesByKey, incomeKeys, index });
  return index;
}

// ---- A line's state ---------------------------------------------------------------

export type ExplanationStatus = 'Needs evidence' | 'Pending' | 'Agrees' | 'Explained' | 'Needs explanation' | 'Partly explained';

export interface LineExplanationState {
  difference: string | null;
  allocated: string;
  remaining: string | null;
  decisions: ExplanationDecision[];
  status: ExplanationStatus;
}

/** How much of a line's difference the current confirmed decisions explain, and what is left. */
export function lineExplanationState(
  line: ComparisonRow,
  section: ExplanationPaper | null | undefined,
  linesByKey: LinesByKey,
  incomeKeys: IncomeKeys | null,
): LineExplanationState {
  const difference = lineDifference(line);
  const index = section ? explanationIndex(section, linesByKey, incomeKeys) : null;
  const decisions = index?.current.get(line.key) ?? [];
  let allocated = 0n;
  for (const decision of decisions)
    for (const member of decision.members) if (member.key === line.key) allocated += parseExactAmount(memberAmount(member));
  const remaining = difference === null ? null : formatExactAmount(parseExactAmount(difference) - allocated);
  let status: ExplanationStatus;
  if (index?.needsEvidence.has(line.key)) status = 'Needs evidence';
  else if (remaining === null) status = 'Pending';
  else if (remaining === '0') status = difference === '0' || parseExactAmount(difference as string) === 0n ? 'Agrees' : 'Explained';
  else status = allocated === 0n ? 'Needs explanation' : 'Partly explained';
  return { difference, allocated: formatExactAmount(allocated), remaining, decisions: [...decisions], status };
}

const lineLabel = (key: string, linesByKey: LinesByKey): string => {
  const line = linesByKey.get(key);
  if (line === undefined) return key;
  return line.code !== '' ? line.code : line.description !== '' ? line.description : key;
};

/** The short text shown on an explained line. */
export function explanationLineLabel(line: Pick<ComparisonRow, 'key'>, decision: ExplanationDecision, current: boolean, linesByKey: LinesByKey): string {
  if (!current) return STALE_LABEL;
  const labels = decision.members
    .filter((member) => member.key !== line.key)
    .map((member) => lineLabel(member.key, linesByKey))
    .join(', ');
  return decision.kind === 'priorYearAdjustment'
    ? `Prior-year adjustment ${decision.reference} with ${labels}: ${decision.note}`
    : `Reclassification with ${labels}: ${decision.note}`;
}

// ---- Steps ----------------------------------------------------------------------------

const WHOLE_CENTS = /^-?\d+(?:\.\d{1,2})?$/;
const REVIEW_DATE = /^\d{4}-\d{2}-\d{2}$/;

/** The members of a confirmation with their amounts checked; raises the first failed check's code. */
function confirmedMembers(section: ExplanationPaper, request: ExplanationRequest, incomeKeys: IncomeKeys): ExplanationMember[] {
  const allocations = request.allocations;
  // An amount with more than two decimals where only cents are held; an incomplete text is the next step's.
  if (allocations && section.methodVersion !== EXPLANATIONS_V3)
    for (const text of Object.values(allocations)) if (ALLOCATION.test(text) && !WHOLE_CENTS.test(text)) fail('ALLOCATION_REQUIRES_WHOLE_CENTS');
  const members = request.rows.map((line) => {
    const difference = lineDifference(line);
    if (difference === null || parseExactAmount(difference) === 0n) fail('EXPLANATION_LINE_HAS_NO_DIFFERENCE');
    const member = explanationMember(line, incomeKeys);
    if (allocations) member.allocated = formatExactAmount(parseAllocationAmount(allocations[line.key] ?? '0'));
    return member;
  });
  if (members.length < 2 || members.length > 20 || new Set(members.map((m) => m.key)).size !== members.length) fail('EXPLANATION_SELECTION_SIZE');
  if (members.reduce((sum, m) => sum + parseExactAmount(memberAmount(m)), 0n) !== 0n) fail('EXPLANATION_NOT_OFFSETTING');
  if (blank(request.note)) fail('EXPLANATION_REASON_REQUIRED');
  if (request.kind === 'priorYearAdjustment' && (blank(request.reference) || !members.some((m) => m.incomeStatement)))
    fail('PRIOR_YEAR_ADJUSTMENT_EVIDENCE_REQUIRED');
  return members;
}

function checkEvidence(request: ExplanationRequest): void {
  if (!request.allocations && !request.evidence) return;
  const e = request.evidence;
  if (!e || blank(e.reference) || blank(e.reviewedBy) || !REVIEW_DATE.test(e.reviewedOn)) fail('EXPLANATION_EVIDENCE_REQUIRED');
}

function checkOverlap(section: ExplanationPaper, members: readonly ExplanationMember[], linesByKey: LinesByKey, incomeKeys: IncomeKeys): void {
  const index = explanationIndex(section, linesByKey, incomeKeys);
  for (const member of members) {
    if (index.stale.has(member.key)) fail('STALE_ALLOCATION_REQUIRES_REVIEW');
    const d = parseExactAmount(member.difference);
    const a = parseExactAmount(memberAmount(member));
    let p = 0n;
    for (const decision of index.current.get(member.key) ?? [])
      for (const held of decision.members) if (held.key === member.key) p += parseExactAmount(memberAmount(held));
    const beyond = d > 0n ? p + a > d : p + a < d;
    if (a === 0n || a > 0n !== d > 0n || beyond) fail('EXPLANATION_OVERLAP');
  }
}

/** The section with the explanation confirmed; unchanged when the same content is confirmed already. */
export function confirmExplanation(
  section: ExplanationPaper,
  request: ExplanationRequest,
  incomeKeys: IncomeKeys,
  linesByKey: LinesByKey,
): ExplanationPaper {
  const members = confirmedMembers(section, request, incomeKeys);
  const decision: ExplanationDecision = {
    id: request.id,
    kind: request.kind,
    origin: request.origin,
    status: 'confirmed',
    members: [...members].sort((a, b) => compareIds(a.key, b.key)),
    note: request.note.trim(),
    reference: request.reference.trim(),
    revision: 0,
  };
  if (request.evidence) decision.evidence = { ...request.evidence };
  const existing = decisionWithId(section, request.id);
  if (existing?.status === 'confirmed') {
    if (sameContent(existing, decision)) return section;
    fail('EXPLANATION_UNCONFIRM_FIRST');
  }
  if (request.needsEvidence === true) fail('EXPLANATION_EVIDENCE_REQUIRED');
  checkEvidence(request);
  checkOverlap(section, members, linesByKey, incomeKeys);
  const methodVersion = request.allocations || request.evidence ? raisedVersion(section) : section.methodVersion;
  return recordExplanationDecision({ ...section, methodVersion }, decision, 'confirm');
}

/** The section with the draft kept; unchanged when the same draft is stored already. */
export function saveExplanationDraft(section: ExplanationPaper, request: ExplanationRequest, incomeKeys: IncomeKeys): ExplanationPaper {
  if (!request.id) fail('DRAFT_ID_REQUIRED');
  const existing = decisionWithId(section, request.id);
  if (existing?.status === 'confirmed') fail('EXPLANATION_UNCONFIRM_FIRST');
  const decision: ExplanationDecision = {
    id: request.id,
    kind: request.kind,
    origin: request.origin,
    status: 'draft',
    members: request.rows.map((line) => explanationMember(line, incomeKeys)),
    note: request.note,
    reference: request.reference,
    revision: 0,
    draftAmounts: { ...(request.allocations ?? {}) },
    needsEvidence: request.needsEvidence ?? false,
  };
  if (request.evidence) decision.evidence = { ...request.evidence };
  if (existing && sameContent(existing, decision)) return section;
  return recordExplanationDecision({ ...section, methodVersion: raisedVersion(section) }, decision, 'draft');
}

/** The section with the confirmed decision withdrawn under the note. */
export function unconfirmExplanation(section: ExplanationPaper, id: string, note: string): ExplanationPaper {
  const existing = decisionWithId(section, id);
  if (existing?.status !== 'confirmed') fail('EXPLANATION_NOT_CONFIRMED');
  if (blank(note)) fail('EXPLANATION_REASON_REQUIRED');
  return recordExplanationDecision(section, { ...(existing as ExplanationDecision), status: 'unconfirmed', note: note.trim() }, 'unconfirm');
}

/** A confirmed allocation changed: withdrawn, then confirmed again as asked; nothing recorded when the confirmation fails. */
export function editExplanationAllocation(
  section: ExplanationPaper,
  id: string,
  request: ExplanationRequest,
  incomeKeys: IncomeKeys,
  linesByKey: LinesByKey,
): ExplanationPaper {
  const withdrawn = unconfirmExplanation(section, id, EDITED_NOTE);
  return confirmExplanation(withdrawn, { ...request, id }, incomeKeys, linesByKey);
}

/** The section with the suggestion rejected under the note; its members are the current lines of its keys. */
export function rejectExplanation(
  section: ExplanationPaper,
  suggestion: RejectedSuggestion,
  linesByKey: LinesByKey,
  incomeKeys: IncomeKeys,
  note: string,
): ExplanationPaper {
  if (blank(note)) fail('EXPLANATION_REASON_REQUIRED');
  if (decisionWithId(section, suggestion.id)?.status === 'confirmed') fail('EXPLANATION_UNCONFIRM_FIRST');
  const members = suggestion.keys.map((key) => {
    const line = linesByKey.get(key);
    if (line === undefined) return fail('EXPLANATION_LINE_HAS_NO_DIFFERENCE');
    return explanationMember(line, incomeKeys);
  });
  const decision: ExplanationDecision = {
    id: suggestion.id,
    kind: suggestion.kind,
    origin: 'suggested',
    status: 'rejected',
    members,
    note: note.trim(),
    reference: '',
    revision: 0,
  };
  return recordExplanationDecision(section, decision, 'reject');
}

/** A new explanation's id. */
export const newAllocationId = (): string => `allocation:${crypto.randomUUID()}`;

// ---- Proposed journal ---------------------------------------------------------------

export interface ExplanationJournalLine {
  key: string;
  code: string;
  description: string;
  debit: string;
  credit: string;
}

function sided(units: bigint): Pick<ExplanationJournalLine, 'debit' | 'credit'> {
  return units > 0n ? { debit: formatExactAmount(units), credit: '0' } : { debit: '0', credit: formatExactAmount(-units) };
}

/** The journal a decision proposes: a prior-year adjustment's income part to opening retained income in one first line. */
export function explanationJournal(
  kind: string,
  members: readonly ExplanationMember[],
  linesByKey: LinesByKey,
  retainedLabel: string = RETAINED_INCOME_LABEL,
): ExplanationJournalLine[] {
  const income = kind === 'priorYearAdjustment' ? members.filter((m) => m.incomeStatement) : [];
  const lines: ExplanationJournalLine[] = [];
  if (income.length > 0) {
    const total = income.reduce((sum, m) => sum + parseExactAmount(memberAmount(m)), 0n);
    const labels = income.map((m) => {
      const code = linesByKey.get(m.key)?.code ?? '';
      return code !== '' ? code : m.key;
    });
    lines.push({ key: 'retained-income', code: '', description: `${retainedLabel}: ${labels.join(', ')}`, ...sided(total) });
  }
  for (const member of members) {
    if (income.includes(member)) continue;
    const line = linesByKey.get(member.key);
    lines.push({
      key: member.key,
      code: line?.code ?? '',
      description: line ? line.description : member.key,
      ...sided(parseExactAmount(memberAmount(member))),
    });
  }
  let debit = 0n;
  let credit = 0n;
  for (const line of lines) {
    debit += parseExactAmount(line.debit);
    credit += parseExactAmount(line.credit);
  }
  if (debit !== credit) fail('EXPLANATION_JOURNAL_UNBALANCED');
  return lines;
}

// ---- Error texts ------------------------------------------------------------------------

export const EXPLANATION_MESSAGES: Readonly<Record<string, string>> = {
  ALLOCATION_AMOUNT_INVALID: 'Enter a complete signed amount. An incomplete amount can be saved as a draft.',
  ALLOCATION_REQUIRES_WHOLE_CENTS: 'Enter signed amounts in whole cents. An incomplete amount can be saved as a draft.',
  EXPLANATION_LINE_HAS_NO_DIFFERENCE: 'One of the selected lines has no difference left to explain. Choose lines that still differ.',
  EXPLANATION_SELECTION_SIZE: 'An explanation needs between 2 and 20 different lines. Adjust the selection and try again.',
  EXPLANATION_NOT_OFFSETTING: 'The selected differences do not offset exactly, so they cannot be one explanation.',
  EXPLANATION_REASON_REQUIRED: 'Write a reason for this explanation, then try again.',
  PRIOR_YEAR_ADJUSTMENT_EVIDENCE_REQUIRED: 'A prior-year adjustment needs its journal reference and at least one income or expense line.',
  EXPLANATION_UNCONFIRM_FIRST: 'This explanation is already confirmed. Undo it before changing it.',
  EXPLANATION_EVIDENCE_REQUIRED: 'Record the supporting evidence, who reviewed it, and the review date.',
  STALE_ALLOCATION_REQUIRES_REVIEW: 'A saved explanation no longer matches these lines. Review it before confirming again.',
  EXPLANATION_OVERLAP: 'One of these lines is already explained. Undo that explanation first.',
  DRAFT_ID_REQUIRED: 'This draft could not be saved. Close it and start the explanation again.',
  EXPLANATION_NOT_CONFIRMED: 'Only a confirmed explanation can be undone. Confirm it first, or discard the draft.',
  EXPLANATION_JOURNAL_UNBALANCED: 'The journal does not balance. Check the lines and try again.',
};

const NOT_FOR_USERS = new Set(['', 'undefined', 'null', 'Unknown', '[object Object]']);

/** The message to show for a raised error: its code's sentence, a plain sentence as it is, else the fallback. */
export function explanationErrorText(error: unknown, fallback: string): string {
  const message = typeof error === 'object' && error !== null ? (error as { message?: unknown }).message : undefined;
  const raw = typeof message === 'string' ? message : typeof error === 'string' ? error : String(error);
  const text = raw.trim();
  if (Object.hasOwn(EXPLANATION_MESSAGES, text)) return EXPLANATION_MESSAGES[text];
  if (NOT_FOR_USERS.has(text) || text.startsWith('{') || text.startsWith('[') || /^[A-Z0-9_]+$/.test(text) || /^at\s+\S/.test(text))
    return fallback;
  return text;
}
