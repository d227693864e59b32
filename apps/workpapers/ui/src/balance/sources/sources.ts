// The two sources a balance paper is worked from: its closing trial balance
// (a retained reading of the engagement or a reviewed workbook import) and
// the general ledger of the year (the engagement's cleaned ledger or a file
// the user picks). Bringing them in at opening, the checks a reading passes
// before it becomes the paper's source, the ledger readings, and the words
// of the set-up step and of the header's source note. Nothing here writes to
// disk: the sources become part of the paper at its next save.

import { sha256Hex } from '@ledvik/ui-shared/loan-model/workbook';

import type { BalanceKind, BalancePaper, BalanceSource, PaperLedger } from '../rules/document';
import { archiveToHistory } from '../rules/working';
import {
  cleanedLedgerName, csvUnreadable, isLedgerWorkbook, ledgerHeadings, postingsGrid, readCleanedLedgerGrid, readLedgerText, strictUtf8,
  type LedgerGrid, type ReadLedgerWorkbook,
} from '../rules/ledgerGrid';
import type { Outcome } from '../rules/loan';
import { closingSelectionRefusal, reviewedClosingSourceProblem, reviewedImportSource, type SelectedTrialBalanceAnswer } from '../../paper/trialBalanceLines';
import { assetAmountDisplay } from '../../paper/ppe';

export const replacedReason = 'Trial balance replaced';
export const noCleanedLedgerProblem = 'There is no cleaned general ledger for this client yet.';
export const tooMessyText = 'This general ledger is too messy to read reliably. Clean it in the Ledger Tidy first, then come back.';
/** The start of every refusal that sends the user to the Ledger Tidy. */
export const tooMessyPrefix = 'This general ledger is too messy';
export const ledgerTooLarge = 'Use a general ledger smaller than 5 MiB.';
export const droppedTrialBalance = 'Use Import trial balance. That opens the file on this computer so the paper can read it.';
export const ledgerTidyMissing = 'The Ledger Tidy is not installed beside this paper. Open it from the launcher, clean this ledger, and come back.';
export { closingSelectionRefusal };

/** The largest text ledger the page reads: 5 MiB. */
export const ledgerTextLimit = 5_242_880;
export { cleanedLedgerName, csvUnreadable, ledgerHeadings, readCleanedLedgerGrid, type ReadLedgerWorkbook };

// ---- The trial balance -------------------------------------------------------------------

/**
 * The paper with `reading` as its trial-balance source: a reviewed closing
 * reading of the paper's year end whose lines pass the line check. A paper
 * that already had a source is archived first.
 */
export function setTrialBalanceSource(paper: BalancePaper, reading: unknown, at?: string): Outcome<BalancePaper> {
  const problem = reviewedClosingSourceProblem(reading, paper.yearEnd);
  if (problem !== null) return { ok: false, message: problem };
  const archived = paper.source !== null ? archiveToHistory(paper, replacedReason, at) : paper;
  return { ok: true, value: { ...archived, source: reading as BalanceSource } };
}

/** The source a reviewed workbook import gives: named by the path's last component, or "Trial balance". */
export function importedReading(path: string, answer: SelectedTrialBalanceAnswer): BalanceSource {
  const source = reviewedImportSource(path, answer);
  return { ...source, name: source.name === '' ? 'Trial balance' : source.name } as BalanceSource;
}

/** Why a confirmed measure selection cannot be imported on a balance paper, or null. */
export const selectionProblem = (selection: unknown): string | null =>
  typeof selection === 'object' && selection !== null && (selection as { currentRole?: unknown }).currentRole === 'closing' ? null : closingSelectionRefusal;

/** A retained reading's button: "Retained reading 2 · 14 accounts · first closing R 1,250.00". */
export function retainedReadingLabel(reading: unknown, index: number): string {
  const lines = isRecord(reading) && Array.isArray(reading.lines) ? reading.lines : [];
  const count = lines.length === 1 ? '1 account' : `${lines.length} accounts`;
  const first = isRecord(lines[0]) && typeof lines[0].current === 'string' ? lines[0].current : '';
  return `Retained reading ${index + 1} · ${count} · first closing ${assetAmountDisplay(first)}`;
}

// ---- The general ledger ------------------------------------------------------------------

const encoder = new TextEncoder();

async function ledgerOf(way: 'cleaned' | 'imported', fileName: string, rawText: string, bytes: Uint8Array, grid: LedgerGrid): Promise<PaperLedger> {
  return {
    label: way === 'cleaned' ? 'the cleaned general ledger' : 'the imported general ledger',
    origin: way === 'cleaned' ? 'engagement-gl' : 'reviewed-import',
    fileName,
    rawText,
    fingerprint: await sha256Hex(bytes),
    bytes: Array.from(bytes),
    grid,
  };
}

/** The engagement's cleaned ledger as the paper keeps it, or the sentence that refuses it. */
export async function cleanedLedger(text: string): Promise<Outcome<PaperLedger>> {
  const grid = readCleanedLedgerGrid(text);
  if (!grid.ok) return grid;
  return { ok: true, value: await ledgerOf('cleaned', cleanedLedgerName, text, encoder.encode(text), grid.value) };
}

