import { bytesArguments, markedBytesArgument } from '@ledvik/ui-shared/bytes';
import { describe, expect, it } from 'vitest';

import type { LedvikBridge } from '@ledvik/ui-shared/commands';
import type { Selection } from '@ledvik/ui-shared/measures';
import { createFilePaperApis } from './filePapers';
import { noTrialBalanceReason, withAccountTypes, type FilePaperTrialBalanceLine } from '../file_papers/shared/filePaperApi';
import { ledgerUnreadableNotice, noCodesNotice, notInLedgerNotice, notReadHereNotice, tieToLedger, type LedgerTieCalls } from '../file_papers/shared/ledgerTie';
import {
  importFailed,
  importReplacement,
  inspectFailed,
  noLinesReturned,
  noMappableSheet,
  noWorkbookChosen,
  pickAndInspect,
  sourcePanelText,
  trialBalanceLine,
} from '../file_papers/shared/trialBalanceReplace';

type Handler = (args: Record<string, unknown>) => unknown;

/** A bridge answering by command name and keeping every call. */
function fakeBridge(handlers: Record<string, Handler>) {
  const calls: { name: string; args: Record<string, unknown> }[] = [];
  const bridge: LedvikBridge = {
    invoke: async (name, args) => {
      const keys = (args ?? {}) as Record<string, unknown>;
      calls.push({ name, args: keys });
      const handler = handlers[name];
      if (!handler) throw `no ${name}`;
      return handler(keys);
    },
  };
  return { bridge, calls };
}

const line = (code: string, name: string, current: string, prior = '', accountType?: string): FilePaperTrialBalanceLine => ({
  accountCode: code,
  accountName: name,
  current,
  prior,
  comment: '',
  significant: false,
  ...(accountType === undefined ? {} : { accountType }),
});

