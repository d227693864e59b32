// The lease commands as the page calls them, on the page kit's command
// caller. The native side fails with one plain English text, which the
// pages show unchanged and read words in ("active company changed"): the
// bridge given to the caller hands such a text on as the message of a
// failure record, so it reaches the page whole. Without the desktop shell
// every call fails at once and sends nothing.

import { commandCaller, textKeepingBridge as keepingTexts } from '@ledvik/ui-shared/commands/call';
import { currentBridge, type LedvikBridge } from '@ledvik/ui-shared/commands';
import type { LeaseCommands } from './leaseCall';

/** The code a plain-text refusal of a lease command carries on the page. */
export const leaseCommandFailed = 'LEASE_COMMAND_FAILED';

export type { LeaseCall, LeaseCommands } from './leaseCall';

/** The bridge with each plain-text refusal turned into a failure record of that text. */
export function textKeepingBridge(bridge: LedvikBridge): LedvikBridge {
  return keepingTexts(bridge, leaseCommandFailed);
}

export function createLeaseCommands(bridge: LedvikBridge | undefined = currentBridge()): LeaseCommands {
  const caller = commandCaller(bridge ? textKeepingBridge(bridge) : undefined);
  return {
    available: bridge !== undefined,
    call: (name, args) => caller(name, (args ?? {}) as Record<string, unknown>),
  };
}
