import { describe, expect, it } from 'vitest';
import {
  applyDepreciationTreatments,
  completionEvidenceText,
  hasDepreciableValue,
  initialFieldForIssue,
  lifeIssueText,
  missingLifeWithBalance,
  monthsText,
  nearlyNoValueLeft,
  yearsText,
  fullyDepreciatedCheck,
  includeWithoutPurchaseDate,
  keepValuesTitle,
  lifeEvidenceRows,
  listSummary,
  monthsActionTitle,
  rateActionTitle,
  readLifeForClass,
  refreshRowStatus,
  reviewedLeaseTermOf,
  suspiciousLifeRows,
  useConfirmedRemainingLife,
  type SheetMapping,
  type SmartRow,
  type SuspiciousLifeRow,
} from './lives';

const row = (over: Partial<SmartRow> = {}): SmartRow => ({
  id: 'r1',
  sheetName: 'Register',
  rowNumber: 2,
  cells: [],
  suggestedClass: 'Computer',
  confidence: 'high',
  mappingWarnings: [],
  status: 'ready',
  ...over,
});

describe('readLifeForClass', () => {
  it.each([
    [
      'Computer',
      20,
      { suspicious: true, reasonable: false, ambiguous: false, alternativeRateReading: { ratePercent: 20, impliedLifeYears: 5 } },
      'The source value is 20 — Ledvik does not know the unit. It could be a 20% depreciation rate (about 5 years), or 20 years as stated (outside the usual Computer range).',
    ],
    ['Computer', 4, { suspicious: false, reasonable: true, ambiguous: false }, ''],
    [
      'Computer',
      36,
      { suspicious: true, alternativeMonthsReading: { monthsValue: 36, impliedLifeYears: 3 } },
      'The source value is 36 — Ledvik does not know the unit. It could be 36 months (3 years), or 36 years as stated (outside the usual Computer range).',
    ],
    ['Buildings', 20, { suspicious: false, reasonable: true, ambiguous: false, alternativeRateReading: undefined }, ''],
    [
      'Machinery',
      10,
      { ambiguous: true, suspicious: false, alternativeRateReading: { ratePercent: 10, impliedLifeYears: 10 } },
      'The source value is 10 — it could mean 10 years or a 10% rate, and both are plausible for Machinery. Please confirm.',
    ],
    [
      'Land',
      10,
      { suspicious: true, reasonable: false },
      'Land is not depreciated, so it should not carry a useful life or depreciation rate.',
    ],
    [
      'Computer',
      7,
      { suspicious: true, alternativeRateReading: undefined, alternativeMonthsReading: undefined },
      'The source value is 7 — Ledvik does not know the unit. It could be 7 years as stated (outside the usual Computer range).',
    ],
    ['Other PPE', 101, { reasonable: false }, '101 years is outside the supported 1–100 year range for Other PPE.'],
    ['Other PPE', 100, { reasonable: true }, ''],
    ['Drones', 40, { reasonable: true, suspicious: false }, ''],
  ])('%s with %d', (cls, years, expected, note) => {
    const reading = readLifeForClass(cls, years);
    const picked = Object.fromEntries(Object.keys(expected).map((k) => [k, reading[k as keyof typeof reading]]));
    expect(picked).toEqual(expected);
    expect(reading.note).toBe(note);
  });
});

