// Putting original values back into a returned workbook: every whole
// placeholder token of an active entry in a plain text cell becomes that
// entry's original value, exactly as stored. Formulas, other values and
// tokens of no active entry stay as they are and are reported.

import { ENTITY_TYPES } from '../detect';
import type { MappingEntry } from '../project';
import { is_formula_cell, is_merged_part, load_workbook, read_formula } from '../scan';

export type ReidentifyStatus = 'exact' | 'formula' | 'unknown' | 'missing';

export interface ReidentifyFinding {
  placeholder: string;
  /** The matching entry's original value; absent for a placeholder of no active entry. */
  originalValue?: string;
  status: ReidentifyStatus;
  /** Up to 100 places, as sheet name + "!" + cell address. */
  locations: string[];
  occurrences: number;
}

export const MAX_FINDING_LOCATIONS = 100;

/** A letter, letters or digits, "-", at least 4 digits, with no letter or digit on either side. */
export const PLACEHOLDER_TOKEN = /(?<![\p{L}\p{N}])\p{L}[\p{L}\p{N}]*-[0-9]{4,}(?![\p{L}\p{N}])/gu;

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\/]/gu, '\\$&');

export function placeholder_tokens(text: string): string[] {
  return [...text.matchAll(PLACEHOLDER_TOKEN)].map((match) => match[0]);
}

/**
 * The prefixes a placeholder of this project can have, in small letters:
 * the type names (a placeholder starts with its type's name) and those of
 * the entries' own placeholders, which may have been edited.
 */
function placeholderPrefixes(entries: readonly MappingEntry[]): string[] {
  const prefixes = new Set<string>(ENTITY_TYPES.map((type) => type.toLowerCase()));
  for (const entry of entries) prefixes.add(prefixOf(entry.placeholder));
  return [...prefixes];
}

const prefixOf = (token: string) => token.slice(0, token.lastIndexOf('-')).toLowerCase();

/**
 * Whether a placeholder-shaped token is one of this project's placeholders,
 * perhaps altered by letters written in front of it: its prefix ends in a
 * placeholder prefix. Any other (an invoice number such as INV-1042) is the
 * client's own code and is left alone without a word.
 */
const isPlaceholderToken = (token: string, prefixes: readonly string[]) => {
  const prefix = prefixOf(token);
  return prefixes.some((known) => prefix.endsWith(known));
};

class Findings {
  private readonly byKey = new Map<string, ReidentifyFinding>();
  private readonly seen = new Set<string>();

  record(status: ReidentifyStatus, placeholder: string, location: string, entry: MappingEntry | undefined): void {
    const key = `${status}\u0000${placeholder}`;
    let finding = this.byKey.get(key);
    if (!finding) {
      finding = { placeholder, status, locations: [], occurrences: 0 };
      if (entry) finding.originalValue = entry.originalValue;
      this.byKey.set(key, finding);
      this.seen.add(placeholder);
    }
    finding.occurrences += 1;
    if (finding.locations.length < MAX_FINDING_LOCATIONS) finding.locations.push(location);
  }

  has(placeholder: string): boolean {
    return this.seen.has(placeholder);
  }

  missing(entry: MappingEntry): void {
    this.byKey.set(`missing\u0000${entry.placeholder}`, { placeholder: entry.placeholder, originalValue: entry.originalValue, status: 'missing', locations: [], occurrences: 0 });
    this.seen.add(entry.placeholder);
  }

  list(): ReidentifyFinding[] {
    return [...this.byKey.values()];
  }
}

/** A whole number's text as JavaScript writes it, so that it is the number exactly. */
const wholeNumber = /^-?[1-9][0-9]{0,15}$/u;

/**
 * The number a text cell stands for when it holds nothing but the
 * placeholder of a value that was found held as a number, and that value is
 * a whole number written as the number is; otherwise null.
 */
function numberHeld(text: string, byPlaceholder: ReadonlyMap<string, MappingEntry>): number | null {
  const entry = byPlaceholder.get(text.trim());
  if (entry?.heldAsNumber !== true || !wholeNumber.test(entry.originalValue)) return null;
  const number = Number(entry.originalValue);
  return Number.isSafeInteger(number) && String(number) === entry.originalValue ? number : null;
}

export async function restore_placeholders(
  bytes: Uint8Array,
  entries: readonly MappingEntry[],
): Promise<{ data: Uint8Array; findings: ReidentifyFinding[]; restored: number }> {
  const workbook = await load_workbook(bytes);
  const byPlaceholder = new Map<string, MappingEntry>();
  for (const entry of entries) if (!byPlaceholder.has(entry.placeholder)) byPlaceholder.set(entry.placeholder, entry);
  const prefixes = placeholderPrefixes(entries);
  const placeholdersIn = (text: string) => placeholder_tokens(text).filter((token) => isPlaceholderToken(token, prefixes));
  const findings = new Findings();
  let restored = 0;
  for (const sheet of workbook.worksheets) {
    sheet.eachRow({ includeEmpty: false }, (row) =>
      row.eachCell({ includeEmpty: false }, (cell) => {
        if (is_merged_part(cell)) return;
        const location = `${sheet.name}!${cell.address}`;
        if (is_formula_cell(cell)) {
          for (const token of placeholdersIn(read_formula(cell) ?? '')) findings.record('formula', token, location, byPlaceholder.get(token));
          return;
        }
        const value = cell.value as unknown;
        if (typeof value !== 'string') return;
        // A number replaced by its placeholder gets the number back.
        const number = numberHeld(value, byPlaceholder);
        if (number !== null) {
          findings.record('exact', value.trim(), location, byPlaceholder.get(value.trim()));
          restored += 1;
          cell.value = number;
          return;
        }
        let text = value;
        for (const token of placeholdersIn(value)) {
          const entry = byPlaceholder.get(token);
          if (!entry) {
            findings.record('unknown', token, location, undefined);
            continue;
          }
          const whole = new RegExp(`(?<![\\p{L}\\p{N}])${escapeRegExp(token)}(?![\\p{L}\\p{N}])`, 'gu');
          text = text.replace(whole, () => entry.originalValue);
          findings.record('exact', token, location, entry);
          restored += 1;
        }
        if (text !== value) cell.value = text;
      }),
    );
  }
  for (const entry of entries) if (!findings.has(entry.placeholder)) findings.missing(entry);
  const data = new Uint8Array(await workbook.xlsx.writeBuffer());
  return { data, findings: findings.list(), restored };
}
