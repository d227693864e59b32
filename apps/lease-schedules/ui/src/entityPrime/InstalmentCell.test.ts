import { describe, expect, it } from 'vitest';
import { readInstalment } from './InstalmentCell';
import { overridesOf } from './panel';

describe('a follower\'s bank instalment typed', () => {
  it.each([
    ['12 500.00', '12500.00'],
    ['R12,500.5', '12500.5'],
    ['  ', ''],
    ['12o,500.00', null],
    ['1.2.3', null],
    ['0', null],
    ['-500', null],
    ['12.345', null],
  ] as const)('%j reads as %j', (typed, plain) => {
    expect(readInstalment(typed)).toBe(plain);
  });

  it('is sent as the amount it reads', () => {
    expect(overridesOf({ a: readInstalment('12 500.00')! })).toEqual([{ leaseId: 'a', newPaymentAmount: 12500 }]);
  });
});
