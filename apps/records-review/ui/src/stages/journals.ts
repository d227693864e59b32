// The journals on the paper as the Journals, Ticks and Conclusion stages
// work with them: bucket headings, the tick marks and their drawings, one
// journal changed in every bucket it sits in, the summary line, folding,
// exact totals and the open queries.

import type { Journal, JournalLine, JournalsImport, Paper } from '../records';
import { amountToCents, centsToAmount, formatAccounting, formatDisplayDate } from '../fields/fields';
import { countOf } from '@ledvik/ui-shared/display';

export { hasJournals } from '../app/texts';

const bucketHeadings: Record<string, string> = {
  material: 'Material journals',
  unusual: 'Unusual journals',
  yearEnd: 'Year end journals',
  keptFromRoutine: 'Kept from routine',
};

export const bucketLabel = (bucket: string): string => bucketHeadings[bucket] ?? bucket;

export interface Tick {
  key: string;
  label: string;
  hint: string;
}

export const builtInTicks: readonly Tick[] = [
  { key: 'agreed', label: 'Agreed to source', hint: 'The amounts agree with the supporting documents.' },
  { key: 'authorised', label: 'Authorised', hint: 'The journal was posted and approved by the right person.' },
  { key: 'reasonable', label: 'Reasonable', hint: 'The amount and its nature make sense, with no red flags.' },
  { key: 'query', label: 'Query raised', hint: 'Something needs follow-up before sign-off.' },
];

/** The built-in ticks, then one per custom per-document procedure in paper order. */
export function tickList(paper: Paper): Tick[] {
  const custom = paper.procedures
    .filter((p) => p.custom && p.scope === 'perDocument')
    .map((p) => ({
      key: p.id,
      label: p.wording,
      hint: p.hint.trim() === '' ? 'A firm procedure, ticked on this journal.' : p.hint,
    }));
  return [...builtInTicks, ...custom];
}

export const tickGlyphNames = [
  'agreed',
  'authorised',
  'reasonable',
  'query',
  'double',
  'box',
  'wedge',
  'wave',
  'star',
  'plus',
  'diamond',
  'arrow',
  'hook',
  'coil',
  'dots',
  'caret',
  'back',
  'ring',
  'tilde',
  'clip',
  'cross',
  'bars',
  'hash',
  'bolt',
  'zed',
  'crescent',
  'hourglass',
  'loop',
] as const;
export type TickGlyphName = (typeof tickGlyphNames)[number];

const reserved = new Set<string>(builtInTicks.map((t) => t.key));

/** Each tick's drawing: the built-in ones their own, custom ones the free drawings in order, then round again. */
export function assignTickGlyphs(paper: Paper): Map<string, TickGlyphName> {
  const keys = tickList(paper).map((t) => t.key);
  const placed = new Map<string, TickGlyphName>();
  const taken = new Set<TickGlyphName>();
  const waiting: string[] = [];
  for (const key of keys) {
    if (placed.has(key)) continue;
    const preferred = reserved.has(key) ? (key as TickGlyphName) : null;
    if (preferred && !taken.has(preferred)) {
      placed.set(key, preferred);
      taken.add(preferred);
    } else waiting.push(key);
  }
  let counter = 0;
  for (const key of waiting) {
    if (placed.has(key)) continue;
    let glyph = tickGlyphNames.find((g) => !taken.has(g) && !reserved.has(g)) ?? tickGlyphNames.find((g) => !taken.has(g));
    if (glyph === undefined) {
      glyph = tickGlyphNames[counter % tickGlyphNames.length]!;
      counter += 1;
    }
    placed.set(key, glyph);
    taken.add(glyph);
  }
  return placed;
}

/** The paper with every journal of that id, in every bucket, changed alike. */
export function updateJournalEverywhere(paper: Paper, id: string, change: (journal: Journal) => Journal): Paper {
  if (!paper.journals) return paper;
  return {
    ...paper,
    journals: {
      ...paper.journals,
      buckets: paper.journals.buckets.map((b) => ({ ...b, journals: b.journals.map((j) => (j.id === id ? change(j) : j)) })),
    },
  };
}

/** A tick set when absent (appended), cleared when present. */
export const toggleTick = (journal: Journal, key: string): Journal => ({
  ...journal,
  ticks: journal.ticks.includes(key) ? journal.ticks.filter((k) => k !== key) : [...journal.ticks, key],
});

export function journalsSummary(journals: JournalsImport): string {
  const all = journals.buckets.flatMap((b) => b.journals);
  const distinct = new Set(all.map((j) => j.id)).size;
  const appearances =
    all.length > distinct ? ` (${all.length} appearances — some journals are in more than one group)` : '';
  return `Imported from ${journals.sourceFileName} on ${formatDisplayDate(journals.importedAt)}. ${countOf(distinct, 'journal')} in ${countOf(journals.buckets.length, 'group')}${appearances}.`;
}

export const foldFrom = 8;
export const foldedLines = 3;

/** Whether a journal of this many lines starts folded. */
export const folds = (lineCount: number): boolean => lineCount >= foldFrom;

/** A line's amount as shown: blank for "0", "0.0" or "0.00", else in accounting form. */
export const lineAmount = (amount: string): string =>
  amount === '0' || amount === '0.0' || amount === '0.00' || amount === '' ? '' : formatAccounting(amount);

/** The debit and credit totals of all the lines, added in whole cents. */
export function journalTotals(lines: readonly JournalLine[]): { debit: string; credit: string } {
  const sum = (pick: (l: JournalLine) => string) =>
    formatAccounting(centsToAmount(lines.reduce((total, l) => total + (pick(l) === '' ? 0n : amountToCents(pick(l))), 0n)));
  return { debit: sum((l) => l.debit), credit: sum((l) => l.credit) };
}

/** The journals ticked "Query raised", each once in first-seen order: "GJ001" or "GJ001: its note". */
export function openQueries(paper: Paper): string[] {
  const seen = new Set<string>();
  const shown: string[] = [];
  for (const bucket of paper.journals?.buckets ?? []) {
    for (const j of bucket.journals) {
      if (!j.ticks.includes('query') || seen.has(j.id)) continue;
      seen.add(j.id);
      shown.push(j.comment.trim() === '' ? j.documentNo : `${j.documentNo}: ${j.comment}`);
    }
  }
  return shown;
}
