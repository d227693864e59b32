// The usage of one machine or activity, as its pages show it: breakdowns by
// machine, activity, location or operator, and the valid meter readings.

import type { EligibilityTotals } from '../../rules/classification/rules';
import type { DieselDocument } from '../../document/claimDocument';
import { litresText } from '../../rules/ledger/units';
import { breakdown, meterPoints, usageTrend, type UsageRow, type UsageScope } from '../../rules/registers/usage';
import { displayDate } from '@ledvik/ui-shared/display';

export function BreakdownTable({ doc, rows, by, title, onOpen, openLabel }: {
  doc: DieselDocument;
  rows: readonly UsageRow[];
  by: 'asset' | 'activity' | 'location' | 'operator';
  title: string;
  onOpen?: (key: string) => void;
  openLabel?: string;
}) {
  const groups = breakdown(doc, rows, by);
  return (
    <section className={`usage-breakdown usage-by-${by}`}>
      <h4>{title}</h4>
      {groups.length === 0 ? (
        <p>No issues in this scope.</p>
      ) : (
        <table>
          <tbody>
            {groups.map((g) => (
              <tr key={g.key}>
                <td>{g.code}</td>
                <td>{g.label}</td>
                <td>{g.count}</td>
                <td>{litresText(g.totalMl)}</td>
                {onOpen && (
                  <td>
                    {!g.key.startsWith('unknown') && g.key !== 'UNKNOWN' && (
                      <button type="button" onClick={() => onOpen(g.key)}>
                        {openLabel}
                      </button>
                    )}
                  </td>
                )}
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}

export function MeterHistory({ rows }: { rows: readonly UsageRow[] }) {
  const points = meterPoints(rows);
  return (
    <section className="meter-history">
      <h3>Meter history</h3>
      <p>Valid readings only. No hours or kilometres are inferred when a reading is missing.</p>
      {points.length >= 2 && <p>{`Readings from ${points[0]!.meterReading} on ${displayDate(points[0]!.movement.date)} to ${points[points.length - 1]!.meterReading} on ${displayDate(points[points.length - 1]!.movement.date)}.`}</p>}
      {points.length === 0 ? (
        <p>No valid meter readings in this scope.</p>
      ) : (
        <table>
          <tbody>
            {points.map((r) => (
              <tr key={r.movement.id}>
                <td>{displayDate(r.movement.date)}</td>
                <td>{r.meterReading}</td>
                <td>{litresText(r.movement.litresMl, 3)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}

export function UsageTrend({ rows, scope }: { rows: readonly UsageRow[]; scope: UsageScope }) {
  const trend = usageTrend(rows, scope);
  return (
    <section className="usage-trend">
      <h4>{scope === 'selected_period' ? 'Weekly litres' : 'Monthly litres'}</h4>
      {trend.length === 0 ? (
        <p>No issues in this scope.</p>
      ) : (
        <ul>
          {trend.map((t) => (
            <li key={t.key}>{`${t.key}: ${litresText(t.totalMl)}`}</li>
          ))}
        </ul>
      )}
    </section>
  );
}

/** The eligibility figures of a machine's or activity's rows, each with its label and, where it has one, its hint. */
export function eligibilityFigures(t: EligibilityTotals): { label: string; hint?: string; ml: number }[] {
  return [
    { label: 'Automatically eligible', hint: 'Included in period sign-off', ml: t.automaticEligibleMl },
    { label: 'Automatically non-eligible', ml: t.automaticNonEligibleMl },
    { label: 'Reviewed eligible', ml: t.reviewedEligibleMl },
    { label: 'Reviewed mixed eligible', ml: t.reviewedMixedEligibleMl },
    { label: 'Reviewed non-eligible', ml: t.reviewedNonEligibleMl },
    { label: 'Reviewed mixed non-eligible', ml: t.reviewedMixedNonEligibleMl },
    { label: 'Unresolved', ml: t.unresolvedMl },
    { label: 'Stale review', ml: t.staleMl },
    { label: 'Unreviewed', ml: t.unreviewedMl },
  ];
}

export function SelectedPeriodEligibility({ totals }: { totals: EligibilityTotals }) {
  return (
    <section className="usage-eligibility">
      <h3>Selected-period eligibility</h3>
      <dl className="fuel-tiles">
        {eligibilityFigures(totals).map((f) => (
          <div key={f.label}>
            <dt>{f.label}</dt>
            <dd>
              {litresText(f.ml, 3)}
              {f.hint && <span className="fuel-hint">{` ${f.hint}`}</span>}
            </dd>
          </div>
        ))}
      </dl>
    </section>
  );
}

/** The register's "Selected-period review" cell; a stale review leaves its litres unresolved, so they are counted once. */
export const selectedPeriodReviewText = (t: Pick<EligibilityTotals, 'unresolvedMl' | 'staleMl'>): string =>
  t.unresolvedMl > 0 || t.staleMl > 0 ? `${litresText(Math.max(t.unresolvedMl, t.staleMl), 3)} needs attention` : 'No stale/unresolved litres';
