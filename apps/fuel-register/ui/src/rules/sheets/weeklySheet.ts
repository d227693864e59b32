// The weekly sheet record: its printed identity, page plan, lifecycle moves,
// duplicate clean-up and the weeks that still lack a sheet.

import type { DieselDocument } from '../../document/claimDocument';
import { isoWeekRange, weeksBetween } from './isoWeek';

export type SheetStatus =
  | 'Generated'
  | 'Printed'
  | 'InField'
  | 'Returned'
  | 'Scanned'
  | 'OcrReview'
  | 'Imported'
  | 'Posted'
  | 'Reviewed'
  | 'Locked'
  | 'Missing'
  | 'Replaced';

const SHEET_STATUS_TEXT: Readonly<Record<string, string>> = { InField: 'In field', OcrReview: 'OCR review' };

/** A sheet status as a person reads it: "In field", "OCR review"; the one-word statuses as stored. */
export function sheetStatusText(status: string): string {
  return Object.prototype.hasOwnProperty.call(SHEET_STATUS_TEXT, status) ? SHEET_STATUS_TEXT[status]! : status;
}

export interface SheetIdentity {
  sheetId: string;
  businessCode: string;
  tankCode: string;
  isoWeek: string;
  formVersion: string;
}

export interface SheetPage {
  formVersion: string;
  kind: 'issue' | 'close';
  pageNumber: number;
  totalPages: number;
  rowStart: number;
  rowEnd: number;
  footerReservedMm: number;
  hasRegistrationMarks: boolean;
  hasQr: boolean;
  hasPageBarcode: boolean;
}

export interface SheetCloseBlock {
  mode: 'dip_only';
  physicalClosingLitres: number | null;
  dipAt: string | null;
  foremanSignaturePresent: boolean;
}

export interface WeeklySheet {
  id: string;
  identity: SheetIdentity;
  tankEntityId: string;
  tankAccountId: string;
  weekStart: string;
  weekEnd: string;
  status: SheetStatus;
  pages: SheetPage[];
  closeBlock: SheetCloseBlock;
  createdAt: string;
  updatedAt: string;
}

export const CURRENT_FORM_VERSION = 'v3';

/** The paper's fixed geometry in millimetres, the same for every form version. */
export const SheetLayout = {
  widthMm: 297,
  heightMm: 210,
  footerZoneMm: 18,
  registrationMarkMm: 5,
  rowsPerPage: 10,
  rowHeightMm: 11.5,
  issuePages: 2,
  frameInsetMm: 7,
  maxIssuePages: 5,
} as const;

/** Registration-mark inset from the paper edge and the white ring round each mark, per form version. */
export const formMarks: Record<string, { insetMm: number; ringMm: number }> = {
  v1: { insetMm: 3, ringMm: 0 },
  v2: { insetMm: 10, ringMm: 2.5 },
  v3: { insetMm: 10, ringMm: 2.5 },
};

export const PARTIAL_PAGE_MESSAGE =
  'A weekly sheet must be a whole number of full issue pages: a partial page stretches its rows and every importer crop rectangle then reads the wrong ink.';
export const TOO_MANY_PAGES_MESSAGE = 'A weekly sheet cannot have more than 5 issue pages (50 printed issue rows).';

/** The business name's letters and digits, upper-cased, first four; "BIZ" when none. */
export function businessCodeOf(businessName: string | null | undefined): string {
  const code = (businessName ?? '').replace(/[^A-Za-z0-9]/g, '').toUpperCase().slice(0, 4);
  return code === '' ? 'BIZ' : code;
}

/** Business code, tank code and ISO week joined by hyphens, white space removed. */
export function sheetIdOf(businessCode: string, tankCode: string, isoWeek: string): string {
  return `${businessCode}-${tankCode}-${isoWeek}`.replace(/\s/g, '');
}

/** The sheet as the user knows it: the id printed on it, else its record id. */
export function sheetName(sheet: { id?: unknown; identity?: { sheetId?: unknown } | null }): string {
  const printed = sheet.identity?.sheetId;
  return typeof printed === 'string' && printed.trim() !== '' ? printed : String(sheet.id ?? '');
}

/** "BOER-TA1-2026-W28-p03" for page 3. */
export function pageIdentityText(sheetId: string, pageNumber: number): string {
  return `${sheetId}-p${String(pageNumber).padStart(2, '0')}`;
}

function page(kind: SheetPage['kind'], pageNumber: number, totalPages: number, rowStart: number, rowEnd: number, formVersion: string): SheetPage {
  return {
    formVersion,
    kind,
    pageNumber,
    totalPages,
    rowStart,
    rowEnd,
    footerReservedMm: SheetLayout.footerZoneMm,
    hasRegistrationMarks: true,
    hasQr: true,
    hasPageBarcode: true,
  };
}

