import { useEffect, useState } from 'react';
import { describeLaunchTarget, fetchLaunchTarget, type LaunchTarget } from './launchTarget';

export function App() {
  const [target, setTarget] = useState<LaunchTarget | null>(null);
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    let live = true;
    fetchLaunchTarget()
      .then((t) => live && setTarget(t))
      .catch(() => live && setFailed(true));
    return () => {
      live = false;
    };
  }, []);

  return (
    <main>
      <h1>Ledger Tidy</h1>
      <p data-testid="launch-target">
        {failed ? 'The client could not be read. Close the window and start it again.' : describeLaunchTarget(target)}
      </p>
    </main>
  );
}
