// A quick look at a dropped register before it is scanned: which sheets it
// has, how large each sheet's stored XML is and about how many rows it holds,
// which sheets look like the asset master and which are notes, movement
// ledgers, summaries or bloated sheets, whether the user must choose sheets,
// whether the large-workbook mode applies, and whether scanning is refused.
// The reading command measures the file; nothing here opens the package.

import type { WorkbookGrid } from '../records';
import { isPostingLedger, matchRoles } from './roles';
import { columnGuidesOfSheets, findHeaderRow, gridOfSheet, headerTexts, type AnswerSheet, type ColumnGuide } from './headers';
import {
  hasNotesWord,
  hasOldWord,
  isAmbiguousClassName,
  isDepreciationName,
  isGenericName,
  isMovementName,
  isNotesName,
  isSummaryName,
  isTaxName,
  sheetNameClass,
  sheetYear,
} from './sheetNames';

/** The facts of the file the reading command gives beside the cells. */
export type { WorkbookFacts } from '../records';

/** The reading command's answer: the sheets not left out, cut to the row limit, and the facts. */
export type WorkbookReading = WorkbookGrid;

export interface ReadRequest {
  leaveOut: readonly string[];
  rowLimit: number | null;
}

/** Asks the reading command; a refusal is its sentence. */
export type ReadWorkbook = (request: ReadRequest) => Promise<{ ok: true; reading: WorkbookReading } | { ok: false; message: string }>;

export type SheetClassification = 'bloated' | 'movement_register' | 'notes_metadata' | 'depreciation_summary' | 'tax_reconciliation' | 'summary' | 'asset_register' | 'unknown';
export type Confidence = 'high' | 'medium' | 'low';
export type DefaultAction = 'include' | 'review' | 'exclude';

export interface SheetProfile {
  sheetName: string;
  sheetPath: string;
  rowCount: number;
  estimatedDataRows: number;
  xmlUncompressedBytes: number;
  hasHeaderCandidate: boolean;
  isGenericName: boolean;
  isBloated: boolean;
  isHidden: boolean;
  classification: SheetClassification;
  classificationConfidence: Confidence;
  defaultAction: DefaultAction;
  isUnsafe: boolean;
  unsafeReason?: string;
  suggestedExclude: boolean;
}

export interface WorkbookPreflight {
  sourceWorkbook: string;
  sheetCount: number;
  estimatedRowCount: number;
  fileSizeBytes: number;
  totalXmlUncompressedBytes: number;
  sheetProfiles: SheetProfile[];
  warnings: string[];
  parseErrors: string[];
  requiresLargeWorkbookMode: boolean;
  requiresManualSelection: boolean;
  blockedBeforeScan: boolean;
  suggestedExcludedSheets: string[];
  blockReason?: string;
}

export const largeSheetCount = 15;
export const largeRowCount = 500;
export const bloatedSheetBytes = 2_000_000;
export const sharedStringsWarningBytes = 5_000_000;
export const totalXmlWarningBytes = 40_000_000;
export const sharedStringsBlockBytes = 2 * sharedStringsWarningBytes;
export const totalXmlBlockBytes = 2 * totalXmlWarningBytes;
export const headerProbeRows = 25;
const unsafeUnknownRows = 10_000;

export const rejectedNameMessage = 'Smart Import accepts Excel workbooks (.xlsx, .xlsm, or .xls).';
export const blockMessage = 'Workbook XML payload is too large for safe automatic scanning. Exclude noisy sheets or split the register before continuing.';

export const isAcceptedWorkbookName = (name: string): boolean => /\.(?:xlsx|xlsm|xls)$/i.test(name.trim());
export const isLegacyXlsName = (name: string): boolean => /\.xls$/i.test(name.trim());

const megabytes = (bytes: number): number => Math.round(bytes / 1024 / 1024);
const plural = (n: number): string => (n === 1 ? '' : 's');

