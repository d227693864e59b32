// The candidates of all pages of one returned sheet checked against each
// other and the handwritten close block, and the counts an import records.

import type { FieldCandidate, RegisterRecord } from './interpretation';
import { MODEL_IDENTITY } from '../recognition/modelAssets';

export interface RowCandidates {
  rowNumber: number;
  fields: Record<string, FieldCandidate>;
}

export interface CloseCandidates {
  pageNumber: number;
  fields: Record<string, FieldCandidate>;
}

/** The parts of a page's recognition the checks and the summary work on. */
export interface PageCandidates {
  pageNumber: number;
  alignment: { status: string };
  rowCandidates: RowCandidates[];
  closeCandidate?: CloseCandidates | null;
  occupiedRows: number[];
  warnings: string[];
}

export interface CapacityAsset extends RegisterRecord {
  tankCapacityLitres?: number;
}

export const capacityWarning = (litres: number, code: string, capacity: number) =>
  `The suggested ${litres} L exceeds ${code}'s configured ${capacity} L capacity.`;
export const blockActivityWarning = (code: string) =>
  `Read ${code} from the block column, where the activity was left blank — check it against the paper sheet.`;
export const remainderWarning = (total: number, remainder: number) =>
  `The close block's ${total} L total leaves ${remainder} L for this row — check it against the paper sheet before accepting.`;
export const issuedTotalWarning = (value: number, total: number) =>
  `Paper issued ${value} L differs from the ${total} L total of recognized active rows.`;
export const WARN_EXPECTED_CLOSING = 'The handwritten opening, issued and expected-closing values do not reconcile.';
export const WARN_VARIANCE = 'The handwritten physical closing, expected closing and variance do not reconcile.';

const isNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const key = (text: unknown) => String(text ?? '').trim().toUpperCase();

function downgrade(candidate: FieldCandidate, message: string): void {
  if (candidate.confidence === 'high') candidate.confidence = 'medium';
  candidate.suggestionStatus = candidate.value === null ? 'unreadable' : 'review_required';
  if (!candidate.validationWarnings.includes(message)) candidate.validationWarnings.push(message);
}

const addOnce = (list: string[], message: string) => {
  if (!list.includes(message)) list.push(message);
};

function calculated(
  value: string | number,
  source: FieldCandidate['source'],
  confidence: 'medium' | 'low',
  explanation: string,
  warning: string,
  template?: FieldCandidate,
): FieldCandidate {
  const score = confidence === 'medium' ? template?.combinedConfidence ?? 0.64 : 0.5;
  return {
    value,
    confidence,
    rawSuggestion: template?.rawSuggestion ?? '',
    source,
    ...(template?.modelConfidence !== undefined ? { modelConfidence: template.modelConfidence } : {}),
    domainConfidence: template?.domainConfidence ?? score,
    combinedConfidence: score,
    suggestionStatus: 'review_required',
    alternatives: [],
    confidenceExplanation: explanation,
    validationWarnings: [warning],
    cropHash: template?.cropHash ?? '',
    recognizerId: MODEL_IDENTITY.recognizerId,
    recognizerVersion: MODEL_IDENTITY.recognizerVersion,
    modelSha256: MODEL_IDENTITY.modelSha256,
    preprocessingVersion: MODEL_IDENTITY.preprocessingVersion,
  };
}

