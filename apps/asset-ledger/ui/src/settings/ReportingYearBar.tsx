// The reporting-year bar: the year choice, the projection notice and the
// restatement notice, as the dashboard, depreciation and report screens show them.

import type { ReactNode } from 'react';
import { yearEndLabel } from '../model';
import { useAssetState } from '../store/providers';
import { useReportingYear } from './ReportingYearProvider';
import { projectionNoticeText, restatementNotice } from './yearBar';

export function ReportingYearSelector({ fyEndMonth, showClosingHint = true }: { fyEndMonth: number; showClosingHint?: boolean }) {
  const { targetReportingYear, setTargetReportingYear, reportingYearOptions } = useReportingYear();
  if (targetReportingYear === null) return null;
  return (
    <span className="reporting-year-selector">
      <label>
        Financial year{' '}
        <select
          aria-label="Target reporting year"
          value={targetReportingYear}
          onChange={(e) => setTargetReportingYear(Number(e.target.value))}
        >
          {reportingYearOptions.map((o) => (
            <option key={o.fyYear} value={o.fyYear}>
              {o.label}
            </option>
          ))}
        </select>
      </label>
      {showClosingHint && <span className="closing-hint">Ending {yearEndLabel(targetReportingYear, fyEndMonth)}</span>}
    </span>
  );
}

export function ProjectionNotice({ targetReportingYear }: { targetReportingYear: number }) {
  return (
    <p className="projection-notice" role="status">
      {projectionNoticeText(targetReportingYear)}
    </p>
  );
}

export function RestatementNotice({ targetReportingYear }: { targetReportingYear: number }) {
  const { register } = useAssetState();
  const notice = register === null ? null : restatementNotice(register, targetReportingYear);
  if (notice === null) return null;
  return (
    <p className="restatement-notice" role="status">
      <strong>{notice.lead}</strong>
      {notice.note}
    </p>
  );
}

/** The selector with whatever the screen places beside it, then the notices. */
export function ReportingYearBar({ fyEndMonth, children }: { fyEndMonth: number; children?: ReactNode }) {
  const { targetReportingYear, isProjectionView } = useReportingYear();
  return (
    <>
      <div className="reporting-year-bar">
        <ReportingYearSelector fyEndMonth={fyEndMonth} />
        {children}
      </div>
      {targetReportingYear !== null && isProjectionView && <ProjectionNotice targetReportingYear={targetReportingYear} />}
      {targetReportingYear !== null && <RestatementNotice targetReportingYear={targetReportingYear} />}
    </>
  );
}
