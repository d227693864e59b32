// One tank's reconciliation: its current position, each week reconciled
// before the separate unexplained variance adjustment, and the movement
// history with its running balance.

import { OpeningDipAfterWeek } from '../../pieces/tanks/OpeningDipAfterWeek';
import { useState } from 'react';
import type { DieselDocument } from '../../document/claimDocument';
import { litresText } from '../../rules/ledger/units';
import { tankPosition } from '../../rules/tanks/tankPosition';
import '../../pieces/styles/setupScreens.css';
import { displayDate } from '@ledvik/ui-shared/display';

const signed = (ml: number): string => (ml > 0 ? `+${litresText(ml, 3)}` : litresText(ml, 3));

export function TankReconView({ doc, tankId, onBack }: { doc: DieselDocument; tankId: string; onBack: () => void }) {
  const position = tankPosition(doc, tankId);
  const [weekId, setWeekId] = useState<string | null>(null);
  if (!position) {
    return (
      <section className="tank-recon">
        <p>Tank not found.</p>
        <button type="button" onClick={onBack}>
          All tanks
        </button>
      </section>
    );
  }
  const row = position.weeks.find((w) => w.week.id === weekId) ?? position.weeks[0];
  const r = row?.reconciliation;
  const adjustment = r?.postedVarianceAdjustmentMl ?? 0;
  return (
    <section className="tank-recon" data-tank={position.tank.code}>
      <button type="button" onClick={onBack}>
        All tanks
      </button>
      <h2>{`${position.tank.code} · ${position.tank.name}`}</h2>
      <h3>Current tank position</h3>
      <dl className="fuel-tiles">
        <dt>Capacity</dt>
        <dd>{litresText(position.capacityMl)}</dd>
        <dt>Current reconciled ledger balance</dt>
        <dd>{litresText(position.balanceMl, 3)}</dd>
        <dt>Free capacity</dt>
        <dd>{litresText(position.freeCapacityMl, 3)}</dd>
        <dt>Latest accepted physical dip</dt>
        <dd>{position.latestAccepted ? `${litresText(position.latestAccepted.litresMl, 3)} · ${position.latestAccepted.isoWeek} (${position.latestAccepted.weekEnd})` : 'None yet'}</dd>
        <dt>Total effective inflows</dt>
        <dd>{litresText(position.inflowsMl, 3)}</dd>
        <dt>Total effective outflows</dt>
        <dd>{litresText(position.outflowsMl, 3)}</dd>
      </dl>
      <p className="fuel-hint">Voided originals and reversals excluded</p>
      <p className="tank-warning" role="status">
        {position.warning}
      </p>
      <h3>Weekly reconciliation</h3>
      {!row || !r ? (
        <p>No weekly reconciliation has been created for this tank yet.</p>
      ) : (
        <>
          <label>
            Week
            <select value={row.week.id} onChange={(e) => setWeekId(e.target.value)}>
              {position.weeks.map((w) => (
                <option key={w.week.id} value={w.week.id}>{`${w.week.isoWeek} · ${w.status}`}</option>
              ))}
            </select>
          </label>
          <p>Expected stock is calculated before the separate unexplained variance adjustment.</p>
          <OpeningDipAfterWeek doc={doc} sheet={{ tankAccountId: row.week.tankAccountId, weekEnd: row.week.weekEnd, identity: { tankCode: position.tank.code } }} />
          <table className="tank-week-recon">
            <tbody>
              {(
                [
                  ['Opening stock', litresText(r.openingMl, 3)],
                  ['Purchases into this tank', litresText(r.purchasesMl, 3)],
                  ['Transfers in', litresText(r.transfersInMl, 3)],
                  ['Valid issues', litresText(r.issuesMl, 3)],
                  ['Transfers out', litresText(r.transfersOutMl, 3)],
                  ['Recorded known losses', litresText(r.recordedLossesMl, 3)],
                  ['Expected closing before unexplained adjustment', litresText(r.expectedClosingMl, 3)],
                  ['Physical closing dip', r.physicalClosingMl === null ? 'Not recorded' : litresText(r.physicalClosingMl, 3)],
                  ['Signed raw variance (physical − expected)', r.varianceMl === null ? 'Not recorded' : signed(r.varianceMl)],
                  ['Unexplained shortage excluded from claim', litresText(row.shortageMl, 3)],
                  ['Posted variance adjustment', signed(adjustment)],
                  ['Final ledger close after adjustment', litresText(r.finalLedgerClosingMl, 3)],
                ] as const
              ).map(([k, v]) => (
                <tr key={k}>
                  <th scope="row">{k}</th>
                  <td>{v}</td>
                </tr>
              ))}
            </tbody>
          </table>
          <p>
            {adjustment < 0
              ? `Posted adjustment: tank → unexplained variance (${litresText(-adjustment, 3)}).`
              : adjustment > 0
                ? `Posted adjustment: unexplained variance → tank (${litresText(adjustment, 3)}). This reconciles stock only and creates no eligible litres.`
                : 'No variance adjustment is currently posted for this week.'}
          </p>
        </>
      )}
      <h3>Movement history</h3>
      {position.history.length === 0 ? (
        <p>No movements yet for this tank.</p>
      ) : (
        <table className="tank-history">
          <thead>
            <tr>
              <th>Date</th>
              <th>Movement</th>
              <th>In / out</th>
              <th>Litres</th>
              <th>Balance</th>
              <th>Counterparty</th>
              <th>Memo</th>
              <th>Reference</th>
              <th>Audit</th>
            </tr>
          </thead>
          <tbody>
            {position.history.map((h) => (
              <tr key={h.movement.id} data-movement={h.movement.id}>
                <td>{displayDate(h.movement.date)}</td>
                <td>{h.label}</td>
                <td>{h.direction === 'in' ? 'In' : 'Out'}</td>
                <td>{litresText(h.litresMl, 3)}</td>
                <td>{litresText(h.runningBalanceMl, 3)}</td>
                <td>{h.counterparty}</td>
                <td>{h.movement.memo}</td>
                <td>{h.reference}</td>
                <td>{h.audit}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}
