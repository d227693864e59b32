import { describe, expect, it } from 'vitest';
import {
  atRisk,
  canDownload,
  categoryCounts,
  issueBand,
  readinessChecklist,
  reviewBands,
  stagedRows,
  suggestionCount,
  unresolvedBlockingDecisions,
  type BandEntry,
  type DownloadInputs,
  includedSheetsWithoutRows,
  disposalTiming,
  disposalTimingUndetermined,
  purchasedAfterTakeOn,
  rowEligibility,
  sheetBucketLine,
  sheetBucketsOf,
  sourceRowCategory,
  statusLine,
  type GateContext,
  type GateIssueGroup,
  type GateRow,
} from './gate';
import { context, gateRow, high, issue } from './gate.fixtures';
import { excludedSheetWarning } from './scan';
import { sumCents } from './money';

describe('row gate', () => {
  const dup = issue('dup', 'duplicate_asset', ['r'], { title: 'Duplicate assets found', issueLevel: 'advisory' });
  it.each<[string, GateRow, Partial<GateContext>, string, string, string[]?]>([
    ['a total row', gateRow('r', { rowType: 'repeated_header' }), {}, 'non_asset_row', 'Non-asset row (repeated header).'],
    ['unclassified', gateRow('r', { status: 'unclassified' }), {}, 'row_status', 'Choose and confirm an asset class before this row can be imported.'],
    ['a scan exclusion', gateRow('r', { status: 'excluded', excludedBy: 'scan', reviewReason: 'Looks like a note.' }), {}, 'row_status', 'Looks like a note.'],
    ['a user exclusion', gateRow('r', { status: 'excluded', reviewReason: 'x' }), {}, 'row_status', 'Excluded during review.'],
    ['a confirmed pair', gateRow('r', { possibleDisposalPairId: 'p1', disposalPairRole: 'positive' }), { disposalOverrides: [{ pairId: 'p1', status: 'confirmed_disposal' }] }, 'disposal_pair_unresolved', 'Confirmed disposal — not part of the active take-on register.'],
    ['an unreviewed pair', gateRow('r', { possibleDisposalPairId: 'p1', disposalPairRole: 'positive' }), {}, 'disposal_pair_unresolved', 'Review this possible disposal pair before import.'],
    ['the negative side', gateRow('r', { possibleDisposalPairId: 'p1', disposalPairRole: 'negative' }), { disposalOverrides: [{ pairId: 'p1', status: 'not_disposal' }] }, 'negative_disposal_row', 'Negative disposal row — not an active asset at take-on.'],
    ['high evidence', gateRow('r', { disposalEvidence: high }), {}, 'disposal_evidence', 'Disposal evidence must be resolved before this row can reach the active take-on template.'],
    ['the anomaly list', gateRow('r'), { anomalyRowIds: new Set(['r']) }, 'anomaly_listed', 'Moved to Smart Import Anomalies for separate review.'],
    ['a custom class not allowed', gateRow('r', { suggestedClass: 'Boats' }), {}, 'asset_class_required', 'Choose and confirm an asset class before this row can be imported.'],
    ['a total line', gateRow('r', {}, { description: 'Total assets' }), {}, 'total_control_row', 'Total / control row — not an asset.'],
    ['no description', gateRow('r', {}, { description: 'No description' }), {}, 'invalid_description', 'A usable asset description is required for import.'],
    ['no description covered by a quality issue', gateRow('r', {}, { description: 'No description' }), { issueGroups: [issue('q', 'description_quality', ['r'], { issueLevel: 'advisory' })] }, 'eligible', 'Will be written to its confirmed asset-class sheet.'],
    ['a purchase one day after take-on', gateRow('r', {}, { purchaseDate: '2024-03-01' }), {}, 'post_take_on_purchase', 'Purchased after the take-on date — capture this asset as an addition after the take-on import.'],
    ['blocking issues', gateRow('r'), { issueGroups: [issue('a', 'zero_value_rows', ['r']), dup, issue('b', 'depreciation_terms', ['r'])] }, 'blocking_issue', 'Resolve “a title” before this row can be imported. Resolve “Duplicate assets found” before this row can be imported. Resolve “b title” before this row can be imported.', ['a', 'dup', 'b']],
    ['duplicates only', gateRow('r'), { issueGroups: [dup] }, 'blocking_issue', 'Acknowledge this duplicate group before these rows can be imported as separate assets.', ['dup']],
    ['an acknowledged duplicate', gateRow('r'), { issueGroups: [dup], acknowledgements: [{ issueId: 'dup', decision: 'Accepted' }] }, 'eligible', 'Will be written to its confirmed asset-class sheet.'],
    ['advisory depreciation terms', gateRow('r'), { issueGroups: [issue('b', 'depreciation_terms', ['r'], { issueLevel: 'advisory' })] }, 'eligible', 'Will be written to its confirmed asset-class sheet.'],
    ['review required', gateRow('r'), { requireReviewedForExport: true }, 'review_required', 'Review this row before it can be written to the clean template.'],
    ['review exempt by advisory types', gateRow('r'), { requireReviewedForExport: true, issueGroups: [issue('f', 'financial_integrity', ['r'], { issueLevel: 'advisory' }), issue('i', 'ignored_columns', ['r'], { issueLevel: 'informational' })] }, 'eligible', 'Will be written to its confirmed asset-class sheet.'],
    ['review not exempt with another type', gateRow('r'), { requireReviewedForExport: true, issueGroups: [issue('f', 'financial_integrity', ['r'], { issueLevel: 'advisory' }), issue('s', 'suspicious_useful_life', ['r'], { issueLevel: 'advisory' })] }, 'review_required', 'Review this row before it can be written to the clean template.'],
    ['reviewed', gateRow('r', { reviewedForExport: true }), { requireReviewedForExport: true }, 'eligible', 'Will be written to its confirmed asset-class sheet.'],
    ['eligible', gateRow('r'), {}, 'eligible', 'Will be written to its confirmed asset-class sheet.'],
  ])('%s', (_, row, ctx, code, reason, ids = []) => {
    const e = rowEligibility(row, context(ctx));
    expect([e.gateCode, e.reason, e.issueGroupIds, e.eligible]).toEqual([code, reason, ids, code === 'eligible']);
  });

  // Take-on 28/02/2025, a sheet of three purchase dates: only a date that reads and falls after it is post-take-on.
  it.each<[string, string | undefined, string, boolean, string]>([
    ['a day-first slash date not yet read', undefined, '25/12/2021', false, 'eligible'],
    ['a month-first slash date not yet read', undefined, '12/25/2021', false, 'eligible'],
    ['an ISO date before take-on', undefined, '2022-01-10', false, 'eligible'],
    ['an ISO date the day after take-on', undefined, '2025-03-01', true, 'post_take_on_purchase'],
    ['an impossible ISO date', undefined, '2025-02-30', false, 'eligible'],
    ['a slash take-on date on the row, the confirmed one read instead', '28/02/2025', '2025-03-01', true, 'post_take_on_purchase'],
    ['a slash take-on date on the row, the purchase before the confirmed one', '28/02/2025', '2022-01-10', false, 'eligible'],
  ])('against take-on 2025-02-28: %s', (_, rowTakeOn, purchaseDate, after, code) => {
    const row = gateRow('r', {}, { purchaseDate, ...(rowTakeOn ? { takeOnDate: rowTakeOn } : {}) });
    expect(purchasedAfterTakeOn(row, '2025-02-28')).toBe(after);
    expect(rowEligibility(row, context({ confirmedTakeOnDate: '2025-02-28' })).gateCode).toBe(code);
  });

  it.each<[string, string, string, string]>([
    ['a slash disposal date not yet read', '25/12/2025', 'disposal_date_unread', 'disposal_timing_undetermined'],
    ['a disposal before take-on', '2024-12-25', 'on_or_before', 'fully_disposed'],
    ['a disposal after take-on', '2025-12-25', 'post_take_on', 'active_take_on'],
  ])('disposal timing against take-on 2025-02-28: %s', (_, disposalDate, timing, category) => {
    const row = gateRow('r', {}, { disposalDate });
    expect(disposalTiming(row, '2025-02-28')).toBe(timing);
    expect(disposalTimingUndetermined(row, '2025-02-28')).toBe(timing === 'disposal_date_unread');
    expect(sourceRowCategory(row, context({ confirmedTakeOnDate: '2025-02-28' }))).toBe(category);
  });

  it('lets an allowed custom class through', () => {
    expect(rowEligibility(gateRow('r', { suggestedClass: 'Boats' }), context({ allowedCustomClasses: ['Boats'] })).gateCode).toBe('eligible');
  });
});

