// The payment visualisation's words and numbers: the information lines
// over the chart, the compact axis ticks, and when the line has markers.
// Nothing is recalculated: every figure is a saved row's own.

import { formatMoney } from '../model/amounts';
import { describePaymentSchedule, scheduleOf } from '../model/schedule';
import type { AmortizationRow, LeaseInput } from '../records';
import { isAboveZero, terminalContractualTotal } from './outputs';
import { unguaranteedLine } from './panels';

export const noScheduleText = 'No engine amortisation schedule is available for this lease.';
export const advanceNote =
  'The contractual commencement payment is excluded from the lease liability under IFRS 16.26, so it is not repeated as a liability-payment row below. Any depreciation-only tail is shown exactly as supplied by the engine.';

export function visualisationInfoLines(input: LeaseInput, currency: string): string[] {
  const f = input.financial;
  const lines = [`${describePaymentSchedule(scheduleOf(input))} · Payments ${f.paymentFrequency === 'advance' ? 'in advance' : 'in arrears'}.`];
  if (f.paymentFrequency === 'advance') lines.push(advanceNote);
  const total = terminalContractualTotal(input);
  if (isAboveZero(total)) {
    lines.push(
      `Balloon payment ${formatMoney(f.balloonPayment ?? '0', currency)} · Guaranteed residual value ${formatMoney(f.guaranteedResidual ?? '0', currency)} · Terminal contractual total ${formatMoney(total, currency)}, included once in the engine’s final payment.`,
    );
  }
  const unguaranteed = unguaranteedLine(input, currency);
  if (unguaranteed) lines.push(unguaranteed);
  return lines;
}

/** The closing-liability line marks its points only on a short schedule. */
export const showPointMarkers = (rows: readonly AmortizationRow[]) => rows.length <= 18;

export const visualisationTitle = (input: LeaseInput) => `Payment visualisation · ${input.contract.leaseNumber || 'Unnamed lease'}`;

export const visualisationSubtitle = (input: LeaseInput, count: number) =>
  `${input.contract.provider || 'Unknown provider'} · ${count} schedule ${count === 1 ? 'period' : 'periods'}`;

const symbolOf = (currency: string) => (currency === 'ZAR' ? 'R' : currency === '' ? '' : `${currency} `);

function compactNumber(n: number): string {
  const text = n < 10 ? n.toFixed(1) : n.toFixed(0);
  return text.endsWith('.0') ? text.slice(0, -2) : text;
}

/** An axis tick: "R1.5m", "R12k", "R0", else the money text without its cents. */
export function compactMoney(value: number, currency = 'ZAR'): string {
  if (!Number.isFinite(value)) return '—';
  const sign = value < 0 ? '−' : '';
  const size = Math.abs(value);
  const symbol = symbolOf(currency);
  if (size >= 1_000_000) return `${sign}${symbol}${compactNumber(size / 1_000_000)}m`;
  if (size >= 1_000) return `${sign}${symbol}${compactNumber(size / 1_000)}k`;
  if (size === 0) return `${symbol}0`;
  return formatMoney(Math.round(value), currency).replace(/\.00$/, '');
}
