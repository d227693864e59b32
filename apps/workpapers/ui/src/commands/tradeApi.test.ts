import { bytesArguments, markedBytesArgument } from '@ledvik/ui-shared/bytes';
import type { LedvikBridge } from '@ledvik/ui-shared/commands';
import { describe, expect, it } from 'vitest';
import { createBalanceApi } from './balanceApi';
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

  it('keeps the age analysis that arrives raw as base64 text, and refuses one answered as a list of numbers', async () => {
    const bytes = new Uint8Array([80, 75, 3, 4, 0, 255]);
    const options = { sheet: '', thresholdDays: 90, dateOrder: '', reviewed: {} };
    const reading = { name: 'ageing.xlsx', sha256: 'a'.repeat(64), options, report: { records: [] } };
    const imported = (reply: unknown) => {
      const recording = recordingBridge((name) => (name === 'plugin:dialog|open' ? '/in/ageing.xlsx' : reply));
      return { recording, read: createTradeApi(recording.bridge).importAgeing(options) };
    };
    const { recording, read } = imported({ ...reading, bytes });
    expect(await read).toEqual({ ...reading, bytes: 'UEsDBAD/' });
    expect(recording.sent[1]).toEqual(['trade_import_ageing', { path: '/in/ageing.xlsx', options }]);
    await expect(imported({ ...reading, bytes: [...bytes] }).read).rejects.toThrow(malformedAgeingReply);
  });

  it('sends both readings of a comparison without their bytes, and the bytes raw, the current first', async () => {
    const { bridge, sent } = recordingBridge(() => ({ schema_version: 1 }));
    const current = { name: 'now.csv', bytes: 'aGk=', sha256: 'a'.repeat(64) };
    const prior = { name: 'then.csv', bytes: 'aGkh', sha256: 'b'.repeat(64) };
    expect(await createTradeApi(bridge).compare({ current, prior, options: { kind: 'debtors' } })).toEqual({ schema_version: 1 });
    const [name, args] = sent[0]!;
    expect(name).toBe('trade_compare');
    expect(markedBytesArgument(args)).toBe('sources');
    expect(args).toEqual(
      bytesArguments('sources', [new Uint8Array([104, 105]), new Uint8Array([104, 105, 33])], {
        current: { ...current, bytes: null },
        prior: { ...prior, bytes: null },
        options: { kind: 'debtors' },
        currentLength: 2,
      }),
    );
  });
});
