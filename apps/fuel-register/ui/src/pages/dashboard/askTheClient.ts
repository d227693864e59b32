// The note to the client of what the selected period still needs from
// them: their VAT number and refund registration, the foreman's signatures
// and closing dips of the period's sheets, the review of open tank
// variances, the purchase invoices and the litres pending review.

import type { ClaimPeriod, DieselDocument, StoredRecord } from '../../document/claimDocument';
import { validDate } from '../../document/periodKey';
import { litresText, wholeMl } from '../../rules/ledger/units';
import { monthRange } from '../../pieces/header/headerText';
import type { TankWeek } from '../../rules/tanks/tankWeeks';
import { periodSheetsOf, weekDates, type PeriodWorkflow } from '../../rules/workflow/periodWorkflow';
import { periodName } from '../../rules/periods/claimPeriods';

export const NOTHING_OUTSTANDING = 'Nothing outstanding for this period.';

export interface ClientNote {
  recipient: string;
  items: string[];
  message: string;
}

const trimmed = (v: unknown): string => (typeof v === 'string' ? v.trim() : '');

/** "A", "A and B", "A, B, and C". */
export function joinNames(names: readonly string[]): string {
  if (names.length <= 1) return names.join('');
  if (names.length === 2) return `${names[0]} and ${names[1]}`;
  return `${names.slice(0, -1).join(', ')}, and ${names[names.length - 1]}`;
}

/** The period as the note names it: its months, else its label, else its dates. */
export function notePeriodLabel(period: Pick<ClaimPeriod, 'startDate' | 'endDate' | 'periodType' | 'label'>): string {
  if (validDate(period.startDate) && validDate(period.endDate)) return monthRange(period.startDate, period.endDate, period.periodType);
  return periodName(period);
}

export function askTheClient(doc: DieselDocument, workflow: PeriodWorkflow): ClientNote {
  const recipient = trimmed(doc.business?.contactName) || trimmed(doc.business?.name) || 'there';
  const period = workflow.period;
  if (!period) return { recipient, items: [], message: NOTHING_OUTSTANDING };
  const sheets = periodSheetsOf(doc, period, ['Replaced', 'Missing']);
  const weeks = doc.tankWeeks as unknown as TankWeek[];
  const nameOf = (sheet: (typeof sheets)[number]): string => {
    const tank = (doc.tanks as StoredRecord[]).find((t) => t.id === sheet.tankEntityId);
    const tankName = trimmed(tank?.name) || trimmed(tank?.code);
    return tankName === '' ? weekDates(sheet) : `${weekDates(sheet)} (${tankName})`;
  };
  const items: string[] = [];
  if (trimmed(doc.business?.vatNumber) === '') items.push('Your VAT registration number');
  if (doc.business?.dieselRefundRegistered !== true) items.push('Confirmation that you are registered for the diesel refund');
  const unsigned = sheets.filter((s) => s.closeBlock?.foremanSignaturePresent !== true).map(nameOf);
  if (unsigned.length === 1) items.push(`Foreman signature on the weekly sheet for ${unsigned[0]}`);
  if (unsigned.length > 1) items.push(`Foreman signatures on the weekly sheets for ${joinNames(unsigned)}`);
  const noDip = sheets
    .filter((s) => {
      if (typeof s.closeBlock?.physicalClosingLitres === 'number') return false;
      const week = weeks.find((w) => w.tankAccountId === s.tankAccountId && w.isoWeek === s.identity?.isoWeek);
      return typeof week?.physicalClosingMl !== 'number';
    })
    .map(nameOf);
  if (noDip.length === 1) items.push(`Closing dip reading for ${noDip[0]}`);
  if (noDip.length > 1) items.push(`Closing dip readings for ${joinNames(noDip)}`);
  const variances = (doc.exceptions as StoredRecord[]).filter((e) => e?.status === 'Open' && e.kind === 'tank_variance').length;
  if (variances === 1) items.push('Review of the accepted adjustment for 1 open tank variance (the unexplained shortage remains excluded from the claim)');
  if (variances > 1) items.push(`Review of the accepted adjustments for ${variances} open tank variances (unexplained shortages remain excluded from the claim)`);
  const bought = (doc.purchases as StoredRecord[]).some((p) => typeof p?.date === 'string' && period.startDate <= p.date && p.date <= period.endDate);
  if (!bought) items.push('Diesel purchase invoices for this period');
  if (workflow.summary.pendingReviewLitres > 0) items.push(`A quick review of ${litresText(wholeMl(workflow.summary.pendingReviewLitres), 1)} still held as pending review`);
  if (items.length === 0) return { recipient, items, message: NOTHING_OUTSTANDING };
  const message = [`Hi ${recipient} - to finish ${notePeriodLabel(period)} I still need:`, '', ...items.map((i) => `- ${i}`), '', 'Thanks'].join('\n');
  return { recipient, items, message };
}

// ---- The copy button ----

export const COPY_LABEL = 'Copy message';
export const COPIED_LABEL = 'Copied';
export const COPY_FAILED_LABEL = 'Copy failed';
export const COPIED_MS = 2000;
export const COPY_FAILED_MS = 2500;

export interface CopyTimers {
  set(run: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

/**
 * The copy button's label over time: "Copied" for two seconds after the
 * clipboard took the note, "Copy failed" for two and a half when it refused,
 * then "Copy message" again; a new press restarts the wait.
 */
export function copyButtonState(onLabel: (label: string) => void, timers: CopyTimers) {
  let pending: unknown = null;
  const show = (label: string, ms: number) => {
    if (pending !== null) timers.clear(pending);
    onLabel(label);
    pending = timers.set(() => {
      pending = null;
      onLabel(COPY_LABEL);
    }, ms);
  };
  return {
    async copy(text: string, write: (text: string) => Promise<void>): Promise<void> {
      try {
        await write(text);
        show(COPIED_LABEL, COPIED_MS);
      } catch {
        show(COPY_FAILED_LABEL, COPY_FAILED_MS);
      }
    },
    dispose() {
      if (pending !== null) timers.clear(pending);
      pending = null;
    },
  };
}
