// The evidence a revenue paper sampled from a printed legacy ledger carries
// into its Excel working paper: the source proof and the whole paper as
// exact JSON text, and a readable copy of the proof, one row per posting.
// The export command reads all three back before it saves the workbook.
//
//   const refused = legacyEvidenceRefusal(paper, kind);
//   if (refused === null) addLegacySheets(book, paper);

import type { Workbook, Worksheet } from 'exceljs';

import type { StatementKindTexts } from '../kinds';
import type { Paper } from '../records';

export const legacyTag = 'ledvik.statementPaper.v3-legacy-alignment';
export const legacySourceSheet = '_ledvik_legacy_source';
export const legacyReadableSheet = 'Legacy Source Evidence';
export const legacyPaperSheet = '_ledvik_legacy_paper';
export const legacyCellLimit = 30000;
const excelCellBudget = 32767;

export const legacyTexts = {
  revenueOnly: 'Legacy source evidence currently supports Revenue only.',
  unsupported: 'Unsupported legacy source proof.',
  orientation: 'Legacy source proof lost its running orientation.',
  outside: 'Legacy source row is outside its account boundaries.',
  repeated: 'Legacy source proof repeats a physical row.',
  budget: 'Legacy readable evidence exceeds the Excel cell budget.',
  heading: 'Complete original source evidence; absent sides remain absent. Running orientation does not change posting sides.',
  absent: '(absent)',
} as const;

export const readableHeadings = [
  'Source row', 'Account code', 'Account name', 'Date', 'Reference', 'Description', 'Original debit', 'Original credit',
  'Displayed running', 'Running orientation', 'Both sides absent', 'Opening row', 'Closing row',
] as const;
const readableWidths = [12, 18, 30, 14, 22, 45, 22, 22, 22, 18, 18, 14, 14];

interface PostingProof {
  row: unknown;
  date: unknown;
  reference: unknown;
  description: unknown;
  debit: unknown;
  credit: unknown;
  displayedRunning: unknown;
  unchangedRunningContinuity: unknown;
}
interface BlockProof {
  openingRow: unknown;
  closingRow: unknown;
  accountCode: unknown;
  accountName: unknown;
  displayedRunningOrientation: unknown;
  postings: PostingProof[];
}
interface LegacyPopulation {
  version: unknown;
  sourcePath: unknown;
  sourceIdentity: { sourceDigest?: { hex?: unknown } };
  proof: { version: unknown; printedAmountColumns: unknown[]; physicalAmountColumns: unknown[]; blocks: BlockProof[] };
}

const asArray = <T>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);
const text = (value: unknown): string => (typeof value === 'string' ? value : value === null || value === undefined ? '' : String(value));

/** The population as the sheets read it; members that are missing read as empty. */
function population(paper: Pick<Paper, 'legacyAlignmentPopulation'>): LegacyPopulation {
  const value = (paper.legacyAlignmentPopulation ?? {}) as Record<string, unknown>;
  const proof = (value['proof'] ?? {}) as Record<string, unknown>;
  return {
    version: value['version'],
    sourcePath: value['sourcePath'],
    sourceIdentity: (value['sourceIdentity'] ?? {}) as LegacyPopulation['sourceIdentity'],
    proof: {
      version: proof['version'],
      printedAmountColumns: asArray(proof['printedAmountColumns']),
      physicalAmountColumns: asArray(proof['physicalAmountColumns']),
      blocks: asArray<Record<string, unknown>>(proof['blocks']).map((b) => ({
        openingRow: b['openingRow'],
        closingRow: b['closingRow'],
        accountCode: b['accountCode'],
        accountName: b['accountName'],
        displayedRunningOrientation: b['displayedRunningOrientation'],
        postings: asArray<PostingProof>(b['postings']),
      })),
    },
  };
}

/** The proof's own checks: versions, orientations, rows inside their blocks, no row twice. */
export function legacyProofRefusal(paper: Pick<Paper, 'legacyAlignmentPopulation'>): string | null {
  const p = population(paper);
  if (p.version !== 1 || p.proof.version !== 1) return legacyTexts.unsupported;
  for (const block of p.proof.blocks) {
    if (block.displayedRunningOrientation !== 1 && block.displayedRunningOrientation !== -1) return legacyTexts.orientation;
  }
  const seen = new Set<number>();
  for (const block of p.proof.blocks) {
    for (const posting of block.postings) {
      const row = posting.row;
      if (typeof row !== 'number' || !Number.isInteger(row) || typeof block.openingRow !== 'number' || typeof block.closingRow !== 'number' ||
        !(block.openingRow < row && row < block.closingRow)) {
        return legacyTexts.outside;
      }
    }
  }
  for (const block of p.proof.blocks) {
    for (const posting of block.postings) {
      const row = posting.row as number;
      if (seen.has(row)) return legacyTexts.repeated;
      seen.add(row);
    }
  }
  return null;
}

