// The memory exchange file: exporting chosen entries, reading a file back
// strictly, planning a per-workbook merge, applying it all or nothing and
// undoing the last import.

import { parseStrictJson } from '@ledvik/ui-shared/json';
import {
  codeUnitOrder,
  countWords,
  decisionCount,
  displayNameOf,
  MEMORY_KEY_PREFIX,
  parsesAsDate,
  plural,
  sameDecisions,
  strictEntry,
  summariseEntry,
  type DecisionMemoryEntry,
} from './entry';
import { parseStored, validStoredEntry, listMemory, type MemoryStore } from './store';

export const EXCHANGE_KIND = 'ledvik-ldg-memory';
export const JOURNAL_KEY = 'ledvik.ldg.memoryExchange.lastImport';
export const EXPORTED_BY_KEY = 'ledvik.ldg.memoryExchange.exportedBy';
export const MAX_EXCHANGE_BYTES = 5 * 1024 * 1024;
const MAX_EXCHANGE_ENTRIES = 2_000;

export type Sha256 = (bytes: Uint8Array) => Promise<string>;

export interface ExchangeFile {
  kind: typeof EXCHANGE_KIND;
  formatVersion: 1;
  appVersion: string;
  exportedAt: string;
  exportedBy: string;
  workbookCount: number;
  entries: DecisionMemoryEntry[];
  checksum: string;
}

export const MEMORY_MESSAGES = {
  tooLarge: 'This file is too large to be a Ledvik memory file.',
  notJson: 'Ledvik could not read this file. It is not a Ledvik memory file, or it is damaged.',
  wrongKind: 'This is not a Ledvik Asset Ledger memory file.',
  newer: 'This memory file was made by a newer version of Ledvik. Update Ledvik on this computer, then import it again.',
  unrecognised: 'This memory file is in a format Ledvik does not recognise.',
  checksum: 'This memory file was changed or damaged after it was exported, so Ledvik will not use it. Ask for a fresh export.',
  damaged: 'This memory file is damaged.',
  empty: 'This memory file is empty.',
  twice: 'This memory file lists the same workbook twice, so Ledvik will not use it.',
  stale: 'The memory on this computer changed while you were looking. Review the import again.',
  saveFailed: 'Ledvik could not save the memory on this computer, so nothing was changed.',
} as const;

export const incompleteEntryMessage = (name: string) =>
  `The memory for “${name}” in this file is incomplete, so Ledvik will not use the file.`;

async function checksumOf(entries: unknown, sha256: Sha256): Promise<string> {
  return `sha256:${await sha256(new TextEncoder().encode(JSON.stringify(entries)))}`;
}

/** The exchange file of the chosen entries and its text (two-space indentation, one line break at the end). */
export async function buildExchangeFile(
  entries: readonly DecisionMemoryEntry[],
  appVersion: string,
  exportedAt: string,
  exportedBy: string,
  sha256: Sha256,
): Promise<{ file: ExchangeFile; text: string }> {
  const sorted = [...entries].sort((a, b) => codeUnitOrder(a.workbookKey, b.workbookKey));
  const file: ExchangeFile = {
    kind: EXCHANGE_KIND,
    formatVersion: 1,
    appVersion,
    exportedAt,
    exportedBy: exportedBy.trim(),
    workbookCount: sorted.length,
    entries: sorted,
    checksum: await checksumOf(sorted, sha256),
  };
  return { file, text: `${JSON.stringify(file, null, 2)}\n` };
}

/** The default file name of an export. */
export const exchangeFileName = (exportedAt: string) => `ledvik-ldg-memory-${exportedAt.slice(0, 10)}.json`;

export interface AcceptedExchangeFile {
  exportedAt: string;
  exportedBy: string;
  appVersion?: string;
  entries: DecisionMemoryEntry[];
}

export type ReadResult = { ok: true; file: AcceptedExchangeFile } | { ok: false; message: string };

function entryName(raw: unknown): string {
  if (typeof raw === 'object' && raw !== null) {
    const o = raw as Record<string, unknown>;
    if (typeof o.sourceWorkbook === 'string' && o.sourceWorkbook.trim() !== '') return o.sourceWorkbook.slice(0, 120);
    if (typeof o.workbookKey === 'string' && o.workbookKey !== '') {
      const name = displayNameOf({ workbookKey: o.workbookKey.slice(0, 400) });
      if (name.trim() !== '') return name;
    }
  }
  return 'a workbook';
}

