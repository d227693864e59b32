// The depreciation schedule screen: the register schedule for the report year
// by class, with each row's working on demand and the Excel export, whose
// workbook the background worker builds while the window goes on answering.

import { Fragment, useEffect, useMemo, useState } from 'react';
import { ExportButton } from '../components/ExportButton';
import { exportDepreciationSchedule } from '../exports/depreciationSchedule';
import type { SaveTarget } from '../exports/saveTarget';
import { preparePackWorker, requestScheduleBytes } from '../pack/client';
import { frameworkSentence, registerDepreciationPolicy, reportingFrameworkOf } from '../model';
import { buildRegisterSchedule, sumDisposalColumns, type RegisterSchedule, type ScheduleGroup, type ScheduleRow, type ScheduleTotals } from '../reports/schedule';
import { ReportingYearBar } from '../settings/ReportingYearBar';
import { useReportingYear } from '../settings/ReportingYearProvider';
import { disclaimerOption } from '../settings/yearBar';
import { useAssetState } from '../store/providers';
import { amountCell, amountOrDash, calculationFields, dayMonthYear, methodLifeCell, methodsLine } from '../depreciation/scheduleView';
import { rowPage } from '../components/rowPager';

const columns = ['Code', 'Description', 'Purchase date', 'Method / life', 'Cost', 'Residual', 'Opening CA', 'Additions', 'Disposals', 'Depreciation', 'Closing CA', 'Calculation'];
/** The columns that hold figures, from Cost to Closing CA. */
const figureColumns = new Set(columns.slice(4, 11));

