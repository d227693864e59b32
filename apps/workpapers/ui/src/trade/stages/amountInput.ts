// The trade screens' amount inputs: what a keystroke leaves in the field
// (the cleaned text the paper stores) and how the field shows it with and
// without the focus.

import { groupDigits } from '@ledvik/ui-shared/decimal';

import { isExactCent } from '../../paper/trialBalanceLines';
import { formatAmount } from '../rules/tieOut';

/**
 * The stored text of a typed amount: digits, one leading minus and at most
 * two digits after the first full stop; everything else is dropped. A lone
 * minus is kept; an empty entry stays empty.
 */
export function cleanAmount(typed: string): string {
  const kept = typed.replace(/[^0-9.-]/g, '');
  const negative = kept.startsWith('-');
  const unsigned = kept.replace(/-/g, '');
  const point = unsigned.indexOf('.');
  const text =
    point === -1 ? unsigned : `${unsigned.slice(0, point)}.${unsigned.slice(point + 1).replace(/\./g, '').slice(0, 2)}`;
  return `${negative ? '-' : ''}${text}`;
}

/** The cleaned text with comma groups on its whole part (a trailing full stop stays). */
export function groupedTyping(text: string): string {
  const m = /^(-?)(\d*)(.*)$/s.exec(text)!;
  return `${m[1]}${m[2] === '' ? '' : groupDigits(m[2]!, ',')}${m[3]}`;
}

/** How an amount shows without the focus: plain, or with the rand sign for the materiality figures. */
export function shownAmount(text: string, style: 'plain' | 'rand'): string {
  if (!isExactCent(text)) return groupedTyping(text);
  const shown = formatAmount(text, 'input');
  if (style === 'plain') return shown;
  return shown.startsWith('-') ? `(R${shown.slice(1)})` : `R${shown}`;
}

/** Only the digits of a typed count ("36a5" is "365"). */
export const digitsOnly = (typed: string): string => typed.replace(/[^0-9]/g, '');
