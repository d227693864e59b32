// The company retention workbook: the complete Excel backup saved before a
// company is removed. Readable summary sheets for people, and two machine
// archives from which the company can be restored byte for byte: "Full Data
// Archive" (the whole claim document as JSON) and "Evidence File Archive"
// (every retained file of the company folder as Base64), both cut into
// numbered chunks of 30,000 UTF-16 units.
//
// The bytes are streamed out by the suite's workbook writer, then reopened
// (the workbook's sheet list and the two archive sheets' parts only) and
// proved against the document and files before they are offered for saving.
//
//   const files = await collectEntityRetentionFiles(companyId, document, store);
//   const bytes = await buildDocumentRetentionWorkbookBytes(document, files);

import { WorkbookWriter } from '@ledvik/ui-shared/workbook/writer';
import { attribute, runTexts, unescapeXml } from '@ledvik/ui-shared/zip/xml';
import { unzipSync } from 'fflate';
import type { DieselDocument, StoredRecord } from '../../document/claimDocument';
import { selectedPeriod } from '../../document/claimDocument';
import type { RetainedFile } from '../../records';
import { undoneDocument, type DocumentUndo } from '../store/documentChanges';
import { storedDocumentText } from '../store/storedText';
import { retentionClaimFigures } from './retentionClaim';

export const RETENTION_CHUNK_UNITS = 30_000;
export const MAX_RETENTION_WORKBOOK_BYTES = 104_857_600;
/** Base64 is made of groups of this many bytes, a multiple of 3, so the groups join into one text. */
export const BASE64_GROUP_BYTES = 12_288;

export const RETENTION_WORKBOOK_SHEET_NAMES = [
  'Archive Guide',
  'Client Setup',
  'All Purchases',
  'Tanks',
  'All Movements',
  'Claim Periods',
  'VAT201 Part C Summary',
  'Audit Issues',
  'Control Weaknesses',
  'Archive Index',
  'Record History',
  'Evidence File Archive',
  'Full Data Archive',
] as const;

export const RETENTION_FILE_ARCHIVE_HEADERS = [
  'Stored path',
  'Evidence ID',
  'Original filename',
  'MIME type',
  'SHA-256',
  'Size bytes',
  'Chunk',
  'Chunk count',
  'Base64',
] as const;

const DATA_ARCHIVE_HEADERS = ['Chunk', 'Chunk count', 'JSON'] as const;

export const ARCHIVE_DATASETS = [
  'tanks',
  'assets',
  'operators',
  'activities',
  'locations',
  'portableBatches',
  'accounts',
  'movements',
  'tankWeeks',
  'purchases',
  'sheets',
  'captureRows',
  'evidence',
  'weeklyPdfImports',
  'eligibilityReviewEvents',
  'eligibilitySignoffEvents',
  'vat201ReviewEvents',
  'claimSupportExportEvents',
  'assetFuelObservations',
  'exceptions',
  'rateRules',
  'periods',
  'auditOverrides',
] as const;

export const UNLINKED_EVIDENCE_ID = 'Not linked to document evidence';

/** One retained file of the company folder with its content. */
export interface RetentionFile {
  storedPath: string;
  evidenceId: string;
  originalFilename: string;
  mimeType: string;
  sha256: string;
  bytes: Uint8Array;
}

/**
 * A retained file the window can make itself: the stored text of the
 * backup's document taken back by `undo`, which must come to `sizeBytes`
 * bytes of the file's SHA-256.
 */
export type HeldRetentionFile = Omit<RetentionFile, 'bytes'> & { undo: DocumentUndo[]; sizeBytes: number };
export type CollectedRetentionFile = RetentionFile | HeldRetentionFile;

/** The failure where a file the window made differs from the stored one: the file is then read. */
export const HELD_FILE_DIFFERS_MESSAGE = 'A retained file this window made differs from the stored file.';

/** Each file's bytes, made where the window holds them, checked against the stored file's size and SHA-256. */
export async function retentionFileBytes(document: DieselDocument, files: readonly CollectedRetentionFile[]): Promise<RetentionFile[]> {
  const out: RetentionFile[] = [];
  for (const file of files) {
    if ('bytes' in file) {
      out.push(file);
      continue;
    }
    const { undo, sizeBytes, ...rest } = file;
    const before = undoneDocument(document, undo);
    const bytes = before === null ? null : new TextEncoder().encode(storedDocumentText(before));
    if (bytes === null || bytes.length !== sizeBytes || (await sha256Hex(bytes)) !== file.sha256) throw new Error(HELD_FILE_DIFFERS_MESSAGE);
    out.push({ ...rest, bytes });
  }
  return out;
}

export type RetentionCell = string | number | null;

export interface RetentionSheet {
  name: string;
  headers: string[];
  rows: RetentionCell[][];
}