/**
 * A general-ledger file the user picked, as the paper keeps it: a workbook
 * through the native reader, a text file read here (a cleaned-ledger
 * interchange file by its ".json" name, anything else as CSV).
 */
export async function importLedgerFile(file: { name: string; bytes: Uint8Array }, yearEnd: string, readWorkbook: ReadLedgerWorkbook): Promise<Outcome<PaperLedger>> {
  if (isLedgerWorkbook(file.name)) {
    let grid: LedgerGrid;
    try {
      grid = postingsGrid(file.name, await readWorkbook(yearEnd, file.name, file.bytes));
    } catch (failure) {
      const said = messageOf(failure);
      return { ok: false, message: said === '' ? tooMessyText : said };
    }
    return { ok: true, value: await ledgerOf('imported', file.name, '', file.bytes, grid) };
  }
  if (file.bytes.length > ledgerTextLimit) return { ok: false, message: ledgerTooLarge };
  const text = strictUtf8(file.bytes);
  if (!text.ok) return text;
  const grid = readLedgerText(file.name, text.value);
  if (!grid.ok) return grid;
  return { ok: true, value: await ledgerOf('imported', file.name, text.value, file.bytes, grid.value) };
}

function messageOf(failure: unknown): string {
  if (failure instanceof Error) return failure.message.trim();
  if (typeof failure === 'string') return failure.trim();
  if (isRecord(failure) && typeof failure.message === 'string') return failure.message.trim();
  return '';
}

/** What the step shows after asking for the Ledger Tidy failed: a failure that already says "not installed", else the sentence of where it is. */
export function ledgerTidyFailureText(failure: unknown): string {
  const said = messageOf(failure);
  return said.includes('not installed') ? said : ledgerTidyMissing;
}

// ---- Bringing the sources in at opening --------------------------------------------------

export interface SourcePort {
  adoptTb(kind: BalanceKind, client: string, yearEnd: string): Promise<unknown[]>;
  cleanedGl(client: string, yearEnd: string): Promise<string | null>;
}

export interface BroughtSources {
  paper: BalancePaper;
  /** The retained readings left for the user to choose from. */
  candidates: unknown[];
  /** Why the one retained reading could not become the source; empty when none. */
  sourceProblem: string;
  /** Why the cleaned ledger is not on the paper; empty when none. */
  ledgerProblem: string;
}

/**
 * The paper with what the engagement already holds: its one retained
 * closing reading when it has exactly one, and its cleaned ledger. A failure
 * of the retained-reading command fails the opening; a missing or refused
 * cleaned ledger is remembered for the set-up step.
 */
export async function bringInSources(paper: BalancePaper, port: SourcePort): Promise<BroughtSources> {
  let next = paper;
  let candidates: unknown[] = [];
  let sourceProblem = '';
  let ledgerProblem = '';
  if (next.source === null) {
    const readings = await port.adoptTb(next.kind, next.client, next.yearEnd);
    const set = readings.length === 1 ? setTrialBalanceSource(next, readings[0]) : null;
    if (set?.ok) next = set.value;
    else {
      candidates = readings;
      if (set !== null && !set.ok) sourceProblem = set.message;
    }
  }
  if (!next.ledger) {
    let text: string | null = null;
    try {
      text = await port.cleanedGl(next.client, next.yearEnd);
    } catch (failure) {
      ledgerProblem = messageOf(failure);
    }
    if (text === null) {
      if (ledgerProblem === '') ledgerProblem = noCleanedLedgerProblem;
    } else {
      const ledger = await cleanedLedger(text);
      if (ledger.ok) next = { ...next, ledger: ledger.value };
      else ledgerProblem = ledger.message;
    }
  }
  return { paper: next, candidates, sourceProblem, ledgerProblem };
}

/** Whether the paper can be worked: a source, and a ledger or any saved state. */
export function sourcesInPlace(paper: BalancePaper, token: string | null): boolean {
  return paper.source !== null && (!!paper.ledger || token !== null || paper.accounts.length > 0 || paper.items.length > 0);
}

// ---- Words --------------------------------------------------------------------------------

export function setupHeading(kind: BalanceKind): string {
  const what = kind === 'prepayments' ? 'prepayments' : kind === 'financial-liabilities' ? 'borrowings' : 'loans';
  return `To test ${what} we need this client's trial balance and general ledger.`;
}

/** The header's note of what the paper uses; null while it has no trial balance. */
export function sourceNote(paper: BalancePaper): string | null {
  if (paper.source === null) return null;
  const tb = paper.source.origin === 'engagement-tb' ? 'the engagement trial balance' : 'the imported trial balance';
  if (!paper.ledger) return `Using ${tb}. The general ledger is not on this paper yet.`;
  const gl = paper.ledger.origin === 'engagement-gl' ? 'the cleaned general ledger' : 'the imported general ledger';
  return `Using ${tb} and ${gl}.`;
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
