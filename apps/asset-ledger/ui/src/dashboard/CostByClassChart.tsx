// The cost-by-class ring: the largest classes as slices of a ring drawn by
// the page, the total in its centre and a legend beside it.

import { groupSmallClasses, type ClassCost } from '../reports';
import { ringSlices } from './dashboardView';

const currentTheme = (): 'light' | 'dark' => (typeof document !== 'undefined' && document.documentElement.dataset.theme === 'dark' ? 'dark' : 'light');

export default function CostByClassChart({ data }: { data: readonly ClassCost[] }) {
  const ring = ringSlices(groupSmallClasses(data), currentTheme());
  return (
    <div className="cost-ring">
      <figure className="ring-figure">
        <svg viewBox="-1 -1 2 2" role="img" aria-label="Cost by asset class">
          {ring.slices.map((s) => s.path && <path key={s.className} d={s.path} fill={s.colour} />)}
        </svg>
        <figcaption className="ring-centre">
          <span>Total cost</span>
          <strong>{ring.total}</strong>
        </figcaption>
      </figure>
      <ul className="ring-legend">
        {ring.slices.map((s) => (
          <li key={s.className}>
            <span className="swatch" style={{ background: s.colour }} aria-hidden="true" />
            <span className="legend-name">{s.className}</span>
            <span className="legend-amount">{s.amount}</span>
            <span className="legend-share">{s.share}</span>
          </li>
        ))}
      </ul>
    </div>
  );
}
