// The strip across the top of a window whose client was changed in the
// Engagement Setup after the window opened. The window stays on its own
// client until the user chooses to switch; while a switch runs both buttons
// wait, and "Switch this window" also waits while the window is busy.

import './client-switch.css';
import { displayDate } from '../display/display';

export interface SwitchedClient {
  clientName: string;
  yearEnd: string;
}

interface Props {
  client: SwitchedClient;
  switching: boolean;
  busy: boolean;
  onStay: () => void;
  onSwitch: () => void;
  /** What the window is still on; by default "the one you opened". */
  stillShowing?: string;
}

export function ClientSwitchBanner({ client, switching, busy, onStay, onSwitch, stillShowing = 'the one you opened' }: Props) {
  return (
    <div className="client-strip" role="region" aria-label="Current client changed">
      <p>
        The Engagement Setup is now on <strong>{client.clientName}</strong> {displayDate(client.yearEnd)}. This window is still on {stillShowing}.
      </p>
      <div className="strip-actions">
        <button type="button" className="quiet" disabled={switching} onClick={onStay}>
          Stay on this one
        </button>
        <button type="button" className="primary" disabled={busy || switching} onClick={onSwitch}>
          Switch this window
        </button>
      </div>
    </div>
  );
}
