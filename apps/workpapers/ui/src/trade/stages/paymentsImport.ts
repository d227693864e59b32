// The creditors paper's post-year-end payments file: its checks in order,
// read with PapaParse on its default rules, and the threshold rule.

import Papa from 'papaparse';
import { bytesToBase64 } from '@ledvik/ui-shared/bytes/base64';
import { calendarDay } from '@ledvik/ui-shared/dates';

import { newResponse, type Liabilities, type PaymentRow } from '../rules/document';
import { exactCents, isExactCent } from '../../paper/trialBalanceLines';
import { failureText } from '@ledvik/ui-shared/failure';

export const paymentsLimit = 50 * 1024 * 1024;
export const tooLarge = 'Payments source exceeds 50 MB.';
export const windowFirst = 'Choose a post-year-end search window before importing.';
export const malformed = 'The payments CSV is malformed. No rows were imported.';
export const headingsRefusal = 'Use the exact CSV headings: Date,Supplier,Amount,Reference.';
export const emptyPopulation = 'The bank-payments population is empty.';
export const rowRefusal = (n: number): string =>
  `Review payment row ${n}: date, supplier, positive exact amount and unique reference are required. Nothing was imported.`;

const headings = ['Date', 'Supplier', 'Amount', 'Reference'];

export type PaymentsImport = { ok: true; liabilities: Liabilities } | { ok: false; message: string };

/** The liabilities record with the file's rows, or the sentence that stops the import (nothing imported). */
export function importPayments(liabilities: Liabilities, yearEnd: string, name: string, bytes: Uint8Array): PaymentsImport {
  if (bytes.length > paymentsLimit) return { ok: false, message: tooLarge };
  let text: string;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch (error) {
    return { ok: false, message: failureText(error) };
  }
  const { start, end } = liabilities;
  if (calendarDay(start) === null || calendarDay(end) === null || !(start > yearEnd) || end < start) return { ok: false, message: windowFirst };
  const parsed = Papa.parse<string[]>(text, { skipEmptyLines: 'greedy' });
  if (parsed.errors.length > 0) return { ok: false, message: malformed };
  const [head, ...data] = parsed.data;
  if (head === undefined || head.length !== 4 || head.some((h, i) => h !== headings[i])) return { ok: false, message: headingsRefusal };
  if (data.length === 0) return { ok: false, message: emptyPopulation };
  const references = new Set<string>();
  const rows: PaymentRow[] = [];
  for (const [i, cells] of data.entries()) {
    const n = i + 2;
    const [date, supplier, amount, reference] = cells;
    const ok =
      cells.length === 4 &&
      calendarDay(date!) !== null &&
      date! >= start &&
      date! <= end &&
      supplier!.trim() !== '' &&
      isExactCent(amount!) &&
      (exactCents(amount!) ?? 0n) > 0n &&
      reference!.trim() !== '' &&
      !references.has(reference!);
    if (!ok) return { ok: false, message: rowRefusal(n) };
    references.add(reference!);
    rows.push({
      id: `payment:${n}`,
      date: date!,
      supplier: supplier!,
      amount: amount!,
      reference: reference!,
      selected: false,
      servicePeriod: '',
      recordedAtYearEnd: 'unknown',
      liability: '',
      response: newResponse(),
    });
  }
  return { ok: true, liabilities: { ...liabilities, sourceName: name, sourceBytes: bytesToBase64(bytes), rows } };
}

/** Whether a payment is at or above an explicit, inclusive threshold. */
export function atOrAboveThreshold(amount: string, threshold: string): boolean {
  const limit = exactCents(threshold);
  const value = exactCents(amount);
  return limit !== null && limit >= 0n && value !== null && value >= limit;
}
