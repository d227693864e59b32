// The trade window's command module: every native step the trade screens
// take goes through here, on the shared command caller. Papers in a reply
// are brought to the current document form before a screen sees them.

import { bytesArguments } from '@ledvik/ui-shared/bytes';
import { base64ToBytes, bytesToBase64 } from '@ledvik/ui-shared/bytes/base64';
import { commandCaller, type CommandCaller } from '@ledvik/ui-shared/commands/call';
import { currentBridge, type LedvikBridge } from '@ledvik/ui-shared/commands';
import type { WorkpapersCommandTableName } from '../generated/commandTable';
import { sentenceKeepingBridge } from './sentences';
import type { RetainedSource, TrialBalanceLeadSource } from '../trade/rules/document';
import { checked, type TradeApi } from '../trade/window/tradeApi';
import { previewText, textOrNull } from '../windowApi';

/** A payments pick answered in a shape other than a name and raw bytes. */
export const malformedPaymentsReply = 'The chosen payments file could not be read.';
/** An age analysis read but answered without its raw bytes. */
export const malformedAgeingReply = 'The age analysis could not be read.';

/** A retained reading's bytes as they go to a comparison (a reading the paper checked holds base64 text). */
function readingBytes(source: unknown): Uint8Array {
  const text = typeof source === 'object' && source !== null ? (source as { bytes?: unknown }).bytes : undefined;
  return (typeof text === 'string' ? base64ToBytes(text) : null) ?? new Uint8Array(0);
}
const withoutBytes = (source: unknown): unknown =>
  typeof source === 'object' && source !== null ? { ...source, bytes: null } : source;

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
      // The file's bytes arrive raw (a Uint8Array) and are kept as base64 text.
      const answer = await call<Omit<RetainedSource, 'bytes'> & { bytes: unknown }>('trade_import_ageing', { path, options });
      if (!(answer?.bytes instanceof Uint8Array)) throw new Error(malformedAgeingReply);
      return { ...answer, bytes: bytesToBase64(answer.bytes) };
    },
    compare: (request) => {
      // Both readings' bytes go raw, the current's first; the readings go without them.
      const current = readingBytes(request.current);
      const prior = readingBytes(request.prior);
      return call(
        'trade_compare',
        bytesArguments('sources', [current, prior], {
          current: withoutBytes(request.current),
          prior: withoutBytes(request.prior),
          options: request.options,
          currentLength: current.length,
        }),
      );
    },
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
