import { describe, expect, it } from 'vitest';
import {
  autoConfirmDecisions,
  contraReason,
  contraRows,
  excludeContraRows,
  exportStatus,
  filterPairs,
  formatRand,
  isDisposalName,
  isProceedsHeading,
  pairConfidence,
  pairViews,
  scoreDisposal,
  statusFlagOf,
  statusLabel,
  zeroNet,
  type DisposalPair,
  type DisposalSignals,
  type PairRow,
} from './disposals';

describe('scoreDisposal', () => {
  it.each<[string, DisposalSignals, number, string, string[]]>([
    ['negative cost and acc dep', { cost: -50_000, accumulatedDepreciation: -20_000 }, 65, 'high', ['negative_cost', 'negative_accdep']],
    ['disposal date with a proceeds column', { cost: 1_000, disposalDateValue: true, proceedsColumnPresent: true }, 35, 'medium', ['disposal_date_value']],
    ['only disposal columns', { cost: 1_000, disposalDateColumnPresent: true, proceedsColumnPresent: true }, 16, 'low', ['disposal_date_column', 'proceeds_column']],
    ['Sold with no cost left', { cost: 0, statusFlag: 'sold' }, 60, 'high', ['status_flag_full_disposal']],
    ['Sold with cost left', { cost: 12_000, statusFlag: 'sold' }, 12, 'low', ['status_flag_partial_disposal']],
    ['a Disposals sheet', { cost: 5_000, sheetName: 'Disposals 2024' }, 60, 'high', ['disposal_sheet']],
    ['a plain row', { cost: 5_000, description: 'Dell laptop', sheetName: 'Register' }, 0, 'not_disposal', []],
  ])('%s', (_name, signals, score, band, names) => {
    const result = scoreDisposal(signals);
    expect(result.score).toBe(score);
    expect(result.band).toBe(band);
    expect(result.signals).toEqual(names);
  });

  it('gives its reasons in order', () => {
    expect(
      scoreDisposal({
        cost: -0.5,
        proceedsValue: true,
        description: 'Laptop scrapped',
        statusFlag: 'scrap',
        sectionHeading: 'Disposals',
      }).reasons,
    ).toEqual([
      'A negative cost suggests this row reverses a previously recorded asset.',
      'A disposal date, proceeds or profit/loss on disposal value is populated.',
      'The description mentions a disposal, sale, scrapping or write-off.',
      'Status flag "scrap" with no remaining take-on cost — fully disposed/scrapped.',
      'The row appears in a disposal/write-off section.',
    ]);
    expect(scoreDisposal({ carryingAmount: -5, cost: 12_000, statusFlag: 'sold' }).reasons).toEqual([
      'A negative accumulated depreciation or book value suggests this row reverses a previously recorded asset.',
      'Status flag "sold" with remaining take-on cost — treated as a partial disposal; remaining balances are kept.',
    ]);
    expect(scoreDisposal({ cost: -1, accumulatedDepreciation: -1 }).reasons).toEqual([
      'Negative cost and accumulated depreciation indicate this may reverse an existing asset.',
    ]);
  });

  it.each([
    [['Sold', 'Laptop'], 'sold'],
    [['', 'Laptop', 'Scrapped'], 'scrap'],
    [['Written off'], 'disposed'],
    [['Sold to the director on credit terms in May'], undefined],
    [['Laptop'], undefined],
  ])('statusFlagOf %j', (cells, flag) => {
    expect(statusFlagOf(cells)).toBe(flag);
  });

  it.each([
    ['Disposals 2024', true],
    ['Verkope', true],
    ['Register', false],
    ['Wholesale', false],
  ])('isDisposalName %s', (name, yes) => {
    expect(isDisposalName(name)).toBe(yes);
  });

  it.each([
    ['Sale proceeds', true],
    ['Selling price', true],
    ['Price', false],
  ])('isProceedsHeading %s', (heading, yes) => {
    expect(isProceedsHeading(heading)).toBe(yes);
  });
});

