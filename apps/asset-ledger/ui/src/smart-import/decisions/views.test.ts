import { describe, expect, it } from 'vitest';
import type { IssueGroup } from '../issues/model';
import { applyDecision } from './handlers';
import { deriveViews, rememberedDecisionsOf, sourceLabelIssue } from './views';
import { stateOf, type Grid } from './decisions.fixtures';

const rateHeader = ['Asset code', 'Description', 'Purchase date', 'Cost', 'Acc dep', 'Book value', 'Dep rate'];
const computers: Grid = [rateHeader, ['C1', 'Dell laptop', '2021-03-01', '15000', '6000', '9000', '20%'], ['C2', 'HP laptop', '2021-03-01', '9000', '3000', '6000', '20%']];

describe('views rebuilt after a decision', () => {
  it('a blocking decision taken: counts, checklist and download follow', async () => {
    const state = await stateOf({ Computers: computers });
    const before = deriveViews(state);
    expect([before.unresolvedBlockingDecisions, before.downloadAllowed, before.summary.rowsReadyForNormalImport, before.checklist[1].title]).toEqual([1, false, 0, 'Decide the blockers — 1 item']);
    expect(before.decisions).toEqual({ resolved: 0, total: 1 });
    const terms = before.issues.find((i) => i.issueType === 'depreciation_terms')!;
    const after = deriveViews(applyDecision(state, { type: 'apply_fix', issue: terms, fix: terms.suggestedFixes[0]! }).state);
    expect([after.unresolvedBlockingDecisions, after.downloadAllowed, after.summary.rowsReadyForNormalImport, after.checklist[1].title]).toEqual([0, true, 2, 'Decide the blockers — none outstanding']);
    expect(after.issues.map((i) => i.issueType)).not.toContain('depreciation_terms');
  });

  it.each([
    ['keeps the rows still covered by an unacknowledged issue', ['Computers_2', 'Computers_9'], ['Computers_2']],
    ['clears itself when none is left', ['Computers_9'], undefined],
  ])('the issue focus %s', async (_name, focus, kept) => {
    const state = { ...(await stateOf({ Computers: computers })), issueFocus: focus };
    expect(deriveViews(state).issueFocus).toEqual(kept);
  });

  it('the memory keeps the decisions of the review', async () => {
    const state = await stateOf({ Computers: computers, Spare: computers });
    let s = applyDecision(state, { type: 'set_sheet_included', sheetName: 'Spare', included: false }).state;
    s = applyDecision(s, { type: 'set_depreciation_treatment', sheetName: 'Computers', treatment: 'convert_rate_to_life', columnIndex: null }).state;
    s = applyDecision(s, { type: 'set_column_override', sheetName: 'Computers', field: 'cost', columnIndex: 3 }).state;
    expect(rememberedDecisionsOf(s)).toEqual({
      excludedSheets: ['Spare'],
      confirmedTakeOnDate: '2024-02-29',
      sheetClassDecisions: [],
      sourceClassDecisions: [],
      depreciationTreatmentOverrides: [{ sheetName: 'Computers', treatment: 'convert_rate_to_life' }],
      depreciationCompletionDecisions: [],
      financialBasisDecisions: [],
      sheetMappingOverrides: [{ sheetName: 'Computers', field: 'cost', columnIndex: 3 }],
    });
  });

  it('"Review individual rows" of a source label opens the shared unclassified issue narrowed to the label', () => {
    const unclassified = { id: 'u', issueType: 'unclassified_rows', title: 'Unclassified', affectedRowIds: ['a', 'b', 'c'], affectedRowCount: 3 } as IssueGroup;
    const other = { id: 'o', issueType: 'missing_cost', title: 'Cost', affectedRowIds: ['b'], affectedRowCount: 1 } as IssueGroup;
    const group = { sheetName: 'Register', label: 'TOOLS', rowIds: ['b', 'c'], decided: false };
    expect(sourceLabelIssue([other, unclassified], group)).toEqual({ ...unclassified, sheetName: 'Register', affectedRowIds: ['b', 'c'], affectedRowCount: 2, title: 'TOOLS — assign a Ledvik class' });
    expect(sourceLabelIssue([other], group)).toBeUndefined();
  });

  it.each([
    ['a valid date', '2024-03-31', '2024-03-31', true],
    ['an impossible date', '2024-02-30', undefined, false],
    ['none (change the date)', undefined, undefined, false],
  ])('the take-on date: %s', async (_name, date, kept, allowed) => {
    const state = await stateOf({ Computers: [['Asset code', 'Description', 'Purchase date', 'Cost', 'Acc dep', 'Book value', 'Useful life'], ['C1', 'Dell laptop', '2021-03-01', '15000', '6000', '9000', '5']] });
    const next = applyDecision(state, { type: 'confirm_take_on_date', ...(date ? { date } : {}) }).state;
    expect(next.confirmedTakeOnDate).toBe(kept);
    expect(deriveViews(next).downloadAllowed).toBe(allowed);
  });
});
