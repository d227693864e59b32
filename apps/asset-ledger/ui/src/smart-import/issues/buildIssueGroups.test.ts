import { describe, expect, it } from 'vitest';
import { duplicateIssues } from '../duplicates';
import type { SheetMapping, SheetReview } from '../headers';
import type { ScanRow, ScanValues } from '../scan';
import { buildIssueGroups, consolidate, sortIssues, type IssueInputs } from './buildIssueGroups';
import { byClassText, financialFindings } from './financialIssues';
import { autoIgnorableIssues, autoIgnoreDecisions, focusedIssues, hiddenOptionalCount, isFocusedIssue } from './focus';
import type { IssueGroup } from './model';

const headers = ['Asset code', 'Description', 'Purchase date', 'Cost', 'Acc dep', 'Book value', 'Residual', 'Dep rate', 'Useful life'];
type Column = 'assetId' | 'description' | 'purchaseDate' | 'cost' | 'accumulatedDepreciation' | 'carryingAmount' | 'residualValue' | 'depreciationRate' | 'usefulLifeYears';
const standard: Partial<Record<Column, number>> = { assetId: 0, description: 1, purchaseDate: 2, cost: 3, accumulatedDepreciation: 4, carryingAmount: 5, residualValue: 6 };

function mapping(sheetName: string, extra: Partial<SheetMapping> = {}): SheetMapping {
  return {
    sheetName,
    headerRow: 1,
    headerValues: headers,
    columns: standard,
    confidence: 'high',
    warnings: [],
    depreciationTermUnit: 'unknown',
    periodColumnMeta: { hasMultiYearPeriodHeaders: false },
    ...extra,
  };
}

const review = (m: SheetMapping, extra: Partial<SheetReview> = {}): SheetReview => ({
  sheetName: m.sheetName,
  rowCount: 10,
  detectedClass: 'Computer',
  sheetType: 'asset_listing',
  defaultAction: 'include',
  action: 'include',
  reason: '',
  mapping: m,
  warnings: [],
  ...extra,
});

const rawOf: Record<string, keyof ScanValues> = {
  'Asset code': 'referenceCode',
  Description: 'description',
  'Purchase date': 'purchaseDate',
  Cost: 'cost',
  'Acc dep': 'accDepreciationAtTakeOn',
  'Book value': 'carryingAmount',
  Residual: 'residualValue',
  'Useful life': 'usefulLife',
};

let serial = 0;
/** An asset row; the raw cells follow the values unless given. */
function row(sheet: string, cls: string | undefined, values: ScanValues, extra: Partial<ScanRow> = {}, cells: Record<string, string> = {}): ScanRow {
  serial += 1;
  const rawRow: Record<string, string> = {};
  for (const h of headers) {
    const v = rawOf[h] !== undefined ? values[rawOf[h]!] : undefined;
    rawRow[h] = v === undefined ? '' : String(v);
  }
  Object.assign(rawRow, cells);
  return {
    id: `${sheet}_${serial}`,
    sourceWorkbook: 'client.xlsx',
    sourceSheet: sheet,
    sourceRow: serial,
    rawRow,
    rowType: 'asset',
    values,
    assetDescription: values.description ?? '',
    ...(cls !== undefined ? { detectedClass: cls, suggestedClass: cls } : {}),
    detectionSource: 'sheet_name',
    confidence: 'high',
    status: cls !== undefined ? 'ready' : 'unclassified',
    needsReview: false,
    reviewReason: '',
    mappingWarnings: [],
    ...extra,
  };
}

/** A depreciating asset with a date, a cost, accumulated depreciation and a book value that agree. */
const asset = (n: number, extra: ScanValues = {}): ScanValues => ({
  description: `Laptop ${n}`,
  purchaseDate: '2022-03-01',
  cost: 1000,
  accDepreciationAtTakeOn: 200,
  carryingAmount: 800,
  usefulLife: 4,
  ...extra,
});

function build(rows: readonly ScanRow[], mappings: readonly SheetMapping[], extra: Partial<IssueInputs> = {}, reviews?: readonly SheetReview[]): IssueGroup[] {
  return buildIssueGroups({ rows, sheetMappings: mappings, sheetReviews: reviews ?? mappings.map((m) => review(m)), takeOnDate: '2024-03-01', ...extra });
}

const byId = (issues: readonly IssueGroup[], id: string): IssueGroup | undefined => issues.find((g) => g.id === id);
const ids = (issues: readonly IssueGroup[]): string[] => issues.map((g) => g.id);
const labels = (g: IssueGroup | undefined): string[] => (g?.suggestedFixes ?? []).map((f) => f.label);

// ------------------------------------------------------------ cost

describe('missing cost', () => {
  const sheet = 'Computers';
  const amountHeaders = ['Asset code', 'Description', 'Purchase date', 'Amount', 'Acc dep', 'Book value', 'Residual', 'Notes', 'Additions'];
  const sheetRows = (lacking: number, total = 100, lackingText = ''): ScanRow[] =>
    Array.from({ length: total }, (_, i) =>
      i < lacking
        ? row(sheet, 'Computer', asset(i, { cost: undefined }), {}, { Amount: lackingText, Notes: 'see file', Additions: '5' })
        : row(sheet, 'Computer', asset(i), {}, { Amount: String(1000 + i), Notes: 'see file', Additions: '5' }),
    );

  it.each([
    [5, false],
    [6, true],
  ])('%i of 100 review-eligible rows without a cost raise the issue: %s', (lacking, raised) => {
    const m = mapping(sheet, { headerValues: amountHeaders });
    const found = byId(build(sheetRows(lacking), [m]), `${sheet}-missing-cost`);
    expect(found !== undefined).toBe(raised);
    if (raised) expect(found!.affectedRowCount).toBe(lacking);
  });

  it.each([
    ['Cost price', 40, false],
    ['Cost price', 41, true],
    ['Amount', 40, true],
  ])('a %s column with %i unreadable values of 100 raises the issue: %s', (header, unreadable, raised) => {
    const h = [...amountHeaders];
    h[3] = header;
    const rows = sheetRows(unreadable, 100, 'n/a').map((r) => ({ ...r, rawRow: { ...r.rawRow, [header]: r.rawRow.Amount! } }));
    const found = byId(build(rows, [mapping(sheet, { headerValues: h })]), `${sheet}-missing-cost`);
    expect(found !== undefined).toBe(raised);
  });

  it('offers the qualifying columns with three preview values, the current one only when all its values are numbers', () => {
    const all = build(sheetRows(10), [mapping(sheet, { headerValues: amountHeaders })]);
    const found = byId(all, `${sheet}-missing-cost`)!;
    expect(found.title).toBe('Computers - Cost column needs review');
    expect(found.currentMapping).toEqual({ field: 'cost', columnIndex: 3, label: 'Column 4 (D)' });
    expect(labels(found)).toEqual(['Use Column 4 (Amount)', 'Use Column 5 (Acc dep)', 'Use Column 6 (Book value)']);
    expect(found.suggestedFixes[0]).toMatchObject({ action: 'set_sheet_field_mapping', field: 'cost', columnIndex: 3, description: 'Apply this column to all Computers rows.', previewValues: ['1010', '1011', '1012'] });
    const withText = byId(build(sheetRows(10, 100, 'n/a'), [mapping(sheet, { headerValues: amountHeaders })]), `${sheet}-missing-cost`)!;
    expect(labels(withText)).toEqual(['Use Column 5 (Acc dep)', 'Use Column 6 (Book value)']);
  });

  it('reads "Not detected" when no cost column is mapped', () => {
    const m = mapping(sheet, { headerValues: amountHeaders, columns: { ...standard, cost: undefined } });
    expect(byId(build(sheetRows(10), [m]), `${sheet}-missing-cost`)!.currentMapping).toEqual({ field: 'cost', label: 'Not detected' });
  });
});