type Probe = 'none' | 'posting' | 'candidate';

/** Whether the first rows of a sheet hold an asset-master header, a posting extract's, or neither. */
export function probeHeader(sheet: AnswerSheet | undefined): Probe {
  if (!sheet || sheet.cells.length === 0) return 'none';
  const grid = gridOfSheet(sheet);
  const index = findHeaderRow(grid);
  if (index < 0) return 'none';
  const headers = headerTexts(grid, index);
  if (isPostingLedger(headers)) return 'posting';
  const roles = matchRoles(headers);
  const named = roles.description !== undefined || roles.assetId !== undefined;
  const dated = roles.purchaseDate !== undefined || roles.accumulatedDepreciation !== undefined || roles.carryingAmount !== undefined;
  return named && roles.cost !== undefined && dated ? 'candidate' : 'none';
}

interface SheetFactsIn {
  name: string;
  path: string;
  rowCount: number;
  bytes: number;
  hidden: boolean;
  bloated: boolean;
  probe: Probe;
}

type Verdict = Pick<SheetProfile, 'classification' | 'classificationConfidence' | 'defaultAction' | 'isUnsafe' | 'unsafeReason' | 'suggestedExclude'>;

const verdict = (classification: SheetClassification, classificationConfidence: Confidence, defaultAction: DefaultAction, suggestedExclude: boolean, unsafeReason?: string): Verdict => ({
  classification,
  classificationConfidence,
  defaultAction,
  isUnsafe: unsafeReason !== undefined,
  ...(unsafeReason !== undefined ? { unsafeReason } : {}),
  suggestedExclude,
});

/** A sheet's kind, by the first matching rule. */
export function classifySheet(s: SheetFactsIn): Verdict {
  const name = s.name;
  const classNamed = sheetNameClass(name) !== undefined;
  if (s.bloated) return verdict('bloated', 'high', 'exclude', true, `Sheet XML is unusually large (${megabytes(s.bytes)} MB) and may crash or hang the Smart Import.`);
  if (s.probe === 'posting') return verdict('movement_register', 'high', 'exclude', true, 'FA posting / movement ledger — one posting per row, not an asset master. Ledvik keeps it out of the clean asset import.');
  if (isNotesName(name) || hasNotesWord(name)) return verdict('notes_metadata', 'high', 'exclude', true);
  if (isMovementName(name) || hasOldWord(name)) {
    return verdict('movement_register', 'high', 'exclude', true, 'Movement, journal or roll-forward sheet — shows additions, disposals, transfers or depreciation movements rather than one complete asset per row, so Ledvik keeps it out of the clean asset import.');
  }
  if (isDepreciationName(name)) return verdict('depreciation_summary', 'high', 'exclude', true);
  if (isTaxName(name)) return verdict('tax_reconciliation', 'medium', 'exclude', true);
  if (isSummaryName(name)) return verdict('summary', 'medium', 'exclude', true);
  if (s.probe === 'candidate') {
    if (classNamed || isAmbiguousClassName(name)) return verdict('asset_register', 'high', 'include', false);
    if (isGenericName(name)) return verdict('asset_register', 'medium', 'review', false);
    return verdict('asset_register', 'medium', 'include', false);
  }
  if (classNamed && s.rowCount > 0) return verdict('asset_register', 'low', 'review', false);
  return verdict('unknown', 'low', 'review', false, s.rowCount > unsafeUnknownRows ? 'Very large sheet with no asset headers detected.' : undefined);
}

