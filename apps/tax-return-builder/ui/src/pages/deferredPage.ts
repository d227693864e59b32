// The deferred tax page's rules: each schedule row measured for the screen
// at the workbook's rate, the sides and their tints, the missing-inputs
// line, the balance-only entry check, the schedule edits, the link choices
// and the consistency check's rows.

import { deferredLinkGroups, linkGroupOf, type Classifiable } from '../computation/catalogue';
import { wholeRand } from '../controls/amountRules';
import { measureScheduleRow, type DeferredSide, type MeasuredScheduleRow } from '../deferred/deferredMeasure';
import { linkDifferenceNote, type CompiledDeferredRow, type CompiledDeferredTax } from '../deferred/deferredTax';
import { isPresent, newId, readAmount } from '../document/amounts';
import type { AdjustmentLine, PriorYearReviewRow, ScheduleRow, TaxWorkbookDocument } from '../document/document';

export const manualBalanceRefusal =
  'Manual DTA/DTL opening and closing balances must be zero or positive. Choose the position separately; the entered amount was not changed.';
export const emptySchedule = 'No deferred tax rows yet — add one below.';
export const assessedLossRowNote = 'From the assessed loss page — edit it there';

/** A row measured for the screen: the workbook's rate, no prior-year rate; a row without a mode is a measured row. */
export function screenMeasurement(row: ScheduleRow, rate: number): MeasuredScheduleRow {
  return measureScheduleRow(row.inputMode ? row : { ...row, inputMode: 'measured' }, rate);
}

export const isBalanceOnly = (row: ScheduleRow) => row.inputMode === 'manual';

/** A side as shown: "DTA …", "DTL …" or "nil" (nil, not finite, or at most R0.50), with its tint. */
export function sideText(amount: number, side: DeferredSide | undefined): { text: string; tint: 'asset' | 'liability' | null } {
  if (!Number.isFinite(amount) || Math.abs(amount) <= 0.5 || side === 'nil' || side === undefined) return { text: 'nil', tint: null };
  return side === 'asset' ? { text: `DTA ${wholeRand(amount)}`, tint: 'asset' } : { text: `DTL ${wholeRand(amount)}`, tint: 'liability' };
}

/** The position cell of a measured row. */
export function positionText(measured: MeasuredScheduleRow): string {
  if (measured.incompleteInputs) return 'Incomplete inputs';
  if (measured.needsClassification) return 'Needs classification';
  return measured.position === 'liability' ? 'DTL (derived)' : measured.position === 'asset' ? 'DTA (derived)' : 'Nil';
}

const joinFields = (fields: string[]) =>
  fields.length === 1 ? fields[0]! : `${fields.slice(0, -1).join(', ')} and ${fields.at(-1)!}`;

/** The line under a measured row naming its missing inputs, or null when none is missing. */
export function missingInputsLine(row: ScheduleRow): string | null {
  const missing: string[] = [];
  if (!isPresent(row.closingCarryingAmount)) missing.push('closing carrying amount');
  if (!isPresent(row.closingTaxBase)) missing.push('closing tax base');
  const openCa = isPresent(row.openingCarryingAmount);
  const openTb = isPresent(row.openingTaxBase);
  if (openCa && !openTb) missing.push('opening tax base');
  if (openTb && !openCa) missing.push('opening carrying amount');
  if (missing.length === 0) return null;
  const text = joinFields(missing);
  return `${text[0]!.toUpperCase()}${text.slice(1)}${missing.length === 1 ? ' is' : ' are'} not entered. Blank values are not treated as zero.`;
}

/** The closing balance a balance-only row shows: the stored one when present, else the measured one. */
export const shownClosing = (row: ScheduleRow, measured: MeasuredScheduleRow) =>
  isPresent(row.closingBalance) ? readAmount(row.closingBalance) : measured.closingBalance;

/** The row's profit-or-loss effect: signed opening minus signed closing, DTA positive. */
export function plEffect(measured: MeasuredScheduleRow): number {
  const signed = (balance: number, side: DeferredSide | undefined) => (side === 'asset' ? balance : side === 'liability' ? -balance : 0);
  return signed(measured.openingBalance, measured.openingPosition ?? measured.position) - signed(measured.closingBalance, measured.position);
}

/** A balance-only entry: refused below zero, else the fields to store (the side shown, DTA when nil). */
export function balanceEntry(
  field: 'openingBalance' | 'closingBalance',
  value: number,
  shownSide: DeferredSide | undefined,
): { kind: 'refused'; message: string } | { kind: 'store'; fields: Partial<ScheduleRow> } {
  if (value < 0) return { kind: 'refused', message: manualBalanceRefusal };
  return { kind: 'store', fields: { [field]: value, position: shownSide === 'liability' ? 'liability' : 'asset' } };
}

export const newMeasuredRow = (): ScheduleRow => ({ id: newId(), description: '', deferredLinkKey: '', inputMode: 'measured', openingBalance: 0, closingBalance: 0 });
export const newBalanceOnlyRow = (): ScheduleRow => ({
  id: newId(),
  description: '',
  deferredLinkKey: '',
  position: 'asset',
  openingBalance: 0,
  closingBalance: 0,
  inputMode: 'manual',
});

/** The schedule after an update of one row: the fields merged, its automatic mark removed; an emptied item kind removed. */
export function updatedRow(row: ScheduleRow, fields: Partial<ScheduleRow>): ScheduleRow {
  const next: ScheduleRow = { ...row, ...fields };
  delete next.autoPulled;
  if ('itemKind' in fields && fields.itemKind === undefined) delete next.itemKind;
  return next;
}

export const withSchedule = (document: TaxWorkbookDocument, schedule: ScheduleRow[]): TaxWorkbookDocument => ({
  ...document,
  deferredTax: { ...document.deferredTax, schedule },
});

