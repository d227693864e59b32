// Where a finished workbook goes: the native save dialog, then the native
// `write_binary_file` command with the workbook's bytes.

import { invokeCommand } from '@ledvik/ui-shared/commands';

export interface SaveTarget {
  /** The path the user chose, or null when the dialog was cancelled. */
  choosePath(defaultPath: string, title: string): Promise<string | null>;
  write(path: string, bytes: Uint8Array): Promise<void>;
}

export const excelFilter = { name: 'Excel Workbook', extensions: ['xlsx'] } as const;

/** The program's own dialog and command. */
export const nativeSaveTarget: SaveTarget = {
  async choosePath(defaultPath, title) {
    const chosen = await invokeCommand<unknown>('plugin:dialog|save', { defaultPath, title, filters: [excelFilter] });
    return typeof chosen === 'string' && chosen !== '' ? chosen : null;
  },
  async write(path, bytes) {
    await invokeCommand<null>('write_binary_file', { path, bytes: Array.from(bytes) });
  },
};
