// What a failed operation is to the screens, and the two records that stand
// in for every command outside the desktop shell.

import { runtimeUnavailable } from '@ledvik/ui-shared/failure';

/** How a failed operation reaches the screens. */
export interface CommandError {
  code: string;
  message: string;
}

/** Any command but the three that open or import a file, outside the desktop shell. */
export const savingUnavailable: CommandError = { code: runtimeUnavailable.code, message: runtimeUnavailable.message };

/** The import trio outside the desktop shell. */
export const openingUnavailable: CommandError = {
  code: 'RUNTIME_UNAVAILABLE',
  message:
    'This page is running in a browser, so nothing can be opened from disk. Open the desktop app to open or import a file.',
};
