import { describe, expect, it } from 'vitest';
import { bytesArguments, markedBytesArgument } from '@ledvik/ui-shared/commands';
import { unfinishedStep } from '@ledvik/ui-shared/failure';
import { bridgeMissingMessage, cellsOfGrid, commandBridge, nativeReadCells, rejectionError, saveExport, saveExportStatus } from './commandBridge';

describe('the command bridge', () => {
  it('is absent in a plain browser, refuses when the shell has no invoke, and passes native texts on as they stand', async () => {
    expect(commandBridge(undefined)).toBeNull();
    await expect(commandBridge({})!.call('loan_store_location', {})).rejects.toThrow(bridgeMissingMessage);
    const calls: [string, unknown][] = [];
    const bridge = commandBridge({
      invoke: async (name: string, args: unknown) => {
        calls.push([name, args]);
        if (name === 'open_external_url') throw 'Ledvik will only open the published SARS or FNB rate source.';
        return '/tmp/pack.xlsx';
      },
    })!;
    await expect(bridge.call('open_external_url', { url: 'x' })).rejects.toThrow(/^Ledvik will only open the published SARS or FNB rate source\.$/);
    const saved = await saveExport(new Uint8Array([1, 2]), 'pack.xlsx', 'application/octet-stream', bridge);
    expect(saved).toEqual({ kind: 'saved', path: '/tmp/pack.xlsx' });
    // The bytes go raw, marked for the bridge, beside the name.
    expect(calls[1]).toEqual(['save_export', bytesArguments('bytes', new Uint8Array([1, 2]), { suggestedName: 'pack.xlsx' })]);
    expect(markedBytesArgument(calls[1]![1])).toBe('bytes');
    expect(saveExportStatus(saved, 'pack.xlsx')).toBe('Saved: /tmp/pack.xlsx');
    expect(saveExportStatus({ kind: 'downloaded' }, 'pack.xlsx')).toBe('Downloaded pack.xlsx.');
    expect(saveExportStatus({ kind: 'cancelled' }, 'pack.xlsx')).toBeNull();
  });

  it.each([
    ['a native text as it stands', 'The loan book is locked.', 'The loan book is locked.'],
    ['an error by its message', new Error('Could not read the ledger.'), 'Could not read the ledger.'],
    ['a record by its message', { code: 'X', message: 'The rate table is empty.' }, 'The rate table is empty.'],
    ['a record with nothing readable', { code: 'X' }, unfinishedStep],
    ['an error with an empty message', new Error(''), unfinishedStep],
    ['nothing', undefined, unfinishedStep],
  ] as const)('words a rejection: %s', (_, rejection, message) => {
    expect(rejectionError(rejection).message).toBe(message);
  });

  it('a null reply or an aborted signal is a cancelled save', async () => {
    const bridge = commandBridge({ invoke: async () => null })!;
    expect(await saveExport(new Uint8Array([1]), 'a.pdf', 'application/pdf', bridge)).toEqual({ kind: 'cancelled' });
    const aborted = new AbortController();
    aborted.abort();
    expect(await saveExport(new Uint8Array([1]), 'a.pdf', 'application/pdf', bridge, aborted.signal)).toEqual({ kind: 'cancelled' });
  });

  it('hands the ledger reader the named sheet of a native grid, a CSV named by its file', async () => {
    const grid = {
      sheets: [
        { name: 'Cover', cells: [{ row: 1, column: 1, text: 'Acme', number: null }] },
        { name: 'GL 1234', cells: [{ row: 2, column: 3, text: '2024-03-31', number: 45382 }] },
      ],
    };
    expect(cellsOfGrid(grid, null, 'GL 1234')).toEqual({ sheetNames: ['Cover', 'GL 1234'], sheetName: 'GL 1234', cells: grid.sheets[1]!.cells });
    expect(cellsOfGrid(grid, null, null).sheetName).toBe('Cover');
    const asked: string[] = [];
    const read = nativeReadCells(commandBridge({
      invoke: async (name: string) => {
        asked.push(name);
        return { sheets: [{ name: '', cells: [] }] };
      },
    })!);
    expect((await read({ name: 'ledger 2026.CSV', bytes: new Uint8Array([65]) }, null)).sheetNames).toEqual(['ledger 2026']);
    await read({ name: 'ledger.XLS', bytes: new Uint8Array([65]) }, null);
    expect(asked).toEqual(['read_import_csv', 'read_import_workbook']);
  });
});
