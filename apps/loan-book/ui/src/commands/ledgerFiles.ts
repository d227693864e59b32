// The movement import's files: the general-ledger export chosen through
// `pick_import_file` (kind "ledger") and read into a grid by the loan
// model's workbook reader, loaded when the first file is read.

import { answerBytes } from '@ledvik/ui-shared/commands';
import { nativeReadCells } from './commandBridge';
import type { CommandBridge } from '../bridge';
import type { ChosenLedger, LedgerFiles } from '../records';

export type { ChosenLedger, LedgerFiles };

const desktopOnly = 'Choosing a ledger export needs the Loan Book desktop app. No data was changed.';

export function ledgerFiles(bridge: CommandBridge | null): LedgerFiles {
  return {
    async pick() {
      if (!bridge) throw new Error(desktopOnly);
      const picked = await bridge.call('pick_import_file', { kind: 'ledger' });
      return picked === null ? null : { name: picked.name, bytes: answerBytes('pick_import_file', picked.bytes) };
    },
    async read(file, sheetName) {
      if (!bridge) throw new Error(desktopOnly);
      const { readLedgerWorkbook } = await import('@ledvik/ui-shared/loan-model/workbook');
      return readLedgerWorkbook(file, sheetName, nativeReadCells(bridge));
    },
  };
}
