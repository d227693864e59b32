// The trial-balance measure chooser's rules: what the native inspection of a
// workbook offers (sheets and candidate measures, perhaps a proposal), what
// the chooser preselects, when a choice contradicts the source or the year
// end, when it is ready, the selection it hands on, and the texts built from
// a selection (measure labels, the reading summary, the evidence line).

import { priorYearEnd } from '../dates/financialYear';
import { columnLetters as zeroBasedLetters, displayDate } from '../display/display';
import { MONTH_NAMES } from '../dates/months';

export interface ObservedCell {
  row: number;
  column: number;
  text: string;
  nativeDate?: string | null;
}

export type MeasureRole = 'movement' | 'closing' | 'preliminary' | 'reported' | 'opening' | 'unknown' | string;

export interface Measure {
  id: string;
  columns: number[];
  role: MeasureRole;
  asOf?: string | null;
  interval?: [string, string] | null;
  relativePrior: boolean;
  headings: ObservedCell[];
  inferredParentScope: boolean;
  conflicts: unknown[];
  interpretation?: string | null;
  asOfBasis?: string | null;
}

export interface SheetDescription {
  sheetName: string;
  headerRow?: number | null;
  codeColumn?: number | null;
  nameColumn?: number | null;
  nameColumnInferred: boolean;
  identityLayout?: string | null;
  measures: Measure[];
}

/** A selection as the reconciliation takes it: nine members, in this order. */
export interface Selection {
  sourceFingerprint: string;
  sheetName: string;
  currentMeasureId: string;
  currentRole: string;
  currentDate: string;
  periodStart: string | null;
  priorMeasureId: string | null;
  priorDate: string | null;
  scopeConfirmed: boolean;
}

export interface Inspection {
  sourceFingerprint: string;
  sheets: SheetDescription[];
  proposal?: Omit<Selection, 'scopeConfirmed'> & { scopeConfirmed?: boolean } | null;
}

/** How the section reads its trial balance: balance-sheet sections compare opening plus movement. */
export type ReadingReview = 'balance-sheet' | 'income';

export type Meaning = '' | 'closing' | 'movement';

export interface MeasureChoice {
  sheetName: string;
  currentMeasureId: string;
  meaning: Meaning;
  periodStart: string;
  priorMeasureId: string;
  priorDate: string;
}

/**
 * What a paper lets the chooser offer: whether closing balances may be
 * imported (a preliminary measure then counts as closing), and the meaning a
 * measure of unsettled role starts with.
 */
export interface ChooserOptions {
  allowClosing: boolean;
  suggestedRole: Meaning;
}

/** The sample planner's chooser: closing balances allowed, nothing suggested. */
export const plannerChooserOptions: ChooserOptions = { allowClosing: true, suggestedRole: '' };

const emptyChoice: MeasureChoice = { sheetName: '', currentMeasureId: '', meaning: '', periodStart: '', priorMeasureId: '', priorDate: '' };

/** "balance-sheet" for the purposes whose papers tie opening plus movement to the closing balance. */
export function readingReviewFor(purpose: string): ReadingReview {
  const p = purpose.trim();
  return p === 'ppe' || p === 'cash-and-bank' ? 'balance-sheet' : 'income';
}

const sheetCollator = new Intl.Collator('en');

/** The sheets in ascending order of name, the same on every machine. */
export function sortedSheets(inspection: Inspection): SheetDescription[] {
  return [...inspection.sheets].sort((a, b) => sheetCollator.compare(a.sheetName, b.sheetName));
}

export function sheetNamed(inspection: Inspection, name: string): SheetDescription | null {
  return inspection.sheets.find((s) => s.sheetName === name) ?? null;
}

export function measureOf(sheet: SheetDescription | null, id: string | null | undefined): Measure | null {
  if (!sheet || !id) return null;
  return sheet.measures.find((m) => m.id === id) ?? null;
}

const hasConflicts = (m: Measure) => Array.isArray(m.conflicts) && m.conflicts.length > 0;
const intervalOf = (m: Measure): [string, string] | null =>
  Array.isArray(m.interval) && m.interval.length === 2 ? [String(m.interval[0]), String(m.interval[1])] : null;

/** A measure the chooser may preselect as the current year's. */
export function eligibleCurrent(m: Measure, yearEnd: string, options: ChooserOptions = plannerChooserOptions): boolean {
  if (hasConflicts(m) || m.relativePrior) return false;
  const interval = intervalOf(m);
  const dated = m.asOf === yearEnd || (interval !== null && interval[1] === yearEnd);
  const roles = options.allowClosing ? ['movement', 'closing', 'preliminary', 'reported'] : ['movement', 'closing', 'reported'];
  return dated && roles.includes(m.role);
}

