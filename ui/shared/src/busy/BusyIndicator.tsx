// The busy indicator: a rounded card at the bottom right of the window with a
// turning mark, the label of the running step and, after a few seconds, a tip;
// or the same as an overlay over the whole window. Both are announced
// politely. Each appearance starts the tips again; a change of label while it
// shows does not.

import { useEffect, useState, type ReactNode } from 'react';
import { startTipRotation } from './tips';
import './busy.css';

interface Props {
  /** The running step's label; nothing shows while it is null. */
  label: string | null;
  /** How far the running step has come, under the label in place of a tip; none by default. */
  detail?: string | null;
  tips: readonly string[];
  /** Picks the first tip; defaults to Math.random. */
  random?: () => number;
}

interface OverlayProps extends Props {
  /** The program's own mark beside the label; the suite's turning mark by default. */
  mark?: ReactNode;
}

/**
 * The tip to show while something is busy: none for the first seconds after
 * it appears, then one picked at random and the following ones in turn.
 */
function useBusyTip(shown: boolean, tips: readonly string[], random: () => number): string | null {
  const [tip, setTip] = useState<number | null>(null);

  useEffect(() => {
    setTip(null);
    if (!shown) return;
    return startTipRotation(tips.length, random, setTip);
    // Only appearing and disappearing restart the tips.
  }, [shown]);

  return tip === null ? null : (tips[tip] ?? null);
}

export function BusyIndicator({ label, detail = null, tips, random = Math.random, mark }: OverlayProps) {
  const shown = label !== null;
  const tip = useBusyTip(shown, tips, random);

  return (
    <div className="busy-region" aria-live="polite" role="status">
      {shown && (
        <div className="busy-indicator" data-testid="busy-indicator">
          {mark ?? <BusyMark />}
          <div className="busy-text">
            <div className="busy-label">{label}</div>
            {detail !== null ? <div className="busy-tip busy-detail">{detail}</div> : tip !== null && <div className="busy-tip">{tip}</div>}
          </div>
        </div>
      )}
    </div>
  );
}

/**
 * The busy overlay: the same label, detail and tip timing as the indicator,
 * over the whole window so that nothing else can be chosen while the step runs.
 */
export function BusyOverlay({ label, detail = null, tips, random = Math.random, mark }: OverlayProps) {
  const shown = label !== null;
  const tip = useBusyTip(shown, tips, random);
  if (!shown) return null;
  return (
    <div className="ledvik-busy-overlay" data-testid="busy-overlay">
      <div className="ledvik-busy" role="status" aria-live="polite">
        {mark ?? (
          <svg className="ledvik-busy-mark" viewBox="0 0 40 40" width="44" height="44" aria-hidden="true">
            <path className="ledvik-busy-chevron" d="M15 12 L24 20 L15 28" />
            <g className="ledvik-busy-orbit">
              <circle className="ledvik-busy-dot" cx="20" cy="4" r="3.4" />
            </g>
          </svg>
        )}
        <p className="ledvik-busy-text">{label}</p>
        {detail !== null ? <p className="ledvik-busy-joke ledvik-busy-detail">{detail}</p> : tip !== null && <p className="ledvik-busy-joke">{tip}</p>}
      </div>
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
