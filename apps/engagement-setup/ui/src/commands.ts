// The set-up program's commands as the page calls them. The native side
// fails with one plain text, which reaches the page unchanged; without the
// desktop shell's bridge a call fails with a TypeError.

import { currentBridge, type LedvikBridge } from '@ledvik/ui-shared/commands';
import { readOpeningWorkbook, workbookMessage, type PickedWorkbook } from '@ledvik/ui-shared/opening-balance';
import type { SetupCommandTable, SetupCommandTableName } from './generated/commandTable';
import type { OpeningWorkbookService } from './serviceTypes';

export interface SetupCommands {
  readonly available: boolean;
  call<N extends SetupCommandTableName>(name: N, args: SetupCommandTable[N]['args']): Promise<SetupCommandTable[N]['reply']>;
}

export function createCommands(bridge: LedvikBridge | undefined = currentBridge()): SetupCommands {
  return {
    available: bridge !== undefined,
    call(name, args) {
      if (!bridge) return Promise.reject(new TypeError('The desktop bridge is not available.'));
      return bridge.invoke(name, args as Record<string, unknown>) as Promise<never>;
    },
  };
}

// ---- The opening-balance workbook -------------------------------------------

/** A workbook step that failed, with the sentence the screen shows. */
export class OpeningWorkbookFailure extends Error {
  readonly code: string;
  constructor(code: string, message: string = workbookMessage(code)) {
    super(message);
    this.name = 'OpeningWorkbookFailure';
    this.code = code;
  }
}

function failureCode(reason: unknown): string {
  if (typeof reason === 'string') return reason.trim();
  if (reason instanceof Error) return reason.message;
  if (typeof reason === 'object' && reason !== null && typeof (reason as { code?: unknown }).code === 'string') return (reason as { code: string }).code;
  return '';
}

const asFailure = (reason: unknown) => (reason instanceof OpeningWorkbookFailure ? reason : new OpeningWorkbookFailure(failureCode(reason)));

function pickedWorkbook(reply: unknown): PickedWorkbook | null {
  if (reply === null) return null;
  const picked = reply as Partial<PickedWorkbook> | undefined;
  if (
    typeof picked !== 'object' ||
    picked === null ||
    typeof picked.token !== 'string' ||
    typeof picked.basename !== 'string' ||
    typeof picked.size !== 'number' ||
    !Number.isSafeInteger(picked.size) ||
    picked.size < 0
  ) {
    throw new OpeningWorkbookFailure('WORKBOOK_MALFORMED');
  }
  return { token: picked.token, basename: picked.basename, size: picked.size };
}

/** The reply's bytes when it is exactly `size` raw bytes; otherwise the malformed refusal. */
function replyBytes(reply: unknown, size: number): Uint8Array {
  if (!(reply instanceof Uint8Array) || reply.length !== size) throw new OpeningWorkbookFailure('WORKBOOK_MALFORMED');
  return reply;
}

/** The screens' only road to workbooks: pick, read and discard through the native commands. */
export function openingWorkbookService(commands: SetupCommands): OpeningWorkbookService {
  return {
    available: commands.available,
    async pick(args) {
      if (!commands.available) throw new OpeningWorkbookFailure('DESKTOP_REQUIRED', 'Open the desktop app to choose a workbook.');
      try {
        return pickedWorkbook(await commands.call('pick_opening_balance_workbook', { root: args.root, clientName: args.clientName, yearEnd: args.yearEnd }));
      } catch (reason) {
        throw asFailure(reason);
      }
    },
    async read(args, picked, role, signal) {
      if (!commands.available) throw new OpeningWorkbookFailure('DESKTOP_REQUIRED', 'Open the desktop app to read a workbook.');
      if (signal.aborted) throw new OpeningWorkbookFailure('WORKBOOK_CANCELLED');
      try {
        const reply = await commands.call('read_opening_balance_workbook', {
          root: args.root,
          clientName: args.clientName,
          yearEnd: args.yearEnd,
          token: picked.token,
        });
        const book = await readOpeningWorkbook(replyBytes(reply, picked.size), role, signal);
        if (book.sheets.length === 0) throw new OpeningWorkbookFailure('WORKBOOK_NO_SHEETS', 'The workbook has no sheets to review.');
        return book;
      } catch (reason) {
        throw asFailure(reason);
      }
    },
    async discard(picked) {
      if (!commands.available) return;
      await commands.call('discard_opening_balance_workbook', { token: picked.token }).then(
        () => undefined,
        () => undefined,
      );
    },
  };
}
