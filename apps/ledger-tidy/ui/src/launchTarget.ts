import { invokeCommand } from '@ledvik/ui-shared/commands';

/** The client the window works for, as launch_target answers it. */
export interface LaunchTarget {
  clientName: string | null;
  yearEnd: string | null;
}

export function fetchLaunchTarget(): Promise<LaunchTarget> {
  return invokeCommand<LaunchTarget>('launch_target', {});
}

/** The line the start screen shows about the client. */
export function describeLaunchTarget(target: LaunchTarget | null): string {
  if (!target) return 'Looking for the client…';
  if (target.clientName && target.yearEnd) {
    return `Working for ${target.clientName}, year end ${target.yearEnd}.`;
  }
  if (target.clientName) return `Working for ${target.clientName}; no year end was handed over.`;
  return 'No client was handed over. Start Ledger Tidy from Engagement Setup to work for a client.';
}
