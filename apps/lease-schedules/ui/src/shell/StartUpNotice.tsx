// What the start-up completed that the user should hear of: a lease save that
// the program's stop cut short, whose audit-log entry the start added. Asked
// for once; shown above every page until the user closes it.

import { useEffect, useState } from 'react';
import type { LeaseCommands } from '../commands';
import './startUpNotice.css';

/** A text the program answers once, asked for while `wanted`; null until then, or when it fails. */
export function useProgramText(
  commands: LeaseCommands,
  name: 'get_start_up_notice' | 'get_lease_register_path',
  wanted = true,
): [string | null, (text: string | null) => void] {
  const [text, setText] = useState<string | null>(null);
  useEffect(() => {
    if (!wanted || !commands.available) return;
    let live = true;
    commands.call(name).then(
      (answer) => {
        if (live) setText(answer);
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [commands, name, wanted]);
  return [wanted ? text : null, setText];
}

export function StartUpNotice({ commands }: { commands: LeaseCommands }) {
  const [notice, setNotice] = useProgramText(commands, 'get_start_up_notice');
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
