// The explanation workspace's editor: its state, the request it makes, the
// amount each chosen line still offers, why a confirmation is off, and the
// quick reclass confirmation's test and texts. Pure over the lines, the
// section and the editor; the screen saves.

import { formatExactAmount, parseExactAmount } from '@ledvik/ui-shared/opening-balance';
import type { ComparisonRow } from '../comparison/comparison';
import type { ExplanationDecision, ExplanationPaper } from '../sections/records';
import { lineExplanationState, memberAmount, newAllocationId, type ExplanationRequest, type IncomeKeys, type LinesByKey } from './paper';
import type { ExplanationSuggestion, RowClasses } from './suggestions';
import { displayDate } from '@ledvik/ui-shared/display';

export type Treatment = 'reclassification' | 'priorYearAdjustment' | 'needsEvidence';

export interface EditorState {
  id: string;
  origin: 'suggested' | 'auditorSelected';
  keys: string[];
  /** Allocation text per key, as typed; a key without one uses its available amount. */
  amounts: Record<string, string>;
  treatment: Treatment;
  note: string;
  evidence: string;
  reference: string;
  reviewer: string;
  date: string;
  editing: boolean;
}

export const newEditor = (today: string, keys: string[] = []): EditorState => ({
  id: newAllocationId(),
  origin: 'auditorSelected',
  keys,
  amounts: {},
  treatment: 'reclassification',
  note: '',
  evidence: '',
  reference: '',
  reviewer: '',
  date: today,
  editing: false,
});

/** The editor refilled from a saved draft or confirmed decision. */
export function editorFromDecision(decision: ExplanationDecision, today: string): EditorState {
  const amounts: Record<string, string> = decision.draftAmounts
    ? { ...decision.draftAmounts }
    : Object.fromEntries(decision.members.map((member) => [member.key, memberAmount(member)]));
  return {
    id: decision.id,
    origin: decision.origin === 'suggested' ? 'suggested' : 'auditorSelected',
    keys: decision.members.map((m) => m.key),
    amounts,
    treatment: decision.needsEvidence === true ? 'needsEvidence' : decision.kind === 'priorYearAdjustment' ? 'priorYearAdjustment' : 'reclassification',
    note: decision.note,
    evidence: decision.evidence?.reference ?? '',
    reference: decision.reference,
    reviewer: decision.evidence?.reviewedBy ?? '',
    date: decision.evidence?.reviewedOn ?? today,
    editing: decision.status === 'confirmed',
  };
}

/** Whether the manual split opens for a reopened decision. */
export const splitOpensFor = (decision: ExplanationDecision) =>
  decision.draftAmounts !== undefined || decision.members.some((m) => m.allocated !== undefined && m.allocated !== m.difference);

export const editorText = (editor: EditorState) => JSON.stringify(editor);

/** What a selected line still offers: its remainder, plus the opened decision's own portions of it when editing. */
export function availableAmount(
  key: string,
  editor: EditorState,
  section: ExplanationPaper,
  linesByKey: LinesByKey,
  incomeKeys: IncomeKeys,
): string | null {
  const line = linesByKey.get(key);
  if (!line) return null;
  const remaining = lineExplanationState(line, section, linesByKey, incomeKeys).remaining;
  if (remaining === null) return null;
  let units = parseExactAmount(remaining);
  if (editor.editing) {
    const opened = section.decisions.find((d) => d.id === editor.id && d.status === 'confirmed');
    for (const member of opened?.members ?? []) if (member.key === key) units += parseExactAmount(memberAmount(member));
  }
  return formatExactAmount(units);
}

/** The text used for a line: what was typed, else its available amount. */
export function amountText(key: string, editor: EditorState, available: string | null): string {
  return Object.hasOwn(editor.amounts, key) ? editor.amounts[key] : (available ?? '');
}

const COMPLETE = /^-?\d+(?:\.\d{1,12})?$/;

/** The request for the explanation operations. */
export function editorRequest(editor: EditorState, linesByKey: LinesByKey, amounts: Record<string, string>): ExplanationRequest {
  const rows = editor.keys.map((key) => linesByKey.get(key)).filter((line): line is ComparisonRow => line !== undefined);
  return {
    id: editor.id,
    kind: editor.treatment === 'needsEvidence' ? 'reclassification' : editor.treatment,
    origin: editor.origin,
    rows,
    allocations: Object.fromEntries(editor.keys.map((key) => [key, (amounts[key] ?? '').trim()])),
    note: editor.note,
    reference: editor.reference,
    needsEvidence: editor.treatment === 'needsEvidence',
    evidence: { reference: editor.evidence, reviewedBy: editor.reviewer, reviewedOn: editor.date },
  };
}

/** The signed net of the amounts, or null when one is not a complete amount. */
export function allocatedNet(keys: readonly string[], amounts: Record<string, string>): string | null {
  let sum = 0n;
  for (const key of keys) {
    const text = (amounts[key] ?? '').trim();
    if (!COMPLETE.test(text)) return null;
    sum += parseExactAmount(text);
  }
  return formatExactAmount(sum);
}

export interface ConfirmFacts {
  editor: EditorState;
  amounts: Record<string, string>;
  available: Record<string, string | null>;
  proposalKeys: ReadonlySet<string>;
  incomeKeys: IncomeKeys;
  precise: boolean;
  saving: boolean;
}