describe('ambiguous cost', () => {
  const ambiguity = {
    warning: 'Multiple cost columns look plausible (Cost and Book value). Ledvik will not guess — choose the master-register cost column in guided mapping or the review fix.',
    candidates: [
      { header: 'Cost', columnIndex: 3, score: 200, reason: 'strong cost header; mostly numeric values' },
      { header: 'Book value', columnIndex: 5, score: 190, reason: 'weak cost header; mostly numeric values' },
    ],
  };
  it.each([
    ['Computer', true],
    [undefined, false],
  ])('rows of class %s give the issue: %s', (cls, raised) => {
    const m = mapping('Register', { costAmbiguity: ambiguity });
    const found = byId(build([row('Register', cls, asset(1))], [m]), 'Register-ambiguous-cost');
    expect(found !== undefined).toBe(raised);
    if (!raised) return;
    expect(found).toMatchObject({ issueType: 'ambiguous_cost_column', severity: 'high', issueLevel: 'blocking', title: 'Register - Cost column is ambiguous', description: ambiguity.warning });
    expect(found!.currentMapping).toEqual({ field: 'cost', columnIndex: 3, label: 'Column 4' });
    expect(found!.suggestedFixes.map((f) => [f.label, f.description, f.columnIndex])).toEqual([
      ['Use Column 4 (Cost)', 'strong cost header; mostly numeric values', 3],
      ['Use Column 6 (Book value)', 'weak cost header; mostly numeric values', 5],
    ]);
  });
});

// ------------------------------------------------------------ descriptions

describe('descriptions', () => {
  it('quotes the label written above and lists the fixes in order', () => {
    const rows = [
      row('Vehicles', 'Motor vehicles', asset(1, { description: undefined, referenceCode: 'MV-1' }), { adjacentLabel: 'Toyota Hilux' }),
      row('Vehicles', 'Motor vehicles', asset(2, { description: undefined })),
    ];
    const found = byId(build(rows, [mapping('Vehicles')]), 'Vehicles-missing-description')!;
    expect(found.description).toBe(
      "These rows carry values but no description, and an asset cannot import without a name. The register writes the name on the line above (for example “Toyota Hilux”) — accept it with one click if that is the asset's name.",
    );
    expect(found.recommendedTreatment).toBe('Use the name written above each row when that is what the register meant.');
    expect(labels(found)).toEqual(['Use the name written above each row', 'Use asset reference/code as the description', 'Review individual rows', 'Exclude these rows from active import']);
    expect(found.affectedRowCount).toBe(2);
  });

  it('without a label or a reference offers only review and exclusion', () => {
    const found = byId(build([row('Vehicles', 'Motor vehicles', asset(1, { description: undefined }))], [mapping('Vehicles')]), 'Vehicles-missing-description')!;
    expect(found.description.endsWith(' Add the name in the source workbook, or use the asset reference where available.')).toBe(true);
    expect(found.recommendedTreatment).toBeUndefined();
    expect(labels(found)).toEqual(['Review individual rows', 'Exclude these rows from active import']);
  });

  it('gives the advisory quality issue for descriptions that look like dates', () => {
    const r = row('Vehicles', 'Motor vehicles', asset(1, { description: '2021-04-01' }), { mappingWarnings: ['Description looks like a date and needs review.'] });
    const found = byId(build([r], [mapping('Vehicles')]), 'Vehicles-description-quality')!;
    expect(found).toMatchObject({ issueType: 'description_quality', severity: 'medium', issueLevel: 'advisory', title: 'Vehicles - Descriptions need review' });
    expect(found.currentMapping).toEqual({ field: 'description', columnIndex: 1, label: 'Column 2 (B)' });
    expect(labels(found)).toEqual(['Keep descriptions as shown', 'Use asset reference/code as the description', 'Review individual rows', 'Exclude these rows from active import']);
  });
});

// ------------------------------------------------------------ classes