function profiles(sheets: readonly SheetFactsIn[]): SheetProfile[] {
  const out = sheets.map((s): SheetProfile => {
    const v = classifySheet(s);
    const hidden = s.hidden ? { defaultAction: 'exclude' as const, suggestedExclude: true } : {};
    return {
      sheetName: s.name,
      sheetPath: s.path,
      rowCount: s.rowCount,
      estimatedDataRows: Math.max(s.rowCount - 1, 0),
      xmlUncompressedBytes: s.bytes,
      hasHeaderCandidate: s.probe === 'candidate',
      isGenericName: isGenericName(s.name),
      isBloated: s.bloated,
      isHidden: s.hidden,
      ...v,
      ...hidden,
    };
  });
  const years = out.map((p, i) => ({ i, year: sheetYear(p.sheetName) })).filter((y): y is { i: number; year: number } => y.year !== undefined);
  if (years.length >= 2) {
    const valid = years.filter((y) => y.year >= 1900 && y.year <= 2100);
    const latest = valid.reduce<{ i: number; year: number } | undefined>((best, y) => (!best || y.year > best.year ? y : best), undefined);
    for (const y of years) {
      if (y.i === latest?.i) continue;
      out[y.i] = { ...out[y.i]!, classification: 'summary', defaultAction: 'exclude', suggestedExclude: true };
    }
  }
  return out;
}

function exclusionWarning(names: readonly string[], ellipsis: boolean): string {
  const listed = names.slice(0, 8).join(', ') + (ellipsis && names.length > 8 ? '…' : '');
  return `Ledvik suggests excluding ${names.length} non-asset or noisy sheet${plural(names.length)} before scanning: ${listed}.`;
}

function failed(sourceWorkbook: string, fileSizeBytes: number, message: string): WorkbookPreflight {
  return {
    sourceWorkbook,
    sheetCount: 0,
    estimatedRowCount: 0,
    fileSizeBytes,
    totalXmlUncompressedBytes: 0,
    sheetProfiles: [],
    warnings: [],
    parseErrors: [message],
    requiresLargeWorkbookMode: false,
    requiresManualSelection: false,
    blockedBeforeScan: true,
    suggestedExcludedSheets: [],
    blockReason: message,
  };
}

export interface PreflightInput {
  fileName: string;
  byteLength: number;
  fileSizeBytes?: number;
}

