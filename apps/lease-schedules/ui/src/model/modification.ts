// The "Add lease modification" dialog's rules: its state on opening, the
// additional / bulk payment amounts, stepped tranches, when the entry may be
// applied and the payload it hands to the lease screen. Amounts are exact
// decimal text.

import {
  addDecimals,
  canonicalDecimalText,
  compareDecimals,
  decimalText,
  requireDecimal,
  roundHalfAwayFromZero,
  subtractDecimals,
  type ExactDecimal,
} from '@ledvik/ui-shared/decimal';
import type { CustomPaymentEntry, DecimalText, LeaseModificationPayload, ModificationType } from '../records';
import { amountDecimalText } from './amounts';
import { LATEST_LEASE_DATE, MOST_LEASE_PERIODS } from '../generated/leaseDates';

export const modificationTypeLabels: Record<ModificationType, string> = {
  floatingRateChange: 'Floating rate change',
  cpiIndexEscalation: 'CPI / index escalation',
  structuralModification: 'Structural modification / term extension',
  scopeIncrease: 'Scope increase — not separate lease (IFRS 16.45)',
  partialTermination: 'Partial termination / decrease in scope (IFRS 16.46)',
  earlyTermination: 'Early termination — full derecognition',
  adHocPayment: 'Additional / bulk payment',
};

export const modificationTypeOrder = Object.keys(modificationTypeLabels) as ModificationType[];

export const typeLabel = (type: string) => (modificationTypeLabels as Record<string, string>)[type] ?? type;

const rateTypes: ReadonlySet<ModificationType> = new Set(['floatingRateChange', 'structuralModification', 'scopeIncrease', 'partialTermination']);
export const isRateType = (type: ModificationType) => rateTypes.has(type);

export interface Tranche {
  periods: number;
  amount: DecimalText;
}

export type AdHocMode = 'extra' | 'bankTotal';

export interface AdHocPeriodPreview {
  periodLabel: string;
  period: number;
  scheduledPayment: number | string;
  settlementAmount: number | string;
  steppedSchedule: boolean;
}

export interface DialogState {
  type: ModificationType;
  effectiveDate: string;
  newPaymentAmount: DecimalText;
  /** The revised rate; null until entered or derived. */
  newRate: number | null;
  newContractEndDate: string;
  scopeDecrease: number;
  scopeIncrease: number;
  settlement: DecimalText;
  extraCash: DecimalText;
  bankTotal: DecimalText;
  adHocMode: AdHocMode;
  adHocPreview: AdHocPeriodPreview | null;
  note: string;
  stepped: boolean;
  tranches: Tranche[];
}

export interface DialogLease {
  originalPayment: number | string;
  leaseStartDate: string;
  contractEndDate: string;
}

const money = (amount: number | string | null | undefined): DecimalText => amountDecimalText(amount) ?? '0';

/** The dialog's state each time it opens. */
export function initialDialogState(lease: DialogLease): DialogState {
  const payment = money(lease.originalPayment);
  return {
    type: 'floatingRateChange',
    effectiveDate: lease.leaseStartDate,
    newPaymentAmount: payment,
    newRate: null,
    newContractEndDate: lease.contractEndDate,
    scopeDecrease: 0,
    scopeIncrease: 0,
    settlement: '0',
    extraCash: '0',
    bankTotal: '0',
    adHocMode: 'extra',
    adHocPreview: null,
    note: '',
    stepped: false,
    tranches: [{ periods: 1, amount: payment }],
  };
}

/** Choosing a type: stepped payments stay on only for a structural modification. */
export function withType(state: DialogState, type: ModificationType): DialogState {
  return { ...state, type, stepped: type === 'structuralModification' ? state.stepped : false, adHocPreview: type === 'adHocPayment' ? state.adHocPreview : null };
}

const zero: ExactDecimal = { units: 0n, scale: 0 };
const dec = (text: DecimalText) => requireDecimal(text);

/** The amount is above zero. */
export const positiveAmount = (text: DecimalText) => compareDecimals(dec(text), zero) > 0;

/** Ticking stepped payments starts from one tranche of 1 period at the new payment (Day 1's when that is 0). */
export function withStepped(state: DialogState, stepped: boolean, originalPayment: number | string): DialogState {
  if (!stepped) return { ...state, stepped };
  const amount = compareDecimals(dec(state.newPaymentAmount), zero) === 0 ? money(originalPayment) : state.newPaymentAmount;
  return { ...state, stepped, tranches: [{ periods: 1, amount }] };
}

/** "Add tranche": 1 period at the last tranche's amount. */
export function withAddedTranche(state: DialogState, originalPayment: number | string): DialogState {
  const last = state.tranches[state.tranches.length - 1];
  return { ...state, tranches: [...state.tranches, { periods: 1, amount: last ? last.amount : money(originalPayment) }] };
}

const cents = (d: ExactDecimal) => canonicalDecimalText(decimalText(roundHalfAwayFromZero(d, 2)));

export interface AdHocAmounts {
  /** The extra cash E. */
  extra: DecimalText;
  /** The total debit T, once the period's instalment is known. */
  totalDebit: DecimalText | null;
  noExtra: boolean;
  tooMuch: boolean;
  valid: boolean;
}

