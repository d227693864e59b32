import { describe, expect, it } from 'vitest';

import { ageingBuckets, ageThresholdDays, bucketShare, castsHeadline, doesNotCastHeadline, recastAgeing, straddleNote, uncertainAgeNote, writeRecast } from './ageing';
import type { AgeingRecord, AgeingReport, ProcedureResponse } from './document';
import { paper, partyRow, report, source } from './tradeFixture.test-support';

const buckets = { A: { label: 'Current' }, B: { label: '30 days' } };
const totalRow = (values: Record<string, unknown>, differences = {}) => ({ kind: 'report', values, differences });
const oneRow = (total: string, more: Partial<AgeingReport> = {}) =>
  report([partyRow({ A: '100', B: '50.50' }, total, { row: 5, account_id: 'C1', name: 'Acme' })], {
    buckets,
    controls: [totalRow({ A: '100', B: '50.50', C: total })],
    ...more,
  });

describe('recasting an age analysis', () => {
  it('casts a row whose buckets add to its total, to the cent', () => {
    const r = recastAgeing(oneRow('150.50'));
    expect(r).toMatchObject({ rowsAddUp: true, columnsAddUp: true, totalRowAgrees: true, breaks: [], headline: castsHeadline });
    expect(r.evidence.split('\n')).toEqual([
      'Recast performed.',
      "Each row's buckets add to its Total: Yes",
      'The column totals add to the grand total: Yes',
      "The grand total agrees to the file's Total row: Yes",
      'End of recast.',
    ]);
  });

  it('names the row, the file figure, the bucket sum and the difference', () => {
    const r = recastAgeing(oneRow('151'));
    expect(r.rowsAddUp).toBe(false);
    expect(r.breaks[0]).toEqual({
      where: 'Row 5 · C1 Acme',
      detail: 'Row 5 · C1 Acme: the file shows 151.00 and the buckets add to 150.50, a difference of 0.50.',
    });
    expect(r.headline).toBe(doesNotCastHeadline);
  });

  it('casts the party summaries alone when there are any', () => {
    const transaction: AgeingRecord = { ...partyRow({ A: '999' }, '1'), kind: 'transaction' };
    const r = recastAgeing({ ...oneRow('150.50'), records: [transaction, ...oneRow('150.50').records] });
    expect(r.headline).toBe(castsHeadline);
    expect(ageingBuckets({ ...oneRow('150.50'), records: [transaction, ...oneRow('150.50').records] }).map((b) => b.amount)).toEqual([10000n, 5050n]);
  });

  const totalRowCases: [string, Partial<AgeingReport>, string][] = [
    ['no Total row', { controls: [] }, 'Total row: the file has no Total row to agree to.'],
    ['two figures beside the buckets', { controls: [totalRow({ A: '100', B: '50.50', C: '150.50', D: '1' })] }, "Total row: the Total amount on the file's Total row is not a single exact figure."],
    ['another figure', { controls: [totalRow({ C: '160' })] }, 'Total row: the file shows 160.00 and the rows add to 150.50, a difference of 9.50.'],
    [
      'a column difference',
      { controls: [totalRow({ C: '150.50' }, { B: { reported: '60', computed: '50.50' } })] },
      'Total row, column B: the file shows 60.00 and the rows add to 50.50, a difference of 9.50.',
    ],
    [
      'a column difference of an unknown amount',
      { controls: [totalRow({ C: '150.50' }, { B: { reported: null, computed: '50.50' } })] },
      'Total row, column B: the file shows an unknown amount and the rows add to 50.50.',
    ],
  ];
  it.each(totalRowCases)('reports the Total row with %s', (_name, change, detail) => {
    const r = recastAgeing(oneRow('150.50', change));
    expect(r.totalRowAgrees).toBe(false);
    expect(r.breaks.map((b) => b.detail)).toEqual([detail]);
  });

  it('does not cast a row with an amount that is not exact, and says a column is missing', () => {
    const r = recastAgeing(report([partyRow({ A: '1,000' }, '1000', { row: 3, account_id: '', name: null })], { buckets, controls: [totalRow({ C: '1000' })] }));
    expect(r.breaks.map((b) => b.detail)).toEqual([
      'Row 3 · No code: a bucket or the Total is not an exact amount, so the row was not cast.',
      'Column totals: a column amount is missing, so the columns were not added.',
      'Total row: the file shows 1000.00 and the rows add to 0.00, a difference of 1000.00.',
    ]);
  });

  it('totals a column every row carries empty at nil, and leaves one no row carries uncertain', () => {
    const withEmpty = report([partyRow({ A: '100', B: '50.50', D: null }, '150.50'), partyRow({ A: '10', B: '', D: null }, '10')], {
      buckets: { ...buckets, D: { label: '120+' }, E: { label: 'Other' } },
      controls: [totalRow({ C: '160.50' })],
    });
    expect(ageingBuckets(withEmpty)).toEqual([
      { key: 'A', label: 'Current', amount: 11000n, uncertain: false },
      { key: 'B', label: '30 days', amount: 5050n, uncertain: false },
      { key: 'D', label: '120+', amount: 0n, uncertain: false },
      { key: 'E', label: 'Other', amount: null, uncertain: true },
    ]);
    expect(recastAgeing(withEmpty).breaks.map((b) => b.detail)).toEqual(['Column totals: a column amount is missing, so the columns were not added.']);
    const { E: _unused, ...fourColumns } = withEmpty.buckets!;
    expect(recastAgeing({ ...withEmpty, buckets: fourColumns }).headline).toBe(castsHeadline);
  });

  it('says there is nothing to recast without a reading', () => {
    expect(recastAgeing(null)).toMatchObject({ evidence: '', headline: 'No age analysis has been imported.', breaks: [{ where: 'Age analysis' }] });
    expect(recastAgeing(report([])).headline).toBe('No age analysis has been imported.');
  });
});

