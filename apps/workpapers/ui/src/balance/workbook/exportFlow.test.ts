import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';

import { readyPaper } from '../rules/balanceFixture.test-support';
import type { BalancePaper } from '../rules/document';
import { tooLargeMessage } from './balanceWorkbook';
import { exportCancelledMessage, exportedMessage, saveAndExportWorkbook } from './exportFlow';

function host(answer: string | null, saveFails = false) {
  const calls: { name: string; bytes: Uint8Array }[] = [];
  const savedPaper = (p: BalancePaper): BalancePaper => ({ ...p, conclusion: 'as saved' });
  return {
    calls,
    save: async (p: BalancePaper) => (saveFails ? ({ ok: false, message: 'Save failed.' } as const) : ({ ok: true, value: { paper: savedPaper(p), token: 't' } } as const)),
    exportBytes: async (name: string, bytes: Uint8Array) => {
      calls.push({ name, bytes });
      return answer;
    },
  };
}

describe('save and export Excel', () => {
  it('builds the workbook from the paper as saved and names it by kind', async () => {
    const h = host('/out/loans-to-group-working-paper.xlsx');
    const outcome = await saveAndExportWorkbook(readyPaper(), null, h);
    expect(outcome).toMatchObject({ message: exportedMessage, path: '/out/loans-to-group-working-paper.xlsx', uncertainSave: false });
    expect(h.calls.map((c) => c.name)).toEqual(['loans-to-group-working-paper.xlsx']);
    const book = new ExcelJS.Workbook();
    const bytes = h.calls[0]!.bytes;
    await book.xlsx.load(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer);
    const record = book.getWorksheet('Complete record')!;
    const parts: string[] = [];
    for (let r = 4; r <= record.rowCount; r += 1) parts.push(JSON.parse(String(record.getRow(r).getCell(2).value)) as string);
    expect((JSON.parse(parts.join('')) as BalancePaper).conclusion).toBe('as saved');
  });

  it.each([
    ['a cancelled dialog', host(null), { message: exportCancelledMessage, path: null, uncertainSave: false }, 1],
    ['a failed save exports nothing', host('/x', true), { message: 'Save failed.', path: null, paper: null, uncertainSave: true }, 0],
  ])('%s', async (_case, h, expected, offered) => {
    expect(await saveAndExportWorkbook(readyPaper(), null, h)).toMatchObject(expected);
    expect(h.calls).toHaveLength(offered);
  });

  it('offers nothing when the paper is too large for the record sheet', async () => {
    const h = host('/x');
    const big = readyPaper();
    big.scope = 'x'.repeat(36 * 1_048_573);
    expect(await saveAndExportWorkbook(big, null, h)).toMatchObject({ message: tooLargeMessage, path: null, uncertainSave: false });
    expect(h.calls).toHaveLength(0);
  });
});