/**
 * Figures of the claim model for the selected period: the rate, the VAT201
 * figure rows (field and value, in their order after the period rows), the
 * issue register and the failed readiness checks. The export takes them
 * from the document; a sheet built without them leaves the cells empty.
 */
export interface RetentionClaimFigures {
  refundRatePerLitre?: RetentionCell;
  vat201Rows?: Array<[string, RetentionCell]>;
  issues?: Array<{
    severity: string;
    category: string;
    title: string;
    explanation: string;
    recordType: string;
    recordId: string;
    suggestedAction: string;
    status: string;
  }>;
  reviewPoints?: Array<{ label: string; detail: string }>;
  unexplainedShortageLitres?: number;
  tankSurplusLitres?: number;
  signedVarianceLitres?: number;
}

// ---- Chunks, names and digests -----------------------------------------------------

/** The text in pieces of 30,000 units; a surrogate pair is never split. An empty text is one empty piece. */
export function chunkText(text: string, units = RETENTION_CHUNK_UNITS): string[] {
  if (text.length === 0) return [''];
  const out: string[] = [];
  let at = 0;
  while (at < text.length) {
    let end = Math.min(at + units, text.length);
    if (end < text.length) {
      const last = text.charCodeAt(end - 1);
      if (last >= 0xd800 && last <= 0xdbff) end -= 1;
    }
    out.push(text.slice(at, end));
    at = end;
  }
  return out;
}

/** "Diesel-Company-Retention-<name>-<date>.xlsx" with the business name made safe and today's UTC date. */
export function retentionExcelFilename(document: Pick<DieselDocument, 'business'>, date: Date): string {
  const name = String(document.business?.name ?? '').replace(/[^A-Za-z0-9]+/g, '-');
  const day = date.toISOString().slice(0, 10);
  return `Diesel-Company-Retention-${name === '' ? 'company' : name}-${day}.xlsx`;
}

/** Compact JSON of the value; a number that is not finite is written as null. */
export function documentJsonText(value: unknown): string {
  return JSON.stringify(value, (_key, v: unknown) => (typeof v === 'number' && !Number.isFinite(v) ? null : v)) ?? 'null';
}

/** Standard Base64 of the bytes, made in groups of 12,288 bytes. */
export function base64OfBytes(bytes: Uint8Array): string {
  let out = '';
  for (let at = 0; at < bytes.length; at += BASE64_GROUP_BYTES) {
    const group = bytes.subarray(at, at + BASE64_GROUP_BYTES);
    let binary = '';
    for (let i = 0; i < group.length; i += 4096) {
      binary += String.fromCharCode(...group.subarray(i, i + 4096));
    }
    out += btoa(binary);
  }
  return out;
}

/** SHA-256 of the bytes as 64 lower-case hexadecimal digits, by the page's digest service. */
export async function sha256Hex(bytes: Uint8Array): Promise<string> {
  const subtle = globalThis.crypto?.subtle;
  if (!subtle) throw new Error('Local SHA-256 is unavailable, so stored company files cannot be verified for removal.');
  const digest = await subtle.digest('SHA-256', bytes as Uint8Array<ArrayBuffer>);
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
}

// ---- The sheets ---------------------------------------------------------------------

const litres = (ml: unknown): number | null =>
  typeof ml === 'number' && Number.isFinite(ml) ? Math.round(ml) / 1000 : null;
const text = (v: unknown): string => (typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v));
const cell = (v: unknown): RetentionCell =>
  typeof v === 'number' ? (Number.isFinite(v) ? v : null) : typeof v === 'string' ? (v === '' ? null : v) : null;
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);
const records = (v: unknown): StoredRecord[] =>
  list(v).filter((r): r is StoredRecord => typeof r === 'object' && r !== null && !Array.isArray(r));

function table(name: string, headers: string[], rows: RetentionCell[][]): RetentionSheet {
  if (rows.length === 0) return { name, headers: ['Note'], rows: [['No records']] };
  return { name, headers, rows };
}

const DISCLAIMER =
  'This is a support schedule for the current SARS diesel refund / VAT201 Part C process. It is a working paper, not a guarantee of SARS compliance. The taxpayer and their accountant/tax practitioner remain responsible for the truth and correctness of the claim. Confirm the final SARS fields, rates and rules before submission.';

const CONTROL_NOTE =
  'Unaccounted litres indicate diesel that cannot currently be reconciled from purchase/storage records to usage records. This may indicate incomplete recordkeeping, timing differences, stock measurement issues, leakage/theft, or other control weaknesses. These litres should be reviewed before finalising the diesel refund claim.';

function storedFilesText(count: number): string {
  if (count === 0) {
    return 'The verified native company-folder inventory contained no retained files beyond document.json. The evidence archive remains present with its proof headers.';
  }
  return `${count} native company-folder file(s), including any orphan evidence and recovery backup/corrupt files, are embedded by Stored path as verified Base64 chunks in Evidence File Archive. Concatenate each stored path's chunks in order, then Base64-decode to restore its original bytes.`;
}

