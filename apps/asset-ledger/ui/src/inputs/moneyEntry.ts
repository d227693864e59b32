// What the money input stores and shows.

import { readAmount, randAmountText } from '@ledvik/ui-shared/decimal';

/** The text passed on when editing ends: blank, the amount's plain text, or the typed text when it is not an amount. */
export function moneyCommitText(typed: string): string {
  const reading = readAmount(typed);
  if (reading.kind === 'blank') return '';
  return reading.kind === 'amount' ? reading.text : typed;
}

const tooLarge = /^-?\d{22,}/;

/** The field's text when it is not focused: "R 1,234.50", nothing for blank or an amount of 1e21 or more, an unreadable text as stored. */
export function moneyDisplayText(stored: string, symbol = 'R'): string {
  if (stored.trim() === '') return '';
  const reading = readAmount(stored);
  if (reading.kind !== 'amount' || reading.text !== stored) return stored;
  if (tooLarge.test(reading.text)) return '';
  const shown = randAmountText(reading.text);
  return symbol === 'R' ? shown : shown.replace(/^(-?)R /, `$1${symbol} `);
}

/** Characters a free text of the asset forms takes, and the length above which it is warned of. */
export const textLimit = 300;
export const textWarnAbove = 50;

/** A typed text cut to the limit, and whether it is long enough to be warned of. */
export function limitedText(typed: string): { text: string; long: boolean } {
  const text = typed.slice(0, textLimit);
  return { text, long: text.length > textWarnAbove };
}
