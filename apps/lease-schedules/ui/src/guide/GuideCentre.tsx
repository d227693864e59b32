// The guide centre's place: it loads on demand, covers the window and hands
// back its progress; its walkthroughs arrive with their own screens.

import type { GuideProgress } from '../shell/navigation';

export interface GuideCentreProps {
  progress: GuideProgress;
  onProgress: (progress: GuideProgress) => void;
  onClose: () => void;
}

export default function GuideCentre({ onClose }: GuideCentreProps) {
  return (
    <section className="lease-guide" aria-labelledby="lease-guide-title">
      <h1 id="lease-guide-title">Guide Centre</h1>
      <p>The walkthroughs of Ledvik Lease Schedules are not available in this version yet.</p>
      <button type="button" onClick={onClose}>
        Close guide
      </button>
    </section>
  );
}