/** The 13 sheets of the workbook, in order. */
export function buildDocumentRetentionWorkbook(
  document: DieselDocument,
  files: readonly RetentionFile[],
  claim: RetentionClaimFigures = {},
  now: Date = new Date(),
): RetentionSheet[] {
  const business = document.business ?? ({} as DieselDocument['business']);
  const period = selectedPeriod(document);
  const guide = table(
    'Archive Guide',
    ['Field', 'Value'],
    [
      ['Purpose', 'Mandatory full-company Excel backup created before a company can be removed.'],
      [
        'Scope',
        'All periods, setup, registers, purchases, movements, tank weeks, weekly sheets, capture rows, evidence metadata, PDF import reviews, eligibility history, sign-offs, VAT201 reviews, exports, exceptions, observations, rules, overrides and document settings.',
      ],
      ['Readable records', 'Use the summary sheets and filter Record History by Dataset, Record ID and Chunk.'],
      [
        'Complete machine archive',
        'Concatenate Full Data Archive JSON chunks in Chunk order to reconstruct the exact Diesel document saved at deletion time.',
      ],
      ['Stored company files', storedFilesText(files.length)],
      ['Company', text(business.name) === '' ? 'Untitled company' : text(business.name)],
      ['Document schema', cell(document.schemaVersion)],
      ['Document updated at', cell(document.updatedAt)],
    ],
  );
  const setup = table(
    'Client Setup',
    ['Field', 'Value'],
    [
      ['Client name', cell(business.name)],
      ['Contact', cell(business.contactName)],
      ['VAT number', text(business.vatNumber) === '' ? 'MISSING' : text(business.vatNumber)],
      ['Registered for diesel refunds', business.dieselRefundRegistered === true ? 'Yes' : 'NO: review'],
      ['Sector', cell(business.sector)],
      ['Default VAT period type', cell(document.defaultVatPeriodType)],
      ['Selected claim period label', cell(period?.label)],
      ['Selected claim period type', cell(period?.periodType)],
      ['Selected claim period status', cell(period?.status)],
      ['VAT period start', cell(period?.startDate)],
      ['VAT period end', cell(period?.endDate)],
      ['Period reviewer notes', cell(period?.reviewerNotes)],
      ['Rate at period start (R/litre, user-entered)', claim.refundRatePerLitre ?? null],
      ['Tank variance tolerance (%)', cell(document.tankVarianceTolerancePercent)],
      ['Notes', cell(business.notes)],
      ['Export scope', 'Selected claim period only (purchases, issues, reconciliation)'],
    ],
  );
  const purchases = table(
    'All Purchases',
    ['Date', 'Supplier', 'Invoice', 'Litres', 'Destination', 'Source document', 'Notes'],
    records(document.purchases).map((p) => [
      cell(p.date),
      cell(p.supplier),
      cell(p.invoiceNumber),
      litres(p.litresMl),
      cell(p.destinationKind),
      cell(p.sourceDocumentReference),
      cell(p.notes),
    ]),
  );
  const tanks = table(
    'Tanks',
    ['Code', 'Name', 'Location', 'Capacity (L)', 'Active'],
    records(document.tanks).map((t) => [
      cell(t.code),
      cell(t.name),
      cell(t.location),
      cell(t.capacityLitres),
      t.active === true ? 'Yes' : 'No',
    ]),
  );
  const movements = table(
    'All Movements',
    [
      'ID',
      'Date',
      'Type',
      'Status',
      'Litres',
      'From account',
      'To account',
      'Purchase ID',
      'Sheet ID',
      'Sheet row ID',
      'Tank week ID',
      'Evidence ID',
      'Reverses movement ID',
      'Activity ID',
      'Activity',
      'Notes',
    ],
    records(document.movements).map((m) => [
      cell(m.id),
      cell(m.date),
      cell(m.type),
      cell(m.status),
      litres(m.litresMl),
      cell(m.sourceAccountId),
      cell(m.destinationAccountId),
      text(m.purchaseId),
      text(m.sheetId),
      text(m.sheetRowId),
      text(m.tankWeekId),
      text(m.evidenceId),
      text(m.reversesMovementId),
      text(m.activityId),
      text(m.activityCode),
      cell(m.memo),
    ]),
  );
  const periods = table(
    'Claim Periods',
    ['Label', 'Start', 'End', 'Type', 'Status'],
    records(document.periods).map((p) => [cell(p.label), cell(p.startDate), cell(p.endDate), cell(p.periodType), cell(p.status)]),
  );
  const vat201Rows: RetentionCell[][] = [
    ['Period label', cell(period?.label)],
    ['Period status', cell(period?.status)],
    ['Period start', cell(period?.startDate)],
    ['Period end', cell(period?.endDate)],
    ...(claim.vat201Rows ?? []).map(([field, value]) => [field, value]),
    ['Generated at', now.toISOString()],
    ...(claim.reviewPoints ?? []).map((p) => [`Review point: ${p.label}`, p.detail]),
    ['Disclaimer', DISCLAIMER],
  ];
  const vat201 = table('VAT201 Part C Summary', ['Field', 'Value'], vat201Rows);
  const issues = claim.issues ?? [];
  const audit = table(
    'Audit Issues',
    ['Severity', 'Category', 'Title', 'Why it matters', 'Related record', 'Suggested action', 'Status'],
    issues.map((i) => [i.severity, i.category, i.title, i.explanation, `${i.recordType} (${i.recordId})`, i.suggestedAction, i.status]),
  );
  const control: RetentionCell[][] = [['Note', CONTROL_NOTE]];
  const above = (v: number | undefined, absolute = false): v is number =>
    v !== undefined && (absolute ? Math.abs(v) : v) > 0.01;
  if (above(claim.unexplainedShortageLitres)) {
    control.push(['Unexplained tank shortage excluded from claim (period)', `${claim.unexplainedShortageLitres} L`]);
  }
  if (above(claim.tankSurplusLitres)) {
    control.push(['Tank surplus requiring reconciliation review (period)', `${claim.tankSurplusLitres} L`]);
  }
  if (above(claim.signedVarianceLitres, true)) {
    control.push(['Signed raw tank variance: physical minus expected (period)', `${claim.signedVarianceLitres} L`]);
  }
  for (const issue of issues.filter((i) => i.category === 'WeakControl')) {
    control.push([`${issue.severity}: ${issue.title}`, `${issue.suggestedAction} [${issue.status}]`]);
  }
  if (control.length === 1) {
    control.push(['Result', 'No unaccounted litres or control weaknesses identified in the captured records.']);
  }
  const weaknesses = table('Control Weaknesses', ['Field', 'Value'], control);
  const index = table(
    'Archive Index',
    ['Dataset', 'Record count', 'Location', 'Completeness'],
    ARCHIVE_DATASETS.map((name) => [name, list(document[name]).length, 'Record History', 'Exact JSON retained']),
  );
  const history: RetentionCell[][] = [];
  for (const name of ARCHIVE_DATASETS) {
    list(document[name]).forEach((record, i) => {
      const id = (record as { id?: unknown } | null)?.id;
      const recordId = typeof id === 'string' && id.trim() !== '' ? id : `record-${i + 1}`;
      const pieces = chunkText(documentJsonText(record));
      pieces.forEach((piece, c) => history.push([name, i + 1, recordId, c + 1, pieces.length, piece]));
    });
  }
  const recordHistory = table('Record History', ['Dataset', 'Record number', 'Record ID', 'Chunk', 'Chunk count', 'JSON'], history);
  const fileRows: RetentionCell[][] = [];
  for (const file of [...files].sort((a, b) => (a.storedPath < b.storedPath ? -1 : a.storedPath > b.storedPath ? 1 : 0))) {
    const pieces = chunkText(base64OfBytes(file.bytes));
    pieces.forEach((piece, c) =>
      fileRows.push([
        file.storedPath,
        file.evidenceId,
        file.originalFilename,
        file.mimeType,
        file.sha256,
        file.bytes.length,
        c + 1,
        pieces.length,
        piece,
      ]),
    );
  }
  const evidence: RetentionSheet = { name: 'Evidence File Archive', headers: [...RETENTION_FILE_ARCHIVE_HEADERS], rows: fileRows };
  const json = chunkText(documentJsonText(document));
  const data = table(
    'Full Data Archive',
    [...DATA_ARCHIVE_HEADERS],
    json.map((piece, c) => [c + 1, json.length, piece]),
  );
  return [guide, setup, purchases, tanks, movements, periods, vat201, audit, weaknesses, index, recordHistory, evidence, data];
}

