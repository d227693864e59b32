// What the trade and balance windows share of their command modules
// (src/commands/tradeApi.ts, src/commands/balanceApi.ts): the engagements a
// paper can open on, one engagement's record, the trial-balance pick and
// import the trade window's opening card and lead card use as well, and the
// failure words both windows show.

import { isProblem } from '@ledvik/ui-shared/failure';

export const previewText = 'This step needs the installed Ledvik app. A browser preview cannot read the files on this computer.';
export const unfinishedText = 'That step did not finish. Try it again.';

/** The program's words for a save a full disk stopped before the paper was replaced. */
export const diskFullText = 'The disk is full, so nothing was saved: the saved paper is as it was. Free some space on the disk, then save again.';

/** True when a failed save's words say it wrote nothing: its result is known, not uncertain. */
export const nothingWasSaved = (text: string): boolean => text === diskFullText;

/** The window's error text for any failure. */
export function failureText(failure: unknown): string {
  const message = isProblem(failure)
    ? failure.message
    : failure instanceof Error
      ? failure.message
      : typeof failure === 'string'
        ? failure
        : typeof failure === 'object' && failure !== null && typeof (failure as { message?: unknown }).message === 'string'
          ? ((failure as { message: string }).message)
          : '';
  if (isProblem(failure) && failure.code === 'RUNTIME_UNAVAILABLE') return previewText;
  if (/reading\s+['"]invoke['"]/i.test(message)) return previewText;
  return message.trim() === '' ? unfinishedText : message;
}

/** A saved engagement as the list names it. */
export interface EngagementChoice {
  clientName: string;
  yearEnd: string;
}

/** The engagement record's materiality, as far as a paper takes it. */
export interface EngagementRecord {
  clientName?: unknown;
  yearEnd?: unknown;
  materiality?: { overall?: unknown; performance?: unknown; [key: string]: unknown };
  [key: string]: unknown;
}

/** A picked trial-balance workbook and its measures, for the measure review. */
export interface PickedTrialBalance {
  path: string;
  measures: unknown;
}

/** The entries of the balance papers' command module the trade window uses too. */
export interface EngagementApi {
  readonly available: boolean;
  clients(): Promise<EngagementChoice[]>;
  engagement(client: string, yearEnd: string): Promise<EngagementRecord | null>;
  pickTb(yearEnd: string | null): Promise<PickedTrialBalance | null>;
  importTb(path: string, selection: unknown, yearEnd: string): Promise<unknown>;
}

export const textOrNull = (v: unknown): string | null => (typeof v === 'string' ? v : null);
