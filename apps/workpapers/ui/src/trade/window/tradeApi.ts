// The shapes of the trade window's command module (src/commands/tradeApi.ts),
// its failure words, and the check that brings a paper in a reply to the
// current document form before a screen sees it.

import { isProblem } from '@ledvik/ui-shared/failure';
import { openTradePaper, type RetainedSource, type TradeKind, type TradePaper, type TrialBalanceLeadSource } from '../rules/document';

export const previewText = 'This step needs the installed Ledvik app. A browser preview cannot read the files on this computer.';
export const unfinishedText = 'That step did not finish. Try it again.';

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

export interface SavedTradePaper {
  paper: TradePaper;
  token: string;
}

export interface LaunchContext {
  kind: string | null;
  client: string | null;
  yearEnd: string | null;
}

export interface ReaderOptions {
  sheet: string;
  thresholdDays: number;
  dateOrder: string;
  reviewed: Record<string, unknown>;
}

export interface TradeApi {
  readonly available: boolean;
  context(): Promise<LaunchContext>;
  load(kind: TradeKind, client: string, yearEnd: string): Promise<SavedTradePaper | null>;
  save(paper: TradePaper, token: string | null): Promise<SavedTradePaper>;
  adoptTb(kind: TradeKind, client: string, yearEnd: string): Promise<TrialBalanceLeadSource[]>;
  /** Null when the user cancelled the file dialog. */
  importAgeing(options: ReaderOptions): Promise<RetainedSource | null>;
  compare(request: { current: unknown; prior: unknown; options: unknown }): Promise<unknown>;
  sample(request: unknown): Promise<unknown>;
  /** The written path, or null when the user cancelled. */
  exportFile(name: string, bytes: Uint8Array): Promise<string | null>;
  revealFolder(path: string): Promise<void>;
  /** One file of the payments dialog: its name and bytes, or null when cancelled. */
  pickPayments(kind: TradeKind, client: string, yearEnd: string): Promise<{ name: string; bytes: Uint8Array } | null>;
}

export const textOrNull = (v: unknown): string | null => (typeof v === 'string' ? v : null);

export function checked(kind: TradeKind, client: string, yearEnd: string, answer: unknown): SavedTradePaper {
  const record = typeof answer === 'object' && answer !== null ? (answer as Record<string, unknown>) : {};
  const opened = openTradePaper(record.paper, kind, client, yearEnd);
  if (!opened.ok) throw new Error(opened.message);
  if (typeof record.token !== 'string') throw new Error(unfinishedText);
  return { paper: opened.paper, token: record.token };
}
