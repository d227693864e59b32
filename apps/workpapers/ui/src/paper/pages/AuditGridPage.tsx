// The audit grid: the testing status of every sampled item, the
// extrapolation of identified differences (on operating-expenses papers the
// identified differences alone), the tick legend and the notes.

import {
  extrapolationTexts,
  gridHeading,
  identifiedDifferenceText,
  notesListing,
  sampleTotals,
  testingStatus,
  tickLegend,
} from '../work';
import { TickMark } from './TickMark';
import type { PageProps } from './pageProps';

export function AuditGridPage({ paper, kind }: PageProps) {
  const expense = kind.id === 'operatingExpenses';
  const status = testingStatus(paper, kind.id);
  const notes = notesListing(paper);
  const differences = expense
    ? sampleTotals(paper, true).filter((t) => t.side !== 'cutoff').map(identifiedDifferenceText)
    : extrapolationTexts(paper, status.openItems.length > 0);
  return (
    <section className="wp-page" aria-label={gridHeading(kind.id)}>
      <h2>{gridHeading(kind.id)}</h2>
      <section aria-label="Testing status">
        <h3>Testing status</h3>
        <p>{status.differencesText}</p>
        <p>{status.openText}</p>
        {status.openList.length > 0 && (
          <ul>
            {status.openList.map((entry) => (
              <li key={entry}>{entry}</li>
            ))}
          </ul>
        )}
        {status.cutoffText !== null && <p>{status.cutoffText}</p>}
      </section>
      <section aria-label={expense ? 'Identified differences' : 'Extrapolation'}>
        {differences.map((text) => (
          <p key={text}>{text}</p>
        ))}
      </section>
      <section aria-label="Tick legend">
        <ul className="wp-legend">
          {tickLegend(paper, kind.id).map((entry) => (
            <li key={entry.number + entry.mark}>
              <TickMark name={entry.mark} /> {entry.number} {entry.wording}
            </li>
          ))}
        </ul>
      </section>
      <section aria-label="Notes">
        {typeof notes === 'string' ? (
          <p>{notes}</p>
        ) : (
          <dl>
            {notes.map((n) => (
              <div key={n.label}>
                <dt>{n.label}</dt>
                <dd>
                  {n.body}
                  <small className="wp-note"> {n.hint}</small>
                </dd>
              </div>
            ))}
          </dl>
        )}
      </section>
    </section>
  );
}
