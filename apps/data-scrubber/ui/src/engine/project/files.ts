// The two files of a project as text: ids, time stamps, strict reading and
// two-space JSON with the members in their fixed order and any others after
// them, as they were read. A large vault's text is made a piece at a time
// and handed on as UTF-8 bytes, never held as one string.

import { parseStrictJson } from '@ledvik/ui-shared/json';
import type { MappingVault, ScrubProjectMeta } from './records';

export const INVALID_PROJECT_FILE = 'Invalid project file.';
export const UNSUPPORTED_VAULT_FORMAT = 'Unsupported vault format.';

const META_ORDER = ['projectId', 'projectName', 'createdAt', 'updatedAt', 'appVersion', 'sourceFiles'];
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
  if (!Array.isArray(record.sourceFiles)) record.sourceFiles = [];
  return record as ScrubProjectMeta;
}

export function read_vault(text: string): MappingVault {
  const record = strictObject(text, UNSUPPORTED_VAULT_FORMAT);
  if (record.vaultVersion !== 1 || !Array.isArray(record.entries)) throw new Error(UNSUPPORTED_VAULT_FORMAT);
  if (!Array.isArray(record.exports)) record.exports = [];
  // Operations need these two; an older vault without them starts them empty.
  if (typeof record.counters !== 'object' || record.counters === null || Array.isArray(record.counters)) record.counters = {};
  if (!Array.isArray(record.runs)) record.runs = [];
  return record as MappingVault;
}