describe('the adapters', () => {
  it('each kind calls its own commands and passes the text of a failure through', async () => {
    const { bridge, calls } = fakeBridge({
      cash_paper_open: () => ({ paper: null }),
      capital_paper_save: (args) => args.paper,
      borrowings_paper_open: () => {
        throw 'The saved borrowings and loans paper could not be read. It was left as it is.';
      },
      file_paper_save: () => {
        throw 'This is not an analytical review paper.';
      },
    });
    const apis = createFilePaperApis(() => bridge);
    expect(await apis.cashPaperApi.open()).toEqual({ paper: null });
    expect(await apis.capitalPaperApi.save({ kind: 'capital-and-reserves' })).toEqual({ kind: 'capital-and-reserves' });
    await expect(apis.borrowingsPaperApi.open()).rejects.toThrow('The saved borrowings and loans paper could not be read. It was left as it is.');
    await expect(apis.filePaperApi.save({ kind: 'cash-and-bank' })).rejects.toThrow('This is not an analytical review paper.');
    expect(calls.map((c) => c.name)).toEqual(['cash_paper_open', 'capital_paper_save', 'borrowings_paper_open', 'file_paper_save']);
    expect(calls[1]!.args).toEqual({ paper: { kind: 'capital-and-reserves' } });
  });

  it('the shared members send the arguments their commands take', async () => {
    const { bridge, calls } = fakeBridge({
      balance_export: () => null,
      import_selected_trial_balance: () => ({ lines: [] }),
      'plugin:dialog|open': () => '/papers/tb.xlsm',
    });
    const { filePaperApi } = createFilePaperApis(() => bridge);
    const workbook = new Uint8Array([80, 75, 3, 4]);
    await filePaperApi.exportFile('Acme Cash.xlsx', workbook);
    await filePaperApi.importSelectedTrialBalance('/papers/tb.xlsx', { sheetName: 'TB' }, '2026-02-28');
    expect(await filePaperApi.pickWorkbook()).toBe('/papers/tb.xlsm');
    // The workbook goes raw beside its name: the very bytes, marked.
    expect(calls[0]!.args).toEqual(bytesArguments('bytes', workbook, { name: 'Acme Cash.xlsx' }));
    expect(markedBytesArgument(calls[0]!.args)).toBe('bytes');
    expect((calls[0]!.args as { bytes: unknown }).bytes).toBe(workbook);
    expect(calls[1]!.args).toEqual({
      path: '/papers/tb.xlsx',
      performanceMateriality: '0',
      movementPercent: '10',
      movementOfPmPercent: '5',
      accountCodes: [],
      selection: { sheetName: 'TB' },
      yearEnd: '2026-02-28',
    });
    expect(calls[2]!.args).toMatchObject({ multiple: false, filters: [{ name: 'Workbook', extensions: ['xlsx', 'xlsm'] }] });
  });

  it('outside the desktop program nothing is sent and no workbook is picked', async () => {
    const { filePaperApi, cashPaperApi } = createFilePaperApis(() => undefined);
    expect(filePaperApi.desktop()).toBe(false);
    expect(await filePaperApi.pickWorkbook()).toBeNull();
    await expect(cashPaperApi.open()).rejects.toThrow('Open this paper from the Engagement Setup on a client.');
  });

  it('withAccountTypes keeps a line its own type and fills the rest from the map by exact code', () => {
    const lines = [line('ABC-1', 'Bank', '1', '', ' Cash '), line('8400', 'Petty', '1'), line('8410', 'Till', '1'), line('abc-1', 'x', '1')];
    const typed = withAccountTypes(lines, { 'ABC-1': 'Bank', '8400': ' Asset ', '8410': '  ' });
    expect(typed.map((l) => l.accountType)).toEqual([' Cash ', 'Asset', undefined, undefined]);
    expect(withAccountTypes(lines, undefined)).toEqual(lines);
  });

  it('readTrialBalance turns the lines into paper accounts; nothing available reads with its reason', async () => {
    let reply: unknown = {
      available: true,
      lines: [line('1100', '', ' 1500.00 ', ' '), line('06/1100', 'Bank', '-2', '5')],
      source: 'engagementTrialBalance',
      accountTypes: { '06/1100': 'Bank' },
    };
    const { bridge } = fakeBridge({ file_paper_trial_balance: () => reply });
    const { filePaperApi } = createFilePaperApis(() => bridge);
    expect(await filePaperApi.readTrialBalance()).toEqual({
      available: true,
      source: 'engagementTrialBalance',
      reason: '',
      accounts: [
        { id: 'imported:1:1100', code: '1100', name: '1100', sectionId: 'unsectioned', sectionName: 'Not yet in a section', current: '1500.00', prior: null },
        {
          id: 'imported:2:06/1100',
          code: '06/1100',
          name: 'Bank',
          sectionId: 'unsectioned',
          sectionName: 'Not yet in a section',
          current: '-2',
          prior: '5',
          accountType: 'Bank',
        },
      ],
    });

    reply = { available: true, lines: [], source: '' };
    expect(await filePaperApi.readTrialBalance()).toEqual({ available: false, accounts: [], source: 'missing', reason: noTrialBalanceReason });
    await expect(filePaperApi.adoptTrialBalance()).rejects.toThrow(noTrialBalanceReason);
    reply = { available: false, lines: [], source: '', reason: ' The trial balance on this client has no lines. ' };
    await expect(filePaperApi.adoptTrialBalance()).rejects.toThrow(/^The trial balance on this client has no lines\.$/);
  });
});

