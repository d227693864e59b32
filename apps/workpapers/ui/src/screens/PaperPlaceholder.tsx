// What a window shows until its paper's screen is part of this version: the
// paper's title and the engagement the launching program handed over.

import { displayDate } from '@ledvik/ui-shared/display';
import { useEffect, useState } from 'react';
import { BusyOverlay } from '@ledvik/ui-shared/busy';
import { busyLines } from '@ledvik/ui-shared/busy/lines';
import type { PaperApi } from '../paperApi';
import type { PaperRoute } from '../routing/paperRoute';
import { WorkpapersBusyMark } from '../paper/BusyMark';

/** The launch hand-off as trade_kind answers it. */
interface LaunchEngagement {
  client: unknown;
  yearEnd: unknown;
}

interface Props {
  paper: PaperRoute;
  api: PaperApi;
  /** The launch hand-off (trade_kind's answer). */
  readLaunchEngagement: () => Promise<unknown>;
  /** Tells the window whether a step is running (the close is held meanwhile). */
  onRunning: (running: boolean) => void;
}

export function PaperPlaceholder({ paper, api, readLaunchEngagement, onRunning }: Props) {
  const [engagement, setEngagement] = useState<LaunchEngagement | null>(null);
  const [reading, setReading] = useState(api.available);

  useEffect(() => {
    if (!api.available) return;
    let current = true;
    onRunning(true);
    readLaunchEngagement()
      .then(
        (answer) => {
          if (current && typeof answer === 'object' && answer !== null) setEngagement(answer as LaunchEngagement);
        },
        () => {},
      )
      .finally(() => {
        if (!current) return;
        setReading(false);
        onRunning(false);
      });
    return () => {
      current = false;
    };
  }, []);

  return (
    <main className="wp-placeholder" data-family={paper.family}>
      <p className="wp-eyebrow">Ledvik Workpapers</p>
      <h1>{paper.title}</h1>
      {engagement && engagement.client !== null && (
        <p className="wp-engagement">
          {engagement.client as string}
          {engagement.yearEnd !== null && <> · year end {displayDate(engagement.yearEnd as string)}</>}
        </p>
      )}
      <p>This paper&rsquo;s screen is not available in this version yet. Nothing has been changed.</p>
      <BusyOverlay label={reading ? 'Opening the working paper' : null} tips={busyLines} mark={<WorkpapersBusyMark />} />
    </main>
  );
}
