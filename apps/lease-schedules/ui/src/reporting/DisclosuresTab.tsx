// The "Consolidated Disclosures" tab: the whole snapshot of the active
// entity for one financial year end.

import type { LeaseCommands } from '../leaseCall';
import {
  assetColumns,
  assetTotals,
  dayMonthYear,
  exclusionLine,
  snapshotFrameworkLabel,
  isZeroAmount,
  leaseName,
  money,
  type LeaseDates,
  type PortfolioReportingSnapshot,
  type SnapshotAmount,
} from './disclosure';
import { useSnapshot, type YearEndChoice } from './useSnapshot';
import { YearEndSelect } from './YearEndSelect';

export interface ReportingCompany {
  id: string;
  financialYearEndMonth: number;
}

function AmountRows({ rows, currency }: { rows: Array<[string, SnapshotAmount]>; currency: string }) {
  return (
    <tbody>
      {rows.map(([label, amount]) => (
        <tr key={label}>
          <th scope="row">{label}</th>
          <td>{money(amount, currency)}</td>
        </tr>
      ))}
    </tbody>
  );
}

function Exclusions({ snapshot, testId }: { snapshot: PortfolioReportingSnapshot; testId?: string }) {
  if (snapshot.excluded.length === 0) return null;
  return (
    <div data-testid={testId} data-guide-target={testId ? undefined : 'disclosures-exclusions'}>
      <h4>{testId ? 'Excluded from this section' : 'Excluded leases'}</h4>
      <ul>
        {snapshot.excluded.map((exclusion, index) => (
          <li key={`${exclusion.leaseId}-${index}`}>{exclusionLine(exclusion)}</li>
        ))}
      </ul>
    </div>
  );
}