describe('classes', () => {
  it('gives one source-class issue for rows labelled Furniture and no remaining-unclassified issue', () => {
    const rows = [1, 2, 3].map((n) => row('Register', undefined, asset(n), { sourceClassLabel: 'Furniture' }));
    const issues = build(rows, [mapping('Register')]);
    expect(ids(issues.filter((g) => g.issueType === 'unclassified_rows'))).toEqual(['Register-source-class-furniture']);
    const found = byId(issues, 'Register-source-class-furniture')!;
    expect(found.title).toBe('Furniture - Source class needs a decision');
    expect(found.description).toBe(
      'Ledvik preserved the explicit source class "Furniture" but does not map it silently. Map it to an existing class, preserve it as a custom class, or exclude only these rows.',
    );
    expect(found.affectedRowCount).toBe(3);
    expect(labels(found)).toEqual(['Review source class options']);
  });

  const headingReason = 'Under ambiguous heading "Equipment" — assign a Ledvik asset class (not auto-mapped).';
  it.each([
    [
      'section_heading',
      headingReason,
      'Some rows still need an asset class',
      'Some rows sit under an ambiguous section heading such as Equipment or Fixed Assets - Other. Ledvik will not silent-map those headings — assign each row a Ledvik asset class in the review table (or exclude the row).',
      'Assign a Ledvik class',
    ],
    [
      'section_heading',
      '',
      'Some rows still need an asset class',
      'Ledvik found classes for most rows, but a few asset rows still do not clearly belong to a class. Review these rows individually — the sheet tab name is not treated as one class.',
      'Review these rows',
    ],
    [undefined, headingReason, 'Register - Rows need a class', 'Ledvik could not confidently place these rows into a Ledvik asset class.', 'Review these rows'],
  ] as const)('mode %s, reason %j', (mode, reason, title, description, fix) => {
    const m = mapping('Register');
    const rows = [row('Register', undefined, asset(1), { reviewReason: reason })];
    const found = byId(build(rows, [m], {}, [review(m, mode ? { classRowMode: mode } : {})]), 'Register-unclassified')!;
    expect([found.title, found.description, labels(found)]).toEqual([title, description, [fix]]);
  });

  it('offers both classes on a class conflict', () => {
    const rows = [1, 2].map((n) => row('Furniture', 'Computer', asset(n), { sourceSheetClass: 'Furniture & fittings' }));
    const found = byId(build(rows, [mapping('Furniture')]), 'Furniture-class-conflict-computer')!;
    expect(found).toMatchObject({ issueType: 'class_conflict', severity: 'medium', issueLevel: 'advisory', title: 'Furniture - Class conflicts need review' });
    expect(found.description).toBe(
      'Ledvik found 2 rows on the "Furniture" sheet whose description suggests Computer, but the source sheet is treated as Furniture & fittings. Ledvik shows both choices and will not force a change.',
    );
    expect(found.suggestedFixes.map((f) => [f.label, f.description, f.action])).toEqual([
      ['Keep the source class', 'Keep Furniture & fittings for these rows.', 'keep_source_class'],
      ['Use Ledvik’s suggested class', 'Change these rows to Computer.', 'use_suggested_class'],
      ['Review individual rows', 'Show the conflicting rows and choose another class if needed.', 'review_rows'],
    ]);
  });

  it('drops the unclassified issue of a sheet that has a sheet-class decision', () => {
    const m = mapping('Sundry');
    const rows = [row('Sundry', undefined, asset(1)), row('Sundry', undefined, asset(2))];
    const issues = build(rows, [m], {}, [review(m, { detectedClass: undefined })]);
    expect(ids(issues.filter((g) => g.sheetName === 'Sundry' && (g.issueType === 'unclassified_rows' || g.issueType === 'sheet_class_decision')))).toEqual(['Sundry-sheet-class-decision']);
    const decided = build(rows, [m], { sheetClassDecisions: [{ sheetName: 'Sundry', action: 'exclude_sheet' }] }, [review(m, { detectedClass: undefined })]);
    expect(ids(decided.filter((g) => g.issueType === 'unclassified_rows'))).toEqual(['Sundry-unclassified']);
  });
});

// ------------------------------------------------------------ dates

describe('unreadable purchase dates', () => {
  it.each([
    [['01/05/2016', '2016-02-31'], '1 written as day/month figures that could also be month/day; 1 not a real calendar date', ['Treat as day/month/year (South African)', 'Treat as month/day/year', 'Review individual rows']],
    [['13/05/2016'], '1 written as day/month figures that could also be month/day', ['Treat as day/month/year (South African)', 'Review individual rows']],
    [['05/13/2016', '05/14/2016'], '2 written as day/month figures that could also be month/day', ['Treat as month/day/year', 'Review individual rows']],
    [['2016-02-30'], '1 not a real calendar date', ['Review individual rows']],
  ])('%j', (dates, counts, fixes) => {
    const rows = dates.map((d, i) => {
      const slash = d.includes('/');
      return row('Register', 'Computer', asset(i, { purchaseDate: slash ? d : undefined }), {}, { 'Purchase date': d });
    });
    const found = byId(build(rows, [mapping('Register')]), 'Register-unreadable-purchase-dates')!;
    expect(found.description).toBe(
      `These assets still need a usable purchase date (${counts}). Confirm they are day/month/year (South African), confirm month/day/year, or map a different column. Impossible dates such as 31 February must be corrected in the source workbook.`,
    );
    expect(labels(found)).toEqual(fixes);
    expect(found.affectedRowCount).toBe(dates.length);
  });
});

// ------------------------------------------------------------ depreciation terms

describe('depreciation terms', () => {
  const rateSheet = (rows: readonly ScanRow[]) => build(rows, [mapping('Register', { columns: { ...standard, depreciationRate: 7 }, depreciationTermUnit: 'annual_rate' })]);
  const noLife = (n: number, extra: ScanValues = {}): ScanValues => asset(n, { usefulLife: undefined, ...extra });

  it('a blocking rate issue converts first and says how many assets drop out', () => {
    const rows = [1, 2].map((n) => row('Register', 'Computer', noLife(n), {}, { 'Dep rate': '20%' }));
    const found = byId(rateSheet(rows), 'Register-depreciation-terms')!;
    expect(found).toMatchObject({ issueType: 'depreciation_terms', severity: 'high', issueLevel: 'blocking', title: 'Register - Depreciation rate found' });
    expect(found.description).toBe(
      "Ledvik found a depreciation rate column. The clean import template uses useful life. Choose how Ledvik should handle this sheet. These 2 assets will not be included if you don't decide.",
    );
    expect(found.recommendedTreatment).toBe('Convert dep rate to useful life — otherwise these assets will not be imported.');
    expect(found.currentMapping).toEqual({ field: 'depreciationRate', columnIndex: 7, label: 'Column 8' });
    expect(found.suggestedFixes.map((f) => [f.label, f.depreciationTreatment, f.warning])).toEqual([
      ['Convert dep rate to useful life', 'convert_rate_to_life', undefined],
      ['Leave useful life blank', 'leave_blank', 'These 2 assets will not be imported.'],
      ['Review column', undefined, undefined],
    ]);
    expect(found.suggestedFixes[1]!.description).toBe('Keep Useful Life empty for this sheet. These 2 assets will not be imported.');
  });

  it('an advisory rate issue lists leaving the life blank first', () => {
    // The book value says nothing is left, the cost and accumulated depreciation disagree: value remains, no life is required.
    const rows = [row('Register', 'Computer', noLife(1, { carryingAmount: 0 }), {}, { 'Dep rate': '20%' })];
    const found = byId(rateSheet(rows), 'Register-depreciation-terms')!;
    expect(found.issueLevel).toBe('advisory');
    expect(found.description).toBe('Ledvik found a depreciation rate column. The clean import template uses useful life. Choose how Ledvik should handle this sheet.');
    expect(found.recommendedTreatment).toBeUndefined();
    expect(labels(found)).toEqual(['Leave useful life blank', 'Convert dep rate to useful life', 'Review column']);
    expect(found.suggestedFixes[0]!.description).toBe('Keep Useful Life empty for this sheet and clear this depreciation treatment item.');
  });

  it.each([
    ['months', 'Register - Useful life months found', 'medium'],
    ['years', 'Register - Useful life years found', 'medium'],
    ['annual_rate', 'Register - Depreciation rate found', 'high'],
    ['unknown', 'Register - Depreciation terms need review', 'medium'],
  ] as const)('a life column in %s is titled %j, severity %s', (unit, title, severity) => {
    const m = mapping('Register', { columns: { ...standard, usefulLifeYears: 8 }, depreciationTermUnit: unit });
    const found = byId(build([row('Register', 'Computer', noLife(1), {}, { 'Useful life': 'tbc' })], [m]), 'Register-depreciation-terms')!;
    expect([found.title, found.severity]).toEqual([title, severity]);
  });

  it('a present but blank life column is named as such and offers the column review', () => {
    const m = mapping('Register', { columns: { ...standard, usefulLifeYears: 8 }, depreciationTermUnit: 'years' });
    const found = byId(build([row('Register', 'Computer', noLife(1))], [m]), 'Register-depreciation-terms')!;
    expect(found.title).toBe('Register - Useful life column is blank');
    expect(found.description).toBe(
      "A useful-life column was found but every included row is blank. Capture lives here or leave them blank and set lives in Ledvik after import. These 1 assets will not be included if you don't decide.",
    );
    expect(found.suggestedFixes.map((f) => [f.label, f.description])).toEqual([['Review column', 'Show rows where useful life may need later completion.']]);
  });

  it('a sheet with a treatment chosen, or rows that have lives, raises nothing', () => {
    const rows = [row('Register', 'Computer', noLife(1), {}, { 'Dep rate': '20%' })];
    const m = mapping('Register', { columns: { ...standard, depreciationRate: 7 }, depreciationTermUnit: 'annual_rate' });
    expect(byId(build(rows, [m], { depreciationTreatments: [{ sheetName: 'Register', treatment: 'leave_blank', columnIndex: 7 }] }), 'Register-depreciation-terms')).toBeUndefined();
    expect(byId(rateSheet([row('Register', 'Computer', asset(1), {}, { 'Dep rate': '20%' })]), 'Register-depreciation-terms')).toBeUndefined();
  });
});

