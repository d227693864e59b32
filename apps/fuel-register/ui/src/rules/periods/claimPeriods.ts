// Claim periods: generating monthly, bi-monthly and custom periods, their
// names and short forms, the coverage warnings, and selecting, editing and
// deleting them. Every change is a function of the latest document that
// refuses with a message and changes nothing.

import { displayDate } from '@ledvik/ui-shared/display';
import { MONTH_NAMES } from '@ledvik/ui-shared/dates/months';
import { syncSelectedPeriod, type ClaimPeriod, type DieselDocument } from '../../document/claimDocument';
import { newRecordId } from '../../document/ids';
import { periodKey, shortDate, validDate } from '../../document/periodKey';
import { weeksWithoutSheet } from '../sheets/weeklySheet';
import { dateOpeningsByFirstPeriod } from '../tanks/tanks';

export type PeriodType = 'Monthly' | 'Bi-monthly' | 'Other';
/** A period operation's outcome; `notes` say what else it changed. */
export type PeriodChange = { ok: true; doc: DieselDocument; notes?: string[] } | { ok: false; message: string };

function parts(iso: string): [number, number, number] {
  return [Number(iso.slice(0, 4)), Number(iso.slice(5, 7)), Number(iso.slice(8, 10))];
}

function lastDayOf(year: number, month: number): string {
  const day = new Date(Date.UTC(year, month, 0)).getUTCDate();
  return `${year}-${String(month).padStart(2, '0')}-${String(day).padStart(2, '0')}`;
}

function dayAfter(iso: string): string {
  const [y, m, d] = parts(iso);
  return new Date(Date.UTC(y, m - 1, d + 1)).toISOString().slice(0, 10);
}

/** A new draft period of the type from the first day of the start's month, or undefined for an invalid date. */
export function periodForStart(periodType: 'Monthly' | 'Bi-monthly', start: string, makeId: () => string = () => newRecordId('period')): ClaimPeriod | undefined {
  if (!validDate(start)) return undefined;
  const [year, month] = parts(start);
  const startDate = `${start.slice(0, 7)}-01`;
  const endMonth = periodType === 'Bi-monthly' ? month + 1 : month;
  const endDate = lastDayOf(endMonth > 12 ? year + 1 : year, endMonth > 12 ? endMonth - 12 : endMonth);
  return { id: makeId(), periodType, startDate, endDate, label: periodKey(startDate, endDate, periodType), status: 'Draft', reviewerNotes: '' };
}

/** "July 2026", "July to August 2026", "December 2026 to January 2027"; the key for invalid dates. */
/** A period's first and last days as the date fields take them: "01/10/2025 to 31/10/2025". */
export function periodDatesText(period: { startDate: string; endDate: string }): string {
  return `${displayDate(period.startDate)} to ${displayDate(period.endDate)}`;
}

export function periodName(period: Pick<ClaimPeriod, 'startDate' | 'endDate' | 'periodType' | 'label'>): string {
  const { startDate: s, endDate: e } = period;
  if (!validDate(s) || !validDate(e)) return period.label || periodKey(s, e, period.periodType);
  const [sy, sm] = parts(s);
  const [ey, em] = parts(e);
  if (sy === ey && sm === em) return `${MONTH_NAMES[sm - 1]} ${sy}`;
  if (sy === ey) return `${MONTH_NAMES[sm - 1]} to ${MONTH_NAMES[em - 1]} ${sy}`;
  return `${MONTH_NAMES[sm - 1]} ${sy} to ${MONTH_NAMES[em - 1]} ${ey}`;
}

const short = (month: number) => MONTH_NAMES[month - 1].slice(0, 3);

export { shortDate };

/** "1-31 Jul" inside one month, else "1 Jul to 31 Aug". */
export function shortRange(start: string, end: string): string {
  if (!validDate(start) || !validDate(end)) return `${start} to ${end}`;
  const [sy, sm, sd] = parts(start);
  const [ey, em, ed] = parts(end);
  if (sy === ey && sm === em) return `${sd}-${ed} ${short(sm)}`;
  return `${sd} ${short(sm)} to ${ed} ${short(em)}`;
}

