// The section movement table: every row of the accounts being tested, as
// imported, added up per account code exactly, so the net at its foot can be
// compared to the leadsheet.

import { sumDecimalTexts, parseDecimal } from '@ledvik/ui-shared/decimal';
import { countText } from '@ledvik/ui-shared/display';
import type { JsonObject } from '../records';

const isObject = (value: unknown): value is JsonObject => typeof value === 'object' && value !== null && !Array.isArray(value);
const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));

export interface MovementRow {
  code: string;
  name: string;
  debitRows: number;
  debits: string;
  creditRows: number;
  credits: string;
  net: string;
}

export interface MovementTable {
  rows: MovementRow[];
  total: MovementRow;
  notes: string[];
}

export const noAccountCode = '(no account code)';

/** The value of a decimal text, or null when it is not one. */
const valueOf = (t: string) => parseDecimal(t.trim());
const negativeNonZero = (t: string) => {
  const d = valueOf(t);
  return d !== null && d.units < 0n;
};

/** Codes compared with "/", "-", white space and letter case ignored. */
export const looseCode = (code: string) => code.replace(/[\s/-]/g, '').toLowerCase();

/** Codes in natural order: runs of digits compare by value, the rest as text. */
export function naturalCompare(a: string, b: string): number {
  const parts = (s: string) => s.match(/\d+|\D+/g) ?? [];
  const x = parts(a);
  const y = parts(b);
  for (let i = 0; i < Math.min(x.length, y.length); i++) {
    const p = x[i]!;
    const q = y[i]!;
    const digits = /^\d/.test(p) && /^\d/.test(q);
    if (digits) {
      const byValue = BigInt(p) < BigInt(q) ? -1 : BigInt(p) > BigInt(q) ? 1 : 0;
      if (byValue !== 0) return byValue;
      if (p.length !== q.length) return p.length - q.length;
    } else if (p !== q) {
      return p < q ? -1 : 1;
    }
  }
  return x.length - y.length;
}

/** The names the trial-balance report gives each code, when it gives exactly one. */
function reportNames(report: JsonObject | null): Map<string, string> {
  const names = new Map<string, Set<string>>();
  const accounts = report && Array.isArray(report.accounts) ? report.accounts.filter(isObject) : [];
  for (const a of accounts) {
    const name = text(a.accountName ?? a.name).trim();
    if (name === '') continue;
    const key = looseCode(text(a.accountCode));
    if (!names.has(key)) names.set(key, new Set());
    names.get(key)!.add(name);
  }
  const out = new Map<string, string>();
  for (const [key, set] of names) if (set.size === 1) out.set(key, [...set][0]!);
  return out;
}

const plural = (n: number, one: string, many: string) => `${countText(n)} ${n === 1 ? one : many}`;

/**
 * The table of the accepted import's rows. `onlyCodes` keeps the rows of an
 * expense group's codes; `report` is the trial-balance report the names fall
 * back on. Throws "Not a canonical decimal: '<text>'" on an amount that is not.
 */
export function movementTable(rows: readonly JsonObject[], onlyCodes: readonly string[] | null, report: JsonObject | null): MovementTable {
  interface Account {
    code: string;
    name: string;
    debitRows: number;
    creditRows: number;
    debits: string[];
    credits: string[];
    signed: string[];
  }
  const kept = onlyCodes ? new Set(onlyCodes) : null;
  const accounts = new Map<string, Account>();
  let zeroRows = 0;
  let unreadable = 0;
  for (const row of rows) {
    const normalized = isObject(row.normalized) ? row.normalized : {};
    const code = text(normalized.accountCode);
    if (kept && !kept.has(code)) continue;
    const amount = isObject(normalized.amount) ? normalized.amount : null;
    if (!amount) {
      unreadable += 1;
      continue;
    }
    let account = accounts.get(code);
    if (!account) {
      account = { code, name: '', debitRows: 0, creditRows: 0, debits: [], credits: [], signed: [] };
      accounts.set(code, account);
    }
    if (account.name === '') account.name = text(normalized.accountName).trim();
    const debit = text(amount.debit);
    const credit = text(amount.credit);
    const signed = text(amount.signed);
    if (negativeNonZero(debit)) account.debitRows += 1;
    else if (negativeNonZero(credit)) account.creditRows += 1;
    else if (valueOf(signed)?.units === 0n) zeroRows += 1;
    else if (valueOf(signed) !== null && valueOf(signed)!.units < 0n) account.creditRows += 1;
    else account.debitRows += 1;
    account.debits.push(debit);
    account.credits.push(credit);
    account.signed.push(signed);
  }
  const names = reportNames(report);
  const list = [...accounts.values()].sort((a, b) => naturalCompare(a.code, b.code));
  const out = list.map((a) => ({
    code: a.code === '' ? noAccountCode : a.code,
    name: a.name !== '' ? a.name : (names.get(looseCode(a.code)) ?? ''),
    debitRows: a.debitRows,
    debits: sumDecimalTexts(a.debits),
    creditRows: a.creditRows,
    credits: sumDecimalTexts(a.credits),
    net: sumDecimalTexts(a.signed),
  }));
  const total: MovementRow = {
    code: 'Section total — compare to the leadsheet',
    name: '',
    debitRows: out.reduce((n, r) => n + r.debitRows, 0),
    debits: sumDecimalTexts(out.map((r) => r.debits)),
    creditRows: out.reduce((n, r) => n + r.creditRows, 0),
    credits: sumDecimalTexts(out.map((r) => r.credits)),
    net: sumDecimalTexts(out.map((r) => r.net)),
  };
  const notes: string[] = [];
  if (zeroRows > 0) notes.push(`${plural(zeroRows, 'zero-amount row', 'zero-amount rows')} count toward neither side.`);
  if (unreadable > 0) notes.push(`${plural(unreadable, 'row', 'rows')} carry no readable amount and are not totalled.`);
  return { rows: out, total, notes };
}
