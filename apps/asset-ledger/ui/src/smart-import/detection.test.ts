import { describe, expect, it } from 'vitest';
import {
  classFromSheetName,
  columnLabel,
  detectClass,
  exactClassLabel,
  sheetNameClassHint,
  sheetNameConfirmsClass,
  type ClassDetection,
  type DetectionInput,
} from './detection';

describe('detectClass', () => {
  it.each<[string, DetectionInput, ClassDetection]>([
    ['a class-column value', { classColumnValue: 'Vehicles' }, { assetClass: 'Motor vehicles', source: 'class_column', confidence: 'high', matchedKeyword: 'vehicles', needsReview: false }],
    [
      'a class-column value that names no class',
      { classColumnValue: 'Equipment' },
      { source: 'class_column', confidence: 'unknown', matchedKeyword: 'Equipment', needsReview: true, reviewReason: 'Source class "Equipment" needs an explicit class decision.' },
    ],
    [
      'an ambiguous class-column value',
      { classColumnValue: 'Computer desk' },
      {
        source: 'class_column',
        confidence: 'unknown',
        matchedKeyword: 'Computer desk',
        needsReview: true,
        reviewReason: 'Source class "Computer desk" matches more than one class (Computer, Furniture & fittings) — choose one explicitly.',
      },
    ],
    ['a heading row', { sectionClass: 'Voertuie', description: 'Toyota' }, { assetClass: 'Motor vehicles', source: 'section_heading', confidence: 'high', matchedKeyword: 'Voertuie', needsReview: false }],
    [
      'a heading row that names no class',
      { sectionClass: 'Sundry items' },
      {
        assetClass: 'Sundry items',
        source: 'section_heading',
        confidence: 'low',
        matchedKeyword: 'Sundry items',
        needsReview: true,
        reviewReason: 'Section heading "Sundry items" is not a recognised class — confirm before importing.',
      },
    ],
    ['a class-named sheet', { sheetName: 'Computers', description: 'Dell laptop' }, { assetClass: 'Computer', source: 'sheet_name', confidence: 'medium', matchedKeyword: 'computers', needsReview: false }],
    [
      'a direct keyword against the sheet',
      { sheetName: 'Computers', description: 'Toyota bakkie' },
      {
        assetClass: 'Motor vehicles',
        source: 'description_fallback',
        confidence: 'high',
        matchedKeyword: 'bakkie',
        needsReview: true,
        reviewReason:
          'Description contains a direct "bakkie" keyword for Motor vehicles, but source sheet "Computers" suggested Computer. Confirm the correct class before importing.',
        sourceSheetClass: 'Computer',
      },
    ],
    ['an ambiguous description', { description: 'Pump' }, { source: 'description_fallback', confidence: 'low', matchedKeyword: 'Pump', needsReview: true, reviewReason: 'Description keyword is ambiguous.' }],
    [
      'a description keyword',
      { description: 'Main tractor 5055E' },
      { assetClass: 'Farming equipment', source: 'description_fallback', confidence: 'medium', matchedKeyword: 'tractor', needsReview: true, reviewReason: 'Description fallback requires review.' },
    ],
    [
      'a brand alone',
      { description: 'John Deere 5055E' },
      { assetClass: 'Farming equipment', source: 'description_fallback', confidence: 'low', matchedKeyword: 'john deere', needsReview: true, reviewReason: 'Brand-only fallback requires review.' },
    ],
    [
      'a sheet that only hints, then the description',
      { sheetName: 'Bakkies', description: 'Hilux 2.4' },
      { assetClass: 'Motor vehicles', source: 'description_fallback', confidence: 'medium', matchedKeyword: 'hilux', needsReview: true, reviewReason: 'Description fallback requires review.' },
    ],
    ['nothing to go on', { description: 'Sundry' }, { source: 'unknown', confidence: 'unknown', needsReview: true, reviewReason: 'Asset class could not be determined.' }],
  ])('%s', (_name, input, want) => {
    expect(detectClass(input)).toEqual(want);
  });
});

describe('sheet names', () => {
  it.each<[string, string | undefined, string, boolean, string | undefined]>([
    ['Plant and Equipment', 'Machinery', 'Machinery', true, undefined],
    ['Bakkies', 'Motor vehicles', 'Motor vehicles', false, 'Motor vehicles'],
    ['Computers', 'Computer', 'Computer', true, undefined],
    ['Computers 2024', 'Computer', 'Computer', true, undefined],
    ['Gereedskap van die plaas', undefined, 'Motor vehicles', false, undefined],
  ])('%s', (name, fromName, className, confirms, hint) => {
    expect(classFromSheetName(name)?.className).toBe(fromName);
    expect(sheetNameConfirmsClass(name, className)).toBe(confirms);
    expect(sheetNameClassHint(name)).toBe(hint);
  });

  it.each<[string, string | undefined]>([
    ['Computers', 'Computer'],
    ['Computers (Pty) Ltd', undefined],
    ['Voertuie', 'Motor vehicles'],
    ['Dell laptop', undefined],
    ['Equipment', undefined],
  ])('exactClassLabel %s', (text, want) => {
    expect(exactClassLabel(text)).toBe(want);
  });

  it.each<[number, string]>([
    [0, 'Column 1 (A)'],
    [25, 'Column 26 (Z)'],
    [26, 'Column 27 (AA)'],
  ])('columnLabel %s', (index, label) => {
    expect(columnLabel(index)).toBe(label);
  });
});
