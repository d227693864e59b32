// The busy pill at the window's bottom right, on the suite's indicator: a
// left-pointing chevron whose green dot circles its point, and the label, with
// the reading's progress under it while a report is read.

import { BusyIndicator } from '@ledvik/ui-shared/busy';

function PickerMark() {
  return (
    <svg className="picker-busy-mark" viewBox="0 0 48 48" width="40" height="40" aria-hidden="true">
      <path d="M28 14 L18 24 L28 34" fill="none" stroke="var(--ink)" strokeWidth="3.5" strokeLinecap="round" strokeLinejoin="round" />
      <g className="picker-busy-orbit">
        <circle cx="22" cy="10" r="3.4" fill="var(--green)" />
      </g>
    </svg>
  );
}

/** The label, and under it how far the running step has come, when it tells. */
export function BusyPill({ label, detail = null }: { label: string | null; detail?: string | null }) {
  return (
    <div className="picker-busy">
      <BusyIndicator label={label} detail={detail} tips={[]} mark={<PickerMark />} />
    </div>
  );
}
