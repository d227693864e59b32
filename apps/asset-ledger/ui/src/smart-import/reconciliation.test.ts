import { describe, expect, it } from 'vitest';
import { rowEligibility, buildImportSummary, type GateRow } from './gate';
import { buildClassReconciliation, buildExceptionRows, buildSummaryMetrics, reconcileSourceRows, reconciliationFailureLine, undeterminedReason, type ReconcileInputs } from './reconciliation';
import { context, gateRow, high, issue } from './gate.fixtures';
import { contraReason } from './disposals';

function reconcile(rows: GateRow[], over: Partial<ReconcileInputs> = {}) {
  const ctx = over.context ?? context();
  const gate = new Map(rows.map((r) => [r.id, rowEligibility(r, ctx)]));
  const written = over.written ?? new Map(rows.filter((r) => gate.get(r.id)!.eligible).map((r) => [r.id, r.suggestedClass!]));
  return reconcileSourceRows({ rows, written, blocked: new Map(), gate, context: ctx, postTakeOnRowIds: new Set(), rowsOnClassSheets: written.size, ...over });
}

describe('source reconciliation', () => {
  it('balances 120 rows: 100 written, 12 headings and totals, 8 excluded by the user', () => {
    const rows = [
      ...Array.from({ length: 100 }, (_, i) => gateRow(`w${i}`, {}, { cost: 1000.5 })),
      ...Array.from({ length: 6 }, (_, i) => gateRow(`h${i}`, { rowType: 'class_heading' }, { cost: 5_000_000 })),
      ...Array.from({ length: 6 }, (_, i) => gateRow(`t${i}`, { rowType: 'total' }, { cost: 7_000_000 })),
      ...Array.from({ length: 8 }, (_, i) => gateRow(`x${i}`, { status: 'excluded', reviewReason: 'not ours' }, { cost: 10 })),
    ];
    const rec = reconcile(rows);
    expect([rec.sourceRowsStaged, rec.sourceAssetRows, rec.writtenRows, rec.writtenCost, rec.sourceAssetCost, rec.balanced, rec.unaccountedRowIds]).toEqual([120, 108, 100, 100_050, 100_130, true, []]);
    expect(rec.entries.filter((e) => e.reasonCode === 'user_excluded')).toHaveLength(8);
    const heading = rec.entries.find((e) => e.rowId === 'h0')!;
    expect([heading.bucket, heading.reason, 'cost' in heading]).toEqual(['excluded_non_asset', 'Non-asset row (class heading).', false]);
  });

  it.each<[string, GateRow, Partial<ReconcileInputs>, string, string, string]>([
    ['written', gateRow('r'), {}, 'written', 'written_to_class_sheet', 'Written to the Motor vehicles sheet.'],
    ['blocked', gateRow('r'), { written: new Map(), blocked: new Map([['r', [{ field: 'cost', message: 'Cost is required.' }, { field: 'usefulLife', message: 'Useful life is required.' }]]]) }, 'blocked', 'import_validation_blocked', 'Cost is required. Useful life is required.'],
    ['undetermined', gateRow('r', {}, { disposalDate: '2023-01-01' }), { written: new Map(), context: context({ confirmedTakeOnDate: undefined }) }, 'undetermined', 'disposal_timing_undetermined', undeterminedReason],
    ['post take-on', gateRow('r', {}, { purchaseDate: '2024-03-01' }), { postTakeOnRowIds: new Set(['r']), takeOnDate: '2024-02-29' }, 'excluded_named', 'post_take_on_purchase', 'Purchased 2024-03-01, after the take-on date 2024-02-29. The import is a snapshot at the take-on date; capture this asset as an addition in the register.'],
    ['fully disposed', gateRow('r', {}, { disposalDate: '2023-01-01' }), { written: new Map() }, 'excluded_named', 'disposal', 'Fully disposed / scrapped before the take-on date — see the Smart Import Disposals sheet.'],
    ['non-asset', gateRow('r', { rowType: 'blank' }), {}, 'excluded_non_asset', 'non_asset_row', 'Non-asset row (blank).'],
    ['total line', gateRow('r', {}, { description: 'Total assets' }), {}, 'excluded_non_asset', 'total_control_row', 'Total / control row — not an asset.'],
    ['anomaly', gateRow('r'), { context: context({ anomalyRowIds: new Set(['r']) }) }, 'excluded_named', 'anomaly_listed', 'Listed on the Smart Import Anomalies sheet — accountant review required.'],
    ['contra', gateRow('r', { status: 'excluded', excludedReason: contraReason }), {}, 'excluded_named', 'contra_reconciling', contraReason],
    ['disposal evidence with no date', gateRow('r', { disposalEvidence: high }, { cost: 5000, carryingAmount: 3000 }), {}, 'excluded_named', 'disposal', 'Disposal evidence with no date — confirm whether the asset was held at the take-on date. Recorded on the Smart Import Disposal Rows sheet.'],
    ['scan excluded', gateRow('r', { status: 'excluded', excludedBy: 'scan', reviewReason: 'A note row.' }), {}, 'excluded_named', 'scan_excluded', 'A note row.'],
    ['user excluded', gateRow('r', { status: 'excluded' }), {}, 'excluded_named', 'user_excluded', 'Excluded during review.'],
    ['needs review', gateRow('r', { status: 'needs_review', needsReview: true }), { written: new Map() }, 'excluded_named', 'needs_review', 'In the Needs Review table — not exported until resolved.'],
  ])('%s', (_, row, over, bucket, code, reason) => {
    const e = reconcile([row], over).entries[0]!;
    expect([e.bucket, e.reasonCode, e.reason]).toEqual([bucket, code, reason]);
  });

  it('shows a written row without accumulated depreciation in its class count but not its money', () => {
    const rows = [gateRow('a', {}, { cost: 100, accDepreciationAtTakeOn: 40, carryingAmount: 60 }), gateRow('b', {}, { cost: 50 })];
    const rec = reconcile(rows);
    const written = rows.map((r) => ({ rowId: r.id, className: 'Motor vehicles', cost: r.values.cost, accumulatedDepreciation: r.values.accDepreciationAtTakeOn, carryingAmount: r.values.carryingAmount }));
    const lines = buildClassReconciliation(written, [], rec, '2024-02-29');
    expect(lines.map((l) => [l.label, l.assets, l.totalCost, l.totalAccumulatedDepreciation, l.totalCarryingAmount])).toEqual([
      ['Motor vehicles', 2, 100, 40, 60],
      ['TOTAL (all classes)', 2, 100, 40, 60],
      ['Rows with incomplete take-on balances', 1, 50, undefined, undefined],
      ['Source asset rows (captured before writing)', 2, 150, undefined, undefined],
      ['Written to class sheets', 2, 150, undefined, undefined],
      ['Unaccounted source rows', 0, 0, undefined, undefined],
    ]);
  });

  it('adds the failure metric, exception row and class line when written entries differ from the class sheets', () => {
    const rows = [gateRow('a'), gateRow('b', { status: 'excluded' })];
    const ctx = context();
    const rec = reconcile(rows, { rowsOnClassSheets: 2 });
    expect(rec.balanced).toBe(false);
    const lines = buildClassReconciliation([], [], rec);
    expect(lines.at(-1)!.label).toBe(reconciliationFailureLine);
    const summary = buildImportSummary({ rows, context: ctx, reviewCounts: { focused: 0, comprehensive: 0, hidden: 0 } });
    const metrics = buildSummaryMetrics({ summary, includedSheets: ['Vehicles'], informationalNote: 'n', postTakeOnPurchases: 0, reconciliation: rec });
    expect(metrics.at(-1)).toEqual({ metric: 'RECONCILIATION FAILURE — unaccounted source rows', value: 0, note: 'The output does not account for every source row. Do not import this template; report this to support.' });
    const ex = buildExceptionRows({ issues: [issue('m', 'missing_cost', ['a'])], catalogue: () => ({ suggestedAction: 'Fix it.', reviewOnly: true }), isFocused: () => true, reconciliation: rec });
    expect(ex.map((e) => [e.issueType, e.title, e.reviewOnly])).toEqual([['missing_cost', 'm title', true], ['reconciliation_failure', 'RECONCILIATION FAILURE — source rows unaccounted for', false]]);
  });
});
