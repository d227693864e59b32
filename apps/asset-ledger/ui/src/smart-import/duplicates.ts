// Rows that may be the same asset twice, parts of one asset, movements booked
// as assets (transfers, journals, lone negatives) and negative lines that
// cancel an asset above them. Nothing here changes a value: rows are grouped
// and given reasons for the accountant to confirm.

import { normaliseHeader, normaliseRowText } from '../import/vocabulary';
import { word } from './roles';
import type { ScanRow } from './scan';

// ------------------------------------------------------------ shared

const isAsset = (r: ScanRow): boolean => r.rowType === 'asset' && r.status !== 'excluded';
const highDisposal = (r: ScanRow): boolean => r.disposalEvidence?.band === 'high';
const inPair = (r: ScanRow): boolean => r.possibleDisposalPairId !== undefined;
const referenceOf = (r: ScanRow): string => normaliseHeader(r.values.referenceCode ?? r.assetId ?? '');
const descriptionOf = (r: ScanRow): string => normaliseHeader(r.values.description ?? r.assetDescription ?? '');
const wordsOf = (text: string): string[] => (text === '' ? [] : text.split(' ').filter((w) => w !== ''));
const costTolerance = (a: number, b: number): number => Math.max(1, 0.005 * Math.max(Math.abs(a), Math.abs(b)));
const sameCost = (a: number | undefined, b: number | undefined): boolean => a !== undefined && b !== undefined && Math.abs(a - b) <= costTolerance(a, b);

/** Shared words over all distinct words of both; 0 when either has none. */
export function wordSimilarity(a: readonly string[], b: readonly string[]): number {
  if (a.length === 0 || b.length === 0) return 0;
  const sa = new Set(a);
  const sb = new Set(b);
  let shared = 0;
  for (const w of sa) if (sb.has(w)) shared++;
  return shared / (sa.size + sb.size - shared);
}

// ------------------------------------------------------------ duplicate groups

export type DuplicateType = 'exact_duplicate' | 'duplicate_cost_line' | 'probable_duplicate' | 'duplicate_asset_id' | 'possible_duplicate' | 'possible_split_asset';
export type GroupConfidence = 'high' | 'medium' | 'low';

const typeRank: Record<DuplicateType, number> = {
  exact_duplicate: 6,
  duplicate_cost_line: 5,
  probable_duplicate: 4,
  duplicate_asset_id: 3,
  possible_duplicate: 2,
  possible_split_asset: 1,
};
const confidenceRank: Record<GroupConfidence, number> = { high: 3, medium: 2, low: 1 };

export const duplicateMessages: Record<DuplicateType, string> = {
  exact_duplicate: 'These rows look like the same asset entered more than once. Importing all of them would double-count the cost. Please confirm whether they are the same asset.',
  probable_duplicate: 'These rows are very similar and may be the same asset entered more than once. Please confirm whether they are duplicates.',
  possible_duplicate: 'These rows look similar and may be duplicates. Please review whether they are the same asset.',
  duplicate_asset_id: 'The same asset reference appears more than once. Confirm whether this is a duplicate or separate components.',
  duplicate_cost_line: 'The same cost line appears more than once with no distinct asset reference. Confirm whether it was entered twice.',
  possible_split_asset: 'These rows may be separate components of one asset or valid separate assets. Please confirm the treatment.',
};

export interface DuplicateGroup {
  type: DuplicateType;
  confidence: GroupConfidence;
  rowIds: string[];
  sheetNames: string[];
  message: string;
  reasons: string[];
  blocking: false;
  reviewRequired: true;
}

interface Candidate {
  index: number;
  row: ScanRow;
  reference: string;
  description: string;
  words: string[];
  date: string;
  time: number | undefined;
  cost: number | undefined;
  sheet: string;
  className: string;
}

interface Match {
  type: DuplicateType;
  confidence: GroupConfidence;
  reasons: string[];
}

const dayMs = 86_400_000;
const nearDays = 7;
const onlyCostReason = 'similar cost is the only evidence besides the reference — descriptions and dates differ';

