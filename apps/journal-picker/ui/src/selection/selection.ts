// Which journals go into the sample: each journal is flagged against the
// engagement settings, some of the clerk's choices are pre-ticked, the
// routine journals the clerk did not keep are split off, and what remains is
// sorted into the four buckets and one de-duplicated sample. The method is
// fixed: no sample size, no random draw. Every function here is pure.
//
//   const flagged = computeJournalFlags(result.journals, settings);
//   const kept = initialKeptSet(flagged);
//   const split = splitRoutine(flagged, kept, reasons);
//   const chosen = selectJournals(split.remaining, initialUnusualTicks(flagged), kept, reasons);

import { isWeekendDate, type TotalledJournal } from '../report/journalValues';

// ---------------------------------------------------------------- settings

export const DEFAULT_UNUSUAL_KEYWORDS: readonly string[] = [
  'bribe',
  'director phone',
  'director',
  'suspense',
  'error',
  'correction',
  'fraud',
  'gift',
  'personal',
];

export const DEFAULT_ROUTINE_KEYWORDS: readonly string[] = ['wages', 'depreciation', 'inventory adjustment'];

/** The settings of one open engagement. */
export interface BackupSettings {
  entityName: string;
  yearEnd: string;
  performanceMaterialityCents: number;
  unusualKeywords: string[];
  routineKeywords: string[];
}

/** Fresh settings with fresh copies of the default lists. */
export function defaultSettings(): BackupSettings {
  return {
    entityName: '',
    yearEnd: '',
    performanceMaterialityCents: 0,
    unusualKeywords: [...DEFAULT_UNUSUAL_KEYWORDS],
    routineKeywords: [...DEFAULT_ROUTINE_KEYWORDS],
  };
}

/**
 * The list with the typed keyword added at the end: trimmed, and left out
 * when blank or already in the list ignoring case.
 */
export function addKeyword(list: readonly string[], typed: string): string[] {
  const keyword = typed.trim();
  if (keyword === '') return [...list];
  const lower = keyword.toLowerCase();
  if (list.some((k) => k.toLowerCase() === lower)) return [...list];
  return [...list, keyword];
}

export function removeKeyword(list: readonly string[], keyword: string): string[] {
  return list.filter((k) => k !== keyword);
}

// ---------------------------------------------------------------- flags

export interface JournalFlags {
  routineCandidate: boolean;
  routineKeywordHits: string[];
  material: boolean;
  materialLineIndexes: number[];
  yearEnd: boolean;
  postedAfterYearEnd: boolean;
  weekend: boolean;
  unusualKeywordHits: string[];
  noDate: boolean;
}

export interface FlaggedJournal {
  journal: TotalledJournal;
  flags: JournalFlags;
}

const present = (text: string | null | undefined): text is string => text !== null && text !== undefined && text !== '';

/** The journal's texts, one field a line, lower-cased: what keywords are looked for in. */
export function journalSearchText(journal: TotalledJournal): string {
  const fields: Array<string | null | undefined> = [journal.journalId, journal.description, journal.source, journal.postedBy];
  for (const line of journal.lines) fields.push(line.accountName, line.accountCode, line.description, line.reference);
  return fields.filter(present).join('\n').toLowerCase();
}

/** The keywords found in the text, in list order, each trimmed as typed. */
function keywordHits(searchText: string, keywords: readonly string[]): string[] {
  const hits: string[] = [];
  for (const keyword of keywords) {
    const trimmed = keyword.trim();
    if (trimmed === '') continue;
    if (searchText.includes(trimmed.toLowerCase())) hits.push(trimmed);
  }
  return hits;
}

const later = (date: string | null | undefined, yearEnd: string) => present(date) && yearEnd !== '' && date > yearEnd;

export function journalFlags(journal: TotalledJournal, settings: BackupSettings): JournalFlags {
  const text = journalSearchText(journal);
  const routineKeywordHits = keywordHits(text, settings.routineKeywords);
  const unusualKeywordHits = keywordHits(text, settings.unusualKeywords);
  const threshold = settings.performanceMaterialityCents;
  const materialLineIndexes: number[] = [];
  journal.lines.forEach((line, index) => {
    if (line.debitCents >= threshold || line.creditCents >= threshold) materialLineIndexes.push(index);
  });
  const date = journal.date;
  return {
    routineCandidate: routineKeywordHits.length > 0,
    routineKeywordHits,
    material: materialLineIndexes.length > 0,
    materialLineIndexes,
    yearEnd: present(date) && date === settings.yearEnd,
    postedAfterYearEnd: later(journal.postedOn, settings.yearEnd) || later(date, settings.yearEnd),
    weekend: present(date) && isWeekendDate(date),
    unusualKeywordHits,
    noDate: !present(date),
  };
}

/** Every journal with its flags, in population order. */
export function computeJournalFlags(journals: readonly TotalledJournal[], settings: BackupSettings): FlaggedJournal[] {
  return journals.map((journal) => ({ journal, flags: journalFlags(journal, settings) }));
}

// ---------------------------------------------------------------- the clerk's choices

/** Journal IDs in the order they were ticked; ticking again moves an ID to the end. */
export type TickSet = readonly string[];

export function withTick(set: TickSet, journalId: string, ticked: boolean): string[] {
  const rest = set.filter((id) => id !== journalId);
  return ticked ? [...rest, journalId] : rest;
}

/** Journal ID to the no-date reason as typed. */
export type NoDateReasons = Readonly<Record<string, string>>;

