// What a returned page says about itself: its identity read from the page
// QR and from the printed text, checked against each other; the checks of a
// set of pages (one sheet, every page once) and the collection of pages that
// arrive in several files, with the sentences that tell the user what is
// still missing.

import { isoWeekRange } from '../sheets/isoWeek';
import { COMPACT_QR_VERSIONS } from '../sheets/weeklySheet';

export type IdentitySource = 'qr' | 'text';

export interface PageIdentity {
  sheetId: string;
  businessCode: string;
  tankCode: string;
  isoWeek: string;
  pageNumber: number;
  totalPages: number;
  formVersion?: string;
  source: IdentitySource;
}

export type IdentityErrorCode =
  | 'invalid_qr'
  | 'ambiguous_page_identity'
  | 'page_identity_mismatch'
  | 'page_identity_missing'
  | 'mixed_form_version'
  | 'empty_page_set'
  | 'mixed_sheet_identity'
  | 'mixed_page_count'
  | 'duplicate_page'
  | 'missing_page'
  | 'form_version_missing'
  | 'unsupported_form_version';

/** What a page (or a set of pages) says about itself that cannot stand. */
export class WeeklyPdfIdentityError extends Error {
  readonly code: IdentityErrorCode;
  constructor(code: IdentityErrorCode, message: string) {
    super(message);
    this.name = 'WeeklyPdfIdentityError';
    this.code = code;
  }
}

export const SUPPORTED_FORM_VERSIONS = ['v1', 'v2', 'v3'] as const;
export const PAGE_IDENTITY_MISSING = 'No explicit weekly-sheet page identity could be decoded.';

const fail = (code: IdentityErrorCode, message: string): never => {
  throw new WeeklyPdfIdentityError(code, message);
};

// ---- Page tokens -----------------------------------------------------------------

interface PageToken {
  sheetId: string;
  businessCode: string;
  tankCode: string;
  isoWeek: string;
  pageNumber: number;
}

const TOKEN_SHAPE = /^([A-Z0-9]+)-([A-Z0-9]+)-(\d{4})-W(\d{2})-P(\d{2})$/;

/** The token's parts, or null when the text is not a page token. */
function parsePageToken(text: string): PageToken | null {
  const shape = TOKEN_SHAPE.exec(text.trim().toUpperCase());
  if (!shape) return null;
  const week = Number(shape[4]);
  const page = Number(shape[5]);
  if (week < 1 || week > 53 || page < 1) return null;
  const isoWeek = `${shape[3]}-W${shape[4]}`;
  return {
    sheetId: `${shape[1]}-${shape[2]}-${isoWeek}`,
    businessCode: shape[1],
    tankCode: shape[2],
    isoWeek,
    pageNumber: page,
  };
}

const VERSION_SHAPE = /^[A-Za-z][A-Za-z0-9._-]{0,31}$/;

// ---- QR identity -----------------------------------------------------------------

export function isCalendarDate(text: string): boolean {
  const shape = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!shape) return false;
  const date = new Date(Date.UTC(Number(shape[1]), Number(shape[2]) - 1, Number(shape[3])));
  return date.toISOString().slice(0, 10) === text;
}

