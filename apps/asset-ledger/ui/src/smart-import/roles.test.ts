import { describe, expect, it } from 'vitest';
import {
  balanceScore,
  chooseBalanceColumns,
  findHeading,
  hasMultiYearColumns,
  isDepreciationChargeHeading,
  isPostingLedger,
  isTaxHeading,
  latestYearEndPair,
  looksLikeHeaderRow,
  matchRoles,
  mergeTwoRowHeading,
  periodGroups,
  yearEndPairs,
  type RoleMap,
} from './roles';

describe('posting ledgers', () => {
  it.each<[string[], boolean]>([
    [['FA Posting Type', 'FA No', 'Amount'], true],
    [['FA Posting Type', 'FA No', 'Amount', 'Cost Price'], false],
    [['FA Posting Date', 'FA No', 'Amount'], true],
    [['Book code', 'Description', 'Amount'], true],
    [['Description', 'Cost', 'Amount'], false],
  ])('%j', (headings, ledger) => {
    expect(isPostingLedger(headings)).toBe(ledger);
  });
});

describe('role matching', () => {
  it.each<[string, string[], RoleMap]>([
    [
      'tax columns are never balances',
      ['Description', 'Tax value', 'Tax cost', 'Tax treatment'],
      { description: 'Description', taxTreatment: 'Tax treatment' },
    ],
    [
      'a dated depreciation charge is not the life',
      ['Description', 'Depreciation Mar 2024', 'Dep rate'],
      { description: 'Description', currentYearDepreciation: 'Depreciation Mar 2024', depreciationRate: 'Dep rate' },
    ],
    ['datum only as a whole heading', ['Beskrywing', 'Datum'], { description: 'Beskrywing', purchaseDate: 'Datum' }],
    ['datum never inside a longer heading', ['Beskrywing', 'Datum ontvang'], { description: 'Beskrywing' }],
    ['registration only as a whole heading', ['Description', 'Registration'], { description: 'Description', numberPlate: 'Registration' }],
    ['registration never inside a longer heading', ['Description', 'Registration fee'], { description: 'Description' }],
    ['an identifier is not the description', ['Asset code', 'Cost'], { assetId: 'Asset code', cost: 'Cost' }],
    ['a posting type is not the class', ['Type', 'Class', 'Description'], { classColumn: 'Class', description: 'Description' }],
  ])('%s', (_name, headings, want) => {
    expect(matchRoles(headings)).toEqual(want);
  });

  it.each<[string, boolean, boolean]>([
    ['Depreciation Mar 2024', true, false],
    ['Dep rate', false, false],
    ['Monthly depreciation', true, false],
    ['Depreciation', true, false],
    ['2024 Depreciation', true, false],
    ['Depreciation 28/02/2024', true, false],
    ['Tax value', false, true],
    ['Tax treatment', false, true],
    ['Acc tax', false, true],
    ['Taxi rank', false, false],
  ])('%s', (heading, charge, tax) => {
    expect(isDepreciationChargeHeading(heading)).toBe(charge);
    expect(isTaxHeading(heading)).toBe(tax);
  });

  it.each<[string[], string[], string | undefined]>([
    [['Purchase Datum'], ['datum'], undefined],
    [['Original cost price'], ['cost price'], 'Original cost price'],
    [['Cost', 'Cost price'], ['cost price', 'cost'], 'Cost price'],
  ])('findHeading %j by %j', (headings, aliases, want) => {
    expect(findHeading(headings, aliases)).toBe(want);
  });

  it.each<[unknown[], boolean]>([
    [['Description', 'Cost', 'Something'], true],
    [['Description', 'Toyota', '12 000'], false],
  ])('looksLikeHeaderRow %j', (cells, header) => {
    expect(looksLikeHeaderRow(cells)).toBe(header);
  });
});

describe('multi-year columns', () => {
  const periods = ['Description', 'Feb_24_Cost', 'Feb_24_AccDepr', 'Feb_25_Cost', 'Feb_25_NBV', 'Feb_25_Disposal cost'];
  it('reads two period groups, the later supplying the balances', () => {
    expect(periodGroups(periods)).toEqual([
      { year: 2025, yearSuffix: '25', cost: { header: 'Feb_25_Cost', columnIndex: 3 }, netBookValue: { header: 'Feb_25_NBV', columnIndex: 4 } },
      { year: 2024, yearSuffix: '24', cost: { header: 'Feb_24_Cost', columnIndex: 1 }, accDepreciation: { header: 'Feb_24_AccDepr', columnIndex: 2 } },
    ]);
    expect(hasMultiYearColumns(periods)).toBe(true);
    expect(chooseBalanceColumns(periods, { cost: 'Feb_24_Cost' })).toEqual({ cost: 'Feb_25_Cost', carryingAmount: 'Feb_25_NBV' });
  });

  it('pairs year-prefixed balances and chooses the later year', () => {
    const headings = ['Description', '2024 Acc dep', '2024 NBV', '2025 Acc dep', '2025 NBV'];
    expect(yearEndPairs(headings).map((p) => [p.year, p.accumulatedDepreciation.header, p.carryingAmount.header])).toEqual([
      [2024, '2024 Acc dep', '2024 NBV'],
      [2025, '2025 Acc dep', '2025 NBV'],
    ]);
    expect(latestYearEndPair(headings)?.year).toBe(2025);
    expect(chooseBalanceColumns(headings, {})).toEqual({ accumulatedDepreciation: '2025 Acc dep', carryingAmount: '2025 NBV' });
    expect(latestYearEndPair(['Description', '2024 Acc dep', '2024 NBV'])).toBeUndefined();
  });

  it.each<[string, number]>([
    ['Cost 2024-02-29', 212_438.240229],
    ['Cost 2025-02-28', 217_538.250228],
    ['Cost', 23],
    ['Closing cost', 58],
    ['Opening cost', -32],
  ])('scores %s', (heading, score) => {
    expect(balanceScore(heading, 'cost', '2025-02-28')).toBeCloseTo(score, 6);
  });

  it('chooses the dated cost of the take-on year and never a tax figure', () => {
    const headings = ['Description', 'Cost 2024-02-29', 'Cost 2025-02-28', 'Tax value', 'Disposals'];
    expect(balanceScore('Cost 2025-02-28', 'cost', '2025-02-28') - balanceScore('Cost 2024-02-29', 'cost', '2025-02-28')).toBeCloseTo(5_100.009999, 6);
    expect(chooseBalanceColumns(headings, {}, '2025-02-28')).toEqual({ cost: 'Cost 2025-02-28' });
  });
});

describe('two-row headings', () => {
  it.each<[string, unknown[], unknown[], string[]]>([
    ['a cost band over dated headings', ['', 'Cost', ''], ['Description', '2024-02-29', '2025-02-28'], ['Description', 'Cost 2024-02-29', 'Cost 2025-02-28']],
    ['a band over a plain header', ['Cost', 'Value'], ['Code', 'Amount'], ['Code', 'Amount']],
    ['a title over a detail header', ['Asset register 2025', ''], ['Description', '2024-02-29'], ['Description', '2024-02-29']],
  ])('%s', (_name, upper, heading, want) => {
    expect(mergeTwoRowHeading(upper, heading)).toEqual(want);
  });
});
