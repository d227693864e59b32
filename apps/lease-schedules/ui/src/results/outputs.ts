// The rules behind the result panels: when an export may run and what a
// failed one says, the figures of the last lease event, the dates of a
// schedule period, and the first-lease introduction's mark. Amounts are
// read by their shortest text and added on the kit's exact decimals.

import { addDecimals, decimalText, parseDecimal, roundHalfAwayFromZero, subtractDecimals, type ExactDecimal } from '@ledvik/ui-shared/decimal';
import { amountDecimalText } from '../model/amounts';
import { exportBlockedText, readinessLabels } from '../exports/caseExport';
import type { AmortizationRow, JournalEntry, LeaseCalculationResult, LeaseInput, PaymentInterval, PaymentTiming, ReadinessCode, ResultReadiness } from '../records';
import { exportBlockMessage } from './readiness';
import { typeLabel } from '../model/modification';
import { readDateText } from '../model/term';
import { addDays, addMonths, isoOf, type Day } from '@ledvik/ui-shared/dates';

// ---- Comparing what is shown with what is saved ---------------------------------

function canonical(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(canonical);
  if (value !== null && typeof value === 'object') {
    const out: Record<string, unknown> = {};
    const keys = Object.keys(value).filter((k) => (value as Record<string, unknown>)[k] !== undefined);
    keys.sort((a, b) => a.localeCompare(b));
    for (const key of keys) out[key] = canonical((value as Record<string, unknown>)[key]);
    return out;
  }
  return value;
}

/** The same JSON whatever the order of object keys; a null member differs from a missing one. */
export const canonicalEqual = (a: unknown, b: unknown): boolean => JSON.stringify(canonical(a)) === JSON.stringify(canonical(b));

export interface ExportReadiness {
  hasUnsavedPreview: boolean;
  exportBlockedMessage: string | null;
}

export function exportReadiness(
  savedReadiness: Pick<ResultReadiness, 'code' | 'blocking'> | null | undefined,
  savedInput: LeaseInput | null | undefined,
  savedResult: LeaseCalculationResult | null | undefined,
  screenInput: LeaseInput,
  screenResult: LeaseCalculationResult | null | undefined,
): ExportReadiness {
  const differs =
    !savedInput || !savedResult || !screenResult || !canonicalEqual(savedInput, screenInput) || !canonicalEqual(savedResult, screenResult);
  const hasUnsavedPreview = !!screenResult && (!savedResult || !canonicalEqual(savedResult, screenResult));
  return { hasUnsavedPreview, exportBlockedMessage: exportBlockMessage(savedReadiness, differs) };
}

export interface ExportFailure {
  readinessCode?: ReadinessCode | null;
  reason?: string | null;
  message: string;
}

export function exportFailureText(failure: ExportFailure): string {
  if (failure.readinessCode && failure.readinessCode !== 'verifiedCurrent') {
    const { label, correctiveAction } = readinessLabels[failure.readinessCode];
    return `${label}. ${correctiveAction}`;
  }
  if (failure.reason === 'resultNotVerified') return exportBlockedText;
  return `Export failed: ${failure.message}`;
}

// ---- Amounts --------------------------------------------------------------------

/** A result's amount as an exact decimal (zero when absent or unreadable). */
export function amountOf(value: number | string | null | undefined): ExactDecimal {
  const text = amountDecimalText(value ?? null);
  return (text !== null && parseDecimal(text)) || { units: 0n, scale: 0 };
}

export const sumAmounts = (...values: Array<number | string | null | undefined>): string =>
  decimalText(values.map(amountOf).reduce(addDecimals, { units: 0n, scale: 0 }));

export const isAboveZero = (value: number | string | null | undefined): boolean => amountOf(value).units > 0n;

/** Balloon plus guaranteed residual, each zero when absent. */
export const terminalContractualTotal = (input: LeaseInput): string =>
  sumAmounts(input.financial.balloonPayment, input.financial.guaranteedResidual);

/**
 * The payment at commencement the summary shows: the result's when not zero,
 * else what the asset less its other parts leaves, to the cent (halves up), and
 * zero when that is not above zero.
 */
export function commencementPaymentShown(result: LeaseCalculationResult, input: LeaseInput): string {
  if (amountOf(result.commencementPayment).units !== 0n) return decimalText(amountOf(result.commencementPayment));
  let rest = amountOf(result.initialRouAsset);
  for (const part of [result.initialLeaseLiability, input.initialDirectCosts, input.restorationCostEstimate, input.prepaymentsAtCommencement]) {
    rest = subtractDecimals(rest, amountOf(part));
  }
  rest = addDecimals(rest, amountOf(input.leaseIncentiveReceived));
  const cents = roundHalfAwayFromZero(rest, 2);
  return cents.units > 0n ? decimalText(cents) : '0';
}

