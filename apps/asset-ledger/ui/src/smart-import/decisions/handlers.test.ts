import { describe, expect, it } from 'vitest';
import type { IssueGroup, SuggestedFix } from '../issues/model';
import { applyDecision } from './handlers';
import type { Issue, ReviewAction } from './actions';
import type { ReviewState } from './state';
import { deriveViews } from './views';
import { rowAt, stateOf, type Grid } from './decisions.fixtures';

const header = ['Asset code', 'Description', 'Purchase date', 'Cost', 'Acc dep', 'Book value', 'Dep rate'];
const computers: Grid = [
  header,
  ['C1', 'Dell laptop', '2021-03-01', '15000', '6000', '9000', '33.33%'],
  ['C2', 'HP printer', '', '4000', '1000', '3000', '20%'],
  ['C3', 'Lenovo laptop', '2022-05-01', '12000', '2000', '10000', '20%'],
  ['C4', 'Monitor', '05/04/2021', '3000', '500', '2500', '20%'],
  ['C5', 'Router', '2020-01-01', '0', '100', '50', '20%'],
];
const vehicles: Grid = [
  ['Asset code', 'Description', 'Purchase date', 'Cost', 'Acc dep', 'Book value', 'Useful life', 'Residual'],
  ['V1', 'Toyota Hilux', '', '300000', '60000', '240000', '5', '10%'],
  ['V2', 'Ford Ranger', '2020-06-01', '280000', '50000', '230000', '5', '10%'],
];

const issueOf = (state: ReviewState, type: string, sheet?: string): IssueGroup => {
  const found = deriveViews(state, { reviewMode: 'comprehensive' }).issues.find((i) => i.issueType === type && (sheet === undefined || i.sheetName === sheet));
  if (!found) throw new Error(`no ${type} issue`);
  return found;
};
const fixOf = (issue: IssueGroup, action: SuggestedFix['action'], treatment?: string): SuggestedFix => {
  const f = issue.suggestedFixes.find((x) => x.action === action && (treatment === undefined || x.depreciationTreatment === treatment || x.financialBasis === treatment));
  if (!f) throw new Error(`no ${action} fix on ${issue.id}`);
  return f;
};
const handIssue = (over: Partial<Issue> & Pick<Issue, 'issueType' | 'affectedRowIds'>): Issue => ({
  id: `hand-${over.issueType}`,
  title: 'Hand issue',
  severity: 'medium',
  issueLevel: 'advisory',
  suggestedFixes: [],
  sheetName: 'Computers',
  ...over,
});
const fixFor = (action: SuggestedFix['action'], over: Partial<SuggestedFix> = {}): SuggestedFix => ({ id: 'f', label: 'Fix', description: '', action, ...over });

interface Row {
  name: string;
  act: (s: ReviewState) => ReviewAction;
  effect: (before: ReviewState, after: ReviewState) => unknown;
  expected: unknown;
  acknowledgement: string | undefined;
  message: string | undefined;
}

const id = (s: ReviewState, sheet: string, n: number) => rowAt(s, sheet, n).id;

