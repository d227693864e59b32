// The memory file's native side: the picker of the import commands, the save
// dialog and `write_binary_file`.

import { bytesArguments } from '@ledvik/ui-shared/bytes';
import type { LedgerCommands } from '../../ledgerCall';
import type { MemoryFiles } from './MemorySection';

export const memoryFileFilter = { name: 'Ledvik memory file', extensions: ['json'] } as const;

export function nativeMemoryFiles({ call, dialogs }: LedgerCommands): MemoryFiles {
  return {
    pick: () => call('pick_import_file', { kind: 'memory' }),
    choosePath: (defaultPath) => dialogs.chooseSavePath(defaultPath, 'Save Ledvik memory file', memoryFileFilter),
    async write(path, bytes) {
      await call('write_binary_file', bytesArguments('bytes', bytes, { path }));
    },
  };
}
