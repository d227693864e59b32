import { describe, expect, it } from 'vitest';
import { datedRateWorkingRows } from './datedRateRows';
import { calculateDatedRefund, type PricedLine } from './refund';

const line = (date: string, eligibleMl: number, unresolvedMl = 0): PricedLine => ({
  movement: { date, litresMl: eligibleMl + unresolvedMl },
  eligibleMl,
  nonEligibleMl: 0,
  unresolvedMl,
});
const rule = (id: string, effectiveFrom: string, value: number, effectiveTo?: string) => ({
  id,
  kind: 'refund_rate_per_litre',
  effectiveFrom,
  ...(effectiveTo ? { effectiveTo } : {}),
  value,
  notes: '',
});
const fields = (rows: Array<[string, unknown]>) => rows.map(([field]) => field);
const value = (rows: Array<[string, unknown]>, field: string) => rows.find(([f]) => f === field)?.[1];

describe('dated-rate working rows', () => {
  it('prints coverage, each slice with its references, the policy and the adjustment in order', () => {
    const calc = calculateDatedRefund('2026-07-01', '2026-07-31', [rule('rate-a', '2026-07-01', 3.5), rule('rate-b', '2026-07-16', 4)], 0, [line('2026-07-02', 100_000), line('2026-07-20', 50_000)], []);
    const rows = datedRateWorkingRows(calc);
    expect(fields(rows).slice(0, 10)).toEqual([
      'Dated rate coverage',
      'Refund rounding adjustment: total minus displayed slices',
      'Dated rate 2026-07-01 to 2026-07-15 (R/L)',
      'Dated rule references 2026-07-01 to 2026-07-15',
      'Eligible issue litres 2026-07-01 to 2026-07-15',
      'Dated refund 2026-07-01 to 2026-07-15',
      'Dated rate 2026-07-16 to 2026-07-31 (R/L)',
      'Dated rule references 2026-07-16 to 2026-07-31',
      'Eligible issue litres 2026-07-16 to 2026-07-31',
      'Dated refund 2026-07-16 to 2026-07-31',
    ]);
    expect(rows.slice(0, 6).map(([, v]) => v)).toEqual(['Complete', 0, 3.5, 'rate-a', 100, 350]);
    expect(value(rows, 'Calculation policy')).toMatch(/^https:\/\//);
    expect(value(rows, 'VAT201 reference rate at period end (R/L)')).toBe(4);
    expect(value(rows, 'VAT201 factor 2026-07-01 to 2026-07-15')).toBe('0.87500');
    expect(fields(rows).slice(-5)).toEqual([
      'VAT201 adjusted total used (whole L)',
      'VAT201 adjusted non-eligible (whole L)',
      'VAT201 adjusted eligible (whole L)',
      'VAT201 adjusted refund',
      'VAT201 adjustment difference from dated estimate',
    ]);
  });

  it.each([
    ['an undated legacy rate', [], 4, [line('2026-07-02', 1_000)], 'Undated legacy rate', 'Complete'],
    ['a gap without a rule', [rule('rate-a', '2026-07-01', 3.5, '2026-07-10')], 0, [line('2026-07-02', 1_000)], 'No applicable valid dated rule', 'Missing, invalid or conflicting refund rate for 11/07/2026 to 31/07/2026.'],
  ])('with %s names the references and the coverage', (_name, rules, legacy, lines, references, coverage) => {
    const rows = datedRateWorkingRows(calculateDatedRefund('2026-07-01', '2026-07-31', rules, legacy, lines, []));
    expect(value(rows, 'Dated rate coverage')).toBe(coverage);
    expect(rows.filter(([f]) => f.startsWith('Dated rule references')).map(([, v]) => v)).toContain(references);
  });

  it('withholds the adjustment while a millilitre is unresolved', () => {
    const rows = datedRateWorkingRows(calculateDatedRefund('2026-07-01', '2026-07-31', [rule('rate-a', '2026-07-01', 3.5)], 0, [line('2026-07-02', 1_000, 1)], []));
    expect(rows.at(-1)).toEqual(['VAT201 adjustment', 'Unavailable: resolve rate coverage and issue allocations.']);
    expect(fields(rows)).not.toContain('VAT201 reference rate at period end (R/L)');
  });
});
