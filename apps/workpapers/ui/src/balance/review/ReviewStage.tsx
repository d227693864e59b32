// The Review & export stage: the completeness work beyond the selected
// accounts, the overall conclusion and reviewer, the outstanding review
// points, recording the review, the workbook export and the retained history.

import type { BalancePaper } from '../rules/document';
import { recordReview, reviewPoints } from '../rules/working';
import { ResponseFields } from '../procedures/ResponseFields';
import { TextArea, TextField } from '../../paper/controls';
import { exportScopeNote } from '../workbook/exportFlow';
import { displayTime } from '@ledvik/ui-shared/display';

interface Props {
  paper: BalancePaper;
  onChange(change: Partial<BalancePaper>): void;
  onExport(): void;
  /** Where the last workbook was written; null before any. */
  exported: string | null;
  onReveal(path: string): void;
}

export function ReviewStage({ paper, onChange, onExport, exported, onReveal }: Props) {
  const points = reviewPoints(paper);
  return (
    <section aria-label="Review the whole paper">
      <h2>Review the whole paper</h2>
      <section className="tp-card" aria-label="Completeness beyond the selected TB accounts">
        <h3>Completeness beyond the selected TB accounts</h3>
        <ResponseFields paper={paper} response={paper.completeness} onChange={(completeness) => onChange({ completeness })} />
      </section>
      {/* A changed conclusion or reviewer is no longer what was reviewed. */}
      <TextArea label="Overall conclusion" value={paper.conclusion} onChange={(v) => onChange({ conclusion: v, reviewedBasis: '' })} />
      <TextField label="Reviewer" value={paper.reviewer} onChange={(v) => onChange({ reviewer: v, reviewedBasis: '' })} />
      <section className="tp-card" aria-label="Review points">
        <h3>{`Review points (${points.length})`}</h3>
        <ol className="bp-review-points">
          {points.map((point, i) => (
            <li key={i}>{point}</li>
          ))}
        </ol>
      </section>
      <div className="tp-actions">
        <button
          type="button"
          disabled={points.length > 0 || paper.reviewer.trim() === '' || paper.conclusion.trim() === ''}
          onClick={() => {
            const reviewed = recordReview(paper);
            if (reviewed.ok) onChange(reviewed.paper);
          }}
        >
          Record review
        </button>
        <button type="button" onClick={onExport}>
          Save and export Excel
        </button>
        {exported !== null && (
          <button type="button" onClick={() => onReveal(exported)}>
            Open folder
          </button>
        )}
      </div>
      <p className="wp-note">{exportScopeNote}</p>
      <section aria-label="Retained history">
        <h3>{`Retained history (${paper.history.length})`}</h3>
        <ul>
          {paper.history.map((h, i) => (
            <li key={i}>{`${displayTime(h.at)} · ${h.reason}`}</li>
          ))}
        </ul>
      </section>
    </section>
  );
}