export default function DepreciationScreen({ saveTarget }: { saveTarget: SaveTarget }) {
  const { register } = useAssetState();
  const { targetReportingYear, isProjectionView } = useReportingYear();
  const fyEndMonth = register?.fyEndMonth ?? null;
  const schedule = useMemo<RegisterSchedule | null>(() => {
    if (register === null || fyEndMonth === null || targetReportingYear === null || register.assets.length === 0) return null;
    const s = register.registerSettings;
    return buildRegisterSchedule(register.assets, fyEndMonth, targetReportingYear, s.depreciationConvention || 'Monthly', registerDepreciationPolicy(s));
  }, [register, fyEndMonth, targetReportingYear]);
  // The export's worker loads the workbook writer while the schedule is read, not after the click.
  useEffect(() => {
    if (schedule !== null) preparePackWorker();
  }, [schedule]);

  if (register === null || fyEndMonth === null) {
    return <p className="empty-state">Configure the financial year-end month in Setup to view the depreciation schedule.</p>;
  }
  if (register.assets.length === 0) {
    return <p className="empty-state">Depreciation schedule will appear here once assets are added.</p>;
  }
  const settings = register.registerSettings;
  const runExport = () =>
    exportDepreciationSchedule(
      schedule!,
      settings.companyName ?? '',
      targetReportingYear!,
      { fyEndMonth, reportingFramework: reportingFrameworkOf(settings), ...disclaimerOption(targetReportingYear!, isProjectionView) },
      saveTarget,
      requestScheduleBytes,
    );

  return (
    <section className="depreciation-screen">
      <ReportingYearBar fyEndMonth={fyEndMonth}>
        <ExportButton onExport={runExport} disabled={schedule === null} />
      </ReportingYearBar>
      <p className="framework-line">{frameworkSentence(settings)}</p>
      {schedule && <p className="methods-line">{methodsLine(schedule.groups)}</p>}
      {schedule && (
        // A wide schedule scrolls sideways in its own box; the page keeps its width.
        <div className="schedule-scroll">
          <table className="schedule-table">
            <caption>Depreciation schedule</caption>
            <thead>
              <tr>
                {columns.map((c) => (
                  <th key={c} scope="col" className={figureColumns.has(c) ? 'amount' : undefined}>
                    {c}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {schedule.groups.map((g) => (
                <ClassRows key={g.className} group={g} schedule={schedule} />
              ))}
              <TotalRow label="Grand total" totals={schedule.grandTotals} residual={sumResidual(schedule.groups.flatMap((g) => g.rows))} disposed={sumDisposed(schedule.groups.flatMap((g) => g.rows))} />
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}

const sumResidual = (rows: readonly ScheduleRow[]) => sumDisposalColumns(rows).residualValue;
const sumDisposed = (rows: readonly ScheduleRow[]) => sumDisposalColumns(rows).carryingAmountDisposed;

function ClassRows({ group, schedule }: { group: ScheduleGroup; schedule: RegisterSchedule }) {
  const [page, setPage] = useState(0);
  const [open, setOpen] = useState<string | null>(null);
  // The page and the open row reset whenever the schedule changes.
  const [seen, setSeen] = useState(schedule);
  if (seen !== schedule) {
    setSeen(schedule);
    setPage(0);
    setOpen(null);
  }
  const shown = rowPage(group.rows, page);
  const pages = shown.pageCount;
  return (
    <>
      <tr className="class-heading">
        <th colSpan={columns.length} scope="rowgroup">
          {group.className}
        </th>
      </tr>
      {shown.visible.map((row) => (
        <Fragment key={row.code}>
          <tr className="asset-row">
            <td>{row.code}</td>
            <td>
              {row.name}
              {row.classification && <div className="class-note">{row.classification}</div>}
            </td>
            <td>{dayMonthYear(row.purchaseDate)}</td>
            <td>{methodLifeCell(row)}</td>
            <td className="amount">{amountCell(row.originalCost)}</td>
            <td className="amount">{amountOrDash(row.residualValue)}</td>
            <td className="amount">{amountCell(row.openingCarryingValue)}</td>
            <td className="amount">{amountOrDash(row.additions)}</td>
            <td className="amount">{amountOrDash(row.carryingAmountDisposed)}</td>
            <td className="amount">{amountCell(row.currentYearDepreciation)}</td>
            <td className="amount">{amountCell(row.closingCarryingValue)}</td>
            <td>
              <button type="button" onClick={() => setOpen(open === row.code ? null : row.code)}>
                {open === row.code ? 'Hide calculation' : 'Show calculation'}
              </button>
            </td>
          </tr>
          {open === row.code && (
            <tr className="calculation-row">
              <td colSpan={columns.length}>
                <p className="calculation">{row.calculation}</p>
                {row.calculationNotes && <p className="calculation-notes">{row.calculationNotes}</p>}
                <dl>
                  {calculationFields(row).map(([k, v]) => (
                    <Fragment key={k}>
                      <dt>{k}</dt>
                      <dd>{v}</dd>
                    </Fragment>
                  ))}
                </dl>
              </td>
            </tr>
          )}
        </Fragment>
      ))}
      {pages > 1 && (
        <tr className="pager-row">
          <td colSpan={columns.length}>
            <button type="button" disabled={page === 0} onClick={() => setPage(page - 1)}>
              Previous
            </button>
            <span>
              Page {page + 1} of {pages}
            </span>
            <button type="button" disabled={page + 1 >= pages} onClick={() => setPage(page + 1)}>
              Next
            </button>
          </td>
        </tr>
      )}
      <TotalRow label={`${group.className} total`} totals={group.subtotals} residual={sumResidual(group.rows)} disposed={sumDisposed(group.rows)} />
    </>
  );
}

function TotalRow({ label, totals, residual, disposed }: { label: string; totals: ScheduleTotals; residual: number; disposed: number }) {
  return (
    <tr className="total-row">
      <th colSpan={4} scope="row">
        {label}
      </th>
      <td className="amount">{amountCell(totals.originalCost)}</td>
      <td className="amount">{amountCell(residual)}</td>
      <td className="amount">{amountCell(totals.openingCarryingValue)}</td>
      <td className="amount">{amountCell(totals.additions)}</td>
      <td className="amount">{amountCell(disposed)}</td>
      <td className="amount">{amountCell(totals.currentYearDepreciation)}</td>
      <td className="amount">{amountCell(totals.closingCarryingValue)}</td>
      <td />
    </tr>
  );
}
