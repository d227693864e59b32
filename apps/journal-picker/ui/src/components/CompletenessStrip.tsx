// The completeness strip: the journal count against the clerk's
// general-ledger count, and what the numbering and balances show.

import type { BackupJournal, CompletenessSummary } from '../report/journalValues';
import { GAP_ROWS, gapHint, glCountFromEntry, glCountSentence, journalNames, numberingSentence } from './messages';
import { Notice } from './Notice';

interface Props {
  summary: CompletenessSummary;
  formatLabel: string;
  glCount: number | null;
  onGlCount?: (count: number | null) => void;
  populationLabel?: string;
  withoutUser?: readonly string[];
  /** The report's journals, to name those on the notices as their cards do. */
  journals?: readonly BackupJournal[];
  sheetName?: string;
  workbookSheets?: readonly string[];
}

export function CompletenessStrip({ summary, formatLabel, glCount, onGlCount, populationLabel, withoutUser = [], journals = [], sheetName, workbookSheets }: Props) {
  const comparison = glCountSentence(summary.journalCount, glCount, populationLabel);
  const numbering = numberingSentence(summary);
  const hint = gapHint(summary);
  const population = populationLabel ? populationLabel.toLowerCase() : 'this report';
  return (
    <section className="status-strip" aria-label="Completeness">
      <div className="count-blocks">
        <div className="count-block">
          <p className="small-label">{populationLabel ?? 'In this report'}</p>
          <p className="count-figure">{summary.journalCount}</p>
          <p className="count-caption">{populationLabel ?? (summary.journalCount === 1 ? 'journal in this report' : 'journals in this report')}</p>
          <p className="count-format">{formatLabel}</p>
        </div>
        {onGlCount ? (
          <div className="count-block">
            <label className="small-label" htmlFor="gl-journal-count">
              In the general ledger
            </label>
            <input
              id="gl-journal-count"
              className="count-input"
              type="number"
              min={0}
              step={1}
              aria-label="In the general ledger"
              defaultValue={glCount ?? ''}
              onChange={(event) => onGlCount(glCountFromEntry(event.target.value, glCount))}
            />
            <p className="count-caption">Type the GL journal count to compare with {population}.</p>
          </div>
        ) : (
          glCount !== null && (
            <div className="count-block">
              <p className="small-label">In the general ledger</p>
              <p className="count-figure">{glCount}</p>
            </div>
          )
        )}
      </div>
      {comparison && (
        <Notice tone={comparison.tone} role="status">
          {comparison.text}
        </Notice>
      )}
      {workbookSheets && workbookSheets.length > 1 && sheetName && (
        <Notice tone="info">
          Read from sheet "{sheetName}" (the workbook has {workbookSheets.length} sheets: {workbookSheets.join(', ')}).
        </Notice>
      )}
      {summary.duplicateJournalIds.length > 0 && (
        <Notice tone="info" role="status">
          Duplicate journal number {summary.duplicateJournalIds.join(', ')}: different journals share this number. Each is kept as its own journal and shows its
          first row.
        </Notice>
      )}
      {withoutUser.length > 0 && (
        <Notice tone="info">No user is shown for journal {journalNames(withoutUser, journals)}. This is a note only; it does not add the journal to the sample.</Notice>
      )}
      {summary.mixedIdSeries && <Notice>This report has more than one ID pattern. Gaps are counted inside each pattern, not across them.</Notice>}
      <Notice tone={numbering.tone}>{numbering.text}</Notice>
      {summary.gaps.length > 0 && (
        <table className="gap-table">
          <caption className="visually-hidden">Numbering gaps</caption>
          <thead>
            <tr>
              <th scope="col">After</th>
              <th scope="col">Before</th>
              <th scope="col">Missing</th>
            </tr>
          </thead>
          <tbody>
            {summary.gaps.slice(0, GAP_ROWS).map((gap) => (
              <tr key={`${gap.afterId}-${gap.beforeId}`}>
                <td>{gap.afterId}</td>
                <td>{gap.beforeId}</td>
                <td>{gap.missingCount}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {hint && <p className="gap-hint">{hint}</p>}
      {summary.appearanceOutOfOrder && <Notice tone="info">IDs are not listed in numeric order on the report.</Notice>}
      {summary.unbalancedJournalIds.length > 0 ? (
        <Notice tone="problem">Unbalanced journals: {journalNames(summary.unbalancedJournalIds, journals)}.</Notice>
      ) : (
        <Notice>Every journal balances.</Notice>
      )}
    </section>
  );
}
