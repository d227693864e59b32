// The export run and re-identification bound to the program's commands.

import type { ScrubberClient } from '../commands/client';
import type { FrameEngine } from './frame';

export function bound_engine(_client: ScrubberClient): FrameEngine {
  return {
    exportProject: async () => {
      throw new Error('Export is not available in this build.');
    },
    reidentifyWorkbooks: async () => {
      throw new Error('Restoring names is not available in this build.');
    },
  };
}
