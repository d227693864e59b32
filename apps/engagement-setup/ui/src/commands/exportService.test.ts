import { bytesArguments, markedBytesArgument } from '@ledvik/ui-shared/bytes';
import { describe, expect, it } from 'vitest';
import type { SetupCommands } from '../commands';
import { EXPORT_NEEDS_DESKTOP } from '../export/exportService';
import { openingExportService } from './exportService';

describe('the export service', () => {
  const context = { root: '/r', clientName: 'Acme', yearEnd: '2025-02-28' };
  const commands = (answer: () => Promise<unknown>, calls: [string, Record<string, unknown>][] = []): SetupCommands => ({
    available: true,
    call: (name, args) => {
      calls.push([name, args as Record<string, unknown>]);
      return answer() as never;
    },
  });

  it('hands the bytes raw, marked beside the other arguments, and answers the path, null or the sentence', async () => {
    const calls: [string, Record<string, unknown>][] = [];
    const service = openingExportService(commands(() => Promise.resolve('/out/a.xlsx'), calls));
    const bytes = new Uint8Array([80, 75, 3, 4]);
    await expect(service.saveXlsx(context, 4, bytes, 'a.xlsx')).resolves.toBe('/out/a.xlsx');
    expect(calls).toEqual([
      ['export_opening_balance_working_paper', bytesArguments('bytes', bytes, { ...context, frozenRevision: 4, suggestedName: 'a.xlsx' })],
    ]);
    expect(markedBytesArgument(calls[0]![1])).toBe('bytes');
    expect(calls[0]![1].bytes).toBe(bytes);
    await expect(openingExportService(commands(() => Promise.resolve(null))).saveXlsx(context, 4, new Uint8Array(4), 'a.xlsx')).resolves.toBeNull();
    await expect(
      openingExportService(commands(() => Promise.reject(new Error('EXPORT_REVISION_STALE')))).saveXlsx(context, 4, new Uint8Array(4), 'a.xlsx'),
    ).rejects.toThrow('Another save changed this engagement. Reopen the saved paper before exporting.');
    const outside = openingExportService({ available: false, call: () => Promise.reject(new TypeError('no bridge')) });
    expect(outside.available).toBe(false);
    await expect(outside.saveXlsx(context, 4, new Uint8Array(4), 'a.xlsx')).rejects.toThrow(EXPORT_NEEDS_DESKTOP);
  });
});