describe('source-row categories', () => {
  it.each<[string, GateRow, Partial<GateContext>, string]>([
    ['a disposal date with no take-on date', gateRow('r', {}, { disposalDate: '2023-05-01' }), { confirmedTakeOnDate: undefined }, 'disposal_timing_undetermined'],
    ['a disposal date before take-on', gateRow('r', {}, { disposalDate: '2023-05-01' }), {}, 'fully_disposed'],
    ['full disposal by flag', gateRow('r', { disposalEvidence: { ...high, signals: ['status_flag_full_disposal'] } }), {}, 'fully_disposed'],
    ['full disposal by reason', gateRow('r', { status: 'needs_review', reviewReason: 'Asset fully scrapped in 2022.' }), {}, 'fully_disposed'],
    ['full disposal by evidence with no value left', gateRow('r', { disposalEvidence: high }, { cost: 0.5, carryingAmount: 0 }), {}, 'fully_disposed'],
    ['a partial disposal retained', gateRow('r', { partialDisposal: true, needsReview: true, disposalEvidence: { band: 'low', score: 12, reasons: [], signals: ['status_flag_partial_disposal'] } }), {}, 'active_take_on'],
    ['a heading', gateRow('r', { rowType: 'class_heading' }), {}, 'heading_blank_total_control'],
    ['an anomaly', gateRow('r'), { anomalyRowIds: new Set(['r']) }, 'genuine_unresolved'],
    ['a confirmed pair', gateRow('r', { possibleDisposalPairId: 'p' }), { disposalOverrides: [{ pairId: 'p', status: 'confirmed_disposal' }] }, 'fully_disposed'],
    ['unclassified needing review', gateRow('r', { status: 'unclassified', suggestedClass: undefined, needsReview: true }), {}, 'genuine_unresolved'],
  ])('%s', (_, row, ctx, category) => {
    expect(sourceRowCategory(row, context(ctx))).toBe(category);
  });

  it('counts by category and defaults the normal-import counts', () => {
    const rows = [gateRow('a'), gateRow('b', { disposalEvidence: { band: 'low', score: 12, reasons: [], signals: ['status_flag_partial_disposal'] } }), gateRow('c', { rowType: 'blank' }), gateRow('d', { rowType: 'total' }), gateRow('e', {}, { disposalDate: '2020-06-01' })];
    const c = categoryCounts(rows, context());
    expect(c).toMatchObject({ detailedAssetRows: 3, activeTakeOnAssets: 2, partialDisposalsRetained: 1, fullyDisposedOrScrapped: 1, blankRowsIgnored: 1, totalControlReconciliationIgnored: 1, totalSourceRowsScanned: 5, rowsReadyForNormalImport: 2, rowsBlockedByNormalImport: 0 });
    expect(categoryCounts(rows, context(), [], { rowsReadyForNormalImport: 1, rowsBlockedByNormalImport: 1 })).toMatchObject({ rowsReadyForNormalImport: 1, rowsBlockedByNormalImport: 1 });
  });
});