// ---- Writing and proving the bytes ----------------------------------------------------

const sameNames = (names: readonly string[]): boolean =>
  names.length === RETENTION_WORKBOOK_SHEET_NAMES.length && names.every((n, i) => n === RETENTION_WORKBOOK_SHEET_NAMES[i]);

/**
 * Writes the sheets as a compressed xlsx package, streamed: each sheet's
 * rows become XML and are deflated as they are written, so the workbook
 * never stands in memory as cell objects.
 */
export function writeRetentionSheets(sheets: readonly RetentionSheet[]): Uint8Array {
  const book = new WorkbookWriter({ creator: 'Ledvik Fuel Register' });
  for (const sheet of sheets) {
    const ws = book.addSheet(sheet.name, { widths: [] });
    ws.row(sheet.headers);
    for (const row of sheet.rows) ws.row(row);
    ws.end();
  }
  return book.finish();
}

/** A reopened sheet's rows after its header row, each cell as text ("" when empty). */
interface ReopenedSheet {
  headers: string[];
  rows: string[][];
}

const WORKBOOK_PART = 'xl/workbook.xml';
const WORKBOOK_RELS = 'xl/_rels/workbook.xml.rels';
const SHARED_STRINGS = 'xl/sharedStrings.xml';

const decodePart = (bytes: Uint8Array | undefined): string => (bytes ? new TextDecoder('utf-8', { fatal: true }).decode(bytes) : '');
const startTags = (xml: string, tag: string) => xml.matchAll(new RegExp(`<${tag}(?=[\\s/>])([^>]*)>`, 'g'));

