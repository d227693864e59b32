// The sentence that sets the paper's two thresholds: each percentage is a
// button that opens a slider from 1 to 100.

import { useState } from 'react';

import { materialityText } from '../../paper/amounts';
import type { Thresholds } from './movement';

interface Props {
  thresholds: Thresholds;
  performanceMateriality: string;
  onChange: (thresholds: Thresholds) => void;
}

type Open = 'movement' | 'performance' | null;

export function ThresholdControl({ thresholds, performanceMateriality, onChange }: Props) {
  const [open, setOpen] = useState<Open>(null);
  const toggle = (which: Exclude<Open, null>) => setOpen(open === which ? null : which);
  const slider = (which: Exclude<Open, null>) => {
    const key = which === 'movement' ? 'percentMovement' : 'percentOfPerformance';
    return (
      <input
        type="range"
        min={1}
        max={100}
        step={1}
        aria-label={which === 'movement' ? 'Percent of last year' : 'Percent of performance materiality'}
        value={thresholds[key]}
        onChange={(event) => onChange({ ...thresholds, [key]: Number(event.currentTarget.value) })}
      />
    );
  };
  return (
    <div className="file-paper-thresholds">
      <p>
        A movement is investigated when it is more than{' '}
        <button type="button" aria-expanded={open === 'movement'} onClick={() => toggle('movement')}>
          {thresholds.percentMovement}%
        </button>{' '}
        of last year and more than{' '}
        <button type="button" aria-expanded={open === 'performance'} onClick={() => toggle('performance')}>
          {thresholds.percentOfPerformance}%
        </button>{' '}
        of performance materiality ({materialityText(performanceMateriality)}). Both must be over the line. A movement that meets only
        one, or lands exactly on either figure, is not investigated.
      </p>
      {open !== null && slider(open)}
    </div>
  );
}
