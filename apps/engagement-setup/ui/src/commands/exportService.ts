// Handing a finished working-paper workbook to the native export command,
// which asks the user where to save it and writes it only while the stored
// paper's revision is still the one the workbook was built from.

import { bytesArguments } from '@ledvik/ui-shared/bytes';
import type { SetupCommands } from '../commands';
import { EXPORT_NEEDS_DESKTOP, EXPORT_OTHER, exportMessage, type OpeningExportService } from '../export/exportService';

const codeOf = (reason: unknown): string =>
  typeof reason === 'string' ? reason : reason instanceof Error ? reason.message : '';

export function openingExportService(commands: SetupCommands): OpeningExportService {
  return {
    available: commands.available,
    async saveXlsx(context, frozenRevision, bytes, suggestedName) {
      if (!commands.available) throw new Error(EXPORT_NEEDS_DESKTOP);
      let reply: unknown;
      try {
        // The workbook goes raw beside the other arguments, never as a list of numbers.
        reply = await commands.call(
          'export_opening_balance_working_paper',
          bytesArguments('bytes', bytes, { root: context.root, clientName: context.clientName, yearEnd: context.yearEnd, frozenRevision, suggestedName }),
        );
      } catch (reason) {
        throw new Error(exportMessage(codeOf(reason)));
      }
      if (reply === null) return null;
      if (typeof reply !== 'string') throw new Error(EXPORT_OTHER);
      return reply;
    },
  };
}

