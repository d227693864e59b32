import { describe, expect, it } from 'vitest';
import { stateOf } from '../decisions/decisions.fixtures';
import { forgottenDecisions } from '../memory/entry';
import { rememberedOf } from './memory';

const grid = [
  ['Code', 'Description', 'Purchase date', 'Cost', 'Useful life (years)'],
  ['C-1', 'Laptop', '2023-01-01', '1000', '3'],
];

describe('the decisions a review remembers', () => {
  it('keeps the excluded sheets, take-on date, treatments, completions, bases and column choices', async () => {
    const state = await stateOf({ Computers: grid, Notes: [['Just a note']] });
    const taken = {
      ...state,
      sheetReviews: state.sheetReviews.map((r) => (r.sheetName === 'Notes' ? { ...r, action: 'exclude' as const } : r)),
      depreciationTreatments: [{ sheetName: 'Computers', treatment: 'convert_rate_to_life' as const, columnIndex: 4 }, { sheetName: 'Other', treatment: 'leave_blank' as const, columnIndex: null }],
      completionDecisions: [{ rowId: 'r1', action: 'mark_depreciation_complete' as const }],
      financialBasisDecisions: [{ issueId: 'i1', rowIds: ['r1'], basis: 'cost_and_acc_dep' as const }],
      columnOverrides: [{ sheetName: 'Computers', field: 'cost' as const, columnIndex: 3 }],
    };
    const remembered = rememberedOf(taken);
    expect(remembered).toMatchObject({
      excludedSheets: ['Notes'],
      confirmedTakeOnDate: '2024-02-29',
      depreciationTreatmentOverrides: [{ sheetName: 'Computers', treatment: 'convert_rate_to_life', columnIndex: 4 }, { sheetName: 'Other', treatment: 'leave_blank' }],
      depreciationCompletionDecisions: [{ rowId: 'r1', action: 'mark_depreciation_complete' }],
      financialBasisDecisions: [{ issueId: 'i1', rowIds: ['r1'], basis: 'cost_and_acc_dep' }],
      sheetMappingOverrides: [{ sheetName: 'Computers', field: 'cost', columnIndex: 3 }],
    });
    expect(remembered.depreciationTreatmentOverrides[1]).not.toHaveProperty('columnIndex');
    // Against a fresh review of the same workbook, each of them is named as not taken now.
    expect(forgottenDecisions(remembered, rememberedOf(state))).toEqual([
      '2 depreciation treatments set last time',
      '1 depreciation-completion decision taken last time',
      '1 financial-basis decision taken last time',
      '1 column mapping corrected last time',
    ]);
  });
});
