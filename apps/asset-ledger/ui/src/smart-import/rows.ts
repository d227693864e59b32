// Telling the rows of a client's register sheet apart: spacers, headings
// repeated on each printed page, column-number rows, totals, notes, title
// blocks, class headings and name lines written above the figures.

import { cellText, knownBrands, looksLikeTotal, normaliseRowText, rowTotalKind } from '../import/vocabulary';
import { isGenericSectionLabel, looksLikeCompanyName, sectionLabelClass } from './detection';
import { looksLikeHeaderRow } from './roles';

export type RowKind = 'blank' | 'repeated_header' | 'total' | 'note' | 'summary' | 'metadata';
export const zeroValueReason = 'zero_cost_zero_acc_dep';

export interface Neighbours {
  previousRow?: readonly unknown[];
  nextRow?: readonly unknown[];
  nextNextRow?: readonly unknown[];
}

const texts = (cells: readonly unknown[]): string[] => cells.map(cellText).filter((t) => t !== '');
const plainNumber = /^-?[0-9]+(?:[.,][0-9]+)?$/;
const isPlainNumber = (text: string): boolean => plainNumber.test(text.trim().replace(/ /g, ''));

const headerNeighbourWord = /(?:^| )(?:description|beskrywing|purchased|purchase|supplier|cost|depreciation|value|residual|life|months|maande|jare|years|koers|rate)(?= |$)/;

/** A row of column numbers (1, 2, 3, …) printed under a header. */
export function isNumberingRow(cells: readonly unknown[], neighbours: Neighbours = {}): boolean {
  const filled: { index: number; text: string }[] = [];
  cells.forEach((c, index) => {
    const text = cellText(c);
    if (text !== '') filled.push({ index, text });
  });
  if (filled.length < 5) return false;
  const small = (t: string) => /^[0-9]{1,3}$/.test(t) && Number(t) <= 400;
  if (filled.some((f) => !small(f.text) && /[A-Za-z]{3}/.test(f.text))) return false;
  const numbers = filled.filter((f) => small(f.text)).map((f) => ({ index: f.index, value: Number(f.text) }));
  if (numbers.length < 5 || numbers.length < 0.85 * filled.length) return false;
  const positional = numbers.filter((n) => n.value === n.index || n.value === n.index + 1).length / numbers.length;
  let steps = 0;
  for (let i = 1; i < numbers.length; i++) if (numbers[i]!.value === numbers[i - 1]!.value + 1) steps++;
  const step = steps / (numbers.length - 1);
  if (positional < 0.7 && step < 0.8) return false;
  if (positional >= 0.85 || step >= 0.9) return true;
  let headerCells = 0;
  for (const row of [neighbours.previousRow, neighbours.nextRow, neighbours.nextNextRow]) {
    for (const c of row ?? []) if (headerNeighbourWord.test(normaliseRowText(c))) headerCells++;
  }
  return headerCells >= 2;
}

export function hasValues(cells: readonly unknown[]): boolean {
  const filled = texts(cells);
  if (filled.length === 0 || isNumberingRow(cells)) return false;
  return filled.some((t) => /[0-9]/.test(t)) || filled.length >= 2;
}

const metadataWords = /(?:^| )(?:financial year|prepared by|asset ledger|for the year|company name|year ended)(?= |$)/;

export function rowKind(cells: readonly unknown[], neighbours: Neighbours = {}): RowKind | undefined {
  const filled = texts(cells);
  if (filled.length === 0) return 'blank';
  if (looksLikeHeaderRow(cells) || isNumberingRow(cells, neighbours)) return 'repeated_header';
  if (rowTotalKind(cells) === 'total') return 'total';
  const joined = filled.join(' ').toLowerCase();
  if (/^(?:total|subtotal|grand total)(?![a-z])/.test(joined)) return 'total';
  if (/^(?:note|comment)(?![a-z])/.test(joined) || joined.includes('unaudited') || joined.includes('review note')) return 'note';
  if (/depreciation.*summary|tax.*summary|(?:^|[^a-z])reconciliation(?![a-z])|movement summary/.test(joined)) return 'summary';
  if (/asset ledger|company|prepared by|financial year|for the year/.test(joined) && filled.length <= 2) return 'metadata';
  return undefined;
}

export interface RowValues {
  description?: string;
  referenceCode?: string;
  purchaseDate?: string;
  cost?: number;
  accDepreciationAtTakeOn?: number;
  carryingAmount?: number;
}

export function isZeroValueRow(values: RowValues, options: { carryingAmountMapped?: boolean } = {}): boolean {
  const none = (v: number | undefined) => v === undefined || v === 0;
  return none(values.cost) && none(values.accDepreciationAtTakeOn) && (!options.carryingAmountMapped || none(values.carryingAmount));
}

const monthName = 'january|february|march|april|may|june|july|august|september|october|november|december|jan|feb|mar|apr|jun|jul|aug|sep|sept|oct|nov|dec';
const exactMetadata = new Set(['micro scale', 'register', 'asset', 'assets', 'asset register', 'asset ledger', 'description', 'supplier', 'purchased', 'values', 'months', 'bates', 'waardes', 'maande']);
const datePatterns = [
  /(?:^|[^0-9])[0-9]{1,4}[/.-][0-9]{1,4}[/.-][0-9]{1,4}(?![0-9])/,
  new RegExp(`(?:^|[^0-9])[0-9]{1,2} (?:${monthName}) [0-9]{4}(?![0-9])`),
  new RegExp(`(?:^|[^a-z])(?:${monthName}) [0-9]{1,2},? [0-9]{4}(?![0-9])`),
  /(?:^|[^a-z])fy ?[0-9]{2,4}(?![0-9])/,
];

