// The recently opened registers, kept in the web view's local storage, and
// the picker's list: its order, its rows' names and meta lines.

import { parseStrictJson } from '@ledvik/ui-shared/json';
import { monthName } from '../model';
import type { RegisterSummary } from '../records';

export const recentKey = 'ledvik.ldg.recentRegisters.v2';
export const olderRecentKey = 'ledvik.ldg.recentRegisters.v1';

export interface RecentEntry {
  path: string;
  openedAt: string | null;
}

export interface RecentStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/** A list read from one key: null when missing or not a list; throws for text that is not JSON (a key twice included). */
function listAt(storage: RecentStorage, key: string): unknown[] | null {
  const text = storage.getItem(key);
  if (text === null) return null;
  const parsed = parseStrictJson(text);
  return Array.isArray(parsed) ? parsed : null;
}

const nonBlank = (v: unknown): v is string => typeof v === 'string' && v.trim() !== '';

function isoTime(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const t = Date.parse(value);
  return Number.isNaN(t) ? null : new Date(t).toISOString();
}

function withoutRepeats(entries: RecentEntry[]): RecentEntry[] {
  const seen = new Set<string>();
  return entries.filter((e) => !seen.has(e.path) && (seen.add(e.path), true));
}

export function writeRecent(storage: RecentStorage, entries: readonly RecentEntry[]): void {
  try {
    storage.setItem(recentKey, JSON.stringify(entries));
  } catch {
    // The list is simply not kept.
  }
}

/**
 * The current list; else the older list of paths, rewritten at once in the
 * current form. Text that is not valid JSON, or storage that cannot be read,
 * gives an empty list.
 */
export function readRecent(storage: RecentStorage | null): RecentEntry[] {
  if (storage === null) return [];
  try {
    const current = listAt(storage, recentKey);
    if (current !== null) {
      return withoutRepeats(
        current.flatMap((e) =>
          typeof e === 'object' && e !== null && nonBlank((e as RecentEntry).path)
            ? [{ path: (e as RecentEntry).path, openedAt: isoTime((e as RecentEntry).openedAt) }]
            : [],
        ),
      );
    }
    const older = listAt(storage, olderRecentKey);
    if (older === null) return [];
    const entries = withoutRepeats(older.filter(nonBlank).map((path) => ({ path, openedAt: null })));
    writeRecent(storage, entries);
    return entries;
  } catch {
    return [];
  }
}

export function recordOpened(storage: RecentStorage | null, path: string, now: Date): RecentEntry[] {
  if (storage === null) return [];
  const entries = [{ path, openedAt: now.toISOString() }, ...readRecent(storage).filter((e) => e.path !== path)];
  writeRecent(storage, entries);
  return entries;
}

export function forgetRecent(storage: RecentStorage | null, path: string): RecentEntry[] {
  if (storage === null) return [];
  const entries = readRecent(storage).filter((e) => e.path !== path);
  writeRecent(storage, entries);
  return entries;
}

// ---- The list ----------------------------------------------------------------------------

/** A register's name in the picker and its dialogs. */
export function registerDisplayName(register: { displayName?: string | null; companyName?: string | null; filename: string }): string {
  return register.displayName?.trim() || register.companyName?.trim() || register.filename.replace(/\.json$/i, '');
}

const byName = new Intl.Collator('en', { sensitivity: 'base', numeric: true });

export interface PickerRow {
  register: RegisterSummary;
  openedAt: string | null;
}

/** Opened registers newest first, then those listed without a time, then the rest by name and path. */
export function orderRegisters(registers: readonly RegisterSummary[], recent: readonly RecentEntry[]): PickerRow[] {
  const place = new Map(recent.map((e, i) => [e.path, i]));
  const rows = registers.map((register) => ({ register, openedAt: recent[place.get(register.path) ?? -1]?.openedAt ?? null }));
  const rank = (row: PickerRow) => (row.openedAt !== null ? 0 : place.has(row.register.path) ? 1 : 2);
  return rows
    .map((row, index) => ({ row, index }))
    .sort((a, b) => {
      const ra = rank(a.row);
      const rb = rank(b.row);
      if (ra !== rb) return ra - rb;
      if (ra === 0 && a.row.openedAt !== b.row.openedAt) return a.row.openedAt! < b.row.openedAt! ? 1 : -1;
      if (ra < 2) return place.get(a.row.register.path)! - place.get(b.row.register.path)!;
      const named = byName.compare(registerDisplayName(a.row.register), registerDisplayName(b.row.register));
      if (named !== 0) return named;
      if (a.row.register.path !== b.row.register.path) return a.row.register.path < b.row.register.path ? -1 : 1;
      return a.index - b.index;
    })
    .map(({ row }) => row);
}

const openedDate = new Intl.DateTimeFormat('en-ZA', { day: 'numeric', month: 'short' });

/** "<n> asset<s> · FY end <month> · opened <date>". */
export function rowMeta(row: PickerRow): string {
  const n = row.register.assetCount;
  const month = row.register.fyEndMonth;
  const fy = month === null || month === undefined ? 'FY end not set' : `FY end ${month >= 1 && month <= 12 ? monthName(month) : month}`;
  const opened = row.openedAt !== null ? `opened ${openedDate.format(new Date(row.openedAt))}` : 'opened date unavailable';
  return [`${n} asset${n === 1 ? '' : 's'}`, fy, opened].join(' · ');
}

export const pickerSlots = 5;

/** The two-digit numbers of the rows, placeholders filling the list to five. */
export function rowNumber(index: number): string {
  return String(index + 1).padStart(2, '0');
}