describe('status line', () => {
  const quiet = { rowsBlockedByNormalImport: 0, focusedReviewItems: 0, hiddenOptionalReviewItems: 0 };
  it.each<[string, typeof quiet, Parameters<typeof statusLine>[1], string]>([
    ['import safety', { ...quiet, rowsBlockedByNormalImport: 3 }, { blockAutoImport: true, requireGuidedImport: false, message: 'Guided import required.' }, 'Guided import required.'],
    ['one blocked row', { ...quiet, rowsBlockedByNormalImport: 1 }, undefined, '1 active asset stays off the class sheets until the reason on each row is dealt with.'],
    ['many blocked rows', { ...quiet, rowsBlockedByNormalImport: 1234 }, undefined, '1 234 active assets stay off the class sheets until the reason on each row is dealt with.'],
    ['focused items', { ...quiet, focusedReviewItems: 2 }, undefined, 'Review the focused items above before relying on the clean template.'],
    ['hidden items', { ...quiet, hiddenOptionalReviewItems: 2 }, undefined, 'Only optional/comprehensive review items remain hidden. They do not block the clean template.'],
    ['clear', quiet, { blockAutoImport: false, requireGuidedImport: false, message: 'x' }, 'Focused Review is clear. You can download the clean template, but Comprehensive Review remains available for optional checks.'],
  ])('%s', (_, summary, safety, text) => {
    expect(statusLine(summary, safety)).toBe(text);
  });
});