describe('fullyDepreciatedCheck', () => {
  const conflict = 'Carrying amount is near zero, but cost minus accumulated depreciation does not reconcile.';
  it.each([
    ['acc dep equals cost', { cost: 10_000, accumulatedDepreciation: 10_000 }, true, false, 'Accumulated depreciation equals cost.'],
    ['carrying near zero, cost less acc dep not reconciling', { cost: 10_000, accumulatedDepreciation: 4_000, carryingAmount: 0 }, false, true, conflict],
    ['carrying near zero and reconciling with the residual', { cost: 10_000, accumulatedDepreciation: 8_000, residualValue: 2_000, carryingAmount: 0 }, true, false, undefined],
    ['carrying well above zero', { cost: 10_000, accumulatedDepreciation: 4_000, carryingAmount: 6_000 }, false, false, undefined],
    ['cost less acc dep near the residual', { cost: 10_000, accumulatedDepreciation: 9_000, residualValue: 1_020 }, true, false, undefined],
    ['cost less acc dep well above the residual', { cost: 10_000, accumulatedDepreciation: 5_000, residualValue: 1_000 }, false, false, undefined],
    ['cost alone equal to the residual', { cost: 2_000, residualValue: 2_000 }, true, false, undefined],
    ['cost alone above the residual', { cost: 2_000, residualValue: 500 }, false, false, undefined],
    ['nothing given', {}, false, false, undefined],
  ])('%s', (_name, values, fully, isConflict, reason) => {
    const result = fullyDepreciatedCheck(row(values));
    expect(result.fullyDepreciated).toBe(fully);
    expect(result.conflict).toBe(isConflict);
    expect(result.reason).toBe(reason);
  });
});

describe('applyDepreciationTreatments', () => {
  const sheet: SheetMapping = { sheetName: 'Register', headers: ['Asset', 'Cost', 'Depreciation rate'], depreciationRateColumn: 2 };
  const rateRow = row({ id: 'a', cells: ['PC', '1000', '20'], usefulLife: 20, mappingWarnings: ['Useful life value could not be parsed.'] });
  const naRow = row({ id: 'b', cells: ['Laptop', '900', 'n/a'], reviewedForExport: true });
  const excluded = row({ id: 'c', cells: ['Old', '1', '20'], status: 'excluded', usefulLife: 20 });

  it('converts the rate column, flags what does not convert and keeps excluded rows', () => {
    const [a, b, c] = applyDepreciationTreatments([rateRow, naRow, excluded], [sheet], [
      { sheetName: 'Register', treatment: 'convert_rate_to_life', columnIndex: null },
    ]);
    expect(a.usefulLife).toBe(5);
    expect(a.depreciationProvenance).toEqual({
      sourceHeader: 'Depreciation rate',
      sourceValue: '20',
      interpretation: 'annual_percentage_rate',
      convertedUsefulLife: 5,
      decision: 'converted_to_useful_life',
      alreadyConverted: true,
    });
    expect(a.mappingWarnings).toEqual([]);
    expect(a.status).toBe('ready');
    expect(b.usefulLife).toBeUndefined();
    expect(b.mappingWarnings).toEqual(['Depreciation rate could not be converted to useful life.']);
    expect(b.status).toBe('needs_review');
    expect(b.reviewedForExport).toBe(false);
    expect(b.reviewReason).toBe('Depreciation rate could not be converted to useful life.');
    expect(c).toBe(excluded);
  });

  it('leave_blank clears lives and drops both treatment warnings', () => {
    const warned = row({
      id: 'd',
      cells: ['X', '1', '20'],
      usefulLife: 20,
      mappingWarnings: ['Depreciation rate could not be converted to useful life.', 'Useful life value could not be parsed.', 'Other.'],
    });
    const [d] = applyDepreciationTreatments([warned], [sheet], [{ sheetName: 'Register', treatment: 'leave_blank', columnIndex: 2 }]);
    expect(d.usefulLife).toBeUndefined();
    expect(d.mappingWarnings).toEqual(['Other.']);
  });
});

describe('refreshRowStatus', () => {
  it.each([
    ['excluded stays excluded', row({ status: 'excluded', mappingWarnings: ['w'] }), 'excluded', undefined],
    ['no class', row({ suggestedClass: undefined }), 'unclassified', undefined],
    ['fallback and pair', row({ detectionSource: 'description_fallback', possibleDisposalPair: true, mappingWarnings: ['W.'] }), 'needs_review',
      'Description fallback should be reviewed. Possible disposal pair should be reviewed. W.'],
    ['low confidence', row({ confidence: 'low' }), 'needs_review', undefined],
    ['clean', row({ detectedClass: 'Computer', suggestedClass: undefined }), 'ready', undefined],
  ])('%s', (_name, input, status, reason) => {
    const out = refreshRowStatus(input);
    expect(out.status).toBe(status);
    expect(out.reviewReason).toBe(reason);
  });

  it('a row that comes to need review loses its reviewed mark', () => {
    expect(refreshRowStatus(row({ reviewedForExport: true, confidence: 'low' })).reviewedForExport).toBe(false);
    expect(refreshRowStatus(row({ reviewedForExport: true })).reviewedForExport).toBe(true);
  });
});