describe('residual percent', () => {
  it('offers both treatments for a residual column of fractions until one is chosen', () => {
    const rows = [1, 2].map((n) => row('Register', 'Computer', asset(n, { residualValue: 0.3 })));
    const found = byId(build(rows, [mapping('Register')]), 'Register-residual-percent')!;
    expect(labels(found)).toEqual(['Review individual rows', 'Treat residual as % of cost', 'Keep as rands']);
    expect(found.affectedRowCount).toBe(2);
    const decided = build(rows, [mapping('Register')], { residualOverrides: [{ sheetName: 'Register', treatment: 'keep_as_rands', columnIndex: 6 }] as never });
    expect(byId(decided, 'Register-residual-percent')).toBeUndefined();
  });
});

// ------------------------------------------------------------ lives

describe('useful lives', () => {
  it('a computer life of 20 offers the one rate reading', () => {
    const rows = [1, 2].map((n) => row('Register', 'Computer', asset(n, { usefulLife: 20 })));
    const found = byId(build(rows, [mapping('Register')]), 'suspicious-useful-life-computer')!;
    expect(found).toMatchObject({ issueType: 'suspicious_useful_life', severity: 'high', issueLevel: 'advisory', title: 'Computer: check the useful life unit' });
    expect(found.suggestedFixes.map((f) => [f.label, f.action])).toEqual([
      ['Convert 20% rate to 5 years', 'review_rows'],
      ['Keep Computer values as stated in the source', 'accept_warning'],
    ]);
    expect(found.suggestedFixes[1]!.resultHint).toBe('Accepted — Computer useful lives imported as stated; rows remain export eligible.');
  });

  it('two different rate readings fall back to the class label', () => {
    const rows = [20, 25].map((life, n) => row('Register', 'Computer', asset(n, { usefulLife: life })));
    expect(labels(byId(build(rows, [mapping('Register')]), 'suspicious-useful-life-computer'))[0]).toBe('Convert Computer rate-like values');
  });

  it.each([
    ['Buildings', 0, 'useful-life-threshold-buildings-blocking', 'high', 'blocking', 'Buildings: useful life is missing or unusable — depreciation cannot be calculated'],
    ['Buildings', -5, 'useful-life-threshold-buildings-blocking', 'high', 'blocking', 'Buildings: useful life is missing or unusable — depreciation cannot be calculated'],
    ['Buildings', 60, 'useful-life-threshold-buildings-advisory', 'medium', 'advisory', 'Buildings: useful life is outside the usual range'],
    [undefined, 70, 'useful-life-threshold-unclassified-advisory', 'medium', 'advisory', 'Unclassified: useful life is outside the usual range'],
  ] as const)('%s with a life of %i gives %s', (cls, life, id, severity, level, title) => {
    const found = byId(build([row('Register', cls, asset(1, { usefulLife: life }))], [mapping('Register')]), id)!;
    expect([found.severity, found.issueLevel, found.title]).toEqual([severity, level, title]);
  });

  it.each([20, 30])('a land row with a life of %i raises "Land has depreciation terms" and no threshold issue', (life) => {
    const issues = build([row('Register', 'Land', asset(1, { usefulLife: life }))], [mapping('Register')]);
    expect(byId(issues, 'land-has-depreciation-terms')).toMatchObject({ issueType: 'land_has_depreciation_terms', severity: 'high', title: 'Land has depreciation terms' });
    expect(issues.filter((g) => g.issueType === 'useful_life_threshold')).toEqual([]);
  });

  it('a land row with a positive rate raises the land issue', () => {
    const m = mapping('Register', { columns: { ...standard, depreciationRate: 7 } });
    const issues = build([row('Register', 'Land', asset(1, { usefulLife: undefined }), {}, { 'Dep rate': '5%' })], [m]);
    expect(byId(issues, 'land-has-depreciation-terms')?.affectedRowCount).toBe(1);
  });

  it('counts fully depreciated assets without a life', () => {
    // Book value equal to the residual: fully depreciated, but not the exact accumulated-equals-cost completion.
    const done = (n: number): ScanValues => asset(n, { usefulLife: undefined, accDepreciationAtTakeOn: 900, residualValue: 100, carryingAmount: 100 });
    const rows = [1, 2, 3].map((n) => row('Register', 'Computer', done(n)));
    const found = byId(build(rows, [mapping('Register')]), 'fully-depreciated-blank-life')!;
    expect(found).toMatchObject({ severity: 'info', issueLevel: 'informational', title: '3 fully depreciated assets have no useful life', affectedRowCount: 3 });
    expect(byId(build(rows.slice(0, 1), [mapping('Register')]), 'fully-depreciated-blank-life')!.title).toBe('1 fully depreciated asset have no useful life');
  });
});

