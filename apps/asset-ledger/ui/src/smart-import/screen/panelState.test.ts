import { describe, expect, it } from 'vitest';
import type { ColumnCandidate } from '../columns';
import type { DisposalPairView } from '../disposals';
import type { IssueGroup } from '../issues/model';
import type { ScanRow } from '../scan';
import { issueLifeEvidence, issueSubtitle } from '../cards';
import { stateOf } from '../decisions/decisions.fixtures';
import { deriveViews } from '../decisions/views';
import {
  applyButton,
  applyClassEnabled,
  chooseField,
  completionLine,
  confirmAllEnabled,
  convertOutcome,
  filterButtons,
  leaveAllUnresolvedEnabled,
  lifeEvidenceLines,
  sideColumn,
  whyFlagged,
  markCompleteEnabled,
  noPairsText,
  openPanel,
  panelFor,
  residualTickRequired,
  shownRows,
  toggleCompletion,
  visiblePairs,
  withCandidateColumn,
} from './panelState';

const row = (id: string, over: Partial<ScanRow> = {}, values: ScanRow['values'] = {}): ScanRow => ({
  id,
  sourceWorkbook: 'r.xlsx',
  sourceSheet: 'Assets',
  sourceRow: 2,
  rawRow: {},
  rowType: 'asset',
  values: { cost: 100, residualValue: 0, ...values },
  assetDescription: id,
  detectionSource: 'sheet_name',
  confidence: 'high',
  status: 'ready',
  needsReview: false,
  reviewReason: '',
  mappingWarnings: [],
  ...over,
});

const issue = (id: string, issueType: string, rows: string[], over: Partial<IssueGroup> = {}): IssueGroup => ({
  id,
  issueType,
  severity: 'medium',
  issueLevel: 'advisory',
  title: id,
  description: '',
  sheetName: 'Assets',
  affectedRowIds: rows,
  affectedRowCount: rows.length,
  suggestedFixes: [],
  ...over,
});

const candidate = (columnIndex: number, over: Partial<ColumnCandidate> = {}): ColumnCandidate => ({
  columnIndex,
  columnNumber: columnIndex + 1,
  excelColumn: 'A',
  header: `H${columnIndex}`,
  sampleValues: [],
  dataShape: 'mostly_numeric',
  inferredField: 'unknown',
  isCurrentMapping: false,
  isRecommended: false,
  recommendationScore: 0,
  hardRejectedForDepreciationTerms: false,
  ...over,
});

const pair = (pairId: string, status: DisposalPairView['status']): DisposalPairView =>
  ({ pairId, status, netCostEffect: 0, confidence: 'high', matchReasons: [] }) as unknown as DisposalPairView;

