// The balance and trade paper commands fail with their sentence alone, not
// a {code, message} record. This bridge wraps such a sentence as a record of
// code "PAPER_COMMAND_FAILED" before the shared command caller reads it, so
// the screens show the command's own words; every other rejection passes on
// as it came.

import type { LedvikBridge } from '@ledvik/ui-shared/commands';

export const paperCommandFailed = 'PAPER_COMMAND_FAILED';

export function sentenceKeepingBridge(bridge: LedvikBridge | undefined): LedvikBridge | undefined {
  if (bridge === undefined) return undefined;
  return {
    invoke: (command, args) =>
      bridge.invoke(command, args).catch((reason: unknown) => {
        throw typeof reason === 'string' && reason.trim() !== '' ? { code: paperCommandFailed, message: reason } : reason;
      }),
  };
}