describe('sheet buckets', () => {
  const review = (sheetName: string, action: 'include' | 'review' | 'exclude', defaultAction: 'include' | 'review' | 'exclude' = action, warnings: string[] = []) => ({ sheetName, action, defaultAction, reason: '', warnings });
  it('sorts the sheets and writes the line', () => {
    const b = sheetBucketsOf([review('Vehicles', 'include'), review('Plant', 'include'), review('Notes', 'exclude', 'include')]);
    expect(sheetBucketLine(b)).toBe('3 detected · 2 included · 1 excluded');
    expect(b.excludedAfterScan).toEqual(['Notes']);
  });
  it('tells the three kinds of exclusion and the sheets awaiting a decision', () => {
    const b = sheetBucketsOf([review('A', 'exclude', 'include', [excludedSheetWarning]), review('B', 'exclude', 'exclude'), review('C', 'review')]);
    expect([b.excludedBeforeScan, b.excludedByLedvik, b.excludedAfterScan, b.awaitingDecision]).toEqual([['A'], ['B'], [], ['C']]);
    expect(sheetBucketLine(b)).toBe('3 detected · 0 included · 2 excluded · 1 awaiting a decision');
  });
  it('names included sheets with only headings and excluded rows', () => {
    const rows = [gateRow('a', { sourceSheet: 'A', rowType: 'repeated_header' }), gateRow('b', { sourceSheet: 'A', status: 'excluded' }), gateRow('c', { sourceSheet: 'B' })];
    expect(includedSheetsWithoutRows([review('A', 'include'), review('B', 'include')], rows)).toEqual(['A']);
  });
});

