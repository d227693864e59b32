// The busy indicator: a rounded card at the bottom right of the window with a
// turning mark, the label of the running step and, after a few seconds, a tip.
// It is announced politely. Each appearance starts the tips again; a change
// of label while it shows does not.

import { useEffect, useRef, useState } from 'react';
import { tipIndexAt } from './tips';
import './busy.css';

interface Props {
  /** The running step's label; nothing shows while it is null. */
  label: string | null;
  tips: readonly string[];
  /** Picks the first tip; defaults to Math.random. */
  random?: () => number;
}

export function BusyIndicator({ label, tips, random = Math.random }: Props) {
  const shown = label !== null;
  const [tip, setTip] = useState<number | null>(null);
  const firstRef = useRef(0);

  useEffect(() => {
    if (!shown) {
      setTip(null);
      return;
    }
    const started = Date.now();
    firstRef.current = Math.floor(random() * tips.length);
    setTip(null);
    const timer = window.setInterval(() => {
      setTip(tipIndexAt(Date.now() - started, firstRef.current, tips.length));
    }, 250);
    return () => window.clearInterval(timer);
    // Only appearing and disappearing restart the tips.
  }, [shown]);

  return (
    <div className="busy-region" aria-live="polite" role="status">
      {shown && (
        <div className="busy-indicator" data-testid="busy-indicator">
          <BusyMark />
          <div className="busy-text">
            <div className="busy-label">{label}</div>
            {tip !== null && <div className="busy-tip">{tips[tip]}</div>}
          </div>
        </div>
      )}
    </div>
  );
}

/** A chevron with a dot that circles it. */
export function BusyMark() {
  return (
    <svg className="busy-mark" viewBox="0 0 40 40" width="40" height="40" aria-hidden="true">
      <path d="M15 12 L24 20 L15 28" fill="none" stroke="var(--ink)" strokeWidth="3.5" strokeLinecap="round" strokeLinejoin="round" />
      <g className="busy-orbit">
        <circle cx="20" cy="4" r="3.4" fill="var(--green)" />
      </g>
    </svg>
  );
}
