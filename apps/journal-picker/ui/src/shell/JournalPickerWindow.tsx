// The journal picker's window: the page asks for the papers-root status once
// when it starts, and follows the Engagement Setup's current client, polled
// at once and then every 6 seconds; a new client is offered in the banner.

import { useEffect, useState } from 'react';
import { ClientSwitchBanner } from '@ledvik/ui-shared/client';
import type { JournalPickerCommands } from '../commands/commands';
import type { CurrentClient, PapersRootStatus } from '../records';

const pollInterval = 6000;

/** The status the page works with when the native one cannot be had. */
export const fallbackStatus: PapersRootStatus = {
  configured: true,
  root: null,
  suggestedDefault: '',
  legacyRoot: '',
  legacyHasPapers: false,
  migrationNotice: null,
  launchClient: null,
  launchYearEnd: null,
  launchPerformance: null,
};

interface Props {
  commands: JournalPickerCommands;
  reload?: () => void;
}

export function JournalPickerWindow({ commands, reload = () => window.location.reload() }: Props) {
  const [, setStatus] = useState<PapersRootStatus>(fallbackStatus);
  const [moved, setMoved] = useState<CurrentClient | null>(null);
  const [switching, setSwitching] = useState(false);

  useEffect(() => {
    if (!commands.available) return undefined;
    let live = true;
    commands.papersRootStatus().then(
      (status) => live && setStatus(status),
      () => live && setStatus(fallbackStatus),
    );
    const poll = () =>
      commands.launcherClientChanged().then(
        (client) => {
          if (live && client) setMoved(client);
        },
        () => {},
      );
    void poll();
    const timer = window.setInterval(poll, pollInterval);
    return () => {
      live = false;
      window.clearInterval(timer);
    };
  }, [commands]);

  const switchWindow = async (client: CurrentClient) => {
    setSwitching(true);
    try {
      await commands.adoptLauncherClient(client);
      setMoved(null);
      reload();
    } catch {
      // Nothing visible happens; the notice stays.
    } finally {
      setSwitching(false);
    }
  };

  return (
    <div className="window">
      {moved && (
        <ClientSwitchBanner
          client={moved}
          switching={switching}
          busy={false}
          onStay={() => setMoved(null)}
          onSwitch={() => void switchWindow(moved)}
        />
      )}
      <header className="window-header">
        <h1>Ledvik Journal Picker</h1>
      </header>
    </div>
  );
}