export function SnapshotDisclosure({ snapshot }: { snapshot: PortfolioReportingSnapshot }) {
  const c = snapshot.currency;
  const assetTitle = snapshot.framework === 'ifrsSme' ? 'Assets held under finance leases' : 'Right-of-use assets';
  const totals = assetTotals(snapshot.leaseDetail);
  const lm = snapshot.liabilityMovement;
  const am = snapshot.netLeaseAssetMovement;
  const showExpense = snapshot.expenseDetail.length > 0 || !isZeroAmount(snapshot.expensePeriodTotal);
  const commitments = snapshot.expenseCommitmentMaturity.filter((bucket) => !isZeroAmount(bucket.leaseLiability));
  return (
    <>
      <section data-guide-target="disclosures-scope">
        <h3>Reporting scope</h3>
        <dl>
          <dt>Entity</dt>
          <dd>{snapshot.companyName}</dd>
          <dt>Framework</dt>
          <dd>{snapshotFrameworkLabel(snapshot.framework)}</dd>
          <dt>Reporting period</dt>
          <dd>
            {dayMonthYear(snapshot.periodStart)} – {dayMonthYear(snapshot.reportingDate)}
          </dd>
          <dt>Currency</dt>
          <dd>{snapshot.currency}</dd>
          <dt>Snapshot hash</dt>
          <dd>{snapshot.snapshotHash}</dd>
        </dl>
        <p>
          {`Selected ${snapshot.selectedCount} · Included ${snapshot.includedCount} · Excluded ${snapshot.excludedCount}`}
          {snapshot.scopeComplete
            ? ' · Scope complete for the approved product set'
            : ' · Scope incomplete — totals are for included leases only'}
        </p>
      </section>
      <section>
        <h3>Capitalised leases</h3>
        <div data-testid="rou-assets-section">
          <h4>{assetTitle}</h4>
          <p>
            Carrying-amount rollforward for capitalised leases included in combined reporting. Operating leases,
            expected-inflation elections and short-term / low-value exemptions have no right-of-use asset — their absence
            from this table is correct, not an omission. Structurally modified leases remain named exclusions; use the
            per-lease disclosure for those cases.
          </p>
          {snapshot.leaseDetail.length === 0 ? (
            <p data-testid="rou-assets-empty">
              No capitalised leases are included in the combined reporting scope for this year-end.
            </p>
          ) : (
            <>
              <table>
                <caption>{`${assetTitle} — carrying amount`}</caption>
                <thead>
                  <tr>
                    <th>Lease</th>
                    <th>Opening</th>
                    <th>Additions</th>
                    <th>Remeasurement adjustments</th>
                    <th>Depreciation</th>
                    <th>Closing</th>
                  </tr>
                </thead>
                <tbody>
                  {snapshot.leaseDetail.map((detail) => (
                    <tr key={detail.leaseId}>
                      <th scope="row">{leaseName(detail)}</th>
                      {assetColumns.map((column) => (
                        <td key={column}>{money(detail.netLeaseAsset[column] ?? 0, c)}</td>
                      ))}
                    </tr>
                  ))}
                  <tr>
                    <th scope="row">Total</th>
                    {assetColumns.map((column) => (
                      <td key={column}>{money(totals[column], c)}</td>
                    ))}
                  </tr>
                </tbody>
              </table>
              <p data-testid="rou-assets-total-reconcile">
                {`Section total closing ${money(totals.closing, c)} · Snapshot aggregate closing ${money(am.closing, c)}`}
              </p>
            </>
          )}
          <Exclusions snapshot={snapshot} testId="rou-assets-exclusions" />
        </div>
        <table>
          <caption>{snapshot.netRouPresentation}</caption>
          <AmountRows
            currency={c}
            rows={[
              ['Opening', am.opening],
              ['Additions', am.additions],
              ['Adjustments', am.adjustments],
              ['Depreciation', am.depreciation],
              ['Derecognition', am.derecognition],
              ['Closing', am.closing],
            ]}
          />
        </table>
        <table>
          <caption>Lease liability movement</caption>
          <AmountRows
            currency={c}
            rows={[
              ['Opening', lm.opening],
              ['Additions', lm.additions],
              ['Interest', lm.interest],
              ['Remeasurements', lm.remeasurements],
              ['Payments', lm.payments],
              ['Derecognition', lm.derecognition],
              ['Closing', lm.closing],
              ['Current', snapshot.liabilitySplit.current],
              ['Non-current', snapshot.liabilitySplit.nonCurrent],
            ]}
          />
        </table>
        <table>
          <caption>Maturity analysis — undiscounted lease payments</caption>
          <thead>
            <tr>
              <th>Period</th>
              <th>Payments</th>
            </tr>
          </thead>
          <AmountRows currency={c} rows={snapshot.maturityAnalysis.map((b) => [b.label, b.leaseLiability])} />
        </table>
      </section>
      {showExpense ? (
        <section>
          <h3>Leases expensed in profit or loss</h3>
          <p>
            Short-term and low-value exemptions (IFRS 16.5–8) and Section 20 operating leases, recognised using each
            lease&apos;s recorded expense basis.
          </p>
          <table>
            <caption>Lease expense recognised for the period</caption>
            <thead>
              <tr>
                <th>Lease</th>
                <th>Expense</th>
              </tr>
            </thead>
            <AmountRows
              currency={c}
              rows={[
                ...snapshot.expenseDetail.map((e): [string, SnapshotAmount] => [leaseName(e), e.periodExpense]),
                ['Total', snapshot.expensePeriodTotal],
              ]}
            />
          </table>
          {commitments.length === 0 ? (
            <p>No lease commitments remain after the reporting date.</p>
          ) : (
            <table>
              <caption>Future minimum lease payments — undiscounted commitments</caption>
              <thead>
                <tr>
                  <th>Period</th>
                  <th>Payments</th>
                </tr>
              </thead>
              <AmountRows currency={c} rows={commitments.map((b) => [b.label, b.leaseLiability])} />
            </table>
          )}
        </section>
      ) : null}
      <section>
        <h3>Reconciliation status</h3>
        {snapshot.controls.blocking ? (
          <p role="alert">Blocked — exact-cent controls failed.</p>
        ) : (
          <p>Controls clear for the included scope.</p>
        )}
        <Exclusions snapshot={snapshot} />
      </section>
    </>
  );
}

/** The tab's content below its heading: the selector, the loading and refusal texts, the snapshot. */
export function DisclosureBody({
  options,
  selected,
  onSelect,
  snapshot,
  error,
  loading,
}: {
  options: readonly string[];
  selected: string;
  onSelect: (value: string) => void;
  snapshot: PortfolioReportingSnapshot | null;
  error: string | null;
  loading: boolean;
}) {
  return (
    <>
      <YearEndSelect options={options} value={selected} onChange={onSelect} guideTarget="disclosures-reporting-date" />
      {loading ? <p role="status">Loading disclosure…</p> : null}
      {error ? <p role="alert">{error}</p> : null}
      {snapshot && selected !== '' ? <SnapshotDisclosure snapshot={snapshot} /> : null}
    </>
  );
}

export function DisclosuresTab({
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
  const { snapshot, error, loading } = useSnapshot(commands, isDesktop ? (company?.id ?? null) : null, selected, leases);
  if (!isDesktop) return <p>Combined disclosures are available in the desktop application.</p>;
  if (!company) return <p>Select a company to generate the combined lease disclosure.</p>;
  return (
    <div data-guide-target="disclosures-panel">
      <h2>Combined lease disclosure</h2>
      <p>Entity-level year-end disclosure from sealed saved results. Totals are authoritative for the included scope only.</p>
      <DisclosureBody options={options} selected={selected} onSelect={setSelected} snapshot={snapshot} error={error} loading={loading} />
    </div>
  );
}
