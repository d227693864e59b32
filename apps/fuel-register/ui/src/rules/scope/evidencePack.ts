// The claim evidence pack: a Markdown report and a JSON extract of one
// period's claim support, the records in it scoped to the period.

import type { EligibilityReport, EligibilityReview } from '../classification/rules';
import type { ClaimPeriod, DieselDocument, LedgerAccount } from '../../document/claimDocument';
import type { ClaimSummary } from '../refunds/claimSummary';
import type { Vat201Review } from '../vat201/vat201Review';
import { classifyExportScope, EXPORT_SCOPE_LABEL, withScopeFields, type ExportContext } from './exportScope';

type Rec = Record<string, unknown>;

export interface AssetFuel {
  assetId: string;
  assetCode: string;
  litresMl: number;
  fillCount: number;
  meterMovement: null;
  impliedRate: null;
}

/** Per machine, the posted tank issues it received in the period; direct fills are not counted. */
export function assetFuelOf(doc: Pick<DieselDocument, 'assets' | 'accounts'>, periodMovements: readonly Rec[]): AssetFuel[] {
  const accounts = new Map((doc.accounts as LedgerAccount[]).filter((a) => a.kind === 'asset').map((a) => [a.id, a]));
  const byAsset = new Map<string, AssetFuel>();
  for (const m of periodMovements) {
    if (m.type !== 'tank_issue' || m.status !== 'posted') continue;
    const account = accounts.get(m.destinationAccountId as string);
    if (!account) continue;
    const asset = (doc.assets as Rec[]).find((a) => a.accountId === account.id || a.id === account.entityId);
    const assetId = String(asset?.id ?? account.entityId ?? account.id);
    const row = byAsset.get(assetId) ?? { assetId, assetCode: String(asset?.code ?? account.label), litresMl: 0, fillCount: 0, meterMovement: null, impliedRate: null };
    row.litresMl += typeof m.litresMl === 'number' ? m.litresMl : 0;
    row.fillCount += 1;
    byAsset.set(assetId, row);
  }
  return [...byAsset.values()];
}

export const PACK_FILES = [
  { path: 'manifest.json', description: 'Pack manifest' },
  { path: 'eligibility-report.md', description: 'Fully eligible litres report' },
  { path: 'asset-fuel-received.json', description: 'Fuel received by asset' },
  { path: 'movements.json', description: 'Litre ledger extract' },
  { path: 'exceptions.json', description: 'Selected-period exceptions plus explicitly labelled document-wide/unresolved records' },
  { path: 'sheets.json', description: 'Weekly sheets overlapping the selected period plus explicitly labelled unscoped records' },
  { path: 'evidence-index.json', description: 'Selected-period attachments plus explicitly labelled document-wide/unscoped evidence' },
];

const CLAIM_MEMBERS = [
  'allocatedIssueLitres',
  'controlledTankIssueLitres',
  'provisionalSystemEligibleIssueLitres',
  'automaticallyEligibleIssueLitres',
  'automaticallyNonEligibleIssueLitres',
  'reviewedEligibleIssueLitres',
  'reviewedNonEligibleIssueLitres',
  'reviewedMixedEligibleLitres',
  'reviewedMixedNonEligibleLitres',
  'unreviewedIssueLitres',
  'staleReviewIssueLitres',
  'unresolvedIssueLitres',
  'currentPeriodEligibilitySignedOff',
  'eligibilitySignoffStale',
  'eligibleIssueLitres',
  'nonEligibleIssueLitres',
  'pendingReviewIssueLitres',
  'mixedIssueLitres',
  'recordedKnownLossLitres',
  'unexplainedShortageLitres',
  'tankSurplusLitres',
  'signedTankVarianceLitres',
  'totalControlledTankOutflowLitres',
  'nonEligibleLitres',
] as const;