function candidateOf(row: ScanRow, index: number): Candidate {
  const date = row.values.purchaseDate ?? '';
  const t = /^[0-9]{4}-[0-9]{2}-[0-9]{2}$/.test(date) ? Date.parse(`${date}T00:00:00Z`) : NaN;
  const description = descriptionOf(row);
  return {
    index,
    row,
    reference: referenceOf(row),
    description,
    words: wordsOf(description),
    date,
    time: Number.isFinite(t) ? t : undefined,
    cost: row.values.cost,
    sheet: row.sourceSheet,
    className: row.suggestedClass || row.detectedClass || '',
  };
}

/** The verdict on one pair of rows that share a blocking key, or nothing. */
function comparePair(a: Candidate, b: Candidate): Match | undefined {
  const sameRef = a.reference !== '' && b.reference !== '' && a.reference === b.reference;
  const diffRef = a.reference !== '' && b.reference !== '' && a.reference !== b.reference;
  const costsEqual = sameCost(a.cost, b.cost);
  const related = a.cost !== undefined && b.cost !== undefined && !costsEqual;
  const sameDate = a.date !== '' && a.date === b.date;
  const days = a.time !== undefined && b.time !== undefined ? Math.abs(a.time - b.time) / dayMs : undefined;
  const nearDate = sameDate || (days !== undefined && days <= nearDays);
  const sameSheet = a.sheet === b.sheet;
  const sameClass = a.className !== '' && a.className === b.className;
  // Without one reference every verdict below needs near dates or one cost, and
  // with two references near dates, related costs and one sheet or class: a
  // pair without them is settled before its words are compared.
  if (diffRef && !(nearDate && related && (sameSheet || sameClass))) return undefined;
  if (!sameRef && !diffRef && !nearDate && !costsEqual) return undefined;
  const sameDescription = a.description !== '' && a.description === b.description;
  const similarity = wordSimilarity(a.words, b.words);
  const verySimilar = sameDescription || similarity >= 0.75;
  const commonRoot = similarity >= 0.45;
  const splitRoot = commonRoot && !verySimilar;
  const reasons: string[] = [];
  if (sameRef) reasons.push('same asset reference');
  if (sameDescription) reasons.push('same description');
  else if (verySimilar) reasons.push('very similar description');
  else if (commonRoot) reasons.push('descriptions share a common root');
  if (sameDate) reasons.push('same purchase date');
  else if (nearDate) reasons.push(`purchase dates within ${nearDays} days`);
  if (costsEqual) reasons.push('same cost (within tolerance)');
  else if (related) reasons.push('different but related costs');
  if (sameSheet) reasons.push('same sheet');
  else if (sameClass) reasons.push('same asset class');
  const m = (type: DuplicateType, confidence: GroupConfidence, extra: string[] = []): Match => ({ type, confidence, reasons: [...reasons, ...extra] });
  const together = sameSheet || sameClass;
  if (sameRef) {
    if (verySimilar && sameDate && costsEqual) return m('exact_duplicate', 'high');
    if (verySimilar && costsEqual) return m('probable_duplicate', 'high');
    if (splitRoot && nearDate && related) return m('possible_split_asset', 'medium');
    if (costsEqual && !commonRoot && !nearDate) return m('duplicate_asset_id', 'medium', [onlyCostReason]);
    return m('duplicate_asset_id', verySimilar || costsEqual ? 'high' : 'medium');
  }
  if (diffRef) return splitRoot && nearDate && related && together ? m('possible_split_asset', 'low') : undefined;
  if (sameDescription && sameDate && costsEqual) return m('duplicate_cost_line', 'high');
  if (verySimilar && nearDate && costsEqual && together) return m('probable_duplicate', sameDate ? 'high' : 'medium');
  if (sameDescription && costsEqual && nearDate) return m('duplicate_cost_line', 'medium');
  if (splitRoot && nearDate && related && together) return m('possible_split_asset', 'medium');
  if (verySimilar && costsEqual && together) return m('possible_duplicate', 'low');
  return undefined;
}

function eligibleForGroups(r: ScanRow): boolean {
  return isAsset(r) && !!(r.suggestedClass || r.detectedClass) && !highDisposal(r) && !inPair(r);
}