/** The page results with row and close candidates checked against each other (the results are copied, not changed). */
export function checkCandidatesAcrossPages<P extends PageCandidates>(
  pages: readonly P[],
  assets: readonly CapacityAsset[],
  activities: readonly RegisterRecord[],
): P[] {
  const out: P[] = structuredClone(pages) as P[];
  const rows = out.flatMap((p) => p.rowCandidates);
  const activeActivities = new Set(activities.filter((a) => a.active !== false).map((a) => key(a.code)).filter(Boolean));

  for (const row of rows) {
    const asset = row.fields.assetCode;
    const litres = row.fields.litres;
    if (asset && typeof asset.value === 'string' && litres && isNumber(litres.value)) {
      const record = assets.find((a) => key(a.code) === key(asset.value));
      const capacity = record?.tankCapacityLitres;
      if (isNumber(capacity) && litres.value > capacity) downgrade(litres, capacityWarning(litres.value, key(asset.value), capacity));
    }
    const block = row.fields.fieldBlock;
    const activity = row.fields.activityCode;
    if (activeActivities.size && block && typeof block.value === 'string' && activeActivities.has(key(block.value)) && (!activity || activity.value === null)) {
      const code = key(block.value);
      row.fields.activityCode = calculated(
        code,
        block.source,
        'medium',
        'Taken from the Location/Block column, where an activity code was written.',
        blockActivityWarning(code),
        block,
      );
    }
  }

  const closePages = out.filter((p) => p.closeCandidate);
  const issued = closePages.map((p) => p.closeCandidate!.fields.paperIssuedLitres).find((c) => c && isNumber(c.value));
  const live = rows.filter((r) => Object.keys(r.fields).length > 0 && r.fields.voided?.value !== true);
  if (issued && isNumber(issued.value)) {
    const open = live.filter((r) => !isNumber(r.fields.litres?.value));
    if (open.length === 1) {
      const sum = live.filter((r) => r !== open[0]).reduce((s, r) => s + (r.fields.litres!.value as number), 0);
      const remainder = issued.value - sum;
      if (remainder > 0) {
        open[0].fields.litres = calculated(
          remainder,
          { pageNumber: 0, rowNumber: open[0].rowNumber, region: 'reconciled' },
          'low',
          "Calculated from the close block's total, not read from this cell.",
          remainderWarning(issued.value, remainder),
        );
      }
    }
  }

  const numeric = live.filter((r) => isNumber(r.fields.litres?.value));
  const otherValue = live.some((r) => !isNumber(r.fields.litres?.value) && Object.values(r.fields).some((c) => c.value !== null));
  const total = numeric.length && !otherValue ? numeric.reduce((s, r) => s + (r.fields.litres!.value as number), 0) : null;

  for (const page of closePages) {
    const f = page.closeCandidate!.fields;
    const flag = (candidate: FieldCandidate, message: string) => {
      downgrade(candidate, message);
      addOnce(page.warnings, message);
    };
    const v = (name: string) => (f[name] && isNumber(f[name].value) ? (f[name].value as number) : null);
    const issuedValue = v('paperIssuedLitres');
    if (issuedValue !== null && total !== null && issuedValue !== total) flag(f.paperIssuedLitres, issuedTotalWarning(issuedValue, total));
    const opening = v('openingPhysicalLitres');
    const expected = v('paperExpectedClosingLitres');
    if (opening !== null && issuedValue !== null && expected !== null && opening - issuedValue !== expected) {
      flag(f.paperExpectedClosingLitres, WARN_EXPECTED_CLOSING);
    }
    const physical = v('physicalClosingLitres');
    const variance = v('paperVarianceLitres');
    if (physical !== null && expected !== null && variance !== null && physical - expected !== variance) {
      flag(f.paperVarianceLitres, WARN_VARIANCE);
    }
  }
  return out;
}

export interface RecognitionSummary {
  pagesAligned: number;
  occupiedRows: number;
  suggestedFields: number;
  highConfidenceSuggestions: number;
  reviewRequiredFields: number;
  unreadableFields: number;
  voidSuggestions: number;
  replacementSuggestions: number;
  closeFieldsSuggested: number;
}

export function summariseRecognition(pages: readonly PageCandidates[]): RecognitionSummary {
  const rows = new Map<number, Record<string, FieldCandidate>>();
  for (const page of pages) {
    for (const row of page.rowCandidates) rows.set(row.rowNumber, { ...(rows.get(row.rowNumber) ?? {}), ...row.fields });
  }
  const close = pages.find((p) => p.closeCandidate)?.closeCandidate ?? null;
  const rowFields = [...rows.values()];
  const all = [...rowFields.flatMap((f) => Object.values(f)), ...(close ? Object.values(close.fields) : [])];
  return {
    pagesAligned: pages.filter((p) => p.alignment.status !== 'unavailable').length,
    occupiedRows: new Set(pages.flatMap((p) => p.occupiedRows)).size,
    suggestedFields: all.filter((c) => c.value !== null).length,
    highConfidenceSuggestions: all.filter((c) => c.value !== null && c.suggestionStatus === 'high_confidence_suggestion').length,
    reviewRequiredFields: all.filter((c) => c.value !== null && c.suggestionStatus === 'review_required').length,
    unreadableFields: all.filter((c) => c.value === null || c.suggestionStatus === 'unreadable').length,
    voidSuggestions: rowFields.filter((f) => f.voided?.value === true).length,
    replacementSuggestions: rowFields.filter((f) => isNumber(f.replacementRowNumber?.value)).length,
    closeFieldsSuggested: close ? Object.values(close.fields).filter((c) => c.value !== null).length : 0,
  };
}