export function adHocAmounts(state: Pick<DialogState, 'adHocMode' | 'extraCash' | 'bankTotal' | 'adHocPreview'>): AdHocAmounts {
  const preview = state.adHocPreview;
  const scheduled = preview ? dec(money(preview.scheduledPayment)) : null;
  const extra = state.adHocMode === 'bankTotal' && scheduled ? cents(subtractDecimals(dec(state.bankTotal), scheduled)) : canonicalDecimalText(state.extraCash);
  const totalDebit = scheduled ? cents(addDecimals(scheduled, dec(extra))) : null;
  const positive = compareDecimals(dec(extra), zero) > 0;
  const noExtra = state.adHocMode === 'bankTotal' && scheduled !== null && !positive;
  const tooMuch = preview !== null && totalDebit !== null && compareDecimals(dec(totalDebit), dec(money(preview.settlementAmount))) > 0;
  const valid = positive && !noExtra && !tooMuch && (state.adHocMode === 'extra' || scheduled !== null);
  return { extra, totalDebit, noExtra, tooMuch, valid };
}

/** The periods the tranches count, whole numbers, none below 0. */
const trancheTotal = (tranches: Tranche[]) => tranches.reduce((n, t) => n + Math.max(0, Math.floor(t.periods)), 0);

/**
 * The remaining payments the tranches give, numbered from 1; none when they
 * count more periods than any lease can have (a typed count is never expanded
 * past that).
 */
export function expandTranches(tranches: Tranche[]): CustomPaymentEntry[] {
  const out: CustomPaymentEntry[] = [];
  if (!(trancheTotal(tranches) <= MOST_LEASE_PERIODS)) return out;
  for (const t of tranches) {
    const count = Math.max(0, Math.floor(t.periods));
    for (let i = 0; i < count; i++) out.push({ period: out.length + 1, amount: t.amount });
  }
  return out;
}

export function tranchesValid(tranches: Tranche[]): boolean {
  const expanded = expandTranches(tranches);
  return (
    expanded.length > 0 &&
    expanded.every((e) => compareDecimals(dec(e.amount), zero) > 0) &&
    tranches.every((t) => Number.isFinite(t.periods) && t.periods >= 1)
  );
}

/** "Apply modification" is enabled. */
export function entryValid(state: DialogState): boolean {
  if (state.effectiveDate.trim() === '') return false;
  const paymentOk =
    state.type === 'earlyTermination' ||
    (state.stepped ? tranchesValid(state.tranches) : compareDecimals(dec(state.newPaymentAmount), zero) > 0);
  if (!paymentOk) return false;
  switch (state.type) {
    case 'structuralModification':
      return state.newContractEndDate.trim() !== '' && state.newContractEndDate > state.effectiveDate && state.newContractEndDate <= LATEST_LEASE_DATE;
    case 'partialTermination':
      return state.scopeDecrease > 0 && state.scopeDecrease < 100;
    case 'scopeIncrease':
      return state.scopeIncrease > 0 && state.scopeIncrease < 100;
    case 'adHocPayment':
      return adHocAmounts(state).valid;
    default:
      return true;
  }
}

export const missingRateMessage = 'Please enter a revised discount rate.';

export function modificationDescription(type: ModificationType, effectiveDate: string, rateBasisLabel: string, note: string): string {
  const base = `${typeLabel(type)} — effective ${effectiveDate} — ${rateBasisLabel}`; // stored form
  const trimmed = note.trim();
  return trimmed === '' ? base : `${base} — ${trimmed}`;
}

export type ApplyOutcome = { payload: LeaseModificationPayload } | { message: string };

/** What "Apply modification" hands to the screen, or the message that stops it. */
export function buildModificationPayload(state: DialogState, rateBasisLabel: string): ApplyOutcome {
  if (isRateType(state.type) && state.newRate === null) return { message: missingRateMessage };
  const expanded = state.stepped ? expandTranches(state.tranches) : null;
  const newPaymentAmount =
    expanded && expanded.length > 0 ? expanded[0]!.amount : state.type === 'earlyTermination' ? '0' : state.newPaymentAmount;
  const payload: LeaseModificationPayload = {
    modificationType: state.type,
    effectiveDate: state.effectiveDate,
    newPaymentAmount: canonicalDecimalText(newPaymentAmount),
    description: modificationDescription(state.type, state.effectiveDate, rateBasisLabel, state.note),
  };
  if (isRateType(state.type)) payload.newBorrowingRatePercent = state.newRate!;
  if (state.type === 'structuralModification') payload.newContractEndDate = state.newContractEndDate;
  if (state.type === 'partialTermination') payload.scopeDecreasePercent = state.scopeDecrease;
  if (state.type === 'scopeIncrease') payload.scopeIncreasePercent = state.scopeIncrease;
  if (state.type === 'earlyTermination') payload.settlementAmount = canonicalDecimalText(state.settlement);
  if (state.type === 'adHocPayment') payload.adHocPaymentAmount = adHocAmounts(state).extra;
  if (expanded) payload.remainingPayments = expanded.map((e) => ({ period: e.period, amount: canonicalDecimalText(e.amount) }));
  return { payload };
}