// ------------------------------------------------------------ financial

describe('financial findings', () => {
  const columns = { accumulatedDepreciation: true, carryingAmount: true, residualValue: true };
  const r = (values: ScanValues, cls = 'Computer') => row('Register', cls, { purchaseDate: '2020-01-01', ...values });

  it.each([
    [{ cost: 10000, accDepreciationAtTakeOn: 1000, carryingAmount: 8960 }, []],
    [
      { cost: 10000, accDepreciationAtTakeOn: 1000, carryingAmount: 8500 },
      ['Cost minus accumulated depreciation (R9 000) does not equal the book value shown (R8 500). Difference: R500. Please check which figures are correct.'],
    ],
    [
      { cost: 10000, accDepreciationAtTakeOn: 1000, carryingAmount: 8499.5 },
      ['Cost minus accumulated depreciation (R9 000) does not equal the book value shown (R8 499.50). Difference: R500.50. Please check which figures are correct.'],
    ],
    [{ cost: 1000, residualValue: 1200 }, ['Residual value is higher than cost. Please check the residual value or cost mapping.']],
    [{ cost: 1000, carryingAmount: 1200 }, ['The book value is higher than cost. This can happen with revaluations, but please confirm.']],
    [{ cost: 1000, accDepreciationAtTakeOn: 1100 }, ['Accumulated depreciation exceeds cost. Depreciation should normally stop at cost less residual.']],
    [{ cost: 1000, carryingAmount: 50, residualValue: 100 }, ['The book value is below the residual value. Depreciation may have gone past the residual floor.']],
    [{ cost: 0 }, ['This asset has a zero cost. It will import with no depreciable value. Confirm this is intended, for example a donated or fully written-off asset.']],
  ] as const)('%j', (values, messages) => {
    expect(financialFindings(r(values), 'positive', columns).map((f) => f.message)).toEqual(messages);
  });

  it('reads an all-negative column as positive and flags a negative among positives', () => {
    expect(financialFindings(r({ cost: 1000, accDepreciationAtTakeOn: -200, carryingAmount: 800 }), 'all_negative', columns)).toEqual([]);
    expect(financialFindings(r({ cost: 1000, accDepreciationAtTakeOn: -200 }), 'mixed', columns)).toEqual([
      { kind: 'negative_acc_dep', severity: 'high', message: 'This asset shows negative accumulated depreciation, which is unusual. Please review.' },
    ]);
  });

  it.each([
    ['Land', { cost: 5000 }, 'non_depreciating', 'info'],
    ['Computer', { cost: 1000, accDepreciationAtTakeOn: 999.5 }, 'fully_depreciated', 'info'],
    ['Computer', { cost: 1000, carryingAmount: 100, residualValue: 100 }, 'fully_depreciated', 'info'],
    ['Computer', { cost: 1000, accDepreciationAtTakeOn: 200 }, 'depreciating', 'medium'],
  ] as const)('a %s row without a date, %j, is %s', (cls, values, kind, severity) => {
    const found = financialFindings(row('Register', cls, values), 'positive', columns).filter((f) => f.kind === 'missing_purchase_date');
    expect(found.map((f) => [f.missingDate, f.severity])).toEqual([[kind, severity]]);
  });
});

