import { describe, expect, it } from 'vitest';
import { rowId } from '../comparison/testSources';
import type { ClosingPaper } from '../sections/records';
import { closingBridgeOf, closingState } from '../closing/closingBasis';
import {
  checksConfirmable,
  closingDirty,
  confirmationDateProblem,
  editConfirmation,
  editManualProfit,
  editPortion,
  paperEdit,
  rowPage,
  searchRows,
  selectSuggestedRows,
  sideEdit,
  toggleRow,
} from './closingEdits';
import { pair } from '../closing/testClosing';

const keyed = (closing: ClosingPaper): ClosingPaper => ({ ...closing, confirmationKey: 'key', confirmedBy: 'A. Auditor', confirmedOn: '2024-05-02' });
const sales = rowId('p', 5);
const bank = rowId('p', 2);

describe('edits of the detailed closing-basis review', () => {
  it('withdraws the bridge confirmation on every edit, and the side confirmation unless the edit gives it', () => {
    const { prior, closing } = pair();
    const cases: [string, ClosingPaper, { key: null; by: string; side: boolean }][] = [
      ['paper edit', paperEdit(keyed(closing), { note: 'Seen' }), { key: null, by: '', side: true }],
      ['side edit', sideEdit(keyed(closing), 'prior', prior, { evidence: 'More' }), { key: null, by: '', side: false }],
      ['side confirmation', sideEdit(keyed(closing), 'prior', prior, { confirmed: true }), { key: null, by: '', side: true }],
      ['confirmation field', editConfirmation(keyed(closing), { confirmedOn: '2024-05-03' }), { key: null, by: 'A. Auditor', side: true }],
    ];
    for (const [name, edited, want] of cases) {
      expect([edited.confirmationKey, edited.confirmedBy, edited.priorReview.confirmed], name).toEqual([want.key, want.by, want.side]);
    }
  });

  it('carries every class of a confirmed usable review into a side edit, the edit laid over them', () => {
    const { prior, closing } = pair();
    const edited = toggleRow(closing, 'prior', prior, bank, 'equity', true);
    expect(edited.priorReview.accountClasses).toEqual({
      [rowId('p', 2)]: 'otherEquity',
      [rowId('p', 3)]: 'balanceSheet',
      [rowId('p', 4)]: 'retainedIncome',
      [rowId('p', 5)]: 'incomeStatement',
      [rowId('p', 6)]: 'incomeStatement',
    });
  });

  it('moves a row between the lists, dropping the evidence and portion of the list it left', () => {
    const { prior, closing } = pair();
    const moved = toggleRow(toggleRow(closing, 'prior', prior, sales, 'retained', true), 'prior', prior, sales, 'profit', true);
    expect([moved.priorReview.retainedRowIds.includes(sales), moved.priorReview.profitRowIds.includes(sales)]).toEqual([false, true]);
    expect(moved.priorReview.accountClasses?.[sales]).toBe('incomeStatement');

    const withEvidence = sideEdit(toggleRow(closing, 'prior', prior, bank, 'equity', true), 'prior', prior, { equityEvidence: { [bank]: 'Minute' } });
    const unticked = toggleRow(withEvidence, 'prior', prior, bank, 'equity', false);
    expect([unticked.priorReview.equityEvidence, unticked.priorReview.accountClasses?.[bank]]).toEqual([{}, 'balanceSheet']);
    expect(toggleRow(unticked, 'prior', prior, bank, 'equity', true).priorReview.equityEvidence).toEqual({});

    const portioned = editPortion(closing, 'prior', prior, { id: sales, amount: '-500' }, 'amount', '-200');
    expect(portioned.priorReview.profitPortions).toEqual({ [sales]: { amount: '-200', evidence: '' } });
    expect(toggleRow(portioned, 'prior', prior, sales, 'retained', true).priorReview.profitPortions).toEqual({});
  });

  it('keeps a manual profit once written, its period from the AFS, and closes the checks while it is incomplete', () => {
    const { prior, client, mapping, closing } = pair();
    const ready = editConfirmation(closing, { confirmedBy: 'A. Auditor' });
    expect(checksConfirmable(ready, closingState(prior, client, mapping, ready))).toBe(true);
    const cleared = editManualProfit(editManualProfit(ready, { amount: '5' }), { amount: '' });
    expect(cleared.manualProfit).toEqual({ amount: '', reference: '', period: '2024-02-29' });
    const again = editConfirmation(cleared, { confirmedBy: 'A. Auditor', confirmedOn: '2024-05-02' });
    expect(checksConfirmable(again, closingState(prior, client, mapping, again))).toBe(false);
    const complete = editConfirmation(editManualProfit(again, { amount: '-300', reference: 'Management accounts' }), { confirmedBy: 'A', confirmedOn: '2024-05-02' });
    expect(checksConfirmable(complete, closingState(prior, client, mapping, complete))).toBe(true);
  });

  it('takes only a calendar date as the confirmation date, and names the field and its form otherwise', () => {
    const { prior, client, mapping, closing } = pair();
    const cases: [string, string | null, boolean][] = [
      ['2025-04-15', null, true],
      ['', null, false],
      ['15/04/2025', 'Confirmation date: enter the date as dd/mm/yyyy.', false],
      ['2025-02-30', 'Confirmation date: enter the date as dd/mm/yyyy.', false],
    ];
    for (const [confirmedOn, problem, confirmable] of cases) {
      const working = editConfirmation(closing, { confirmedBy: 'A. Auditor', confirmedOn });
      expect(confirmationDateProblem(working), confirmedOn).toBe(problem);
      expect(checksConfirmable(working, closingState(prior, client, mapping, working)), confirmedOn).toBe(confirmable);
    }
  });

  it('is not dirty for a reordered paper or an empty optional map the stored paper leaves out', () => {
    const { closing } = pair();
    const reordered = Object.fromEntries(Object.entries(closing).reverse()) as unknown as ClosingPaper;
    const emptied = { ...closing, priorReview: { ...closing.priorReview, profitPortions: {}, profitOwnership: [] } };
    expect([closingDirty(reordered, closing), closingDirty(emptied, closing), closingDirty(paperEdit(closing, { note: 'x' }), closing)]).toEqual([false, false, true]);
  });
});

