// The eligible litres report: the period's allocation figures, its review
// control, the issue drill-down and the claim evidence pack download.

import { useState } from 'react';
import { LINE_STATUS_TEXT } from '../classification/rules';
import { selectedPeriod, type DieselDocument } from '../document/claimDocument';
import { SIGNOFF_STATUS_TEXT, signoffState } from '../signoff/signoff';
import type { PageId } from '../shell/pages';
import { evidencePackOf, packDownloadBlock, packFileName } from './evidencePack';
import { buildExportContext } from './exportScope';

export interface EligibleLitresPageProps {
  doc: DieselDocument;
  onNavigate?: (page: PageId, options?: { movementId?: string }) => void;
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

const L = (n: number) => `${n.toLocaleString('en-ZA', { maximumFractionDigits: 3 }).replace(/\u00a0/g, ' ')} L`;
const litres = (ml: number) => Math.round(ml) / 1000;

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
  const assets = new Map((doc.assets as { accountId?: unknown; code?: unknown; name?: unknown }[]).map((a) => [a.accountId, a]));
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
            Eligibility sign-off: {SIGNOFF_STATUS_TEXT[signoff.status]}. Exact allocation conservation: {review.conservationOk ? 'Passed' : 'Failed'}.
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
        <ul aria-label="Issue drill-down">
          {review.lines.map((line) => {
            const asset = assets.get(line.movement.destinationAccountId);
            const shown = line.currentReview ?? line.latestReview;
            return (
              <li key={line.movement.id}>
                <strong>{asset ? `${String(asset.code)} ${String(asset.name ?? '')}` : 'No linked asset'}</strong> {line.movement.date} · {line.movement.activityCode ?? 'n/a'} ·{' '}
                {line.movement.sheetId ?? 'n/a'} · {LINE_STATUS_TEXT[line.status]}
                <small>
                  {' '}
                  Original issue {L(litres(line.movement.litresMl))} · System assessment {line.systemResult.bucket} · Current eligible {L(litres(line.eligibleMl))} · Current non-eligible{' '}
                  {L(litres(line.nonEligibleMl))} · Unresolved {L(litres(line.unresolvedMl))}
                  {shown ? ` · ${shown.reviewerInitials} ${shown.reviewedAt}` : ''}
                </small>
                <button type="button" onClick={() => onNavigate?.('eligibility', { movementId: line.movement.id })}>
                  Review item
                </button>
              </li>
            );
          })}
        </ul>
      )}
      <button type="button" onClick={download} disabled={block !== null}>
        Download evidence extract
      </button>
      {block !== null && <p role="note">{block}</p>}
      {message && <p role="status">{message}</p>}
    </section>
  );
}