/** Routine candidates that are material or year-end: a keyword never silently drops them. */
export function initialKeptSet(flagged: readonly FlaggedJournal[]): string[] {
  return flagged
    .filter(({ flags }) => flags.routineCandidate && (flags.material || flags.yearEnd))
    .map(({ journal }) => journal.journalId);
}

/** Journals posted or dated after the year end that are not year-end journals. */
export function initialUnusualTicks(flagged: readonly FlaggedJournal[]): string[] {
  return flagged.filter(({ flags }) => forcedUnusual(flags)).map(({ journal }) => journal.journalId);
}

const forcedUnusual = (flags: JournalFlags) => flags.postedAfterYearEnd && !flags.yearEnd;

const reasonOf = (reasons: NoDateReasons, journalId: string): string =>
  Object.prototype.hasOwnProperty.call(reasons, journalId) ? (reasons[journalId] ?? '') : '';

/** Undated, and no reason recorded why it needs no cut-off test. */
export function undatedWithoutReason(item: FlaggedJournal, reasons: NoDateReasons): boolean {
  return item.flags.noDate && reasonOf(reasons, item.journal.journalId).trim() === '';
}

export interface RoutineSplit {
  excluded: FlaggedJournal[];
  remaining: FlaggedJournal[];
}

/** Routine candidates not kept, and not undated without a reason, leave the population. */
export function splitRoutine(flagged: readonly FlaggedJournal[], kept: TickSet, reasons: NoDateReasons): RoutineSplit {
  const keptIds = new Set(kept);
  const excluded: FlaggedJournal[] = [];
  const remaining: FlaggedJournal[] = [];
  for (const item of flagged) {
    const out = item.flags.routineCandidate && !keptIds.has(item.journal.journalId) && !undatedWithoutReason(item, reasons);
    (out ? excluded : remaining).push(item);
  }
  return { excluded, remaining };
}

// ---------------------------------------------------------------- selection

export type ReasonCode = 'material' | 'year-end' | 'unusual' | 'posted-after-year-end' | 'kept-from-routine' | 'no-date';

/** A reason as people read it. */
export function reasonText(code: ReasonCode): string {
  return code === 'no-date' ? 'no date, cannot test cut-off' : code;
}

export function reasonsText(codes: readonly ReasonCode[]): string {
  return codes.map(reasonText).join(', ');
}

export interface SelectedJournal {
  journal: TotalledJournal;
  reasons: ReasonCode[];
  flags: JournalFlags;
}

export interface SelectionBuckets {
  material: SelectedJournal[];
  yearEnd: SelectedJournal[];
  unusual: SelectedJournal[];
  keptRoutine: SelectedJournal[];
  sample: SelectedJournal[];
}

export interface JournalSelection extends SelectionBuckets {
  keptFromRoutine: string[];
  excludedRoutine: FlaggedJournal[];
  remaining: FlaggedJournal[];
}

export function selectJournals(
  remaining: readonly FlaggedJournal[],
  unusualTicks: TickSet,
  kept: TickSet,
  reasons: NoDateReasons,
): SelectionBuckets {
  const ticked = new Set(unusualTicks);
  const keptIds = new Set(kept);
  const buckets: SelectionBuckets = { material: [], yearEnd: [], unusual: [], keptRoutine: [], sample: [] };
  for (const item of remaining) {
    const { journal, flags } = item;
    const undated = undatedWithoutReason(item, reasons);
    const unusual = ticked.has(journal.journalId) || forcedUnusual(flags) || undated;
    const isKept = keptIds.has(journal.journalId);
    const codes: ReasonCode[] = [];
    if (flags.material) codes.push('material');
    if (flags.yearEnd) codes.push('year-end');
    if (unusual) codes.push('unusual');
    if (flags.postedAfterYearEnd) codes.push('posted-after-year-end');
    if (isKept) codes.push('kept-from-routine');
    if (undated) codes.push('no-date');
    const selected: SelectedJournal = { journal, reasons: codes, flags };
    if (flags.material) buckets.material.push(selected);
    if (flags.yearEnd) buckets.yearEnd.push(selected);
    if (!flags.material && !flags.yearEnd) {
      if (isKept) buckets.keptRoutine.push(selected);
      else if (unusual) buckets.unusual.push(selected);
    }
  }
  const seen = new Set<string>();
  for (const bucket of [buckets.material, buckets.yearEnd, buckets.unusual, buckets.keptRoutine]) {
    for (const selected of bucket) {
      if (seen.has(selected.journal.journalId)) continue;
      seen.add(selected.journal.journalId);
      buckets.sample.push(selected);
    }
  }
  return buckets;
}

/** The whole selection: the routine split, then the buckets of what remains. */
export function journalSelection(
  flagged: readonly FlaggedJournal[],
  kept: TickSet,
  unusualTicks: TickSet,
  reasons: NoDateReasons,
): JournalSelection {
  const split = splitRoutine(flagged, kept, reasons);
  return {
    ...selectJournals(split.remaining, unusualTicks, kept, reasons),
    keptFromRoutine: [...kept],
    excludedRoutine: split.excluded,
    remaining: split.remaining,
  };
}

// ---------------------------------------------------------------- import

export interface ClerkChoices {
  kept: string[];
  unusualTicks: string[];
  reasons: NoDateReasons;
}

/**
 * The choices after an import: both tick sets back to the pre-ticks of the
 * new population; the no-date reasons stay attached to their journal IDs.
 */
export function choicesAtImport(flagged: readonly FlaggedJournal[], reasons: NoDateReasons): ClerkChoices {
  return { kept: initialKeptSet(flagged), unusualTicks: initialUnusualTicks(flagged), reasons };
}
