// The journal-risk list: the plain sentences of "What stands out" on a
// posting card, worked out from the posting's risk facts and the
// engagement's year end, and the note a pin carries.

import { displayCount } from './displayForms';
import type { AnalyserTransaction, PostingRisk } from './glTypes';

export const unusualWords = ['bribe', 'director phone', 'director', 'suspense', 'error', 'correction', 'fraud', 'gift', 'personal'] as const;
// Matched like the unusual words; no sentence of the list uses them.
export const routineWords = ['wages', 'depreciation', 'inventory adjustment'] as const;

export const nothingStandsOut = 'Nothing on the journal-risk list stands out on this posting.';
const unusualSourceWords = 'is unusual for this account';

const isoDate = /^(\d{4})-(\d{2})-(\d{2})$/;

/** The UTC midnight of a real "YYYY-MM-DD" day, or null. */
function utcDay(text: string): number | null {
  const match = isoDate.exec(text);
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const time = Date.UTC(year, month - 1, day);
  const back = new Date(time);
  if (back.getUTCFullYear() !== year || back.getUTCMonth() !== month - 1 || back.getUTCDate() !== day) return null;
  return time;
}

function keywordHits(words: readonly string[], searchText: string): string[] {
  const hits: string[] = [];
  for (const word of words) {
    const trimmed = word.trim();
    if (trimmed !== '' && searchText.includes(trimmed.toLowerCase())) hits.push(trimmed);
  }
  return hits;
}

interface JournalChecks {
  weekend: boolean;
  yearEndDate: boolean;
  afterYearEnd: boolean;
  unusualHits: string[];
}

// The journal checks on the posting seen as a one-line journal entry.
function journalChecks(risk: PostingRisk, yearEnd: string): JournalChecks {
  const journalId = [risk.transactionNumber, risk.reference, risk.accountCode].find((text) => text !== '') ?? '';
  const searchText = [
    journalId,
    risk.description,
    risk.sourceType,
    risk.enteredBy,
    risk.accountName,
    risk.accountCode,
    risk.description,
    risk.reference,
  ]
    .filter((text) => text !== '')
    .join('\n')
    .toLowerCase();
  const day = utcDay(risk.date);
  const year = day === null ? 0 : new Date(day).getUTCFullYear();
  const weekday = day === null ? -1 : new Date(day).getUTCDay();
  return {
    weekend: day !== null && year >= 1900 && year <= 2100 && (weekday === 0 || weekday === 6),
    yearEndDate: risk.date === yearEnd,
    afterYearEnd: risk.date > yearEnd,
    unusualHits: keywordHits(unusualWords, searchText),
  };
}

/** The sentences of "What stands out" for a posting; never empty. */
export function journal_risk_list(risk: PostingRisk, yearEnd: string | null | undefined): string[] {
  const list: string[] = [];
  const date = risk.date.trim();
  const source = risk.sourceType.trim();
  const end = (yearEnd ?? '').trim();
  if (date === '') list.push('The posting date is not available with this ledger.');
  if (source === '') list.push('The source is not available with this ledger.');
  if (end === '') list.push('The year end is not available with this ledger.');
  if (date !== '' && end !== '') {
    const checks = journalChecks(risk, end);
    if (checks.weekend) list.push('The posting date falls on a weekend.');
    if (checks.yearEndDate) list.push('The posting date is the year end.');
    if (checks.afterYearEnd) list.push('The posting date is after the year end.');
    if (checks.unusualHits.length > 0) list.push(`The wording includes ${checks.unusualHits.join(', ')}.`);
    const from = utcDay(risk.date);
    const to = utcDay(end);
    if (from !== null && to !== null) {
      const days = Math.round((to - from) / 86_400_000);
      if (days >= 1 && days <= 14) list.push('The posting date is within 14 days before the year end.');
    }
  }
  const size = Math.abs(risk.amountCents);
  if (size >= 100_000 && size % 100_000 === 0) list.push('The amount is a round thousand rands, or a larger round thousand.');
  if (risk.ledgerPostings >= 50 && risk.accountPostings < 5) {
    list.push(
      `This account is seldom used: ${displayCount(risk.accountPostings)} postings in a ledger of ${displayCount(risk.ledgerPostings)}.`,
    );
  }
  if (risk.ledgerPostings >= 50 && (risk.pairPostings === 1 || risk.pairPostings === 2)) {
    list.push('This account pair is seldom used in this ledger.');
  }
  if (/(?:^|[^A-Za-z0-9_])(?:manual|journal|gj)(?![A-Za-z0-9_])/i.test(source)) {
    list.push('The source looks like a manual journal.');
  }
  const usual = risk.usualSource.trim();
  if (risk.unusualSource && source !== '' && usual !== '') {
    list.push(`Source ${source} is unusual for this account (usual: ${usual}).`);
  }
  if (list.length === 0) list.push(nothingStandsOut);
  return list;
}

/** The unusual-source sentence of the list, or null. */
export function unusual_source_sentence(risk: PostingRisk, yearEnd: string | null | undefined): string | null {
  return journal_risk_list(risk, yearEnd).find((sentence) => sentence.includes(unusualSourceWords)) ?? null;
}

/** The note a pin or the export carries: the typed note, with the unusual-source sentence added once. */
export function note_with_source(view: AnalyserTransaction, note: string, yearEnd: string | null | undefined): string {
  const typed = note.trim();
  const sentence = unusual_source_sentence(view.risk, yearEnd);
  if (sentence === null) return typed;
  if (typed === '') return sentence;
  if (typed.includes(sentence)) return typed;
  return `${typed} — ${sentence}`;
}
