// The two files of a project as text: ids, time stamps, strict reading and
// two-space JSON with the members in their fixed order and any others after
// them, as they were read. A large vault's text is made a piece at a time
// and handed on as UTF-8 bytes, never held as one string.

import { parseStrictJson } from '@ledvik/ui-shared/json';
import { nextTurn } from '@ledvik/ui-shared/background';
import type { MappingVault, ScrubProjectMeta } from './records';

export const INVALID_PROJECT_FILE = 'Invalid project file.';
export const UNSUPPORTED_VAULT_FORMAT = 'Unsupported vault format.';

const META_ORDER = ['projectId', 'projectName', 'createdAt', 'updatedAt', 'appVersion', 'sourceFiles', 'revision'];
const VAULT_ORDER = ['vaultVersion', 'projectId', 'projectName', 'createdAt', 'updatedAt', 'appVersion', 'counters', 'entries', 'runs', 'exports'];
const ENTRY_ORDER = [
  'id',
  'originalValue',
  'variants',
  'normalizedKey',
  'entityType',
  'placeholder',
  'confidence',
  'decision',
  'occurrences',
  'locations',
  'notes',
  'reasons',
  'createdAt',
  'updatedAt',
];

function platformUuid(): string | null {
  const source = (globalThis as { crypto?: { randomUUID?: () => string } }).crypto;
  return typeof source?.randomUUID === 'function' ? source.randomUUID() : null;
}

export function new_project_id(): string {
  return platformUuid() ?? `proj-${Date.now()}`;
}

export function new_entry_id(): string {
  const uuid = platformUuid();
  if (uuid) return uuid;
  let random = '';
  while (random.length < 8) random += Math.random().toString(36).slice(2);
  return `id-${Date.now()}-${random.slice(0, 8)}`;
}

export function now_stamp(): string {
  return new Date().toISOString();
}

/** The record with the named members first, in that order, then the rest in theirs. */
function ordered(record: Record<string, unknown>, names: readonly string[]): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const name of names) if (name in record) out[name] = record[name];
  for (const [name, value] of Object.entries(record)) if (!(name in out)) out[name] = value;
  return out;
}

export function meta_json(meta: ScrubProjectMeta): string {
  return JSON.stringify(ordered(meta, META_ORDER), null, 2);
}

/** A member's or an element's two-space JSON, its lines set `indent` further in (undefined when JSON leaves it out). */
function indented(value: unknown, indent: string): string | undefined {
  const text = JSON.stringify(value, null, 2) as string | undefined;
  // JSON escapes every line break inside a text, so each one here starts a line.
  return text === undefined ? undefined : text.replace(/\n/gu, `\n${indent}`);
}

/**
 * The vault's two-space JSON in pieces (each member, and each entry of the
 * entries), which joined are exactly what one whole stringify would give.
 */
function* vault_text_pieces(vault: MappingVault): Generator<string> {
  let first = true;
  for (const [name, value] of Object.entries(ordered(vault as unknown as Record<string, unknown>, VAULT_ORDER))) {
    const head = `${first ? '{' : ','}\n  ${JSON.stringify(name)}: `;
    if (name === 'entries' && Array.isArray(value)) {
      first = false;
      if (value.length === 0) {
        yield `${head}[]`;
        continue;
      }
      yield `${head}[`;
      for (let at = 0; at < value.length; at += 1) {
        const entry: unknown = value[at];
        const shaped = typeof entry === 'object' && entry !== null && !Array.isArray(entry) ? ordered(entry as Record<string, unknown>, ENTRY_ORDER) : entry;
        yield `${at === 0 ? '' : ','}\n    ${indented(shaped, '    ') ?? 'null'}`;
      }
      yield '\n  ]';
      continue;
    }
    const text = indented(value, '  ');
    if (text === undefined) continue;
    first = false;
    yield `${head}${text}`;
  }
  yield first ? '{}' : '\n}';
}

export function vault_json(vault: MappingVault): string {
  let text = '';
  for (const piece of vault_text_pieces(vault)) text += piece;
  return text;
}

/** Text is turned into bytes about this many characters at a time. */
export const VAULT_PIECE_CHARS = 1 << 20;