describe('missing purchase dates', () => {
  const rows = [
    row({ id: 'a', status: 'needs_review', reviewReason: 'x' }),
    row({ id: 'b', purchaseDate: '2020-01-01', status: 'needs_review' }),
    row({ id: 'c', status: 'needs_review' }),
    row({ id: 'd', status: 'needs_review', usefulLife: 0 }),
    row({ id: 'e', status: 'needs_review', usefulLife: 4 }),
  ];
  it('includeWithoutPurchaseDate marks only named rows without a date', () => {
    const out = includeWithoutPurchaseDate(rows, ['a', 'b']);
    expect(out[0]).toMatchObject({ status: 'ready', reviewedForExport: true, values: { smartRedederDecision: 'include_without_purchase_date_pause_depreciation' } });
    expect(out[0].reviewReason).toBeUndefined();
    expect(out[1]).toBe(rows[1]);
    expect(out[2]).toBe(rows[2]);
  });
  it('useConfirmedRemainingLife also needs a life above 0', () => {
    const out = useConfirmedRemainingLife(rows, ['a', 'd', 'e']);
    expect(out[0]).toBe(rows[0]);
    expect(out[3]).toBe(rows[3]);
    expect(out[4]).toMatchObject({ status: 'ready', values: { smartRedederDecision: 'include_without_purchase_date_confirmed_remaining_life' } });
  });
  it.each([
    ['reviewed_lease_term_years:7', 7],
    ['reviewed_lease_term_years:0', undefined],
    ['reviewed_lease_term_years:x', undefined],
    ['other:7', undefined],
  ])('reviewedLeaseTermOf(%s)', (text, years) => {
    expect(reviewedLeaseTermOf(text)).toBe(years);
  });
});

