// What the papers' checked fields take: a rand amount, an interest rate
// percentage, a tax rate percentage, a date and a whole count, each read
// from what was typed into the text to store, or the sentence that refuses
// it.

import { compareDecimals, parseDecimal, readAmount } from '@ledvik/ui-shared/decimal';
import { readDateEntry } from '@ledvik/ui-shared/dates';
import { MoneyParseError, parseRatePercent } from '@ledvik/ui-shared/loan-model';

/** The text to store, or why the typed text is refused (and nothing stored). */
export type EntryCheck = { store: string } | { problem: string };

const exactCents = /^-?\d+(?:\.\d{1,2})?$/;

/** A rand amount read by the suite's amount reader, stored as plain decimal text; a blank stores the empty text. */
export function randEntry(typed: string): EntryCheck {
  const reading = readAmount(typed, { groupedThousands: true });
  if (reading.kind === 'blank') return { store: '' };
  if (reading.kind === 'amount' && exactCents.test(reading.text)) return { store: reading.text };
  return { problem: `${typed.trim()} is not a rand amount.` };
}

/** An amount in any currency, signed, with any decimals, read by the suite's amount reader; a blank stores the empty text. */
export function amountEntry(typed: string): EntryCheck {
  const reading = readAmount(typed, { groupedThousands: true });
  if (reading.kind === 'blank') return { store: '' };
  if (reading.kind === 'amount') return { store: reading.text };
  return { problem: `${typed.trim()} is not an amount.` };
}

/** An exchange rate: a number above zero with a point before any decimals. */
export function exchangeRateEntry(typed: string): EntryCheck {
  const text = typed.trim();
  if (text === '') return { store: '' };
  const value = /^\d+(?:\.\d+)?$/.test(text) ? parseDecimal(text) : null;
  if (value !== null && value.units > 0n) return { store: text };
  return { problem: `${text} is not an exchange rate. Type it with a point before any decimals, for example 17.8522.` };
}

/** An interest rate percentage of zero or more ("10.5" or "10.5%"), as the loan book takes it. */
export function rateEntry(typed: string): EntryCheck {
  const text = typed.trim().replace(/\s*%$/, '');
  if (text === '') return { store: '' };
  try {
    parseRatePercent(text);
    return { store: text };
  } catch (error) {
    if (error instanceof MoneyParseError) return { problem: error.message };
    throw error;
  }
}

/** A date typed as dd/mm/yyyy or YYYY-MM-DD, stored as YYYY-MM-DD; a day the month lacks is refused. */
export function dateEntry(typed: string): EntryCheck {
  const entry = readDateEntry(typed);
  if (entry.kind === 'empty') return { store: '' };
  if (entry.kind === 'problem') return { problem: entry.message };
  return { store: entry.iso };
}

/**
 * A count of `what` (shares, employees): a whole number of zero or more, with
 * optional thousands grouping; "1,200" is stored as "1200".
 */
export function countEntry(what: string): (typed: string) => EntryCheck {
  const counted = what.charAt(0).toUpperCase() + what.slice(1);
  return (typed) => {
    const text = typed.trim();
    if (text === '') return { store: '' };
    const reading = readAmount(text, { groupedThousands: true });
    if (reading.kind === 'amount' && /^\d+$/.test(reading.text)) return { store: reading.text.replace(/^0+(?=\d)/, '') };
    return { problem: `${text} is not a number of ${what}. ${counted} are counted in whole numbers of zero or more.` };
  };
}

/**
 * A difference in a count of shares between two records: a whole number,
 * signed, with optional thousands grouping; "-1,200" is stored as "-1200".
 */
export function shareDifferenceEntry(typed: string): EntryCheck {
  const text = typed.trim();
  if (text === '') return { store: '' };
  const reading = readAmount(text, { groupedThousands: true });
  if (reading.kind === 'amount' && /^-?\d+$/.test(reading.text)) {
    const store = reading.text.replace(/^(-?)0+(?=\d)/, '$1');
    return { store: store === '-0' ? '0' : store };
  }
  return { problem: `${text} is not a difference in shares. Type the number of shares, whole, with a minus sign when fewer, for example -1,000.` };
}

/** A whole number of shares, zero or more, with optional thousands grouping. */
export const shareCountEntry = countEntry('shares');

/** A whole number of days, zero or more. */
export const dayCountEntry = countEntry('days');

/** A tax rate percentage from 0 to 100 ("15" or "15%"), with any decimals. */
export function percentEntry(typed: string): EntryCheck {
  const text = typed.trim().replace(/\s*%$/, '');
  if (text === '') return { store: '' };
  const value = /^\d+(?:\.\d+)?$/.test(text) ? parseDecimal(text) : null;
  if (value !== null && compareDecimals(value, { units: 100n, scale: 0 }) <= 0) return { store: text };
  return { problem: `${typed.trim()} is not a percentage. Type a rate from 0 to 100, for example 15.` };
}

/**
 * Whether entries hold text their reader does not take (a blank is not such
 * a text): a figure worked from them cannot be read, where a blank one is
 * not entered yet.
 */
export const unreadBy =
  (read: (text: string) => unknown) =>
  (...texts: (string | null | undefined)[]): boolean =>
    texts.some((text) => (text ?? '').trim() !== '' && read(text!) === null);

/** Whether entries hold text the check refuses (a blank is not such a text). */
export const refusedBy = (check: (typed: string) => EntryCheck) => unreadBy((text) => ('problem' in check(text) ? null : text));
