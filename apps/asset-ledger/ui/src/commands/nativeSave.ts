// The program's own save target: the native save dialog, then the native
// `write_binary_file` command with the workbook's bytes.

import { bytesArguments, invokeCommand } from '@ledvik/ui-shared/commands';
import { excelFilter, type SaveTarget } from '../exports/saveTarget';

/** The native save dialog: the chosen path, or null when cancelled. */
export async function chooseSavePath(defaultPath: string, title: string, filter: { readonly name: string; readonly extensions: readonly string[] }): Promise<string | null> {
  const chosen = await invokeCommand<unknown>('plugin:dialog|save', { defaultPath, title, filters: [filter] });
  return typeof chosen === 'string' && chosen !== '' ? chosen : null;
}

export const nativeSaveTarget: SaveTarget = {
  choosePath: (defaultPath, title) => chooseSavePath(defaultPath, title, excelFilter),
  async write(path, bytes) {
    await invokeCommand<null>('write_binary_file', bytesArguments('bytes', bytes, { path }));
  },
};