describe('useful-life review cards', () => {
  const sheet: SheetMapping = { sheetName: 'Register', headers: ['ID', 'Description', 'Class', 'Cost', 'Life'], usefulLifeColumn: 4 };
  const pc = row({ id: 'a', description: 'Laptop', assetId: 'C1', cells: ['C1', 'Laptop', 'Computer', '1000', '20'], usefulLife: 20 });
  const issue = { type: 'suspicious_useful_life', affectedRowIds: ['a'] };

  it('suspiciousLifeRows proposes the rate reading and names the source column', () => {
    const [r] = suspiciousLifeRows([pc], issue, [sheet]);
    expect(r).toMatchObject({ proposedLife: 5, rateLabel: 'Convert 20% rate to 5 years', sourceColumn: 'Column 5 (Life)' });
    expect(r.reason).toBe(readLifeForClass('Computer', 20).note);
    const [m] = suspiciousLifeRows([{ ...pc, usefulLife: 36 }], issue, [sheet]);
    expect(m).toMatchObject({ proposedMonthsLife: 3, monthsLabel: 'Convert 36 months to 3 years' });
  });

  const card = (rateLabel?: string, monthsLabel?: string, assetClass = 'Computer'): SuspiciousLifeRow => ({
    rowId: 'x',
    assetClass,
    reading: readLifeForClass(assetClass, 4),
    reason: '',
    rateLabel,
    monthsLabel,
  });
  it.each([
    ['one row', [card('Convert 20% rate to 5 years')], 'Convert 20% rate to 5 years'],
    ['one label twice', [card('Convert 20% rate to 5 years'), card('Convert 20% rate to 5 years')], 'Convert 20% rate to 5 years (2)'],
    ['different labels', [card('Convert 20% rate to 5 years'), card('Convert 25% rate to 4 years')], 'Convert Computer rate-like values (2)'],
    ['different labels and classes', [card('Convert 20% rate to 5 years'), card('Convert 10% rate to 10 years', undefined, 'Machinery')], 'Convert rate-like values (2)'],
    ['none', [card()], 'Convert Computer rate-like values'],
    ['no rows', [], 'Convert rate to useful life'],
  ])('rateActionTitle: %s', (_name, rows, title) => {
    expect(rateActionTitle(rows)).toBe(title);
  });
  it.each([
    ['one', [card(undefined, 'Convert 36 months to 3 years')], 'Convert 36 months to 3 years'],
    ['same twice', [card(undefined, 'Convert 36 months to 3 years'), card(undefined, 'Convert 36 months to 3 years')], 'Convert 36 months to 3 years (2)'],
    ['different', [card(undefined, 'Convert 36 months to 3 years'), card(undefined, 'Convert 48 months to 4 years')], 'Convert 2 month-based values to years'],
    ['none', [card()], 'Convert months to useful life years'],
  ])('monthsActionTitle: %s', (_name, rows, title) => {
    expect(monthsActionTitle(rows)).toBe(title);
  });
  it.each([
    [[card()], 'Keep Computer values as-is'],
    [[card(), card(undefined, undefined, 'Machinery')], 'Keep values as-is'],
  ])('keepValuesTitle %#', (rows, title) => {
    expect(keepValuesTitle(rows)).toBe(title);
  });

  it('the advisory names the source and the class range', () => {
    const [e] = lifeEvidenceRows([pc], issue, [sheet]);
    expect(e.advisory).toBe("Source: 20 in 'Life' (unit not confirmed) = 20 years — outside the usual Computer range of 3–5.");
    expect(e).toMatchObject({ asset: 'Laptop (C1)', heading: 'Life', unit: 'unknown', lifeMonths: 240, valueKind: 'Direct source value' });
  });

  it.each([
    ['months stated in the value', '36 months', undefined, 3, 'months', 36, 'Unit stated in source'],
    ['the sheet unit', '48', 'months' as const, 4, 'months', 48, 'Unit inferred from column mapping'],
    ['a rate stated in the value', '20%', undefined, 5, 'percentage', 60, 'Unit stated in source'],
    ['a mixed sheet falls back to the heading', '7', 'mixed' as const, 7, 'unknown', 84, 'Unit inferred from column mapping'],
  ])('evidence unit: %s', (_name, value, termUnit, life, unit, months, unitSource) => {
    const r = row({ id: 'a', cells: ['C1', 'Laptop', 'Computer', '1000', value], usefulLife: life });
    const [e] = lifeEvidenceRows([r], issue, [{ ...sheet, termUnit }]);
    expect(e).toMatchObject({ unit, lifeMonths: months, unitSource });
  });

  it.each([
    [[], '—'],
    [['Laptop'], 'Laptop'],
    [['Laptop', 'Desk', 'Car'], 'Laptop +2 more'],
  ])('listSummary %j', (texts, summary) => {
    expect(listSummary(texts)).toBe(summary);
  });
});

describe('take-on balances', () => {
  it.each([
    ['near nothing left by carrying amount', { cost: 50_000, carryingAmount: 400 }, true],
    ['cost less acc dep above the tolerance', { cost: 50_000, accumulatedDepreciation: 49_000 }, false],
    ['both forms at or below the tolerance', { cost: 50_000, accumulatedDepreciation: 49_600, carryingAmount: 400 }, true],
    ['cost alone', { cost: 50_000 }, false],
  ])('nearlyNoValueLeft: %s', (_name, values, yes) => {
    expect(nearlyNoValueLeft(row(values))).toBe(yes);
  });

  it.each([
    ['depreciating with value left', row({ cost: 1_000, accumulatedDepreciation: 200 }), true],
    ['fully depreciated', row({ cost: 1_000, accumulatedDepreciation: 1_000 }), false],
    ['land', row({ suggestedClass: 'Land', cost: 1_000 }), false],
    ['no values', row(), false],
  ])('hasDepreciableValue: %s', (_name, input, yes) => {
    expect(hasDepreciableValue(input)).toBe(yes);
  });

  it.each([
    ['no life with a balance', row({ cost: 1_000, accumulatedDepreciation: 200 }), true],
    ['with a life', row({ cost: 1_000, accumulatedDepreciation: 200, usefulLife: 4 }), false],
    ['declared complete', row({ cost: 1_000, accumulatedDepreciation: 200, depreciationCompleteAtTakeOn: true }), false],
    ['fully depreciated', row({ cost: 1_000, accumulatedDepreciation: 1_000 }), false],
    ['excluded', row({ cost: 1_000, status: 'excluded' }), false],
    ['land', row({ suggestedClass: 'Land', cost: 1_000 }), false],
    ['no balances', row(), false],
  ])('missingLifeWithBalance: %s', (_name, input, yes) => {
    expect(missingLifeWithBalance(input)).toBe(yes);
  });
});

