// One of the 28 tick marks, drawn from its shared outline.

import { tickMarkOutlines, type TickMarkName } from '../tickMarks';

export function TickMark({ name, size = 18 }: { name: TickMarkName; size?: number }) {
  return (
    <svg className="wp-tick-mark" data-mark={name} width={size} height={size} viewBox="0 0 24 24" aria-hidden="true">
      <path d={tickMarkOutlines[name]} fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}