describe('the row search and its pages', () => {
  const rows = [
    { disposition: 'accepted', accountCode: 'A1', description: 'Bank' },
    { disposition: 'excluded', accountCode: 'A2', description: 'Bank heading' },
    { disposition: 'accepted', accountCode: null, description: 'Petty CASH' },
  ];

  it('matches the code and description in lower case among the accepted rows', () => {
    expect(searchRows(rows, 'a1 bank').map((r) => r.description)).toEqual(['Bank']);
    expect(searchRows(rows, 'cash').map((r) => r.description)).toEqual(['Petty CASH']);
    expect(searchRows(rows, 'bank h')).toEqual([]);
  });

  it('pages by fifty, a page past the end showing the last', () => {
    const many = Array.from({ length: 120 }, (_, i) => i);
    const cases: [number, [number, number, number]][] = [
      [0, [1, 50, 0]],
      [1, [51, 100, 1]],
      [2, [101, 120, 2]],
      [7, [101, 120, 2]],
    ];
    for (const [page, [first, last, at]] of cases) {
      const shown = rowPage(many, page);
      expect([shown.first, shown.last, shown.page, shown.pages], `page ${page}`).toEqual([first, last, at, 3]);
    }
    expect(rowPage([], 0)).toMatchObject({ rows: [], pages: 1 });
  });
});

describe('the suggested rows', () => {
  // The file types sales as income and leaves cost of sales untyped; the compare tab saved it as income.
  const { prior: plain, closing } = pair();
  const types = ['Bank', 'Current liabilities', 'Equity', 'Sales', 'Misc'];
  const prior = {
    ...plain,
    headerCells: [{ rowNumber: 1, columnNumber: 4, formatted: 'Type' }],
    rows: plain.rows.map((row, i) => ({ ...row, cells: [{ columnNumber: 4, formatted: types[i] }] })),
  };
  const saved = { [rowId('p', 6)]: 'incomeStatement', [rowId('p', 4)]: 'otherEquity' };
  const withReview = (change: Partial<ClosingPaper['priorReview']>): ClosingPaper => ({
    ...closing,
    priorReview: { ...closing.priorReview, confirmed: false, retainedRowIds: [], profitRowIds: [], accountClasses: saved, ...change },
  });

  it.each([
    ['detailed, unclosed', { representation: 'detail', basis: 'unclosed' }, [sales, rowId('p', 6)]],
    ['detailed, closed', { representation: 'detail', basis: 'closed' }, []],
    ['already transferred', { representation: 'none', basis: 'closed' }, []],
    ['report only', { representation: 'reportOnly', basis: 'unclosed' }, []],
    ['ledger control', { representation: 'ledgerControl', basis: 'unclosed' }, []],
  ] as const)('%s: offers only the profit rows the representation allows', (_name, change, profit) => {
    const edited = selectSuggestedRows(withReview(change), 'prior', prior).priorReview;
    expect(edited.profitRowIds).toEqual(profit);
    const issues = closingBridgeOf(prior, edited, true).issues;
    for (const code of ['PROFIT_REPRESENTATION_CONFLICT', 'CLOSED_SOURCE_HAS_REMAINING_PROFIT']) expect(issues).not.toContain(code);
  });

  it('keeps a saved class over the retained-earnings phrase', () => {
    expect(selectSuggestedRows(withReview({}), 'prior', prior).priorReview.retainedRowIds).toEqual([]);
    const retained = { ...saved, [rowId('p', 4)]: 'retainedIncome', [bank]: 'retainedIncome' };
    const edited = selectSuggestedRows(withReview({ accountClasses: retained }), 'prior', prior).priorReview;
    expect(edited.retainedRowIds).toEqual([bank, rowId('p', 4)]);
    expect(edited.accountClasses?.[sales]).toBe('incomeStatement');
  });
});