/** The preflight of a dropped file, from the reading command's first 25 rows of each sheet and its facts. */
export async function preflightWorkbook(input: PreflightInput, read: ReadWorkbook): Promise<WorkbookPreflight> {
  const fileSizeBytes = input.fileSizeBytes ?? input.byteLength;
  const name = input.fileName;
  if (!isAcceptedWorkbookName(name)) return failed(name, fileSizeBytes, rejectedNameMessage);
  const legacy = isLegacyXlsName(name);
  let answer: Awaited<ReturnType<ReadWorkbook>>;
  try {
    answer = await read({ leaveOut: [], rowLimit: headerProbeRows });
  } catch (e) {
    answer = { ok: false, message: e instanceof Error ? e.message : String(e ?? '') };
  }
  if (!answer.ok) {
    const fallback = legacy ? 'Could not read the .xls workbook.' : 'Could not read Excel workbook zip structure.';
    return failed(name, fileSizeBytes, answer.message.trim() || fallback);
  }
  const { facts, sheets } = answer.reading;
  const xls = facts.format === 'xls';
  const byName = new Map(sheets.map((s) => [s.name, s]));
  const sheetFacts = facts.sheets.map((f): SheetFactsIn => {
    const bloated = !xls && f.partBytes >= bloatedSheetBytes;
    const probed = xls || (!bloated && !isNotesName(f.name));
    return {
      name: f.name,
      path: xls ? f.name : f.part,
      rowCount: f.rowEstimate,
      bytes: xls ? 0 : f.partBytes,
      hidden: !xls && f.hidden,
      bloated,
      probe: probed ? probeHeader(byName.get(f.name)) : 'none',
    };
  });
  const sheetProfiles = profiles(sheetFacts);
  const estimatedRowCount = sheetProfiles.reduce((sum, p) => sum + p.rowCount, 0);
  const suggestedExcludedSheets = sheetProfiles.filter((p) => p.suggestedExclude).map((p) => p.sheetName);
  const warnings: string[] = [];
  const base = {
    sourceWorkbook: name,
    sheetCount: sheetProfiles.length,
    estimatedRowCount,
    fileSizeBytes,
    totalXmlUncompressedBytes: xls ? 0 : facts.xmlBytes,
    sheetProfiles,
    warnings,
    parseErrors: [],
    suggestedExcludedSheets,
  };
  if (xls) {
    if (suggestedExcludedSheets.length > 0) warnings.push(exclusionWarning(suggestedExcludedSheets, false));
    return { ...base, requiresLargeWorkbookMode: estimatedRowCount > largeRowCount, requiresManualSelection: suggestedExcludedSheets.length > 0, blockedBeforeScan: false };
  }
  if (facts.sharedStringsBytes >= sharedStringsWarningBytes) {
    warnings.push(`Shared strings XML is very large (${megabytes(facts.sharedStringsBytes)} MB). The register may be bloated or contain heavy text history.`);
  }
  if (facts.xmlBytes >= totalXmlWarningBytes) warnings.push(`Workbook XML payload is very large (~${megabytes(facts.xmlBytes)} MB). Review sheet inclusion before scanning.`);
  const large = sheetProfiles.length > largeSheetCount || estimatedRowCount > largeRowCount;
  if (large) {
    warnings.push(`This register is large (${sheetProfiles.length} sheets, ~${estimatedRowCount} rows). Processing may take a moment; review generic sheets before including them.`);
  }
  if (suggestedExcludedSheets.length > 0) warnings.push(exclusionWarning(suggestedExcludedSheets, true));
  const unsafe = sheetProfiles.filter((p) => p.isUnsafe).length;
  if (unsafe > 0) warnings.push(`${unsafe} sheet${plural(unsafe)} flagged as unsafe/bloated and should be reviewed before scan.`);
  const blocked = facts.sharedStringsBytes >= sharedStringsBlockBytes || facts.xmlBytes >= totalXmlBlockBytes;
  if (blocked) warnings.unshift(blockMessage);
  return {
    ...base,
    requiresLargeWorkbookMode: large,
    requiresManualSelection: large || unsafe > 0 || sheetProfiles.some((p) => p.defaultAction === 'review') || suggestedExcludedSheets.length > 0,
    blockedBeforeScan: blocked,
    ...(blocked ? { blockReason: blockMessage } : {}),
  };
}

/** What the upload screen shows of a blocked preflight. */
export const blockedText = (preflight: WorkbookPreflight): string => preflight.blockReason ?? 'Workbook blocked by safe preflight.';

export interface ColumnGuidesRequest {
  fileName: string;
  excludedSheets: readonly string[];
  /** In large-workbook mode only the first 25 rows of each sheet are read. */
  largeWorkbook: boolean;
  takeOnDate?: string;
}

/** The column-check guides of the sheets not excluded, or why they could not be read. */
export async function buildColumnGuides(request: ColumnGuidesRequest, read: ReadWorkbook): Promise<{ guides: ColumnGuide[]; parseErrors: string[]; fileName: string }> {
  const fileName = request.fileName;
  if (!isAcceptedWorkbookName(fileName)) return { guides: [], parseErrors: [rejectedNameMessage], fileName };
  let answer: Awaited<ReturnType<ReadWorkbook>>;
  try {
    answer = await read({ leaveOut: [...request.excludedSheets], rowLimit: request.largeWorkbook ? headerProbeRows : null });
  } catch (e) {
    answer = { ok: false, message: e instanceof Error ? e.message : String(e ?? '') };
  }
  if (!answer.ok) return { guides: [], parseErrors: [answer.message.trim() || 'Could not read Excel workbook.'], fileName };
  return { guides: columnGuidesOfSheets(answer.reading.sheets, request.takeOnDate), parseErrors: [], fileName };
}
