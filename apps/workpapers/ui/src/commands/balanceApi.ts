// The balance papers' command module: the engagements a paper can open on,
// one engagement's record, and the trial-balance pick and import. The trade
// window uses these same entries for its opening card and its lead card.
// Every entry calls one command through the shared command caller.

import { bytesArguments } from '@ledvik/ui-shared/bytes';
import { commandCaller, type CommandCaller } from '@ledvik/ui-shared/commands/call';
import { currentBridge, type LedvikBridge } from '@ledvik/ui-shared/commands';
import type { WorkpapersCommandTableName } from '../generated/commandTable';
import { sentenceKeepingBridge } from './sentences';
import {
  checkedBalancePaper,
  checkedInspection,
  engagementChoices,
  isObject,
  ledgerPostings,
  type BalanceApi,
} from '../balance/balanceApi/balanceApi';
import { textOrNull, type EngagementRecord } from '../windowApi';
import { ledgerUnreadableText, readLedgerTieResult } from '../paper/ledgerTie/ledgerTie';
import { buildMusRequest, musUnavailableText } from '../balance/rules/selection';

export function createBalanceApi(bridge: LedvikBridge | undefined = currentBridge()): BalanceApi {
  const caller: CommandCaller = commandCaller(sentenceKeepingBridge(bridge));
  const call = <T = unknown>(name: WorkpapersCommandTableName, args: Record<string, unknown> = {}) => caller<T>(name, args);
  return {
    available: bridge !== undefined,
    clients: async () => engagementChoices(await call('list_engagements')),
    engagement: async (client, yearEnd) => {
      const answer = await call('balance_context', { client, year: yearEnd });
      const engagement = isObject(answer) ? answer.engagement : null;
      return isObject(engagement) ? (engagement as EngagementRecord) : null;
    },
    pickTb: async (yearEnd) => {
      if (!bridge) return null;
      const chosen = await bridge.invoke('plugin:dialog|open', {
        title: 'Choose the trial balance',
        multiple: false,
        filters: [{ name: 'Trial balance', extensions: ['xlsx', 'xls'] }],
      });
      if (typeof chosen !== 'string') return null;
      const measures = await call('inspect_trial_balance_measures', { path: chosen, yearEnd });
      return { path: chosen, measures };
    },
    importTb: (path, selection, yearEnd) =>
      call('import_selected_trial_balance', {
        path,
        performanceMateriality: '0',
        movementPercent: '10',
        movementOfPmPercent: '10',
        accountCodes: [],
        selection,
        yearEnd,
      }),
    context: async () => {
      const answer = await call('balance_context');
      const record = isObject(answer) ? answer : {};
      return {
        client: textOrNull(record.client),
        yearEnd: textOrNull(record.yearEnd),
        engagement: isObject(record.engagement) ? (record.engagement as EngagementRecord) : null,
      };
    },
    createEngagement: async (engagement) => {
      const answer = await call('create_engagement', { engagement });
      return (isObject(answer) ? answer : engagement) as EngagementRecord;
    },
    load: async (kind, client, yearEnd) => {
      const answer = await call('balance_load', { kind, client, year: yearEnd });
      return answer === null ? null : checkedBalancePaper(kind, client, yearEnd, answer);
    },
    save: async (paper, token) =>
      checkedBalancePaper(paper.kind, paper.client, paper.yearEnd, await call('balance_save', { kind: paper.kind, client: paper.client, year: paper.yearEnd, paper, token })),
    export: async (name, bytes) => {
      const written = await call('balance_export', bytesArguments('bytes', bytes, { name }));
      return typeof written === 'string' ? written : null;
    },
    adoptTb: async (kind, client, yearEnd) => {
      const answer = await call('balance_adopt_tb', { kind, client, year: yearEnd });
      return Array.isArray(answer) ? answer : [];
    },
    cleanedGl: async (client, yearEnd) => {
      const answer = await call('read_cleaned_gl_text', { clientName: client, yearEnd });
      return typeof answer === 'string' ? answer : null;
    },
    paperGl: async (yearEnd, fileName, bytes) =>
      ledgerPostings(await call('read_paper_general_ledger', bytesArguments('bytes', bytes, { yearEnd, path: null, fileName }))),
    // The program has no such command today: the request fails and the page says where the Ledger Tidy is.
    openLedgerTidy: async (client, yearEnd) => {
      await caller('launch_ledger_tidy', { clientName: client, yearEnd });
    },
    reveal: async (path) => {
      await call('reveal_in_folder', { path });
    },
    recovery: async (kind, client, yearEnd) =>
      checkedInspection(kind, client, yearEnd, await call('balance_recovery', { kind, client, year: yearEnd })),
    restore: async (kind, client, yearEnd, currentToken, backupToken) =>
      checkedBalancePaper(kind, client, yearEnd, await call('balance_restore', { kind, client, year: yearEnd, currentToken, backupToken })),
    ledger: async (client, yearEnd, accountCodes) => {
      const answer = readLedgerTieResult(await call('reconcile_population_to_gl', { clientName: client, yearEnd, accountCodes: [...accountCodes] }));
      if (answer === null) throw new Error(ledgerUnreadableText);
      return answer;
    },
    sample: async (paper, directedIds) => {
      if (!bridge) throw new Error(musUnavailableText);
      const built = buildMusRequest(paper, directedIds);
      if (!built.ok) throw new Error(built.message);
      return call('trade_sample', { request: built.request });
    },
  };
}
