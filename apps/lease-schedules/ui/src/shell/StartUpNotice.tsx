// What the start-up completed that the user should hear of: a lease save that
// the program's stop cut short, whose audit-log entry the start added. Asked
// for once; shown above every page until the user closes it.

import { useEffect, useState } from 'react';
import type { LeaseCommands } from '../commands';
import './startUpNotice.css';

export function StartUpNotice({ commands }: { commands: LeaseCommands }) {
  const [notice, setNotice] = useState<string | null>(null);
  useEffect(() => {
    if (!commands.available) return;
    let live = true;
    commands.call('get_start_up_notice').then(
      (text) => {
        if (live) setNotice(text);
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [commands]);
  if (!notice) return null;
  return (
    <div className="lease-start-up-notice" role="alert">
      <p>{notice}</p>
      <button type="button" onClick={() => setNotice(null)}>
        Close
      </button>
    </div>
  );
}
