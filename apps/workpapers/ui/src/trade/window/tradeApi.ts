// The trade window's command module: every native step the trade screens
// take goes through here, on the shared command caller. Papers in a reply
// are brought to the current document form before a screen sees them.

import { commandCaller, type CommandCaller } from '@ledvik/ui-shared/commands/call';
import { currentBridge, type LedvikBridge } from '@ledvik/ui-shared/commands';
import { isProblem } from '@ledvik/ui-shared/failure';
import type { WorkpapersCommandTableName } from '../../generated/commandTable';
import { sentenceKeepingBridge } from '../../commands/sentences';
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

const textOrNull = (v: unknown): string | null => (typeof v === 'string' ? v : null);

function checked(kind: TradeKind, client: string, yearEnd: string, answer: unknown): SavedTradePaper {
  const record = typeof answer === 'object' && answer !== null ? (answer as Record<string, unknown>) : {};
  const opened = openTradePaper(record.paper, kind, client, yearEnd);
  if (!opened.ok) throw new Error(opened.message);
  if (typeof record.token !== 'string') throw new Error(unfinishedText);
  return { paper: opened.paper, token: record.token };
}

export function createTradeApi(bridge: LedvikBridge | undefined = currentBridge()): TradeApi {
  const caller: CommandCaller = commandCaller(sentenceKeepingBridge(bridge));
  const call = <T = unknown>(name: WorkpapersCommandTableName, args: Record<string, unknown> = {}) => caller<T>(name, args);
  const open = async (filters: { name: string; extensions: string[] }[], title: string): Promise<string | null> => {
    if (!bridge) throw new Error(previewText);
    const chosen = await bridge.invoke('plugin:dialog|open', { title, multiple: false, filters });
    return typeof chosen === 'string' ? chosen : null;
  };
  return {
    available: bridge !== undefined,
    context: async () => {
      const answer = await call<Record<string, unknown>>('trade_kind');
      return { kind: textOrNull(answer?.kind), client: textOrNull(answer?.client), yearEnd: textOrNull(answer?.yearEnd) };
    },
    load: async (kind, client, yearEnd) => {
      const answer = await call('trade_load', { kind, client, year: yearEnd });
      return answer === null ? null : checked(kind, client, yearEnd, answer);
    },
    save: async (paper, token) =>
      checked(paper.kind, paper.client, paper.yearEnd, await call('trade_save', { kind: paper.kind, client: paper.client, year: paper.yearEnd, paper, token })),
    adoptTb: async (kind, client, yearEnd) => {
      const answer = await call('trade_adopt_tb', { kind, client, year: yearEnd });
      return Array.isArray(answer) ? (answer as TrialBalanceLeadSource[]) : [];
    },
    importAgeing: async (options) => {
      const path = await open([{ name: 'Ageing analysis', extensions: ['xlsx', 'xls', 'csv', 'tsv', 'txt', 'prn'] }], 'Choose the age analysis');
      if (path === null) return null;
      return call<RetainedSource>('trade_import_ageing', { path, options });
    },
    compare: (request) => call('trade_compare', request),
    sample: (request) => call('trade_sample', { request }),
    exportFile: async (name, bytes) => {
      const written = await call('trade_export', { name, bytes: Array.from(bytes) });
      return typeof written === 'string' ? written : null;
    },
    revealFolder: async (path) => {
      await call('trade_reveal_folder', { path });
    },
    pickPayments: async (kind, client, yearEnd) => {
      const answer = await call<{ name: string; bytes: number[] } | null>('trade_pick_payments', { kind, client, year: yearEnd });
      return answer === null ? null : { name: answer.name, bytes: Uint8Array.from(answer.bytes) };
    },
  };
}