function groupsOf(eligible: readonly Candidate[], matches: readonly { a: number; b: number; match: Match }[]): DuplicateGroup[] {
  const parent = eligible.map((_, i) => i);
  const find = (i: number): number => {
    while (parent[i] !== i) i = parent[i] = parent[parent[i]!]!;
    return i;
  };
  for (const { a, b } of matches) {
    const ra = find(a);
    const rb = find(b);
    if (ra !== rb) parent[Math.max(ra, rb)] = Math.min(ra, rb);
  }
  const groups = new Map<number, { members: Set<number>; matches: Match[] }>();
  for (const { a, b, match } of [...matches].sort((x, y) => x.a - y.a || x.b - y.b)) {
    const root = find(a);
    const g = groups.get(root) ?? { members: new Set<number>(), matches: [] };
    g.members.add(a).add(b);
    g.matches.push(match);
    groups.set(root, g);
  }
  const out: DuplicateGroup[] = [];
  for (const g of groups.values()) {
    let best = g.matches[0]!;
    for (const m of g.matches) if (typeRank[m.type] > typeRank[best.type]) best = m;
    const ofType = g.matches.filter((m) => m.type === best.type);
    const confidence = ofType.reduce<GroupConfidence>((c, m) => (confidenceRank[m.confidence] > confidenceRank[c] ? m.confidence : c), 'low');
    const reasons: string[] = [];
    for (const m of ofType) for (const r of m.reasons) if (!reasons.includes(r)) reasons.push(r);
    const members = [...g.members].sort((x, y) => x - y).map((i) => eligible[i]!.row);
    const sheetNames: string[] = [];
    for (const r of members) if (!sheetNames.includes(r.sourceSheet)) sheetNames.push(r.sourceSheet);
    out.push({ type: best.type, confidence, rowIds: members.map((r) => r.id), sheetNames, message: duplicateMessages[best.type], reasons, blocking: false, reviewRequired: true });
  }
  const byId = (x: DuplicateGroup, y: DuplicateGroup): number => (x.rowIds[0]! < y.rowIds[0]! ? -1 : x.rowIds[0]! > y.rowIds[0]! ? 1 : 0);
  return out.sort((x, y) => typeRank[y.type] - typeRank[x.type] || y.rowIds.length - x.rowIds.length || byId(x, y));
}

const eligibleCandidates = (rows: readonly ScanRow[]): Candidate[] => rows.filter(eligibleForGroups).map(candidateOf);

// Bounds of the word-similarity prefix filter, kept a hair low so that a
// rounding in them can only widen the prefixes, never drop a pair.
const similarityFloor = 0.45;
const probeOverlap = (n: number): number => Math.max(1, Math.ceil(similarityFloor * n - 1e-9));
const indexOverlap = (n: number): number => Math.max(1, Math.ceil(((2 * similarityFloor) / (1 + similarityFloor)) * n - 1e-9));

/**
 * Groups of rows that may be one asset. Two rows are compared only when they
 * share a reference or a description word, and each pair once. Without a
 * shared reference every verdict needs word similarity of at least 0.45, so
 * word pairs go through a prefix filter: words ordered rarest first over the
 * rows, rows taken shortest first, each row looks up its first
 * n − ⌈0.45·n⌉ + 1 words among the rows before it, which are listed under
 * their first m − ⌈0.9·m / 1.45⌉ + 1 words. Two word sets that overlap by
 * 0.45 of their union always meet there, so the pairs left out are exactly
 * those that could not match, and a word every row shares is not a list every
 * row walks.
 */