describe('the issue review panel state', () => {
  const rows = [row('a', { suggestedClass: 'Computer equipment' }), row('b', { status: 'unclassified' }), row('c', { status: 'unclassified' })];

  it('starts afresh when another issue is opened: field, column, classes, tick, filter and selection', () => {
    const first = issue('terms', 'depreciation_terms', ['a', 'b'], { currentMapping: { field: 'usefulLife', columnIndex: 4, label: 'Column 5 (E)' } });
    let state = openPanel(first, rows);
    state = { ...state, column: 7, mappingOpen: true, bulkClass: 'Other PPE', residualTick: true, disposalFilter: 'all', rowClasses: { a: 'Land' } };
    expect(panelFor(state, first, rows)).toBe(state);
    const other = issue('done', 'depreciation_completion', ['a', 'c'], { sheetName: 'Other' });
    const fresh = panelFor(state, other, rows);
    expect(fresh).toEqual({
      issueId: 'done',
      field: 'cost',
      column: null,
      mappingOpen: false,
      bulkClass: '',
      residualTick: false,
      rowClasses: { a: 'Computer equipment', c: '' },
      disposalFilter: 'needs_review',
      completionSelection: ['a', 'c'],
    });
    expect(openPanel(first, rows).field).toBe('usefulLife');
    expect(openPanel(first, rows).column).toBe(4);
  });

  it('opens a completion issue with every row ticked; with none ticked the mark button is disabled', () => {
    const done = issue('done', 'depreciation_completion', ['a', 'b']);
    let state = openPanel(done, rows);
    expect([completionLine(state, done), markCompleteEnabled(state)]).toEqual(['2 of 2 selected', true]);
    state = toggleCompletion(toggleCompletion(state, 'a'), 'b');
    expect([completionLine(state, done), markCompleteEnabled(state)]).toEqual(['0 of 2 selected', false]);
    expect(toggleCompletion(state, 'b').completionSelection).toEqual(['b']);
  });

  it.each([
    ['0.2', 'Convert outcome: 20% becomes 5 years (100 ÷ 20).'],
    ['15', 'Convert outcome: 15% becomes 6.67 years (100 ÷ 15).'],
    ['12,5%', 'Convert outcome: 12.5% becomes 8 years (100 ÷ 12.5).'],
    ['1', 'Convert outcome: 100% becomes 1 years (100 ÷ 100).'],
    ['', 'Convert outcome: each source rate becomes useful-life years using 100 ÷ rate.'],
    ['n/a', 'Convert outcome: each source rate becomes useful-life years using 100 ÷ rate.'],
    ['0', 'Convert outcome: each source rate becomes useful-life years using 100 ÷ rate.'],
  ])('shows the rate %s converted as "%s"', (value, text) => {
    expect(convertOutcome(value)).toBe(text);
  });

  it('disables apply on a depreciation-terms issue when the chosen column reads as a rate, and names the column otherwise', () => {
    const terms = issue('terms', 'depreciation_terms', ['a']);
    const candidates = [candidate(3, { inferredField: 'depreciationRate' }), candidate(5, { inferredField: 'usefulLife' }), candidate(6, { hardRejectedForDepreciationTerms: true })];
    const state = openPanel(terms, rows);
    expect(withCandidateColumn(state, candidates).column).toBeNull();
    expect(applyButton(terms, state, candidates)).toEqual({ label: 'Leave useful life blank for now', enabled: false });
    expect(applyButton(terms, { ...state, column: 3 }, candidates)).toEqual({ label: 'Column 4 (D) reads as a depreciation rate — choose an action below', enabled: false });
    expect(applyButton(terms, { ...state, column: 5 }, candidates)).toEqual({ label: 'Use Column 6 (F) as Useful life / depreciation term for Assets', enabled: true });
    expect(applyButton(terms, { ...state, column: 6 }, candidates).enabled).toBe(false);
    const cost = issue('cost', 'missing_cost', ['a'], { sheetName: undefined });
    const costState = withCandidateColumn(openPanel(cost, rows), [candidate(2), candidate(4, { isRecommended: true })]);
    expect(costState.column).toBe(4);
    expect(applyButton(cost, costState, [candidate(4)])).toEqual({ label: 'Use Column 5 (E) as Cost at import date for this sheet', enabled: false });
    expect(chooseField({ ...costState, field: 'description' }, 'assetId').column).toBeNull();
  });

  it('asks the residual tick only for Other PPE over rows with blank residuals, and needs two class choices to confirm all', () => {
    const unclassified = issue('u', 'unclassified_rows', ['a', 'b', 'c']);
    const blank = [row('b', { status: 'unclassified' }, { residualValue: undefined }), row('c', { status: 'unclassified' })];
    expect(shownRows(unclassified, rows).map((r) => r.id)).toEqual(['b', 'c']);
    let state = { ...openPanel(unclassified, blank), bulkClass: 'Other PPE' };
    expect([residualTickRequired('Other PPE', blank), applyClassEnabled(state, blank)]).toEqual([true, false]);
    expect(applyClassEnabled({ ...state, residualTick: true }, blank)).toBe(true);
    expect(residualTickRequired('Computer equipment', blank)).toBe(false);
    expect(applyClassEnabled({ ...state, bulkClass: '' }, blank)).toBe(false);
    expect(confirmAllEnabled(state, blank)).toBe(false);
    state = { ...state, rowClasses: { b: 'Land', c: '' } };
    expect(confirmAllEnabled(state, blank)).toBe(false);
    expect(confirmAllEnabled({ ...state, rowClasses: { b: 'Land', c: 'Buildings' } }, blank)).toBe(true);
  });

  it('shows "No disposal pairs in this view." and disables "Leave all unresolved" with none unreviewed', () => {
    const pairs = [pair('p1', 'confirmed_disposal'), pair('p2', 'unresolved')];
    expect(visiblePairs(pairs, 'needs_review')).toEqual([]);
    expect(noPairsText).toBe('No disposal pairs in this view.');
    expect(leaveAllUnresolvedEnabled(pairs)).toBe(false);
    expect(leaveAllUnresolvedEnabled([...pairs, pair('p3', 'unreviewed')])).toBe(true);
    expect(filterButtons(pairs).map((b) => b.text)).toEqual(['Needs review (0)', 'Confirmed disposals (1)', 'Unresolved (1)', 'Not disposals (0)', 'All pairs (2)']);
  });
});

