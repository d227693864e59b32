// A whole percent between two one-percent steps, kept within its limits.

import type { KeyboardEvent } from 'react';

interface Props {
  label: string;
  percent: number;
  min?: number;
  max?: number;
  onChange: (percent: number) => void;
}

export function PercentNudge({ label, percent, min = 1, max = 100, onChange }: Props) {
  const step = (by: number) => {
    const next = Math.min(max, Math.max(min, percent + by));
    if (next !== percent) onChange(next);
  };
  const onKeyDown = (event: KeyboardEvent) => {
    const by = { ArrowUp: 1, ArrowRight: 1, ArrowDown: -1, ArrowLeft: -1 }[event.key];
    if (by === undefined) return;
    event.preventDefault();
    step(by);
  };
  return (
    <span className="rr-nudge">
      <button type="button" aria-label={`Lower ${label} by one percent`} disabled={percent <= min} onClick={() => step(-1)}>
        ‹
      </button>
      <span
        className="rr-nudge-value"
        role="spinbutton"
        tabIndex={0}
        aria-label={label}
        aria-valuenow={percent}
        aria-valuemin={min}
        aria-valuemax={max}
        aria-valuetext={`${percent} percent`}
        onKeyDown={onKeyDown}
      >
        {percent}%
      </span>
      <button type="button" aria-label={`Raise ${label} by one percent`} disabled={percent >= max} onClick={() => step(1)}>
        ›
      </button>
    </span>
  );
}