export function findDuplicateGroups(rows: readonly ScanRow[]): DuplicateGroup[] {
  const eligible = eligibleCandidates(rows);
  if (eligible.length < 2) return [];
  const frequency = new Map<string, number>();
  const distinct = eligible.map((c) => [...new Set(c.words)]);
  for (const ws of distinct) for (const w of ws) frequency.set(w, (frequency.get(w) ?? 0) + 1);
  const rarer = (x: string, y: string): number => frequency.get(x)! - frequency.get(y)! || (x < y ? -1 : x > y ? 1 : 0);
  const sorted = distinct.map((ws) => ws.sort(rarer));
  const order = eligible.map((_, i) => i).sort((a, b) => sorted[a]!.length - sorted[b]!.length || a - b);
  const byWord = new Map<string, number[]>();
  const byReference = new Map<string, number[]>();
  const listIn = (map: Map<string, number[]>, key: string, i: number) => {
    const list = map.get(key);
    if (list) list.push(i);
    else map.set(key, [i]);
  };
  const matches: { a: number; b: number; match: Match }[] = [];
  const seen = new Set<number>();
  for (const i of order) {
    seen.clear();
    const c = eligible[i]!;
    const ws = sorted[i]!;
    const compare = (j: number) => {
      if (seen.has(j)) return;
      seen.add(j);
      const a = Math.min(i, j);
      const b = Math.max(i, j);
      const match = comparePair(eligible[a]!, eligible[b]!);
      if (match) matches.push({ a, b, match });
    };
    if (c.reference !== '') for (const j of byReference.get(c.reference) ?? []) compare(j);
    const probe = ws.length - probeOverlap(ws.length) + 1;
    for (let k = 0; k < probe && k < ws.length; k++) for (const j of byWord.get(ws[k]!) ?? []) compare(j);
    if (c.reference !== '') listIn(byReference, c.reference, i);
    const indexed = ws.length - indexOverlap(ws.length) + 1;
    for (let k = 0; k < indexed && k < ws.length; k++) listIn(byWord, ws[k]!, i);
  }
  return groupsOf(eligible, matches);
}

/** The groups from comparing every pair of rows that shares a reference or any description word; the plain rule the fast path must agree with. */
export function findDuplicateGroupsByEveryPair(rows: readonly ScanRow[]): DuplicateGroup[] {
  const eligible = eligibleCandidates(rows);
  const matches: { a: number; b: number; match: Match }[] = [];
  for (let i = 0; i < eligible.length; i++) {
    const a = eligible[i]!;
    const words = new Set(a.words);
    for (let j = i + 1; j < eligible.length; j++) {
      const b = eligible[j]!;
      const shareKey = (a.reference !== '' && a.reference === b.reference) || b.words.some((w) => words.has(w));
      if (!shareKey) continue;
      const match = comparePair(a, b);
      if (match) matches.push({ a: i, b: j, match });
    }
  }
  return groupsOf(eligible, matches);
}

// ------------------------------------------------------------ duplicate issues

export interface IssueFix {
  label: string;
  description: string;
  action: string;
  result?: string;
}

export interface DuplicateIssue {
  id: string;
  issueType: 'duplicate_asset' | 'split_asset_candidate';
  duplicateType: DuplicateType;
  severity: 'high' | 'medium' | 'low';
  title: string;
  description: string;
  sheetName: string;
  rowIds: string[];
  suggestedFixes: IssueFix[];
}

const duplicateTitles: Partial<Record<DuplicateType, string>> = {
  exact_duplicate: 'Duplicate assets found',
  possible_split_asset: 'Possible split asset',
  duplicate_asset_id: 'Duplicate asset reference',
  duplicate_cost_line: 'Duplicate cost line',
};

function severityOf(g: DuplicateGroup): DuplicateIssue['severity'] {
  switch (g.type) {
    case 'exact_duplicate':
      return 'high';
    case 'probable_duplicate':
    case 'duplicate_cost_line':
    case 'duplicate_asset_id':
      return g.confidence === 'high' ? 'high' : 'medium';
    case 'possible_split_asset':
      return g.confidence === 'low' ? 'low' : 'medium';
    default:
      return 'low';
  }
}

/** One issue per duplicate or split group. */
// The review asks for the groups again after every decision; most decisions
// change none of the facts the grouping reads, so the last answer is kept.
let lastGroups: { key: string; groups: DuplicateGroup[] } | undefined;

/** Everything the grouping reads of the rows, in order. */
function groupingKey(rows: readonly ScanRow[]): string {
  return JSON.stringify(
    rows.map((r) => [r.id, r.rowType, r.status, r.suggestedClass, r.detectedClass, r.values.referenceCode, r.assetId, r.values.description, r.assetDescription, r.values.purchaseDate, r.values.cost, r.sourceSheet, r.disposalEvidence?.band, r.possibleDisposalPairId]),
  );
}

function groupsOfRows(rows: readonly ScanRow[]): DuplicateGroup[] {
  const key = groupingKey(rows);
  if (lastGroups?.key !== key) lastGroups = { key, groups: findDuplicateGroups(rows) };
  return lastGroups.groups;
}

