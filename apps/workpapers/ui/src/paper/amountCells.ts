// The amount cells of the papers' workbooks and the register of exact
// amounts they fill. An amount the paper holds as exact decimal text becomes
// a number only while the number prints back to the same cents; otherwise it
// stays text, marked, and out of any spreadsheet sum. Either way the original
// text is registered, so the "Exact amounts" sheet keeps every decimal.

import type { Cell } from 'exceljs';

import { coverCurrencyFormat } from '@ledvik/ui-shared/workbook/cover';
import { exactAmount, safeText } from '@ledvik/ui-shared/workbook';

export const precisionFill = 'FFFFF2CC';
export const numericNote = 'Original exact decimal and currency/unit retained in Exact amounts.';
export const textNote = 'Exact decimal text preserves cents; excluded from Excel SUM. See Exact amounts.';
export const numericRepresentation = 'Numeric — exact cents verified';
export const textRepresentation = 'Exact text — excluded from SUM (precision limit)';

/** What an amount counts: a currency code (or anything else for none), or a percentage. */
export type AmountUnit = { currency: string | null } | { percent: true };

export interface ExactAmountEntry {
  sheet: string;
  cell: string;
  exact: string;
  unit: string;
  representation: string;
}

/** The amount cells written so far, in the order written, and the precision-limited ones per sheet. */
export class AmountRegister {
  readonly entries: ExactAmountEntry[] = [];
  private readonly limited = new Map<string, number>();

  record(entry: ExactAmountEntry, numeric: boolean): void {
    this.entries.push(entry);
    if (!numeric) this.limited.set(entry.sheet, (this.limited.get(entry.sheet) ?? 0) + 1);
  }

  limitedOn(sheet: string): number {
    return this.limited.get(sheet) ?? 0;
  }
}

const decimalText = /^\s*-?[0-9]+(?:\.[0-9]+)?\s*$/;

/** Whether the text is an exact decimal the register keeps. */
export const isExactDecimal = (text: string): boolean => decimalText.test(text);

/** The number format of an amount: the currency code as prefix when one is known, or the percent suffix. */
export function amountFormat(unit: AmountUnit): string {
  if ('percent' in unit) return '#,##0.00"%";(#,##0.00"%");0.00"%"';
  return coverCurrencyFormat(unit.currency ?? '');
}

const unitText = (unit: AmountUnit): string => ('percent' in unit ? '%' : unit.currency !== null && /^[A-Z]{3}$/.test(unit.currency) ? unit.currency : '');

/**
 * Writes `text` into the cell: an exact decimal as a checked number or as
 * marked text, both registered under `sheet`; any other text unchanged
 * (made inert when it looks like a formula); nothing for an empty text.
 */
export function writeAmountCell(cell: Cell, text: string | null | undefined, unit: AmountUnit, sheet: string, register: AmountRegister): void {
  if (text === null || text === undefined || text === '') {
    cell.value = null;
    return;
  }
  if (!isExactDecimal(text)) {
    cell.value = safeText(text);
    return;
  }
  const value = exactAmount(text.trim());
  const numeric = typeof value === 'number';
  if (numeric) {
    cell.value = value;
    cell.numFmt = amountFormat(unit);
    cell.note = numericNote;
  } else {
    cell.value = text;
    cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: precisionFill } };
    cell.note = textNote;
  }
  register.record({ sheet, cell: cell.address, exact: text, unit: unitText(unit), representation: numeric ? numericRepresentation : textRepresentation }, numeric);
}

/** The sentence A2 of a sheet gains when it holds precision-limited amounts. */
export const limitedSentence = (count: number): string =>
  `${count} precision-limited value(s) remain exact text and are excluded from Excel SUM; see Exact amounts.`;
