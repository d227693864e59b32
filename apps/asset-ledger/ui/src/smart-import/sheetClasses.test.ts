import { describe, expect, it } from 'vitest';
import type { ColumnGuide } from './headers';
import {
  applyClassStructure,
  applySheetDecisions,
  decideRemainingAsCustom,
  initialSheetDecisions,
  mapButtonLabel,
  needsSheetClassDecision,
  sheetDecisionIssues,
  sheetDecisionText,
  sheetLabel,
  suggestedClassesForSheet,
  upsertDecision,
  type ClassRow,
} from './sheetClasses';
import { newWizard, setClassStructure, setSelectedAssetSheets } from './wizard';

const guide = (sheetName: string): ColumnGuide => ({ sheetName, headerRow: 1, headerValues: [], titleBandValues: [], originCol: 0, columnGuides: [], sampleRows: [] });

const review = (sheetName: string, over: Partial<Parameters<typeof needsSheetClassDecision>[0]> = {}) => ({
  sheetName,
  action: 'include' as const,
  defaultAction: 'include' as const,
  sheetType: 'asset_listing' as const,
  rowCount: 5,
  mapping: { columns: { description: 0, cost: 1 } },
  ...over,
});

const row = (id: string, sourceSheet: string, over: Partial<ClassRow> = {}): ClassRow => ({ id, sourceSheet, rowType: 'asset', status: 'unclassified', ...over });

describe('class structure', () => {
  it('gives every selected sheet section headings once they are confirmed, a class-named sheet too', () => {
    const state = setSelectedAssetSheets(setClassStructure(newWizard(), 'section_headings'), ['Computers', 'Register', 'Notes']);
    expect(applyClassStructure(state, [], { excludedSheets: ['Notes'] })).toEqual({
      excludedSheets: ['Notes'],
      classRowModes: { Computers: 'section_heading', Register: 'section_heading' },
      confirmedClassStructure: 'section_headings',
    });
  });

  it('leaves the options alone with fewer than two class-named sheets, and sets the others', () => {
    const options = { excludedSheets: [] };
    const one = setSelectedAssetSheets(setClassStructure(newWizard(), 'class_column'), ['Computers', 'Register']);
    expect(applyClassStructure(one, [], options)).toBe(options);
    const two = setSelectedAssetSheets(setClassStructure(newWizard(), 'class_column'), ['Computers', 'Motor Vehicles', 'Register']);
    expect(applyClassStructure(two, [], { classRowModes: { Register: 'section_heading' as const } })).toEqual({
      classRowModes: { Register: 'section_heading', Computers: 'column_class', 'Motor Vehicles': 'column_class' },
    });
    const single = setClassStructure(newWizard(), 'single_class');
    expect(applyClassStructure(single, [guide('Register')], {})).toEqual({ classRowModes: { Register: 'column_class' } });
  });
});