describe('the replace flow through the Planner reader', () => {
  const selection: Selection = {
    sourceFingerprint: 'a'.repeat(64),
    sheetName: 'TB',
    currentMeasureId: 'm',
    currentRole: 'closing',
    currentDate: '2026-02-28',
    periodStart: null,
    priorMeasureId: null,
    priorDate: null,
    scopeConfirmed: true,
  };
  const calls = (over: Partial<Record<string, (...args: never[]) => unknown>>) => {
    const stored: unknown[] = [];
    const api = {
      pickWorkbook: async () => '/papers/tb.xlsx',
      inspectTrialBalance: async () => ({ sourceFingerprint: 'x', sheets: [{ name: 'TB' }] }),
      importSelectedTrialBalance: async () => ({ lines: [] }),
      storeTrialBalance: async (packet: unknown) => void stored.push(packet),
      ...over,
    } as never;
    return { api, stored };
  };

  it.each([
    ['no choice', { pickWorkbook: async () => null }, noWorkbookChosen],
    ['no sheet', { inspectTrialBalance: async () => ({ sourceFingerprint: 'x', sheets: [] }) }, noMappableSheet],
    ['its own failure', { inspectTrialBalance: () => Promise.reject(new Error('Cannot inspect workbook: broken')) }, 'Cannot inspect workbook: broken'],
    ['a failure without text', { inspectTrialBalance: () => Promise.reject({}) }, inspectFailed],
  ])('inspecting: %s', async (_name, over, message) => {
    expect(await pickAndInspect(calls(over).api, '2026-02-28')).toEqual({ ok: false, message });
  });

  const lines = (n: number) => Array.from({ length: n }, (_, i) => ({ accountCode: `${i}`, accountName: '', current: '1', prior: '' }));

  it('100,001 lines are refused and nothing is stored; 100,000 are taken', async () => {
    const over = calls({ importSelectedTrialBalance: async () => ({ lines: lines(100001) }) });
    expect(await importReplacement(over.api, '/papers/tb.xlsx', selection, '2026-02-28')).toEqual({
      ok: false,
      message: 'That trial balance has 100001 lines. This paper does not take more than 100000.',
    });
    expect(over.stored).toEqual([]);
    const taken = calls({ importSelectedTrialBalance: async () => ({ lines: lines(100000) }) });
    const replaced = await importReplacement(taken.api, '/papers/tb.xlsx', selection, '2026-02-28');
    expect(replaced.ok && replaced.accounts.length).toBe(100000);
    expect(taken.stored).toHaveLength(1);
  });

  it('the lines are stored as the shared trial balance, then handed to the paper', async () => {
    const over = calls({
      importSelectedTrialBalance: async () => ({
        lines: [
          { accountCode: '8400', accountName: 'Bank', current: '10', prior: ' ' },
          { accountCode: '8410', accountName: '', current: '-5', prior: '4' },
        ],
      }),
    });
    const replaced = await importReplacement(over.api, '/papers/tb.xlsx', selection, '2026-02-28');
    expect(over.stored).toEqual([
      {
        schema: 'ledvik.trialBalance.v1',
        sourcePath: '/papers/tb.xlsx',
        sheetName: 'TB',
        skippedRows: [],
        sectionAccountCodes: [],
        lines: [
          { accountCode: '8400', accountName: 'Bank', balance: '10', priorBalance: null },
          { accountCode: '8410', accountName: null, balance: '-5', priorBalance: '4' },
        ],
      },
    ]);
    expect(replaced.ok && replaced.accounts.map((a) => [a.id, a.name, a.prior])).toEqual([
      ['imported:1:8400', 'Bank', null],
      ['imported:2:8410', '8410', '4'],
    ]);
  });

  it.each([
    ['no lines', { importSelectedTrialBalance: async () => ({ lines: [] }) }, noLinesReturned],
    ['a store refusal', { importSelectedTrialBalance: async () => ({ lines: lines(1) }), storeTrialBalance: () => Promise.reject(new Error('Locked.')) }, 'Locked.'],
    ['a failure without text', { importSelectedTrialBalance: () => Promise.reject(null) }, importFailed],
  ])('importing: %s', async (_name, over, message) => {
    expect(await importReplacement(calls(over).api, '/p.xlsx', selection, '2026-02-28')).toEqual({ ok: false, message });
  });

  it('the source panel shows the note, else the provenance', () => {
    expect(sourcePanelText(' Trial balance read from x. ', 'importedPlanner')).toBe('Trial balance read from x.');
    expect(sourcePanelText('', 'importedPlanner')).toBe('Read from the Planner trial-balance import on this paper.');
    expect(sourcePanelText(null, 'openingBalance')).toBe('Read from the opening-balance engine on this paper.');
    expect(sourcePanelText(undefined, 'missing')).toBe('No trial balance yet.');
    expect(sourcePanelText(null, null)).toBe('No trial balance yet.');
  });

  it.each([
    ['engagementTrialBalance', 'Trial balance: read from the trial balance already on this client.'],
    ['importedPlanner', 'Trial balance: read from the Planner trial-balance import on this paper.'],
    ['openingBalance', 'Trial balance: read from the opening-balance engine on this paper.'],
    [null, 'Trial balance: not yet imported.'],
    ['', 'Trial balance: not yet imported.'],
    ['missing', 'Trial balance: not yet imported.'],
  ])('the paper names its trial balance source: %s', (provenance, text) => {
    expect(trialBalanceLine(provenance)).toBe(text);
  });
});