describe('review bands', () => {
  const entry = (rowId: string, bucket: string, over: Partial<BandEntry> = {}): BandEntry => ({ rowId, sourceSheet: 'Vehicles', bucket, reasonCode: bucket === 'written' ? 'written_to_class_sheet' : 'needs_review', reason: 'In the Needs Review table — not exported until resolved.', issueGroupIds: [], ...over });
  const entries = new Map([['w', entry('w', 'written')], ['u', entry('u', 'excluded_named')]]);
  it.each<[string, GateIssueGroup, string]>([
    ['a duplicate with an unwritten row', issue('d', 'duplicate_asset', ['u']), 'check'],
    ['an acknowledged duplicate', issue('d', 'duplicate_asset', ['u'], { acknowledged: true }), 'check'],
    ['an advisory-only type', issue('q', 'description_quality', ['u']), 'check'],
    ['an informational issue', issue('i', 'missing_cost', ['u'], { issueLevel: 'informational' }), 'check'],
    ['blocking depreciation terms, all written', issue('t', 'depreciation_terms', ['w']), 'must_fix'],
    ['acknowledged depreciation terms, all written', issue('t', 'depreciation_terms', ['w'], { acknowledged: true }), 'check'],
    ['an acknowledged keep-out type', issue('k', 'transfer_movement', ['u'], { acknowledged: true }), 'check'],
    ['an acknowledged type that blocks no rows', issue('m', 'missing_cost', ['u'], { acknowledged: true }), 'check'],
    ['an acknowledged blocking type with an unwritten row', issue('z', 'zero_value_rows', ['u'], { acknowledged: true }), 'must_fix'],
    ['an unwritten row', issue('m', 'missing_cost', ['w', 'u']), 'must_fix'],
    ['every row written', issue('m', 'missing_cost', ['w']), 'check'],
  ])('%s', (_, i, band) => {
    expect(issueBand(i, entries)).toBe(band);
  });

  it('keeps a must-fix issue to its unwritten rows and groups the must-fix rows', () => {
    const rows = [
      gateRow('w'), gateRow('s1', { sourceSheet: 'Notes', rowType: 'blank' }), gateRow('s2', { sourceSheet: 'Cover', rowType: 'metadata' }),
      gateRow('h', { rowType: 'class_heading' }), gateRow('a'), gateRow('b'), gateRow('c'), gateRow('d'), gateRow('k'), gateRow('x'),
    ];
    const list = [
      entry('w', 'written'), entry('h', 'excluded_non_asset', { reasonCode: 'non_asset_row', reason: 'Non-asset row (class heading).' }),
      entry('s1', 'excluded_non_asset', { sourceSheet: 'Notes', reasonCode: 'non_asset_row', reason: 'Non-asset row (blank).' }),
      entry('a', 'excluded_named'), entry('s2', 'excluded_non_asset', { sourceSheet: 'Cover', reasonCode: 'non_asset_row', reason: 'Non-asset row (metadata).' }),
      entry('b', 'excluded_named'), entry('c', 'excluded_named', { reason: 'other' }), entry('d', 'excluded_named', { issueGroupIds: ['dup'] }), entry('k', 'excluded_named', { reasonCode: 'user_excluded' }),
      entry('x', 'excluded_named', { reasonCode: 'scan_excluded' }),
    ];
    const bands = reviewBands({
      issues: [issue('m', 'missing_cost', ['w', 'a']), issue('dup', 'duplicate_asset', ['d']), issue('t', 'transfer_movement', ['k'], { acknowledged: true })],
      entries: list,
      rows,
      sourceClassRowIds: new Set(['x']),
    });
    expect(bands.mustFix.map((i) => [i.id, i.affectedRowIds])).toEqual([['m', ['a']]]);
    expect(bands.check.map((i) => i.id)).toEqual(['dup', 't']);
    expect(bands.mustFixRows.map((g) => [g.kind, g.name, g.rowIds])).toEqual([
      ['structural', 'Vehicles', ['h']],
      ['structural', 'Blank / metadata-only sheets', ['s1', 's2']],
      ['reason', 'In the Needs Review table — not exported until resolved.', ['a', 'b']],
      ['row', 'c', ['c']],
      ['class_decision', 'Covered by a class decision', ['k', 'x']],
    ]);
  });
});