/** The meaning a measure's role implies: movement, closing, or none for an opening or unknown role. */
export function meaningOfRole(role: MeasureRole, options: ChooserOptions = plannerChooserOptions): Meaning {
  if (role === 'movement') return 'movement';
  if (role === 'closing' || role === 'reported') return 'closing';
  if (role === 'preliminary' && options.allowClosing) return 'closing';
  return options.suggestedRole;
}

/** What the chooser starts with, from the inspection alone. */
export function initialChoice(inspection: Inspection, yearEnd: string, options: ChooserOptions = plannerChooserOptions): MeasureChoice {
  const proposal = inspection.proposal ?? null;
  let sheet: SheetDescription | null = null;
  if (proposal) sheet = sheetNamed(inspection, proposal.sheetName);
  else if (inspection.sheets.length === 1) sheet = inspection.sheets[0]!;
  if (!sheet) return { ...emptyChoice, sheetName: proposal ? proposal.sheetName : '' };
  const eligible = sheet.measures.filter((m) => eligibleCurrent(m, yearEnd, options));
  const current = proposal
    ? (eligible.find((m) => m.id === proposal.currentMeasureId) ?? null)
    : eligible.length === 1
      ? eligible[0]!
      : null;
  if (!current) return { ...emptyChoice, sheetName: sheet.sheetName };
  return {
    sheetName: sheet.sheetName,
    currentMeasureId: current.id,
    meaning: current.role === 'movement' ? 'movement' : 'closing',
    periodStart: intervalOf(current)?.[0] ?? '',
    priorMeasureId: proposal?.priorMeasureId ?? '',
    priorDate: proposal?.priorDate ?? '',
  };
}

/** Another sheet: every other choice starts again. */
export function chooseSheet(sheetName: string): MeasureChoice {
  return { ...emptyChoice, sheetName };
}

export function chooseCurrent(choice: MeasureChoice, measure: Measure | null, options: ChooserOptions = plannerChooserOptions): MeasureChoice {
  if (!measure) return { ...choice, currentMeasureId: '', meaning: '', periodStart: '' };
  return {
    ...choice,
    currentMeasureId: measure.id,
    meaning: meaningOfRole(measure.role, options),
    periodStart: intervalOf(measure)?.[0] ?? '',
    ...(choice.priorMeasureId === measure.id ? { priorMeasureId: '', priorDate: '' } : {}),
  };
}

export function chooseComparative(choice: MeasureChoice, measure: Measure | null): MeasureChoice {
  return { ...choice, priorMeasureId: measure ? measure.id : '', priorDate: measure?.asOf ?? '' };
}

const isoDate = /^(\d{4})-(\d{2})-(\d{2})$/;

/**
 * The prior year end (2024-02-29 gives 2023-02-28, 2025-02-28 gives
 * 2024-02-29). None for a text that is not a real date.
 */
export function expectedOpeningDate(yearEnd: string): string | null {
  return priorYearEnd(yearEnd);
}

export interface ChoiceFacts {
  sheet: SheetDescription | null;
  current: Measure | null;
  prior: Measure | null;
  expectedOpening: string | null;
  wrongOpening: boolean;
  conflict: boolean;
  ready: boolean;
}

/**
 * What the chooser derives from its state: the alerts and whether it may be
 * confirmed. `scopeConfirmed` is the confirmation box; a balance-sheet review
 * needs none.
 */
export function choiceFacts(
  inspection: Inspection,
  choice: MeasureChoice,
  yearEnd: string,
  review: ReadingReview,
  scopeConfirmed = true,
): ChoiceFacts {
  const sheet = sheetNamed(inspection, choice.sheetName);
  const current = measureOf(sheet, choice.currentMeasureId);
  const prior = measureOf(sheet, choice.priorMeasureId);
  const expectedOpening = review === 'balance-sheet' ? expectedOpeningDate(yearEnd) : null;
  const wrongOpening =
    review === 'balance-sheet' &&
    choice.priorMeasureId !== '' &&
    choice.priorDate !== '' &&
    expectedOpening !== null &&
    choice.priorDate !== expectedOpening;
  const interval = current ? intervalOf(current) : null;
  const conflict =
    (current !== null && hasConflicts(current)) ||
    (prior !== null && hasConflicts(prior)) ||
    (current !== null && current.asOf != null && current.asOf !== yearEnd) ||
    (prior !== null && prior.asOf != null && !prior.asOfBasis && prior.asOf !== choice.priorDate) ||
    (current !== null && current.relativePrior) ||
    (choice.meaning === 'movement' && interval !== null && (interval[0] !== choice.periodStart || interval[1] !== yearEnd)) ||
    (choice.meaning === 'closing' && interval !== null);
  const ready =
    current !== null &&
    choice.meaning !== '' &&
    (scopeConfirmed || review === 'balance-sheet') &&
    sheet !== null &&
    sheet.codeColumn != null &&
    !conflict &&
    !wrongOpening &&
    (choice.meaning !== 'movement' || (choice.periodStart !== '' && choice.periodStart <= yearEnd)) &&
    (choice.priorMeasureId === '' || (choice.priorDate !== '' && choice.priorDate < yearEnd));
  return { sheet, current, prior, expectedOpening, wrongOpening, conflict, ready };
}