/** The workbook's sheet names in order, each with the part its relationship points to. */
function sheetParts(workbookXml: string, relsXml: string): Array<{ name: string; part: string | undefined }> {
  const targets = new Map<string, string>();
  for (const m of startTags(relsXml, 'Relationship')) {
    const id = attribute(m[1]!, 'Id');
    const target = attribute(m[1]!, 'Target');
    if (id === undefined || target === undefined) continue;
    targets.set(id, target.startsWith('/') ? target.slice(1) : `xl/${target.replace(/^\.\//, '')}`);
  }
  const sheets: Array<{ name: string; part: string | undefined }> = [];
  for (const m of startTags(workbookXml, 'sheet')) {
    const id = attribute(m[1]!, 'r:id');
    sheets.push({ name: attribute(m[1]!, 'name') ?? '', part: id === undefined ? undefined : targets.get(id) });
  }
  return sheets;
}

/** The 1-based column of a cell reference such as "AB12"; 0 when it has no letters. */
function referenceColumn(ref: string): number {
  let column = 0;
  for (let i = 0; i < ref.length; i += 1) {
    const code = ref.charCodeAt(i);
    if (code < 65 || code > 90) break;
    column = column * 26 + (code - 64);
  }
  return column;
}

/** The text of a cell from its type letter and its body (the XML between its tags). */
function cellBodyText(type: string | undefined, body: string, shared: readonly string[]): string {
  if (type === 'inlineStr') return runTexts(body);
  const v = /<v(?:\s[^>]*)?>([\s\S]*?)<\/v>/.exec(body)?.[1];
  if (v === undefined) return '';
  if (type === 's') return shared[Number(v)] ?? '';
  if (type === 'b') return v === '1' ? 'true' : 'false';
  return unescapeXml(v);
}

/**
 * A worksheet part's rows, read by scanning its row and cell tags in
 * order: each row at its number, each cell at its column, empty cells "".
 */
function readSheetRows(xml: string, shared: readonly string[]): string[][] {
  const all: string[][] = [];
  let rowNumber = 0;
  let at = xml.indexOf('<sheetData');
  if (at < 0) return all;
  const dataEnd = xml.indexOf('</sheetData>', at);
  const end = dataEnd < 0 ? xml.length : dataEnd;
  for (;;) {
    const rowAt = xml.indexOf('<row', at);
    if (rowAt < 0 || rowAt >= end) break;
    const headEnd = xml.indexOf('>', rowAt);
    if (headEnd < 0) break;
    const head = xml.slice(rowAt + 4, headEnd);
    const stated = Number(attribute(head, 'r'));
    rowNumber = Number.isInteger(stated) && stated > rowNumber ? stated : rowNumber + 1;
    const values: string[] = [];
    all[rowNumber - 1] = values;
    if (head.endsWith('/')) {
      at = headEnd + 1;
      continue;
    }
    const rowEnd = xml.indexOf('</row>', headEnd);
    const stop = rowEnd < 0 ? end : rowEnd;
    let column = 0;
    let c = xml.indexOf('<c', headEnd);
    while (c >= 0 && c < stop) {
      const cellHeadEnd = xml.indexOf('>', c);
      const cellHead = xml.slice(c + 2, cellHeadEnd);
      const next = cellHead.charCodeAt(0);
      if (!(next === 32 || next === 47 || next === 9 || next === 10 || next === 13 || cellHead === '')) {
        c = xml.indexOf('<c', c + 2);
        continue;
      }
      const ref = attribute(cellHead, 'r');
      const placed = ref === undefined ? 0 : referenceColumn(ref);
      column = placed > column ? placed : column + 1;
      let text = '';
      let after = cellHeadEnd + 1;
      if (!cellHead.endsWith('/')) {
        const close = xml.indexOf('</c>', cellHeadEnd);
        const bodyEnd = close < 0 ? stop : close;
        text = cellBodyText(attribute(cellHead, 't'), xml.slice(cellHeadEnd + 1, bodyEnd), shared);
        after = bodyEnd + 4;
      }
      while (values.length < column - 1) values.push('');
      values[column - 1] = text;
      c = xml.indexOf('<c', after);
    }
    at = rowEnd < 0 ? end : rowEnd + 6;
  }
  return Array.from({ length: all.length }, (_, i) => all[i] ?? []);
}

