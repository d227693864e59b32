// The trade screens' amount inputs: how the field shows the stored text when
// it is not being typed in (what a typed amount leaves on the paper is the
// papers' `storedTypedAmount`).

import { groupDigits } from '@ledvik/ui-shared/decimal';

import { isExactCent } from '../../paper/trialBalanceLines';
import { formatAmount } from '../rules/tieOut';

/** An exact amount with comma groups on its whole part and its decimals as stored ("1,234.5"). */
export function groupedTyping(text: string): string {
  if (!isExactCent(text)) return text;
  const m = /^(-?)(\d+)(.*)$/s.exec(text)!;
  return `${m[1]}${groupDigits(m[2]!, ',')}${m[3]}`;
}

/** How a stored amount shows: plain or with the rand sign for the materiality figures; other text as typed. */
export function shownAmount(text: string, style: 'plain' | 'rand'): string {
  if (!isExactCent(text)) return text;
  const shown = formatAmount(text, 'input');
  if (style === 'plain') return shown;
  return shown.startsWith('-') ? `(R${shown.slice(1)})` : `R${shown}`;
}

