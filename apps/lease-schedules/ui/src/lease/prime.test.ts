import { describe, expect, it } from 'vitest';
import { appliedPrimeRate, appliedRateText, committedMargin, entityPrimeAtStart, followToggled, primeUnknownText, rateToKeep } from './prime';
import { defaultLeaseInput, zeroRateInUse } from '../model/form';

const history = {
  entityPrimePercent: 11.0,
  entityPrimeAsAt: '2026-01-01',
  entityPrimeHistory: [
    { effectiveDate: '2025-01-01', percent: 10.5 },
    { effectiveDate: '2026-01-01', percent: 11.0 },
  ],
};

describe('prime at start and the applied rate', () => {
  it('the WesBank example', () => {
    expect(appliedRateText('2025-06-30', -0.9, 'less', history)).toBe('9.60% (10.50% − 0.90% at start)');
    const applied = appliedPrimeRate('2025-06-30', -0.9, history);
    expect(applied).toBe(9.6);
    expect(rateToKeep(8.5, applied, true, false)).toBe(9.6);
    expect(rateToKeep(9.6, applied, true, false)).toBeNull();
    expect(rateToKeep(8.5, applied, true, true)).toBeNull();
  });

  it.each([
    ['2026-01-01', history, 11.0],
    ['2025-12-31', history, 10.5],
    ['2024-06-30', { entityPrimePercent: 10.75, entityPrimeAsAt: '2024-01-01', entityPrimeHistory: [{ effectiveDate: '2025-01-01', percent: 10.5 }] }, 10.75],
    ['2024-06-30', { entityPrimePercent: 10.75, entityPrimeAsAt: '2024-07-01', entityPrimeHistory: [] }, null],
    ['2025-13-01', history, null],
  ])('start %s gives prime %j', (start, prime, atStart) => {
    expect(entityPrimeAtStart(start, prime)).toBe(atStart);
  });

  it('without a prime in force at the start the applied rate asks for one', () => {
    expect(appliedRateText('2024-06-30', 0, 'plus', { entityPrimePercent: 10.75, entityPrimeAsAt: '2024-07-01' })).toBe(primeUnknownText);
    expect(primeUnknownText).toBe('Set entity prime to fill the applied rate.');
  });

  it('prime 1.00 less 2.00 is 0.00 with the zero-rate notice', () => {
    const prime = { entityPrimePercent: 1, entityPrimeAsAt: '2020-01-01' };
    expect(appliedRateText('2025-01-01', -2, 'less', prime)).toBe('0.00% (1.00% − 2.00% at start)');
    const input = defaultLeaseInput();
    input.financial.borrowingRatePercent = appliedPrimeRate('2025-01-01', -2, prime)!;
    expect(zeroRateInUse(input, null)).toBe(true);
  });
});

describe('the margin field', () => {
  it.each([
    ['-0.9', 'plus', 0.9],
    ['0.9', 'less', -0.9],
    ['', 'less', 0],
    ['abc', 'plus', null],
  ] as const)('%j under %s stores %j', (text, direction, margin) => {
    expect(committedMargin(text, direction)).toBe(margin);
  });

  it('ticking follow without an entity prime asks for one', () => {
    expect(followToggled(true, 0, {})).toEqual({ follow: true, margin: 0, requestEntityPrime: true });
    expect(followToggled(true, 0, history).requestEntityPrime).toBe(false);
    expect(followToggled(false, -0.5, {})).toEqual({ follow: false, margin: -0.5, requestEntityPrime: false });
  });
});
