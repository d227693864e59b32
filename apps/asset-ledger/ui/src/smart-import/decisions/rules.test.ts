import { describe, expect, it } from 'vitest';
import { applyDecision, needsBlankResidualTick } from './handlers';
import type { ReviewState } from './state';
import { deriveViews } from './views';
import { rowAt, stateOf } from './decisions.fixtures';

const lifeHeader = ['Asset code', 'Description', 'Purchase date', 'Cost', 'Acc dep', 'Book value', 'Useful life'];
const rateHeader = ['Asset code', 'Description', 'Purchase date', 'Cost', 'Acc dep', 'Book value', 'Dep rate'];
const views = (s: ReviewState) => deriveViews(s, { reviewMode: 'comprehensive' });
const written = (s: ReviewState) => [...views(s).plan.written.keys()];

describe('decision rules', () => {
  it('excluding then including a sheet brings its rows back with the decisions taken meanwhile', async () => {
    const state = await stateOf({
      Computers: [rateHeader, ['C1', 'Dell laptop', '2021-03-01', '15000', '6000', '9000', '20%'], ['C2', 'HP laptop', '2021-03-01', '9000', '3000', '6000', '33.33%']],
      Vehicles: [lifeHeader, ['V1', 'Toyota Hilux', '2020-06-01', '300000', '60000', '240000', '5']],
    });
    const out = applyDecision(state, { type: 'set_sheet_included', sheetName: 'Computers', included: false }).state;
    expect(out.rows.map((r) => r.sourceSheet)).toEqual(['Vehicles']);
    expect(out.sheetReviews.find((r) => r.sheetName === 'Computers')!.action).toBe('exclude');
    const meanwhile = applyDecision(out, { type: 'set_depreciation_treatment', sheetName: 'Computers', treatment: 'convert_rate_to_life', columnIndex: null }).state;
    const back = applyDecision(meanwhile, { type: 'set_sheet_included', sheetName: 'Computers', included: true }).state;
    expect(back.rows.map((r) => [r.sourceSheet, r.values.usefulLife, r.status, r.reviewedForExport])).toEqual([
      ['Computers', 5, 'ready', true],
      ['Computers', 3, 'ready', true],
      ['Vehicles', 5, 'ready', true],
    ]);
    expect(views(back).issues.filter((i) => i.issueType === 'depreciation_terms')).toEqual([]);
  });

  it.each([
    ['with nothing else holding a row, both rows reach the template', '2021-03-01', ['Computers_2', 'Computers_3'], []],
    ['a row held by another reason stays in the must-fix rows', '', ['Computers_2'], ['Computers_3']],
  ])('an acknowledged duplicate: %s', async (_name, secondDate, writtenAfter, heldAfter) => {
    const state = await stateOf({
      Computers: [lifeHeader, ['D1', 'Dell Latitude laptop', '2021-03-01', '15000', '6000', '9000', '5'], ['D1', 'Dell Latitude laptop', secondDate, '15000', '6000', '9000', '5']],
    });
    const before = views(state);
    const dup = before.issues.find((i) => i.issueType === 'duplicate_asset')!;
    expect(dup.affectedRowIds).toEqual(['Computers_2', 'Computers_3']);
    expect(written(state)).toEqual([]);
    const after = applyDecision(state, { type: 'acknowledge', issue: dup, decision: 'Kept as separate assets after duplicate/split review', message: 'ok' }).state;
    const v = views(after);
    expect(v.bands.check.map((i) => i.id)).toContain(dup.id);
    expect(v.bands.mustFix.map((i) => i.id)).not.toContain(dup.id);
    expect(written(after)).toEqual(writtenAfter);
    expect(v.bands.mustFixRows.flatMap((g) => g.rowIds)).toEqual(heldAfter);
  });

  it.each([
    ['one confirmed row records scope row', 1, ['row'], 'Row assigned to Computer and recorded in Decisions.'],
    ['two at once record scope bulk', 2, ['bulk', 'bulk'], '2 rows assigned and recorded separately in Decisions.'],
  ])('%s', async (_name, n, scopes, message) => {
    const state = await stateOf({ Stuff: [lifeHeader, ['S1', 'Widget', '2021-03-01', '1500', '600', '900', '5'], ['S2', 'Gadget', '2021-03-01', '1500', '600', '900', '5']] });
    expect(state.rows.map((r) => r.status)).toEqual(['unclassified', 'unclassified']);
    const choices = state.rows.slice(0, n).map((r) => ({ rowId: r.id, className: 'Computer' }));
    const result = applyDecision(state, { type: 'confirm_row_classes', choices });
    expect(result.state.rowClassDecisions.map((d) => d.scope)).toEqual(scopes);
    expect(result.state.rows.slice(0, n).map((r) => [r.suggestedClass, r.status, r.reviewedForExport])).toEqual(Array(n).fill(['Computer', 'ready', true]));
    expect(result.message).toBe(message);
  });

  it('a useful-life column of dates leaves the values as they are and adds its rejection text', async () => {
    const state = await stateOf({ Computers: [lifeHeader, ['C1', 'Dell laptop', '2021-03-01', '15000', '6000', '9000', '5']] });
    const result = applyDecision(state, { type: 'set_column_override', sheetName: 'Computers', field: 'usefulLife', columnIndex: 2 });
    const r = rowAt(result.state, 'Computers', 2);
    expect([r.values.usefulLife, r.values.purchaseDate]).toEqual([5, '2021-03-01']);
    expect(r.mappingWarnings).toEqual(['This column contains dates. Dates can never be used as a useful life or depreciation rate.']);
    expect(r.status).toBe('needs_review');
  });

  it.each([
    ['without the tick the blanks stay blank', false, [undefined, 50], 'Assigned to Other PPE (bulk class confirmation)'],
    ['with the tick the blanks become 0', true, [0, 50], 'Assigned to Other PPE; confirmed blank residual values as R0; no automatic tax allowance'],
  ])('Other PPE with blank residuals: %s', async (_name, tick, residuals, decision) => {
    const header = [...lifeHeader, 'Residual'];
    const state = await stateOf({ Stuff: [header, ['S1', 'Widget', '2021-03-01', '1500', '600', '900', '5', ''], ['S2', 'Gadget', '2021-03-01', '1500', '600', '900', '5', '50']] });
    const issue = views(state).issues.find((i) => i.issueType === 'sheet_class_decision')!;
    expect(needsBlankResidualTick(state.rows, 'Other PPE')).toBe(true);
    expect(needsBlankResidualTick(state.rows.slice(1), 'Other PPE')).toBe(false);
    expect(needsBlankResidualTick(state.rows, 'Computer')).toBe(false);
    const result = applyDecision(state, { type: 'assign_class', issue, rowIds: issue.affectedRowIds, className: 'Other PPE', choice: 'standard', confirmBlankResiduals: tick });
    expect(result.state.rows.map((r) => r.values.residualValue)).toEqual(residuals);
    expect(result.acknowledgement).toBe(decision);
    expect(result.state.rows.map((r) => r.suggestedClass)).toEqual(['Other PPE', 'Other PPE']);
  });

  it('a lease term lands only on Leasehold Improvements rows; every named row is marked reviewed', async () => {
    const state = await stateOf({ Assets: [[...lifeHeader, 'Class'], ['L1', 'Shopfitting', '2021-03-01', '15000', '6000', '9000', '5', 'Leasehold improvements'], ['C1', 'Dell laptop', '2021-03-01', '15000', '6000', '9000', '5', 'Computers']] });
    const marked = { ...state, rows: state.rows.map((r) => ({ ...r, reviewedForExport: false })) };
    const result = applyDecision(marked, { type: 'set_lease_term', rowIds: marked.rows.map((r) => r.id), years: 3 });
    expect(result.state.rows.map((r) => [r.suggestedClass, r.values.leaseTermYears, r.values.smartRedederDecision, r.reviewedForExport])).toEqual([
      ['Leasehold Improvements', 3, 'reviewed_lease_term_years:3', true],
      ['Computer', undefined, undefined, true],
    ]);
    expect(result.message).toBe('Lease term of 3 years applied to 2 rows. Source amounts are unchanged.');
  });
});
