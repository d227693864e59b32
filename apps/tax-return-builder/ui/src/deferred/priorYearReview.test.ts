import { describe, expect, it } from 'vitest';
import type { PriorYearReviewRow, ScheduleRow } from '../document/document';
import { priorYearReviewMessages, priorYearReviewStatus, rebuildPriorYearReview } from './priorYearReview';

const balance = (id: string, description: string, opening: number, position: 'asset' | 'liability' = 'asset'): ScheduleRow => ({
  id, description, inputMode: 'manual', position, openingBalance: opening, closingBalance: 0,
});

describe('the prior-year deferred tax review', () => {
  it('names an untitled row and signs a DTL negative', () => {
    expect(rebuildPriorYearReview([balance('a', '  ', 100), balance('b', 'Plant', 40, 'liability')], [], 27)).toEqual([
      { id: 'prior-year:a', item: '(untitled deferred tax row)', priorPerSchedule: 100, priorPerFS: 0, source: '' },
      { id: 'prior-year:b', item: 'Plant', priorPerSchedule: -40, priorPerFS: 0, source: '' },
    ]);
  });

  it.each([
    ['by id after a rename', balance('a', 'Renamed', 100), { id: 'prior-year:a', item: 'Old', priorPerFS: 90, source: 'AFS p4' }],
    ['by item when the row is new', balance('z', 'Leave pay', 100), { id: 'prior-year:gone', item: ' LEAVE PAY ', priorPerFS: 90, source: 'AFS p4' }],
  ])('carries the AFS figure %s', (_name, row, stored) => {
    expect(rebuildPriorYearReview([row], [stored as PriorYearReviewRow], 27)[0]).toMatchObject({ priorPerFS: 90, source: 'AFS p4' });
  });

  it('shows a DTA of 100 that closes as a DTL of 50 as 100, at the current rate', () => {
    const row: ScheduleRow = { id: 's', description: 'Plant', inputMode: 'measured', itemKind: 'asset', openingCarryingAmount: 0, openingTaxBase: 370.37037, closingCarryingAmount: 185.185185, closingTaxBase: 0 };
    expect(rebuildPriorYearReview([row], [], 27)[0]!.priorPerSchedule).toBe(100);
  });

  it.each([
    ['0.007', 100.007, 'agrees', 1],
    ['0.004', 100.004, 'agrees', 0],
    ['0.02', 100.02, 'investigate', 1],
  ] as const)('a difference of %s', (_name, fs, status, items) => {
    const row: PriorYearReviewRow = { id: 'prior-year:a', item: 'Plant', priorPerSchedule: 100, priorPerFS: fs, source: '' };
    expect(priorYearReviewStatus(row)).toBe(status);
    expect(priorYearReviewMessages([row])).toHaveLength(items);
  });

  it('an empty item is incomplete and named "Prior-year row"', () => {
    const row: PriorYearReviewRow = { id: 'prior-year:a', item: '', priorPerSchedule: 1, priorPerFS: 0 };
    expect(priorYearReviewStatus(row)).toBe('incomplete');
    expect(priorYearReviewMessages([row])).toEqual(['Prior-year row: opening deferred tax per the schedule differs from the signed prior-year statements.']);
  });
});
