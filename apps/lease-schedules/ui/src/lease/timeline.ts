// The texts of the lease timeline: the commencement card and one card per
// recorded lease event, in period order.

import { formatMoney } from '../model/amounts';
import type { LeaseInput, LeaseModification } from '../records';
import { displayDate } from '../results/readiness';
import { typeLabel } from '../model/modification';

export interface TimelineCard {
  title: string;
  lines: string[];
}

const rate = (value: number) => value.toFixed(2);

export function commencementCard(input: LeaseInput, currency: string): TimelineCard {
  const c = input.contract;
  return {
    title: 'Commencement (Day 1)',
    lines: [
      `${displayDate(c.startDate)} — ${c.leaseNumber || 'Lease contract'}`,
      `Payment ${formatMoney(input.financial.paymentAmount, currency)} · Rate ${rate(input.financial.borrowingRatePercent)}% p.a. · End ${displayDate(c.contractEndDate)}`,
    ],
  };
}

export function eventCards(input: LeaseInput, currency: string): TimelineCard[] {
  const dayOnePayment = formatMoney(input.financial.paymentAmount, currency);
  const dayOneRate = input.financial.borrowingRatePercent;
  const ordered = input.modifications.map((m, i) => ({ m, i })).sort((a, b) => a.m.effectiveFromPeriod - b.m.effectiveFromPeriod || a.i - b.i);
  return ordered.map(({ m }) => eventCard(m, dayOnePayment, dayOneRate, currency));
}

function eventCard(m: LeaseModification, dayOnePayment: string, dayOneRate: number, currency: string): TimelineCard {
  const type = m.modificationType ?? 'floatingRateChange';
  const stepped = m.remainingPayments && m.remainingPayments.length > 0 ? ` (stepped: ${m.remainingPayments.map((p) => formatMoney(p.amount, currency)).join(', ')})` : '';
  const lines = [
    m.description || 'Lease modification',
    `${displayDate(m.effectiveDate ?? '')} · Period ${m.effectiveFromPeriod}`,
    `Payment ${dayOnePayment} → ${formatMoney(m.newPaymentAmount, currency)}${stepped}`,
    type === 'cpiIndexEscalation'
      ? `Rate ${rate(dayOneRate)}% (Day 1 retained)`
      : `Rate ${rate(dayOneRate)}% → ${rate(m.newBorrowingRatePercent ?? dayOneRate)}% p.a.`,
  ];
  if (m.newContractEndDate) lines.push(`New end date ${displayDate(m.newContractEndDate)}`);
  if (type === 'scopeIncrease' && m.scopeIncreasePercent != null) lines.push(`Scope increase ${m.scopeIncreasePercent.toFixed(1)}%`);
  if (type === 'partialTermination' && m.scopeDecreasePercent != null) lines.push(`Scope decrease ${m.scopeDecreasePercent.toFixed(1)}%`);
  if (type === 'earlyTermination') lines.push(`Settlement ${formatMoney(m.settlementAmount ?? '0', currency)}`);
  if (type === 'adHocPayment' && m.adHocPaymentAmount != null) lines.push(`Additional payment ${formatMoney(m.adHocPaymentAmount, currency)}`);
  return { title: typeLabel(type), lines };
}