export function duplicateIssues(rows: readonly ScanRow[]): DuplicateIssue[] {
  return groupsOfRows(rows).map((g) => ({
    id: `duplicate-${g.type}-${g.rowIds[0]}`,
    issueType: g.type === 'possible_split_asset' ? 'split_asset_candidate' : 'duplicate_asset',
    duplicateType: g.type,
    severity: severityOf(g),
    title: duplicateTitles[g.type] ?? 'Possible duplicate assets',
    description: g.reasons.length > 0 ? `${g.message} (${g.reasons.join(', ')})` : g.message,
    sheetName: g.sheetNames.join(' / '),
    rowIds: [...g.rowIds],
    suggestedFixes: [
      { label: 'Review individual rows', description: 'Show the possible duplicate/split rows in the table below.', action: 'review_rows' },
      {
        label: 'Accept warning and include these assets',
        description: 'Keep these rows as separate assets in the clean template. Nothing is merged or deleted.',
        action: 'accept_warning',
        result: 'Accepted — rows remain export eligible as separate assets.',
      },
    ],
  }));
}

const duplicateLabel = /(?:^| )(?:duplicate|duplicated|dup|double count|same cost line)(?= |$)/;

/** The one issue of rows the register itself labels as duplicates, or nothing. */
export function labelledDuplicateIssue(rows: readonly ScanRow[]): DuplicateIssue | undefined {
  const labelled = rows.filter((r) => isAsset(r) && duplicateLabel.test(normaliseRowText(r.values.description ?? r.assetDescription)));
  if (labelled.length === 0) return undefined;
  const sheets: string[] = [];
  for (const r of labelled) if (!sheets.includes(r.sourceSheet)) sheets.push(r.sourceSheet);
  return {
    id: 'duplicate-indicator-rows',
    issueType: 'duplicate_asset',
    duplicateType: 'duplicate_cost_line',
    severity: 'high',
    title: 'Rows labelled as duplicates',
    description:
      'These rows are labelled as duplicate, duplicated, or same cost lines in the source register. They stay out of the active clean template unless the accountant explicitly approves them as separate assets.',
    sheetName: sheets.join(' / '),
    rowIds: labelled.map((r) => r.id),
    suggestedFixes: [{ label: 'Review these rows', description: 'Show duplicate-labelled rows in the table below.', action: 'review_rows' }],
  };
}

// ------------------------------------------------------------ anomalies

export type AnomalyReason =
  | 'transfer_or_reclassification'
  | 'unmatched_negative_movement'
  | 'unresolved_disposal_pair'
  | 'non_zero_disposal_pair'
  | 'zero_value_blank_row'
  | 'missing_purchase_date_moved'
  | 'sale_or_proceeds_row'
  | 'financial_values_unresolved'
  | 'other_unresolved_movement';

export const anomalyReasonLabels: Record<AnomalyReason, string> = {
  transfer_or_reclassification: 'Transfer / reclassification movement',
  unmatched_negative_movement: 'Unmatched negative movement',
  unresolved_disposal_pair: 'Unresolved disposal pair',
  non_zero_disposal_pair: 'Disposal pair does not cancel to zero',
  zero_value_blank_row: 'Zero-value / blank row',
  missing_purchase_date_moved: 'Missing purchase date (moved by accountant)',
  sale_or_proceeds_row: 'Sale / proceeds row',
  financial_values_unresolved: 'Financial values unresolved',
  other_unresolved_movement: 'Other unresolved movement',
};

export interface AnomalyEntry {
  rowId: string;
  sourceWorkbook: string;
  sourceSheet: string;
  sourceRow: number;
  detectedClass: string;
  description: string;
  assetCode: string;
  purchaseDate: string;
  cost: number | undefined;
  accumulatedDepreciation: number | undefined;
  carryingAmount: number | undefined;
  reason: AnomalyReason | string;
  confidence: GroupConfidence;
  suggestedAction: string;
  decision: 'Detected by Ledvik' | 'Moved by accountant';
  note: string;
}

export interface AnomalyDecision {
  rowId: string;
  reason: AnomalyReason | string;
  note?: string;
}