const hasDates = (p: ClaimPeriod | undefined): p is ClaimPeriod => !!p && validDate(p.startDate) && validDate(p.endDate);

/** The first period whose dates overlap start..end, other than the one ignored. */
export function findCoveringPeriod(periods: readonly ClaimPeriod[], start: string, end: string, ignoreId?: string): ClaimPeriod | undefined {
  return periods.find((p) => hasDates(p) && p.id !== ignoreId && start <= p.endDate && p.startDate <= end);
}

export interface CoverageWarning {
  type: 'overlap' | 'gap';
  text: string;
  periodIds: [string, string];
}

/** Overlapping pairs and the gaps between neighbours, in start order. */
export function periodCoverageWarnings(periods: readonly ClaimPeriod[]): CoverageWarning[] {
  const dated = periods.filter(hasDates).sort((a, b) => (a.startDate < b.startDate ? -1 : a.startDate > b.startDate ? 1 : 0));
  const overlaps = (a: ClaimPeriod, b: ClaimPeriod) => a.startDate <= b.endDate && b.startDate <= a.endDate;
  const warnings: CoverageWarning[] = [];
  for (let i = 0; i < dated.length; i++) {
    for (let j = i + 1; j < dated.length; j++) {
      const [a, b] = [dated[i], dated[j]];
      if (overlaps(a, b)) warnings.push({ type: 'overlap', text: `Periods "${a.label}" and "${b.label}" overlap.`, periodIds: [a.id, b.id] });
    }
  }
  for (let i = 0; i + 1 < dated.length; i++) {
    const [a, b] = [dated[i], dated[i + 1]];
    if (!overlaps(a, b) && dayAfter(a.endDate) < b.startDate) {
      warnings.push({
        type: 'gap',
        text: `Gap between "${a.label}" (ends ${displayDate(a.endDate)}) and "${b.label}" (starts ${displayDate(b.startDate)})`,
        periodIds: [a.id, b.id],
      });
    }
  }
  return warnings;
}

/** The generated period the form would make from the start (the first of this month when blank), and what covers it. */
export function generatedPreview(
  doc: Pick<DieselDocument, 'periods'>,
  periodType: 'Monthly' | 'Bi-monthly',
  start: string,
  today: string,
): { period?: ClaimPeriod; covering?: ClaimPeriod } {
  const period = periodForStart(periodType, start.trim() === '' ? `${today.slice(0, 7)}-01` : start, () => '');
  if (!period) return {};
  return { period, covering: findCoveringPeriod(doc.periods, period.startDate, period.endDate) };
}

export const NO_PERIOD_FROM_START = 'Could not generate a period from that start date.';
export const LOCKED_EDIT_MESSAGE =
  'This period is locked. Open Period close / exceptions and record your initials and reason before changing period details.';
export const LOCKED_DELETE_MESSAGE = 'This period is locked. Open Period close / exceptions and record a reasoned unlock before deleting it.';
export const START_AFTER_END = 'Start date must be on or before the end date.';
export const CUSTOM_NEEDS_BOTH = 'Enter both start and end dates for a custom period.';

function added(doc: DieselDocument, period: ClaimPeriod): PeriodChange {
  if (doc.periods.some((p) => p.id === period.id && p.status === 'Locked')) return { ok: false, message: LOCKED_EDIT_MESSAGE };
  const periods = [...doc.periods.filter((p) => p.id !== period.id), period];
  // Opening dips set up before any claim period take the first period's start.
  const dated = dateOpeningsByFirstPeriod({ ...doc, periods });
  return { ok: true, doc: syncSelectedPeriod({ ...dated.doc, selectedPeriodId: period.id }), notes: dated.notes };
}

/** A monthly or bi-monthly period from the start (the first of this month when blank), selected. */
export function generatePeriod(doc: DieselDocument, periodType: 'Monthly' | 'Bi-monthly', start: string, today: string, makeId?: () => string): PeriodChange {
  const period = periodForStart(periodType, start.trim() === '' ? `${today.slice(0, 7)}-01` : start, makeId);
  if (!period) return { ok: false, message: NO_PERIOD_FROM_START };
  const covering = findCoveringPeriod(doc.periods, period.startDate, period.endDate);
  if (covering) {
    return { ok: false, message: `${periodName(covering)} already covers those days. Select it above, or choose a start date after ${displayDate(covering.endDate)}.` };
  }
  return added(doc, period);
}