const rows: Row[] = [
  {
    name: 'completion marks',
    act: (s) => ({ type: 'mark_depreciation_complete', issue: handIssue({ issueType: 'depreciation_completion', title: 'Depreciation complete?', affectedRowIds: [id(s, 'Computers', 2), id(s, 'Computers', 3)] }) }),
    effect: (_b, a) => [a.completionDecisions.map((d) => d.rowId), a.issueFocus],
    expected: [['Computers_2', 'Computers_3'], ['Computers_2', 'Computers_3']],
    acknowledgement: undefined,
    message: 'Depreciation complete?: 2 rows marked depreciation complete at take-on. The row-level decision will be recorded in the clean template.',
  },
  {
    name: 'slash dates day first',
    act: (s) => {
      const i = issueOf(s, 'unreadable_purchase_dates');
      return { type: 'apply_fix', issue: i, fix: fixOf(i, 'treat_slash_dates_dmy') };
    },
    effect: (_b, a) => rowAt(a, 'Computers', 5).values.purchaseDate,
    expected: '2021-04-05',
    acknowledgement: undefined,
    message: 'Accepted — slash dates read as day/month/year.',
  },
  {
    name: 'slash dates month first',
    act: (s) => {
      const i = issueOf(s, 'unreadable_purchase_dates');
      return { type: 'apply_fix', issue: i, fix: { ...fixOf(i, 'treat_slash_dates_mdy'), resultHint: undefined } };
    },
    effect: (_b, a) => rowAt(a, 'Computers', 5).values.purchaseDate,
    expected: '2021-05-04',
    acknowledgement: undefined,
    message: 'Computers - Purchase dates Ledvik could not read: slash dates read as month/day/year.',
  },
  {
    name: 'include without dates',
    act: (s) => ({ type: 'apply_fix', issue: issueOf(s, 'missing_purchase_dates', 'Computers'), fix: fixFor('include_missing_date_pause') }),
    effect: (_b, a) => [rowAt(a, 'Computers', 3).status, rowAt(a, 'Computers', 3).reviewedForExport, rowAt(a, 'Computers', 3).values.smartRedederDecision, a.acknowledgements.map((x) => x.issueId)],
    expected: ['ready', true, 'include_without_purchase_date_pause_depreciation', ['Computers-missing-purchase-date']],
    acknowledgement: 'Included without purchase dates — depreciation paused and Register Health flagged',
    message: 'Computers - Missing purchase dates: included with depreciation paused and Register Health flagged.',
  },
  {
    name: 'confirmed remaining life (only rows with a life)',
    act: (s) => ({ type: 'apply_fix', issue: handIssue({ issueType: 'missing_purchase_dates', title: 'No dates', affectedRowIds: [id(s, 'Computers', 3), id(s, 'Vehicles', 2)] }), fix: fixFor('use_confirmed_remaining_life') }),
    effect: (_b, a) => [rowAt(a, 'Vehicles', 2).values.smartRedederDecision, rowAt(a, 'Computers', 3).values.smartRedederDecision],
    expected: ['include_without_purchase_date_confirmed_remaining_life', undefined],
    acknowledgement: 'Used confirmed remaining useful life prospectively from the take-on date',
    message: 'No dates: remaining useful life confirmed prospectively from take-on.',
  },
  {
    name: 'anomaly moves',
    act: (s) => ({ type: 'apply_fix', issue: issueOf(s, 'missing_purchase_dates', 'Computers'), fix: fixFor('move_all_to_anomalies') }),
    effect: (_b, a) => a.anomalyDecisions,
    expected: [{ rowId: 'Computers_3', reason: 'missing_purchase_date_moved' }],
    acknowledgement: undefined,
    message: 'Computers - Missing purchase dates: 1 row moved to the Smart Import Anomalies report. Nothing was deleted — the rows stay traceable with their source sheet and values.',
  },
  {
    name: 'depreciation treatment',
    act: (s) => {
      const i = issueOf(s, 'depreciation_terms', 'Computers');
      return { type: 'apply_fix', issue: i, fix: fixOf(i, 'set_depreciation_treatment', 'convert_rate_to_life') };
    },
    effect: (_b, a) => [a.depreciationTreatments, a.rows.filter((r) => r.sourceSheet === 'Computers').map((r) => r.values.usefulLife)],
    expected: [[{ sheetName: 'Computers', treatment: 'convert_rate_to_life', columnIndex: 6 }], [3, 5, 5, 5, 5]],
    acknowledgement: undefined,
    message: 'Computers - Depreciation rate found: Dep rate will be converted to useful life for Computers.',
  },
  {
    name: 'residual treatment',
    act: (s) => ({ type: 'apply_fix', issue: handIssue({ issueType: 'residual_percent', title: 'Residuals', sheetName: 'Vehicles', affectedRowIds: [id(s, 'Vehicles', 2)] }), fix: fixFor('set_residual_percent_treatment', { sheetName: 'Vehicles', residualPercentTreatment: 'convert_percent_to_rands' }) }),
    effect: (_b, a) => a.rows.filter((r) => r.sourceSheet === 'Vehicles').map((r) => r.values.residualValue),
    expected: [30000, 28000],
    acknowledgement: undefined,
    message: 'Residuals: Residual treated as a percent of cost for Vehicles.',
  },
  ...(
    [
      ['transfer_movement', 'Kept on anomaly list (transfer/reclassification treatment accepted)'],
      ['possible_disposals', 'Kept as disposal review (pair treatment accepted)'],
      ['disposal_evidence', 'Kept out of active assets (disposal/anomaly treatment accepted)'],
    ] as const
  ).map(([type, text]): Row => ({
    name: `keep-out of ${type}`,
    act: (s) => ({ type: 'apply_fix', issue: handIssue({ issueType: type, title: 'Kept', affectedRowIds: [id(s, 'Computers', 2)] }), fix: fixFor('accept_keep_out') }),
    effect: (_b, a) => a.acknowledgements,
    expected: [{ issueId: `hand-${type}`, decision: text }],
    acknowledgement: text,
    message: 'Kept: kept out of active class sheets.',
  })),
  {
    name: 'accept warning',
    act: (s) => {
      rowAt(s, 'Computers', 2).reviewedForExport = false;
      return { type: 'apply_fix', issue: handIssue({ issueType: 'class_conflict', title: 'Odd', affectedRowIds: [id(s, 'Computers', 2)] }), fix: fixFor('accept_warning') };
    },
    effect: (b, a) => [rowAt(b, 'Computers', 2).reviewedForExport, rowAt(a, 'Computers', 2).reviewedForExport],
    expected: [false, true],
    acknowledgement: 'Accepted warning and included assets: Odd',
    message: 'Odd: accepted. These rows remain export eligible.',
  },
  {
    name: 'keep lives',
    act: (s) => ({ type: 'apply_fix', issue: handIssue({ issueType: 'useful_life_threshold', title: 'Lives', affectedRowIds: [id(s, 'Computers', 2)] }), fix: fixFor('keep_useful_lives') }),
    effect: (_b, a) => rowAt(a, 'Computers', 2).reviewedForExport,
    expected: true,
    acknowledgement: 'Kept these useful lives as calculated (accepted advisory warning; rows remain export eligible)',
    message: 'Lives: accepted. These rows remain export eligible.',
  },
  {
    name: 'financial basis, acknowledging the integrity issue on the same rows',
    act: (s) => {
      const i = issueOf(s, 'financial_reconciliation');
      return { type: 'apply_fix', issue: i, fix: { ...fixOf(i, 'apply_financial_basis', 'cost_and_acc_dep'), resultHint: undefined } };
    },
    effect: (b, a) => [
      rowAt(a, 'Computers', 6).values.carryingAmount,
      a.acknowledgements.map((x) => x.issueId).sort(),
      issueOf(b, 'financial_integrity').affectedRowIds,
      a.financialBasisDecisions,
    ],
    expected: [-100, ['Computers-financial-reconciliation', 'Computers-zero-cost'], ['Computers_6'], [{ issueId: 'Computers-financial-reconciliation', rowIds: ['Computers_6'], basis: 'cost_and_acc_dep' }]],
    acknowledgement: 'Use cost and accumulated depreciation (derive carrying value)',
    message: 'Computers - Book value does not reconcile: financial basis applied. Rows remain export eligible.',
  },
  {
    name: 'adjacent label as description',
    act: (s) => {
      const r = rowAt(s, 'Computers', 2);
      r.values.description = '';
      r.adjacentLabel = 'Boardroom laptop';
      return { type: 'apply_fix', issue: handIssue({ issueType: 'missing_description', title: 'No names', affectedRowIds: [r.id, id(s, 'Computers', 3)] }), fix: fixFor('use_adjacent_label_as_description') };
    },
    effect: (_b, a) => [rowAt(a, 'Computers', 2).values.description, rowAt(a, 'Computers', 3).values.description],
    expected: ['Boardroom laptop', 'HP printer'],
    acknowledgement: 'Used the name written above each row as the description',
    message: 'No names: descriptions taken from the line above.',
  },
  {
    name: 'reference as description',
    act: (s) => ({ type: 'apply_fix', issue: handIssue({ issueType: 'description_quality', title: 'Vague', affectedRowIds: [id(s, 'Computers', 2)] }), fix: fixFor('use_reference_as_description') }),
    effect: (_b, a) => [rowAt(a, 'Computers', 2).values.description, rowAt(a, 'Computers', 2).assetDescription],
    expected: ['C1', 'C1'],
    acknowledgement: 'Used asset reference/code as the description (accepted advisory warning)',
    message: 'Vague: descriptions replaced with asset reference/code where available.',
  },
  {
    name: 'exclude (no row marked reviewed)',
    act: (s) => ({ type: 'apply_fix', issue: handIssue({ issueType: 'missing_cost', title: 'Out', affectedRowIds: [id(s, 'Computers', 2)] }), fix: fixFor('exclude_rows') }),
    effect: (_b, a) => [rowAt(a, 'Computers', 2).status, rowAt(a, 'Computers', 2).reviewedForExport],
    expected: ['excluded', false],
    acknowledgement: 'Excluded these rows from active import',
    message: 'Out: rows excluded from active import.',
  },
  {
    name: 'keep source class',
    act: (s) => {
      const r = rowAt(s, 'Computers', 2);
      Object.assign(r, { sourceSheetClass: 'Computer', suggestedClass: 'Office equipment' });
      return { type: 'apply_fix', issue: handIssue({ issueType: 'class_conflict', title: 'Conflict', affectedRowIds: [r.id, id(s, 'Computers', 3)] }), fix: fixFor('keep_source_class') };
    },
    effect: (_b, a) => [rowAt(a, 'Computers', 2).suggestedClass, rowAt(a, 'Computers', 3).suggestedClass, a.rowClassDecisions.map((d) => d.scope)],
    expected: ['Computer', 'Computer', ['bulk', 'bulk']],
    acknowledgement: 'Kept source class (Computer)',
    message: 'Conflict: 2 rows assigned to Computer and recorded in Decisions.',
  },
  {
    name: 'suggested class',
    act: (s) => {
      const r = rowAt(s, 'Computers', 2);
      Object.assign(r, { sourceSheetClass: 'Computer', suggestedClass: 'Office equipment' });
      return { type: 'apply_fix', issue: handIssue({ issueType: 'class_conflict', title: 'Conflict', affectedRowIds: [r.id] }), fix: fixFor('use_suggested_class') };
    },
    effect: (_b, a) => [rowAt(a, 'Computers', 2).suggestedClass, rowAt(a, 'Computers', 2).status],
    expected: ['Office equipment', 'ready'],
    acknowledgement: 'Used Ledvik suggested class (Office equipment)',
    message: 'Conflict: 1 row assigned to Office equipment and recorded in Decisions.',
  },
  {
    name: 'ignore all',
    act: () => ({ type: 'ignore_all', issues: [handIssue({ id: 'a', issueType: 'ignored_columns', title: 'A', affectedRowIds: [] }), handIssue({ id: 'b', issueType: 'split_asset_candidate', title: 'B', affectedRowIds: [] })] }),
    effect: (_b, a) => a.acknowledgements,
    expected: [
      { issueId: 'a', decision: 'Ignored low/info Smart Import issue group after review (no rows changed, deleted, or merged): A' },
      { issueId: 'b', decision: 'Ignored low/info Smart Import issue group after review (no rows changed, deleted, or merged): B' },
    ],
    acknowledgement: 'Ignored low/info Smart Import issue group after review (no rows changed, deleted, or merged): A',
    message: 'Ignored 2 low/info issue groups. No rows were changed, deleted, merged, or excluded — the decision is recorded for the audit trail.',
  },
  {
    name: 'ignore one card',
    act: () => ({ type: 'ignore_issue', issue: handIssue({ id: 'a', issueType: 'ignored_columns', title: 'A', affectedRowIds: [] }) }),
    effect: (_b, a) => a.acknowledgements,
    expected: [{ issueId: 'a', decision: 'Ignored low/info issue group: A' }],
    acknowledgement: 'Ignored low/info issue group: A',
    message: 'A: ignored. No rows were changed, deleted, merged, or excluded.',
  },
  {
    name: 'accept all',
    act: (s) => ({
      type: 'accept_all_warnings',
      issues: [
        handIssue({ id: 'dup', issueType: 'duplicate_asset', title: 'Dup', affectedRowIds: [id(s, 'Computers', 2)] }),
        handIssue({ id: 'warn', issueType: 'class_conflict', title: 'Warn', affectedRowIds: [], suggestedFixes: [fixFor('accept_warning')] }),
        handIssue({ id: 'done', issueType: 'class_conflict', title: 'Done', affectedRowIds: [], acknowledged: true, suggestedFixes: [fixFor('accept_warning')] }),
        handIssue({ id: 'other', issueType: 'ignored_columns', title: 'Other', affectedRowIds: [], suggestedFixes: [fixFor('review_rows')] }),
      ],
    }),
    effect: (_b, a) => a.acknowledgements,
    expected: [
      { issueId: 'dup', decision: 'Accepted warning — kept as the legacy register states: Dup' },
      { issueId: 'warn', decision: 'Accepted warning — kept as the legacy register states: Warn' },
    ],
    acknowledgement: undefined,
    message: 'Accepted 2 warning groups — values stay exactly as the register states. Each acknowledgement is recorded for the audit trail.',
  },
  {
    name: 'pair status',
    act: () => ({ type: 'set_pair_status', issue: handIssue({ issueType: 'possible_disposals', title: 'Pairs', affectedRowIds: [] }), pairId: 'p1', status: 'confirmed_disposal' }),
    effect: (_b, a) => a.disposalOverrides,
    expected: [{ pairId: 'p1', status: 'confirmed_disposal' }],
    acknowledgement: undefined,
    message: 'Pairs: pair marked as confirmed disposal.',
  },
  {
    name: 'source class mapped',
    act: (s) => {
      for (const n of [2, 3]) Object.assign(rowAt(s, 'Computers', n), { sourceClassLabel: 'IT', suggestedClass: undefined, detectedClass: undefined, status: 'unclassified' });
      return { type: 'source_class', sheetName: 'Computers', label: 'IT', action: 'map_to_existing', targetClass: 'Computer' };
    },
    effect: (_b, a) => [a.sourceClassDecisions, [2, 3].map((n) => [rowAt(a, 'Computers', n).suggestedClass, rowAt(a, 'Computers', n).status])],
    expected: [[{ sourceSheet: 'Computers', sourceClassLabel: 'IT', action: 'map_to_existing', targetClass: 'Computer' }], [['Computer', 'ready'], ['Computer', 'ready']]],
    acknowledgement: undefined,
    message: 'IT class decision applied.',
  },
  {
    name: 'source class excluded',
    act: (s) => {
      Object.assign(rowAt(s, 'Computers', 2), { sourceClassLabel: 'IT', suggestedClass: undefined, status: 'unclassified' });
      return { type: 'source_class', sheetName: 'Computers', label: 'IT', action: 'exclude_rows' };
    },
    effect: (_b, a) => [rowAt(a, 'Computers', 2).status, rowAt(a, 'Computers', 2).excludedReason],
    expected: ['excluded', 'Source class "IT" excluded by class decision.'],
    acknowledgement: undefined,
    message: 'IT rows excluded from Smart Import.',
  },
  {
    name: 'sheet class excluded',
    act: () => ({ type: 'sheet_class', sheetName: 'Vehicles', action: 'exclude_sheet' }),
    effect: (_b, a) => [a.sheetReviews.find((r) => r.sheetName === 'Vehicles')!.action, a.rows.filter((r) => r.sourceSheet === 'Vehicles').map((r) => r.status)],
    expected: ['exclude', ['excluded', 'excluded']],
    acknowledgement: undefined,
    message: 'Vehicles excluded from Smart Import.',
  },
  {
    name: 'tabs mirrored',
    act: () => ({ type: 'mirror_sheet_classes' }),
    effect: (_b, a) => a.sheetClassDecisions.map((d) => [d.sheetName, d.action, d.customClassName]),
    expected: [['Computers', 'create_custom', 'Computers'], ['Vehicles', 'create_custom', 'Vehicles']],
    acknowledgement: undefined,
    message: 'Source classes mirrored — every sheet keeps its own tab name as its class.',
  },
  {
    name: 'suspicious lives converted by the rate reading, that class only',
    act: (s) => {
      rowAt(s, 'Vehicles', 2).values.usefulLife = 20;
      rowAt(s, 'Computers', 2).values.usefulLife = 20;
      return { type: 'convert_suspicious_lives', issue: handIssue({ issueType: 'suspicious_useful_life', title: 'Computer: check the useful life unit', affectedRowIds: [id(s, 'Computers', 2), id(s, 'Vehicles', 2)] }), reading: 'rate' };
    },
    effect: (_b, a) => [rowAt(a, 'Computers', 2).values.usefulLife, rowAt(a, 'Vehicles', 2).values.usefulLife],
    expected: [5, 20],
    acknowledgement: 'Converted 1 Computer rate-like value to useful life (100 / rate)',
    message: 'Computer: check the useful life unit: converted 1 Computer value to useful life years. Other classes were not changed.',
  },
];