describe('the issue review panel: side column, flagged groups and life evidence', () => {
  it.each([
    ['a cost mapping on a sheet with a detected class', { field: 'cost', columnIndex: 4, label: 'Column 5' }, 'Computer', { detectedClass: 'Computer', currentMapping: 'Cost at import date: Column 5' }],
    ['a rate column as the depreciation term', { field: 'depreciationRate', columnIndex: 6, label: 'Column 7' }, 'Vehicles', { detectedClass: 'Vehicles', currentMapping: 'Useful life / depreciation term: Column 7' }],
    ['no mapping and no detected class', undefined, undefined, { detectedClass: '-' }],
  ] as const)('side column for %s', (_name, currentMapping, detectedClass, expected) => {
    const i = issue('i', 'missing_cost', [], currentMapping ? { currentMapping } : {});
    expect(sideColumn(i, detectedClass ? { detectedClass } : undefined)).toEqual(expected);
  });

  it.each([
    ['duplicate_asset', true],
    ['split_asset_candidate', true],
    ['missing_cost', false],
    ['description_quality', false],
  ] as const)('"Why this group was flagged" for %s: %s', (issueType, shown) => {
    const lines = whyFlagged(issue('d', issueType, ['a'], { description: 'Two rows share the code C1 and the same cost.' }));
    expect(lines).toEqual(
      shown
        ? [
            'Two rows share the code C1 and the same cost.',
            'The asset reference / code for each row is shown in the table on the right. Duplicate warnings are review-only — Ledvik will not merge or delete these rows automatically.',
          ]
        : undefined,
    );
  });

  const header = ['Asset code', 'Description', 'Purchase date', 'Cost', 'Acc dep', 'Book value', 'Useful life'];

  it('a suspicious life shows its evidence row and its advisory in place of the description', async () => {
    const state = await stateOf({
      Computers: [header, ['C1', 'Dell laptop', '2021-03-01', '15000', '6000', '9000', '20'], ['C2', 'HP laptop', '2021-03-01', '9000', '3000', '6000', '5']],
    });
    const life = deriveViews(state).issues.find((i) => i.issueType === 'suspicious_useful_life')!;
    const lines = lifeEvidenceLines(issueLifeEvidence(life, state.rows, state.sheetMappings));
    expect(lines).toEqual([
      {
        rowId: life.affectedRowIds[0],
        sourceSheetRow: 'Computers / 2',
        asset: 'Dell laptop',
        heading: 'Useful life',
        value: '20',
        unit: 'unknown',
        interpretation: 'Useful life inferred from the mapped depreciation-term column',
        years: '20 years',
        months: '240 months',
        valueKind: 'Direct source value',
        unitSource: 'Unit inferred from column mapping',
        fullyDepreciated: 'No',
        whyFlagged: "Source: 20 in 'Useful life' (unit not confirmed) = 20 years — outside the usual Computer range of 3–5.",
      },
    ]);
    expect(issueSubtitle(life, state.rows, state.sheetMappings)).toBe(lines[0]!.whyFlagged);
  });

  it('several suspicious lives ask to review each row; the table stops at 100 rows; other issues have no evidence', async () => {
    const grid = [header, ...Array.from({ length: 101 }, (_, i) => [`C${i + 1}`, `Laptop ${i + 1}`, '2021-03-01', '15000', '6000', '9000', '25'])];
    const state = await stateOf({ Computers: grid });
    const issues = deriveViews(state, { reviewMode: 'comprehensive' }).issues;
    const life = issues.find((i) => i.issueType === 'suspicious_useful_life')!;
    expect(life.affectedRowIds).toHaveLength(101);
    expect(lifeEvidenceLines(issueLifeEvidence(life, state.rows, state.sheetMappings))).toHaveLength(100);
    expect(issueSubtitle(life, state.rows, state.sheetMappings)).toBe(
      "Review each row's true source value, source column, confirmed unit when known, and calculated useful life below. Ledvik changes nothing unless you choose an action.",
    );
    const other = { ...life, issueType: 'missing_cost', description: 'Cost is blank.' };
    expect([issueLifeEvidence(other, state.rows, state.sheetMappings), issueSubtitle(other, state.rows, state.sheetMappings)]).toEqual([[], 'Cost is blank.']);
  });
});