/** Reads an exchange file; the first fault found decides the message. */
export async function readExchangeFile(text: string, byteSize: number, sha256: Sha256): Promise<ReadResult> {
  const fail = (message: string): ReadResult => ({ ok: false, message });
  if (byteSize > MAX_EXCHANGE_BYTES) return fail(MEMORY_MESSAGES.tooLarge);
  let value: unknown;
  try {
    value = parseStrictJson(text.startsWith('\uFEFF') ? text.slice(1) : text);
  } catch {
    return fail(MEMORY_MESSAGES.notJson);
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return fail(MEMORY_MESSAGES.notJson);
  const o = value as Record<string, unknown>;
  if (o.kind !== EXCHANGE_KIND) return fail(MEMORY_MESSAGES.wrongKind);
  if (o.formatVersion !== 1) {
    const v = o.formatVersion;
    return fail(typeof v === 'number' && Number.isInteger(v) && v > 1 ? MEMORY_MESSAGES.newer : MEMORY_MESSAGES.unrecognised);
  }
  if (typeof o.checksum !== 'string' || !o.checksum.startsWith('sha256:') || o.entries === undefined
    || o.checksum !== (await checksumOf(o.entries, sha256))) {
    return fail(MEMORY_MESSAGES.checksum);
  }
  if (!Array.isArray(o.entries) || o.entries.length > MAX_EXCHANGE_ENTRIES) return fail(MEMORY_MESSAGES.damaged);
  if (o.entries.length === 0) return fail(MEMORY_MESSAGES.empty);
  const entries: DecisionMemoryEntry[] = [];
  for (const raw of o.entries) {
    const entry = strictEntry(raw);
    if (!entry) return fail(incompleteEntryMessage(entryName(raw)));
    entries.push(entry);
  }
  if (new Set(entries.map((e) => e.workbookKey)).size !== entries.length) return fail(MEMORY_MESSAGES.twice);
  if (!parsesAsDate(o.exportedAt)) return fail(MEMORY_MESSAGES.damaged);
  const file: AcceptedExchangeFile = {
    exportedAt: o.exportedAt,
    exportedBy: typeof o.exportedBy === 'string' ? o.exportedBy.slice(0, 300).trim() : '',
    entries,
  };
  if (typeof o.appVersion === 'string') file.appVersion = o.appVersion.slice(0, 40);
  return { ok: true, file };
}

// ---- planning ------------------------------------------------------------

export type PlanStatus = 'new' | 'same' | 'different';

export interface PlanItem {
  storageKey: string;
  name: string;
  theirs: DecisionMemoryEntry;
  mine: DecisionMemoryEntry | null;
  status: PlanStatus;
  theirsNewer: boolean;
  sameNameDifferentSheets: boolean;
  onlyInFile: string[];
  onlyHere: string[];
}

export interface ImportPlan {
  fileName: string;
  file: AcceptedExchangeFile;
  items: PlanItem[];
  untouched: number;
  /** The stored text of every key in the file when the plan was made. */
  recorded: Map<string, string | null>;
}

function onlyOnLeft(left: string[], right: string[]): string[] {
  const rest = [...right];
  const out: string[] = [];
  for (const line of left) {
    const at = rest.indexOf(line);
    if (at >= 0) rest.splice(at, 1);
    else out.push(line);
  }
  return out;
}

export function planImport(store: MemoryStore, fileName: string, file: AcceptedExchangeFile): ImportPlan {
  const stored = listMemory(store).entries;
  const fileKeys = new Set(file.entries.map((e) => MEMORY_KEY_PREFIX + e.workbookKey));
  const recorded = new Map<string, string | null>();
  const items = file.entries.map((theirs): PlanItem => {
    const storageKey = MEMORY_KEY_PREFIX + theirs.workbookKey;
    recorded.set(storageKey, store.read(storageKey));
    const mine = validStoredEntry(store, storageKey);
    const name = displayNameOf(theirs);
    const status: PlanStatus = !mine ? 'new' : sameDecisions(mine, theirs) ? 'same' : 'different';
    const theirsLines = summariseEntry(theirs);
    const mineLines = mine ? summariseEntry(mine) : [];
    return {
      storageKey,
      name,
      theirs,
      mine,
      status,
      theirsNewer: !!mine && Date.parse(theirs.savedAt) > Date.parse(mine.savedAt),
      sameNameDifferentSheets: !mine && stored.some((s) => displayNameOf(s).toLowerCase() === name.toLowerCase()),
      onlyInFile: status === 'different' ? onlyOnLeft(theirsLines, mineLines) : [],
      onlyHere: status === 'different' ? onlyOnLeft(mineLines, theirsLines) : [],
    };
  });
  const untouched = stored.filter((s) => !fileKeys.has(MEMORY_KEY_PREFIX + s.workbookKey)).length;
  return { fileName, file, items, untouched, recorded };
}

const isAre = (n: number) => plural(n, 'is', 'are');

/** The opening lines of the import dialog. */
export function planLines(plan: ImportPlan, showDate: (value: string) => string): string[] {
  const { file, items } = plan;
  const origin = file.exportedBy ? `from ${file.exportedBy}` : 'with no name given';
  const n = items.length;
  let head = `Memory file ${origin}, exported ${showDate(file.exportedAt)}`;
  if (file.appVersion) head += ` with Ledvik ${file.appVersion}`;
  head += ` — ${countWords(n)} ${plural(n, 'workbook', 'workbooks')}.`;
  const lines = [head];
  const count = (s: PlanStatus) => items.filter((i) => i.status === s).length;
  const fresh = count('new');
  const same = count('same');
  const different = count('different');
  if (fresh > 0) lines.push(`${countWords(fresh)} ${isAre(fresh)} new to this computer and will be added.`);
  if (same > 0) lines.push(`${countWords(same)} ${isAre(same)} already the same here.`);
  if (different > 0) lines.push(`${countWords(different)} ${plural(different, 'differs', 'differ')} from what this computer remembers — choose below.`);
  if (plan.untouched > 0) {
    const u = plan.untouched;
    lines.push(`${countWords(u)} ${plural(u, 'workbook', 'workbooks')} remembered only on this computer ${isAre(u)} not touched.`);
  }
  return lines;
}

/** One side of a plan row: "cleaned 2 Jan 2027 · 3 decisions", or "—". */
export function sideText(entry: DecisionMemoryEntry | null, showShortDate: (value: string) => string): string {
  if (!entry) return '—';
  const n = decisionCount(entry);
  return `cleaned ${showShortDate(entry.savedAt)} · ${countWords(n)} ${plural(n, 'decision', 'decisions')}`;
}

export type Choice = 'keep' | 'take';

function changesOf(plan: ImportPlan, choices: ReadonlyMap<string, Choice>): PlanItem[] {
  return plan.items.filter((i) => i.status === 'new' || (i.status === 'different' && choices.get(i.storageKey) === 'take'));
}

/** The import button's text, or null when there is nothing to import. */
export function importButtonText(plan: ImportPlan, choices: ReadonlyMap<string, Choice>): string | null {
  const changes = changesOf(plan, choices);
  const add = changes.filter((c) => c.status === 'new').length;
  const replace = changes.length - add;
  if (changes.length === 0) return null;
  const parts: string[] = [];
  if (add > 0) parts.push(`add ${countWords(add)}`);
  if (replace > 0) parts.push(`replace ${countWords(replace)}`);
  return `Import: ${parts.join(', ')}`;
}

export interface JournalChange {
  key: string;
  before: string | null;
  after: string;
}

export interface ImportJournal {
  fileName: string;
  exportedBy: string;
  exportedAt: string;
  importedAt: string;
  changes: JournalChange[];
}

export type ApplyResult =
  | { ok: true; added: number; replaced: number; message: string }
  | { ok: false; stale: true; message: string; plan: ImportPlan }
  | { ok: false; stale: false; message: string };

function restore(store: MemoryStore, key: string, before: string | null): void {
  if (before === null) store.remove(key);
  else store.write(key, before);
}

export function applyImport(store: MemoryStore, plan: ImportPlan, choices: ReadonlyMap<string, Choice>, importedAt: string): ApplyResult {
  const failed: ApplyResult = { ok: false, stale: false, message: MEMORY_MESSAGES.saveFailed };
  try {
    for (const [key, text] of plan.recorded) {
      if (store.read(key) !== text) {
        return { ok: false, stale: true, message: MEMORY_MESSAGES.stale, plan: planImport(store, plan.fileName, plan.file) };
      }
    }
  } catch {
    return failed;
  }
  const chosen = changesOf(plan, choices);
  const added = chosen.filter((c) => c.status === 'new').length;
  const replaced = chosen.length - added;
  const message = `Memory imported: ${countWords(added)} ${plural(added, 'workbook', 'workbooks')} added, ${countWords(replaced)} replaced.`;
  if (chosen.length === 0) return { ok: true, added, replaced, message };
  const changes: JournalChange[] = chosen.map((item) => {
    const entry: DecisionMemoryEntry = {
      ...item.theirs,
      importedFrom: { fileName: plan.fileName, exportedBy: plan.file.exportedBy, exportedAt: plan.file.exportedAt, importedAt },
    };
    return { key: item.storageKey, before: plan.recorded.get(item.storageKey) ?? null, after: JSON.stringify(entry) };
  });
  const journal: ImportJournal = {
    fileName: plan.fileName,
    exportedBy: plan.file.exportedBy,
    exportedAt: plan.file.exportedAt,
    importedAt,
    changes,
  };
  try {
    store.write(JOURNAL_KEY, JSON.stringify(journal));
  } catch {
    try {
      store.remove(JOURNAL_KEY);
    } catch {
      // Nothing was written.
    }
    return failed;
  }
  const written: JournalChange[] = [];
  try {
    for (const change of changes) {
      store.write(change.key, change.after);
      written.push(change);
    }
  } catch {
    for (const change of written.reverse()) {
      try {
        restore(store, change.key, change.before);
      } catch {
        // Best effort: the remaining changes are still reverted.
      }
    }
    try {
      store.remove(JOURNAL_KEY);
    } catch {
      // The journal only serves undo.
    }
    return failed;
  }
  return { ok: true, added, replaced, message };
}

function readJournal(value: unknown): ImportJournal | null {
  if (typeof value !== 'object' || value === null) return null;
  const o = value as Record<string, unknown>;
  if (!Array.isArray(o.changes)) return null;
  for (const c of o.changes as unknown[]) {
    const change = c as Record<string, unknown> | null;
    if (typeof change !== 'object' || change === null || typeof change.key !== 'string' || typeof change.after !== 'string') return null;
    if (change.before !== null && typeof change.before !== 'string') return null;
  }
  const textOf = (v: unknown) => (typeof v === 'string' ? v : '');
  return {
    fileName: textOf(o.fileName),
    exportedBy: textOf(o.exportedBy),
    exportedAt: textOf(o.exportedAt),
    importedAt: textOf(o.importedAt),
    changes: o.changes as JournalChange[],
  };
}

/** The journal of the last import: null without one, 'unreadable' when it is damaged. */
export function lastImport(store: MemoryStore): ImportJournal | null | 'unreadable' {
  const text = store.read(JOURNAL_KEY);
  if (text === null) return null;
  return readJournal(parseStored(text)) ?? 'unreadable';
}

/** The line that offers undoing the last import. */
export function lastImportLine(journal: ImportJournal, showDate: (value: string) => string): string {
  const from = journal.exportedBy.trim() ? `, from ${journal.exportedBy.trim()}` : '';
  return `Last import: ${showDate(journal.importedAt)}${from} —`;
}

export type UndoResult = { ok: true; message: string; kept: number } | { ok: false; message: string } | null;

export function undoLastImport(store: MemoryStore): UndoResult {
  try {
    const journal = lastImport(store);
    if (journal === null) return null;
    if (journal === 'unreadable') return { ok: false, message: MEMORY_MESSAGES.saveFailed };
    let kept = 0;
    for (const change of journal.changes) {
      if (store.read(change.key) === change.after) restore(store, change.key, change.before);
      else kept++;
    }
    store.remove(JOURNAL_KEY);
    let message = 'Undone.';
    if (kept === 1) message += ' 1 workbook was cleaned again after the import and keeps its newer decisions.';
    else if (kept > 1) message += ` ${countWords(kept)} workbooks were cleaned again after the import and keep their newer decisions.`;
    return { ok: true, message, kept };
  } catch {
    return { ok: false, message: MEMORY_MESSAGES.saveFailed };
  }
}
