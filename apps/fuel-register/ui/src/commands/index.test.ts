import { describe, expect, it } from 'vitest';
import { markedBytesArgument } from '@ledvik/ui-shared/bytes';
import type { LedvikBridge } from '@ledvik/ui-shared/commands';
import { INVALID_NATIVE_PATH as INVALID_WORKBOOK_SAVE_PATH } from '../services/workbooks/evidenceWorkbook';
import { saveDocumentWorkbookBytesNative } from './index';

function bridgeAnswering(answer: () => Promise<unknown>) {
  const calls: Array<{ name: string; args: unknown }> = [];
  const bridge: LedvikBridge = {
    invoke: (name, args) => {
      calls.push({ name, args });
      return answer();
    },
  };
  return { bridge, calls };
}

describe('saveDocumentWorkbookBytesNative', () => {
  it('sends the bytes and the name to the workbook save and gives the saved path', async () => {
    const { bridge, calls } = bridgeAnswering(async () => '/home/user/Backups/B.xlsx');
    const saved = await saveDocumentWorkbookBytesNative(Uint8Array.from([80, 75, 3, 4, 255]), 'B.xlsx', bridge);
    expect(saved).toBe('/home/user/Backups/B.xlsx');
    expect(calls.map((c) => c.name)).toEqual(['export_diesel_evidence_workbook']);
    // The bytes go raw beside the name, never as a list of numbers.
    const args = calls[0]!.args as Record<string, unknown>;
    expect(markedBytesArgument(args)).toBe('bytes');
    expect([...(args.bytes as Uint8Array)]).toEqual([80, 75, 3, 4, 255]);
    expect(args.suggestedName).toBe('B.xlsx');
  });

  it('gives null for a cancelled dialog, refuses a reply that is no path and passes a refusal on', async () => {
    expect(await saveDocumentWorkbookBytesNative(new Uint8Array([1]), 'B', bridgeAnswering(async () => null).bridge)).toBeNull();
    for (const reply of ['', '  ', 7, { path: '/x.xlsx' }, undefined]) {
      await expect(saveDocumentWorkbookBytesNative(new Uint8Array([1]), 'B', bridgeAnswering(async () => reply).bridge)).rejects.toThrow(
        INVALID_WORKBOOK_SAVE_PATH,
      );
    }
    const refused = bridgeAnswering(() => Promise.reject('Invalid workbook save path.')).bridge;
    await expect(saveDocumentWorkbookBytesNative(new Uint8Array([1]), 'B', refused)).rejects.toThrow('Invalid workbook save path.');
  });
});