describe('writing the recast into the casts procedure', () => {
  const withSource = (total: string, casts: ProcedureResponse = { status: 'not_started', evidence: '', finding: '' }) =>
    paper('debtors', (p) => {
      p.source = source(oneRow(total));
      p.lead.casts = casts;
    });

  it('keeps one recast block and the notes after it, however often it runs', () => {
    const once = writeRecast(withSource('151', { status: 'not_started', evidence: 'Agreed to the signed ageing.', finding: '' }));
    const twice = writeRecast({ ...once, source: source(oneRow('150.50')) });
    expect(twice.lead.casts.evidence.match(/Recast performed\./g)).toHaveLength(1);
    expect(twice.lead.casts.evidence.endsWith('End of recast.\nAgreed to the signed ageing.')).toBe(true);
    expect(twice.lead.casts).toMatchObject({ status: 'completed', finding: castsHeadline });
    expect(once.lead.casts).toMatchObject({ status: 'in_progress', finding: doesNotCastHeadline });
  });

  it("keeps the user's own finding and replaces a headline", () => {
    const own = writeRecast(withSource('151', { status: 'in_progress', evidence: '', finding: 'Reviewed with the credit controller.' }));
    expect(own.lead.casts.finding).toBe('Reviewed with the credit controller.');
    const headline = writeRecast(withSource('150.50', { status: 'in_progress', evidence: '', finding: doesNotCastHeadline }));
    expect(headline.lead.casts.finding).toBe(castsHeadline);
  });

  it('removes a recast block that lost its closing line to the end', () => {
    const p = writeRecast(withSource('150.50', { status: 'in_progress', evidence: 'Note.\nRecast performed.\nold line', finding: '' }));
    expect(p.lead.casts.evidence.endsWith('End of recast.\nNote.')).toBe(true);
  });

  it('changes nothing without a source', () => {
    const p = paper();
    expect(writeRecast(p)).toBe(p);
  });
});

describe('uncertain ages and shares', () => {
  const evidence = (label: string, classification = 'cannot_resolve_threshold') => ({ label, classification });
  const row = (age: AgeingRecord['age_analysis']) => partyRow({}, '1', { age_analysis: age });

  it('names unresolved columns in first-seen order against the line in days', () => {
    const note = uncertainAgeNote(
      [row({ threshold_met: null, bucket_evidence: [evidence(' 91+ '), evidence('61-90')] }), row({ threshold_met: true, uncertain_bucket_count: 1, bucket_evidence: [evidence('91+'), evidence('Current', 'below_threshold')] })],
      'ninety',
    );
    expect(note).toEqual({
      line: '91+, 61-90: may reach the 90-day line',
      detail: '91+, 61-90 may include amounts on both sides of the 90-day line. The file does not split that column. The amount stays in the total and is not dropped.',
    });
    expect(uncertainAgeNote([row({ threshold_met: null })], 120)?.line).toBe('Age is uncertain');
    expect(uncertainAgeNote([row({ threshold_met: false, uncertain_bucket_count: 0 })], 90)).toBeNull();
  });

  it('reads the threshold and the straddle note', () => {
    expect(ageThresholdDays(report([], { analysis_threshold: { days: 120 } }))).toBe(120);
    expect(ageThresholdDays(report([], { analysis_threshold: { days: 0 } }), 60)).toBe(60);
    expect(straddleNote([row({ straddle_note: '  ' }), row({ straddle_note: ' April straddles. ' })])).toBe('April straddles.');
  });

  it.each([
    [2500n, 10000n, '25'],
    [-1250n, 10000n, '12.5'],
    [100n, 3000n, '3.33'],
    [100n, 0n, null],
    [100n, null, null],
  ])('gives %s of %s a share of %s', (amount, total, share) => {
    expect(bucketShare(amount, total)).toBe(share);
  });
});