describe('download and checklist', () => {
  const ready: DownloadInputs = { hasWorkbook: true, hasScan: true, takeOnDateConfirmed: true, takeOnDate: '2024-02-29', unresolvedBlockingDecisions: 0, rows: [gateRow('a')], preparingDownload: false };
  it.each<[string, Partial<DownloadInputs>, boolean]>([
    ['ready', {}, true],
    ['an unconfirmed take-on date', { takeOnDateConfirmed: false }, false],
    ['an impossible take-on date', { takeOnDate: '2023-02-29' }, false],
    ['a download being prepared', { preparingDownload: true }, false],
    ['auto-import blocked', { importSafety: { blockAutoImport: true } }, false],
    ['no scan', { hasScan: false }, false],
    ['an open blocker', { unresolvedBlockingDecisions: 1 }, false],
    ['every row excluded', { rows: [gateRow('h', { rowType: 'class_heading' }), gateRow('a', { status: 'excluded' })] }, false],
    ['only the negative side ready', { rows: [gateRow('a', { disposalPairRole: 'negative' })] }, false],
  ])('%s', (_, over, allowed) => {
    expect(canDownload({ ...ready, ...over })).toBe(allowed);
  });

  it('reports no assets staged for one included sheet whose rows are all excluded', () => {
    const rows = [gateRow('h', { rowType: 'class_heading' }), gateRow('a', { status: 'excluded' }), gateRow('b', { status: 'excluded' })];
    const steps = readinessChecklist({ rowsScanned: rows.length, rowsStaged: stagedRows(rows).length, unresolvedBlockingDecisions: 0, atRiskAssets: 0, atRiskCost: sumCents([]), suggestions: 0 });
    expect([steps[1].title, steps[1].detail, steps[1].done]).toEqual(['Decide the blockers — no assets staged', 'No assets were staged. Check sheet mapping warnings, exclusions, and sheets still awaiting an include/exclude decision.', false]);
    expect(canDownload({ ...ready, rows })).toBe(false);
  });

  it('counts the blockers with the assets and cost at risk', () => {
    const rows = [gateRow('a', {}, { cost: 10_000.004 }), gateRow('b', {}, { cost: 2_500 }), gateRow('c', {}, { cost: 7 }), gateRow('h', { rowType: 'total' }, { cost: 99 })];
    const mustFix = [issue('m', 'missing_cost', ['a', 'h']), issue('s', 'sheet_class_decision', []), issue('u', 'unclassified_rows', ['b'])];
    const groups = [{ rowIds: ['b'], decided: false }, { rowIds: ['c'], decided: true }];
    const n = unresolvedBlockingDecisions(mustFix, groups, 1);
    expect(n).toBe(3);
    const risk = atRisk(rows, mustFix, groups);
    const steps = readinessChecklist({ rowsScanned: 4, rowsStaged: 3, unresolvedBlockingDecisions: n, atRiskAssets: risk.assets, atRiskCost: risk.cost, suggestions: 1 });
    expect(steps.map((s) => [s.title, s.detail, s.button])).toEqual([
      ['Read the scan summary below', 'Optional — confidence, sheet counts, and what Ledvik detected.', 'Go to scan summary'],
      ['Decide the blockers — 3 items', "These assets will not be included if you don't decide. 2 assets at risk. R12 500.00 at risk.", 'Go to blockers'],
      ['Review suggestions — 1 item', 'Each can be ignored or fixed.', 'Go to suggestions'],
    ]);
  });

  it.each<[number, number, string, string]>([
    [0, 0, 'Decide the blockers — none outstanding', 'No blockers outstanding.'],
    [1, 0, 'Decide the blockers — 1 item', "These assets will not be included if you don't decide."],
  ])('%i blockers, %i at risk', (n, assets, title, detail) => {
    const steps = readinessChecklist({ rowsScanned: 3, rowsStaged: 3, unresolvedBlockingDecisions: n, atRiskAssets: assets, atRiskCost: sumCents([]), suggestions: 0 });
    expect([steps[1].title, steps[1].detail, steps[2].title, steps[2].detail]).toEqual([title, detail, 'Review suggestions — none outstanding', 'No suggestions outstanding.']);
  });

  it('counts the suggestions the review mode shows, less class issues', () => {
    const check = [issue('a', 'description_quality', [], { severity: 'medium' }), issue('b', 'residual_percent', [], { severity: 'low' }), issue('c', 'unclassified_rows', [], { severity: 'medium' }), issue('d', 'sheet_class_decision', [])];
    expect(suggestionCount(check, (i) => i.severity !== 'low')).toBe(1);
    expect(suggestionCount(check, () => true)).toBe(2);
  });
});