describe('sheet class decisions', () => {
  it.each<[string, string[]]>([
    ['Hail nets', ['Farming equipment', 'Other PPE']],
    ['Office Equipment 2024', ['Office equipment', 'Other PPE']],
    ['Office Furniture', ['Furniture & fittings', 'Other PPE']],
    ['Electric fence', ['Security systems', 'Other PPE']],
    ['Implements', ['Farming equipment', 'Other PPE']],
    ['Other PPE', ['Other PPE']],
    ['Sundry', ['Other PPE']],
  ])('%s suggests %j', (name, classes) => {
    expect(suggestedClassesForSheet(name)).toEqual(classes);
  });

  it.each<[string, string]>([
    ['03 - Tools', 'Tools'],
    ['  Tools & Moulds ', 'Tools & Moulds'],
    ['2024', '2024'],
  ])('%s reads as %s', (name, label) => {
    expect(sheetLabel(name)).toBe(label);
  });

  it('needs no decision where every row carries a class-column value, or the sheet has a class', () => {
    const labelled = [row('1', 'Tools', { sourceClassLabel: 'Computers', status: 'needs_review' }), row('2', 'Tools', { sourceClassLabel: 'Hand tools' })];
    expect(needsSheetClassDecision(review('Tools'), labelled)).toBe(false);
    const bare = [row('1', 'Tools'), row('2', 'Tools')];
    expect(needsSheetClassDecision(review('Tools'), bare)).toBe(true);
    expect(needsSheetClassDecision(review('Tools', { detectedClass: 'Computer' }), bare)).toBe(false);
    expect(needsSheetClassDecision(review('Tools', { classRowMode: 'section_heading' }), bare)).toBe(false);
    expect(needsSheetClassDecision(review('Tools', { defaultAction: 'exclude' }), bare)).toBe(false);
    expect(needsSheetClassDecision(review('Tools', { sheetType: 'notes_metadata' }), bare)).toBe(false);
    expect(needsSheetClassDecision(review('Tools', { mapping: { columns: { description: 0 } } }), bare)).toBe(false);
    expect(needsSheetClassDecision(review('Tools'), [row('1', 'Tools', { detectedClass: 'Computer' })])).toBe(false);
  });

  it('starts pending for a sheet that needs one and keeps a sheet-name mapping', () => {
    const rows = [row('1', '03 - Tools'), row('2', 'Computers', { detectedClass: 'Computer', suggestedClass: 'Computer', detectionSource: 'sheet_name', status: 'ready' })];
    expect(initialSheetDecisions([review('03 - Tools'), review('Computers', { detectedClass: 'Computer' })], rows)).toEqual([
      { sheetName: '03 - Tools', action: 'pending', suggestedName: 'Tools' },
      { sheetName: 'Computers', action: 'keep_mapping', matchedClass: 'Computer', suggestedName: 'Computers' },
    ]);
  });

  it('words the map button by the rows still without a class', () => {
    const rows = [row('1', 'S'), row('2', 'S'), row('3', 'S'), row('4', 'S', { detectedClass: 'Computer', status: 'ready' }), row('5', 'S', { status: 'excluded' })];
    expect(mapButtonLabel('S', rows, 'Computer')).toBe('Map the 3 remaining rows to Computer');
    expect(mapButtonLabel('S', rows.slice(0, 1).concat(rows.slice(3, 4)), 'Computer')).toBe('Map the 1 remaining row to Computer');
    expect(mapButtonLabel('S', rows.slice(0, 3), 'Computer')).toBe('Map all to Computer');
    expect(mapButtonLabel('S', rows.slice(3, 4), 'Computer')).toBe('Map all to Computer');
  });

  it('classes the unclassified rows of a custom class and words the decision', () => {
    const rows = [
      row('1', 'Tools & Moulds', { needsReview: true, reviewReason: 'Asset class could not be determined.' }),
      row('2', 'Tools & Moulds', { detectedClass: 'Machinery', suggestedClass: 'Machinery', detectionSource: 'description_fallback', status: 'needs_review', needsReview: true }),
      row('3', 'Tools & Moulds', { sourceClassLabel: 'Moulds' }),
      row('4', 'Other', {}),
    ];
    const decisions = decideRemainingAsCustom(initialSheetDecisions([review('Tools & Moulds')], rows.filter((r) => !r.sourceClassLabel)));
    expect(decisions).toEqual([{ sheetName: 'Tools & Moulds', action: 'create_custom', customClassName: 'Tools & Moulds', suggestedName: 'Tools & Moulds' }]);
    const applied = applySheetDecisions(rows, decisions);
    expect(applied[0]).toEqual({ id: '1', sourceSheet: 'Tools & Moulds', rowType: 'asset', status: 'ready', needsReview: false, suggestedClass: 'Tools & Moulds', detectedClass: 'Tools & Moulds', detectionSource: 'user_override', confidence: 'high', classDecisionScope: 'sheet' });
    expect(applied[1]).toMatchObject({ detectedClass: 'Tools & Moulds', status: 'ready', needsReview: false });
    expect(applied[2]).toBe(rows[2]);
    expect(applied[3]).toBe(rows[3]);
    expect(sheetDecisionText(decisions[0]!)).toBe('Created custom asset class (Tools & Moulds)');
  });

  it('maps, restores and excludes a sheet', () => {
    const fromName = row('1', 'Computers', { detectedClass: 'Computer', suggestedClass: 'Computer', detectionSource: 'sheet_name', status: 'ready' });
    const [mapped] = applySheetDecisions([fromName], [{ sheetName: 'Computers', action: 'map_to_existing', targetClass: 'Office equipment' }]);
    expect(mapped).toMatchObject({ detectedClass: 'Office equipment', detectionSource: 'user_override', classDecisionScope: 'sheet', status: 'ready' });
    const [restored] = applySheetDecisions([mapped!], [{ sheetName: 'Computers', action: 'keep_mapping', matchedClass: 'Computer' }]);
    expect(restored).toEqual({ ...fromName, confidence: 'high' });
    const [excluded, kept] = applySheetDecisions([fromName, row('2', 'Computers', { reviewReason: 'Own reason' })], [{ sheetName: 'Computers', action: 'exclude_sheet' }]);
    expect(excluded).toMatchObject({ status: 'excluded', needsReview: false, reviewReason: 'Sheet excluded by class decision.' });
    expect(kept).toMatchObject({ status: 'excluded', reviewReason: 'Own reason' });
  });

  it.each<[Parameters<typeof sheetDecisionText>[0], string]>([
    [{ sheetName: 'S', action: 'map_to_existing', targetClass: 'Computer' }, 'Mapped sheet to existing Ledvik class (Computer)'],
    [{ sheetName: 'S', action: 'exclude_sheet' }, 'Excluded sheet from Smart Import'],
    [{ sheetName: 'S', action: 'keep_mapping', matchedClass: 'Computer' }, "Kept Ledvik's sheet-name mapping (Computer)"],
    [{ sheetName: 'S', action: 'keep_mapping' }, "Kept Ledvik's sheet-name mapping"],
    [{ sheetName: 'S', action: 'pending' }, 'Pending class decision'],
  ])('%j reads %s', (decision, text) => {
    expect(sheetDecisionText(decision)).toBe(text);
  });

  it('raises one blocking issue per undecided sheet with its unclassified rows', () => {
    const rows = [row('r1', '03 - Tools'), row('r2', '03 - Tools'), row('r3', '03 - Tools', { detectedClass: 'Machinery', status: 'ready' })];
    const reviews = [review('03 - Tools')];
    const pending = initialSheetDecisions(reviews, rows);
    expect(sheetDecisionIssues(reviews, pending, rows)).toEqual([
      {
        id: '03 - Tools-sheet-class-decision',
        issueType: 'sheet_class_decision',
        severity: 'high',
        issueLevel: 'blocking',
        title: '03 - Tools - Class needs a decision',
        description:
          'Ledvik could not match "03 - Tools" to a standard Ledvik asset class. Choose whether to map it to an existing class, create "Tools" as a custom class, or exclude the sheet.',
        sheetName: '03 - Tools',
        affectedRowIds: ['r1', 'r2'],
        affectedRowCount: 2,
        suggestedFixes: [{ id: '03 - Tools-review-sheet-class', label: 'Review sheet class options', description: 'Open the sheet class decision controls for this tab.', action: 'review_rows' }],
      },
    ]);
    expect(sheetDecisionIssues(reviews, [], rows)).toHaveLength(1);
    const decided = upsertDecision(pending, { sheetName: '03 - Tools', action: 'exclude_sheet' });
    expect(decided).toEqual([{ sheetName: '03 - Tools', action: 'exclude_sheet' }]);
    expect(sheetDecisionIssues(reviews, decided, rows)).toEqual([]);
    expect(upsertDecision(decided, { sheetName: 'Other', action: 'pending' })).toHaveLength(2);
  });
});