/** The identity a QR payload carries; null when it is not a weekly-sheet code. */
export function parseQrIdentity(payload: string): PageIdentity | null {
  const lines = payload
    .split(/\r\n|\r|\n/)
    .map((line) => line.trim())
    .filter((line) => line !== '');
  const token = lines.length > 0 ? parsePageToken(lines[0]) : null;
  if (!token) return null;
  const versionLine = lines[1] ?? '';
  const version = versionLine.startsWith('LVFR|') ? versionLine.slice(5) : '';
  if (!VERSION_SHAPE.test(version)) fail('invalid_qr', 'The page QR has a Ledvik page token but no valid form version.');
  const compact = COMPACT_QR_VERSIONS.includes(version.toLowerCase());
  const allowed = compact ? ['page'] : ['company', 'tank', 'week', 'dates', 'page'];
  const fields = new Map<string, string>();
  for (const line of lines.slice(2)) {
    const at = line.indexOf('=');
    if (at <= 0) fail('invalid_qr', 'The page QR contains an invalid field.');
    const name = line.slice(0, at).trim().toLowerCase();
    const value = line.slice(at + 1).trim();
    if (!allowed.includes(name) || value === '' || fields.has(name)) {
      fail('invalid_qr', 'The page QR contains an unknown, blank, or duplicate field.');
    }
    fields.set(name, value);
  }
  for (const name of allowed) {
    if (!fields.has(name)) fail('invalid_qr', `The page QR is missing its ${name} field.`);
  }
  const count = /^(\d{1,2})\/(\d{1,2})$/.exec(fields.get('page') ?? '');
  if (!count) fail('invalid_qr', 'The page QR page count is invalid.');
  const pageNumber = Number(count![1]);
  const totalPages = Number(count![2]);
  if (pageNumber !== token.pageNumber || pageNumber < 1 || pageNumber > totalPages || totalPages > 99) {
    fail('invalid_qr', 'The page QR count does not match its page token.');
  }
  const identity: PageIdentity = { ...token, totalPages, formVersion: version, source: 'qr' };
  if (compact) return identity;
  if ((fields.get('week') ?? '').toUpperCase() !== token.isoWeek) {
    fail('invalid_qr', 'The page QR week does not match its page token.');
  }
  const dates = /^(\d{4}-\d{2}-\d{2})\/(\d{4}-\d{2}-\d{2})$/.exec(fields.get('dates') ?? '');
  if (!dates || !isCalendarDate(dates[1]) || !isCalendarDate(dates[2]) || dates[1] > dates[2]) {
    fail('invalid_qr', 'The page QR date range is invalid.');
  }
  const range = isoWeekRange(token.isoWeek);
  if (dates![1] !== range.weekStart || dates![2] !== range.weekEnd) {
    fail('invalid_qr', 'The page QR date range does not match its ISO week.');
  }
  if (!(fields.get('tank') ?? '').trim().toUpperCase().endsWith(`(${token.tankCode})`)) {
    fail('invalid_qr', 'The page QR tank label does not match its page token.');
  }
  return identity;
}

// ---- Text identity ---------------------------------------------------------------

/** The identity the page's printed text gives; null when it holds no page token. */
export function parseTextIdentity(text: string): PageIdentity | null {
  const tokens = new Set<string>();
  for (const match of text.matchAll(/(?<![A-Za-z0-9-])[A-Za-z0-9]+-[A-Za-z0-9]+-\d{4}-W\d{2}-p\d{2}(?![A-Za-z0-9])/gi)) {
    tokens.add(match[0].toUpperCase());
  }
  if (tokens.size === 0) return null;
  if (tokens.size > 1) fail('ambiguous_page_identity', 'The page contains more than one weekly-sheet page token.');
  const token = parsePageToken([...tokens][0]);
  if (!token) return null;
  const counts = new Set<string>();
  for (const match of text.matchAll(/\bPAGE\s+(\d{1,2})\s+OF\s+(\d{1,2})\b/gi)) counts.add(`${Number(match[1])}/${Number(match[2])}`);
  if (counts.size === 0) fail('ambiguous_page_identity', 'The visible page count could not be read.');
  if (counts.size > 1) fail('ambiguous_page_identity', 'The page contains conflicting visible page counts.');
  const [page, total] = [...counts][0].split('/').map(Number);
  if (page !== token.pageNumber || page < 1 || page > total || total > 99) {
    fail('page_identity_mismatch', 'The visible page count does not match the page token.');
  }
  const versions = new Set<string>();
  for (const match of text.matchAll(/LVFR\|([A-Za-z][A-Za-z0-9._-]{0,31})/gi)) versions.add(match[1].toLowerCase());
  for (const match of text.matchAll(/\bFORM\s+(v\d+(?:[._-][A-Za-z0-9]+)*)/gi)) versions.add(match[1].toLowerCase());
  if (versions.size > 1) fail('mixed_form_version', 'The page contains conflicting visible form versions.');
  const identity: PageIdentity = { ...token, totalPages: total, source: 'text' };
  if (versions.size === 1) identity.formVersion = [...versions][0];
  return identity;
}