/**
 * Reopens the package: the workbook's sheet names, and the sheets asked
 * for read from their parts alone (no other part is inflated).
 */
function reopen(bytes: Uint8Array, wanted: readonly string[]): { names: string[]; sheets: Map<string, ReopenedSheet> } {
  try {
    const index = unzipSync(bytes, { filter: (file) => file.name === WORKBOOK_PART || file.name === WORKBOOK_RELS });
    const listed = sheetParts(decodePart(index[WORKBOOK_PART]), decodePart(index[WORKBOOK_RELS]));
    if (listed.length === 0) throw new Error('no sheets');
    const parts = new Map<string, string>();
    for (const sheet of listed) if (wanted.includes(sheet.name) && sheet.part !== undefined) parts.set(sheet.part, sheet.name);
    const read = unzipSync(bytes, { filter: (file) => parts.has(file.name) || file.name === SHARED_STRINGS });
    const sharedXml = decodePart(read[SHARED_STRINGS]);
    const shared = [...sharedXml.matchAll(/<si(?:\s[^>]*)?>([\s\S]*?)<\/si>/g)].map((m) => runTexts(m[1]!));
    const sheets = new Map<string, ReopenedSheet>();
    for (const [part, name] of parts) {
      const data = read[part];
      if (!data) continue;
      const rows = readSheetRows(decodePart(data), shared);
      sheets.set(name, { headers: rows[0] ?? [], rows: rows.slice(1) });
    }
    return { names: listed.map((s) => s.name), sheets };
  } catch {
    throw new Error('The complete company retention workbook could not be reopened.');
  }
}

const chunkOrder = (rows: string[][], chunkAt: number) =>
  [...rows].sort((a, b) => Number(a[chunkAt]) - Number(b[chunkAt]));

function completeChunks(rows: string[][], chunkAt: number, countAt: number): boolean {
  if (rows.length === 0) return false;
  const n = Number(rows[0][countAt]);
  if (!Number.isInteger(n) || n < 1 || n !== rows.length) return false;
  return rows.every((r, i) => Number(r[chunkAt]) === i + 1 && Number(r[countAt]) === n && /^\d+$/.test(r[chunkAt]));
}

/** The stages of building the workbook's bytes, told as each begins. */
export type RetentionBuildStep = 'sheets' | 'workbook' | 'checking';

/** The workbook's bytes, written, checked by reopening them, within the 100 MB limit. */
export async function buildDocumentRetentionWorkbookBytes(
  document: DieselDocument,
  files: readonly RetentionFile[],
  claim: RetentionClaimFigures = {},
  now: Date = new Date(),
  onStep: (step: RetentionBuildStep) => void = () => {},
): Promise<Uint8Array> {
  onStep('sheets');
  const sheets = buildDocumentRetentionWorkbook(document, files, claim, now);
  if (!sameNames(sheets.map((s) => s.name))) throw new Error('The complete company retention workbook is missing a required sheet.');
  onStep('workbook');
  const bytes = writeRetentionSheets(sheets);
  if (bytes.length < 4 || bytes[0] !== 0x50 || bytes[1] !== 0x4b || bytes[2] !== 0x03 || bytes[3] !== 0x04) {
    throw new Error('The complete company retention workbook could not be serialized.');
  }
  if (bytes.length > MAX_RETENTION_WORKBOOK_BYTES) {
    throw new Error('The complete company retention workbook exceeds the 100 MB local safety limit.');
  }
  onStep('checking');
  await proveRetentionWorkbook(bytes, documentJsonText(document), files);
  return bytes;
}

