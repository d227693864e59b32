// The program's own save target: the native save dialog, then the native
// `write_binary_file` command with the workbook's bytes.

import { invokeCommand } from '@ledvik/ui-shared/commands';
import { excelFilter, type SaveTarget } from '../exports/saveTarget';

export const nativeSaveTarget: SaveTarget = {
  async choosePath(defaultPath, title) {
    const chosen = await invokeCommand<unknown>('plugin:dialog|save', { defaultPath, title, filters: [excelFilter] });
    return typeof chosen === 'string' && chosen !== '' ? chosen : null;
  },
  async write(path, bytes) {
    await invokeCommand<null>('write_binary_file', { path, bytes: Array.from(bytes) });
  },
};
