// The trade window's command module: every native step the trade screens
// take goes through here, on the shared command caller. Papers in a reply
// are brought to the current document form before a screen sees them.

import { bytesArguments } from '@ledvik/ui-shared/bytes';
import { commandCaller, type CommandCaller } from '@ledvik/ui-shared/commands/call';
import { currentBridge, type LedvikBridge } from '@ledvik/ui-shared/commands';
import type { WorkpapersCommandTableName } from '../generated/commandTable';
import { forProgram, fromProgram, MalformedColumn, paperFromProgram } from './heldSources';
import { sentenceKeepingBridge } from './sentences';
import { isHeldMarker, type RetainedSource, type TrialBalanceLeadSource } from '../trade/rules/document';
import { checked, type TradeApi } from '../trade/window/tradeApi';
import { previewText, textOrNull, unfinishedText } from '../windowApi';

/** A payments pick answered in a shape other than a name and raw bytes. */
export const malformedPaymentsReply = 'The chosen payments file could not be read.';
/** An age analysis read but answered in a shape other than a source the program holds. */
export const malformedAgeingReply = 'The age analysis could not be read.';

/** What the program holds of a reading: its marker (a reading not held goes as it is, and is refused there). */
const heldReference = (source: unknown): unknown =>
  typeof source === 'object' && source !== null ? { bytes: (source as { bytes?: unknown }).bytes ?? null } : source;
const currencyOf = (options: unknown): string => {
  const scope = typeof options === 'object' && options !== null ? (options as { currentScope?: { currency?: unknown } }).currentScope : undefined;
  return typeof scope?.currency === 'string' ? scope.currency : '';
};
/** The value with the held sources' records read back, or the sentence for an answer that cannot be read. */
function readBack(value: unknown, sentence: string): unknown {
  try {
    return fromProgram(value);
  } catch (e) {
    if (e instanceof MalformedColumn) throw new Error(sentence);
    throw e;
  }
}
/** A load's or save's answer: its paper with each held source it refers to put in place, the records read back. */
function shown(answer: unknown): unknown {
  if (typeof answer !== 'object' || answer === null) return answer;
  const { paper, sources, ...rest } = answer as { paper?: unknown; sources?: unknown };
  try {
    return { ...rest, paper: paperFromProgram(paper, sources) };
  } catch (e) {
    if (e instanceof MalformedColumn) throw new Error(unfinishedText);
    throw e;
  }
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
    load: async (kind, client, yearEnd, keep = false) => {
      const answer = await call('trade_load', { kind, client, year: yearEnd, keep });
      return answer === null ? null : checked(kind, client, yearEnd, shown(answer));
    },
    save: async (paper, token) =>
      checked(
        paper.kind,
        paper.client,
        paper.yearEnd,
        // The held sources go as their markers; the program puts them back.
        shown(await call('trade_save', { kind: paper.kind, client: paper.client, year: paper.yearEnd, paper: forProgram(paper), token })),
      ),
    recovery: async (kind, client, yearEnd) => {
      const answer = await call<Record<string, unknown>>('trade_recovery', { kind, client, year: yearEnd });
      const backupToken = answer?.backupToken;
      const currentToken = answer?.currentToken;
      if (typeof backupToken !== 'string' || !(typeof currentToken === 'string' || currentToken === null)) throw new Error(unfinishedText);
      const { paper } = checked(kind, client, yearEnd, shown({ paper: answer.paper, sources: answer.sources, token: backupToken }));
      return { paper, backupToken, currentToken };
    },
    restore: async (kind, client, yearEnd, currentToken, backupToken) =>
      checked(kind, client, yearEnd, shown(await call('trade_restore', { kind, client, year: yearEnd, currentToken, backupToken }))),
    adoptTb: async (kind, client, yearEnd) => {
      const answer = await call('trade_adopt_tb', { kind, client, year: yearEnd });
      return Array.isArray(answer) ? (answer as TrialBalanceLeadSource[]) : [];
    },
    importAgeing: async (paper, options) => {
      const path = await open([{ name: 'Ageing analysis', extensions: ['xlsx', 'xls', 'csv', 'tsv', 'txt', 'prn'] }], 'Choose the age analysis');
      if (path === null) return null;
      // The program holds the file's bytes and the reading; its records arrive in columns.
      const answer = await call('trade_import_ageing', { kind: paper.kind, client: paper.client, year: paper.yearEnd, path, options });
      if (typeof answer !== 'object' || answer === null || !isHeldMarker((answer as { bytes?: unknown }).bytes)) throw new Error(malformedAgeingReply);
      return readBack(answer, malformedAgeingReply) as RetainedSource;
    },
    // Both readings go as the markers of the sources the program holds, with
    // the currency that stands for every one they lack (as the request has it).
    compare: (paper, request) =>
      call('trade_compare', { kind: paper.kind, client: paper.client, year: paper.yearEnd, current: heldReference(request.current), prior: heldReference(request.prior), options: request.options, currency: currencyOf(request.options) }),
    sample: (request) => call('trade_sample', { request }),
    exportFile: async (name, bytes) => {
      const written = await call('trade_export', bytesArguments('bytes', bytes, { name }));
      return typeof written === 'string' ? written : null;
    },
    revealFolder: async (path) => {
      await call('trade_reveal_folder', { path });
    },
    pickPayments: async (kind, client, yearEnd) => {
      // The chosen file's bytes arrive raw, as a Uint8Array.
      const answer = await call<{ name: unknown; bytes: unknown } | null>('trade_pick_payments', { kind, client, year: yearEnd });
      if (answer === null) return null;
      if (typeof answer.name !== 'string' || !(answer.bytes instanceof Uint8Array)) throw new Error(malformedPaymentsReply);
      return { name: answer.name, bytes: answer.bytes };
    },
  };
}
