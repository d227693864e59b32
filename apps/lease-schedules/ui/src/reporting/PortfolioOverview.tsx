// The "Portfolio overview" tab's totals beside the register: the snapshot's
// two headline figures for one year end and the Excel audit pack of it.

import { useState } from 'react';
import type { LeaseCommands } from '../leaseCall';
import { failureText } from '../failure';
import { displayDate } from '../results/readiness';
import { money, type LeaseDates } from './disclosure';
import type { ReportingCompany } from './DisclosuresTab';
import { useSnapshot, type YearEndChoice } from './useSnapshot';
import { YearEndSelect } from './YearEndSelect';

export function PortfolioOverview({
  commands,
  company,
  isDesktop,
  leases,
  yearEnd,
}: {
  commands: LeaseCommands;
  company: ReportingCompany | null;
  isDesktop: boolean;
  leases: readonly LeaseDates[];
  yearEnd: YearEndChoice;
}) {
  const { options, selected, select: setSelected } = yearEnd;
  const { snapshot, error } = useSnapshot(commands, isDesktop ? (company?.id ?? null) : null, selected, leases);
  const [exporting, setExporting] = useState(false);
  const [exportError, setExportError] = useState<string | null>(null);
  const [savedTo, setSavedTo] = useState<string | null>(null);
  const exportExcel = async () => {
    if (!company) return;
    setExporting(true);
    setExportError(null);
    setSavedTo(null);
    try {
      // The saved file's path, or null when the dialog was cancelled.
      const path = await commands.call('export_leases_to_excel', { request: { companyId: company.id, reportingDate: selected } });
      if (typeof path === 'string' && path !== '') setSavedTo(path);
    } catch (failure) {
      setExportError(`Excel export failed: ${failureText(failure)}`);
    } finally {
      setExporting(false);
    }
  };
  const canExport = !exporting && company !== null && isDesktop && selected !== '' && snapshot !== null;
  return (
    <section className="lease-overview">
      <header>
        <h2>Portfolio overview</h2>
        <p>Active lease contracts in your local register.</p>
        <p>
          The Excel audit pack and register totals use the same sealed year-end reporting snapshot. Excluded leases are
          identified on the workbook cover.
        </p>
        <YearEndSelect options={options} value={selected} onChange={setSelected} />
        <button type="button" data-guide-target="register-export-excel" disabled={!canExport} onClick={() => void exportExcel()}>
          {exporting ? 'Exporting…' : 'Export Excel'}
        </button>
      </header>
      {exportError ? <p role="alert">{exportError}</p> : null}
      {savedTo ? (
        <p role="status" className="lease-export-status lease-export-status--ok" title={savedTo}>
          {`Excel saved to ${savedTo}`}
        </p>
      ) : null}
      <div className="lease-overview__tiles" data-guide-target="register-portfolio-totals">
        <div className="lease-tile">
          <span>Total active leases</span>
          <strong>{leases.length}</strong>
          <small>Contracts saved in register</small>
        </div>
        {snapshot ? (
          <>
            <div className="lease-tile">
              <span>Lease liability (included)</span>
              <strong>{money(snapshot.liabilitySplit.total, snapshot.currency)}</strong>
              <small>
                {snapshot.scopeComplete
                  ? `As at ${displayDate(snapshot.reportingDate)}`
                  : `Included scope only · ${snapshot.excludedCount} excluded`}
              </small>
            </div>
            <div className="lease-tile">
              <span>Net ROU carrying amount</span>
              <strong>{money(snapshot.netLeaseAssetMovement.closing, snapshot.currency)}</strong>
              <small>{snapshot.netRouPresentation}</small>
            </div>
          </>
        ) : (
          <p className="lease-tile lease-tile--note">
            {error
              ? `Portfolio accounting totals unavailable: ${error}`
              : 'Portfolio accounting totals load from the same year-end reporting snapshot as combined disclosures.'}
          </p>
        )}
      </div>
    </section>
  );
}
