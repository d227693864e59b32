// The memory file's native side: the picker of the import commands, the save
// dialog and `write_binary_file`.

import { invokeCommand } from '@ledvik/ui-shared/commands';
import type { LedgerCall } from '../../ledgerCall';
import type { MemoryFiles } from './MemorySection';

export const memoryFileFilter = { name: 'Ledvik memory file', extensions: ['json'] } as const;

export function nativeMemoryFiles(call: LedgerCall): MemoryFiles {
  return {
    pick: () => call('pick_import_file', { kind: 'memory' }),
    async choosePath(defaultPath) {
      const chosen = await invokeCommand<unknown>('plugin:dialog|save', { defaultPath, title: 'Save Ledvik memory file', filters: [memoryFileFilter] });
      return typeof chosen === 'string' && chosen !== '' ? chosen : null;
    },
    async write(path, bytes) {
      await call('write_binary_file', { path, bytes: Array.from(bytes) });
    },
  };
}
