// The dashboard: the position at the year-end or today, the year's activity,
// cost by class, the capital movement by class and the replacement risk.

import { lazy, Suspense, useMemo, useState } from 'react';
import { deferredTaxSummary, formatAmount, registerDepreciationPolicy, yearEndLabel } from '../model';
import { dashboardMetricsAtDate, dashboardMetricsAtYearEnd, todayIso } from '../reports';
import { ReportingYearBar } from '../settings/ReportingYearBar';
import { useReportingYear } from '../settings/ReportingYearProvider';
import { useAssetState } from '../store/providers';
import { activityTiles, assetsText, movementBarColour, movementList, positionHeading, positionTiles, type PositionBasis, type Tile } from './dashboardView';

const CostByClassChart = lazy(() => import('./CostByClassChart'));

function Tiles({ tiles }: { tiles: Tile[] }) {
  return (
    <div className="tiles">
      {tiles.map((t) => (
        <div key={t.label} className="tile">
          <span className="tile-label">{t.label}</span>
          <strong className={`tile-value${t.tone ? ` ${t.tone}` : ''}`}>{t.value}</strong>
          <span className="tile-hint">{t.hint}</span>
        </div>
      ))}
    </div>
  );
}

export default function DashboardScreen() {
  const { register } = useAssetState();
  const { targetReportingYear } = useReportingYear();
  const [basis, setBasis] = useState<PositionBasis>('year_end');
  const fyEndMonth = register?.fyEndMonth ?? null;
  const today = todayIso();
  const figures = useMemo(() => {
    if (register === null || fyEndMonth === null || targetReportingYear === null || register.assets.length === 0) return null;
    const s = register.registerSettings;
    const convention = s.depreciationConvention || 'Monthly';
    const policy = registerDepreciationPolicy(s);
    return {
      yearEnd: dashboardMetricsAtYearEnd(register.assets, fyEndMonth, targetReportingYear, convention, policy),
      atToday: dashboardMetricsAtDate(register.assets, today, convention, { ...policy, fyEndMonth }),
      deferred: deferredTaxSummary(register.assets, fyEndMonth, targetReportingYear, register.taxRate, s.takeOnTaxDeferralElectedOn, { policy, convention }),
    };
  }, [register, fyEndMonth, targetReportingYear, today]);

  if (register === null || fyEndMonth === null) {
    return <p className="empty-state">Configure the financial year-end month in Setup to view dashboard metrics.</p>;
  }
  if (register.assets.length === 0) {
    return <p className="empty-state">No assets in the register. Start by adding an asset or importing a file.</p>;
  }
  if (figures === null || targetReportingYear === null) return null;
  const label = yearEndLabel(targetReportingYear, fyEndMonth);
  const m = figures.yearEnd;
  const additions = movementList(m.additionsByClass);
  const disposals = movementList(m.disposalsByClass);

  return (
    <section className="dashboard-screen">
      <ReportingYearBar fyEndMonth={fyEndMonth} />
      <section className="position" aria-label="Position">
        <div className="block-heading">
          <h2>{positionHeading(basis, label, today)}</h2>
          <div className="segmented" role="group" aria-label="Position date basis">
            <button type="button" aria-pressed={basis === 'year_end'} onClick={() => setBasis('year_end')}>
              Year-end
            </button>
            <button type="button" aria-pressed={basis === 'as_of_today'} onClick={() => setBasis('as_of_today')}>
              As of today
            </button>
          </div>
        </div>
        <Tiles tiles={positionTiles(basis === 'year_end' ? m : figures.atToday, basis, today)} />
      </section>
      <section className="activity" aria-label="Year activity">
        <h2>Year activity</h2>
        <Tiles tiles={activityTiles(m, figures.deferred, label)} />
      </section>
      <section className="cost-by-class" aria-label="Cost by asset class">
        <h2>Cost by asset class</h2>
        {m.costByClass.length === 0 ? (
          <p className="empty-state">No active assets to chart by class.</p>
        ) : (
          <Suspense fallback={null}>
            <CostByClassChart data={m.costByClass} />
          </Suspense>
        )}
      </section>
      <section className="capital-movement" aria-label="Capital movement by class">
        <h2>Capital movement by class</h2>
        <MovementBlock title={`Additions · FY ending ${label}`} empty="No additions in this financial year." list={additions} count={m.additionsByClass.length} />
        <MovementBlock title={`Disposals · FY ending ${label}`} empty="No disposals in this financial year." list={disposals} count={m.disposalsByClass.length} />
      </section>
      <section className="replacement-risk" aria-label="Capital replacement risk">
        <h2>Capital replacement risk</h2>
        <Tiles
          tiles={[
            { label: 'Fully depreciated', value: assetsText(m.fullyDepreciatedCount), hint: `${formatAmount(m.fullyDepreciatedCost)} historical cost` },
            { label: 'More than 80% depreciated', value: assetsText(m.over80DepreciatedCount), hint: `${formatAmount(m.over80DepreciatedCost)} historical cost` },
          ]}
        />
      </section>
    </section>
  );
}

function MovementBlock({ title, empty, list, count }: { title: string; empty: string; list: ReturnType<typeof movementList>; count: number }) {
  return (
    <div className="movement-list">
      <h3>{title}</h3>
      {count === 0 ? (
        <p className="empty-state">{empty}</p>
      ) : (
        <>
          <p className="movement-total">{list.total}</p>
          <ul>
            {list.lines.map((l) => (
              <li key={l.className}>
                <span className="movement-name">{l.className}</span>
                <span className="movement-amount">{l.amount}</span>
                <span className="movement-share">{l.share}</span>
                <span className="movement-bar" style={{ width: `${(l.bar * 100).toFixed(1)}%`, background: movementBarColour }} />
              </li>
            ))}
          </ul>
        </>
      )}
    </div>
  );
}
