import { describe, expect, it } from 'vitest';
import type { ScheduleRow } from '../document/document';
import { roundCents } from '../document/rounding';
import { classifyTemporaryDifference, measureScheduleRow } from './deferredMeasure';

const measured = (fields: Partial<ScheduleRow>): ScheduleRow => ({ id: 'r1', description: 'Row', inputMode: 'measured', openingBalance: 0, ...fields });

describe('measuring a schedule row at 27%', () => {
  it.each([
    ['asset item CA above TB', { itemKind: 'asset', closingCarryingAmount: 1000000, closingTaxBase: 800000 }, 'liability', 54000, 'taxable'],
    ['liability item CA above TB', { itemKind: 'liability', closingCarryingAmount: 1000000, closingTaxBase: 800000 }, 'asset', 54000, 'deductible'],
    ['difference 0.004 is nil', { itemKind: 'asset', closingCarryingAmount: 100.004, closingTaxBase: 100 }, 'nil', 0, 'nil'],
    ['difference 0.006 is measured', { itemKind: 'asset', closingCarryingAmount: 100.006, closingTaxBase: 100 }, 'liability', 0, 'taxable'],
    ['closing TB 0 entered measures', { itemKind: 'asset', closingCarryingAmount: 1000, closingTaxBase: 0 }, 'liability', 270, 'taxable'],
  ] as const)('%s', (_name, fields, side, balance, nature) => {
    const r = measureScheduleRow(measured(fields as Partial<ScheduleRow>), 27);
    expect(r.position).toBe(side);
    expect(r.closingBalance).toBeCloseTo(balance, 10);
    expect(r.measurement?.temporaryDifferenceNature).toBe(nature);
    expect(r.measurement?.classificationStatus).toBe('measured');
  });

  it.each([
    ['closing TB blank', { itemKind: 'asset', closingCarryingAmount: 1000, closingTaxBase: '' }, 'incomplete_inputs'],
    ['closing TB null', { itemKind: 'asset', closingCarryingAmount: 1000, closingTaxBase: null }, 'incomplete_inputs'],
    ['only the opening CA', { itemKind: 'asset', openingCarryingAmount: 500, closingCarryingAmount: 1000, closingTaxBase: 0 }, 'incomplete_inputs'],
    ['no kind', { closingCarryingAmount: 1000, closingTaxBase: 0 }, 'needs_classification'],
  ] as const)('%s is nil and flagged', (_name, fields, status) => {
    const r = measureScheduleRow(measured(fields as Partial<ScheduleRow>), 27);
    expect([r.position, r.openingBalance, r.closingBalance]).toEqual(['nil', 0, 0]);
    expect(r.measurement?.classificationStatus).toBe(status);
    expect(r.incompleteInputs).toBe(status === 'incomplete_inputs');
    expect(r.needsClassification).toBe(status === 'needs_classification');
  });

  it.each([
    [
      'asset DTL',
      { itemKind: 'asset', closingCarryingAmount: 1000000, closingTaxBase: 800000 },
      'Carrying amount R1,000,000 exceeds tax base R800,000 on an asset item → taxable temporary difference R200,000 → deferred tax liability R54,000 at 27%.',
    ],
    [
      'equal',
      { itemKind: 'liability', closingCarryingAmount: 10.5, closingTaxBase: 10.5 },
      'Carrying amount R10.50 equals tax base R10.50 on a liability item → no temporary difference → nil deferred tax at 27%.',
    ],
    [
      'negative entry on a liability item',
      { itemKind: 'liability', closingCarryingAmount: -5000, closingTaxBase: 0 },
      'Carrying amount R5,000 is less than tax base R0 on a liability item → taxable temporary difference R5,000 → deferred tax liability R1,350 at 27%. Entered as \u22125,000.00 on a liability item → deferred tax liability R1,350.00. If this is a provision of R5,000.00, enter it as a positive amount → deferred tax asset R1,350.00.',
    ],
    [
      'incomplete without kind',
      { closingCarryingAmount: 1000 },
      'Measured row is incomplete: choose item kind and enter both closing carrying amount and closing tax base before IAS 12 measurement can compute. Blank values are not treated as zero.',
    ],
    [
      'side change',
      { itemKind: 'asset', openingCarryingAmount: 0, openingTaxBase: 370.37037, closingCarryingAmount: 185.185185, closingTaxBase: 0 },
      'Carrying amount R185.19 exceeds tax base R0 on an asset item → taxable temporary difference R185.19 → deferred tax liability R50 at 27%. The position moved from a deferred tax asset of R100 to a deferred tax liability of R50; the full movement is recognised in profit or loss.',
    ],
  ] as const)('explains %s', (_name, fields, text) => {
    expect(measureScheduleRow(measured(fields as Partial<ScheduleRow>), 27).explanation).toBe(text);
  });

  it('measures the opening balance at the opening rate unless the row has its own rate', () => {
    const fields = { itemKind: 'asset', openingCarryingAmount: 100000, openingTaxBase: 0, closingCarryingAmount: 100000, closingTaxBase: 0 } as const;
    const r = measureScheduleRow(measured(fields), 27, 28);
    expect([r.openingBalance, r.closingBalance, r.measurement?.openingApplicableRate]).toEqual([28000, 27000, 28]);
    const own = measureScheduleRow(measured({ ...fields, taxRate: 27 }), 27, 28);
    expect([own.openingBalance, own.measurement?.openingApplicableRate]).toEqual([27000, undefined]);
  });

  it.each([
    ['stored sides', { position: 'asset', openingBalance: 100, closingBalance: 50 }, 'asset', 100, 50],
    ['stored side, movement', { position: 'liability', openingBalance: 100, movement: -40 }, 'liability', 100, 60],
    ['signed, closing positive', { openingBalance: -20, closingBalance: 30 }, 'asset', 0, 30],
    ['signed, closing negative', { openingBalance: -20, movement: -10 }, 'liability', 20, 30],
    ['signed, runs off from a DTL', { openingBalance: -20, movement: 20 }, 'liability', 20, 0],
    ['both zero', { position: 'asset', openingBalance: 0, closingBalance: 0 }, 'nil', 0, 0],
  ] as const)('balance-only: %s', (_name, fields, side, opening, closing) => {
    const r = measureScheduleRow({ id: 'b', inputMode: 'manual', ...(fields as Partial<ScheduleRow>) }, 27);
    expect([r.position, r.openingBalance, r.closingBalance]).toEqual([side, opening, closing]);
  });

  it.each([
    [0.125, 0.13],
    [-0.125, -0.12],
    [54000.004, 54000],
  ])('rounds %d to cents as %d', (x, y) => expect(roundCents(x)).toBe(y));

  it('a zero rate classifies nil', () => {
    expect(classifyTemporaryDifference(1000, 0, 'asset')).toEqual({ position: 'nil', balance: 0, nature: 'nil' });
  });
});
