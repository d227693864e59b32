// The eligible litres report: the period's allocation figures, its review
// control, the issue drill-down and the claim evidence pack download.

import { useCallback, useState } from 'react';
import { WindowedList } from '@ledvik/ui-shared/windowed';
import { selectedPeriod, type DieselDocument } from '../../document/claimDocument';
import { signoffState } from '../../rules/signoff/signoff';
import { litresText } from '../../rules/ledger/units';
import type { NavigateOptions, PageId } from '../../pieces/navigation/pages';
import { drillDownRows } from './drillDown';
import './eligibleLitres.css';
import { evidencePackOf, packDownloadBlock, packFileName } from '../../rules/scope/evidencePack';
import { buildExportContext } from '../../rules/scope/exportScope';
import { displayDate } from '@ledvik/ui-shared/display';

export interface EligibleLitresPageProps {
  doc: DieselDocument;
  onNavigate?: (page: PageId, options?: NavigateOptions) => void;
  now?: () => Date;
}

/** Saves the text or bytes as a file through the page's own download. */
export function pageDownload(name: string, type: string, content: string | Uint8Array): void {
  const url = URL.createObjectURL(new Blob([content as BlobPart], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 0);
}

const L = (litres: number) => litresText(Math.round(litres * 1000), 3);

type DrillDownRow = ReturnType<typeof drillDownRows>[number];

/** Up to this many issues are all drawn; a longer drill-down is drawn near its view only. */
const drawnWhole = 40;

function DrillDownItem({ row, onNavigate, windowed }: { row: DrillDownRow; onNavigate: EligibleLitresPageProps['onNavigate']; windowed: boolean }) {
  const Item = windowed ? 'div' : 'li';
  const itemProps = windowed ? { role: 'listitem' } : {};
  return (
    <Item aria-label={`Issue ${row.movementId}`} {...itemProps}>
      <p>
        <strong>{row.machine}</strong> · {displayDate(row.date)} · {row.activity} · {row.sheet} · <span className="fuel-badge">{row.status}</span>
      </p>
      <dl>
        {(
          [
            ['Original issue', litresText(row.originalMl, 3)],
            ['System assessment', row.systemAssessment],
            ['Current eligible', litresText(row.eligibleMl, 3)],
            ['Current non-eligible', litresText(row.nonEligibleMl, 3)],
            ['Unresolved', litresText(row.unresolvedMl, 3)],
            ['Human decision', row.humanDecision],
          ] as const
        ).map(([label, value]) => (
          <div key={label}>
            <dt>{label}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
      <p>{row.systemReasons}</p>
      {row.reviewer && <p>{row.reviewer}</p>}
      <button type="button" onClick={() => onNavigate?.('eligibility', { movementId: row.movementId })}>
        Review item
      </button>
      <button type="button" disabled={row.assetId === null} onClick={() => row.assetId && onNavigate?.('assets', { assetId: row.assetId })}>
        Asset detail
      </button>
      <button type="button" disabled={row.activityId === null} onClick={() => row.activityId && onNavigate?.('activities', { activityId: row.activityId })}>
        Activity detail
      </button>
    </Item>
  );
}

/** The issue drill-down: one entry an issue, in the order given. */
function DrillDown({ rows, onNavigate }: { rows: readonly DrillDownRow[]; onNavigate: EligibleLitresPageProps['onNavigate'] }) {
  const itemKey = useCallback((i: number) => rows[i]!.movementId, [rows]);
  if (rows.length <= drawnWhole)
    return (
      <ul aria-label="Issue drill-down" className="fuel-drill-down">
        {rows.map((row) => (
          <DrillDownItem key={row.movementId} row={row} onNavigate={onNavigate} windowed={false} />
        ))}
      </ul>
    );
  return (
    <div role="list" aria-label="Issue drill-down" className="fuel-drill-down">
      <WindowedList count={rows.length} itemKey={itemKey} estimate={drillDownEstimate} renderItem={(i) => <DrillDownItem row={rows[i]!} onNavigate={onNavigate} windowed />} />
    </div>
  );
}

/** An entry's height until it is drawn. */
const drillDownEstimate = () => 270;

export function EligibleLitresPage({ doc, onNavigate, now = () => new Date() }: EligibleLitresPageProps) {
  const [message, setMessage] = useState<string | null>(null);
  const period = selectedPeriod(doc);
  const ctx = buildExportContext(doc, now());
  const s = ctx.claimSummary;
  const review = s.eligibilityReview;
  const block = packDownloadBlock(period, ctx.vat201Review);
  const download = () => {
    const at = now();
    const fresh = buildExportContext(doc, at);
    if (packDownloadBlock(fresh.selectedPeriod, fresh.vat201Review) !== null) return;
    const name = typeof doc.business.name === 'string' && doc.business.name.trim() !== '' ? doc.business.name.trim() : 'Client';
    const pack = evidencePackOf(fresh, name);
    if (!pack) return;
    pageDownload(packFileName(fresh.selectedPeriod, 'md'), 'text/markdown', pack.markdown);
    pageDownload(packFileName(fresh.selectedPeriod, 'json'), 'application/json', pack.json);
    setMessage(`Downloaded ${packFileName(fresh.selectedPeriod, 'md')} and ${packFileName(fresh.selectedPeriod, 'json')}.`);
  };
  const figures: [string, number, string][] = period
    ? [
        ['Automatically classified eligible', s.automaticallyEligibleIssueLitres, 'Current deterministic 100% classifications included in period sign-off.'],
        ['Automatically classified non-eligible', s.automaticallyNonEligibleIssueLitres, 'Current deterministic 0% classifications included in period sign-off.'],
        ['Current eligible allocation', s.eligibleIssueLitres, 'Automatic and manually reviewed eligible portions.'],
        ['Reviewed non-eligible', s.reviewedNonEligibleIssueLitres, 'Current direct non-eligible and exclude decisions.'],
        ['Mixed eligible portion', s.reviewedMixedEligibleLitres, 'Current explicit mixed-use allocations.'],
        ['Mixed non-eligible portion', s.reviewedMixedNonEligibleLitres, 'The balance of current mixed-use allocations.'],
        ['Unreviewed', s.unreviewedIssueLitres, 'Needs accountant attention before period sign-off.'],
        ['Stale reviews', s.staleReviewIssueLitres, 'Excluded because a material input changed.'],
        ['Total unresolved', s.unresolvedIssueLitres, 'Unreviewed, stale, and current pending-information litres.'],
        ['Recorded known losses', s.recordedKnownLossLitres, 'Separate non-eligible tank control.'],
        ['Unexplained shortage excluded', s.unexplainedShortageLitres, 'Separate control; never an eligibility decision.'],
        ['Tank surplus control', s.tankSurplusLitres, 'Does not offset shortage or create eligible litres.'],
        ['Controlled-tank outflow', s.totalControlledTankOutflowLitres, 'Controlled issues plus known losses and shortage.'],
      ]
    : [];
  const signoff = period ? signoffState(doc, review) : null;
  return (
    <section className="fuel-eligible" aria-labelledby="fuel-eligible-title">
      <h2 id="fuel-eligible-title">Eligible litres report</h2>
      <p>Current deterministic classifications and manual overrides share one allocation engine. Period sign-off remains the human control before VAT201 review and final export.</p>
      {!period && <p>Select a claim period before reviewing eligible litres. Totals stay empty until a period is selected.</p>}
      {figures.length > 0 && (
        <dl aria-label="Eligible litres figures">
          {figures.map(([label, value, why]) => (
            <div key={label}>
              <dt>{label}</dt>
              <dd>
                {L(value)} <small>{why}</small>
              </dd>
            </div>
          ))}
        </dl>
      )}
      {signoff && (
        <div aria-label="Period review control">
          <h3>Period review control</h3>
          <p>
            {`Eligibility sign-off: ${signoff.status.replaceAll('_', ' ')}. Exact allocation conservation: ${review.conservationOk ? 'Passed' : 'Failed'}.`}
          </p>
          <button type="button" onClick={() => onNavigate?.('eligibility')}>
            Open Eligibility Review
          </button>
        </div>
      )}
      <h3>Issue drill-down</h3>
      <p>Every allocation is stored in integer millilitres. The displayed eligible, non-eligible, and unresolved portions add back to the original issue.</p>
      {!period ? (
        <p>No period selected.</p>
      ) : review.lines.length === 0 ? (
        <p>No posted issue rows fall inside this period. No review or sign-off has been fabricated.</p>
      ) : (
        <DrillDown rows={drillDownRows(doc, review.lines)} onNavigate={onNavigate} />
      )}
      <button type="button" onClick={download} disabled={block !== null}>
        Download evidence extract
      </button>
      {block !== null && <p role="note">{block}</p>}
      {message && <p role="status">{message}</p>}
    </section>
  );
}
