// The steps of replacing a file paper's trial balance through the Planner
// trial-balance reader: pick a workbook, inspect it, and, once the user has
// confirmed the reading, import its lines, store them as the engagement's
// shared trial balance and hand them to the paper as accounts. Each step
// answers what to do next or the sentence to show; nothing reaches the paper
// until every step has succeeded.

import type { Inspection, Selection } from '@ledvik/ui-shared/measures';
import { failureText, toPaperAccounts, type FilePaperAccount, type SharedFilePaperApi, type TrialBalancePacket } from './filePaperApi';

export const replaceIntro =
  'Map the trial balance with the Planner reader used on the statement papers. If that reader cannot inspect the file, the opening-balance engine below is the fallback.';
export const noWorkbookChosen = 'No workbook was chosen. The Planner trial-balance reader did not run.';
export const noMappableSheet = 'The Planner trial-balance reader found no sheet it can map. Use the opening-balance engine below.';
export const inspectFailed =
  'The Planner trial-balance reader could not inspect that workbook. Use the opening-balance engine below.';
export const noLinesReturned = 'The Planner trial-balance reader returned no lines. Use the opening-balance engine below.';
export const importFailed = 'The Planner trial-balance import failed. Use the opening-balance engine below.';

/** The most lines a file paper takes from the reader. */
export const replaceLineLimit = 100000;

export const tooManyLines = (n: number): string =>
  `That trial balance has ${n} lines. This paper does not take more than ${replaceLineLimit}.`;

type ReplaceCalls = Pick<SharedFilePaperApi, 'pickWorkbook' | 'inspectTrialBalance' | 'importSelectedTrialBalance' | 'storeTrialBalance'>;

export type Inspected = { ok: true; path: string; inspection: Inspection } | { ok: false; message: string };

/** Steps 1 and 2: the chosen workbook inspected for the paper's year end. */
export async function pickAndInspect(api: ReplaceCalls, yearEnd: string): Promise<Inspected> {
  let path: string | null;
  try {
    path = await api.pickWorkbook();
  } catch (failure) {
    return { ok: false, message: failureText(failure, noWorkbookChosen) };
  }
  if (path === null || path === '') return { ok: false, message: noWorkbookChosen };
  let inspection: Inspection;
  try {
    inspection = (await api.inspectTrialBalance(path, yearEnd)) as Inspection;
  } catch (failure) {
    return { ok: false, message: failureText(failure, inspectFailed) };
  }
  if (!inspection || !Array.isArray(inspection.sheets) || inspection.sheets.length === 0) {
    return { ok: false, message: noMappableSheet };
  }
  return { ok: true, path, inspection };
}

interface ImportedLine {
  accountCode: string;
  accountName?: string | null;
  current: string;
  prior?: string | null;
  accountType?: string;
}

export type Replaced = { ok: true; accounts: FilePaperAccount[]; packet: TrialBalancePacket } | { ok: false; message: string };

/** The packet the replacement stores: every line with its name (or null) and its prior (or null when blank). */
export function replacementPacket(path: string, sheetName: string, lines: readonly ImportedLine[]): TrialBalancePacket {
  return {
    schema: 'ledvik.trialBalance.v1',
    sourcePath: path,
    sheetName,
    skippedRows: [],
    sectionAccountCodes: [],
    lines: lines.map((line) => {
      const name = line.accountName ?? '';
      const prior = (line.prior ?? '').trim();
      return {
        accountCode: line.accountCode,
        accountName: name === '' ? null : name,
        balance: line.current,
        priorBalance: prior === '' ? null : (line.prior as string),
      };
    }),
  };
}

/** Steps 4 to 6: the confirmed reading imported, stored as the shared trial balance and turned into accounts. */
export async function importReplacement(api: ReplaceCalls, path: string, selection: Selection, yearEnd: string): Promise<Replaced> {
  try {
    const answer = (await api.importSelectedTrialBalance(path, selection, yearEnd)) as { lines?: ImportedLine[] } | null;
    const lines = Array.isArray(answer?.lines) ? answer.lines : [];
    if (lines.length > replaceLineLimit) return { ok: false, message: tooManyLines(lines.length) };
    if (lines.length === 0) return { ok: false, message: noLinesReturned };
    const packet = replacementPacket(path, selection.sheetName, lines);
    await api.storeTrialBalance(packet);
    const accounts = toPaperAccounts(
      lines.map((line) => ({
        accountCode: line.accountCode,
        accountName: line.accountName ?? '',
        current: line.current,
        prior: line.prior ?? '',
        ...(line.accountType === undefined ? {} : { accountType: line.accountType }),
      })),
    );
    return { ok: true, accounts, packet };
  } catch (failure) {
    return { ok: false, message: failureText(failure, importFailed) };
  }
}

/** "Read from {wording}." by the paper's trial-balance provenance. */
export function provenanceWording(provenance: string | null | undefined): string {
  switch (provenance) {
    case 'engagementTrialBalance':
      return 'the trial balance already on this client';
    case 'importedPlanner':
      return 'the Planner trial-balance import on this paper';
    case 'openingBalance':
      return 'the opening-balance engine on this paper';
    default:
      return 'no trial balance yet';
  }
}

/** Whether the paper's trial balance has been read from anywhere yet. */
function hasTrialBalance(provenance: string | null | undefined): boolean {
  return provenance === 'engagementTrialBalance' || provenance === 'importedPlanner' || provenance === 'openingBalance';
}

/** The paper's sentence on where its trial balance came from, or that none has been imported. */
export function trialBalanceLine(provenance: string | null | undefined): string {
  return hasTrialBalance(provenance)
    ? `Trial balance: read from ${provenanceWording(provenance)}.`
    : 'Trial balance: not yet imported.';
}

/** The source panel's sentence: the shared state's note, else where the paper's trial balance was read from. */
export function sourcePanelText(note: string | null | undefined, provenance: string | null | undefined): string {
  const given = (note ?? '').trim();
  if (given !== '') return given;
  return hasTrialBalance(provenance) ? `Read from ${provenanceWording(provenance)}.` : 'No trial balance yet.';
}