/** The vault's JSON as UTF-8 bytes in pieces, for sealing; the same bytes as `vault_json`'s text. */
export function vault_bytes(vault: MappingVault): Uint8Array[] {
  const encoder = new TextEncoder();
  const pieces: Uint8Array[] = [];
  let held = '';
  for (const piece of vault_text_pieces(vault)) {
    held += piece;
    if (held.length >= VAULT_PIECE_CHARS) {
      pieces.push(encoder.encode(held));
      held = '';
    }
  }
  if (held !== '' || pieces.length === 0) pieces.push(encoder.encode(held));
  return pieces;
}

function strictObject(text: string, failure: string): Record<string, unknown> {
  let value: unknown;
  try {
    value = parseStrictJson(text);
  } catch {
    throw new Error(failure);
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) throw new Error(failure);
  return value as Record<string, unknown>;
}

const filled = (value: unknown) => typeof value === 'string' && value !== '';

export function read_meta(text: string): ScrubProjectMeta {
  const record = strictObject(text, INVALID_PROJECT_FILE);
  if (!filled(record.projectId) || !filled(record.projectName)) throw new Error(INVALID_PROJECT_FILE);
  // An older file may have no list of workbooks; one of another kind is no project file.
  if (record.sourceFiles === undefined) record.sourceFiles = [];
  else if (!Array.isArray(record.sourceFiles)) throw new Error(INVALID_PROJECT_FILE);
  if (record.revision !== undefined && !(Number.isSafeInteger(record.revision) && (record.revision as number) >= 0)) throw new Error(INVALID_PROJECT_FILE);
  return record as ScrubProjectMeta;
}

export function read_vault(text: string): MappingVault {
  return vault_of_record(strictObject(text, UNSUPPORTED_VAULT_FORMAT));
}

function vault_of_record(record: Record<string, unknown>): MappingVault {
  if (record.vaultVersion !== 1 || !Array.isArray(record.entries)) throw new Error(UNSUPPORTED_VAULT_FORMAT);
  if (!Array.isArray(record.exports)) record.exports = [];
  // Operations need these two; an older vault without them starts them empty.
  if (typeof record.counters !== 'object' || record.counters === null || Array.isArray(record.counters)) record.counters = {};
  if (!Array.isArray(record.runs)) record.runs = [];
  return record as MappingVault;
}

// Reading the vault's bytes in pieces. A large vault's text is never made
// whole: the top object is walked over the bytes, each member's value and
// each element of `entries` is decoded and parsed strictly on its own, and
// the window gets a turn between pieces. What is accepted, and the value
// read, are those of `read_vault` over the whole text.

/** The bytes of JSON's structure. */
const BYTE = { space: 0x20, tab: 0x09, lineFeed: 0x0a, carriageReturn: 0x0d, quote: 0x22, backslash: 0x5c, comma: 0x2c, colon: 0x3a, openObject: 0x7b, closeObject: 0x7d, openArray: 0x5b, closeArray: 0x5d } as const;

const isSpace = (byte: number | undefined) => byte === BYTE.space || byte === BYTE.tab || byte === BYTE.lineFeed || byte === BYTE.carriageReturn;

class VaultWalk {
  at = 0;
  private readonly decoder = new TextDecoder('utf-8', { fatal: true });
  constructor(private readonly bytes: Uint8Array) {
    // A byte-order mark is no part of the text, as the text decoder takes it.
    if (bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) this.at = 3;
  }

  get done(): boolean {
    return this.at >= this.bytes.length;
  }

  peek(): number | undefined {
    return this.bytes[this.at];
  }

  skipSpace(): void {
    while (isSpace(this.bytes[this.at])) this.at += 1;
  }

  expect(byte: number): void {
    this.skipSpace();
    if (this.bytes[this.at] !== byte) throw new Error(UNSUPPORTED_VAULT_FORMAT);
    this.at += 1;
  }

  /** The end of the string that opens at `from` (just past its closing quote). */
  private stringEnd(from: number): number {
    const bytes = this.bytes;
    let at = from + 1;
    while (at < bytes.length) {
      const byte = bytes[at]!;
      if (byte === BYTE.backslash) at += 2;
      else if (byte === BYTE.quote) return at + 1;
      else at += 1;
    }
    throw new Error(UNSUPPORTED_VAULT_FORMAT);
  }