export interface LinkChoice {
  value: string;
  label: string;
}

const untitledDifference = '(untitled difference)';
const linesOf = (document: TaxWorkbookDocument) => document.currentTax.temporaryDifferences as (AdjustmentLine & Classifiable)[];

/** The link choices: the groups that have lines, then each temporary line. */
export function linkChoices(document: TaxWorkbookDocument): { groups: LinkChoice[]; lines: LinkChoice[] } {
  const lines = linesOf(document);
  const groups = deferredLinkGroups.flatMap((group) => {
    const n = linkGroupOf(group.key, lines).members.length;
    return n > 0 ? [{ value: group.key, label: `${group.label} — ${n} line${n === 1 ? '' : 's'}` }] : [];
  });
  return { groups, lines: lines.map((line) => ({ value: line.id, label: line.description.trim() || untitledDifference })) };
}

export interface ConsistencyRow {
  id: string;
  description: string;
  linkedText: string;
  members: { description: string; amount: number }[];
  tempTotal: number;
  movement: number;
  agrees: boolean;
  note: string;
}

/** One consistency row per linked schedule row, checked against the temporary lines it draws on. */
export function consistencyRows(document: TaxWorkbookDocument, rate: number): ConsistencyRow[] {
  const lines = linesOf(document);
  const isGroupKey = (key: string) => deferredLinkGroups.some((g) => g.key === key);
  return document.deferredTax.schedule
    .filter((row) => typeof row.deferredLinkKey === 'string' && row.deferredLinkKey.trim() !== '')
    .map((row) => {
      const key = row.deferredLinkKey!;
      const measured = screenMeasurement(row, rate);
      const group = linkGroupOf(key, lines);
      const found = group.members.length > 0;
      const linkedText = !found
        ? '(link no longer exists)'
        : isGroupKey(key)
          ? `${group.label} (group)`
          : group.anchor?.description.trim() || untitledDifference;
      const members = group.members.map((m) => ({ description: m.description.trim() || untitledDifference, amount: readAmount(m.amount) }));
      const tempTotal = members.reduce((s, m) => s + m.amount, 0);
      const closing = isBalanceOnly(row) ? shownClosing(row, measured) : measured.closingBalance;
      const shown = { ...measured, closingBalance: closing };
      const effect = plEffect(shown);
      const expected = (-tempTotal * rate) / 100;
      const agrees = found && Math.abs(effect - expected) <= 1;
      const compiled: CompiledDeferredRow = { ...shown, balanceMovement: closing - measured.openingBalance, movement: effect, isGenerated: false };
      return {
        id: row.id,
        description: row.description?.trim() || '(untitled row)',
        linkedText,
        members,
        tempTotal,
        movement: closing - measured.openingBalance,
        agrees,
        note: linkDifferenceNote(compiled, expected, group.key),
      };
    });
}

/** The suffix of the net balance: "(DTA)", "(DTL)", "(net)" or nothing. */
export function netSuffix(totals: CompiledDeferredTax['totals']): string {
  const assets = totals.totalAsset > 0.005;
  const liabilities = totals.totalLiability > 0.005;
  if (assets && !liabilities) return '(DTA)';
  if (liabilities && !assets) return '(DTL)';
  return Math.abs(totals.netBalance) > 0.005 ? '(net)' : '';
}

/** The workspace footer's consistency chip from the compiled link review. */
export function consistencyChip(review: CompiledDeferredTax['linkReview']): 'No linked rows' | 'Agrees' | 'Review' {
  if (review.length === 0) return 'No linked rows';
  return review.every((entry) => entry.status === 'matched') ? 'Agrees' : 'Review';
}

/** The prior-year review's footer totals. */
export function reviewTotals(rows: readonly PriorYearReviewRow[]): { schedule: number; statements: number; difference: number } {
  const schedule = rows.reduce((s, row) => s + readAmount(row.priorPerSchedule), 0);
  const statements = rows.reduce((s, row) => s + readAmount(row.priorPerFS), 0);
  return { schedule, statements, difference: schedule - statements };
}

/**
 * The rows the guide points at, by position in the schedule: the first
 * measured row with inputs missing, the first other measured row and the
 * first balance-only row.
 */
export function scheduleRowAnchors(schedule: readonly ScheduleRow[]): Map<number, string> {
  const anchors = new Map<number, string>();
  const first = (anchor: string, test: (row: ScheduleRow) => boolean) => {
    const index = schedule.findIndex(test);
    if (index >= 0) anchors.set(index, anchor);
  };
  first('tax-incomplete-row', (row) => !isBalanceOnly(row) && missingInputsLine(row) !== null);
  first('tax-measured-row', (row) => !isBalanceOnly(row) && missingInputsLine(row) === null);
  first('tax-manual-row', isBalanceOnly);
  return anchors;
}

/** A schedule row's vertical extent on screen. */
export interface RowExtent {
  id: string;
  top: number;
  bottom: number;
}

/**
 * The row the workspace's guide opens at: among the rows in the visible
 * area (all rows when none is), the one whose vertical centre is closest to
 * the area's centre; the earlier row on a tie; none without rows.
 */
export function rowNearestCentre(rows: readonly RowExtent[], visible: { top: number; bottom: number }): string | undefined {
  const inView = rows.filter((row) => row.bottom > visible.top && row.top < visible.bottom);
  const candidates = inView.length > 0 ? inView : rows;
  const centre = (visible.top + visible.bottom) / 2;
  let best: RowExtent | undefined;
  for (const row of candidates) {
    if (!best || Math.abs((row.top + row.bottom) / 2 - centre) < Math.abs((best.top + best.bottom) / 2 - centre)) best = row;
  }
  return best?.id;
}
