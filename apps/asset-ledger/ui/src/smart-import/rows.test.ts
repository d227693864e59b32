import { describe, expect, it } from 'vitest';
import {
  assetNameLabel,
  classHeadingOf,
  classLabelOf,
  genericHeadingOf,
  hasAssetEvidence,
  hasValues,
  isAssetLike,
  isCodeLike,
  isMakeModel,
  isMetadataText,
  isZeroValueRow,
  rowKind,
  stripNumbering,
  type RowKind,
  type RowValues,
} from './rows';

describe('row kinds', () => {
  const header = ['Description', 'Purchase date', 'Cost', 'Acc dep', 'NBV', 'Life', 'Rate'];
  it.each<[string, unknown[], RowKind | undefined]>([
    ['empty cells', ['', ' ', null], 'blank'],
    ['a repeated header', header, 'repeated_header'],
    ['numbers one to seven', ['1', '2', '3', '4', '5', '6', '7'], 'repeated_header'],
    ['numbers one to four', ['1', '2', '3', '4'], undefined],
    ['a total', ['Total Computers', '', '12 000'], 'total'],
    ['a note', ['Note: assets verified on site'], 'note'],
    ['a summary', ['Depreciation movement summary'], 'summary'],
    ['a tax summary', ['Tax summary 2025', '120'], 'summary'],
    ['a reconciliation, which the total test takes', ['Book to tax reconciliation', '120'], 'total'],
    ['a title', ['Prepared by: J Botha'], 'metadata'],
    ['an asset', ['Dell laptop', '2024-03-01', '12 000'], undefined],
  ])('%s', (_name, cells, kind) => {
    expect(rowKind(cells)).toBe(kind);
  });

  it('takes a loosely numbered row as a header only beside header words', () => {
    const cells = ['1', '2', '3', '4', '5', '9', '7', '8', '12', '13'];
    expect(rowKind(cells)).toBeUndefined();
    expect(rowKind(cells, { previousRow: ['Description', 'Cost'] })).toBe('repeated_header');
  });

  it.each<[unknown[], boolean]>([
    [['', ''], false],
    [['1', '2', '3', '4', '5'], false],
    [['Desk'], false],
    [['Desk', 'Oak'], true],
    [['R 1 200'], true],
  ])('hasValues %j', (cells, want) => {
    expect(hasValues(cells)).toBe(want);
  });
});

describe('label rows', () => {
  const heading = (text: string) => ({ description: text, values: [text], valuesMap: { description: text } });
  it.each<[string, string | undefined, string | undefined]>([
    ['MOTOR VEHICLES', 'Motor vehicles', undefined],
    ['MOTOR VEHICLES - 2024', 'Motor vehicles', undefined],
    ['Voertuie (3)', 'Motor vehicles', undefined],
    ['Fixed Assets - Other', undefined, 'Fixed Assets - Other'],
    ['Equipment', undefined, 'Equipment'],
    ['Prepared by', undefined, undefined],
  ])('%s', (text, inheritedClass, generic) => {
    expect(classHeadingOf(heading(text))?.inheritedClass).toBe(inheritedClass);
    expect(genericHeadingOf(heading(text))?.label).toBe(generic);
  });

  it('takes no class heading from an asset row', () => {
    expect(classHeadingOf({ description: 'Computers', values: ['Computers', '1200'], valuesMap: { description: 'Computers', cost: 1200 } })).toBeUndefined();
  });

  it.each<[string, string]>([
    ['MOTOR VEHICLES - 2024', 'MOTOR VEHICLES'],
    ['MOTOR VEHICLES-2024', 'MOTOR VEHICLES'],
    ['Computers (12)', 'Computers'],
    ['01 - Land', 'Land'],
    ['Hilux 2.4', 'Hilux 2.4'],
  ])('stripNumbering %s', (text, want) => {
    expect(stripNumbering(text)).toBe(want);
  });

  it.each<[string, string | undefined]>([
    ['BOREHOLE PUMP', 'BOREHOLE PUMP'],
    ['Borehole pump', undefined],
    ['ACME (PTY) LTD', undefined],
    ['Acme (Pty) Ltd', undefined],
    ['MOTOR VEHICLES', undefined],
    ['FA-0012', undefined],
    ['Main office building', undefined],
    ['Cold room 03', undefined],
    ['Cold room - 03', 'Cold room - 03'],
  ])('assetNameLabel %s', (text, want) => {
    expect(assetNameLabel(text)).toBe(want);
  });

  it.each<[string, boolean]>([
    ['Borehole pump', true],
    ['Hilux D4D', true],
    ['BOREHOLE PUMP', false],
    ['Toyota Hilux 2.4 GD6', true],
    ['Motor vehicles', false],
    ['Office chair black', false],
  ])('isMakeModel %s', (text, want) => {
    expect(isMakeModel(text)).toBe(want);
  });

  it.each<[string, boolean]>([
    ['FA-0012', true],
    ['MV12A', true],
    ['2024', false],
    ['ABCDE12', false],
    ['', false],
  ])('isCodeLike %s', (text, want) => {
    expect(isCodeLike(text)).toBe(want);
  });

  it.each<[string, boolean]>([
    ['', true],
    ['Prepared by J Botha', true],
    ['For the year ended 28 February 2025', true],
    ['Sheet1', true],
    ['LDG2024', true],
    ['28/02/2025', true],
    ['FY2025', true],
    ['Dell laptop', false],
    ['Toyota Fortuner', false],
  ])('isMetadataText %s', (text, want) => {
    expect(isMetadataText(text)).toBe(want);
  });
});

describe('asset evidence', () => {
  it.each<[string, RowValues, boolean, boolean, boolean]>([
    ['a description with cost 0 and no accumulated depreciation', { description: 'Office chair', cost: 0 }, true, true, false],
    ['a costed description', { description: 'Office chair', cost: 1200 }, false, true, true],
    ['a number as description', { description: '2024', cost: 1200 }, false, false, false],
    ['an account code', { description: '1200/10', cost: 1200 }, false, false, false],
    ['a code with a date', { referenceCode: 'FA-1', purchaseDate: '2024-03-01', cost: 5 }, false, true, true],
    ['a date with a cost', { purchaseDate: '2024-03-01', cost: 5 }, false, true, true],
    ['a total line', { description: 'Total', cost: 5 }, false, false, false],
  ])('%s', (_name, values, zero, evidence, assetLike) => {
    expect(isZeroValueRow(values)).toBe(zero);
    expect(hasAssetEvidence(values)).toBe(evidence);
    expect(isAssetLike(values)).toBe(assetLike);
  });

  it('counts a mapped carrying amount in the zero-value test', () => {
    expect(isZeroValueRow({ description: 'Chair', carryingAmount: 300 }, { carryingAmountMapped: true })).toBe(false);
    expect(isZeroValueRow({ description: 'Chair', carryingAmount: 300 })).toBe(true);
  });
});

describe('class labels', () => {
  it.each<[string, string | undefined]>([
    ['Computers', 'Computer'],
    ['Trekkers', 'Farming equipment'],
    ['Fixed Assets - Other', undefined],
    ['Sundry', undefined],
  ])('classLabelOf %s', (text, want) => {
    expect(classLabelOf(text)).toBe(want);
  });
});