describe('financial issues', () => {
  it('an all-negative sheet gets the informational sign issue and no mismatch', () => {
    const rows = [1, 2].map((n) => row('Register', 'Computer', asset(n, { accDepreciationAtTakeOn: -200 })));
    const issues = build(rows, [mapping('Register')]);
    const found = byId(issues, 'Register-accdep-sign-convention')!;
    expect(found).toMatchObject({ issueType: 'accdep_sign_convention', severity: 'info', issueLevel: 'informational', title: 'Register - Accumulated depreciation shown as negative', affectedRowCount: 0 });
    expect(found.description).toBe('Accumulated depreciation appears as negative amounts in this register. We have read them as positive amounts. Nothing was changed in your file.');
    expect(issues.filter((g) => g.issueType.startsWith('financial_'))).toEqual([]);
  });

  it('one negative among positives makes the sheet mixed and that row a high finding', () => {
    const m = mapping('Register', { columns: { ...standard, carryingAmount: undefined } });
    const negative = row('Register', 'Computer', asset(3, { accDepreciationAtTakeOn: -300, carryingAmount: undefined }));
    const rows = [...[1, 2].map((n) => row('Register', 'Computer', asset(n, { carryingAmount: undefined }))), negative];
    const issues = build(rows, [m]);
    expect(byId(issues, 'Register-accdep-mixed-sign')).toMatchObject({ severity: 'medium', issueLevel: 'advisory', title: 'Register - Mixed-sign accumulated depreciation' });
    const integrity = byId(issues, 'Register-financial-integrity')!;
    expect([integrity.severity, integrity.affectedRowIds, integrity.description]).toEqual([
      'high',
      [negative.id],
      'This asset shows negative accumulated depreciation, which is unusual. Please review.',
    ]);
    expect(labels(integrity)).toEqual(['Use cost and accumulated depreciation', 'Use cost and source carrying value', 'Review individual rows', 'Exclude these rows from active import']);
  });

  it('a mismatch above the tolerance is a reconciliation issue; its rows leave the integrity issue', () => {
    const mismatched = row('Register', 'Computer', asset(1, { cost: 10000, accDepreciationAtTakeOn: 1000, carryingAmount: 8500, residualValue: 9000 }));
    const within = row('Register', 'Computer', asset(2, { cost: 10000, accDepreciationAtTakeOn: 1000, carryingAmount: 8960 }));
    const issues = build([mismatched, within], [mapping('Register')]);
    const found = byId(issues, 'Register-financial-reconciliation')!;
    expect([found.severity, found.issueLevel, found.title, found.affectedRowIds]).toEqual(['high', 'advisory', 'Register - Book value does not reconcile', [mismatched.id]]);
    expect(found.description.startsWith('Cost minus accumulated depreciation (R9 000) does not equal the book value shown (R8 500)')).toBe(true);
    expect(byId(issues, 'Register-financial-integrity')).toBeUndefined();
  });

  it('splits missing purchase dates three ways with counts by class', () => {
    const noDate = (cls: string | undefined, values: ScanValues) => row('Register', cls, { description: 'Item', ...values });
    const rows = [
      noDate('Land', { cost: 50000 }),
      noDate('Computer', { cost: 1000, accDepreciationAtTakeOn: 900, residualValue: 100, carryingAmount: 100, usefulLife: 3 }),
      noDate('Computer', { cost: 1000, accDepreciationAtTakeOn: 200, carryingAmount: 800, usefulLife: 3 }),
      noDate('Computer', { cost: 2000, accDepreciationAtTakeOn: 200, carryingAmount: 1800, usefulLife: 3 }),
      noDate('Motor vehicles', { cost: 9000, accDepreciationAtTakeOn: 1000, carryingAmount: 8000, usefulLife: 5 }),
    ];
    const withoutFully = build(rows.filter((_, i) => i !== 1), [mapping('Register')]);
    expect(byId(withoutFully, 'Register-missing-purchase-date-non-depreciating')!.description).toBe(
      'These rows are land or another class that is not depreciated, so a missing purchase date does not block take-on. Add a date later if you have one. By class: Land: 1.',
    );
    const withoutLand = build(rows.slice(1), [mapping('Register')]);
    expect(byId(withoutLand, 'Register-missing-purchase-date-fully-depreciated')).toMatchObject({ severity: 'info', issueLevel: 'informational', affectedRowCount: 1, suggestedFixes: [{ label: 'Review individual rows' }] });
    // Both quiet issues on one sheet are two of a consolidated type: they become one.
    const issues = build(rows, [mapping('Register')]);
    expect(byId(issues, 'consolidated-missing_purchase_dates')).toMatchObject({ title: 'Missing dates on land / non-depreciating assets', affectedRowCount: 2, sourceSheetNames: ['Register'] });
    const rest = byId(issues, 'Register-missing-purchase-date')!;
    expect([rest.severity, rest.issueLevel, rest.affectedRowCount]).toEqual(['medium', 'blocking', 3]);
    expect(rest.description.endsWith(' By class: Computer: 2, Motor vehicles: 1.')).toBe(true);
    expect(labels(rest)).toEqual([
      'Include without purchase dates — pause depreciation and flag Register Health',
      'Use confirmed remaining useful life',
      'Move all to Anomaly List',
      'Review individual rows',
    ]);
  });

  it('counts rows without a class as Unclassified and offers the remaining-life fix only when every row has a life', () => {
    const rows = [
      row('Register', 'Computer', { description: 'A', cost: 1000, accDepreciationAtTakeOn: 200, carryingAmount: 800, usefulLife: 3 }),
      row('Register', 'Computer', { description: 'B', cost: 1000, accDepreciationAtTakeOn: 200, carryingAmount: 800 }),
    ];
    const rest = byId(build(rows, [mapping('Register')]), 'Register-missing-purchase-date')!;
    expect(labels(rest)).not.toContain('Use confirmed remaining useful life');
    expect(byClassText([...rows, row('Register', undefined, { description: 'C' })])).toBe('Computer: 2, Unclassified: 1');
  });

  it('a zero-cost row gets its own issue', () => {
    const rows = [row('Register', 'Computer', asset(1, { cost: 0, accDepreciationAtTakeOn: 0, carryingAmount: 0, residualValue: 0 }), {}, {})];
    // Carrying amount mapped and all zero: the zero-value rule keeps it out of the financial checks.
    expect(byId(build(rows, [mapping('Register')]), 'Register-zero-cost')).toBeUndefined();
    const donated = [row('Register', 'Computer', asset(2, { cost: 0, accDepreciationAtTakeOn: undefined, carryingAmount: 500 }))];
    expect(byId(build(donated, [mapping('Register')]), 'Register-zero-cost')).toMatchObject({ issueType: 'financial_integrity', severity: 'medium', title: 'Register - Zero-cost assets' });
  });
});

// ------------------------------------------------------------ workbook issues

describe('workbook issues', () => {
  const summary = (g: IssueGroup | undefined) => g && { id: g.id, issueType: g.issueType, severity: g.severity, issueLevel: g.issueLevel, rows: g.affectedRowCount, fixes: labels(g) };

  it('zero-value rows', () => {
    const zero = (extra: Partial<ScanRow>) => row('Register', undefined, { description: 'Spare line' }, { rowType: 'zero_value_non_asset', status: 'excluded', ...extra });
    // Kept out by the scan: listed; excluded by the user, or a fully scrapped asset: not.
    const rows = [zero({ excludedBy: 'scan' }), zero({ excludedBy: 'scan' }), zero({}), zero({ excludedBy: 'scan', statusFlag: 'scrap' })];
    expect(summary(byId(build(rows, [mapping('Register')]), 'zero-value-blank-rows'))).toEqual({
      id: 'zero-value-blank-rows',
      issueType: 'zero_value_rows',
      severity: 'medium',
      issueLevel: 'blocking',
      rows: 2,
      fixes: ['Review these rows'],
    });
  });

  it('transfers, with at most two notes', () => {
    const rows = [
      row('Register', 'Computer', asset(1, { description: 'Transfer to Head Office', cost: 1500 })),
      row('Register', 'Computer', asset(2, { description: 'Reclassification of laptop', cost: 700 })),
      row('Register', 'Computer', asset(3, { description: 'Journal correction', cost: 300 })),
      row('Register', 'Computer', asset(4)),
    ];
    const issues = build(rows, [mapping('Register')]);
    const found = byId(issues, 'transfer-movement-rows')!;
    expect(summary(found)).toEqual({ id: 'transfer-movement-rows', issueType: 'transfer_movement', severity: 'high', issueLevel: 'blocking', rows: 3, fixes: ['Keep on anomaly list'] });
    expect(found.description).toBe(
      'These rows look like transfers, reclassifications, journals, corrections, or unmatched negative movements rather than active assets. They are kept out of the clean class sheets and exported to Smart Import Anomalies for accountant review — nothing is deleted. Wording: "transfer to/from". No confident matching other side was found. Wording: "reclassification". No confident matching other side was found.',
    );
    // The anomaly rows are set aside: none of the per-sheet issues count them.
    expect(issues.filter((g) => g.id !== found.id && g.affectedRowIds.some((id) => found.affectedRowIds.includes(id)))).toEqual([]);
  });

  const evidence = (signals: string[], reasons: string[], band: 'high' | 'medium' = 'high') => ({ disposalEvidence: { band, score: 70, signals, reasons } as never });

  it('disposal amounts without a date', () => {
    const rows = [
      row('Register', 'Computer', asset(1), evidence(['proceeds_value'], ['disposal proceeds present'], 'medium')),
      row('Register', 'Computer', asset(2, { disposalDate: '2023-01-01' }), evidence(['proceeds_value'], ['disposal proceeds present'], 'medium')),
      row('Register', 'Computer', asset(3), evidence(['disposal_date_column'], [], 'medium')),
    ];
    expect(summary(byId(build(rows, [mapping('Register')]), 'disposal-evidence-no-date'))).toEqual({
      id: 'disposal-evidence-no-date',
      issueType: 'disposal_no_date',
      severity: 'medium',
      issueLevel: 'advisory',
      rows: 1,
      fixes: ['Keep these assets — they were held at the take-on date', 'Review individual rows', 'Exclude these rows from active import'],
    });
  });

  it('disposal evidence, with at most three reasons, leaving out disposals after the take-on date', () => {
    const rows = [
      row('Register', 'Computer', asset(1, { disposalDate: '2023-06-30' }), evidence(['disposal_date_value', 'disposal_wording'], ['disposal date present', 'description says sold'])),
      row('Register', 'Computer', asset(2), evidence(['disposal_wording', 'negative_cost'], ['description says scrapped', 'negative cost'])),
      row('Register', 'Computer', asset(3, { disposalDate: '2024-06-30' }), evidence(['disposal_date_value'], ['disposal after take-on'])),
    ];
    const found = byId(build(rows, [mapping('Register')]), 'disposal-evidence')!;
    expect(summary(found)).toEqual({ id: 'disposal-evidence', issueType: 'disposal_evidence', severity: 'high', issueLevel: 'blocking', rows: 2, fixes: ['Keep out of active assets'] });
    expect(found.description).toBe(
      'These rows look like disposals, sales, scrappings or write-offs rather than active assets, so they are kept out of the class sheets. disposal date present description says sold description says scrapped',
    );
    const unknownTakeOn = buildIssueGroups({ rows, sheetMappings: [mapping('Register')], sheetReviews: [review(mapping('Register'))] });
    expect(byId(unknownTakeOn, 'disposal-evidence')!.affectedRowIds).toEqual([rows[1]!.id]);
  });

  it('possible disposal pairs until each pair is decided', () => {
    const pair = (n: number, role: 'positive' | 'negative', cost: number) =>
      row('Register', 'Computer', asset(n, { cost }), { possibleDisposalPairId: 'pair-1', disposalPairRole: role });
    const rows = [pair(1, 'positive', 1000), pair(2, 'negative', -1000)];
    expect(summary(byId(build(rows, [mapping('Register')]), 'possible-disposals'))).toEqual({
      id: 'possible-disposals',
      issueType: 'possible_disposals',
      severity: 'high',
      issueLevel: 'blocking',
      rows: 2,
      fixes: ['Keep as disposal review'],
    });
    expect(byId(build(rows, [mapping('Register')], { disposalOverrides: [{ pairId: 'pair-1', status: 'confirmed_disposal' }] }), 'possible-disposals')).toBeUndefined();
  });
});