export interface EvidencePackInput {
  clientName: string;
  periodStart: string;
  periodEnd: string;
  generatedAt: string;
  report: EligibilityReport;
  review: EligibilityReview;
  summary: ClaimSummary;
  assetFuel: AssetFuel[];
  periods: readonly ClaimPeriod[];
  sheets: readonly Rec[];
  exceptions: readonly Rec[];
  evidence: readonly Rec[];
  movements: readonly Rec[];
  tankWeeks: readonly Rec[];
}

export interface EvidencePack {
  manifest: Rec;
  markdown: string;
  json: string;
}

const litres = (ml: number) => Math.round(ml) / 1000;
const yesNo = (b: boolean) => (b ? 'Yes' : 'No');
const signed = (n: number) => (n > 0 ? `+${n}` : String(n));

export function buildEvidencePack(input: EvidencePackInput): EvidencePack {
  const s = input.summary;
  const r = input.report;
  const scope = classifyExportScope(input.periodStart, input.periodEnd, input.periods, input.sheets, input.exceptions, input.evidence, input.movements, input.tankWeeks);
  const count = (list: { scope: string }[], which: string) => list.filter((x) => x.scope === which).length;
  const manifest: Rec = {
    generatedAt: input.generatedAt,
    clientName: input.clientName,
    periodStart: input.periodStart,
    periodEnd: input.periodEnd,
    files: PACK_FILES,
    supportScope: {
      selectedPeriodSheets: count(scope.sheets, 'selected_period'),
      documentWideUnscopedSheets: count(scope.sheets, 'document_wide_unscoped'),
      selectedPeriodExceptions: count(scope.exceptions, 'selected_period'),
      documentWideUnscopedExceptions: count(scope.exceptions, 'document_wide_unscoped'),
      selectedPeriodEvidence: count(scope.evidence, 'selected_period'),
      documentWideUnscopedEvidence: count(scope.evidence, 'document_wide_unscoped'),
    },
    eligibilitySummary: {
      fullyEligibleLitres: litres(r.fullyEligibleMl),
      pendingReviewLitres: litres(r.pendingReviewMl),
      mixedLitres: litres(r.mixedMl),
      nonEligibleLitres: litres(r.nonEligibleMl),
      unexplainedLitres: litres(r.unexplainedMl),
    },
    claimSummary: Object.fromEntries(CLAIM_MEMBERS.map((k) => [k, s[k]])),
  };
  const rows: [string, string | number][] = [
    ['Allocated issue litres', s.allocatedIssueLitres],
    ['Controlled-tank issue litres', s.controlledTankIssueLitres],
    ['Provisional system-eligible issue litres', s.provisionalSystemEligibleIssueLitres],
    ['Automatically classified 100% eligible', s.automaticallyEligibleIssueLitres],
    ['Automatically classified 0% eligible', s.automaticallyNonEligibleIssueLitres],
    ['Manually reviewed direct eligible', s.reviewedEligibleIssueLitres],
    ['Manually reviewed direct non-eligible', s.reviewedNonEligibleIssueLitres],
    ['Manually apportioned mixed eligible portion', s.reviewedMixedEligibleLitres],
    ['Manually apportioned mixed non-eligible portion', s.reviewedMixedNonEligibleLitres],
    ['Classified eligible issue litres used for claim', s.eligibleIssueLitres],
    ['Unreviewed issue litres', s.unreviewedIssueLitres],
    ['Stale-review issue litres', s.staleReviewIssueLitres],
    ['Total unresolved issue litres', s.unresolvedIssueLitres],
    ['Eligibility sign-off current', yesNo(s.currentPeriodEligibilitySignedOff)],
    ['Eligibility sign-off stale', yesNo(s.eligibilitySignoffStale)],
    ['Recorded known losses', s.recordedKnownLossLitres],
    ['Unexplained shortage excluded from claim', s.unexplainedShortageLitres],
    ['Tank surplus control', s.tankSurplusLitres],
    ['Signed raw tank variance', signed(s.signedTankVarianceLitres)],
    ['Total controlled-tank outflow represented', s.totalControlledTankOutflowLitres],
    ['Total non-eligible litres', s.nonEligibleLitres],
  ];
  const md: string[] = [
    '# Ledvik Diesel evidence pack',
    '',
    `Client: ${input.clientName}`,
    `Period: ${input.periodStart} to ${input.periodEnd}`,
    `Generated: ${input.generatedAt}`,
    '',
    `Scope: known records from other claim periods are excluded. Unlinked, orphaned, or invalidly dated records are retained in the JSON as "${EXPORT_SCOPE_LABEL.document_wide_unscoped}".`,
    '',
    '## Period claim and reconciliation summary',
    '',
    '| Bucket | Litres |',
    '| --- | ---: |',
    ...rows.map(([label, value]) => `| ${label} | ${value} |`),
    '',
    'This pack supports a diesel refund claim. It does not guarantee SARS acceptance.',
    'Resolving a tank-variance workflow exception does not change the shortage amount or make it eligible.',
    '',
    '## Drill-down',
    '',
  ];
  for (const line of input.review.lines) {
    const shown = line.currentReview ?? line.latestReview;
    let text = `- ${line.movement.id}: ${litres(line.movement.litresMl)} L → system ${line.systemResult.bucket}; review ${shown?.decision ?? 'unreviewed'}; ${litres(line.eligibleMl)} L eligible + ${litres(line.nonEligibleMl)} L non-eligible + ${litres(line.unresolvedMl)} L unresolved; status ${line.status}`;
    if (shown) {
      text += `; ${shown.reviewerInitials} at ${shown.reviewedAt}`;
      if (typeof shown.note === 'string' && shown.note.trim() !== '') text += `; ${shown.note.trim()}`;
    }
    md.push(text);
  }
  const inPeriod = (d: unknown) => typeof d === 'string' && input.periodStart <= d && d <= input.periodEnd;
  const extract = {
    manifest,
    eligibility: input.report,
    eligibilityReview: input.review,
    assetFuel: input.assetFuel,
    sheets: scope.sheets.map(withScopeFields),
    exceptions: scope.exceptions.map(withScopeFields),
    evidence: scope.evidence.map(withScopeFields),
    movements: input.movements.filter((m) => m.status !== 'draft' && inPeriod(m.date)),
  };
  return { manifest, markdown: md.join('\n'), json: JSON.stringify(extract, null, 2) };
}

