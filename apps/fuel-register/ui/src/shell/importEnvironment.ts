// What the returned-sheet import reaches in this page: the desktop
// program's commands and its open dialogs for the returned files and for the
// PDF that corrects a filed scan.

import { fuelCommands, isNativeRuntime } from '../commands';
import { CORRECTION_DIALOG } from '../services/intake/signedPaper';
import type { ImportEnvironment } from '../pieces/import-wizard/ReturnedSheetImportWizard';

export const RETURNED_FILES_FILTER = { name: 'Weekly-sheet PDFs and photos', extensions: ['pdf', 'jpg', 'jpeg', 'png', 'heic', 'heif'] };

/** A single path and a list of paths are taken alike; empty entries are dropped. */
export function chosenPaths(chosen: unknown): string[] | null {
  if (chosen === null || chosen === undefined) return null;
  const list = Array.isArray(chosen) ? chosen : [chosen];
  return list.filter((p): p is string => typeof p === 'string' && p !== '');
}

export function pageImportEnvironment(): ImportEnvironment | null {
  if (!isNativeRuntime()) return null;
  const call = (name: string, args: Record<string, unknown>) => fuelCommands().call(name, args);
  return {
    call,
    chooseFiles: async (title) => chosenPaths(await call('plugin:dialog|open', { title, multiple: true, filters: [RETURNED_FILES_FILTER] })),
    choosePdf: async () => chosenPaths(await call('plugin:dialog|open', { title: CORRECTION_DIALOG.title, multiple: false, filters: [CORRECTION_DIALOG.filter] })),
  };
}