// ------------------------------------------------------------ finishing

describe('finishing', () => {
  const fullyNoDate = (sheet: string, n: number) =>
    row(sheet, 'Computer', { description: `Old PC ${n}`, cost: 1000, accDepreciationAtTakeOn: 900, residualValue: 100, carryingAmount: 100, usefulLife: 3 });

  it("merges two sheets' missing-date issues on fully depreciated assets", () => {
    const rows = [fullyNoDate('Office', 1), fullyNoDate('Office', 2), fullyNoDate('Workshop', 3)];
    const issues = build(rows, [mapping('Office'), mapping('Workshop')]);
    expect(ids(issues.filter((g) => g.issueType === 'missing_purchase_dates'))).toEqual(['consolidated-missing_purchase_dates']);
    const found = byId(issues, 'consolidated-missing_purchase_dates')!;
    expect(found.title).toBe('Missing dates on fully depreciated assets (2 sheets)');
    expect(found.description).toBe(
      'These assets appear fully (or all but fully) depreciated, so a missing purchase date is less critical — no meaningful future depreciation remains. You can still add dates later in the register. By class: Computer: 2. Affected sheets: Office, Workshop.',
    );
    expect([found.severity, found.sourceSheetNames, found.sheetName, found.affectedRowIds, found.affectedRowCount]).toEqual(['info', ['Office', 'Workshop'], undefined, rows.map((r) => r.id), 3]);
    expect(labels(found)).toEqual(['Review individual rows']);
  });

  const g = (id: string, severity: IssueGroup['severity'], count: number, extra: Partial<IssueGroup> = {}): IssueGroup => ({
    id,
    issueType: 'financial_integrity',
    severity,
    issueLevel: 'advisory',
    title: id,
    description: '',
    affectedRowIds: Array.from({ length: count }, (_, i) => `${id}-${i}`),
    affectedRowCount: count,
    suggestedFixes: [],
    ...extra,
  });

  it('sorts by severity, then larger groups, keeping production order on ties', () => {
    const sorted = sortIssues([g('a', 'info', 9), g('b', 'medium', 2), g('c', 'high', 1), g('d', 'medium', 5), g('e', 'medium', 2), g('f', 'low', 1), g('h', 'medium', 2)]);
    expect(ids(sorted)).toEqual(['c', 'd', 'b', 'e', 'h', 'f', 'a']);
  });

  it('leaves a lone quiet issue and louder issues of a consolidated type alone', () => {
    const one = g('Office-accdep-sign-convention', 'info', 0, { issueType: 'accdep_sign_convention', sheetName: 'Office' });
    const loud = g('Workshop-accdep-mixed-sign', 'medium', 0, { issueType: 'accdep_sign_convention', sheetName: 'Workshop' });
    expect(consolidate([one, loud])).toEqual([one, loud]);
  });

  it('marks acknowledged issues', () => {
    const rows = [row('Register', 'Computer', asset(1, { description: '2021-04-01' }), { mappingWarnings: ['Description looks like a date and needs review.'] })];
    const issues = build(rows, [mapping('Register')], { acknowledgedIssueIds: ['Register-description-quality'] });
    expect(byId(issues, 'Register-description-quality')!.acknowledged).toBe(true);
    expect(issues.filter((x) => x.acknowledged).length).toBe(1);
  });

  it.each([
    ['duplicate_asset', 'low', true, true],
    ['duplicate_asset', 'low', false, true],
    ['split_asset_candidate', 'high', false, true],
    ['split_asset_candidate', 'medium', false, false],
    ['missing_cost', 'high', true, false],
    ['missing_cost', 'high', false, true],
    ['description_quality', 'medium', false, true],
    ['ignored_columns', 'info', false, false],
    ['residual_percent', 'low', false, false],
  ] as const)('%s, %s, acknowledged %s: focused %s', (issueType, severity, acknowledged, focused) => {
    const x = g('x', severity, 1, { issueType, ...(acknowledged ? { acknowledged: true } : {}) });
    expect(isFocusedIssue(x)).toBe(focused);
    expect(focusedIssues([x], 'focused').length).toBe(focused ? 1 : 0);
    expect(focusedIssues([x], 'comprehensive')).toEqual([x]);
    expect(hiddenOptionalCount([x])).toBe(focused ? 0 : 1);
  });

  it('ignores in bulk only quiet, non-blocking issues of other types whose rows are untouched, recording each', () => {
    const candidates = [
      g('quiet', 'info', 1, { issueType: 'ignored_columns', issueLevel: 'informational', title: 'Office - Columns not imported' }),
      g('low', 'low', 1, { issueType: 'residual_percent' }),
      g('medium', 'medium', 1),
      g('blocking', 'info', 1, { issueType: 'missing_cost', issueLevel: 'blocking' }),
      g('kept-out', 'info', 1, { issueType: 'zero_value_rows', issueLevel: 'advisory' }),
      g('completion', 'low', 1, { issueType: 'depreciation_completion' }),
      g('duplicate', 'low', 1, { issueType: 'duplicate_asset' }),
      g('acknowledged', 'info', 1, { acknowledged: true }),
      g('touched', 'info', 2),
    ];
    const ignorable = autoIgnorableIssues(candidates, ['touched-1']);
    expect(ids(ignorable)).toEqual(['quiet', 'low']);
    expect(autoIgnoreDecisions(ignorable.slice(0, 1))).toEqual([
      { issueId: 'quiet', decision: 'Ignored low/info Smart Import issue group after review (no rows changed, deleted, or merged): Office - Columns not imported' },
    ]);
  });
});

