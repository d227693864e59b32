// The review of a waiting sample under the paper's notice: the waiting
// hand-off is asked for, its size shown against the saved sample, and the
// user replaces the saved sample with it or keeps the saved one. An answer
// to an earlier request (closed, or asked again) is dropped.

import { useRef, useState } from 'react';
import { RequestGuard } from '@ledvik/ui-shared/requests';
import type { Paper } from '../paper/records';
import { pendingAmountEditRefusal } from '../paper/sampleHandoff';
import type { PaperApi } from '../paperApi';
import type { Engagement } from '../paper/engagement';
import type { SampleAdoption } from './opening';
import {
  keepSavedLabel,
  replaceWaitingLabel,
  replaceWithWaiting,
  replacementCount,
  replacementExplained,
  reviewWaitingLabel,
  reviewWaitingSample,
} from './waitingSample';

interface Props {
  api: Pick<PaperApi, 'adoptAuditSampleIfPresent'>;
  engagement: Engagement;
  /** The paper now (it may have changed while the review was open). */
  latest: () => Paper;
  onPaper: (paper: Paper) => void;
  onProblem: (message: string) => void;
  /** An amount edit is open: the sample is not replaced under it. */
  amountEditPending: () => boolean;
}

export function WaitingSamplePanel({ api, engagement, latest, onPaper, onProblem, amountEditPending }: Props) {
  const guard = useRef(new RequestGuard());
  const [asking, setAsking] = useState(false);
  const [waiting, setWaiting] = useState<SampleAdoption | null>(null);

  const review = async () => {
    const generation = guard.current.start();
    setWaiting(null);
    setAsking(true);
    const outcome = await reviewWaitingSample(api, engagement);
    if (!guard.current.isCurrent(generation)) return;
    setAsking(false);
    if (outcome.kind === 'problem') onProblem(outcome.message);
    else setWaiting(outcome.handoff);
  };
  const close = () => {
    guard.current.start();
    setAsking(false);
    setWaiting(null);
  };

  return (
    <section className="wp-waiting-sample" aria-label="Waiting sample">
      <button type="button" disabled={asking} onClick={() => void review()}>
        {reviewWaitingLabel}
      </button>
      {waiting && (
        <div className="wp-waiting-review">
          <p>{replacementCount(waiting, latest())}</p>
          <p>{replacementExplained}</p>
          <button
            type="button"
            onClick={() => {
              if (amountEditPending()) {
                onProblem(pendingAmountEditRefusal);
                return;
              }
              const handoff = waiting;
              close();
              onPaper(replaceWithWaiting(latest(), handoff, engagement));
            }}
          >
            {replaceWaitingLabel}
          </button>
          <button type="button" onClick={close}>
            {keepSavedLabel}
          </button>
        </div>
      )}
    </section>
  );
}
