import { bytesArguments, markedBytesArgument } from '@ledvik/ui-shared/bytes';
import type { LedvikBridge } from '@ledvik/ui-shared/commands';
import { describe, expect, it } from 'vitest';
import { createBalanceApi } from './balanceApi';
import { createTradeApi, malformedPaymentsReply } from './tradeApi';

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
});
