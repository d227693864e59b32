// The full-screen Register Health panel: the status, the issues grouped by
// category with what each means, how to fix it and the assets it names, and
// the checks that passed.

import { useId, useState } from 'react';
import { ModalLayer } from '@ledvik/ui-shared/modal';
import { formatAmount } from '../model/money';
import { HeadingInPieces } from './HeadingInPieces';
import {
  groupHealthIssues,
  healthCounts,
  healthHeadlines,
  healthPanelText as text,
  shownAffectedAssets,
  type HealthIssue,
  type HealthResult,
} from '../model/health';

export interface AffectedAssetsProps {
  issue: HealthIssue;
  dateLabel: string | null;
  open: boolean;
  onToggle: () => void;
}

/** An issue's collapsible table of the assets it names: at most the first hundred, then a count of the rest. */
export function AffectedAssets({ issue, dateLabel, open, onToggle }: AffectedAssetsProps) {
  const { shown, more } = shownAffectedAssets(issue);
  return (
    <div className="health-affected">
      <button type="button" aria-expanded={open} onClick={onToggle}>
        {open ? text.hideAffected(issue.count) : text.showAffected(issue.count)}
      </button>
      {open && (
        <>
          <table>
            <thead>
              <tr>
                {text.columns.map((c) => (
                  <th key={c}>{c}</th>
                ))}
                <th>
                  <HeadingInPieces heading={text.carryingColumn(dateLabel)} />
                </th>
                <th>{text.reasonColumn}</th>
              </tr>
            </thead>
            <tbody>
              {shown.map((a, i) => (
                <tr key={`${a.code}-${i}`}>
                  <td>{a.code}</td>
                  <td>{a.name}</td>
                  <td>{a.assetClass}</td>
                  <td className="amount">{a.carryingAmount === null ? text.missingAmount : formatAmount(a.carryingAmount)}</td>
                  <td>{a.reason}</td>
                </tr>
              ))}
            </tbody>
          </table>
          {more && <p className="health-more">{more}</p>}
        </>
      )}
    </div>
  );
}

function IssueCard({ issue, dateLabel }: { issue: HealthIssue; dateLabel: string | null }) {
  const [open, setOpen] = useState(false);
  return (
    <article className={`health-card health-card-${issue.severity}`}>
      <h4>{text.cardTitle(issue)}</h4>
      <span className={`health-severity health-severity-${issue.severity}`}>{text.severityBadge[issue.severity]}</span>
      <p>
        <strong>{text.whatThisMeans}</strong> {issue.explanation}
      </p>
      {issue.howToFix.length > 0 && (
        <>
          <h5>{text.howToFix}</h5>
          <ol>
            {issue.howToFix.map((step) => (
              <li key={step}>{step}</li>
            ))}
          </ol>
        </>
      )}
      <AffectedAssets issue={issue} dateLabel={dateLabel} open={open} onToggle={() => setOpen(!open)} />
    </article>
  );
}

export interface HealthPanelProps {
  result: HealthResult;
  /** Whether a take-on tax deferral election is recorded: the Tax group's guidance is then left out. */
  electionRecorded: boolean;
  onClose: () => void;
}

/** The panel on the suite's modal layer: Escape closes it, focus stays inside and the page behind is inert. */
export function HealthPanel(props: HealthPanelProps) {
  return (
    <ModalLayer onCancel={props.onClose}>
      <HealthPanelView {...props} />
    </ModalLayer>
  );
}

/** The panel's content, with its backdrop (a click on it closes the panel). */
export function HealthPanelView({ result, electionRecorded, onClose }: HealthPanelProps) {
  const id = useId();
  const groups = groupHealthIssues(result);
  const label = result.carryingAmountDateLabel;
  return (
    <div className="health-backdrop" onClick={(event) => event.target === event.currentTarget && onClose()}>
      <div className="health-panel" role="dialog" aria-modal="true" aria-labelledby={`${id}-title`}>
        <header>
          <h2 id={`${id}-title`}>{text.title}</h2>
          <p className="health-headline">{healthHeadlines[result.status]}</p>
          <p className="health-counts">{healthCounts(result.totalCritical, result.totalReview)}</p>
        </header>
        <div className="health-body">
          {text.introduction.map((p) => (
            <p key={p}>{p}</p>
          ))}
          <p>{text.carryingAmountsAt(label)}</p>
          {groups.length === 0 && <p className="health-none">{text.noIssues}</p>}
          {groups.map((g) => (
            <section key={g.category} className="health-group">
              <h3>
                {g.label} <span className="health-group-counts">{healthCounts(g.criticalCount, g.reviewCount)}</span>
              </h3>
              {g.category === 'tax' && !electionRecorded && <p className="health-guidance">{text.taxGuidance}</p>}
              {g.issues.map((issue) => (
                <IssueCard key={issue.id} issue={issue} dateLabel={label} />
              ))}
            </section>
          ))}
          {result.passedChecks.length > 0 && (
            <section className="health-clean">
              <h3>{text.cleanChecks}</h3>
              <ul>
                {result.passedChecks.map((c) => (
                  <li key={c}>
                    <span aria-hidden="true">✓</span> {c}
                  </li>
                ))}
              </ul>
            </section>
          )}
        </div>
        <footer>
          <p>{text.footer}</p>
          <button type="button" onClick={onClose}>
            {text.close}
          </button>
        </footer>
      </div>
    </div>
  );
}
