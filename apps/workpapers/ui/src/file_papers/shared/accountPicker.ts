// The rules of the account picker a paper chooses its accounts with from the
// trial balance: which lines show, the status under the search, and the hint
// a line's account type gives.

import { accountMatch } from './accounts';

/** A trial-balance line as the picker lists it. */
export interface PickerLine {
  code: string;
  name: string;
  current: string | null;
  prior: string | null;
  accountType?: string;
}

/** A blank search lists every line only up to this many. */
export const pickerFullListLimit = 8;

export interface PickerRows<L> {
  rows: L[];
  cut: boolean; // the list is cut until the user searches
}

const matchesPreferred = (code: string, preferred: readonly string[]) => preferred.some((p) => accountMatch(code, p));

/** The lines shown for the search: matches of "{code} {name} {type}" ignoring case; all of a short list; else the ticked and preferred ones. */
export function pickerRows<L extends PickerLine>(
  lines: readonly L[],
  search: string,
  ticked: (line: L) => boolean,
  preferredCodes: readonly string[] = [],
): PickerRows<L> {
  const needle = search.trim().toLowerCase();
  if (needle !== '') {
    return {
      rows: lines.filter((line) => `${line.code} ${line.name} ${line.accountType ?? ''}`.toLowerCase().includes(needle)),
      cut: false,
    };
  }
  if (lines.length <= pickerFullListLimit) return { rows: [...lines], cut: false };
  return { rows: lines.filter((line) => ticked(line) || matchesPreferred(line.code, preferredCodes)), cut: true };
}

/** "{k} selected of {n} lines.", the cash sample's count when it names accounts, and the search hint when the list is cut. */
export function pickerStatus(selected: number, lineCount: number, preferredCodes: readonly string[], cut: boolean): string {
  let status = `${selected} selected of ${lineCount} lines.`;
  if (preferredCodes.length > 0) {
    const m = preferredCodes.length;
    status += ` The cash sample names ${m} ${m === 1 ? 'account' : 'accounts'}.`;
  }
  if (cut) status += ' Type an account number or name. The paper does not list the whole trial balance until you search.';
  return status;
}

/** The hint the trial balance's own account type gives; empty without a type. */
export function typeHint(accountType: string | undefined): string {
  const type = (accountType ?? '').trim();
  if (type === '') return '';
  const kind = type.toLowerCase();
  if (kind === 'equity') return 'Typed Equity in the trial balance. Allocate it; the paper does not choose the component.';
  if (kind === 'bank' || kind === 'cash') {
    return `Typed ${type} in the trial balance. Confirm whether it is cash, bank, or foreign currency.`;
  }
  if (['revenue', 'income', 'expense', 'cost of sales'].includes(kind)) {
    return `Typed ${type} in the trial balance. That is not an equity component.`;
  }
  return `Typed ${type} in the trial balance.`;
}

/** The "Guide" column: the type hint, and the cash sample's mark when the line matches a preferred code. */
export function pickerGuide(line: PickerLine, preferredCodes: readonly string[]): string {
  const parts = [typeHint(line.accountType)];
  if (matchesPreferred(line.code, preferredCodes)) parts.push('Named on the saved cash sample.');
  return parts.filter((part) => part !== '').join(' ');
}
