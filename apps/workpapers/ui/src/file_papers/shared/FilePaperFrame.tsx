// The frame of a file paper's window: the busy overlay while a step runs
// ("Opening the {paper label}" while the paper opens) and the alert of an
// opening that failed, in place of the paper.

import type { ReactNode } from 'react';

import { BusyOverlay } from '@ledvik/ui-shared/busy';
import { busyLines } from '@ledvik/ui-shared/busy/lines';
import { WorkpapersBusyMark } from '../../paper/BusyMark';
import './filePapers.css';

interface Props {
  busy: string | null;
  alert: string | null;
  children?: ReactNode;
}

export function FilePaperFrame({ busy, alert, children }: Props) {
  return (
    <>
      {alert !== null ? (
        <p className="file-paper-alert" role="alert">
          {alert}
        </p>
      ) : (
        children
      )}
      <BusyOverlay label={busy} tips={busyLines} mark={<WorkpapersBusyMark />} />
    </>
  );
}
