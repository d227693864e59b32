// The trial-balance comparison of a grouped expense section: its rows in one
// block per group (plan order, General expenses last), then rows outside the
// selected scope, each block with exact subtotals, and the scope's total over
// the group blocks only. Codes are matched under the identity version of the
// saved reading; under a version this build does not know the table is not
// grouped.

import { addDecimals, decimalText, parseDecimal, type ExactDecimal } from '@ledvik/ui-shared/decimal';
import type { JsonObject } from '../../records';
import { accountCodeFold } from '../handoff/sideModel';
import { accountsText, type ListedGroup } from './expenseGroups';

export const outsideLabel = 'Outside the selected expense scope';
export const outsideNote = 'In this reading but not in the selected expense scope; not part of any group.';
export const scopeTotalLabel = 'Selected expense scope total';

export interface ComparisonRow {
  accountCode: string;
  ledgerAccountCode?: string | null;
  accountName?: string | null;
  trialBalance?: string | null;
  priorBalance?: string | null;
  ledgerMovement?: string | null;
  expectedClosing?: string | null;
  difference?: string | null;
  outcome: string;
}

export interface Totals {
  trialBalance: string;
  priorBalance: string;
  ledgerMovement: string;
  expectedClosing: string;
  difference: string;
}

export interface Block {
  label: string;
  heading: string;
  note?: string;
  rows: ComparisonRow[];
  subtotalLabel: string;
  totals: Totals;
  /** Rows whose outcome is neither agreement nor an account without postings or movement. */
  unresolved: number;
  /** Rows lacking a trial-balance figure, a ledger movement or a difference. */
  incomplete: number;
}

export interface GroupedTable {
  blocks: Block[];
  /** Over the group blocks only. */
  scopeTotal: Totals;
}

/** The code match of a reading identity version (2 when absent), or null for another version. */
export function readingFold(version: number | null | undefined): ((code: string) => string) | null {
  try {
    return accountCodeFold(version);
  } catch {
    return null;
  }
}

const figureKeys = ['trialBalance', 'priorBalance', 'ledgerMovement', 'expectedClosing', 'difference'] as const;

/** The exact sum of the values present; empty when none is present. */
function presentSum(values: readonly (string | null | undefined)[]): string {
  let total: ExactDecimal | null = null;
  for (const v of values) {
    if (v === null || v === undefined || v.trim() === '') continue;
    const d = parseDecimal(v.trim());
    if (!d) throw new Error(`Not a canonical decimal: '${v}'`);
    total = total ? addDecimals(total, d) : d;
  }
  return total ? decimalText(total) : '';
}

function totalsOf(rows: readonly ComparisonRow[]): Totals {
  const t = {} as Totals;
  for (const key of figureKeys) t[key] = presentSum(rows.map((r) => r[key]));
  return t;
}

const absent = (v: string | null | undefined) => v === null || v === undefined || v.trim() === '';

function block(label: string, accounts: number, rows: ComparisonRow[], note?: string): Block {
  return {
    label,
    heading: `${label} · ${accountsText(accounts)}`,
    ...(note ? { note } : {}),
    rows,
    subtotalLabel: `${label} subtotal`,
    totals: totalsOf(rows),
    unresolved: rows.filter((r) => r.outcome !== 'agrees' && r.outcome !== 'no_postings_no_movement').length,
    incomplete: rows.filter((r) => absent(r.trialBalance) || absent(r.ledgerMovement) || absent(r.difference)).length,
  };
}

export function comparisonRows(report: JsonObject | null): ComparisonRow[] {
  const accounts = report && Array.isArray(report.accounts) ? report.accounts : [];
  return accounts.filter((a): a is ComparisonRow => typeof a === 'object' && a !== null && typeof (a as JsonObject).accountCode === 'string');
}

/**
 * The rows grouped: each to the populated group holding its ledger account
 * code, else the one holding its trial-balance code, else outside the scope.
 * Null when the reading's identity version is not one this build knows.
 */
export function groupedReconciliation(
  rows: readonly ComparisonRow[],
  groups: readonly ListedGroup[],
  readingVersion: number | null | undefined,
): GroupedTable | null {
  const fold = readingFold(readingVersion);
  if (!fold) return null;
  const live = groups.filter((g) => g.accountCodes.length > 0);
  const holder = new Map<string, number>();
  live.forEach((g, i) => g.accountCodes.forEach((c) => holder.has(fold(c)) || holder.set(fold(c), i)));
  const placed: ComparisonRow[][] = live.map(() => []);
  const outside: ComparisonRow[] = [];
  for (const row of rows) {
    const ledgerCode = row.ledgerAccountCode ?? null;
    const at = (ledgerCode !== null ? holder.get(fold(ledgerCode)) : undefined) ?? holder.get(fold(row.accountCode));
    if (at === undefined) outside.push(row);
    else placed[at]!.push(row);
  }
  const blocks = live.map((g, i) => block(g.name, g.accountCodes.length, placed[i]!));
  const scopeTotal = totalsOf(placed.flat());
  if (outside.length > 0) {
    const codes = new Set(outside.map((r) => fold(r.ledgerAccountCode ?? r.accountCode)));
    blocks.push(block(outsideLabel, codes.size, outside, outsideNote));
  }
  return { blocks, scopeTotal };
}
