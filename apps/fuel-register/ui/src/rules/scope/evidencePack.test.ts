import { describe, expect, it } from 'vitest';
import { NOW } from '../capture/testDocument';
import { periodEligibilityReview } from '../classification/rules';
import { july } from '../classification/testCompany';
import type { DieselDocument } from '../../document/claimDocument';
import { prepareReviewEvent } from '../review-items/itemReview';
import { openVat201Confirmation, saveVat201Review } from '../vat201/vat201Review';
import { readyClaim, vat201Of } from '../vat201/testClaim';
import { evidencePackOf, packDownloadBlock, packFileName } from './evidencePack';
import { buildExportContext } from './exportScope';

const at = NOW.toISOString();

// The ready July claim, its one issue confirmed by a reviewer with a note, a second sheet and evidence records of each scope.
const claim = (): DieselDocument =>
  readyClaim((d) => {
    const line = periodEligibilityReview(d, july(d)).lines[0]!;
    const r = prepareReviewEvent({ eventId: 'eligibility-review-1', period: july(d), line, decision: 'confirm_eligible', reviewerInitials: 'AB', reviewedAt: at, note: 'Orchard log checked' });
    if (!r.ok) throw new Error(r.message);
    return {
      ...d,
      eligibilityReviewEvents: [r.event],
      evidence: [
        { id: 'ev-1', sheetId: 'sh-1' },
        { id: 'ev-2', attachedAt: '2026-07-09' },
        { id: 'ev-3', isoWeek: '2026-W20' },
      ],
    };
  });

function reviewed(doc: DieselDocument): DieselDocument {
  const opened = openVat201Confirmation(vat201Of(doc));
  if (!opened.ok) throw new Error(opened.message);
  const saved = saveVat201Review(doc, (d) => vat201Of(d), opened.key, 'vat201-review-1', 'LV', at, 'Checked');
  if (!saved.ok) throw new Error(saved.message);
  return saved.doc;
}

describe('claim evidence pack', () => {
  it('writes the Markdown report line by line', () => {
    const pack = evidencePackOf(buildExportContext(claim(), NOW), 'Boerdery Farms')!;
    expect(pack.markdown.split('\n')).toEqual([
      '# Ledvik Diesel evidence pack',
      '',
      'Client: Boerdery Farms',
      'Period: 2026-07-01 to 2026-07-31',
      `Generated: ${at}`,
      '',
      'Scope: known records from other claim periods are excluded. Unlinked, orphaned, or invalidly dated records are retained in the JSON as "Document-wide / unscoped".',
      '',
      '## Period claim and reconciliation summary',
      '',
      '| Bucket | Litres |',
      '| --- | ---: |',
      '| Allocated issue litres | 50 |',
      '| Controlled-tank issue litres | 50 |',
      '| Provisional system-eligible issue litres | 50 |',
      '| Automatically classified 100% eligible | 0 |',
      '| Automatically classified 0% eligible | 0 |',
      '| Manually reviewed direct eligible | 50 |',
      '| Manually reviewed direct non-eligible | 0 |',
      '| Manually apportioned mixed eligible portion | 0 |',
      '| Manually apportioned mixed non-eligible portion | 0 |',
      '| Classified eligible issue litres used for claim | 50 |',
      '| Unreviewed issue litres | 0 |',
      '| Stale-review issue litres | 0 |',
      '| Total unresolved issue litres | 0 |',
      '| Eligibility sign-off current | Yes |',
      '| Eligibility sign-off stale | No |',
      '| Recorded known losses | 0 |',
      '| Unexplained shortage excluded from claim | 0 |',
      '| Tank surplus control | 0 |',
      '| Signed raw tank variance | 0 |',
      '| Total controlled-tank outflow represented | 50 |',
      '| Total non-eligible litres | 0 |',
      '',
      'This pack supports a diesel refund claim. It does not guarantee SARS acceptance.',
      'Resolving a tank-variance workflow exception does not change the shortage amount or make it eligible.',
      '',
      '## Drill-down',
      '',
      `- a: 50 L → system fully_eligible; review confirm_eligible; 50 L eligible + 0 L non-eligible + 0 L unresolved; status current_final; AB at ${at}; Orchard log checked`,
    ]);
  });

  it('puts the manifest, scoped records and period movements in the JSON', () => {
    const pack = evidencePackOf(buildExportContext(claim(), NOW), 'Boerdery Farms')!;
    const json = JSON.parse(pack.json);
    expect(Object.keys(json)).toEqual(['manifest', 'eligibility', 'eligibilityReview', 'assetFuel', 'sheets', 'exceptions', 'evidence', 'movements']);
    expect(json.manifest.files.map((f: { path: string }) => f.path)).toEqual(['manifest.json', 'eligibility-report.md', 'asset-fuel-received.json', 'movements.json', 'exceptions.json', 'sheets.json', 'evidence-index.json']);
    expect(json.manifest.supportScope).toEqual({
      selectedPeriodSheets: 1,
      documentWideUnscopedSheets: 0,
      selectedPeriodExceptions: 0,
      documentWideUnscopedExceptions: 0,
      selectedPeriodEvidence: 1,
      documentWideUnscopedEvidence: 1,
    });
    expect(json.manifest.eligibilitySummary).toEqual({ fullyEligibleLitres: 50, pendingReviewLitres: 0, mixedLitres: 0, nonEligibleLitres: 0, unexplainedLitres: 0 });
    expect(json.manifest.claimSummary).toMatchObject({ allocatedIssueLitres: 50, eligibleIssueLitres: 50, currentPeriodEligibilitySignedOff: true });
    expect(json.evidence.map((e: Record<string, string>) => [e.id, e.exportScopeLabel])).toEqual([
      ['ev-1', 'Selected period'],
      ['ev-2', 'Document-wide / unscoped'],
    ]);
    expect(json.assetFuel).toEqual([{ assetId: 'asset-tr01', assetCode: 'TR01', litresMl: 50_000, fillCount: 1, meterMovement: null, impliedRate: null }]);
    expect(json.movements.map((m: { id: string }) => m.id)).toEqual(['a', 'pm-1']);
    expect(pack.json).toBe(JSON.stringify(json, null, 2));
  });

  it('disables the download without a current VAT201 review, with its reason', () => {
    const doc = claim();
    const ready = vat201Of(doc);
    expect(packDownloadBlock(july(doc), ready)).toBe('Complete a current VAT201 review before downloading claim evidence.');
    const done = reviewed(doc);
    expect(packDownloadBlock(july(done), vat201Of(done))).toBeNull();
    const stale = { ...done, rateRules: done.rateRules.map((r) => ({ ...r, value: 3.6 })) };
    expect(packDownloadBlock(july(stale), vat201Of(stale))).toBe('Complete a current VAT201 review before downloading claim evidence. The prior VAT201 review is stale.');
    const unsigned = { ...doc, eligibilitySignoffEvents: [] };
    expect(packDownloadBlock(july(unsigned), vat201Of(unsigned))).toBe(
      'Complete a current VAT201 review before downloading claim evidence. Complete the period eligibility sign-off before reviewing VAT201 support.',
    );
    expect([packFileName(july(doc), 'md'), packFileName({ label: '' }, 'json')]).toEqual(['diesel-evidence-2026-07.md', 'diesel-evidence-period.json']);
  });
});
