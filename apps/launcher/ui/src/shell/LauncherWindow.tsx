// The launcher window: its state, the commands it calls and the timers.
// The screens below receive data and callbacks only.

import { useCallback, useEffect, useRef, useState } from 'react';
import type { LauncherCommands } from '../commands';
import type { UpdateState } from '../records';
import { pagePreferences, pickGreeting, watchDate } from '../launcher/greeting';
import {
  applyAvailability,
  initialAvailability,
  launchErrorText,
  tileAvailability,
  type AvailabilityMap,
  type LaunchCommand,
  type Tile,
} from '../launcher/tiles';
import { dismissWizard, wizardShows } from '../launcher/wizard';
import { BackupControls } from './BackupControls';
import { LauncherScreen } from '../screens/LauncherScreen';

export const startingHoldMs = 2800;
const builtInVersion = '1.1.1';

const prefs = pagePreferences(() => globalThis.localStorage);

// The one availability call of a page load, shared by whoever needs it.
let availabilityCall: Promise<unknown> | null = null;

export function LauncherWindow({ commands }: { commands: LauncherCommands }) {
  const [greeting, setGreeting] = useState(() => pickGreeting(new Date(), prefs));
  const [wizardOpen, setWizardOpen] = useState(() => wizardShows(prefs));
  const [availability, setAvailability] = useState<AvailabilityMap>(() => initialAvailability());
  const [update, setUpdate] = useState<UpdateState | null>(null);
  const [restoreNotice, setRestoreNotice] = useState<string | null>(null);
  const [auditAvailable, setAuditAvailable] = useState(false);
  const [inFlight, setInFlight] = useState<LaunchCommand | null>(null);
  const [busy, setBusy] = useState<string | null>(null);
  const [alert, setAlert] = useState<string | null>(null);
  const [chooserOpen, setChooserOpen] = useState(false);
  const gate = useRef(false);
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    const stop = watchDate(
      { now: () => new Date(), setTimeout: (f, ms) => setTimeout(f, ms), clearTimeout: (h) => clearTimeout(h as number) },
      (now) => setGreeting(pickGreeting(now, prefs)),
      (check) => {
        window.addEventListener('focus', check);
        document.addEventListener('visibilitychange', check);
        return () => {
          window.removeEventListener('focus', check);
          document.removeEventListener('visibilitychange', check);
        };
      },
    );
    commands.call('interrupted_restore_notice', {}).then(
      (reply) => alive.current && setRestoreNotice(typeof reply === 'string' ? reply : null),
      () => undefined,
    );
    commands.call('update_state', {}).then(
      (reply) => alive.current && setUpdate(reply),
      () => undefined,
    );
    commands.call('audit_suite_availability', {}).then(
      (reply) => alive.current && setAuditAvailable(reply.available === true),
      () => undefined,
    );
    availabilityCall ??= commands.call('tool_availability', {});
    availabilityCall.then(
      (records) => alive.current && setAvailability((a) => applyAvailability(a, records as never)),
      () => alive.current && setAvailability(initialAvailability('unknown')),
    );
    return () => {
      alive.current = false;
      stop();
    };
  }, [commands]);

  const launch = useCallback(
    async (command: LaunchCommand, title: string) => {
      if (gate.current) return;
      gate.current = true;
      setAlert(null);
      setInFlight(command);
      setBusy(`Opening ${title}…`);
      try {
        await commands.call(command, {});
        if (!alive.current) return;
        setChooserOpen(false);
        setBusy(`Starting ${title}…`);
        await new Promise((r) => setTimeout(r, startingHoldMs));
      } catch (failure) {
        if (alive.current) setAlert(launchErrorText(failure, `Failed to launch ${title}.`, commands.available));
      } finally {
        gate.current = false;
        if (alive.current) {
          setInFlight(null);
          setBusy(null);
        }
      }
    },
    [commands],
  );

  const clickTile = (tile: Tile) => {
    if (gate.current) return;
    const state = tileAvailability(tile, availability);
    if (state.status === 'unavailable') {
      setAlert(state.reason ?? `${tile.title} is unavailable.`);
      return;
    }
    if (tile.command === 'vat_chooser') {
      setAlert(null);
      setChooserOpen(true);
      return;
    }
    void launch(tile.command, tile.title);
  };

  const chooseVat = (command: 'launch_vat' | 'launch_diesel') => {
    if (gate.current) return;
    const title = command === 'launch_vat' ? 'VAT Desk' : 'Fuel Register';
    const state = availability[command];
    if (state.status === 'unavailable') {
      setAlert(state.reason ?? `${title} is unavailable.`);
      return;
    }
    void launch(command, title);
  };

  const openAudit = () => {
    commands.call('launch_audit_suite', {}).catch((failure: unknown) => {
      if (alive.current) setAlert(launchErrorText(failure, 'Could not open Ledvik Audit.', commands.available));
    });
  };

  const closeWizard = () => {
    dismissWizard(prefs);
    setWizardOpen(false);
  };

  const showUpdate = update?.update_available === true && !!update.download_url;
  return (
    <LauncherScreen
      version={update?.current_version ?? builtInVersion}
      update={showUpdate ? { latest: update!.latest_version ?? '', url: update!.download_url! } : null}
      onGetUpdate={(url) => void commands.call('open_update_download_page', { url }).catch(() => undefined)}
      restoreNotice={restoreNotice}
      greeting={greeting}
      alert={alert}
      busy={busy}
      availability={availability}
      inFlight={inFlight}
      onTile={clickTile}
      chooserOpen={chooserOpen}
      onChoose={chooseVat}
      onCloseChooser={() => !gate.current && setChooserOpen(false)}
      auditAvailable={auditAvailable}
      onAudit={openAudit}
      wizardOpen={wizardOpen}
      onCloseWizard={closeWizard}
      backupControls={<BackupControls commands={commands} disabled={inFlight !== null} />}
    />
  );
}
