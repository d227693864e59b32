import { describe, expect, it } from 'vitest';
import type { CompanyProfile } from '../records';
import {
  changesOf,
  followerSpans,
  groupsOf,
  openOnEntry,
  overridesOf,
  rowPercent,
  spreadText,
  summaryLines,
  ticksOf,
  withArrivingRows,
  type EntityPrimePreviewRow,
  type HistoryRow,
} from './panel';

const company: CompanyProfile = {
  id: 'c1',
  name: 'Acme',
  accountingFramework: 'fullIfrs',
  financialYearEndMonth: 2,
  entityPrimePercent: 11.25,
  entityPrimeAsAt: '2026-09-01',
  entityPrimeHistory: [
    { effectiveDate: '2026-09-01', percent: 11.25 },
    { effectiveDate: '2026-01-01', percent: 10.5 },
  ],
};

const row = (date: string, percent: string, ticked = true, source: HistoryRow['source'] = 'manual'): HistoryRow => ({ key: date, date, percent, ticked, source });

describe('entity prime panel rows', () => {
  it('arriving rows replace saved rows of their date, ticked unless the percent is the same', () => {
    const rows = withArrivingRows(company, [{ date: '2026-09-01', percent: 11.25 }, { date: '2026-01-01', percent: 10.75 }, { date: '2025-06-01', percent: 10 }], 'published');
    expect(rows.map((r) => [r.date, r.percent, r.ticked, r.source])).toEqual([
      ['2025-06-01', '10.00', true, 'published'],
      ['2026-01-01', '10.75', true, 'published'],
      ['2026-09-01', '11.25', false, 'published'],
    ]);
    // Pasted rows drop the published ones.
    expect(withArrivingRows(company, [{ date: '2026-01-31', percent: 10.5 }], 'paste').map((r) => [r.date, r.source, r.ticked])).toEqual([
      ['2026-01-01', 'saved', false],
      ['2026-01-31', 'paste', true],
      ['2026-09-01', 'saved', false],
    ]);
  });

  it('sends only ticked rows with a real date and a valid percent, by date', () => {
    const rows = [row('2026-03-01', '11,5'), row('', '11'), row('2026-02-30', '11'), row('2026-01-01', '101'), row('2025-01-01', '10.125'), row('2025-06-01', '10', false), row('2025-12-01', '10.5')];
    expect(changesOf(rows)).toEqual([
      { effectiveDate: '2025-12-01', percent: 10.5 },
      { effectiveDate: '2026-03-01', percent: 11.5 },
    ]);
    expect([rowPercent('100'), rowPercent('100.01'), rowPercent('0'), rowPercent('1.234'), rowPercent('abc')]).toEqual([100, null, 0, null, null]);
  });

  it('groups by year with undated rows last, and opens followers’ years, ticked years and the latest', () => {
    const rows = [row('2020-01-01', '9', false), row('2022-05-01', '10'), row('', ''), row('2024-01-01', '11', false)];
    expect(groupsOf(rows).map((g) => [g.name, g.rows.length])).toEqual([['2020', 1], ['2022', 1], ['2024', 1], ['Undated rows', 1]]);
    expect([...openOnEntry(rows, [{ startDate: '2019-03-01', contractEndDate: '2020-02-28' }, { startDate: 'x', contractEndDate: '2030-01-01' }])].sort()).toEqual([
      '2019',
      '2020',
      '2022',
      '2024',
      'Undated rows',
    ]);
  });

  it('takes an override only from a finite amount above zero', () => {
    expect(overridesOf({ a: '0', b: 'abc', c: '', d: '-5', e: ' 10240.5 ', f: 'Infinity' })).toEqual([{ leaseId: 'e', newPaymentAmount: 10240.5 }]);
  });

  it('ticks included rows that are not blocked, and words the summary', () => {
    const preview = [
      { leaseId: 'a', include: true },
      { leaseId: 'b', include: true, blockReason: 'no' },
      { leaseId: 'c', include: false },
    ] as EntityPrimePreviewRow[];
    expect(ticksOf(preview)).toEqual({ a: true, b: false, c: false });
    expect(summaryLines({ applied: [], failed: [], primeSaved: true }, { effectiveDate: '31/01/2026', percent: 10.5 })).toEqual([
      'Entity prime saved at 10.50% as at 31/01/2026.',
      'Remesured 0 leases.',
    ]);
    expect(summaryLines({ applied: ['a'], failed: [], primeSaved: false }, undefined)).toEqual(['Entity prime was not saved.', 'Remesured 1 lease.']);
    expect([spreadText(0.5), spreadText(0), spreadText(-2)]).toEqual(['+0.50 pp', '0.00 pp', '-2.00 pp']);
  });

  it('reads the followers’ terms from the register', () => {
    const leases = [
      { id: '1', companyId: 'c1', followEntityPrime: true, input: { contract: { startDate: '2025-03-01', contractEndDate: '2030-02-28' } } },
      { id: '2', companyId: 'c2', followEntityPrime: true, input: { contract: { startDate: '2010-03-01', contractEndDate: '2011-02-28' } } },
      { id: '3', companyId: 'c1', input: { contract: { startDate: '2010-03-01', contractEndDate: '2011-02-28' } } },
    ];
    expect(followerSpans(leases, 'c1')).toEqual([{ startDate: '2025-03-01', contractEndDate: '2030-02-28' }]);
  });
});
