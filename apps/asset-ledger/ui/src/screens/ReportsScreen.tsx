// The reports screen: the year's reports one tab at a time, each exporting
// what it shows; the full-register audit pack; printing the PPE note;
// reversing a disposal; clearing the assets that hold deferred tax back and
// the take-on election.

import { Fragment, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { ExportButton } from '../components/ExportButton';
import {
  exportDeferredTax,
  exportDisposedAssets,
  exportEstimateChanges,
  exportLeasedAssets,
  exportPpeNote,
  exportTaxRundown,
  reportFileName,
} from '../exports';
import type { SaveTarget } from '../exports/saveTarget';
import { classAt, deferredTaxGateExplanation, deferredTaxGateTitle, financialYearBounds, formatAmount, orderClasses, takeOnElectionNote, takeOnElectionStatements, type Asset, type RegisterDocument } from '../model';
import { exportFullRegister, PACK_PREPARING_MESSAGE } from '../pack/exportFlow';
import { ReportingYearBar } from '../settings/ReportingYearBar';
import { useReportingYear } from '../settings/ReportingYearProvider';
import { disclaimerOption, projectionText } from '../settings/yearBar';
import { useAssetActions, useAssetState } from '../store/providers';
import { rowPage } from '../components/rowPager';
import { dayMonthYear } from '../depreciation/scheduleView';
import { hasClassTransfers, transferRowLabel, type PpeMovementRow } from '../reports/ppeNote';
import {
  disposalTypeLabels,
  excludedAtTakeOnExplanation,
  excludedAtTakeOnHeading,
  filterDisposalSchedule,
  noAllowanceExplanation,
  noAllowanceHeading,
  notComputedHeading,
  unconfirmedExplanation,
  type DisposalFilter,
} from '../reports/schedules';
import {
  amountText,
  assetNoAllowanceUpdate,
  assetTreatmentUpdate,
  bracketText,
  canRecordElection,
  classNoAllowanceUpdate,
  classTreatmentUpdate,
  countOf,
  deferredNetLine,
  electionConfirmation,
  electionFootnote,
  electionPanel,
  gateClasses,
  isoDate,
  notCoveredExplanation,
  ppeFootnote,
  ppePrintFootnote,
  printedAmount as printed,
  reportFigures,
  reportsFrameMessage,
  reportTabs,
  submitReversal,
  signedText,
  type BulkUpdate,
  type Cell,
  type ReportFigures,
  type ReportTab,
} from '../reports/reportsView';
import { failureText } from '@ledvik/ui-shared/failure';

export { PACK_PREPARING_MESSAGE };

const printSheet = `
.ppe-print, [data-projection-print] { display: none; }
@media print {
  .sidebar, .frame-header, .frame-footer, .status-notice, [data-print-hide] { display: none !important; }
  [data-projection-print] { display: block !important; }
  .ppe-print { display: block !important; }
  .ppe-screen { display: none !important; }
  .page-area { padding: 0 !important; overflow: visible !important; }
  html, body, .frame, .frame-main, .page-area, .reports-screen { background: #fff !important; }
  .card { border: none !important; border-radius: 0 !important; }
  @page { size: A4 landscape; margin: 1.5cm; }
}`;

/** Adds the print style sheet while the screen is open. */
function usePrintSheet() {
  useEffect(() => {
    const style = document.createElement('style');
    style.setAttribute('data-ledvik-print', '');
    style.textContent = printSheet;
    document.head.appendChild(style);
    return () => style.remove();
  }, []);
}

function Td({ cell, bold }: { cell: Cell; bold?: boolean }) {
  const text = bold ? <strong>{cell.text}</strong> : cell.text;
  return <td className={`amount${cell.tone ? ` ${cell.tone}` : ''}`}>{text}</td>;
}

const dash = (v: string | null | undefined) => (v === null || v === undefined || v === '' ? '—' : v);

function Pager({ page, pageCount, onPage, colSpan }: { page: number; pageCount: number; onPage: (p: number) => void; colSpan: number }) {
  if (pageCount <= 1) return null;
  return (
    <tr className="pager-row" data-print-hide="">
      <td colSpan={colSpan}>
        <button type="button" disabled={page === 0} onClick={() => onPage(page - 1)}>
          Previous
        </button>
        <span>
          Page {page + 1} of {pageCount}
        </span>
        <button type="button" disabled={page + 1 >= pageCount} onClick={() => onPage(page + 1)}>
          Next
        </button>
      </td>
    </tr>
  );
}

function ReportHeader({ company, title, lines, children }: { company: string; title: string; lines: (string | null)[]; children?: ReactNode }) {
  return (
    <header className="report-header">
      <p className="report-company">{company}</p>
      <h2>{title}</h2>
      {lines.filter((l): l is string => l !== null).map((l) => (
        <p key={l} className="report-subtitle">
          {l}
        </p>
      ))}
      {children && <div data-print-hide="">{children}</div>}
    </header>
  );
}

export default function ReportsScreen({ initialTab = 'ppe', saveTarget }: { initialTab?: ReportTab; saveTarget: SaveTarget }) {
  usePrintSheet();
  const { register } = useAssetState();
  const { targetReportingYear, isProjectionView } = useReportingYear();
  const [tab, setTab] = useState<ReportTab>(initialTab);
  const [status, setStatus] = useState<string | null>(null);
  const [alert, setAlert] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const generation = useRef({ current: 0 });
  // The election panel's openings are counted for the screen's life, across tabs.
  const electionOpenings = useRef(0);
  const company = register?.registerSettings.companyName ?? '';

  // A change of company or year starts a new generation with the messages cleared.
  useEffect(() => {
    generation.current.current += 1;
    setStatus(null);
    setAlert(null);
  }, [company, targetReportingYear]);

  const figures = useMemo(
    () => (register === null || targetReportingYear === null || reportsFrameMessage(register) !== null ? null : reportFigures(register, targetReportingYear)),
    [register, targetReportingYear],
  );

  const message = reportsFrameMessage(register);
  if (message === undefined) return null;
  if (message !== null) return <p className="empty-state">{message}</p>;
  if (figures === null || register === null || targetReportingYear === null) return null;

  const projection = isProjectionView ? projectionText(targetReportingYear) : null;
  const options = disclaimerOption(targetReportingYear, isProjectionView);
  const exportKey = `${company}|${targetReportingYear}`;
  const runPack = () =>
    void exportFullRegister({
      register,
      reportFyYear: targetReportingYear,
      projectionText: projection,
      generation: generation.current,
      screen: { alert: setAlert, status: setStatus, busy: setBusy },
      target: saveTarget,
    });

  return (
    <section className="reports-screen">
      <div data-print-hide="">
        <ReportingYearBar fyEndMonth={figures.fyEndMonth}>
          <button type="button" aria-label="Export the full register to Excel for the auditors" disabled={busy} onClick={runPack}>
            {busy ? 'Preparing…' : 'Export Full Register'}
          </button>
          {tab === 'ppe' && (
            <button type="button" onClick={() => window.print()}>
              Print / Save as PDF
            </button>
          )}
        </ReportingYearBar>
        <div className="report-tabs" role="tablist">
          {reportTabs.map(([id, label]) => (
            <button key={id} type="button" role="tab" aria-selected={tab === id} onClick={() => setTab(id)}>
              {label}
            </button>
          ))}
        </div>
        {status && (
          <p className="report-status" role="status">
            {status}
          </p>
        )}
        {alert && (
          <p className="report-alert" role="alert">
            {alert}
          </p>
        )}
      </div>
      {projection && (
        <p className="projection-print" data-projection-print="">
          {projection}
        </p>
      )}
      <div className="card report-panel" role="tabpanel">
        {tab === 'ppe' && <PpeTab key={exportKey} f={figures} projection={projection} options={options} saveTarget={saveTarget} />}
        {tab === 'disposed' && <DisposedTab key={exportKey} f={figures} register={register} saveTarget={saveTarget} />}
        {tab === 'tax' && <TaxTab key={exportKey} f={figures} options={options} saveTarget={saveTarget} />}
        {tab === 'deferred' && <DeferredTab key={exportKey} f={figures} register={register} options={options} saveTarget={saveTarget} openings={electionOpenings} />}
        {tab === 'leased' && <LeasedTab key={exportKey} f={figures} options={options} saveTarget={saveTarget} />}
        {tab === 'ias8' && <Ias8Tab key={exportKey} f={figures} options={options} saveTarget={saveTarget} />}
      </div>
    </section>
  );
}

interface TabProps {
  f: ReportFigures;
  options: { disclaimer?: string };
  saveTarget: SaveTarget;
}

// ---- PPE note

function PpeTab({ f, projection, options, saveTarget }: TabProps & { projection: string | null }) {
  const rows = f.ppeRows;
  const total = useMemo(() => ppeTotal(rows), [rows]);
  const note = rows.find((r) => r.classificationNote)?.classificationNote;
  const run = () =>
    exportPpeNote(rows, f.companyName, f.fy, { ...options, priorLabel: f.priorLabel, closingLabel: f.closingLabel, bookBasis: f.bookBasis, disposals: f.disposals }, saveTarget);
  const columns = [...rows, total];
  const line = (label: ReactNode, pick: (r: PpeMovementRow) => number, kind: 'plain' | 'bracket' | 'bold' = 'plain') => (
    <tr>
      <th scope="row">{label}</th>
      {columns.map((r, i) => (
        <Td key={i} cell={kind === 'bracket' ? bracketText(pick(r)) : amountText(pick(r))} bold={kind === 'bold'} />
      ))}
    </tr>
  );
  const transfers = rows.some((r) => r.transfers !== 0);
  const classTransfers = hasClassTransfers(rows);
  return (
    <>
      <div className="ppe-screen">
        <ReportHeader
          company={f.companyName}
          title="Property, Plant & Equipment — Carrying Value Reconciliation"
          lines={[projection, `For the year ended ${f.closingLabel}`]}
        >
          <ExportButton onExport={run} disabled={rows.length === 0} />
        </ReportHeader>
        <p className="report-pointer">
          Need this in annual-financial-statement format, with prior-year comparatives? Export the full register audit pack — see its <em>AFS PPE Note</em> sheet.
        </p>
        {note && <p className="classification-note">{note}</p>}
        {rows.length === 0 ? (
          <p className="empty-state">No asset data recorded for this financial year.</p>
        ) : (
          <table className="report-table ppe-table">
            <thead>
              <tr>
                <th />
                {rows.map((r) => (
                  <th key={r.className} scope="col" className="amount">
                    {r.className}
                  </th>
                ))}
                <th scope="col" className="amount">Total</th>
              </tr>
            </thead>
            <tbody>
              <tr className="block-heading">
                <th colSpan={columns.length + 1}>Carrying amount at beginning of year</th>
              </tr>
              {line(`Gross carrying amount  —  ${f.priorLabel}`, (r) => r.openGross)}
              {line('Accumulated depreciation', (r) => r.openAccum, 'bracket')}
              {line(<strong>Net book value at beginning of year</strong>, (r) => r.openNBV, 'bold')}
              <tr className="block-heading">
                <th colSpan={columns.length + 1}>Movements during the year</th>
              </tr>
              {line('Additions at cost', (r) => r.adds)}
              {transfers && line(transferRowLabel(rows), (r) => r.transfers)}
              {classTransfers && line('Class transfers - gross cost', (r) => r.classTransferGross ?? 0)}
              {classTransfers && line('Class transfers - accumulated depreciation', (r) => r.classTransferAccum ?? 0)}
              {line('Disposals at net book value', (r) => r.dispNBV, 'bracket')}
              {line('Depreciation charge for the year', (r) => r.depCharge, 'bracket')}
              <tr className="block-heading">
                <th colSpan={columns.length + 1}>Carrying amount at end of year</th>
              </tr>
              {line(`Gross carrying amount  —  ${f.closingLabel}`, (r) => r.closeGross)}
              {line('Accumulated depreciation', (r) => r.closeAccum, 'bracket')}
              {line(<strong>Net book value at end of year</strong>, (r) => r.closeNBV, 'bold')}
            </tbody>
          </table>
        )}
        <p className="report-footnote">{ppeFootnote(f.methodTexts)}</p>
      </div>
      <PpePrint f={f} rows={rows} total={total} transfers={transfers} />
    </>
  );
}

function ppeTotal(rows: readonly PpeMovementRow[]): PpeMovementRow {
  const keys = ['openGross', 'openAccum', 'openNBV', 'adds', 'transfers', 'dispNBV', 'depCharge', 'closeGross', 'closeAccum', 'closeNBV', 'classTransferGross', 'classTransferAccum'] as const;
  const total: PpeMovementRow = { className: 'Total', openGross: 0, openAccum: 0, openNBV: 0, adds: 0, transfers: 0, dispNBV: 0, depCharge: 0, closeGross: 0, closeAccum: 0, closeNBV: 0 };
  for (const k of keys) {
    let sum = 0;
    for (const r of rows) sum = Math.round((sum + (r[k] ?? 0)) * 100) / 100;
    (total as unknown as Record<string, number>)[k] = sum;
  }
  return total;
}

function PpePrint({ f, rows, total, transfers }: { f: ReportFigures; rows: PpeMovementRow[]; total: PpeMovementRow; transfers: boolean }) {
  const prior = f.priorLabel || 'Opening';
  const closing = f.closingLabel || 'Closing';
  const all = [...rows, total];
  return (
    <div className="ppe-print">
      <p className="report-company">{f.companyName}</p>
      <h2>Property, Plant & Equipment — Carrying Value Reconciliation</h2>
      <p>
        Financial year {f.fy} · For the year ended {f.closingLabel}
      </p>
      <table className="report-table print-table">
        <caption>Carrying-amount reconciliation</caption>
        <thead>
          <tr>
            <th>Asset class</th>
            <th className="amount">Opening net book value ({prior})</th>
            <th className="amount">Additions at cost</th>
            {transfers && <th className="amount">{transferRowLabel(rows)}</th>}
            <th className="amount">Disposals at net book value</th>
            <th className="amount">Depreciation charge</th>
            <th className="amount">Closing net book value ({closing})</th>
          </tr>
        </thead>
        <tbody>
          {all.map((r) => (
            <tr key={r.className}>
              <th scope="row">{r.className}</th>
              <td>{printed(r.openNBV)}</td>
              <td>{printed(r.adds)}</td>
              {transfers && <td>{printed(r.transfers)}</td>}
              <td>{printed(r.dispNBV, true)}</td>
              <td>{printed(r.depCharge, true)}</td>
              <td>{printed(r.closeNBV)}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <table className="report-table print-table">
        <caption>Cost and accumulated depreciation balances</caption>
        <thead>
          <tr>
            <th>Asset class</th>
            <th className="amount">Opening gross cost ({prior})</th>
            <th className="amount">Opening accumulated depreciation</th>
            <th className="amount">Closing gross cost ({closing})</th>
            <th className="amount">Closing accumulated depreciation</th>
            <th className="amount">Closing net book value</th>
          </tr>
        </thead>
        <tbody>
          {all.map((r) => (
            <tr key={r.className}>
              <th scope="row">{r.className}</th>
              <td>{printed(r.openGross)}</td>
              <td>{printed(r.openAccum, true)}</td>
              <td>{printed(r.closeGross)}</td>
              <td>{printed(r.closeAccum, true)}</td>
              <td>{printed(r.closeNBV)}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <p className="report-footnote">{ppePrintFootnote(f.methodTexts)}</p>
    </div>
  );
}

// ---- Disposed assets

const disposedGroups: [string, number][] = [
  ['Asset and disposal', 9],
  ['Book', 8],
  ['Tax', 10],
];
const disposedColumns = [
  'Reference', 'Description', 'Class', 'Purchase', 'Available for use', 'Disposal date', 'Type', 'Reason', 'Buyer / reference',
  'Original cost', 'Prior acc. dep.', 'Current-year dep.', 'Acc. dep. before disposal', 'Carrying amount', 'Proceeds', 'Gain', 'Loss',
  'Treatment', 'Tax cost', 'Prior allowances', 'Current allowance', 'Total allowances', 'Tax value', 'Recoupment', 'Scrapping allowance', 'Status', 'Journal ref.',
];

function DisposedTab({ f, register, saveTarget }: Omit<TabProps, 'options'> & { register: RegisterDocument }) {
  const [filter, setFilter] = useState<DisposalFilter>({});
  const [reversing, setReversing] = useState<Asset | null>(null);
  const [page, setPage] = useState(0);
  const shown = useMemo(() => filterDisposalSchedule(f.disposals, filter), [f.disposals, filter]);
  const t = shown.totals;
  const paged = rowPage(shown.rows, page);
  const choose = (key: keyof DisposalFilter) => (value: string) => {
    setFilter({ ...filter, [key]: value === '' ? undefined : value });
    setPage(0);
  };
  const run = () =>
    exportDisposedAssets(
      shown,
      { companyName: f.companyName, periodLabel: `Financial year ended ${f.closingLabel}`, defaultFilename: reportFileName('Disposed_Assets', f.companyName, f.fy) },
      saveTarget,
    );
  const tiles: [string, string][] = [
    ['Disposed count', String(t.disposedCount)],
    ['Original cost', formatAmount(t.originalCostDisposed)],
    ['Carrying amount', formatAmount(t.carryingAmountDisposed)],
    ['Proceeds', formatAmount(t.proceeds)],
    ['Net gain / (loss)', formatAmount(t.netGainLoss)],
    ['Gross gains', formatAmount(t.grossGains)],
    ['Gross losses', formatAmount(t.grossLosses)],
    ['Recoupments', formatAmount(t.recoupments)],
    ['Scrapping allowances', formatAmount(t.scrappingAllowances)],
    ['Unresolved tax', String(t.unresolvedTaxCases)],
  ];
  return (
    <>
      <ReportHeader company={f.companyName} title="Disposed Assets" lines={[`Financial year ended ${f.closingLabel}`]}>
        <ExportButton onExport={run} disabled={shown.rows.length === 0} />
      </ReportHeader>
      <div className="tiles">
        {tiles.map(([label, value]) => (
          <div key={label} className="tile">
            <span className="tile-label">{label}</span>
            <strong className="tile-value">{value}</strong>
          </div>
        ))}
      </div>
      <div className="filters report-filters" data-print-hide="">
        <label>
          Asset class{' '}
          <select value={filter.assetClass ?? ''} onChange={(e) => choose('assetClass')(e.target.value)}>
            <option value="">All classes</option>
            {f.disposals.filterOptions.assetClass.map((c) => (
              <option key={c} value={c}>
                {c}
              </option>
            ))}
          </select>
        </label>
        <label>
          Disposal type{' '}
          <select value={filter.disposalType ?? ''} onChange={(e) => choose('disposalType')(e.target.value)}>
            <option value="">All types</option>
            {f.disposals.filterOptions.disposalType.map((c) => (
              <option key={c} value={c}>
                {disposalTypeLabels[c] ?? c}
              </option>
            ))}
          </select>
        </label>
        <label>
          Tax status{' '}
          <select value={filter.taxStatus ?? ''} onChange={(e) => choose('taxStatus')(e.target.value)}>
            <option value="">All tax statuses</option>
            <option value="confirmed">Confirmed</option>
            <option value="unconfirmed">Unconfirmed</option>
          </select>
        </label>
      </div>
      {shown.rows.length === 0 ? (
        <p className="empty-state">{f.disposals.rows.length === 0 ? 'No disposed assets were recorded in this financial year.' : 'No disposed assets match the selected filters.'}</p>
      ) : (
        <div className="report-scroll" role="region" aria-label="Disposed assets table" tabIndex={0}>
          <table className="report-table disposed-table">
            <thead>
              <tr>
                {disposedGroups.map(([g, n]) => (
                  <th key={g} colSpan={n} scope="colgroup">
                    {g}
                  </th>
                ))}
                <th data-print-hide="">Actions</th>
              </tr>
              <tr>
                {disposedColumns.map((c) => (
                  <th key={c} scope="col">
                    {c}
                  </th>
                ))}
                <th data-print-hide="" />
              </tr>
            </thead>
            <tbody>
              {paged.visible.map((r) => (
                <tr key={`${r.assetReference}|${r.disposalDate}`}>
                  <td>{r.assetReference}</td>
                  <td>{dash(r.description)}</td>
                  <td>{dash(r.assetClass)}</td>
                  <td>{dayMonthYear(r.purchaseDate)}</td>
                  <td>{dayMonthYear(r.availableForUseDate)}</td>
                  <td>{dayMonthYear(r.disposalDate)}</td>
                  <td>{dash(r.disposalType)}</td>
                  <td>{dash(r.disposalReason)}</td>
                  <td>{dash(r.buyerReference)}</td>
                  {[r.originalCost, r.priorAccumulatedDepreciation, r.currentYearDepreciation, r.accumulatedDepreciationBeforeDisposal, r.carryingAmountBeforeDisposal, r.proceeds, r.bookGain, r.bookLoss].map((v, i) => (
                    <Td key={i} cell={amountText(v)} />
                  ))}
                  <td>{dash(r.taxTreatment)}</td>
                  {[r.taxCost, r.priorAccumulatedAllowances, r.currentYearAllowance, r.totalAccumulatedAllowances, r.taxValueBeforeDisposal, r.recoupment, r.scrappingAllowance].map((v, i) =>
                    // Beside the tax cost, an unconfirmed position's allowances and outcome are not known, not nil.
                    i > 0 && r.taxStatus === 'unconfirmed' ? (
                      <td key={i} className="amount muted">
                        Not known
                      </td>
                    ) : (
                      <Td key={i} cell={amountText(v)} />
                    ),
                  )}
                  <td>
                    <span className={`badge ${r.taxStatus === 'confirmed' ? 'green' : 'amber'}`}>{r.taxStatus === 'confirmed' ? 'Confirmed' : 'Unconfirmed'}</span>
                  </td>
                  <td>{dash(r.journalReference)}</td>
                  <td data-print-hide="">
                    <button
                      type="button"
                      title="Reverse this disposal"
                      onClick={() => setReversing(register.assets.find((a) => a.code === r.assetReference) ?? null)}
                    >
                      Reverse Disposal
                    </button>
                  </td>
                </tr>
              ))}
              <Pager page={paged.page} pageCount={paged.pageCount} onPage={setPage} colSpan={disposedColumns.length + 1} />
            </tbody>
          </table>
        </div>
      )}
      <p className="report-footnote">
        Depreciation convention: the month of acquisition is apportioned from the purchase date, and the month of disposal is charged in full. An asset disposed of part-way
        through a month therefore carries a full month's depreciation in its final month.
      </p>
      {reversing && <ReverseDisposalDialog asset={reversing} onClose={() => setReversing(null)} />}
    </>
  );
}

function ReverseDisposalDialog({ asset, onClose }: { asset: Asset; onClose: () => void }) {
  const { reverseDisposal } = useAssetActions();
  const { isSaving } = useAssetState();
  const [reason, setReason] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [running, setRunning] = useState(false);
  useEffect(() => {
    const key = (e: KeyboardEvent) => e.key === 'Escape' && onClose();
    window.addEventListener('keydown', key);
    return () => window.removeEventListener('keydown', key);
  }, [onClose]);
  const submit = async () => {
    setRunning(true);
    const failure = await submitReversal(asset.code, reason, reverseDisposal);
    if (failure === null) {
      onClose();
      return;
    }
    setError(failure);
    setRunning(false);
  };
  const profit = asset.profitLoss;
  return (
    <div className="modal-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className="modal" role="dialog" aria-modal="true" aria-label="Reverse Disposal">
        <header>
          <h2>Reverse Disposal</h2>
          <p>
            {asset.code} — {asset.name}
          </p>
          <button type="button" aria-label="Close" onClick={onClose}>
            ×
          </button>
        </header>
        <p className="notice">
          <strong>This restores the asset to active status.</strong> The disposal date, proceeds, and profit/loss will be cleared from the asset — the full prior detail is
          preserved in the audit trail below, not deleted. After reversing, correct the asset via Edit Asset and record the disposal again via Dispose Asset.
        </p>
        <h3>Disposal Being Reversed</h3>
        <dl>
          <dt>Disposal Date</dt>
          <dd>{dayMonthYear(asset.disposalDate)}</dd>
          <dt>Proceeds</dt>
          <dd>{formatAmount(asset.proceeds ?? 0)}</dd>
          <dt>Profit / (Loss) on Disposal</dt>
          <dd>{typeof profit === 'number' ? formatAmount(profit) : '—'}</dd>
          {asset.disposalType && (
            <>
              <dt>Disposal Type</dt>
              <dd>{disposalTypeLabels[asset.disposalType] ?? asset.disposalType}</dd>
            </>
          )}
        </dl>
        <label>
          Reason for Reversal
          <textarea
            required
            value={reason}
            placeholder="e.g. Disposal was recorded with the wrong proceeds amount — reversing to correct and redispose."
            onChange={(e) => {
              setReason(e.target.value);
              setError(null);
            }}
          />
        </label>
        <p className="hint">This note is mandatory and will appear in the audit trail alongside the cleared disposal detail.</p>
        {error && (
          <p className="error" role="alert">
            {error}
          </p>
        )}
        <footer>
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="button" disabled={isSaving || running || reason.trim() === ''} onClick={() => void submit()}>
            {running ? 'Reversing…' : 'Reverse Disposal'}
          </button>
        </footer>
      </div>
    </div>
  );
}

// ---- Tax rundown

const taxColumns = ['Tax Section / Asset', 'Original Cost', 'Opening Accum. Tax Allowance', 'Current Year Tax Allowance', 'Closing Tax Value'];

function Expandable({ label, open, onToggle, cells }: { label: ReactNode; open: boolean; onToggle: () => void; cells: Cell[] }) {
  return (
    <tr
      className="section-row"
      tabIndex={0}
      aria-expanded={open}
      onClick={onToggle}
      onKeyDown={(e) => {
        if (e.key === 'Enter' || e.key === ' ') {
          e.preventDefault();
          onToggle();
        }
      }}
    >
      <th scope="row">
        <strong>{label}</strong>
      </th>
      {cells.map((c, i) => (
        <Td key={i} cell={c} bold />
      ))}
    </tr>
  );
}

function PagedRows<T>({ rows, colSpan, render }: { rows: readonly T[]; colSpan: number; render: (row: T) => ReactNode }) {
  const [page, setPage] = useState(0);
  const shown = rowPage(rows, page);
  return (
    <>
      {shown.visible.map(render)}
      <Pager page={shown.page} pageCount={shown.pageCount} onPage={setPage} colSpan={colSpan} />
    </>
  );
}

function TaxTab({ f, options, saveTarget }: TabProps) {
  const r = f.taxRundown;
  const [open, setOpen] = useState<Set<string>>(new Set());
  const toggle = (k: string) => setOpen((s) => (s.has(k) ? new Set([...s].filter((x) => x !== k)) : new Set([...s, k])));
  const run = () => exportTaxRundown(r, f.companyName, f.fy, options, saveTarget);
  return (
    <>
      <ReportHeader company={f.companyName} title="Tax Allowances (SARS) Rundown" lines={[`For the year ended ${f.closingLabel}`]}>
        <ExportButton onExport={run} disabled={r.groups.length === 0 && r.unconfirmedRows.length === 0} />
      </ReportHeader>
      {r.groups.length === 0 ? (
        <p className="empty-state">
          {r.unconfirmedRows.length > 0 ? 'No confirmed tax positions to schedule for this financial year.' : 'No tax-deductible assets recorded for this financial year.'}
        </p>
      ) : (
        <table className="report-table tax-table">
          <thead>
            <tr>
              {taxColumns.map((c) => (
                <th key={c} scope="col">
                  {c}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {r.groups.map((g) => (
              <Fragment key={g.sectionLabel}>
                <Expandable
                  label={`${g.sectionLabel} (${countOf(g.rows.length, 'asset')})`}
                  open={open.has(g.sectionLabel)}
                  onToggle={() => toggle(g.sectionLabel)}
                  cells={[amountText(g.totals.cost), amountText(g.totals.openingAccumTax), amountText(g.totals.currentYearAllowance), amountText(g.totals.closingTaxValue)]}
                />
                {open.has(g.sectionLabel) && (
                  <PagedRows
                    rows={g.rows}
                    colSpan={5}
                    render={(a) => (
                      <tr key={a.code} className="asset-row">
                        <td>
                          {a.code} {a.name}
                          {a.disposedInFy && (
                            <>
                              {' '}
                              <span className="badge">Disposed</span>
                              <div className="disposal-note">
                                Disposed during this financial year.
                                {a.recoupment > 0 && ` S8(4)(a) recoupment: ${formatAmount(a.recoupment)} (taxable income).`}
                                {a.scrappingAllowance > 0 && ` S11(o) scrapping allowance: ${formatAmount(a.scrappingAllowance)} (deduction in the year of disposal).`}
                              </div>
                            </>
                          )}
                        </td>
                        <Td cell={amountText(a.cost)} />
                        <Td cell={amountText(a.openingAccumTax)} />
                        <Td cell={amountText(a.currentYearAllowance)} />
                        <Td cell={amountText(a.closingTaxValue)} />
                      </tr>
                    )}
                  />
                )}
              </Fragment>
            ))}
            <tr className="total-row">
              <th scope="row">Grand total (all sections)</th>
              <Td cell={amountText(r.grandTotals.cost)} bold />
              <Td cell={amountText(r.grandTotals.openingAccumTax)} bold />
              <Td cell={amountText(r.grandTotals.currentYearAllowance)} bold />
              <Td cell={amountText(r.grandTotals.closingTaxValue)} bold />
            </tr>
          </tbody>
        </table>
      )}
      {r.unconfirmedRows.length > 0 && (
        <section className="unconfirmed-block">
          <h3>{notComputedHeading}</h3>
          <p>{unconfirmedExplanation}</p>
          <table className="report-table">
            <thead>
              <tr>
                <th>Asset</th>
                <th>Class</th>
                <th>Original Cost</th>
                <th>Reason</th>
              </tr>
            </thead>
            <tbody>
              <PagedRows
                rows={r.unconfirmedRows}
                colSpan={4}
                render={(u) => (
                  <tr key={u.code}>
                    <td>
                      {u.code} {u.name}
                    </td>
                    <td>{u.assetClass}</td>
                    <Td cell={amountText(u.cost)} />
                    <td>{u.reason}</td>
                  </tr>
                )}
              />
            </tbody>
          </table>
        </section>
      )}
      <p className="report-footnote">
        Tax allowances are calculated in accordance with the South African Income Tax Act. Amounts are stated in ZAR and rounded to the nearest cent.
      </p>
    </>
  );
}

// ---- Deferred tax

function DeferredTab({ f, register, options, saveTarget, openings }: TabProps & { register: RegisterDocument; openings: { current: number } }) {
  const { updateAssetsBulk, electTakeOnTaxDeferral } = useAssetActions();
  const [updating, setUpdating] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const [electionOpen, setElectionOpen] = useState(false);
  const note = f.deferredNote;
  const gate = note.gate;
  const farming = register.registerSettings.isFarmingEntity === true;
  const apply = async (update: BulkUpdate) => {
    setUpdating(true);
    setFailure(null);
    try {
      await updateAssetsBulk(update.codes, update.patch, update.reason);
    } catch (e) {
      setFailure(failureText(e));
    } finally {
      setUpdating(false);
    }
  };
  const election = gate.election;
  const electionLine = election ? <p className="election-note">{takeOnElectionNote(election)}</p> : null;
  return (
    <>
      {gate.blocked &&
        (electionOpen ? (
          <ElectionPanel assets={register.assets} openings={openings.current} onClose={() => setElectionOpen(false)} record={electTakeOnTaxDeferral} />
        ) : (
          <GatePanel
            f={f}
            farming={farming}
            disabled={updating}
            apply={(u) => void apply(u)}
            onElect={() => {
              openings.current += 1;
              setElectionOpen(true);
            }}
          />
        ))}
      {failure && (
        <p className="report-alert" role="alert">
          {failure}
        </p>
      )}
      <DeferredNote f={f} electionLine={electionLine} />
      <TemporaryDifferences f={f} register={register} options={options} saveTarget={saveTarget} electionLine={electionLine} />
    </>
  );
}

function GatePanel({ f, farming, disabled, apply, onElect }: { f: ReportFigures; farming: boolean; disabled: boolean; apply: (u: BulkUpdate) => void; onElect: () => void }) {
  const offenders = f.deferredNote.gate.offenders;
  const groups = useMemo(() => gateClasses(offenders, farming), [offenders, farming]);
  return (
    <section className="gate-panel" data-print-hide="" aria-label="Deferred tax gate">
      <h3>
        {deferredTaxGateTitle} — {countOf(offenders.length, 'asset')} to resolve
      </h3>
      <p>{deferredTaxGateExplanation}</p>
      <button type="button" onClick={onElect}>
        Exclude take-on assets by election…
      </button>
      {groups.map((g) => (
        <GateClassBlock key={g.className} group={g} disabled={disabled} apply={apply} />
      ))}
    </section>
  );
}

function GateClassBlock({ group, disabled, apply }: { group: ReturnType<typeof gateClasses>[number]; disabled: boolean; apply: (u: BulkUpdate) => void }) {
  const [choice, setChoice] = useState('');
  const [page, setPage] = useState(0);
  const n = group.offenders.length;
  const chosen = group.choices.find((c) => c.value === choice);
  const shown = rowPage(group.offenders, page);
  return (
    <div className="gate-class" aria-label={group.className}>
      <h4>
        {group.className} <span>{countOf(n, 'asset')}</span>
      </h4>
      <select aria-label={`Tax treatment for ${group.className}`} value={choice} disabled={disabled} onChange={(e) => setChoice(e.target.value)}>
        <option value="">— choose a tax treatment —</option>
        {group.choices.map((c) => (
          <option key={c.value} value={c.value}>
            {c.label}
          </option>
        ))}
      </select>
      <button type="button" disabled={disabled || chosen === undefined} onClick={() => chosen && apply(classTreatmentUpdate(group, chosen))}>
        Apply to all {n}
      </button>
      <button type="button" disabled={disabled} onClick={() => apply(classNoAllowanceUpdate(group))}>
        Declare no allowance for all {n}
      </button>
      <table className="report-table">
        <tbody>
          {shown.visible.map((o) => (
            <tr key={o.code}>
              <td>{o.code}</td>
              <td>{o.name}</td>
              <Td cell={amountText(o.carryingAmount)} />
              <td>{o.reason}</td>
              <td>
                <select
                  aria-label={`Set treatment for ${o.code}`}
                  value=""
                  disabled={disabled}
                  onChange={(e) => {
                    const c = group.choices.find((x) => x.value === e.target.value);
                    if (c) apply(assetTreatmentUpdate(o.code, c));
                  }}
                >
                  <option value="">Set treatment…</option>
                  {group.choices.map((c) => (
                    <option key={c.value} value={c.value}>
                      {c.label}
                    </option>
                  ))}
                </select>
                <button type="button" disabled={disabled} onClick={() => apply(assetNoAllowanceUpdate(o.code))}>
                  No allowance
                </button>
              </td>
            </tr>
          ))}
          <Pager page={shown.page} pageCount={shown.pageCount} onPage={setPage} colSpan={5} />
        </tbody>
      </table>
    </div>
  );
}

function ElectionPanel({ assets, openings, onClose, record }: { assets: readonly Asset[]; openings: number; onClose: () => void; record: (date: string) => Promise<void> }) {
  const panel = useMemo(() => electionPanel(assets, openings), [assets, openings]);
  const [confirmed, setConfirmed] = useState(false);
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const submit = async () => {
    setBusy(true);
    try {
      await record(isoDate(new Date()));
      onClose();
    } catch (e) {
      setFailure(failureText(e));
      setBusy(false);
    }
  };
  return (
    <section className="election-panel" data-print-hide="" aria-label="Take-on tax deferral">
      <p className="panel-label">Take-on tax deferral</p>
      <h3>{panel.slogan}</h3>
      <h4>What this means, in plain terms</h4>
      <ul>
        {takeOnElectionStatements.map((s) => (
          <li key={s}>{s}</li>
        ))}
      </ul>
      <h4>What this election covers on this register</h4>
      <p className="election-covered">{panel.covered}</p>
      {panel.notCoveredHeading && (
        <div className="not-covered">
          <p>
            <strong>{panel.notCoveredHeading}</strong>
          </p>
          <p>{notCoveredExplanation}</p>
          <ul>
            {panel.notCoveredLines.map((l) => (
              <li key={l}>{l}</li>
            ))}
          </ul>
          {panel.moreLine && <p>{panel.moreLine}</p>}
        </div>
      )}
      <label>
        <input type="checkbox" checked={confirmed} onChange={(e) => setConfirmed(e.target.checked)} /> {electionConfirmation}
      </label>
      {failure && (
        <p className="report-alert" role="alert">
          {failure}
        </p>
      )}
      <button type="button" disabled={!canRecordElection(panel, confirmed, busy)} onClick={() => void submit()}>
        {busy ? 'Recording…' : 'Record this election'}
      </button>
      <button type="button" onClick={onClose}>
        Cancel
      </button>
      <p className="report-footnote">{electionFootnote}</p>
    </section>
  );
}

function BlockedBlock({ f }: { f: ReportFigures }) {
  const offenders = f.deferredNote.gate.offenders;
  return (
    <div className="blocked-block">
      <h3>{deferredTaxGateTitle}</h3>
      <p>{deferredTaxGateExplanation}</p>
      <p>{countOf(offenders.length, 'asset')} without a confirmed tax position</p>
      <table className="report-table">
        <thead>
          <tr>
            <th>Asset Code</th>
            <th>Description</th>
            <th>Asset Class</th>
            <th>Carrying Amount</th>
            <th>Reason</th>
          </tr>
        </thead>
        <tbody>
          <PagedRows
            rows={offenders}
            colSpan={5}
            render={(o) => (
              <tr key={o.code}>
                <td>{o.code}</td>
                <td>{o.name}</td>
                <td>{o.assetClass}</td>
                <Td cell={amountText(o.carryingAmount)} />
                <td>{o.reason}</td>
              </tr>
            )}
          />
        </tbody>
      </table>
    </div>
  );
}

function DeferredNote({ f, electionLine }: { f: ReportFigures; electionLine: ReactNode }) {
  const s = f.deferredNote;
  const net = deferredNetLine(s.totals, s.taxRate);
  return (
    <section className="deferred-note">
      <ReportHeader
        company={f.companyName}
        title="Deferred Tax Note (IAS 12)"
        lines={[`For the year ended ${f.closingLabel}`, `Opening balance at ${f.priorLabel} · Corporate tax rate: ${s.taxRate}%`]}
      />
      {electionLine}
      {s.gate.blocked ? (
        <BlockedBlock f={f} />
      ) : s.rows.length === 0 ? (
        <p className="empty-state">No deferred tax positions recorded for this financial year.</p>
      ) : (
        <>
          <table className="report-table">
            <thead>
              <tr>
                <th>Asset Class</th>
                <th className="amount">Opening Balance</th>
                <th className="amount">Movement</th>
                <th className="amount">Closing Balance</th>
              </tr>
            </thead>
            <tbody>
              {s.rows.map((r) => (
                <tr key={r.assetClass}>
                  <th scope="row">{r.assetClass}</th>
                  <Td cell={amountText(r.openingBalance)} />
                  <Td cell={signedText(r.movement)} />
                  <Td cell={amountText(r.closingBalance)} />
                </tr>
              ))}
              <tr className="total-row">
                <th scope="row">Total</th>
                <Td cell={amountText(s.totals.openingBalance)} bold />
                <Td cell={signedText(s.totals.movement)} bold />
                <Td cell={amountText(s.totals.closingBalance)} bold />
              </tr>
            </tbody>
          </table>
          <dl className="deferred-split">
            <dt>Taxable temporary differences (DTL):</dt>
            <dd>{formatAmount(s.totals.deferredTaxLiability)}</dd>
            <dt>Deductible temporary differences (DTA):</dt>
            <dd>{formatAmount(s.totals.deferredTaxAsset)}</dd>
            <dt>
              <strong>{net.label}</strong>
            </dt>
            <dd>
              <strong>{net.amount}</strong> {net.rate}
            </dd>
          </dl>
        </>
      )}
      <p className="report-footnote">
        Deferred tax is recognised on temporary differences between the carrying amount of property, plant and equipment and the tax base. Taxable temporary differences give
        rise to deferred tax liabilities; deductible temporary differences give rise to deferred tax assets. Movement represents the change in the net deferred tax balance
        during the year. Amounts are stated in ZAR at the register corporate tax rate.
      </p>
    </section>
  );
}

function TemporaryDifferences({ f, register, options, saveTarget, electionLine }: TabProps & { register: RegisterDocument; electionLine: ReactNode }) {
  const s = f.temporaryDifferences;
  const [open, setOpen] = useState<Set<string>>(new Set());
  const toggle = (k: string) => setOpen((o) => (o.has(k) ? new Set([...o].filter((x) => x !== k)) : new Set([...o, k])));
  const classes = useMemo(() => {
    const end = financialYearBounds(f.fy, f.fyEndMonth)[1];
    const byCode = new Map(register.assets.map((a) => [a.code, a]));
    const classOf = (code: string) => {
      const a = byCode.get(code);
      return a ? classAt(a, end) : 'Unknown';
    };
    const grouped = new Map<string, typeof s.rows>();
    for (const r of s.rows) {
      const c = classOf(r.code);
      grouped.set(c, [...(grouped.get(c) ?? []), r]);
    }
    return orderClasses(grouped.keys()).map((c) => ({ className: c, rows: grouped.get(c)! }));
  }, [s.rows, register.assets, f.fy, f.fyEndMonth]);
  const sum = (rows: typeof s.rows, pick: (r: (typeof s.rows)[number]) => number) => rows.reduce((t, r) => Math.round((t + pick(r)) * 100) / 100, 0);
  const run = () => exportDeferredTax(s, f.companyName, f.fy, options, saveTarget);
  return (
    <section className="temporary-differences">
      <ReportHeader
        company={f.companyName}
        title="Deferred Tax — Temporary Differences (IAS 12)"
        lines={[`For the year ended ${f.closingLabel}`, `Corporate tax rate applied: ${s.taxRate}%`]}
      >
        <ExportButton onExport={run} disabled={s.gate.blocked || s.rows.length === 0} />
      </ReportHeader>
      {electionLine}
      {s.gate.blocked ? (
        <BlockedBlock f={f} />
      ) : s.rows.length === 0 ? (
        <p className="empty-state">No asset produces deferred tax for this financial year.</p>
      ) : (
        <table className="report-table">
          <thead>
            <tr>
              <th>Asset Class / Asset</th>
              <th>Accounting NBV</th>
              <th>Tax Base</th>
              <th>Temporary Difference</th>
              <th>Deferred Tax Balance</th>
            </tr>
          </thead>
          <tbody>
            {classes.map((c) => (
              <Fragment key={c.className}>
                <Expandable
                  label={`${c.className} (${countOf(c.rows.length, 'asset')})`}
                  open={open.has(c.className)}
                  onToggle={() => toggle(c.className)}
                  cells={[
                    amountText(sum(c.rows, (r) => r.accountingNbv)),
                    amountText(sum(c.rows, (r) => r.taxBase)),
                    amountText(sum(c.rows, (r) => r.temporaryDifference)),
                    amountText(sum(c.rows, (r) => r.deferredTaxBalance)),
                  ]}
                />
                {open.has(c.className) && (
                  <PagedRows
                    rows={c.rows}
                    colSpan={5}
                    render={(r) => (
                      <tr key={r.code}>
                        <td>
                          {r.code} {r.name}
                        </td>
                        <Td cell={amountText(r.accountingNbv)} />
                        <Td cell={amountText(r.taxBase)} />
                        <Td cell={amountText(r.temporaryDifference)} />
                        <Td cell={amountText(r.deferredTaxBalance)} />
                      </tr>
                    )}
                  />
                )}
              </Fragment>
            ))}
            <tr className="total-row">
              <th scope="row">Total</th>
              <Td cell={amountText(s.totals.accountingNbv)} bold />
              <Td cell={amountText(s.totals.taxBase)} bold />
              <Td cell={amountText(s.totals.temporaryDifference)} bold />
              <Td cell={amountText(s.totals.deferredTaxBalance)} bold />
            </tr>
          </tbody>
        </table>
      )}
      {s.noAllowanceRows.length > 0 && (
        <section>
          <h3>
            {noAllowanceHeading} ({countOf(s.noAllowanceRows.length, 'asset')})
          </h3>
          <p>{noAllowanceExplanation}</p>
          <table className="report-table">
            <thead>
              <tr>
                <th>Asset Code</th>
                <th>Asset Name</th>
                <th>Asset Class</th>
                <th>Accounting NBV</th>
              </tr>
            </thead>
            <tbody>
              <PagedRows
                rows={s.noAllowanceRows}
                colSpan={4}
                render={(r) => (
                  <tr key={r.code}>
                    <td>{r.code}</td>
                    <td>{r.name}</td>
                    <td>{r.assetClass}</td>
                    <Td cell={amountText(r.accountingNbv)} />
                  </tr>
                )}
              />
            </tbody>
          </table>
        </section>
      )}
      {s.excludedAtTakeOnRows.length > 0 && (
        <section>
          <h3>
            {excludedAtTakeOnHeading} ({countOf(s.excludedAtTakeOnRows.length, 'asset')})
          </h3>
          <p>{excludedAtTakeOnExplanation}</p>
          <table className="report-table">
            <thead>
              <tr>
                <th>Asset Code</th>
                <th>Asset Name</th>
                <th>Asset Class</th>
                <th>Cost</th>
                <th>Accounting NBV</th>
                <th>Take-on Date</th>
              </tr>
            </thead>
            <tbody>
              <PagedRows
                rows={s.excludedAtTakeOnRows}
                colSpan={6}
                render={(r) => (
                  <tr key={r.code}>
                    <td>{r.code}</td>
                    <td>{r.name}</td>
                    <td>{r.assetClass}</td>
                    <Td cell={amountText(r.cost)} />
                    <Td cell={amountText(r.accountingNbv)} />
                    <td>{dayMonthYear(r.takeOnDate)}</td>
                  </tr>
                )}
              />
            </tbody>
          </table>
        </section>
      )}
      <p className="report-footnote">
        Deferred tax is calculated as the temporary difference between accounting carrying amount and tax base, multiplied by the corporate tax rate. The table above carries
        only assets that produce deferred tax, so its totals reconcile; assets that produce none are listed separately beneath it. Amounts are stated in ZAR and rounded to the
        nearest cent.
      </p>
    </section>
  );
}

// ---- Leased assets and IAS 8

function LeasedTab({ f, options, saveTarget }: TabProps) {
  const s = f.leased;
  const run = () => exportLeasedAssets(s, f.companyName, f.fy, options, saveTarget);
  return (
    <>
      <ReportHeader company={f.companyName} title="Leased Assets — Right-of-Use (IFRS 16)" lines={[`For the year ended ${f.closingLabel}`]}>
        <ExportButton onExport={run} disabled={s.rows.length === 0} />
      </ReportHeader>
      {s.rows.length === 0 ? (
        <p className="empty-state">No leased assets recorded for this financial year.</p>
      ) : (
        <table className="report-table">
          <thead>
            <tr>
              <th>Asset Code & Name</th>
              <th>Original Cost</th>
              <th>Accumulated Depreciation</th>
              <th>Carrying Value</th>
            </tr>
          </thead>
          <tbody>
            <PagedRows
              rows={s.rows}
              colSpan={4}
              render={(r) => (
                <tr key={r.code}>
                  <td>
                    {r.code} {r.name}
                  </td>
                  <Td cell={amountText(r.cost)} />
                  <Td cell={amountText(r.accumDepreciation)} />
                  <Td cell={amountText(r.carryingValue)} />
                </tr>
              )}
            />
            <tr className="total-row">
              <th scope="row">Total</th>
              <Td cell={amountText(s.totals.cost)} bold />
              <Td cell={amountText(s.totals.accumDepreciation)} bold />
              <Td cell={amountText(s.totals.carryingValue)} bold />
            </tr>
          </tbody>
        </table>
      )}
      <p className="report-footnote">
        Includes assets flagged as held under a lease or right-of-use arrangement. Carrying values reflect accounting depreciation at the financial year-end. Amounts are stated
        in ZAR and rounded to the nearest cent.
      </p>
    </>
  );
}

function Ias8Tab({ f, options, saveTarget }: TabProps) {
  const s = f.ias8;
  const run = () => exportEstimateChanges(s, f.companyName, f.fy, options, saveTarget);
  return (
    <>
      <ReportHeader
        company={f.companyName}
        title="IAS 8 — Change in Accounting Estimate"
        lines={[`For the year ended ${f.closingLabel}`, 'Prospective application — impact on current and future depreciation expense']}
      >
        <ExportButton onExport={run} disabled={s.rows.length === 0} />
      </ReportHeader>
      {s.rows.length === 0 ? (
        <p className="empty-state">No accounting estimate changes recorded in this financial year.</p>
      ) : (
        <table className="report-table">
          <thead>
            <tr>
              <th>Asset</th>
              <th>Nature of Change</th>
              <th>Old Depreciation</th>
              <th>New Depreciation</th>
              <th>Current Year Impact</th>
              <th>Future Periods Impact</th>
            </tr>
          </thead>
          <tbody>
            <PagedRows
              rows={s.rows}
              colSpan={6}
              render={(r) => (
                <tr key={r.code}>
                  <td>
                    {r.code} {r.name}
                  </td>
                  <td>{r.changeDescriptionShown}</td>
                  <Td cell={amountText(r.oldDepreciation)} />
                  <Td cell={amountText(r.newDepreciation)} />
                  <Td cell={signedText(r.currentYearImpact)} />
                  <Td cell={signedText(r.futurePeriodsImpact)} />
                </tr>
              )}
            />
            <tr className="total-row">
              <th scope="row">Total</th>
              <td />
              <Td cell={amountText(s.totals.oldDepreciation)} bold />
              <Td cell={amountText(s.totals.newDepreciation)} bold />
              <Td cell={signedText(s.totals.currentYearImpact)} bold />
              <Td cell={signedText(s.totals.futurePeriodsImpact)} bold />
            </tr>
          </tbody>
        </table>
      )}
      <p className="report-footnote">
        Per IAS 8, changes in useful life or residual value are applied prospectively. Current year impact is the difference between actual and counterfactual depreciation;
        future periods impact is the offsetting amount over the remaining life of each asset. A positive current year impact indicates increased depreciation expense.
      </p>
    </>
  );
}