/** Why the paper's legacy evidence cannot go into a workbook, or null (also for a paper without any). */
export function legacyEvidenceRefusal(paper: Pick<Paper, 'legacyAlignmentPopulation'>, kind: Pick<StatementKindTexts, 'id'>): string | null {
  if (paper.legacyAlignmentPopulation === undefined) return null;
  if (kind.id !== 'revenue') return legacyTexts.revenueOnly;
  const refused = legacyProofRefusal(paper);
  if (refused !== null) return refused;
  const p = population(paper);
  const long = (value: unknown): boolean => text(value).length > excelCellBudget;
  if (long(p.sourcePath)) return legacyTexts.budget;
  for (const block of p.proof.blocks) {
    if (long(block.accountCode) || long(block.accountName)) return legacyTexts.budget;
    for (const posting of block.postings) {
      if ([posting.date, posting.reference, posting.description, posting.debit, posting.credit, posting.displayedRunning].some(long)) return legacyTexts.budget;
    }
  }
  return null;
}

/** Compact JSON with every UTF-16 unit from U+007F to U+FFFF written as \u and four lower-case hex digits. */
export function escapedJson(value: unknown): string {
  return JSON.stringify(value).replace(/[\u007f-\uffff]/g, (unit) => `\\u${unit.charCodeAt(0).toString(16).padStart(4, '0')}`);
}

/** The text cut into consecutive pieces of at most `limit` characters (at least one piece). */
export function chunkText(text: string, limit = legacyCellLimit): string[] {
  const pieces: string[] = [];
  for (let at = 0; at < text.length; at += limit) pieces.push(text.slice(at, at + limit));
  return pieces.length === 0 ? [''] : pieces;
}

/** Column index 0 as "A", 26 as "AA". */
export function columnLetters(index: number): string {
  let n = index + 1;
  let letters = '';
  while (n > 0) {
    const digit = (n - 1) % 26;
    letters = String.fromCharCode(65 + digit) + letters;
    n = Math.floor((n - 1) / 26);
  }
  return letters;
}

const joinedColumns = (columns: unknown[]): string => columns.map((c) => columnLetters(Number(c))).join(' / ');

function addJsonSheet(book: Workbook, name: string, value: unknown): Worksheet {
  const sheet = book.addWorksheet(name);
  sheet.getColumn(1).width = 90;
  // Literal text as it stands: the JSON pieces never pass the formula guard,
  // which would change them.
  sheet.getCell(1, 1).value = legacyTag;
  chunkText(escapedJson(value)).forEach((piece, i) => {
    sheet.getCell(i + 2, 1).value = piece;
  });
  return sheet;
}

/** One readable row per posting, block by block: the 13 texts under readableHeadings. */
export function readablePostingRows(paper: Pick<Paper, 'legacyAlignmentPopulation'>): string[][] {
  const rows: string[][] = [];
  for (const block of population(paper).proof.blocks) {
    for (const posting of block.postings) {
      rows.push([
        text(posting.row),
        text(block.accountCode),
        text(block.accountName),
        text(posting.date),
        text(posting.reference),
        text(posting.description),
        posting.debit === null || posting.debit === undefined ? legacyTexts.absent : text(posting.debit),
        posting.credit === null || posting.credit === undefined ? legacyTexts.absent : text(posting.credit),
        text(posting.displayedRunning),
        text(block.displayedRunningOrientation),
        posting.unchangedRunningContinuity === true ? 'Yes' : 'No',
        text(block.openingRow),
        text(block.closingRow),
      ]);
    }
  }
  return rows;
}

function addReadableSheet(book: Workbook, paper: Paper): void {
  const p = population(paper);
  const sheet = book.addWorksheet(legacyReadableSheet, { views: [{ state: 'frozen', ySplit: 6 }] });
  readableWidths.forEach((width, i) => {
    sheet.getColumn(i + 1).width = width;
  });
  const rows: string[][] = [
    [legacyTexts.heading],
    ['Original source', text(p.sourcePath)],
    ['SHA-256', text(p.sourceIdentity.sourceDigest?.hex)],
    ['Printed debit / credit / running columns', joinedColumns(p.proof.printedAmountColumns)],
    ['Physical debit / credit / running columns', joinedColumns(p.proof.physicalAmountColumns)],
    [...readableHeadings],
    ...readablePostingRows(paper),
  ];
  rows.forEach((texts, r) => {
    const row = sheet.getRow(r + 1);
    texts.forEach((value, c) => {
      const cell = row.getCell(c + 1);
      cell.value = value;
      cell.numFmt = '@';
      cell.alignment = { vertical: 'top', wrapText: true };
      if (r === 5) cell.font = { bold: true };
    });
  });
}

/** The three evidence sheets, after every other sheet: source proof, readable proof, the whole paper. */
export function addLegacySheets(book: Workbook, paper: Paper): void {
  addJsonSheet(book, legacySourceSheet, paper.legacyAlignmentPopulation);
  addReadableSheet(book, paper);
  addJsonSheet(book, legacyPaperSheet, paper);
}