/**
 * What to do about a conflicting selection. A current measure dated for
 * another day than the reporting date, or one relative to a prior period, is
 * the wrong column: the advice names the column to choose instead when the
 * sheet has one dated at the reporting date. Any other conflict lies in the
 * source itself.
 */
export function conflictAdvice(facts: ChoiceFacts, yearEnd: string): string {
  const { sheet, current } = facts;
  const wrongDate = current !== null && current.asOf != null && current.asOf !== yearEnd;
  if (current !== null && (wrongDate || current.relativePrior === true)) {
    const why = wrongDate
      ? `The current measure is dated ${dayMonthYear(String(current.asOf))}, not the reporting date ${dayMonthYear(yearEnd)}.`
      : 'The current measure is the prior period’s figure, not the reporting period’s.';
    const other = sheet?.measures.find((m) => m.id !== current.id && m.asOf === yearEnd && !m.relativePrior && !hasConflicts(m));
    const instead = other
      ? ` Choose ${measureLabel(other)} as the current measure instead; this column can be the comparative.`
      : ` Choose the column for ${dayMonthYear(yearEnd)} as the current measure instead.`;
    return why + instead;
  }
  return 'The selected source headings conflict with these periods or amounts. Correct or re-export the source before importing.';
}

/** The confirmed selection, its nine members in order. */
export function selectionOf(inspection: Inspection, choice: MeasureChoice, yearEnd: string): Selection {
  const comparative = choice.priorMeasureId !== '';
  return {
    sourceFingerprint: inspection.sourceFingerprint,
    sheetName: choice.sheetName,
    currentMeasureId: choice.currentMeasureId,
    currentRole: choice.meaning,
    currentDate: yearEnd,
    periodStart: choice.meaning === 'movement' ? choice.periodStart : null,
    priorMeasureId: comparative ? choice.priorMeasureId : null,
    priorDate: comparative ? choice.priorDate : null,
    scopeConfirmed: true,
  };
}

/**
 * The proposal, confirmed as it stands, when it is complete and consistent;
 * otherwise none (and the chooser opens).
 */
export function acceptedProposal(inspection: Inspection, yearEnd: string, review: ReadingReview): Selection | null {
  const p = inspection.proposal;
  if (!p) return null;
  if (p.currentRole !== 'closing' && p.currentRole !== 'movement') return null;
  if (p.currentDate !== yearEnd) return null;
  const sheet = sheetNamed(inspection, p.sheetName);
  if (!sheet || sheet.codeColumn == null) return null;
  const current = measureOf(sheet, p.currentMeasureId);
  if (!current || hasConflicts(current)) return null;
  if (p.priorMeasureId != null) {
    const prior = measureOf(sheet, p.priorMeasureId);
    if (!prior || hasConflicts(prior) || p.priorDate == null) return null;
    if (review === 'balance-sheet' && p.priorDate !== expectedOpeningDate(yearEnd)) return null;
  }
  return {
    sourceFingerprint: p.sourceFingerprint,
    sheetName: p.sheetName,
    currentMeasureId: p.currentMeasureId,
    currentRole: p.currentRole,
    currentDate: p.currentDate,
    periodStart: p.periodStart ?? null,
    priorMeasureId: p.priorMeasureId ?? null,
    priorDate: p.priorDate ?? null,
    scopeConfirmed: true,
  };
}

// ---- Texts ------------------------------------------------------------------------------

/** A 1-based column number in spreadsheet letters (1 is A, 27 is AA). */
export function columnLetters(column: number): string {
  return zeroBasedLetters(column - 1);
}

/** "30 June 2024" for 2024-06-30; the text itself when it is not a date. */
export function longDate(date: string): string {
  const m = isoDate.exec(date);
  if (!m) return date;
  const month = MONTH_NAMES[Number(m[2]) - 1];
  return month ? `${Number(m[3])} ${month} ${m[1]}` : date;
}

/** The label of a measure in the drop-downs. */
export function measureLabel(m: Measure): string {
  const interpretation =
    m.interpretation === 'signedDebit'
      ? 'Use debit as signed balance; exclude credit echo — '
      : m.interpretation === 'originalSides'
        ? 'Keep original debit/credit sides including reversals — '
        : '';
  const headings = m.headings.map((h) => (h.nativeDate ? longDate(h.nativeDate) : h.text)).join(' → ');
  return `${m.columns.map(columnLetters).join(' / ')} — ${interpretation}${headings}`;
}