/** The pack of the context's period, for the client named, at the time. */
export function evidencePackOf(ctx: ExportContext, clientName: string): EvidencePack | null {
  const p = ctx.selectedPeriod;
  if (!p) return null;
  const { doc } = ctx;
  return buildEvidencePack({
    clientName,
    periodStart: p.startDate,
    periodEnd: p.endDate,
    generatedAt: ctx.generatedAt,
    report: ctx.claimSummary.eligibilityReport,
    review: ctx.claimSummary.eligibilityReview,
    summary: ctx.claimSummary,
    assetFuel: assetFuelOf(doc, ctx.periodMovements),
    periods: doc.periods,
    sheets: doc.sheets as Rec[],
    exceptions: doc.exceptions as Rec[],
    evidence: doc.evidence as Rec[],
    movements: doc.movements as Rec[],
    tankWeeks: doc.tankWeeks as Rec[],
  });
}

export const PACK_NEEDS_REVIEW = 'Complete a current VAT201 review before downloading claim evidence.';

/** Why the download is disabled, or null when it is allowed. */
export function packDownloadBlock(period: ClaimPeriod | undefined, review: Pick<Vat201Review, 'currentReview' | 'anyStoredReview' | 'blockers'>): string | null {
  if (period && review.currentReview) return null;
  if (review.anyStoredReview) return `${PACK_NEEDS_REVIEW} The prior VAT201 review is stale.`;
  const first = review.blockers[0];
  return first ? `${PACK_NEEDS_REVIEW} ${first.message}` : PACK_NEEDS_REVIEW;
}

/** "diesel-evidence-<period label, else period>" with the extension. */
export const packFileName = (period: Pick<ClaimPeriod, 'label'> | undefined, extension: 'md' | 'json'): string =>
  `diesel-evidence-${period?.label && period.label.trim() !== '' ? period.label : 'period'}.${extension}`;