const sameSheet = (a: PageIdentity, b: PageIdentity): boolean =>
  a.sheetId.toUpperCase() === b.sheetId.toUpperCase() &&
  a.businessCode.toUpperCase() === b.businessCode.toUpperCase() &&
  a.tankCode.toUpperCase() === b.tankCode.toUpperCase() &&
  a.isoWeek.toUpperCase() === b.isoWeek.toUpperCase();

/** The page's identity from its QR payloads and its visible text; the QR wins when both agree. */
export function resolvePageIdentity(qrPayloads: readonly string[], visibleText: string): PageIdentity {
  const fromQr = new Map<string, PageIdentity>();
  for (const payload of qrPayloads) {
    const identity = parseQrIdentity(payload);
    if (!identity) continue;
    const key = [identity.sheetId.toUpperCase(), identity.pageNumber, identity.totalPages, (identity.formVersion ?? '').toLowerCase()].join('|');
    fromQr.set(key, identity);
  }
  if (fromQr.size > 1) fail('ambiguous_page_identity', 'More than one weekly-sheet identity was decoded on the page.');
  const qr = [...fromQr.values()][0];
  const text = parseTextIdentity(visibleText);
  if (qr && text) {
    const versionsAgree =
      qr.formVersion === undefined || text.formVersion === undefined || qr.formVersion.toLowerCase() === text.formVersion.toLowerCase();
    if (!sameSheet(qr, text) || qr.pageNumber !== text.pageNumber || qr.totalPages !== text.totalPages || !versionsAgree) {
      fail('page_identity_mismatch', 'The page QR and visible page identity do not agree.');
    }
  }
  const identity = qr ?? text;
  if (!identity) fail('page_identity_missing', PAGE_IDENTITY_MISSING);
  return identity!;
}

// ---- Page sets -------------------------------------------------------------------

export interface SheetIdentityOfSet {
  sheetId: string;
  businessCode: string;
  tankCode: string;
  isoWeek: string;
  totalPages: number;
  pageNumbers: number[];
  formVersion: string;
  pages: PageIdentity[];
}

/** Numbers as a sentence reads them: "2", "2 and 3", "1, 2, and 3". */
export function numberList(numbers: readonly number[]): string {
  if (numbers.length <= 1) return numbers.join('');
  if (numbers.length === 2) return `${numbers[0]} and ${numbers[1]}`;
  return `${numbers.slice(0, -1).join(', ')}, and ${numbers[numbers.length - 1]}`;
}

const plural = (count: number, word: string) => (count === 1 ? word : `${word}s`);

/** One weekly sheet, every page from 1 to its total once, in one supported form version. */
export function checkPageSet(
  pages: readonly PageIdentity[],
  supported: readonly string[] = SUPPORTED_FORM_VERSIONS,
): SheetIdentityOfSet {
  if (pages.length === 0) fail('empty_page_set', 'The PDF contains no decoded pages.');
  const first = pages[0];
  if (pages.some((p) => !sameSheet(p, first))) fail('mixed_sheet_identity', 'All PDF pages must belong to one weekly sheet.');
  if (pages.some((p) => p.totalPages !== first.totalPages)) fail('mixed_page_count', 'The PDF pages contain conflicting page counts.');
  const numbers = pages.map((p) => p.pageNumber);
  if (new Set(numbers).size !== numbers.length) fail('duplicate_page', 'The PDF contains a duplicate weekly-sheet page.');
  const missing: number[] = [];
  for (let n = 1; n <= first.totalPages; n++) if (!numbers.includes(n)) missing.push(n);
  if (missing.length > 0 || pages.length !== first.totalPages) {
    const what = missing.length > 0 ? `${plural(missing.length, 'page')} ${numberList(missing)}` : 'page from its declared page set';
    fail('missing_page', `The PDF is missing ${what}.`);
  }
  const versions = new Set(pages.map((p) => (p.formVersion ?? '').trim().toLowerCase()).filter((v) => v !== ''));
  if (versions.size === 0) fail('form_version_missing', 'The PDF form version could not be decoded.');
  if (versions.size > 1) fail('mixed_form_version', 'The PDF pages contain conflicting form versions.');
  const formVersion = [...versions][0];
  if (!supported.includes(formVersion)) fail('unsupported_form_version', `Weekly-sheet form ${formVersion} is not supported.`);
  const sorted = [...pages].sort((a, b) => a.pageNumber - b.pageNumber);
  return {
    sheetId: first.sheetId.toUpperCase(),
    businessCode: first.businessCode.toUpperCase(),
    tankCode: first.tankCode.toUpperCase(),
    isoWeek: first.isoWeek.toUpperCase(),
    totalPages: first.totalPages,
    pageNumbers: sorted.map((p) => p.pageNumber),
    formVersion,
    pages: sorted,
  };
}

