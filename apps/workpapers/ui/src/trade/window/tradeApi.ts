// The shapes of the trade window's command module (src/commands/tradeApi.ts)
// and the check that brings a paper in a reply to the current document form
// before a screen sees it.

import type { Inspected } from '../../paper/BackupRecovery';
import { unfinishedText } from '../../windowApi';
import { openTradePaper, type RetainedSource, type TradeKind, type TradePaper, type TrialBalanceLeadSource } from '../rules/document';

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

/** The paper a held source serves. */
export type PaperIdentity = Pick<TradePaper, 'kind' | 'client' | 'yearEnd'>;

export interface TradeApi {
  readonly available: boolean;
  context(): Promise<LaunchContext>;
  /** `keep` when the window keeps its own paper beside the saved one it reads. */
  load(kind: TradeKind, client: string, yearEnd: string, keep?: boolean): Promise<SavedTradePaper | null>;
  save(paper: TradePaper, token: string | null): Promise<SavedTradePaper>;
  /** The backup beside the saved paper, as it reads, with the tokens of both files. */
  recovery(kind: TradeKind, client: string, yearEnd: string): Promise<Inspected<TradePaper>>;
  /** Restores the inspected backup, bound to the two inspected tokens; answers the read-back paper. */
  restore(kind: TradeKind, client: string, yearEnd: string, currentToken: string | null, backupToken: string): Promise<SavedTradePaper>;
  adoptTb(kind: TradeKind, client: string, yearEnd: string): Promise<TrialBalanceLeadSource[]>;
  /** Null when the user cancelled the file dialog. */
  importAgeing(paper: PaperIdentity, options: ReaderOptions): Promise<RetainedSource | null>;
  compare(paper: PaperIdentity, request: { current: unknown; prior: unknown; options: unknown }): Promise<unknown>;
  sample(request: unknown): Promise<unknown>;
  /** The written path, or null when the user cancelled. */
  exportFile(name: string, bytes: Uint8Array): Promise<string | null>;
  revealFolder(path: string): Promise<void>;
  /** One file of the payments dialog: its name and bytes, or null when cancelled. */
  pickPayments(kind: TradeKind, client: string, yearEnd: string): Promise<{ name: string; bytes: Uint8Array } | null>;
}

export function checked(kind: TradeKind, client: string, yearEnd: string, answer: unknown): SavedTradePaper {
  const record = typeof answer === 'object' && answer !== null ? (answer as Record<string, unknown>) : {};
  const opened = openTradePaper(record.paper, kind, client, yearEnd);
  if (!opened.ok) throw new Error(opened.message);
  if (typeof record.token !== 'string') throw new Error(unfinishedText);
  return { paper: opened.paper, token: record.token };
}
