import { describe, expect, it } from 'vitest';
import { rowEligibility, buildImportSummary, type GateRow } from './gate';
import { buildReviewDetails, buildDecisionLog, buildClassReconciliation, buildExceptionRows, buildSummaryMetrics, reconcileSourceRows, reconciliationFailureLine, undeterminedReason, type ReconcileInputs } from './reconciliation';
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
    ['post take-on', gateRow('r', {}, { purchaseDate: '2024-03-01' }), { postTakeOnRowIds: new Set(['r']), takeOnDate: '2024-02-29' }, 'excluded_named', 'post_take_on_purchase', 'Purchased 01/03/2024, after the take-on date 29/02/2024. The import is a snapshot at the take-on date; capture this asset as an addition in the register.'],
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

describe('decision log', () => {
  it('keeps only the first 50 financial derivation notes, less clamped negative carrying ones', () => {
    const notes = [{ note: 'clamped', clampedNegativeCarrying: true }, ...Array.from({ length: 60 }, (_, i) => ({ note: `Note ${i}` }))];
    const rows = buildDecisionLog({ financialDerivationNotes: notes });
    expect(rows.filter((r) => r.decisionType === 'financial_derivation')).toHaveLength(50);
    expect([rows[0]!.action, rows[49]!.action]).toEqual(['Note 0', 'Note 49']);
  });

  it('writes the decisions in their order', () => {
    const rows = buildDecisionLog({
      financialDerivationNotes: [{ note: 'Carrying derived from cost less acc dep.' }],
      conversions: [{ sheetName: 'Plant', header: 'Rate', sourceValue: '20%', life: 5 }, { sheetName: 'Plant', header: 'Rate', sourceValue: '20%', life: 5 }],
      takeOnDate: '2024-02-29',
      reviewedLeaseTerms: [{ sheetName: 'Leases', years: 5, label: 'LH1' }],
      clamps: [{ sheetName: 'Plant', sourceRow: 7, sentence: 'Accumulated depreciation clamped to cost.' }],
      completionMarks: [{ sheetName: 'Plant', header: 'Acc dep', sourceRow: 8, action: 'Marked complete', note: 'n' }],
      anomalyMoves: [{ reasonLabel: 'Sale / proceeds row' }, { reasonLabel: 'Sale / proceeds row' }],
      acknowledgements: [{ sheetName: 'Plant', decision: 'Accepted', title: 'Duplicate assets found', rows: 1 }],
      unresolvedPairs: [{ sheetName: 'Plant', netCost: -1234.5 }],
      confirmedPairs: [{ sheetName: 'Plant', assetCode: 'P1', matchReasons: ['same Asset ID', 'same sheet'] }],
      rowClassDecisions: [{ rowId: 'r1', sheetName: 'Plant', sourceRow: 3, className: 'Machinery', bulk: false }, { rowId: 'r2', sheetName: 'Plant', sourceRow: 4, className: 'Machinery', bulk: true }],
      sourceClassDecisions: [{ sheetName: 'Plant', label: 'Boats', action: 'create_custom', className: 'Boats' }],
      sheetClassDecisions: [{ sheetName: 'Plant', action: 'map_to_existing', targetClass: 'Machinery', suggestedName: 'Plant' }, { sheetName: 'X', action: 'pending' }],
      columnOverrides: [{ sheetName: 'Plant', field: 'cost', columnNumber: 4 }, { sheetName: 'Plant', field: 'usefulLife', columnNumber: null }],
      residualOverrides: [{ sheetName: 'Plant', columnNumber: 6, treatment: 'convert_percent_to_rands' }],
      depreciationTreatments: [{ sheetName: 'Plant', columnNumber: 5, treatment: 'convert_rate_to_life' }],
    });
    expect(rows.map((r) => [r.decisionType, r.sourceColumn ?? '', r.action, r.note ?? ''])).toEqual([
      ['Depreciation treatment', 'Column 5', 'Dep rate converted to useful life (100 ÷ rate)', ''],
      ['Residual percent treatment', 'Column 6', 'Residual treated as a percent of cost', ''],
      ['Column mapping override', 'Column 4', 'Column 4 used as cost', ''],
      ['Column mapping override', '', 'Mapping cleared for usefulLife', ''],
      ['Sheet class decision', '', 'Mapped sheet to existing Ledvik class (Machinery)', 'Suggested from sheet tab: Plant'],
      ['Source class decision', '', 'Created custom asset class (Boats)', ''],
      ['Row class confirmation', 'Source row 3', 'Confirmed as Machinery', 'Single-row confirmation (r1)'],
      ['Row class confirmation', 'Source row 4', 'Confirmed as Machinery', 'Bulk confirmation (r2)'],
      ['Disposal confirmed', '', 'Confirmed as disposal (P1)', 'same Asset ID; same sheet'],
      ['Disposal left unresolved', '', 'Unresolved - accountant review required', 'Net cost -R1 234.50; not imported as active assets; exported to Smart Import Disposals.'],
      ['Review decision', '', 'Accepted', 'Duplicate assets found (1 row)'],
      ['Moved to Smart Import Anomalies', '', '2 rows moved to the Anomaly List (Sale / proceeds row)', 'Rows were kept out of the clean class sheets, not deleted. See the Smart Import Anomalies sheet.'],
      ['depreciation_complete_at_take_on', 'Acc dep (source row 8)', 'Marked complete', 'n'],
      ['accumulated_depreciation_clamp', 'Source row 7', 'Accumulated depreciation clamped to cost.', 'Ruling 2026-07-31: accumulated-depreciation overshoot was within shared tolerance and adopted at cost.'],
      ['reviewed_lease_term', '', 'Reviewed lease term of 5 years applied to LH1.', 'Explicit accountant review; lease term was not inferred from useful life.'],
      ['take_on_date', '', 'Applied confirmed take-on date 2024-02-29 to every exported active asset.', 'Cost, accumulated depreciation and carrying values apply at this date.'],
      ['depreciation_conversion_provenance', 'Rate', '20% interpreted as annual percentage rate and converted once to 5 years', 'Converted value carries provenance and is not offered for a second conversion.'],
      ['financial_derivation', '', 'Carrying derived from cost less acc dep.', 'Minor rounding / derived take-on field within documented tolerance.'],
    ]);
  });
});