/** "{column}{row}: {text}" and the cell's date when it has one. */
export function headingLine(h: ObservedCell): string {
  return `${columnLetters(h.column)}${h.row}: ${h.text}${h.nativeDate ? ` (${displayDate(h.nativeDate)})` : ''}`;
}

function cellText(h: ObservedCell): string {
  const text = h.text.trim();
  return /^-?\d+(\.\d+)?$/.test(text) && h.nativeDate ? h.nativeDate : text;
}

/** The headings of a measure as the summary quotes them: those on the header row (all, when none is). */
export function headingText(m: Measure, headerRow: number | null | undefined, joiner = ' / '): string {
  const onHeader = m.headings.filter((h) => h.row === headerRow);
  return (onHeader.length > 0 ? onHeader : m.headings).map(cellText).join(joiner);
}

function measurePart(m: Measure | null, date: string, headerRow: number | null | undefined): string {
  if (!m) return date;
  return `"${headingText(m, headerRow)}" at ${displayDate(date)}${m.asOfBasis ? ` (from ${m.asOfBasis})` : ''}`;
}

/** "Current year …; comparative … | no comparative column[ on sheet "…"]." */
export function readingSummary(inspection: Inspection, selection: Selection): string {
  const sheet = sheetNamed(inspection, selection.sheetName);
  const headerRow = sheet?.headerRow;
  const current = measurePart(measureOf(sheet, selection.currentMeasureId), selection.currentDate, headerRow);
  const comparative =
    selection.priorMeasureId != null
      ? `comparative ${measurePart(measureOf(sheet, selection.priorMeasureId), selection.priorDate ?? '', headerRow)}`
      : 'no comparative column';
  const onSheet = inspection.sheets.length > 1 ? ` on sheet "${selection.sheetName}"` : '';
  return `Current year ${current}; ${comparative}${onSheet}.`;
}

/** The evidence line of a confirmed reading, as the working paper keeps it. */
export function evidenceDescription(
  selection: Selection,
  current: Measure | null,
  prior: Measure | null,
  headerRow: number | null | undefined,
): string {
  const headings = (m: Measure | null) => (m ? headingText(m, headerRow, ' → ') : '');
  const source = `meaning, periods and scope confirmed; source ${selection.sourceFingerprint}`;
  if (selection.currentRole === 'movementFromBalances' && selection.priorMeasureId != null) {
    return (
      `Ledger movement ${displayDate(selection.periodStart ?? '')} to ${displayDate(selection.currentDate)} = closing balance ${displayDate(selection.currentDate)} ` +
      `(${headings(current)}) minus opening balance ${displayDate(selection.priorDate ?? '')} (${headings(prior)}); both source balances retained; ${source}`
    );
  }
  const interpretation =
    current?.interpretation === 'signedDebit'
      ? ' (signed debit only; credit echo excluded)'
      : current?.interpretation === 'originalSides'
        ? ' (original sides including reversals)'
        : '';
  const period = selection.periodStart ? `${displayDate(selection.periodStart)} to ` : '';
  const comparative = selection.priorMeasureId != null ? `; comparative ${displayDate(selection.priorDate ?? '')}: ${headings(prior)}` : '';
  return `${selection.currentRole}${interpretation} ${period}${displayDate(selection.currentDate)}: ${headings(current)}${comparative}; ${source}`;
}

/** The reading's refusal of a current measure whose role or date does not fit the reporting date. */
export const roleOrDateRefusal = 'The selected source role or date contradicts the current measure requested.';

/** "31/12/2024" for 2024-12-31; the text itself when it is not a date. */
function dayMonthYear(iso: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(iso);
  return m ? `${m[3]}/${m[2]}/${m[1]}` : iso;
}

/**
 * The reading's refusal of a choice, in terms the user can act on: for a
 * current measure whose heading carries no date, which heading needs the
 * reporting date, written how, and that the file is then read again; any
 * other refusal as the reading gave it.
 */
export function measureRefusalText(message: string, current: Measure | null, reportingDate: string): string {
  if (message !== roleOrDateRefusal || !current || current.asOf || current.interval) return message;
  const heading = [...current.headings].reverse().find((h) => h.text.trim() !== '');
  if (!heading) return message;
  const text = heading.text.trim();
  return (
    `The column heading "${text}" (cell ${columnLetters(heading.column)}${heading.row}) carries no date, and a sheet title does not date a column. ` +
    `Write the reporting date into that heading in the workbook, for example "${text} ${dayMonthYear(reportingDate)}" (dd/mm/yyyy), ` +
    'save the file and choose it again: the trial balance is read again from the file.'
  );
}