const movementWordings: readonly [RegExp, string][] = [
  [word('transferred'), 'transferred'],
  [/(?:^| )transfers?(?: of)?(?: .*)? (?:to|from)(?= |$)/, 'transfer to/from'],
  [/(?:^| )transfers? (?:to|from)(?= |$)/, 'transfer to/from'],
  [/(?:^| )reclass/, 'reclassification'],
  [word('moved to|moved from'), 'moved to/from'],
  [word('journal|journals|journaled'), 'journal'],
  [word('correction|corrections'), 'correction'],
  [word('allocated to|allocation to'), 'allocated to'],
  [word('written back|write back'), 'written back'],
];

export function movementWording(description: string): string | undefined {
  const n = normaliseRowText(description);
  return movementWordings.find(([re]) => re.test(n))?.[1];
}

const matchedAction = 'Both sides of this movement were matched and kept out of the clean class sheets. Confirm the movement in the register.';
const unmatchedAction = 'Confirm what this movement represents and process it manually. It was not imported as an active asset.';

function entryOf(r: ScanRow, reason: string, confidence: GroupConfidence, suggestedAction: string, note: string, decision: AnomalyEntry['decision']): AnomalyEntry {
  return {
    rowId: r.id,
    sourceWorkbook: r.sourceWorkbook,
    sourceSheet: r.sourceSheet,
    sourceRow: r.sourceRow,
    detectedClass: r.detectedClass ?? '',
    description: r.values.description ?? r.assetDescription,
    assetCode: r.values.referenceCode ?? r.assetId ?? '',
    purchaseDate: r.values.purchaseDate ?? '',
    cost: r.values.cost,
    accumulatedDepreciation: r.values.accDepreciationAtTakeOn,
    carryingAmount: r.values.carryingAmount,
    reason,
    confidence,
    suggestedAction,
    decision,
    note,
  };
}

/** Transfers, reclassifications and lone negative lines that reached the rows as assets. */
export function detectedAnomalies(rows: readonly ScanRow[]): AnomalyEntry[] {
  const eligible = rows.filter((r) => isAsset(r) && !inPair(r) && !highDisposal(r));
  const worded = eligible.map((r) => ({ row: r, label: movementWording(r.values.description ?? r.assetDescription) })).filter((w) => w.label !== undefined);
  const out: AnomalyEntry[] = [];
  const listed = new Set<string>();
  // The worded rows by size of cost, so each looks only at the sizes its tolerance allows.
  const sized = worded.map((w, k) => ({ k, size: Math.abs(w.row.values.cost ?? 0) })).filter((x) => x.size > 0).sort((a, b) => a.size - b.size);
  const firstAtLeast = (size: number): number => {
    let lo = 0;
    let hi = sized.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (sized[mid]!.size < size) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  };
  for (const [k, w] of worded.entries()) {
    const cost = w.row.values.cost;
    let other: (typeof worded)[number] | undefined;
    if (cost !== undefined && cost !== 0) {
      const size = Math.abs(cost);
      const low = Math.min(size - 1, 0.995 * size) - 1e-6;
      const high = Math.max(size + 1, size / 0.995) + 1e-6;
      let best = Infinity;
      for (let at = firstAtLeast(low); at < sized.length && sized[at]!.size <= high; at++) {
        const j = sized[at]!.k;
        if (j === k || j >= best) continue;
        const o = worded[j]!;
        const oc = o.row.values.cost!;
        if (Math.sign(oc) === Math.sign(cost) || !sameCost(size, Math.abs(oc))) continue;
        const ref = referenceOf(w.row);
        if ((ref !== '' && ref === referenceOf(o.row)) || wordSimilarity(wordsOf(descriptionOf(w.row)), wordsOf(descriptionOf(o.row))) >= 0.45) best = j;
      }
      if (best !== Infinity) other = worded[best];
    }
    const label = quoted(w.label!);
    const entry = other
      ? entryOf(w.row, 'transfer_or_reclassification', 'high', matchedAction, `Wording: ${label}. Matched opposite-sign row ${other.row.sourceRow} on ${other.row.sourceSheet}.`, 'Detected by Ledvik')
      : entryOf(w.row, 'transfer_or_reclassification', (cost ?? 0) < 0 ? 'medium' : 'low', unmatchedAction, `Wording: ${label}. No confident matching other side was found.`, 'Detected by Ledvik');
    out.push(entry);
    listed.add(w.row.id);
  }
  for (const r of eligible) {
    if (listed.has(r.id) || !((r.values.cost ?? 0) < 0)) continue;
    out.push(
      entryOf(
        r,
        'unmatched_negative_movement',
        'medium',
        'A negative cost cannot import as an active asset. Confirm whether this is a disposal, transfer, or correction.',
        'Negative cost with no matching positive row and no confirmed disposal evidence.',
        'Detected by Ledvik',
      ),
    );
  }
  return out;
}