// ---- Collecting pages across files ---------------------------------------------

export interface CollectablePage {
  filePageNumber: number;
  decodedIdentity: PageIdentity;
}

export type MergeResult<P> =
  | { ok: true; pages: P[] }
  | { ok: false; code: 'mixed_sheet_identity' | 'mixed_page_count' | 'duplicate_page'; message: string };

/** The pages already collected with the added ones, sorted by page number and then file page. */
export function mergeCollectedPages<P extends CollectablePage>(collected: readonly P[], added: readonly P[]): MergeResult<P> {
  const all = [...collected, ...added];
  const first = all[0]?.decodedIdentity;
  if (first && all.some((p) => !sameSheet(p.decodedIdentity, first))) {
    return { ok: false, code: 'mixed_sheet_identity', message: 'These pages come from more than one weekly sheet. Import one sheet at a time.' };
  }
  if (first && all.some((p) => p.decodedIdentity.totalPages !== first.totalPages)) {
    return { ok: false, code: 'mixed_page_count', message: 'The pages contain conflicting page counts.' };
  }
  const seen = new Set<number>();
  for (const page of all) {
    if (seen.has(page.decodedIdentity.pageNumber)) {
      return { ok: false, code: 'duplicate_page', message: 'That page is already in this import.' };
    }
    seen.add(page.decodedIdentity.pageNumber);
  }
  all.sort((a, b) => a.decodedIdentity.pageNumber - b.decodedIdentity.pageNumber || a.filePageNumber - b.filePageNumber);
  return { ok: true, pages: all };
}

export interface PageCollection {
  sheetId: string;
  totalPages: number;
  have: number[];
  missing: number[];
  complete: boolean;
  sentence: string;
}

/** Which pages of the sheet are here and which are still to come, as a sentence. */
export function describePageCollection(pages: readonly PageIdentity[]): PageCollection {
  const sheetId = pages[0]?.sheetId ?? '';
  const totalPages = pages[0]?.totalPages ?? 0;
  const have = [...new Set(pages.map((p) => p.pageNumber))].sort((a, b) => a - b);
  const missing: number[] = [];
  for (let n = 1; n <= totalPages; n++) if (!have.includes(n)) missing.push(n);
  const complete = have.length > 0 && missing.length === 0;
  let sentence: string;
  if (complete) {
    sentence = `Have all ${totalPages} pages of ${sheetId}.`;
  } else {
    const first = have.length === 0 ? 'Have no pages yet' : `Have ${plural(have.length, 'page')} ${numberList(have)} of ${totalPages}`;
    sentence = missing.length === 0 ? `${first}.` : `${first}. Add ${plural(missing.length, 'page')} ${numberList(missing)}.`;
  }
  return { sheetId, totalPages, have, missing, complete, sentence };
}

/** The note for pages of a file whose identity could not be read. */
export function skippedPagesSentence(filePages: readonly number[], fileName: string): string {
  const many = filePages.length > 1;
  return (
    `${many ? 'Pages' : 'Page'} ${numberList(filePages)} of ${fileName} had no readable identity code and ${many ? 'were' : 'was'} skipped. ` +
    `Add ${many ? 'those pages' : 'that page'} from another scan if ${many ? 'they are' : 'it is'} part of this week.`
  );
}
