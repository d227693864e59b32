// The texts the screen components show, as pure functions of their data.

import { journalCountText, journalDisplayId, type BackupJournal, type CompletenessSummary } from '../report/journalValues';
import { displayDate } from '@ledvik/ui-shared/display';

// ---------------------------------------------------------------- daily headline

export const HEADLINES: readonly string[] = [
  'Easy does it.',
  'Another day, another journal.',
  'Slow is smooth.',
  'Tick by tick.',
  'The paper will wait.',
  'One journal at a time.',
  'Quiet work, clear file.',
  'Leave the panic for tomorrow.',
];

/** The day of the year in the local calendar, 1 January being day 1. */
export function dayOfYear(now: Date): number {
  const start = new Date(now.getFullYear(), 0, 1);
  const today = new Date(now.getFullYear(), now.getMonth(), now.getDate());
  // Whole days between two local midnights, whatever the daylight saving did.
  return Math.round((today.getTime() - start.getTime()) / 86_400_000) + 1;
}

export const headlineFor = (now: Date): string => HEADLINES[dayOfYear(now) % HEADLINES.length]!;

/** Milliseconds left in the current minute. */
export const msToNextMinute = (now: Date): number => 60_000 - (now.getSeconds() * 1000 + now.getMilliseconds());

/**
 * Keeps a headline current: computed at once, then at every minute boundary
 * (the timer set again after each computation). Gives the stop function and
 * the refresh to call when the window regains focus or visibility.
 */
export function startHeadlineClock(show: (text: string) => void, clock: () => Date = () => new Date()): { refresh: () => void; stop: () => void } {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const tick = () => {
    const now = clock();
    show(headlineFor(now));
    timer = setTimeout(tick, msToNextMinute(now));
  };
  tick();
  return {
    refresh: () => show(headlineFor(clock())),
    stop: () => clearTimeout(timer),
  };
}

// ---------------------------------------------------------------- completeness strip

/**
 * The general-ledger count after an entry in its field: an empty field is no
 * count, a whole number of 0 or more the count; anything else keeps the count.
 */
export function glCountFromEntry(text: string, current: number | null): number | null {
  const trimmed = text.trim();
  if (trimmed === '') return null;
  if (!/^\d+$/.test(trimmed)) return current;
  const count = Number(trimmed);
  return Number.isSafeInteger(count) ? count : current;
}

export type Sentence = { tone: 'problem' | 'plain'; text: string };

/** The comparison of the entered count with the journal count, or null without a count. */
export function glCountSentence(journalCount: number, glCount: number | null, populationLabel?: string): Sentence | null {
  if (glCount === null) return null;
  const lower = populationLabel?.toLowerCase();
  if (glCount === journalCount) {
    const text = lower
      ? `The ${lower} and the general ledger both have ${journalCountText(journalCount)}.`
      : `The report and the general ledger both have ${journalCountText(journalCount)}.`;
    return { tone: 'plain', text };
  }
  const difference = Math.abs(glCount - journalCount);
  const text = lower
    ? `This population has ${journalCount} ${lower}. You entered ${glCount}. Difference of ${difference}.`
    : `This report has ${journalCountText(journalCount)}. You entered ${glCount}. Difference of ${difference}.`;
  return { tone: 'problem', text };
}

/** The numbering sentence of a completeness record. */
export function numberingSentence(summary: CompletenessSummary): Sentence {
  const numeric = summary.numericIdMin !== null && summary.numericIdMax !== null;
  const range = numeric && !summary.mixedIdSeries;
  if (summary.gaps.length === 0) {
    if (!numeric) return { tone: 'plain', text: 'Journal numbering not assessed.' };
    return { tone: 'plain', text: `Journal numbers follow on each other${range ? ` from ${summary.numericIdMin} to ${summary.numericIdMax}` : ''}.` };
  }
  const gaps = summary.gaps.length;
  const missing = summary.gaps.reduce((sum, gap) => sum + gap.missingCount, 0);
  const text =
    `Journal numbers do not follow on each other. ${gaps} ${gaps === 1 ? 'gap' : 'gaps'}, ${missing} missing ${missing === 1 ? 'ID' : 'IDs'}` +
    `${range ? `, between ${summary.numericIdMin} and ${summary.numericIdMax}` : ''}.`;
  return { tone: 'problem', text };
}

export const GAP_ROWS = 8;

export const gapHint = (summary: CompletenessSummary): string | null =>
  summary.gaps.length > GAP_ROWS ? `First ${GAP_ROWS} of ${summary.gaps.length} gaps.` : null;

// ---------------------------------------------------------------- journal card

/** The identity line of a card: the first line's register or batch evidence, else the journal's display identifier. */
export function cardIdentity(journal: BackupJournal): string {
  const flat = journal.lines.find((line) => line.flatRegisterEvidence !== undefined)?.flatRegisterEvidence;
  if (flat) return `Document No ${flat.documentNo}${flat.namespaceValues.map((v) => ` · ${v.field} ${JSON.stringify(v.value)}`).join('')}`;
  const batch = journal.lines.find((line) => line.hierarchicalEvidence !== undefined)?.hierarchicalEvidence;
  if (batch) return `Batch ${batch.batchNumber} · Entry ${batch.entryNumber}`;
  return `Journal ${journalDisplayId(journal)}`;
}

/**
 * Journals named on a notice as their cards name them, joined by "; " (a
 * card's name may hold commas); a key no journal carries stays as it is.
 */
export function journalNames(journalIds: readonly string[], journals: readonly BackupJournal[]): string {
  const byId = new Map(journals.map((journal) => [journal.journalId, journal]));
  return journalIds
    .map((id) => {
      const journal = byId.get(id);
      return journal ? cardIdentity(journal) : id;
    })
    .join('; ');
}

/** The muted line under a card's title. */
export function cardDateLine(journal: BackupJournal): string {
  let text = journal.date ?? 'No date';
  if (journal.postedBy) text += ` · ${journal.postedBy}`;
  if (journal.postedOn) text += ` · posted ${displayDate(journal.postedOn)}`;
  return text;
}