/** The issue pages of ten rows each (at least one) and the close page last. */
export function planSheetPages(rows: number, formVersion: string = CURRENT_FORM_VERSION): SheetPage[] {
  const perPage = SheetLayout.rowsPerPage;
  const issuePages = Math.max(1, Math.ceil(Math.max(rows, 1) / perPage));
  const total = issuePages + 1;
  const pages: SheetPage[] = [];
  for (let a = 0; a < issuePages; a++) {
    pages.push(page('issue', a + 1, total, a * perPage + 1, rows === 0 ? 0 : Math.min(rows, (a + 1) * perPage), formVersion));
  }
  pages.push(page('close', total, total, 0, 0, formVersion));
  return pages;
}

/** The pages to print: the stored plan, completed with a close page when an older sheet lacks one. */
export function printedPages(sheet: Pick<WeeklySheet, 'pages' | 'identity'>): SheetPage[] {
  const stored = sheet.pages ?? [];
  if (stored.some((p) => p.kind === 'close')) return stored;
  const total = stored.length + 1;
  const formVersion = sheet.identity.formVersion;
  return [
    ...stored.map((p, index) => ({ ...p, kind: 'issue' as const, pageNumber: index + 1, totalPages: total })),
    page('close', total, total, 0, 0, formVersion),
  ];
}

export function createWeeklySheet(
  id: string,
  businessCode: string,
  tankCode: string,
  tankEntityId: string,
  tankAccountId: string,
  isoWeek: string,
  plannedRows: number = SheetLayout.issuePages * SheetLayout.rowsPerPage,
  createdAt: string = new Date().toISOString(),
): WeeklySheet {
  if (plannedRows % SheetLayout.rowsPerPage !== 0) throw new Error(PARTIAL_PAGE_MESSAGE);
  if (Math.ceil(plannedRows / SheetLayout.rowsPerPage) > SheetLayout.maxIssuePages) throw new Error(TOO_MANY_PAGES_MESSAGE);
  const range = isoWeekRange(isoWeek);
  return {
    id,
    identity: { sheetId: sheetIdOf(businessCode, tankCode, isoWeek), businessCode, tankCode, isoWeek, formVersion: CURRENT_FORM_VERSION },
    tankEntityId,
    tankAccountId,
    weekStart: range.weekStart,
    weekEnd: range.weekEnd,
    status: 'Generated',
    pages: planSheetPages(plannedRows, CURRENT_FORM_VERSION),
    closeBlock: { mode: 'dip_only', physicalClosingLitres: null, dipAt: null, foremanSignaturePresent: false },
    createdAt,
    updatedAt: createdAt,
  };
}

export const COMPACT_QR_VERSIONS = ['v3'];

function cleanQrValue(text: string): string {
  return text.replace(/[\r\n|]+/g, ' ').trim().slice(0, 120);
}

/** The text of a page's QR code: three lines for the compact forms, seven for the others; no litre values. */
export function pageQrText(
  sheetId: string,
  pageNumber: number,
  totalPages: number,
  formVersion: string,
  businessName: string,
  tankLabel: string,
  isoWeek: string,
  weekStart: string,
  weekEnd: string,
): string {
  const identity = pageIdentityText(sheetId, pageNumber);
  const pageLine = `page=${pageNumber}/${totalPages}`;
  if (COMPACT_QR_VERSIONS.includes(formVersion.toLowerCase())) return [identity, `LVFR|${formVersion}`, pageLine].join('\n');
  return [
    identity,
    `LVFR|${formVersion}`,
    `company=${cleanQrValue(businessName)}`,
    `tank=${cleanQrValue(tankLabel)}`,
    `week=${isoWeek}`,
    `dates=${weekStart}/${weekEnd}`,
    pageLine,
  ].join('\n');
}

export const SHEET_MOVES: Record<SheetStatus, readonly SheetStatus[]> = {
  Generated: ['Printed', 'Missing', 'Replaced'],
  Printed: ['InField', 'Missing', 'Replaced'],
  InField: ['Returned', 'Missing'],
  Returned: ['Scanned', 'Imported', 'Replaced'],
  Scanned: ['OcrReview', 'Imported', 'Returned', 'Replaced'],
  OcrReview: ['Imported', 'Returned', 'Replaced'],
  Imported: ['Posted', 'Returned', 'Replaced'],
  Posted: ['Reviewed'],
  Reviewed: ['Locked'],
  Locked: [],
  Missing: ['Generated', 'Replaced'],
  Replaced: [],
};