describe('the ledger tie', () => {
  const tieCalls = (over: Partial<LedgerTieCalls> = {}): LedgerTieCalls & { asked: string[][]; accounts: string[] } => {
    const asked: string[][] = [];
    const accounts: string[] = [];
    return {
      asked,
      accounts,
      desktop: () => true,
      glAnalyserOpen: async () => ({ state: 'ready', notice: 'Open.', balanced: true }),
      reconcilePopulationToGl: async (_c, _y, codes) => {
        asked.push(codes);
        return { source: 'cleaned-gl', notice: '', balanced: null, accounts: [{ accountCode: '1100', accountName: 'Bank', ledgerMoved: '250.00' }] };
      },
      glAnalyserAccount: async (_c, _y, code) => {
        accounts.push(code);
        if (code !== '1100') throw new Error('not there');
        return { accountCode: '1100', accountName: 'Bank', lines: [{ postingId: 'p1', date: '2026-01-01', reference: 'R', description: 'D', debit: '250', credit: '', balance: '250' }] };
      },
      ...over,
    };
  };

  it('ties each code once, by itself and then by its trailing digits', async () => {
    const calls = tieCalls();
    const tie = await tieToLedger(calls, 'Acme', '2026-02-28', [' 06/1100 ', '061100', '', '9000']);
    expect(calls.asked).toEqual([['06/1100', '1100', '9000']]);
    expect(calls.accounts).toEqual(['06/1100', '1100', '9000']);
    expect(tie).toMatchObject({ source: 'cleaned-gl', notice: 'Open.', balanced: true });
    expect(tie.accounts.map((a) => [a.accountCode, a.found, a.ledgerMoved, a.notice, a.lines.length])).toEqual([
      ['1100', true, '250.00', '', 1],
      ['9000', false, null, notInLedgerNotice, 0],
    ]);
  });

  it('without codes, outside the desktop, a ledger not ready and any failure', async () => {
    expect(await tieToLedger(tieCalls(), 'Acme', '2026-02-28', [' '])).toEqual({ source: 'missing', notice: noCodesNotice, balanced: null, accounts: [] });
    const outside = await tieToLedger(tieCalls({ desktop: () => false }), 'Acme', '2026-02-28', ['1100']);
    expect(outside).toMatchObject({ source: 'unavailable', notice: notReadHereNotice, accounts: [{ accountCode: '1100', found: false, notice: notReadHereNotice }] });
    const notReady = await tieToLedger(
      tieCalls({ glAnalyserOpen: async () => ({ state: 'missing', notice: 'No cleaned ledger is saved.' }) }),
      'Acme',
      '2026-02-28',
      ['1100'],
    );
    expect(notReady).toMatchObject({ source: 'missing', notice: 'No cleaned ledger is saved.', balanced: null });
    const failed = await tieToLedger(tieCalls({ reconcilePopulationToGl: () => Promise.reject(new Error('x')) }), 'Acme', '2026-02-28', ['1100']);
    expect(failed).toMatchObject({ source: 'missing', notice: ledgerUnreadableNotice, accounts: [{ found: false, notice: ledgerUnreadableNotice }] });
  });
});
