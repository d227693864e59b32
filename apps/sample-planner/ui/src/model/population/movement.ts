// The section movement table: every row of the accounts being tested, as
// imported, added up per account code exactly (the program adds the rows; the
// page keeps the codes it tests and totals them), so the net at its foot can
// be compared to the leadsheet.

import { sumDecimalTexts } from '@ledvik/ui-shared/decimal';
import { countText } from '@ledvik/ui-shared/display';
import type { JsonObject } from '../../records';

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
 * The movements of one account code of the accepted import, as the program
 * adds them up (`audit_import_movements`): its rows counted by side, its zero
 * and unreadable rows, and the exact sums of its debit, credit and signed
 * amount texts, left out (`summed` false) when one of them does not read.
 */
export interface CodeMovement {
  accountCode: string;
  accountName: string;
  debitRows: number;
  creditRows: number;
  zeroRows: number;
  unreadableRows: number;
  summed: boolean;
  debits: string;
  credits: string;
  net: string;
}

const count = (value: unknown) => (typeof value === 'number' && Number.isSafeInteger(value) && value >= 0 ? value : null);

/** The program's answer read as code movements; throws on any other shape. */
export function codeMovements(answer: unknown): CodeMovement[] {
  if (!Array.isArray(answer)) throw new Error('The import movements are not a list.');
  return answer.map((entry) => {
    const e = isObject(entry) ? entry : {};
    const counts = [e.debitRows, e.creditRows, e.zeroRows, e.unreadableRows].map(count);
    const texts = [e.accountCode, e.accountName, e.debits, e.credits, e.net];
    if (counts.some((c) => c === null) || texts.some((t) => typeof t !== 'string') || typeof e.summed !== 'boolean') {
      throw new Error('An import movement does not read.');
    }
    const [debitRows, creditRows, zeroRows, unreadableRows] = counts as number[];
    const [accountCode, accountName, debits, credits, net] = texts as string[];
    return { accountCode, accountName, debitRows, creditRows, zeroRows, unreadableRows, summed: e.summed, debits, credits, net } as CodeMovement;
  });
}

/**
 * The table of the accepted import's movements. `onlyCodes` keeps an expense
 * group's codes; `report` is the trial-balance report the names fall back on.
 * Throws when a kept code's amounts did not add up (a text that is not a
 * plain decimal, or a sum past the exact range).
 */
export function movementTable(codes: readonly CodeMovement[], onlyCodes: readonly string[] | null, report: JsonObject | null): MovementTable {
  const kept = onlyCodes ? new Set(onlyCodes) : null;
  const list: CodeMovement[] = [];
  let zeroRows = 0;
  let unreadable = 0;
  for (const code of codes) {
    if (kept && !kept.has(code.accountCode)) continue;
    unreadable += code.unreadableRows;
    zeroRows += code.zeroRows;
    // A code whose every row lacks an amount has no line of its own.
    if (code.debitRows + code.creditRows + code.zeroRows === 0) continue;
    if (!code.summed) throw new Error(`The amounts of account ${code.accountCode || noAccountCode} do not read as plain decimals.`);
    list.push(code);
  }
  const names = reportNames(report);
  list.sort((a, b) => naturalCompare(a.accountCode, b.accountCode));
  const out = list.map((a) => ({
    code: a.accountCode === '' ? noAccountCode : a.accountCode,
    name: a.accountName !== '' ? a.accountName : (names.get(looseCode(a.accountCode)) ?? ''),
    debitRows: a.debitRows,
    debits: a.debits,
    creditRows: a.creditRows,
    credits: a.credits,
    net: a.net,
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