export const POSTED_STATUSES: readonly SheetStatus[] = ['Posted', 'Reviewed', 'Locked'];

export function isSheetOpenForCapture(status: SheetStatus): boolean {
  return !POSTED_STATUSES.includes(status) && status !== 'Missing' && status !== 'Replaced';
}

function reachable(from: SheetStatus, to: SheetStatus): boolean {
  const seen = new Set<SheetStatus>([from]);
  const queue: SheetStatus[] = [from];
  while (queue.length > 0) {
    const state = queue.shift() as SheetStatus;
    if (state === to) return true;
    for (const next of SHEET_MOVES[state] ?? []) {
      if (!seen.has(next)) {
        seen.add(next);
        queue.push(next);
      }
    }
  }
  return false;
}

export type SheetMove = { ok: true; status: SheetStatus } | { ok: false; message: string };

const TOWARD_OCR_REVIEW: readonly SheetStatus[] = ['Generated', 'Printed', 'InField', 'Returned', 'Scanned', 'OcrReview'];
const TOWARD_POSTED: readonly SheetStatus[] = ['Generated', 'Printed', 'InField', 'Returned', 'Scanned', 'OcrReview', 'Imported', 'Posted'];

/** One move of the table; "OcrReview" and "Posted" are goals reached through any number of moves. */
export function moveSheetStatus(from: SheetStatus, to: SheetStatus): SheetMove {
  const refused: SheetMove = { ok: false, message: `Cannot move sheet from ${from} to ${to}.` };
  if (to === 'OcrReview') {
    if (from === 'Imported') return { ok: true, status: 'Imported' };
    return TOWARD_OCR_REVIEW.includes(from) && reachable(from, to) ? { ok: true, status: to } : refused;
  }
  if (to === 'Posted') return TOWARD_POSTED.includes(from) && reachable(from, to) ? { ok: true, status: to } : refused;
  return (SHEET_MOVES[from] ?? []).includes(to) ? { ok: true, status: to } : refused;
}

type SheetLike = Pick<WeeklySheet, 'tankEntityId' | 'status' | 'createdAt'> & { identity: Pick<SheetIdentity, 'isoWeek'> };

/** The first sheet of the tank and week that is not "Replaced". */
export function findActiveSheet<S extends SheetLike>(sheets: readonly S[], tankEntityId: string, isoWeek: string): S | undefined {
  return sheets.find((s) => s.tankEntityId === tankEntityId && s.identity?.isoWeek === isoWeek && s.status !== 'Replaced');
}

/** Oldest first: every "Replaced" sheet and the first other sheet of each tank and week are kept. */
export function removeDuplicateSheets<S extends SheetLike>(sheets: readonly S[]): { sheets: S[]; removed: number } {
  const ordered = [...sheets].sort((a, b) => (a.createdAt < b.createdAt ? -1 : a.createdAt > b.createdAt ? 1 : 0));
  const seen = new Set<string>();
  const kept: S[] = [];
  for (const sheet of ordered) {
    if (sheet.status !== 'Replaced') {
      const key = `${sheet.tankEntityId}\u0000${sheet.identity?.isoWeek}`;
      if (seen.has(key)) continue;
      seen.add(key);
    }
    kept.push(sheet);
  }
  return { sheets: kept, removed: sheets.length - kept.length };
}

const NOT_OVERDUE: readonly SheetStatus[] = ['Posted', 'Reviewed', 'Locked', 'Replaced', 'Returned', 'Scanned', 'Imported'];

/** Whether the sheet is still out after its week ended, on the given "YYYY-MM-DD" day. */
export function isSheetOverdue(sheet: Pick<WeeklySheet, 'status' | 'weekEnd'>, today: string): boolean {
  return !NOT_OVERDUE.includes(sheet.status) && today > sheet.weekEnd;
}

/** The weeks from start to end in which at least one active tank has no sheet that counts. */
export function weeksWithoutSheet(doc: Pick<DieselDocument, 'tanks' | 'sheets'>, start: string, end: string): string[] {
  const tanks = doc.tanks.filter((t) => t?.active !== false).map((t) => String(t.id));
  if (tanks.length === 0) return [];
  const covered = new Set<string>();
  for (const raw of doc.sheets) {
    const sheet = raw as unknown as SheetLike;
    if (sheet?.status !== 'Replaced') covered.add(`${sheet?.tankEntityId}\u0000${sheet?.identity?.isoWeek}`);
  }
  return weeksBetween(start, end).filter((week) => tanks.some((tank) => !covered.has(`${tank}\u0000${week}`)));
}