describe('review details', () => {
  it('lists the held-back rows once with their problem and fix', () => {
    const rows = [
      gateRow('ok'),
      gateRow('u', { status: 'unclassified', suggestedClass: undefined, rawRow: { 'Asset ID': 'V9', Description: 'Crane', Note: '', Cost: '10', a: '1', b: '2', c: '3', d: '4', e: '5', f: '6' } }),
      gateRow('i', { status: 'needs_review', reviewReason: 'Cost looks odd.' }),
      gateRow('w', { status: 'needs_review', mappingWarnings: ['Date read as text.'] }),
      gateRow('p', { possibleDisposalPairId: 'p1', disposalPairRole: 'positive' }),
      gateRow('h', { disposalEvidence: high }),
      gateRow('n', {}, { purchaseDate: '2024-05-01' }),
      gateRow('b'),
      gateRow('x', { status: 'excluded' }),
    ];
    const ctx = context({ requireReviewedForExport: true, issueGroups: [issue('m', 'missing_cost', ['i'], { title: 'Cost needs review', currentMapping: { label: 'Column 4 (D)' }, suggestedFixes: [{ label: 'Use Column 5 (Cost)', action: 'set_sheet_field_mapping' }] })] });
    const gate = new Map(rows.map((r) => [r.id, rowEligibility(r, ctx)]));
    gate.set('ok', { eligible: true, gateCode: 'eligible', reason: '', issueGroupIds: [] });
    gate.set('b', { eligible: true, gateCode: 'eligible', reason: '', issueGroupIds: [] });
    const details = buildReviewDetails({ rows, gate, context: ctx, postTakeOnRowIds: new Set(['n']), blockedRowIds: new Set(['b', 'i']) });
    expect(details.map((d) => [d.rowId, d.issueTitle, d.problem, d.suggestedFix, d.currentMapping])).toEqual([
      ['u', 'Needs review', 'Row is not classified.', 'Choose a Ledvik asset class or leave this row out.', ''],
      ['i', 'Cost needs review', 'Cost looks odd.', 'Use Column 5 (Cost)', 'Column 4 (D)'],
      ['w', 'Needs review', 'Date read as text.', 'Review the row and fix the source workbook or Smart Import mapping.', ''],
      ['b', 'Needs review', 'Row needs review before export.', 'Review the row and fix the source workbook or Smart Import mapping.', ''],
    ]);
    expect(details[0]!.rawNotes).toBe('Asset ID: V9; Description: Crane; Cost: 10; a: 1; b: 2; c: 3; d: 4; e: 5');
  });
});
