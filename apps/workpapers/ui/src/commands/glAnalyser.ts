// The GL analyser's command gateway: each screen action as its native
// command, with the window's client and year end. Outside the desktop
// program every call fails with "This step needs the installed Ledvik app.",
// unless the page carries preview data in `__LEDVIK_GL_DATA__`.

import { bytesArguments } from '@ledvik/ui-shared/bytes';
import { commandCaller } from '@ledvik/ui-shared/commands/call';
import { currentBridge, type LedvikBridge } from '@ledvik/ui-shared/commands';
import { callCommand, toCommandError } from '../commands';
import type { GlAnalyserApi, SearchResult } from '../gl_analyser/glApi';
import type { Trace } from '../gl_analyser/glTypes';

export const needsInstalledApp = 'This step needs the installed Ledvik app.';
const blankQueryNotice = 'Type an amount, a reference, words, an account or dates.';

interface PreviewData {
  mode?: string;
  error?: string;
  context?: unknown;
  opening?: { fingerprint?: string };
  transaction?: unknown;
  accounts?: unknown;
  traces?: unknown[];
  search?: unknown;
  account?: unknown;
  accountLarge?: { accountCode?: string };
  accountUnusual?: { accountCode?: string };
}

function previewData(): PreviewData | null {
  const data = (globalThis as { __LEDVIK_GL_DATA__?: PreviewData }).__LEDVIK_GL_DATA__;
  return data && typeof data === 'object' && data.opening ? data : null;
}

function previewApi(data: PreviewData): GlAnalyserApi {
  const failure = () => Promise.reject({ code: 'PREVIEW', message: data.error || 'The cleaned ledger could not be read.' });
  const pending = () => new Promise<never>(() => {});
  const answer = <T,>(value: unknown, stub?: () => Promise<T>): Promise<T> => {
    if (data.mode === 'loading') return pending();
    if (data.mode === 'error') return stub ? stub() : failure();
    return Promise.resolve(value as T);
  };
  const context = () => (data.mode === 'loading' ? pending() : Promise.resolve((data.context ?? {}) as never));
  return {
    toolContext: context,
    open: () => answer(data.opening),
    search: (_at, query) =>
      answer<SearchResult>(
        query.trim() === '' ? { notice: blankQueryNotice, total: 0, page: 1, pageSize: 50, hits: [] } : data.search,
      ),
    transaction: () => answer(data.transaction),
    accounts: () => answer(data.accounts),
    account: (_at, code) =>
      answer(
        data.accountLarge?.accountCode === code ? data.accountLarge : data.accountUnusual?.accountCode === code ? data.accountUnusual : data.account,
      ),
    traces: () => answer(data.traces ?? [], () => Promise.resolve([])),
    pin: (_at, postingId) => {
      const preparer = (data.context as { preparerName?: string } | undefined)?.preparerName ?? '';
      const made: Trace = { id: 'pin-1', postingId, note: '', pinnedAt: '', fingerprint: data.opening?.fingerprint ?? '', preparer };
      return answer((data.traces?.[0] as { trace?: Trace } | undefined)?.trace ?? made);
    },
    unpin: () => answer(undefined),
    exportWorkbook: () => answer('Pinned traces.xlsx'),
  };
}

/** The gateway over the bridge the page found, or over the preview data, or refusing every call. */
export function createGlAnalyserApi(bridge: LedvikBridge | undefined = currentBridge()): GlAnalyserApi {
  if (!bridge) {
    const data = previewData();
    if (data) return previewApi(data);
  }
  const caller = commandCaller(bridge);
  const call = async <T,>(name: Parameters<typeof callCommand>[1], keys: Record<string, unknown>): Promise<T> => {
    if (!bridge) throw { code: 'RUNTIME_UNAVAILABLE', message: needsInstalledApp };
    try {
      return await callCommand<T>(true, name, keys, caller);
    } catch (failure) {
      throw toCommandError(failure);
    }
  };
  return {
    toolContext: () => call('tool_context', {}),
    open: (at) => call('gl_analyser_open', { ...at }),
    search: (at, query, page, pageSize) => call('gl_analyser_search', { ...at, query, page, pageSize }),
    transaction: (at, postingId) => call('gl_analyser_transaction', { ...at, postingId }),
    accounts: (at) => call('gl_analyser_accounts', { ...at }),
    account: (at, accountCode) => call('gl_analyser_account', { ...at, accountCode }),
    traces: (at) => call('gl_analyser_traces', { ...at }),
    pin: (at, postingId, note, preparer) => call('gl_analyser_pin', { ...at, postingId, note, preparer }),
    unpin: async (at, id) => {
      await call('gl_analyser_unpin', { ...at, id });
    },
    exportWorkbook: (name, bytes) => call('balance_export', bytesArguments('bytes', bytes, { name })),
  };
}
