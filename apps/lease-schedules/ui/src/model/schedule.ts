// The payment-schedule inputs' rules: a fresh schedule of each kind, the
// entries as typed, the reconciliation line, the one-line summary and the
// schedule check.

import type { LeaseInput, PaymentInterval, PaymentSchedule, PaymentScheduleKind, SchedulePreview } from '../records';
import { formatMoney } from './amounts';
import { termMonthsBetween } from './term';

export const scheduleKindLabels: Record<PaymentScheduleKind, string> = {
  level: 'Level (constant)',
  levelWithExceptions: 'Level with contractual exceptions',
  fixedAnnualEscalation: 'Fixed annual escalation',
  knownIndexSchedule: 'Known index / CPI schedule',
  custom: 'Custom period amounts',
};

const paymentsPerYear: Record<PaymentInterval, number> = { monthly: 12, quarterly: 4, annually: 1 };

/** The number of annual index factors the lease's term needs, or null when the dates give no term. */
export function requiredFactorCount(input: LeaseInput): number | null {
  const term = termMonthsBetween(input.contract.startDate, input.contract.contractEndDate);
  if (term === null) return null;
  const k = paymentsPerYear[input.financial.paymentInterval];
  const periods = Math.max(1, Math.ceil(term / (12 / k)));
  return Math.ceil(periods / k);
}

/** A fresh schedule of the chosen kind. */
export function freshSchedule(kind: PaymentScheduleKind, input: LeaseInput): PaymentSchedule {
  const amount = input.financial.paymentAmount;
  switch (kind) {
    case 'level':
      return { kind: 'level' };
    case 'levelWithExceptions':
      return { kind: 'levelWithExceptions', exceptions: [{ period: 0, amount }] };
    case 'fixedAnnualEscalation':
      return { kind: 'fixedAnnualEscalation', annualPercent: 8 };
    case 'knownIndexSchedule':
      return { kind: 'knownIndexSchedule', annualIncreasePercents: new Array<number>(requiredFactorCount(input) ?? 1).fill(0) };
    case 'custom':
      return { kind: 'custom', entries: [{ period: 1, amount }] };
  }
}

export const scheduleOf = (input: LeaseInput): PaymentSchedule => input.financial.paymentSchedule ?? { kind: 'level' };

/** A whole-number period as typed: rounded down, 0 for anything not a number or below 0. */
export function periodOfText(typed: string): number {
  const n = Math.floor(Number(typed.trim() === '' ? Number.NaN : typed));
  return Number.isFinite(n) && n > 0 ? n : 0;
}

/** The deferred period a typed text gives: rounded down, kept only when above 0. */
export function deferredPeriodOf(typed: string): number | undefined {
  const n = periodOfText(typed);
  return n > 0 ? n : undefined;
}

/** The known-index factors of the typed text; an empty list is one not-a-number factor. */
export function indexFactorsOf(typed: string): number[] {
  const factors = typed
    .split(',')
    .map((piece) => piece.trim())
    .filter((piece) => piece !== '')
    .map(Number);
  return factors.length === 0 ? [Number.NaN] : factors;
}

export const indexFactorsText = (factors: number[]) => factors.join(', ');

export function factorHint(count: number): string {
  return `${count} factors required for this contractual term (Y0 to Y${Math.max(0, count - 1)}).`;
}

/** The reconciliation line and the preview's warnings under it, or none. */
export function reconciliationLines(preview: SchedulePreview | null | undefined): string[] {
  const r = preview?.reconciliation;
  if (!r) return [];
  let line = `${r.paymentCount} payment${r.paymentCount === 1 ? '' : 's'} · total ${formatMoney(r.totalPayments)} · PV at ${r.discountRatePercent.toFixed(2)}% = ${formatMoney(r.presentValue)}`;
  if (r.fairValue != null) {
    line += ` · fair value entered ${formatMoney(r.fairValue)}`;
    if (r.difference != null) line += ` · difference ${formatMoney(r.difference)}`;
  }
  const lines = [line];
  if (r.warning) lines.push(r.warning);
  if (r.trailingGapWarning) lines.push(r.trailingGapWarning);
  return lines;
}

/** The resolved payment beside an exception row. */
export function exceptionPaymentText(preview: SchedulePreview | null | undefined, index: number, period: number): string {
  const entry = preview?.exceptions?.find((e) => e.index === index);
  if (entry && entry.paymentNumber != null) return `payment ${entry.paymentNumber} of ${preview?.numPeriods ?? '?'}`;
  if (period > 0) return `payment ${period}`;
  return '—';
}

/** The one-line summary of a schedule. */
export function describePaymentSchedule(schedule: PaymentSchedule | null | undefined): string {
  const s = schedule ?? { kind: 'level' };
  switch (s.kind) {
    case 'level':
      return 'Level payments';
    case 'fixedAnnualEscalation':
      return `Fixed annual escalation: ${s.annualPercent.toFixed(2)}%`;
    case 'knownIndexSchedule':
      return `Known index / CPI schedule: ${s.annualIncreasePercents.map((f, i) => `Y${i} ${f.toFixed(2)}%`).join(', ')}`;
    case 'levelWithExceptions': {
      const n = s.exceptions.length;
      return `Level payments with ${n} contractual exception${n === 1 ? '' : 's'}`;
    }
    case 'custom':
      return `Custom payment schedule: ${s.entries.length === 1 ? '1 entry' : `${s.entries.length} entries`}`;
  }
}

/** The first problem with the lease's schedule, or null. */
export function checkPaymentScheduleInput(input: LeaseInput): string | null {
  const s = scheduleOf(input);
  if (s.kind === 'fixedAnnualEscalation') {
    if (!Number.isFinite(s.annualPercent)) return 'Annual escalation must be a finite number.';
    if (s.annualPercent < 0) return 'Annual escalation cannot be negative.';
    return null;
  }
  if (s.kind !== 'knownIndexSchedule') return null;
  const count = requiredFactorCount(input);
  const factors = s.annualIncreasePercents;
  if (count !== null && factors.length !== count) {
    return `Known index schedule requires exactly ${count} annual factors (Y0 to Y${Math.max(0, count - 1)}); received ${factors.length}.`;
  }
  for (let i = 0; i < factors.length; i++) {
    if (!Number.isFinite(factors[i])) return `Known index increase for Y${i} must be a finite number.`;
    if (factors[i]! < 0) return `Known index increase for Y${i} cannot be negative.`;
  }
  return null;
}
