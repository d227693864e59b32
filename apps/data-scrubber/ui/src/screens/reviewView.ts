// What the review screen shows of the mapping vault: the filtered, sorted
// list, each entry's badge and locations, and the line under a closed gate.

import { countOf } from '@ledvik/ui-shared/display';
import { entity_type_words, type Confidence, type EntityType } from '../engine/detect';
import type { Decision, ExportGate, MappingEntry, ValueLocation } from '../engine/project';

export type StatusFilter = 'all' | 'pending' | 'approved' | 'ignored';

export interface ReviewFilters {
  search: string;
  status: StatusFilter;
  type: EntityType | 'all';
  confidence: Confidence | 'all';
}

export const DEFAULT_FILTERS: ReviewFilters = { search: '', status: 'all', type: 'all', confidence: 'all' };

/** The filters of "Review short values". */
export const SHORT_VALUE_FILTERS: ReviewFilters = { search: '', status: 'all', type: 'all', confidence: 'low' };

export const ABBREVIATION_REASON = 'possible abbreviation or staff initials';

const STATUS_DECISIONS: Readonly<Record<Exclude<StatusFilter, 'all'>, readonly Decision[]>> = {
  pending: ['pending'],
  approved: ['approved', 'manually_added'],
  ignored: ['ignored', 'false_positive'],
};

const DECISION_RANK: Readonly<Record<Decision, number>> = { pending: 0, ignored: 0, manually_added: 1, approved: 2, false_positive: 3 };

export function entry_matches(entry: MappingEntry, filters: ReviewFilters): boolean {
  if (filters.status !== 'all' && !STATUS_DECISIONS[filters.status].includes(entry.decision)) return false;
  if (filters.type !== 'all' && entry.entityType !== filters.type) return false;
  if (filters.confidence !== 'all' && entry.confidence !== filters.confidence) return false;
  const search = filters.search.trim().toLowerCase();
  if (search === '') return true;
  return entry.originalValue.toLowerCase().includes(search) || entry.placeholder.toLowerCase().includes(search);
}

// The order `localeCompare` gives, from one collator made once: a list of tens
// of thousands of entries sorts without building a comparison per pair.
const collate = new Intl.Collator().compare;

export function review_list(entries: readonly MappingEntry[], filters: ReviewFilters): MappingEntry[] {
  return entries
    .filter((entry) => entry_matches(entry, filters))
    .sort((a, b) => DECISION_RANK[a.decision] - DECISION_RANK[b.decision] || collate(a.entityType, b.entityType) || collate(a.placeholder, b.placeholder));
}

export type Tone = 'green' | 'amber' | 'red' | 'grey';

export function status_badge(decision: Decision): { tone: Tone; text: string } {
  switch (decision) {
    case 'approved':
      return { tone: 'green', text: 'approved' };
    case 'manually_added':
      return { tone: 'green', text: 'manual' };
    case 'ignored':
      return { tone: 'red', text: 'legacy ignored · unresolved' };
    case 'false_positive':
      return { tone: 'grey', text: 'confirmed false positive' };
    default:
      return { tone: 'amber', text: 'pending' };
  }
}

export const CONFIDENCE_TONE: Readonly<Record<Confidence, Tone>> = { high: 'green', medium: 'amber', low: 'red' };

export function location_text(location: ValueLocation): string {
  if (location.kind === 'fileName') return `${location.file} (file name)`;
  let text = location.sheet ?? '';
  if (location.cell !== undefined) text += `!${location.cell}`;
  if (location.kind !== 'cell') text += ` (${location.kind})`;
  return text;
}

/** The first three locations, and a line for the rest. */
export function where_lines(locations: readonly ValueLocation[]): string[] {
  const lines = locations.slice(0, 3).map(location_text);
  if (locations.length > 3) lines.push(`…${locations.length - 3} more`);
  return lines;
}

export function categories_text(gate: ExportGate, between: string, item: (type: EntityType, count: number) => string): string {
  return gate.categories.map(({ entityType, count }) => item(entityType, count)).join(between);
}

/** The line beside a disabled "Continue to export". */
export function gate_line(gate: ExportGate): string {
  return `Export blocked: ${countOf(gate.unresolved.length, 'unresolved detection')} across ${categories_text(gate, ', ', (t, n) => `${entity_type_words(t)} (${n})`)}.`;
}

export function abbreviation_count(entries: readonly MappingEntry[]): number {
  return entries.filter((entry) => entry.reasons.includes(ABBREVIATION_REASON)).length;
}
