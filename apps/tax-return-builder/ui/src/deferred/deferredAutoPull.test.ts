import { describe, expect, it } from 'vitest';
import { defaultRow } from '../document/defaults';
import type { AdjustmentLine, ScheduleRow } from '../document/document';
import { autoPullScheduleRows } from './deferredAutoPull';

const line = (id: string, description: string, amount: number, key: string, fields: Partial<AdjustmentLine> = {}): AdjustmentLine => ({
  ...defaultRow(description, 'Temporary differences', key),
  id,
  amount,
  ...fields,
});

describe('auto-pulled schedule rows', () => {
  it('a custom leave-pay line adds a liability row for the group', () => {
    const out = autoPullScheduleRows([], [line('a', 'Leave pay', 0, 'leave_pay', { isCustom: true })], []);
    expect(out).toHaveLength(1);
    expect(out![0]).toMatchObject({ description: 'Provision for leave pay', deferredLinkKey: 'leave_pay', inputMode: 'measured', itemKind: 'liability', openingBalance: 0, autoPulled: true });
  });

  it('edits refresh the pulled row and never add a second one', () => {
    const first = [line('a', 'Leave pay previous year', -1000, 'leave_pay'), line('b', 'Leave pay current year', 400, 'leave_pay')];
    const schedule = autoPullScheduleRows([], first, [])!;
    expect(schedule[0]).toMatchObject({ openingCarryingAmount: 1000, openingTaxBase: 0, closingCarryingAmount: 400, closingTaxBase: 0 });
    const second = [first[0]!, { ...first[1]!, amount: 700 }];
    const refreshed = autoPullScheduleRows(first, second, schedule)!;
    expect(refreshed).toHaveLength(1);
    expect(refreshed[0]).toMatchObject({ id: schedule[0]!.id, closingCarryingAmount: 700 });
    expect(autoPullScheduleRows(second, second, refreshed)).toBeUndefined();
  });

  it.each([
    ['a row with the link key', { id: 'x', deferredLinkKey: 'leave_pay' }],
    ['a row whose description classifies to the group', { id: 'x', description: 'Leave pay accrual' }],
    ['a row linked to one of its lines', { id: 'x', deferredLinkKey: 'a' }],
  ])('a group covered by %s adds nothing', (_name, row) => {
    expect(autoPullScheduleRows([], [line('a', 'Leave pay', 500, 'leave_pay')], [row as ScheduleRow])).toBeUndefined();
  });

  it('the doubtful debts lines give provisions as carrying amounts and allowances as tax bases', () => {
    const lines = [
      line('p1', 'Doubtful debts provision previous year', -800, 'doubtful_debts'),
      line('p2', 'Doubtful debts provision current year', 1000, 'doubtful_debts'),
      line('a1', 'Doubtful debts allowance previous year', 200, 'doubtful_debts'),
      line('a2', 'Doubtful debts allowance current year', -250, 'doubtful_debts'),
    ];
    expect(autoPullScheduleRows([], lines, [])![0]).toMatchObject({
      description: 'Doubtful debts allowance (section 11(j))',
      itemKind: 'liability',
      openingCarryingAmount: 800,
      openingTaxBase: 200,
      closingCarryingAmount: 1000,
      closingTaxBase: 250,
    });
  });

  it('a line that already qualified adds nothing', () => {
    const lines = [line('a', 'Leave pay', 500, 'leave_pay')];
    expect(autoPullScheduleRows(lines, lines, [])).toBeUndefined();
  });
});