/** A custom ("Other") period of the two dates, selected. */
export function addCustomPeriod(doc: DieselDocument, start: string, end: string, makeId: () => string = () => newRecordId('period')): PeriodChange {
  if (start === '' || end === '') return { ok: false, message: CUSTOM_NEEDS_BOTH };
  if (start > end) return { ok: false, message: START_AFTER_END };
  const covering = findCoveringPeriod(doc.periods, start, end);
  if (covering) {
    return {
      ok: false,
      message: `${periodName(covering)} already covers those days. Select it above, or choose dates outside ${periodDatesText(covering)}.`,
    };
  }
  return added(doc, { id: makeId(), periodType: 'Other', startDate: start, endDate: end, label: periodKey(start, end, 'Other'), status: 'Draft', reviewerNotes: '' });
}

export function selectPeriod(doc: DieselDocument, id: string): PeriodChange {
  if (!doc.periods.some((p) => p.id === id)) return { ok: false, message: 'That period is no longer in the register.' };
  return { ok: true, doc: syncSelectedPeriod({ ...doc, selectedPeriodId: id }) };
}

/** New dates and notes for a period that is not locked; the key follows the dates. */
export function editPeriod(doc: DieselDocument, id: string, change: { startDate: string; endDate: string; reviewerNotes: string }): PeriodChange {
  const period = doc.periods.find((p) => p.id === id);
  if (!period) return { ok: false, message: 'That period is no longer in the register.' };
  if (period.status === 'Locked') return { ok: false, message: LOCKED_EDIT_MESSAGE };
  if (change.startDate > change.endDate) return { ok: false, message: START_AFTER_END };
  const next: ClaimPeriod = { ...period, ...change, label: periodKey(change.startDate, change.endDate, period.periodType) };
  return { ok: true, doc: syncSelectedPeriod({ ...doc, periods: doc.periods.map((p) => (p.id === id ? next : p)) }) };
}

export const CHOOSABLE_STATUSES = ['Draft', 'InReview', 'Exported'] as const;

/** "Draft", "InReview" or "Exported" for a period that is not locked. */
export function setPeriodStatus(doc: DieselDocument, id: string, status: (typeof CHOOSABLE_STATUSES)[number]): PeriodChange {
  const period = doc.periods.find((p) => p.id === id);
  if (!period) return { ok: false, message: 'That period is no longer in the register.' };
  if (period.status === 'Locked') return { ok: false, message: LOCKED_EDIT_MESSAGE };
  if (!CHOOSABLE_STATUSES.includes(status)) return { ok: false, message: 'Choose Draft, In review or Exported.' };
  return { ok: true, doc: syncSelectedPeriod({ ...doc, periods: doc.periods.map((p) => (p.id === id ? { ...p, status } : p)) }) };
}

/** Removes a period that is not locked; deleting the selected one selects the first left. */
export function deletePeriod(doc: DieselDocument, id: string): PeriodChange {
  const period = doc.periods.find((p) => p.id === id);
  if (!period) return { ok: false, message: 'That period is no longer in the register.' };
  if (period.status === 'Locked') return { ok: false, message: LOCKED_DELETE_MESSAGE };
  const periods = doc.periods.filter((p) => p.id !== id);
  const selectedPeriodId = doc.selectedPeriodId === id ? (periods[0]?.id ?? '') : doc.selectedPeriodId;
  return { ok: true, doc: syncSelectedPeriod({ ...doc, periods, selectedPeriodId }) };
}

/** "<n> week<s> of <name> still have no issue sheet: …" for the selected period, or null when none is missing. */
export function missingWeeksText(doc: DieselDocument, period: ClaimPeriod): string | null {
  const weeks = weeksWithoutSheet(doc, period.startDate, period.endDate);
  if (weeks.length === 0) return null;
  return `${weeks.length} week${weeks.length === 1 ? '' : 's'} of ${periodName(period)} still have no issue sheet: ${weeks.join(', ')}. A week that crosses month end stays one sheet; litres count by issue date.`;
}
