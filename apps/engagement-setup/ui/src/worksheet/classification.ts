// The closing-basis classification as the comparison and the explanations
// read it: the income keys and each row's class from the bridge over the
// comparison lines, and the closing paper to store when the auditor sets
// the class of one account or of a report section's unresolved accounts.

import { defaultClosingPaper, profitBridgeView, reclassifyAccounts, type AccountClass, type InferenceAnswers, type ProfitBridgeView } from '../bridge/bridge';
import { decisionCurrent } from '../explanations/paper';
import type { RowClasses } from '../explanations/suggestions';
import type { ClosingPaper, ExplanationPaper } from '../sections/records';
import type { ComparisonRow } from '../comparison/comparison';
import type { SourceSnapshot } from '../paper/sourceRecords';

export interface ClassificationFacts {
  bridge: ProfitBridgeView | null;
  incomeKeys: ReadonlySet<string>;
  rowClasses: RowClasses;
}

const NO_CLASSES: RowClasses = { prior: new Map(), client: new Map() };

/** The bridge over the lines with the current confirmed explanations; no classes while a source is missing. */
export function classificationFacts(
  prior: SourceSnapshot | null,
  client: SourceSnapshot | null,
  lines: readonly ComparisonRow[],
  closing: ClosingPaper | null,
  explanation: ExplanationPaper | null,
  answers: { prior?: InferenceAnswers; client?: InferenceAnswers } = {},
): ClassificationFacts {
  if (!prior || !client) return { bridge: null, incomeKeys: new Set(), rowClasses: NO_CLASSES };
  const byKey = new Map(lines.map((line) => [line.key, line]));
  const confirmed = (explanation?.decisions ?? []).filter((d) => d.status === 'confirmed');
  const bridge = profitBridgeView(prior, client, lines, closing, (keys) => confirmed.filter((d) => decisionCurrent(d, byKey, keys)), answers);
  return {
    bridge,
    incomeKeys: bridge.incomeKeys,
    rowClasses: { prior: bridge.audited.inference.classes, client: bridge.client.inference.classes },
  };
}

export const CLASSIFICATION_ROW_FAILED = 'Classification could not be saved. The previous classification is still in use.';
export const CLASSIFICATION_SECTION_FAILED = 'Section classification was not saved. Your previous choices remain in use.';

/**
 * The closing paper with one side's accounts set to a class (or back to
 * automatic), its detailed confirmation cleared; raises
 * "CLASSIFICATION_ROW_MISSING" for a row the side's classification does not hold.
 */
export function classifiedClosing(
  prior: SourceSnapshot,
  client: SourceSnapshot,
  bridge: ProfitBridgeView,
  stored: ClosingPaper | null,
  side: 'prior' | 'client',
  rowIds: readonly string[],
  cls: AccountClass | 'automatic',
): ClosingPaper {
  const base = stored ?? defaultClosingPaper(prior, client);
  const source = side === 'prior' ? prior : client;
  const view = side === 'prior' ? bridge.audited : bridge.client;
  const saved = side === 'prior' ? (stored?.priorReview ?? null) : (stored?.clientReview ?? null);
  const review = reclassifyAccounts(source, view.inference, rowIds, cls, saved);
  return {
    ...base,
    [side === 'prior' ? 'priorReview' : 'clientReview']: review,
    confirmationKey: null,
    confirmedBy: '',
    confirmedOn: '',
  };
}
