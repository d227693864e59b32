// The planner's window while its workflow screens are still to come: it asks
// which client the window was started for and says so, or says why it cannot.

import { useEffect, useState } from 'react';
import { commandApi, type CommandApi } from '../commands';
import type { LaunchTarget } from '../records';

type Loaded = { state: 'loading' } | { state: 'ready'; target: LaunchTarget } | { state: 'failed'; message: string };

export function launchTargetText(target: LaunchTarget): string {
  if (target.clientName && target.yearEnd) return `${target.clientName}, year end ${target.yearEnd}`;
  if (target.clientName) return `${target.clientName} (no year end given)`;
  return 'No client was chosen when this window opened.';
}

export function PlannerWindow({ api = commandApi }: { api?: CommandApi }) {
  const [loaded, setLoaded] = useState<Loaded>({ state: 'loading' });

  useEffect(() => {
    let current = true;
    api.launchTarget().then(
      (target) => current && setLoaded({ state: 'ready', target }),
      (failure: unknown) =>
        current && setLoaded({ state: 'failed', message: failure instanceof Error ? failure.message : String(failure) }),
    );
    return () => {
      current = false;
    };
  }, [api]);

  return (
    <main className="planner-window">
      <header className="planner-header">
        <p className="planner-eyebrow">Ledvik Tools</p>
        <h1>Ledvik Sample Planner</h1>
      </header>
      <section aria-label="Engagement" className="planner-panel">
        {loaded.state === 'loading' && <p aria-busy="true">Looking for the engagement…</p>}
        {loaded.state === 'ready' && <p data-testid="launch-target">{launchTargetText(loaded.target)}</p>}
        {loaded.state === 'failed' && <p role="alert">{loaded.message}</p>}
      </section>
    </main>
  );
}