/** Title and layout texts: company lines, dates, sheet names, column captions. */
export function isMetadataText(text: string): boolean {
  const raw = text.trim().toLowerCase();
  const n = normaliseRowText(text);
  if (raw === '') return true;
  if (metadataWords.test(n) || raw.includes('financial year')) return true;
  for (const t of [raw, n]) {
    if (exactMetadata.has(t) || t.startsWith('tester') || /^ldg ?[0-9]{2,4}$/.test(t) || /^sheet ?[0-9]+$/.test(t)) return true;
    if (/^(?:total|subtotal|grand total|summary)(?![a-z])/.test(t)) return true;
  }
  const spaced = raw.replace(/\s+/g, ' ');
  return datePatterns.some((p) => p.test(spaced));
}

const codeLike = /^[A-Za-z]{1,4}[-/]?[0-9]{1,6}[A-Za-z0-9-]*$/;
export const isCodeLike = (text: string): boolean => {
  const t = text.trim();
  return t !== '' && !isPlainNumber(t) && codeLike.test(t);
};

export function stripNumbering(text: string): string {
  return text
    .trim()
    .replace(/\s*\([0-9]{1,6}\)$/, '')
    .replace(/\s*[-–—:.]\s*[0-9]{2,6}$/, '')
    .replace(/^[0-9]{2,6}\s*[-–—:.]\s*/, '')
    .trim();
}

export function isMakeModel(text: string): boolean {
  const t = text.trim();
  const lower = t.toLowerCase();
  if (knownBrands.some((b) => lower.startsWith(b))) return true;
  const parts = t.split(/\s+/);
  if (parts.length !== 2 || !parts.every((p) => /^[A-Za-z0-9-]+$/.test(p))) return false;
  if (classLabelOf(t) !== undefined) return false;
  const lettered = parts.filter((p) => /[A-Za-z]/.test(p) && !/^[0-9]+x[0-9]+$/i.test(p));
  return lettered.length > 0 && !lettered.every((p) => p === p.toUpperCase());
}

export function isGenericLabel(text: string): boolean {
  if (isMetadataText(text)) return false;
  const stripped = stripNumbering(text);
  return sectionLabelClass(stripped) === undefined && isGenericSectionLabel(stripped);
}

/** The class a heading row names, allowing for numbering around it ("MOTOR VEHICLES - 2024"). */
export function classLabelOf(text: string): string | undefined {
  if (text.trim() === '' || isMetadataText(text) || isGenericLabel(text)) return undefined;
  const stripped = stripNumbering(text);
  if (stripped !== text.trim() && isMetadataText(stripped)) return undefined;
  return sectionLabelClass(stripped);
}

/** A name written on its own line above the asset's figures (BOREHOLE PUMP). */
export function assetNameLabel(text: string): string | undefined {
  const t = text.trim();
  if (t === '' || t.length > 80 || isMetadataText(t) || isGenericLabel(t) || classLabelOf(t) !== undefined) return undefined;
  if (isCodeLike(t) || isMakeModel(t)) return undefined;
  const stripped = stripNumbering(t);
  if (stripped === '' || isMetadataText(stripped) || isPlainNumber(stripped) || looksLikeCompanyName(stripped)) return undefined;
  const letters = [...t].filter((c) => c.toLowerCase() !== c.toUpperCase());
  const capitals = letters.filter((c) => c === c.toUpperCase()).length;
  return (letters.length > 0 && capitals >= 0.8 * letters.length) || stripped !== t ? t : undefined;
}

export function hasAssetEvidence(row: RowValues): boolean {
  const description = (row.description ?? '').trim();
  if (description !== '' && isPlainNumber(description)) return false;
  if (description !== '' && !looksLikeTotal(description) && !/^[0-9]{3,5}\/[0-9]{2,3}$/.test(description)) return true;
  const code = (row.referenceCode ?? '').trim();
  const dated = (row.purchaseDate ?? '').trim() !== '';
  const costed = (row.cost ?? 0) > 0;
  if (code !== '' && !isPlainNumber(code) && (dated || costed)) return true;
  return dated && costed;
}

export const isAssetLike = (values: RowValues, carryingAmountMapped = false): boolean =>
  !isZeroValueRow(values, { carryingAmountMapped }) && hasAssetEvidence(values);

export interface LabelRow {
  description?: string;
  values: readonly unknown[];
  valuesMap: RowValues;
  carryingAmountMapped?: boolean;
}

function headingText(row: LabelRow): string | undefined {
  const text = (row.description ?? '').trim() || texts(row.values).join(' ');
  if (text === '' || isMetadataText(text)) return undefined;
  if (rowKind(row.values) === 'metadata' || isAssetLike(row.valuesMap, row.carryingAmountMapped)) return undefined;
  return text;
}

export function classHeadingOf(row: LabelRow): { inheritedClass: string } | undefined {
  const text = headingText(row);
  if (text === undefined || isGenericLabel(text)) return undefined;
  const inheritedClass = classLabelOf(text);
  return inheritedClass ? { inheritedClass } : undefined;
}

export function genericHeadingOf(row: LabelRow): { label: string } | undefined {
  const text = headingText(row);
  return text !== undefined && isGenericLabel(text) ? { label: text } : undefined;
}