describe('decision handlers', () => {
  it.each(rows.map((r) => [r.name, r] as const))('%s', async (_name, row) => {
    const before = await stateOf({ Computers: computers, Vehicles: vehicles });
    const action = row.act(before);
    const snapshot = JSON.stringify(before);
    const result = applyDecision(before, action);
    expect(JSON.stringify(before)).toBe(snapshot);
    expect(row.effect(before, result.state)).toEqual(row.expected);
    expect(result.acknowledgement).toBe(row.acknowledgement);
    expect(result.message).toBe(row.message);
  });

  it.each([
    ['a reason group\'s "Mark reviewed" leaves the row table as it is', false, undefined],
    ['a pair\'s "Mark reviewed and view rows" shows the two rows', true, ['Computers', 'Vehicles']],
  ] as const)('%s', async (_name, viewRows, shown) => {
    const state = await stateOf({ Computers: computers, Vehicles: vehicles });
    const pair = [id(state, 'Computers', 2), id(state, 'Vehicles', 2)];
    for (const r of state.rows) r.reviewedForExport = false;
    const result = applyDecision(state, { type: 'mark_rows_reviewed', rowIds: pair, ...(viewRows ? { viewRows } : {}) });
    expect(result.state.rows.filter((r) => r.reviewedForExport).map((r) => r.id)).toEqual(pair);
    expect(result.message).toBe('2 rows marked reviewed. No figure was changed.');
    expect(result.showRows?.map((rowId) => result.state.rows.find((r) => r.id === rowId)!.sourceSheet)).toEqual(shown);
  });

  it('a sheet field mapping names the column and the rows rechecked', async () => {
    const assets: Grid = [
      ['Asset code', 'Description', 'Purchase date', 'Replacement', 'Cost', 'Acc dep', 'Useful life'],
      ...Array.from({ length: 12 }, (_, i) => [`A${i + 1}`, `Desk ${i + 1}`, '2020-01-01', '2000', '1500', '500', '10']),
    ];
    const state = await stateOf({ Assets: assets });
    const issue = handIssue({ issueType: 'ambiguous_cost_column', title: 'Cost?', sheetName: 'Assets', affectedRowIds: [] });
    const result = applyDecision(state, { type: 'apply_fix', issue, fix: fixFor('set_sheet_field_mapping', { sheetName: 'Assets', field: 'cost', columnIndex: 3 }) });
    expect(result.message).toBe('Column 4 (D) is now used as cost for Assets. Ledvik rechecked 12 rows.');
    expect(result.state.columnOverrides).toEqual([{ sheetName: 'Assets', field: 'cost', columnIndex: 3 }]);
    expect(result.state.rows.map((r) => r.values.cost)).toEqual(Array(12).fill(2000));
  });

  it('"Convert all dep rates to useful life" removes those cards', async () => {
    const state = await stateOf({ Computers: computers, Office: computers.map((r, i) => (i === 0 ? r : [`O${i}`, ...r.slice(1)])) });
    const views = deriveViews(state, { reviewMode: 'comprehensive' });
    const terms = views.issues.filter((i) => i.issueType === 'depreciation_terms');
    expect(terms.map((i) => i.sheetName)).toEqual(['Computers', 'Office']);
    const result = applyDecision(state, { type: 'convert_all_rates', issues: views.issues });
    expect(result.message).toBe('Converted depreciation rate to useful life on 2 sheets.');
    expect(deriveViews(result.state, { reviewMode: 'comprehensive' }).issues.filter((i) => i.issueType === 'depreciation_terms')).toEqual([]);
  });
});