// ---- The last lease event --------------------------------------------------------

const hasEvent = (row: AmortizationRow) => row.modificationType !== undefined || (row.modificationNote ?? '') !== '';

export function lastEventRowIndex(rows: readonly AmortizationRow[]): number {
  for (let i = rows.length - 1; i >= 0; i -= 1) if (hasEvent(rows[i]!)) return i;
  return -1;
}

export interface EventBalances {
  dayOneLiability: number;
  dayOneRou: number;
  currentLiability: number;
  currentRou: number;
  eventLabel: string | null;
}

const eventLabelOf = (row: AmortizationRow) => row.modificationNote ?? row.periodLabel;

export function currentEventBalances(result: LeaseCalculationResult): EventBalances {
  const day = { dayOneLiability: result.initialLeaseLiability, dayOneRou: result.initialRouAsset };
  const index = lastEventRowIndex(result.amortization);
  if (index < 0) return { ...day, currentLiability: day.dayOneLiability, currentRou: day.dayOneRou, eventLabel: null };
  const row = result.amortization[index]!;
  return { ...day, currentLiability: row.closingBalance, currentRou: row.rouCarryingAmount, eventLabel: eventLabelOf(row) };
}

const eventJournalTitles = ['Remeasurement —', 'Scope increase —', 'Partial termination', 'Early termination'];

export interface LastEventJournal {
  journal: JournalEntry;
  eventLabel: string;
  eventTypeLabel: string;
  periodLabel: string | null;
}

export function lastEventJournal(result: LeaseCalculationResult): LastEventJournal | null {
  const index = lastEventRowIndex(result.amortization);
  if (index < 0) return null;
  const row = result.amortization[index]!;
  const matching = result.journals.filter(
    (j) =>
      eventJournalTitles.some((title) => j.title.startsWith(title)) &&
      (!row.periodLabel || !j.periodLabel || j.periodLabel === row.periodLabel),
  );
  const journal = matching.at(-1);
  if (!journal) return null;
  return {
    journal,
    eventLabel: eventLabelOf(row),
    eventTypeLabel: row.modificationType ? typeLabel(row.modificationType) : journal.title,
    periodLabel: journal.periodLabel,
  };
}

// ---- Dates of a schedule period ---------------------------------------------------

export const monthsPerPeriod = (interval: PaymentInterval | string): number =>
  interval === 'quarterly' ? 3 : interval === 'annually' ? 12 : 1;

const before = (a: Day, b: Day) => isoOf(a) < isoOf(b);

/** The last day of a schedule period: start plus period × months, less a day; empty for an unreadable start. */
export function periodEndDate(startDate: string, period: number, interval: PaymentInterval | string): string {
  const start = readDateText(startDate);
  if (!start) return '';
  return isoOf(addDays(addMonths(start, period * monthsPerPeriod(interval)), -1));
}

const firstPaymentSearchLimit = 2000;

/**
 * The engine's payment date of a period: the start date plus period × months
 * (the day after the period's end) in either timing; with a first payment
 * date, the first paying period (from 0 in advance, 1 in arrears) on or after
 * it falls on that date and later ones keep its day of the month.
 */
export function paymentDateForPeriod(
  startDate: string,
  period: number,
  months: number,
  timing: PaymentTiming,
  firstPaymentDate?: string | null,
): string {
  const start = readDateText(startDate);
  if (!start) return '';
  const computed = (p: number) => addMonths(start, p * months);
  const first = firstPaymentDate && firstPaymentDate.trim() !== '' ? readDateText(firstPaymentDate) : null;
  if (!first) return isoOf(computed(period));
  let o = timing === 'advance' ? 0 : 1;
  const last = o + firstPaymentSearchLimit;
  while (o < last && before(computed(o), first)) o += 1;
  if (period < o) return isoOf(computed(period));
  return isoOf(addMonths(first, (period - o) * months));
}

// ---- The first-lease introduction ------------------------------------------------

export const newLeaseIntroKey = 'ledvik.lease.newLeaseIntro.v1';

type IntroStorage = Pick<Storage, 'getItem' | 'setItem'> | null | undefined;

export function hasSeenNewLeaseIntro(storage: IntroStorage): boolean {
  if (!storage) return false;
  try {
    return storage.getItem(newLeaseIntroKey) === 'seen';
  } catch {
    return false;
  }
}

export function markNewLeaseIntroSeen(storage: IntroStorage): boolean {
  if (!storage) return false;
  try {
    storage.setItem(newLeaseIntroKey, 'seen');
    return true;
  } catch {
    return false;
  }
}

export const shouldShowNewLeaseIntro = (leaseId: string | null | undefined, storage: IntroStorage, dismissed: boolean): boolean =>
  !leaseId && !!storage && !dismissed && !hasSeenNewLeaseIntro(storage);