describe('disposal pairs', () => {
  const pos: PairRow = { id: 'p', sheetName: 'Register', assetId: 'A1', description: 'Truck', cost: 120_000, accumulatedDepreciation: 40_000 };
  const neg: PairRow = { id: 'n', sheetName: 'Register', assetId: 'A1', description: 'Truck sold', cost: -120_000, accumulatedDepreciation: -40_000 };
  const full: DisposalPair = {
    id: 'disposal_pair_1',
    positiveRowId: 'p',
    negativeRowId: 'n',
    evidence: ['same Asset ID', 'same sheet', 'same cost amount but opposite sign', 'same acquisition date', 'adjacent contra row directly beneath the asset'],
  };
  const near: PairRow = { ...neg, cost: -119_000 };
  const threeTexts: DisposalPair = { ...full, evidence: ['same sheet', 'same description', 'same acquisition date'] };

  it.each<[string, DisposalPair, PairRow, string]>([
    ['cancelling with strong evidence', full, neg, 'high'],
    ['not cancelling, many texts', full, near, 'medium'],
    ['not cancelling, three texts', threeTexts, near, 'medium'],
    ['not cancelling, two texts', { ...full, evidence: ['same sheet', 'same description'] }, near, 'low'],
    ['cancelling, only uncounted texts', { ...full, evidence: ['same sheet', 'same description'] }, neg, 'low'],
    ['cancelling, one counted text', { ...full, evidence: ['same acquisition date'] }, neg, 'medium'],
  ])('%s', (_name, pair, negative, confidence) => {
    expect(pairConfidence(pair, pos, negative)).toBe(confidence);
  });

  it.each([
    [120_000, 0, true],
    [120_000, -1_000, false],
    [120_000, 600, true],
    [120_000, 601, false],
    [10, 1, true],
  ])('zeroNet(%d, %d)', (cost, net, yes) => {
    expect(zeroNet(cost, net)).toBe(yes);
  });

  it('views carry accumulated-depreciation sums only when a pair has them', () => {
    const plainPos: PairRow = { id: 'p2', sheetName: 'Register', description: 'Desk', cost: 5_000 };
    const plainNeg: PairRow = { id: 'n2', sheetName: 'Disposals', referenceCode: 'D9', description: 'Desk', cost: -5_000 };
    const plainPair: DisposalPair = { id: 'disposal_pair_2', positiveRowId: 'p2', negativeRowId: 'n2', evidence: ['same description'] };
    const plain = pairViews([plainPos, plainNeg], [plainPair], []);
    expect(plain.pairs[0]).toMatchObject({ sourceSheet: 'Register / Disposals', assetCode: 'D9', netCostEffect: 0, status: 'unreviewed' });
    expect(plain.pairs[0].netAccDepEffect).toBeUndefined();
    expect(plain.summary).toEqual({
      possibleDisposalPairs: 1,
      highConfidencePairs: 0,
      mediumLowConfidencePairs: 1,
      totalPositiveCost: 5_000,
      totalNegativeCost: -5_000,
      netCostEffect: 0,
    });

    const both = pairViews([pos, near, plainPos, plainNeg], [full, plainPair, { ...full, id: 'x', negativeRowId: 'gone' }], [
      { pairId: 'disposal_pair_2', status: 'not_disposal' },
    ]);
    expect(both.pairs.map((p) => p.pairId)).toEqual(['disposal_pair_1', 'disposal_pair_2']);
    expect(both.pairs[1].status).toBe('not_disposal');
    expect(both.summary).toMatchObject({
      totalPositiveCost: 125_000,
      totalNegativeCost: -124_000,
      netCostEffect: 1_000,
      totalPositiveAccDep: 40_000,
      totalNegativeAccDep: -40_000,
      netAccDepEffect: 0,
    });
  });

  it('auto-confirms only high zero-net pairs and filters by status', () => {
    const { pairs } = pairViews([pos, neg, { ...near, id: 'n3' }], [full, { ...full, id: 'disposal_pair_3', negativeRowId: 'n3' }], []);
    expect(pairs.map((p) => p.confidence)).toEqual(['high', 'medium']);
    expect(autoConfirmDecisions(pairs)).toEqual([{ pairId: 'disposal_pair_1', status: 'confirmed_disposal' }]);
    expect(filterPairs(pairs, 'anything').length).toBe(2);
    expect(filterPairs(pairs, 'confirmed')).toEqual([]);
  });

  it.each([
    ['unreviewed', 'unresolved', 'Unreviewed'],
    ['confirmed_disposal', 'confirmed_disposal', 'Confirmed disposal'],
    ['not_disposal', 'not_disposal', 'Not a disposal'],
    ['unresolved', 'unresolved', 'Unresolved - accountant review required'],
  ] as const)('status %s', (status, exported, label) => {
    expect(exportStatus(status)).toBe(exported);
    expect(statusLabel(status)).toBe(label);
  });
});

describe('contra lines', () => {
  it('a negative evidenced row outside pairs is excluded as a reconciling item', () => {
    const rows = [
      { id: 'a', cost: -3_000, disposal: { band: 'medium' as const } },
      { id: 'b', cost: -3_000, disposal: { band: 'high' as const }, disposalPairId: 'disposal_pair_1' },
      { id: 'c', cost: -3_000, disposal: { band: 'not_disposal' as const } },
      { id: 'd', cost: 3_000, disposal: { band: 'high' as const } },
      { id: 'e', cost: -3_000, disposal: { band: 'high' as const }, status: 'excluded' },
    ];
    expect(contraRows(rows).map((r) => r.id)).toEqual(['a']);
    const out = excludeContraRows(rows);
    expect(out[0]).toMatchObject({ status: 'excluded', excludedReason: contraReason });
    expect(out.slice(1)).toEqual(rows.slice(1));
  });
});

describe('formatRand', () => {
  it.each([
    [1234567.5, 'R1 234 567.50'],
    [-1234.5, '-R1 234.50'],
    [0, 'R0.00'],
    [999.999, 'R1 000.00'],
    [NaN, '—'],
    [Infinity, '—'],
  ])('%d', (value, text) => {
    expect(formatRand(value)).toBe(text);
  });
});