describe('texts', () => {
  it.each([
    [yearsText(1), '1 year'],
    [yearsText(2.5), '2.5 years'],
    [yearsText(1 / 3), '0.33 years'],
    [monthsText(30), '30 months (2.5 years)'],
    [monthsText(11), undefined],
  ])('%s', (text, expected) => {
    expect(text).toBe(expected);
  });

  it.each([
    [undefined, '-'],
    [{ sourceHeader: 'Dep charge 2024', sourceValue: '0' }, 'Dep charge 2024: 0'],
    [
      { sourceHeader: 'Rate', sourceValue: '20%', sourcePeriodStart: '2023-03-01', sourcePeriodEnd: '2024-02-29', nominalLifeEndDate: '2019-06-30' },
      'Rate: 20% · Source period 01/03/2023 to 29/02/2024 · Nominal life ended 30/06/2019',
    ],
    [{ sourceHeader: 'Rate', sourceValue: '10', sourcePeriodStart: '2023-03-01' }, 'Rate: 10 · Shared source period starts 01/03/2023'],
  ])('completionEvidenceText %#', (evidence, text) => {
    expect(completionEvidenceText(row({ completionEvidence: evidence }))).toBe(text);
  });

  it.each([
    [{ type: 'description_quality', mappingField: 'assetId' }, 'assetId'],
    [{ type: 'description_quality' }, 'description'],
    [{ type: 'depreciation_terms', mappingField: 'cost' }, 'usefulLife'],
    [{ type: 'class_conflict' }, 'cost'],
  ])('initialFieldForIssue %j', (issue, field) => {
    expect(initialFieldForIssue(issue)).toBe(field);
  });

  it('lifeIssueText uses the single advisory, the many-row text or the description', () => {
    const sheet: SheetMapping = { sheetName: 'Register', headers: ['Life'], usefulLifeColumn: 0 };
    const rows = [row({ id: 'a', cells: ['20'], usefulLife: 20 }), row({ id: 'b', cells: ['25'], usefulLife: 25 })];
    const one = { type: 'useful_life_threshold', affectedRowIds: ['a'] };
    expect(lifeIssueText(one, lifeEvidenceRows(rows, one, [sheet]))).toBe(
      "Source: 20 in 'Life' (unit not confirmed) = 20 years — outside the usual Computer range of 3–5.",
    );
    const both = { ...one, affectedRowIds: ['a', 'b'] };
    expect(lifeIssueText(both, lifeEvidenceRows(rows, both, [sheet]))).toBe(
      "Review each row's true source value, source column, confirmed unit when known, and calculated useful life below. Ledvik changes nothing unless you choose an action.",
    );
    const other = { type: 'depreciation_terms', description: 'Own words.', affectedRowIds: ['a'] };
    expect(lifeIssueText(other, [])).toBe('Own words.');
    const [e] = lifeEvidenceRows([row({ id: 'a', usefulLife: 4, suggestedClass: undefined })], other, []);
    expect(e.advisory).toBe('Source evidence unavailable; Ledvik currently shows 4 years (unit not confirmed) — review this useful life.');
    expect(e).toMatchObject({ asset: 'Unnamed asset', heading: 'Unknown source column', valueKind: 'Inferred value' });
  });
});