/**
 * What a difference on one line alone can become: an explanation needs
 * lines whose differences offset, so a one-sided difference (a posting
 * error, say) is either corrected in the client's file or carried to the
 * conclusion as an unresolved item.
 */
export const ONE_LINE_OUTCOME =
  'An explanation needs two or more lines whose differences offset: add the related lines from the remaining-work list. A difference with no offsetting line cannot be explained here. If the client file is wrong, correct it and import the client trial balance again on 1 Compare; otherwise leave the line open: it stays an unresolved item, and on 4 Journals and results the conclusion can be confirmed with it as a documented exception.';

/** Why "Confirm explanation" is off, the first that applies, or null when it is on. */
export function confirmBlock(f: ConfirmFacts): string | null {
  const { editor, amounts } = f;
  if (editor.keys.some((key) => f.proposalKeys.has(key))) return 'Review account identity in Compare before choosing a treatment.';
  if (editor.keys.length === 1) return ONE_LINE_OUTCOME;
  if (editor.keys.length < 2) return 'Choose the related differences from the remaining-work list.';
  for (const key of editor.keys) {
    const text = (amounts[key] ?? '').trim();
    if (!COMPLETE.test(text))
      return f.precise
        ? 'Enter a complete signed decimal amount (up to 12 decimal places); incomplete amounts can be saved as a draft.'
        : 'Enter signed amounts in whole cents; an incomplete amount can be saved as a draft.';
  }
  for (const key of editor.keys) {
    const amount = parseExactAmount(amounts[key].trim());
    const available = f.available[key];
    const limit = available === null || available === undefined ? 0n : parseExactAmount(available);
    if (amount === 0n || limit === 0n || amount > 0n !== limit > 0n || (limit > 0n ? amount > limit : amount < limit))
      return 'Each portion must follow the original sign and fit the available remainder.';
  }
  if (allocatedNet(editor.keys, amounts) !== '0') return 'The selected signed portions must balance within this treatment.';
  if (editor.treatment === 'needsEvidence') return 'The evidence remains unresolved; save a draft while it is outstanding.';
  if (editor.note.trim() === '' || editor.evidence.trim() === '' || editor.reviewer.trim() === '' || !/^\d{4}-\d{2}-\d{2}$/.test(editor.date))
    return 'Record the reason, supporting evidence, reviewer and review date.';
  if (editor.treatment === 'priorYearAdjustment' && (editor.reference.trim() === '' || !editor.keys.some((key) => f.incomeKeys.has(key))))
    return 'A supported prior adjustment needs its prior journal reference and nominal origin.';
  if (f.saving) return 'This explanation is saving. Confirm it when the save finishes.';
  return null;
}

// ---- Quick reclass confirmation ------------------------------------------------------------

export const NO_DOCUMENT_REFERENCE = 'None supplied: confirmed against the displayed imported trial-balance rows only.';

/** Whether a suggestion can be confirmed on its card. */
export function quickConfirmable(
  suggestion: ExplanationSuggestion,
  section: ExplanationPaper,
  linesByKey: LinesByKey,
  incomeKeys: IncomeKeys,
  proposalKeys: ReadonlySet<string>,
  classes: RowClasses,
): boolean {
  if (suggestion.status !== 'suggested' || suggestion.kind !== 'reclassification' || suggestion.keys.length !== 2) return false;
  const inConfirmed = new Set(section.decisions.filter((d) => d.status === 'confirmed').flatMap((d) => d.members.map((m) => m.key)));
  return suggestion.keys.every((key) => {
    const line = linesByKey.get(key);
    if (!line || line.duplicateCode || proposalKeys.has(key) || incomeKeys.has(key) || inConfirmed.has(key)) return false;
    if (!line.auditedRows.every((r) => classes.prior.get(r.id) === 'balanceSheet')) return false;
    if (!line.clientRows.every((r) => classes.client.get(r.id) === 'balanceSheet')) return false;
    const remaining = lineExplanationState(line, section, linesByKey, incomeKeys).remaining;
    return remaining !== null && parseExactAmount(remaining) !== 0n;
  });
}

/** The note a quick confirmation records. */
export function quickNote(name: string, date: string, reference: string, noDocument: boolean): string {
  const support = noDocument
    ? 'No separate supporting document exists; this rests on the imported trial-balance rows alone.'
    : `Supporting reference: ${reference.trim()}.`;
  return `Confirmed by ${name.trim()} on ${displayDate(date)} as a presentation-only reclassification of these displayed differences. ${support} This records who confirmed it; it is not a separate reviewer sign-off. Original balances remain unchanged; no journal is proposed.`;
}

/** The request a quick confirmation confirms. */
export function quickRequest(
  suggestion: ExplanationSuggestion,
  section: ExplanationPaper,
  linesByKey: LinesByKey,
  incomeKeys: IncomeKeys,
  name: string,
  reference: string,
  noDocument: boolean,
  date: string,
): ExplanationRequest {
  const rows = suggestion.keys.map((key) => linesByKey.get(key) as ComparisonRow);
  const allocations = Object.fromEntries(rows.map((line) => [line.key, lineExplanationState(line, section, linesByKey, incomeKeys).remaining ?? '0']));
  return {
    id: newAllocationId(),
    kind: 'reclassification',
    origin: 'suggested',
    rows,
    allocations,
    note: quickNote(name, date, reference, noDocument),
    reference: '',
    evidence: { reference: noDocument ? NO_DOCUMENT_REFERENCE : reference.trim(), reviewedBy: name.trim(), reviewedOn: date },
  };
}