const quoted = (text: string): string => `"${text}"`;

const movedActions: Partial<Record<string, string>> = {
  zero_value_blank_row: 'Confirm this row carries no asset, or complete it in the source register and re-scan.',
  missing_purchase_date_moved: 'Add the purchase date in the source register and re-scan, or take the asset on manually.',
  financial_values_unresolved: 'Resolve the inconsistent financial values in the source register before importing.',
};

/** The detected entries and the rows the accountant moved, by sheet, then source row. */
export function buildAnomalyList(rows: readonly ScanRow[], decisions: readonly AnomalyDecision[] = []): AnomalyEntry[] {
  const entries = detectedAnomalies(rows);
  const listed = new Set(entries.map((e) => e.rowId));
  const byId = new Map(rows.map((r) => [r.id, r]));
  for (const d of decisions) {
    const r = byId.get(d.rowId);
    if (!r || listed.has(d.rowId)) continue;
    entries.push(entryOf(r, d.reason, 'high', movedActions[d.reason] ?? 'Review this row and process it manually if required.', d.note ?? '', 'Moved by accountant'));
    listed.add(d.rowId);
  }
  return entries.sort((a, b) => (a.sourceSheet < b.sourceSheet ? -1 : a.sourceSheet > b.sourceSheet ? 1 : a.sourceRow - b.sourceRow));
}

export const anomalyRowSet = (rows: readonly ScanRow[], decisions: readonly AnomalyDecision[] = []): Set<string> =>
  new Set(buildAnomalyList(rows, decisions).map((e) => e.rowId));

// ------------------------------------------------------------ disposal pairs

export interface DisposalPair {
  id: string;
  positiveRowId: string;
  negativeRowId: string;
  evidence: string[];
}

const contraWording = /(?:^|[^a-z])(?:scrap|scrapping|scrapped|skrap|sold|sale|verkoop|verkope|write-off|write off|writeoff|written-off|written off|afskryf|afgeskryf|disposal|disposed)(?![a-z])/i;
const lowered = (t: string | undefined): string => (t ?? '').trim().toLowerCase();
const cancels = (a: number | undefined, b: number | undefined): boolean => a !== undefined && b !== undefined && Math.abs(a + b) < 0.01;

const serialsOf = (r: ScanRow): string[] =>
  [r.values.serial, r.values.vin, r.values.numberPlate, r.values.engineNumber, r.values.serialOrRegistration].map(lowered).filter((t) => t !== '');

function pairEvidence(neg: ScanRow, pos: ScanRow): string[] {
  const ev: string[] = [];
  const posId = lowered(pos.assetId ?? pos.values.referenceCode);
  if (posId !== '' && posId === lowered(neg.assetId ?? neg.values.referenceCode)) ev.push('same Asset ID');
  const negIds = new Set(serialsOf(neg));
  if (serialsOf(pos).some((t) => negIds.has(t))) ev.push('same serial/registration');
  const d = descriptionOf(pos);
  if (d !== '' && d === descriptionOf(neg)) ev.push('same description');
  if ((pos.values.purchaseDate ?? '') !== '' && pos.values.purchaseDate === neg.values.purchaseDate) ev.push('same acquisition date');
  const pc = pos.suggestedClass || pos.detectedClass;
  if (pc && pc === (neg.suggestedClass || neg.detectedClass)) ev.push('same class');
  if (pos.sourceSheet === neg.sourceSheet) ev.push('same sheet');
  if (lowered(pos.values.location) !== '' && lowered(pos.values.location) === lowered(neg.values.location)) ev.push('same location/department');
  if (cancels(pos.values.cost, neg.values.cost)) ev.push('same cost amount but opposite sign');
  if (pos.sourceSheet === neg.sourceSheet && Math.abs(pos.sourceRow - neg.sourceRow) <= 5) ev.push('nearby row position');
  return ev;
}