// ------------------------------------------------------------ the other producers

describe('issues of other producers and the columns left behind', () => {
  it('names the populated headers no role reads', () => {
    const h = [...headers, 'Tax value', ''];
    const m = mapping('Register', { headerValues: h, columns: { ...standard, usefulLifeYears: 8 } });
    const found = byId(build([row('Register', 'Computer', asset(1))], [m]), 'Register-ignored-columns')!;
    expect(found.description).toBe(
      'Left behind on purpose: "Dep rate", "Tax value". Smart Import brings the register in as a snapshot at the take-on date. Tax columns are not read here — tax arrives afterwards via the tax template. Movements such as disposals and transfers are recorded in the register itself rather than imported.',
    );
    expect([found.severity, found.issueLevel, found.affectedRowCount, found.suggestedFixes]).toEqual(['info', 'informational', 0, []]);
    const excluded = build([row('Register', 'Computer', asset(1))], [m], {}, [review(m, { action: 'exclude' })]);
    expect(byId(excluded, 'Register-ignored-columns')).toBeUndefined();
  });

  it('asks about suggested completion evidence until the row is marked', () => {
    const band = { columnIndices: [9, 10], sourceHeaders: ['2023-02-28', '2024-02-29'], sourcePeriodStart: '2023-02-28', sourcePeriodEnd: '2024-02-29', companionHeaderRow: 3, sourceLabel: 'Depreciation Charge' };
    const m = mapping('Register', { headerValues: [...headers, '2023-02-28', '2024-02-29'], periodicDepreciationChargeBand: band });
    const r = row('Register', 'Computer', asset(1), {}, { '2023-02-28': '0', '2024-02-29': '' });
    const found = byId(build([r], [m]), 'depreciation-completion-review')!;
    expect([found.issueType, found.severity, found.issueLevel, found.affectedRowIds, labels(found)]).toEqual(['depreciation_completion', 'medium', 'advisory', [r.id], ['Mark as depreciation complete']]);
    // A book value equal to the residual already says the asset is done: nothing to ask.
    const done = row('Register', 'Computer', asset(2, { accDepreciationAtTakeOn: 900, residualValue: 100, carryingAmount: 100 }), {}, { '2023-02-28': '0', '2024-02-29': '' });
    expect(byId(build([r, done], [m]), 'depreciation-completion-review')!.affectedRowIds).toEqual([r.id]);
    const marked = build([r], [m], { completionDecisions: [{ rowId: r.id, action: 'mark_depreciation_complete' }] });
    expect(byId(marked, 'depreciation-completion-review')).toBeUndefined();
  });

  it('takes the duplicate groups from their own module', () => {
    const twin = (n: number) => row('Register', 'Computer', { ...asset(1), referenceCode: 'PC-1' }, { sourceRow: n });
    const rows = [twin(1), twin(2)];
    const found = build(rows, [mapping('Register')]).filter((x) => x.issueType === 'duplicate_asset');
    expect(ids(found)).toEqual(duplicateIssues(rows).map((d) => d.id));
    expect(found.every((x) => x.issueLevel === 'advisory' && x.duplicateType !== undefined && x.affectedRowCount === 2)).toBe(true);
  });
});

describe('review-eligible rows', () => {
  it.each([
    ['Laptop', true],
    ['Laptop written off', false],
    ['Laptop w/off', false],
    ['Laptop write-off 2022', false],
    ['Printer sold', false],
    ['Bakkie verkoop', false],
    ['Skerm afgeskryf', false],
    ['Soldering station', true],
    ['Scrapbook shelf', true],
  ])('%j counts towards the missing-cost share: %s', (description, eligible) => {
    // Two rows without a cost among the eligible: the issue needs them to be more than 5% of 20.
    const others = Array.from({ length: 18 }, (_, i) => row('Register', 'Computer', asset(i, { description: `PC ${i}` })));
    const lacking = [1, 2].map((n) => row('Register', 'Computer', asset(n, { description, cost: undefined })));
    const found = byId(build([...others, ...lacking], [mapping('Register', { headerValues: headers.map((h) => (h === 'Cost' ? 'Amount' : h)) })]), 'Register-missing-cost');
    expect(found !== undefined).toBe(eligible);
  });

  it('a row of a pair counts once the pair is marked as no disposal', () => {
    const pairRows = [1, 2].map((n) => row('Register', 'Computer', asset(n, { cost: undefined }), { possibleDisposalPairId: `pair-${n}` }));
    const m = mapping('Register', { headerValues: headers.map((h) => (h === 'Cost' ? 'Amount' : h)) });
    expect(byId(build(pairRows, [m]), 'Register-missing-cost')).toBeUndefined();
    const cleared = build(pairRows, [m], { disposalOverrides: [1, 2].map((n) => ({ pairId: `pair-${n}`, status: 'not_disposal' as const })) });
    expect(byId(cleared, 'Register-missing-cost')?.affectedRowCount).toBe(2);
  });
});