/** The self-check: the reopened bytes hold the 13 sheets, exactly the document's JSON and exactly the files. */
export async function proveRetentionWorkbook(bytes: Uint8Array, documentJson: string, files: readonly RetentionFile[]): Promise<void> {
  const book = reopen(bytes, ['Full Data Archive', 'Evidence File Archive']);
  if (!sameNames(book.names)) throw new Error('The reopened company retention workbook is missing a required sheet.');
  const data = book.sheets.get('Full Data Archive');
  if (!data) throw new Error('The reopened company retention workbook has no full-data archive.');
  const chunks = chunkOrder(data.rows, 0);
  if (!completeChunks(chunks, 0, 1)) throw new Error('The reopened company retention workbook has incomplete archive chunks.');
  const joined = chunks.map((r) => r[2] ?? '').join('');
  try {
    JSON.parse(joined);
  } catch {
    throw new Error('The reopened company retention workbook archive is not valid JSON.');
  }
  if (joined !== documentJson) {
    throw new Error('The reopened company retention workbook does not exactly match the company document.');
  }
  const archive = book.sheets.get('Evidence File Archive');
  if (!archive) throw new Error('The reopened company retention workbook has no evidence archive.');
  const headers = RETENTION_FILE_ARCHIVE_HEADERS;
  if (archive.headers.length !== headers.length || archive.headers.some((h, i) => h !== headers[i])) {
    throw new Error('The reopened company retention workbook has incomplete stored-file proof headers.');
  }
  const paths = new Set(files.map((f) => f.storedPath));
  if (paths.size !== files.length) throw new Error('The complete company retention input repeats a stored file path.');
  const byPath = new Map<string, string[][]>();
  for (const row of archive.rows) {
    const path = row[0] ?? '';
    if (path === '' || !paths.has(path)) {
      throw new Error('The reopened company retention workbook does not preserve the exact stored-file path inventory.');
    }
    byPath.set(path, [...(byPath.get(path) ?? []), row]);
  }
  if (files.some((f) => !byPath.has(f.storedPath))) {
    throw new Error('The reopened company retention workbook does not preserve the exact stored-file path inventory.');
  }
  for (const file of files) {
    const rows = chunkOrder(byPath.get(file.storedPath) ?? [], 6);
    const faithful =
      completeChunks(rows, 6, 7) &&
      rows.every((r) => r[3] === file.mimeType && r[4] === file.sha256 && r[5] === String(file.bytes.length)) &&
      rows.map((r) => r[8] ?? '').join('') === base64OfBytes(file.bytes);
    if (!faithful) {
      throw new Error(`The reopened company retention workbook does not exactly preserve stored file "${file.storedPath}".`);
    }
  }
}

// ---- Collecting the files and exporting ------------------------------------------------

/** The store operations the collection uses (the native document store has them). */
export interface RetentionStore {
  readonly isNative: boolean;
  listEntityRetentionFiles(entityId: string): Promise<RetainedFile[]>;
  readEntityRetentionFile(entityId: string, relativePath: string): Promise<Uint8Array>;
  /** The bytes the page expects a retained file to hold where it holds them itself; none otherwise. */
  heldRetentionFile?(entityId: string, relativePath: string): Promise<Uint8Array | null>;
  /** The steps that take the backup's document back to a retained file where the window can make it; none otherwise. */
  heldRetentionSteps?(entityId: string, relativePath: string, document: DieselDocument): DocumentUndo[] | null;
}

const quoted = (path: string) => `"${path}"`;

function unsafePath(path: string): boolean {
  if (path.startsWith('/') || path.includes('\\')) return true;
  for (let i = 0; i < path.length; i += 1) {
    const code = path.charCodeAt(i);
    if (code < 32 || code === 127) return true;
  }
  return path.split('/').some((part) => part === '' || part === '.' || part === '..');
}

function linkedEvidence(document: DieselDocument, storedPath: string, sha256: string): { id: string; filename: string } | null {
  const last = storedPath.split('/').pop() ?? storedPath;
  for (const record of records(document.evidence)) {
    const local = typeof record.localPath === 'string' ? record.localPath.replace(/\\/g, '/') : '';
    if (local === '') continue;
    const recorded = typeof record.sha256 === 'string' ? record.sha256.trim().toLowerCase() : '';
    if (recorded !== '' && recorded !== sha256) continue;
    const matches =
      local === storedPath ||
      local.endsWith(`/${storedPath}`) ||
      (storedPath.startsWith('evidence/') && (local === last || local.endsWith(`/${last}`)));
    if (matches) {
      const original = typeof record.originalFilename === 'string' && record.originalFilename !== '' ? record.originalFilename : last;
      return { id: text(record.id), filename: original };
    }
  }
  return null;
}