const strongEvidence = new Set(['same Asset ID', 'same serial/registration', 'same description']);

/** Marks each negative cost line with the positive asset line it may cancel, and lists the pairs. */
export function pairDisposals(rows: readonly ScanRow[]): { rows: ScanRow[]; pairs: DisposalPair[] } {
  const out = [...rows];
  const positives = out.map((r, i) => ({ r, i })).filter(({ r }) => r.status !== 'excluded' && r.rowType === 'asset' && (r.values.cost ?? 0) > 0);
  const bySheetRow = new Map(out.map((r, i) => [`${r.sourceSheet}\u0000${r.sourceRow}`, i]));
  const pairs: DisposalPair[] = [];
  const taken = new Set<number>();
  // Only positives sharing an asset id, a serial or registration, or the
  // description can qualify, so each negative looks at those alone.
  const byKey = new Map<string, number[]>();
  const keysOf = (r: ScanRow): string[] => {
    const keys: string[] = [];
    const id = lowered(r.assetId ?? r.values.referenceCode);
    if (id !== '') keys.push(`i\u0000${id}`);
    for (const s of serialsOf(r)) keys.push(`s\u0000${s}`);
    const d = descriptionOf(r);
    if (d !== '') keys.push(`d\u0000${d}`);
    return keys;
  };
  positives.forEach(({ r }, p) => {
    for (const key of new Set(keysOf(r))) {
      const list = byKey.get(key);
      if (list) list.push(p);
      else byKey.set(key, [p]);
    }
  });
  out.forEach((neg, ni) => {
    if (neg.status === 'excluded' || neg.rowType !== 'asset' || !((neg.values.cost ?? 0) < 0)) return;
    let winner: { i: number; evidence: string[] } | undefined;
    const candidates = [...new Set(keysOf(neg).flatMap((key) => byKey.get(key) ?? []))].sort((a, b) => a - b);
    for (const p of candidates) {
      const { r, i } = positives[p]!;
      if (taken.has(i)) continue;
      const evidence = pairEvidence(neg, r);
      const strong = evidence.some((e) => strongEvidence.has(e));
      if (!strong || evidence.filter((e) => e !== 'same description').length < 2) continue;
      if (!winner || evidence.length > winner.evidence.length) winner = { i, evidence };
    }
    if (!winner) {
      const above = bySheetRow.get(`${neg.sourceSheet}\u0000${neg.sourceRow - 1}`);
      const pos = above === undefined ? undefined : out[above];
      const negText = neg.values.description ?? '';
      if (
        pos &&
        !taken.has(above!) &&
        pos.rowType === 'asset' &&
        pos.status !== 'excluded' &&
        (pos.values.cost ?? 0) > 0 &&
        contraWording.test(negText) &&
        !contraWording.test(pos.values.description ?? '') &&
        cancels(pos.values.cost, neg.values.cost) &&
        (neg.values.accDepreciationAtTakeOn === undefined || cancels(pos.values.accDepreciationAtTakeOn, neg.values.accDepreciationAtTakeOn))
      ) {
        winner = { i: above!, evidence: ['adjacent contra row directly beneath the asset', 'disposal wording on the contra row', 'same cost amount but opposite sign', 'same sheet'] };
      }
    }
    if (!winner) return;
    const id = `disposal_pair_${pairs.length + 1}`;
    taken.add(winner.i);
    pairs.push({ id, positiveRowId: out[winner.i]!.id, negativeRowId: neg.id, evidence: winner.evidence });
    out[winner.i] = { ...out[winner.i]!, possibleDisposalPairId: id, disposalPairRole: 'positive', status: 'needs_review', needsReview: true, reviewReason: 'Possible disposal pair detected.' };
    out[ni] = { ...out[ni]!, possibleDisposalPairId: id, disposalPairRole: 'negative', status: 'needs_review', needsReview: true, reviewReason: 'Possible negative disposal row. Review before exporting.' };
  });
  return { rows: out, pairs };
}
