import { bytesArguments, markedBytesArgument } from '@ledvik/ui-shared/bytes';
import type { LedvikBridge } from '@ledvik/ui-shared/commands';
import { describe, expect, it } from 'vitest';
import { createBalanceApi } from './balanceApi';
import { newTradePaper } from '../trade/rules/document';
import { createTradeApi, malformedAgeingReply, malformedPaymentsReply } from './tradeApi';

function recordingBridge(answer: (name: string) => unknown) {
  const sent: [string, Record<string, unknown>][] = [];
  const bridge: LedvikBridge = {
    invoke: async (name, args) => {
      sent.push([name, args as Record<string, unknown>]);
      return answer(name);
    },
  };
  return { bridge, sent };
}

describe('file bytes on the trade and balance commands', () => {
  it('sends the ledger and the exported papers raw, marked beside their other arguments', async () => {
    const { bridge, sent } = recordingBridge((name) => (name === 'read_paper_general_ledger' ? { postings: [] } : '/out/paper.xlsx'));
    const ledger = new Uint8Array([80, 75, 3, 4, 0, 255]);
    const paper = new Uint8Array([37, 80, 68, 70]);
    expect(await createBalanceApi(bridge).paperGl('2025-02-28', 'gl.xlsx', ledger)).toEqual([]);
    expect(await createBalanceApi(bridge).export('balance.pdf', paper)).toBe('/out/paper.xlsx');
    expect(await createTradeApi(bridge).exportFile('trade.pdf', paper)).toBe('/out/paper.xlsx');
    expect(sent).toEqual([
      ['read_paper_general_ledger', bytesArguments('bytes', ledger, { yearEnd: '2025-02-28', path: null, fileName: 'gl.xlsx' })],
      ['balance_export', bytesArguments('bytes', paper, { name: 'balance.pdf' })],
      ['trade_export', bytesArguments('bytes', paper, { name: 'trade.pdf' })],
    ]);
    for (const [, args] of sent) expect(markedBytesArgument(args)).toBe('bytes');
    expect(sent[0]![1].bytes).toBe(ledger);
    expect(sent[2]![1].bytes).toBe(paper);
  });

  it('takes the picked payments file as its name and raw bytes, null when cancelled, and refuses any other shape', async () => {
    const bytes = new Uint8Array([68, 97, 116, 101, 0, 255]);
    const picked = (reply: unknown) => createTradeApi(recordingBridge(() => reply).bridge).pickPayments('creditors', 'Acme', '2025-02-28');
    expect(await picked({ name: 'payments.csv', bytes })).toEqual({ name: 'payments.csv', bytes });
    expect(await picked(null)).toBeNull();
    for (const reply of [{ name: 'payments.csv', bytes: [...bytes] }, { name: 7, bytes }, { name: 'payments.csv' }]) {
      await expect(picked(reply)).rejects.toThrow(malformedPaymentsReply);
    }
  });

  it('reads the age analysis the program holds back from its columns, and refuses one that arrives with its bytes', async () => {
    const options = { sheet: '', thresholdDays: 90, dateOrder: '', reviewed: {} };
    const held = `held:${'d'.repeat(64)}`;
    const reading = { name: 'ageing.xlsx', sha256: 'a'.repeat(64), options };
    const imported = (reply: unknown) => {
      const recording = recordingBridge((name) => (name === 'plugin:dialog|open' ? '/in/ageing.xlsx' : reply));
      return { recording, read: createTradeApi(recording.bridge).importAgeing({ kind: 'debtors', client: 'Acme', yearEnd: '2025-02-28' }, options) };
    };
    const columns = { count: 1, column: { rows: { keys: [['id']], shape: { same: 0 }, columns: { id: { same: 'r1' } } } } };
    const { recording, read } = imported({ ...reading, bytes: held, report: { records: columns } });
    expect(await read).toEqual({ ...reading, bytes: held, report: { records: [{ id: 'r1' }] } });
    // The source is held for the paper it is imported into.
    expect(recording.sent[1]).toEqual(['trade_import_ageing', { kind: 'debtors', client: 'Acme', year: '2025-02-28', path: '/in/ageing.xlsx', options }]);
    for (const reply of [
      { ...reading, bytes: new Uint8Array([80, 75]), report: { records: [] } },
      { ...reading, bytes: 'UEsDBA==', report: { records: [] } },
      { ...reading, bytes: held, report: { records: { count: 2, column: { values: [] } } } },
    ]) {
      await expect(imported(reply).read).rejects.toThrow(malformedAgeingReply);
    }
  });

  it("asks for a comparison with the held readings' markers and the request's currency", async () => {
    const { bridge, sent } = recordingBridge(() => ({ schema_version: 1 }));
    const current = { name: 'now.csv', bytes: `held:${'a'.repeat(64)}`, sha256: 'a'.repeat(64), report: { currency: 'ZAR', records: [] } };
    const prior = { name: 'then.csv', bytes: `held:${'b'.repeat(64)}`, sha256: 'b'.repeat(64), report: { currency: 'ZAR', records: [] } };
    const options = { kind: 'debtors', currentScope: { currency: 'ZAR' } };
    expect(await createTradeApi(bridge).compare({ kind: 'debtors', client: 'Acme', yearEnd: '2025-02-28' }, { current, prior, options })).toEqual({ schema_version: 1 });
    expect(sent).toEqual([['trade_compare', { kind: 'debtors', client: 'Acme', year: '2025-02-28', current: { bytes: current.bytes }, prior: { bytes: prior.bytes }, options, currency: 'ZAR' }]]);
  });

  it('saves a paper with its held sources as their markers and reads the answer back', async () => {
    const held = `held:${'e'.repeat(64)}`;
    const paper = newTradePaper('debtors', 'Acme', '2025-02-28');
    const source = { name: 'a.csv', bytes: held, sha256: 'f'.repeat(64), options: {}, report: { records: [{ id: 'r1', kind: 'party_summary' as const, row: 2, buckets: {} }], issues: [], warnings: [] } };
    const answered = { ...paper, source: { ...source, report: { ...source.report, records: { count: 1, column: { values: [source.report.records[0]] } } } } };
    const { bridge, sent } = recordingBridge(() => ({ paper: answered, token: 't' }));
    const saved = await createTradeApi(bridge).save({ ...paper, source }, null);
    expect(saved).toEqual({ paper: { ...paper, source }, token: 't' });
    expect(sent[0]![1].paper).toEqual({ ...paper, source: { bytes: held } });
  });
});