/** Every retained file of the company, read and checked against the native inventory. */
export async function collectEntityRetentionFiles(
  companyId: string,
  document: DieselDocument,
  store: RetentionStore,
  options: { made?: boolean } = {},
): Promise<CollectedRetentionFile[]> {
  if (!store.isNative) {
    throw new Error('Complete company retention is available only in the native desktop app. No company data was changed.');
  }
  const id = companyId.trim();
  if (id === '') throw new Error('A company identifier is required for complete retention. No company data was changed.');
  const inventory: unknown = await store.listEntityRetentionFiles(id);
  if (!Array.isArray(inventory)) throw new Error('The native retention inventory was invalid. No company data was changed.');
  const entries: RetainedFile[] = [];
  for (const raw of inventory as Array<Partial<RetainedFile> | null>) {
    const path = raw?.relativePath;
    if (typeof path !== 'string' || path === '') {
      throw new Error('The native retention inventory contains a file without a stored relative path.');
    }
    if (unsafePath(path)) throw new Error(`The native retention inventory contains an unsafe stored path ${quoted(path)}.`);
    const mime = raw?.mimeType;
    if (typeof mime !== 'string' || mime === '' || !/^[\x20-\x7e]+$/.test(mime) || mime.trim() !== mime) {
      throw new Error(`The native retention inventory has an invalid MIME type for ${quoted(path)}.`);
    }
    const sha = typeof raw?.sha256 === 'string' ? raw.sha256.trim().toLowerCase() : '';
    if (!/^[0-9a-f]{64}$/.test(sha)) throw new Error(`The native retention inventory has an invalid SHA-256 for ${quoted(path)}.`);
    const size = raw?.sizeBytes;
    if (typeof size !== 'number' || !Number.isSafeInteger(size) || size < 0) {
      throw new Error(`The native retention inventory has an invalid byte size for ${quoted(path)}.`);
    }
    entries.push({ relativePath: path, mimeType: mime, sha256: sha, sizeBytes: size });
  }
  entries.sort((a, b) => (a.relativePath < b.relativePath ? -1 : a.relativePath > b.relativePath ? 1 : 0));
  for (let i = 1; i < entries.length; i += 1) {
    if (entries[i].relativePath === entries[i - 1].relativePath) {
      throw new Error('The native retention inventory repeats a stored file path.');
    }
  }
  const out: CollectedRetentionFile[] = [];
  for (const entry of entries) {
    // A file the window can make from the backup's document is made where
    // the workbook is built (its size and SHA-256 checked there).
    const undo = options.made === false ? null : (store.heldRetentionSteps?.(id, entry.relativePath, document) ?? null);
    if (undo !== null) {
      const { bytes: _none, ...linked } = retainedFileOf(document, entry, new Uint8Array(0));
      out.push({ ...linked, undo, sizeBytes: entry.sizeBytes });
      continue;
    }
    // A file the page already holds byte for byte (its size and SHA-256 are
    // the inventory's) is not read again across the bridge.
    const held = (await store.heldRetentionFile?.(id, entry.relativePath)) ?? null;
    if (held !== null && held.length === entry.sizeBytes && (await sha256Hex(held)) === entry.sha256) {
      out.push(retainedFileOf(document, entry, held));
      continue;
    }
    const bytes: unknown = await store.readEntityRetentionFile(id, entry.relativePath);
    if (!(bytes instanceof Uint8Array)) {
      throw new Error(`The native retention reader returned invalid bytes for ${quoted(entry.relativePath)}.`);
    }
    if (bytes.length !== entry.sizeBytes) {
      throw new Error(`Stored file ${quoted(entry.relativePath)} changed size while the complete company archive was being prepared.`);
    }
    if ((await sha256Hex(bytes)) !== entry.sha256) {
      throw new Error(`Stored file ${quoted(entry.relativePath)} no longer matches its inventory SHA-256.`);
    }
    out.push(retainedFileOf(document, entry, bytes));
  }
  return out;
}

function retainedFileOf(document: DieselDocument, entry: RetainedFile, bytes: Uint8Array): RetentionFile {
  const linked = linkedEvidence(document, entry.relativePath, entry.sha256);
  return {
    storedPath: entry.relativePath,
    evidenceId: linked?.id ?? UNLINKED_EVIDENCE_ID,
    originalFilename: linked?.filename ?? entry.relativePath.split('/').pop() ?? entry.relativePath,
    mimeType: entry.mimeType,
    sha256: entry.sha256,
    bytes,
  };
}

export interface RetentionExportResult {
  filename: string;
  byteLength: number;
  sha256: string;
  cancelled?: true;
  savedPath?: string;
}

/**
 * Saves the bytes under the name: the saved path, null when the user
 * cancelled, or undefined when a browser download was started (no path).
 */
export type RetentionSave = (bytes: Uint8Array, filename: string) => Promise<string | null | undefined>;

/** Builds the workbook's proved bytes of the document and its files at `now` (the background worker's build, for one). */
export type RetentionBuild = (document: DieselDocument, files: readonly CollectedRetentionFile[], now: Date) => Promise<Uint8Array>;

/**
 * Builds, proves, digests and saves the workbook of the document with the
 * collected files; built by `build` when given, else on the page with the
 * given claim figures or the document's own.
 */
export async function exportDocumentExcelForRetention(
  document: DieselDocument,
  save: RetentionSave,
  collector: (document: DieselDocument) => Promise<CollectedRetentionFile[]>,
  options: { now?: Date; claim?: RetentionClaimFigures; build?: RetentionBuild } = {},
): Promise<RetentionExportResult> {
  const now = options.now ?? new Date();
  const filename = retentionExcelFilename(document, now);
  const files = await collector(document);
  const bytes = options.build
    ? await options.build(document, files, now)
    : await buildDocumentRetentionWorkbookBytes(document, await retentionFileBytes(document, files), options.claim ?? retentionClaimFigures(document, now), now);
  const sha256 = await sha256Hex(bytes);
  const saved = await save(bytes, filename);
  const result: RetentionExportResult = { filename, byteLength: bytes.length, sha256 };
  if (saved === null) result.cancelled = true;
  else if (typeof saved === 'string' && saved !== '') result.savedPath = saved;
  return result;
}