  /** The bytes of the next value, from its first byte to just past its last; parsing judges them. */
  private valueRange(): [number, number] {
    this.skipSpace();
    const bytes = this.bytes;
    const from = this.at;
    const first = bytes[from];
    let end: number;
    if (first === BYTE.quote) end = this.stringEnd(from);
    else if (first === BYTE.openObject || first === BYTE.openArray) {
      let depth = 0;
      end = -1;
      for (let at = from; at < bytes.length; ) {
        const byte = bytes[at]!;
        if (byte === BYTE.quote) {
          at = this.stringEnd(at);
          continue;
        }
        if (byte === BYTE.openObject || byte === BYTE.openArray) depth += 1;
        else if (byte === BYTE.closeObject || byte === BYTE.closeArray) depth -= 1;
        at += 1;
        if (depth === 0) {
          end = at;
          break;
        }
      }
      if (end < 0) throw new Error(UNSUPPORTED_VAULT_FORMAT);
    } else {
      end = from;
      while (end < bytes.length && !isSpace(bytes[end]) && bytes[end] !== BYTE.comma && bytes[end] !== BYTE.closeObject && bytes[end] !== BYTE.closeArray) end += 1;
      if (end === from) throw new Error(UNSUPPORTED_VAULT_FORMAT);
    }
    this.at = end;
    return [from, end];
  }

  /** The next value, read strictly. */
  value(): unknown {
    const [from, to] = this.valueRange();
    try {
      return parseStrictJson(this.decoder.decode(this.bytes.subarray(from, to)));
    } catch {
      throw new Error(UNSUPPORTED_VAULT_FORMAT);
    }
  }

  /** The next member's name. */
  key(): string {
    this.skipSpace();
    if (this.peek() !== BYTE.quote) throw new Error(UNSUPPORTED_VAULT_FORMAT);
    const name = this.value();
    if (typeof name !== 'string') throw new Error(UNSUPPORTED_VAULT_FORMAT);
    return name;
  }
}

/** A member as the JSON reader makes it: its own, whatever its name ("__proto__" included). */
function putMember(record: Record<string, unknown>, name: string, value: unknown): void {
  Object.defineProperty(record, name, { value, writable: true, enumerable: true, configurable: true });
}

/** How long the reader works before the window gets a turn, in milliseconds. */
export const VAULT_READ_SLICE_MS = 30;

/**
 * The vault read from its UTF-8 bytes a piece at a time, the window getting
 * a turn (`turn`, one turn of its event loop) after `sliceMs` of work;
 * `onEntries` hears, at each turn and at the end of the entries, how many
 * entries are read so far.
 * Fails with "Unsupported vault format." where `read_vault` would.
 */
export async function read_vault_bytes(
  bytes: Uint8Array,
  onEntries: (read: number) => void = () => {},
  sliceMs = VAULT_READ_SLICE_MS,
  turn: () => Promise<void> = nextTurn,
): Promise<MappingVault> {
  const walk = new VaultWalk(bytes);
  const record: Record<string, unknown> = {};
  const names = new Set<string>();
  let slice = performance.now();
  let read = 0;
  const pause = async () => {
    if (performance.now() - slice < sliceMs) return;
    onEntries(read);
    await turn();
    slice = performance.now();
  };
  walk.expect(BYTE.openObject);
  walk.skipSpace();
  if (walk.peek() === BYTE.closeObject) walk.at += 1;
  else {
    for (;;) {
      const name = walk.key();
      // A name twice in one object is refused, as the strict reader refuses it.
      if (names.has(name)) throw new Error(UNSUPPORTED_VAULT_FORMAT);
      names.add(name);
      walk.expect(BYTE.colon);
      walk.skipSpace();
      if (name === 'entries' && walk.peek() === BYTE.openArray) {
        walk.at += 1;
        const entries: unknown[] = [];
        walk.skipSpace();
        if (walk.peek() === BYTE.closeArray) walk.at += 1;
        else {
          for (;;) {
            entries.push(walk.value());
            read = entries.length;
            if (read % 256 === 0) await pause();
            walk.skipSpace();
            const next = walk.peek();
            walk.at += 1;
            if (next === BYTE.closeArray) break;
            if (next !== BYTE.comma) throw new Error(UNSUPPORTED_VAULT_FORMAT);
          }
        }
        putMember(record, name, entries);
        onEntries(entries.length);
      } else {
        putMember(record, name, walk.value());
        await pause();
      }
      walk.skipSpace();
      const next = walk.peek();
      walk.at += 1;
      if (next === BYTE.closeObject) break;
      if (next !== BYTE.comma) throw new Error(UNSUPPORTED_VAULT_FORMAT);
    }
  }
  walk.skipSpace();
  if (!walk.done) throw new Error(UNSUPPORTED_VAULT_FORMAT);
  return vault_of_record(record);
}
