import { describe, expect, it } from 'vitest';
import { comparisonRows, type ComparisonRow } from '../comparison/comparison';
import { source, type RowSpec } from '../comparison/testSources';
import { confirmExplanation, newExplanationPaper, rejectExplanation } from './paper';
import { explanationSuggestions, type RowClasses } from './suggestions';

// Each line is one code in both files: [code, name, difference]; the client holds 0.
function lines(specs: [string, string, string][]) {
  const prior = source('p', specs.map(([code, name, difference]): RowSpec => [code, name, difference]));
  const client = source('c', specs.map(([code, name]): RowSpec => [code, name, '0']));
  const rows = comparisonRows(prior, client, null).rows;
  return { prior, client, rows, byKey: new Map(rows.map((line) => [line.key, line])) };
}

/** Every row balance sheet, except the row ids given. */
function classes(rows: readonly ComparisonRow[], unclassified: string[] = []): RowClasses {
  const of = (side: 'auditedRows' | 'clientRows') =>
    new Map(rows.flatMap((line) => line[side]).map((row) => [row.id, unclassified.includes(row.id) ? 'unknown' : 'balanceSheet']));
  return { prior: of('auditedRows'), client: of('clientRows') };
}

const NONE = new Set<string>();

describe('explanation suggestions', () => {
  it('suggests a lease reclassification for a lease liability and a lease asset that offset', () => {
    const w = lines([
      ['2600', 'Lease liability', '1000'],
      ['1600', 'Lease asset', '-1000'],
    ]);
    expect(explanationSuggestions(w.rows, null, NONE, classes(w.rows))).toEqual([
      {
        id: 'exact:1600|exact:2600',
        keys: ['exact:1600', 'exact:2600'],
        kind: 'reclassification',
        family: 'lease',
        status: 'suggested',
        reason: 'Possible lease reclassification (1600, 2600). These differences offset.',
      },
    ]);
  });

  it('marks two lease groupings that share a line ambiguous', () => {
    const w = lines([
      ['2600', 'Lease liability', '1000'],
      ['1600', 'Lease asset', '-1000'],
      ['1610', 'Lease asset vehicles', '-1000'],
    ]);
    const found = explanationSuggestions(w.rows, null, NONE, classes(w.rows));
    expect(found.map((s) => [s.id, s.status])).toEqual([
      ['exact:1600|exact:2600', 'ambiguous'],
      ['exact:1610|exact:2600', 'ambiguous'],
    ]);
    expect(found[0].reason).toBe('Possible lease reclassification (1600, 2600), but more than one grouping fits. Choose the accounts yourself.');
  });

  it('gives a lease expense (an income key) and a lease liability the prior-year adjustment reason', () => {
    const w = lines([
      ['2600', 'Lease liability', '-400'],
      ['7100', 'Lease expense', '400'],
    ]);
    const [found] = explanationSuggestions(w.rows, null, new Set(['exact:7100']), classes(w.rows));
    expect(found.kind).toBe('priorYearAdjustment');
    expect(found.reason).toBe(
      'Possible prior-year adjustment (2600, 7100): an income or expense difference offsets a balance-sheet difference in related lease accounts.',
    );
  });

  it('offers an exact offset for equal and opposite balance-sheet lines without a family, ambiguous with a third', () => {
    const two = lines([
      ['b200', 'Sundry B', '250'],
      ['A100', 'Sundry A', '-250'],
    ]);
    const pair = explanationSuggestions(two.rows, null, NONE, classes(two.rows));
    expect(pair).toEqual([
      {
        id: 'exact:A100|exact:b200',
        keys: ['exact:A100', 'exact:b200'],
        kind: 'reclassification',
        family: 'exact offset',
        basis: 'exactOffset',
        status: 'suggested',
        reason:
          'These two balance-sheet differences offset exactly. Matching amounts alone do not prove a reclassification; check the presentation and record your reason.',
      },
    ]);
    // Locale order puts "a" before "B", unlike code-unit order.
    const lower = lines([
      ['B1', 'Sundry B', '250'],
      ['a1', 'Sundry A', '-250'],
    ]);
    expect(explanationSuggestions(lower.rows, null, NONE, classes(lower.rows))[0].id).toBe('exact:a1|exact:B1');
    const three = lines([
      ['b200', 'Sundry B', '250'],
      ['A100', 'Sundry A', '-250'],
      ['C300', 'Sundry C', '-250'],
    ]);
    expect(explanationSuggestions(three.rows, null, NONE, classes(three.rows))).toMatchObject([
      { id: 'exact:A100|exact:b200|exact:C300', status: 'ambiguous', reason: expect.stringMatching(/^Several balance-sheet differences/) },
    ]);
  });

  it('leaves an income line and a line with an unclassified row out of exact offsets', () => {
    const w = lines([
      ['b200', 'Sundry B', '250'],
      ['A100', 'Sundry A', '-250'],
    ]);
    expect(explanationSuggestions(w.rows, null, new Set(['exact:A100']), classes(w.rows))).toEqual([]);
    expect(explanationSuggestions(w.rows, null, NONE, classes(w.rows, [w.rows[0].auditedRows[0].id]))).toEqual([]);
    expect(explanationSuggestions(w.rows, null, NONE, { prior: new Map(), client: new Map() })).toEqual([]);
  });

  it('hides a rejected suggestion until one of its lines changes', () => {
    const specs: [string, string, string][] = [
      ['2600', 'Lease liability', '1000'],
      ['1600', 'Lease asset', '-1000'],
    ];
    const w = lines(specs);
    const [suggestion] = explanationSuggestions(w.rows, null, NONE, classes(w.rows));
    const rejected = rejectExplanation(newExplanationPaper(w.prior, w.client), suggestion, w.byKey, NONE, 'Separate contracts');
    expect(explanationSuggestions(w.rows, rejected, NONE, classes(w.rows))).toEqual([]);
    const changed = lines([
      ['2600', 'Lease liability', '1200'],
      ['1600', 'Lease asset', '-1200'],
    ]);
    expect(explanationSuggestions(changed.rows, rejected, NONE, classes(changed.rows)).map((s) => s.id)).toEqual([suggestion.id]);
  });

  it('works on remainders: a fully explained line takes no part, a partly explained one takes part with its remainder', () => {
    const w = lines([
      ['2600', 'Lease liability', '1000'],
      ['1600', 'Lease asset', '-1000'],
      ['1610', 'Lease asset vehicles', '-600'],
    ]);
    const line = (key: string) => w.byKey.get(key) as ComparisonRow;
    const section = confirmExplanation(
      newExplanationPaper(w.prior, w.client),
      {
        id: 'allocation:1',
        kind: 'reclassification',
        origin: 'auditorSelected',
        rows: [line('exact:2600'), line('exact:1600')],
        note: 'Part',
        reference: '',
        allocations: { 'exact:2600': '400', 'exact:1600': '-400' },
        evidence: { reference: 'WP', reviewedBy: 'A', reviewedOn: '2024-03-01' },
      },
      NONE,
      w.byKey,
    );
    expect(explanationSuggestions(w.rows, section, NONE, classes(w.rows)).map((s) => [s.id, s.status])).toEqual([
      ['exact:1600|exact:2600', 'ambiguous'],
      ['exact:1610|exact:2600', 'ambiguous'],
    ]);
  });

  it('leaves out of family suggestions a line whose rows name two families', () => {
    const prior = source('p', [
      ['1000', 'Bank current account', '500'],
      ['2000', 'Shareholder loan', '0'],
      ['3000', 'Bank overdraft', '-500'],
    ]);
    const client = source('c', [
      ['1000', 'Bank current account', '0'],
      ['2000', 'Shareholder loan', '0'],
      ['3000', 'Bank overdraft', '0'],
    ]);
    const mapping = {
      revision: 1,
      priorBinding: `${prior.role}:${prior.byteFingerprint}:${prior.selectionFingerprint}:1`,
      clientBinding: `${client.role}:${client.byteFingerprint}:${client.selectionFingerprint}:1`,
      groups: [
        { id: 'manual:mixed', priorRowIds: [prior.rows[0].id, prior.rows[1].id], clientRowIds: [client.rows[0].id, client.rows[1].id], origin: 'manual', note: 'One' },
      ],
      events: [],
    };
    const rows = comparisonRows(prior, client, { ...mapping, events: [{ revision: 1, action: 'group', group: mapping.groups[0] }] }).rows;
    const found = explanationSuggestions(rows, null, NONE, classes(rows));
    expect(found.every((s) => s.family === 'exact offset')).toBe(true);
    expect(found.map((s) => s.keys)).toEqual([[`audited:${prior.rows[2].id}`, 'manual:mixed']]);
  });
});
