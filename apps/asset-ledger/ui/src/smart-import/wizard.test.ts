import { describe, expect, it } from 'vitest';
import type { ColumnGuide } from './headers';
import type { SheetProfile, WorkbookPreflight } from './preflight';
import {
  adoptDetectedTakeOnDate,
  applyTakeOnDate,
  back,
  backLabel,
  closeWizard,
  columnCheckLabel,
  confirmTakeOnDate,
  continueFromWorkbookStructure,
  detectTakeOnDate,
  isWizardOpen,
  mergeTakeOnConfirmation,
  newWizard,
  next,
  readTakeOnDate,
  setSharedColumnLayout,
  setTakeOnDate,
  setWorkbookStructure,
  sheetChoices,
  showTakeOnDate,
  stepLabel,
  suggestClassStructure,
  suggestWorkbookStructure,
  type SmartImportWizardState,
} from './wizard';

const profile = (sheetName: string, over: Partial<SheetProfile> = {}): SheetProfile => ({
  sheetName,
  sheetPath: `xl/worksheets/${sheetName}.xml`,
  rowCount: 10,
  estimatedDataRows: 9,
  xmlUncompressedBytes: 1000,
  hasHeaderCandidate: true,
  isGenericName: false,
  isBloated: false,
  isHidden: false,
  classification: 'asset_register',
  classificationConfidence: 'medium',
  defaultAction: 'include',
  isUnsafe: false,
  suggestedExclude: false,
  ...over,
});

const preflight = (profiles: SheetProfile[]): WorkbookPreflight => ({
  sourceWorkbook: 'Register.xlsx',
  sheetCount: profiles.length,
  estimatedRowCount: 0,
  fileSizeBytes: 1,
  totalXmlUncompressedBytes: 1,
  sheetProfiles: profiles,
  warnings: [],
  parseErrors: [],
  requiresLargeWorkbookMode: false,
  requiresManualSelection: false,
  blockedBeforeScan: false,
  suggestedExcludedSheets: [],
});

const guide = (sheetName: string, over: Partial<ColumnGuide> = {}): ColumnGuide => ({
  sheetName,
  headerRow: 1,
  headerValues: ['Description', 'Class', 'Cost'],
  titleBandValues: [],
  originCol: 0,
  columnGuides: [],
  sampleRows: [],
  ...over,
});

const at = (step: SmartImportWizardState['step'], over: Partial<SmartImportWizardState> = {}): SmartImportWizardState => ({ ...newWizard(), step, ...over });

describe('workbook structure suggestion', () => {
  it('suggests one sheet per class for class-named asset sheets', () => {
    const s = suggestWorkbookStructure({ preflight: preflight([profile('Motor Vehicles'), profile('Computers')]), preScanGuides: [] });
    expect(s).toEqual({
      suggested: 'multi_sheet_by_class',
      confidence: 'high',
      reasons: ['2 sheets look like asset registers with credible headers.', '2 of them are named after an asset class (Motor Vehicles, Computers).'],
      likelyAssetSheetNames: ['Motor Vehicles', 'Computers'],
    });
  });

  it('suggests one sheet, and excluding the older year, for sheets named by years', () => {
    const s = suggestWorkbookStructure({ preflight: preflight([profile('2024'), profile('2025')]), preScanGuides: [] });
    expect(s.suggested).toBe('single_sheet');
    expect(s.confidence).toBe('medium');
    expect(s.reasons).toEqual([
      '2 sheets look like asset registers, but none is NAMED after an asset class — so each is probably a whole register, with the classes inside it.',
      'If these are the same register for different years, keep only the current year: exclude the older sheet under \u201cWhich of these sheets do not need to be included?\u201d after the scan.',
    ]);
  });

  it.each<[string, SheetProfile[], ColumnGuide[], string, string, string]>([
    ['one asset sheet', [profile('Register'), profile('Notes', { suggestedExclude: true })], [], 'single_sheet', 'high', '"Register" looks like the main asset sheet.'],
    ['two guided sheets', [], [guide('A'), guide('B')], 'multi_sheet_by_class', 'medium', '2 sheets have header rows Ledvik can read, but sheet types are mixed or uncertain.'],
    ['one guided sheet', [profile('A', { hasHeaderCandidate: false })], [guide('A')], 'single_sheet', 'medium', '"A" is the only sheet with a readable header row.'],
    ['nothing', [], [], 'use_ledvik_suggestion', 'low', 'Ledvik could not confidently tell whether this register uses one sheet or many.'],
  ])('%s', (_, profiles, guides, suggested, confidence, reason) => {
    expect(suggestWorkbookStructure({ preflight: preflight(profiles), preScanGuides: guides })).toMatchObject({ suggested, confidence, reasons: [reason] });
  });
});

describe('class structure suggestion', () => {
  const classColumn = [{ sheetName: 'A', columnIndex: 1, field: 'assetClass', userAssigned: false }];
  it.each<[string, ColumnGuide[], string, string, string]>([
    ['no guide', [], 'use_ledvik_suggestion', 'low', 'Ledvik could not find a readable header row to inspect.'],
    [
      'heading rows',
      [guide('A', { sampleRows: [['Computers', '', ''], ['Laptop', 'FA1', '1000'], ['Vehicles', '', ''], ['Bakkie', 'FA2', '250000']] })],
      'section_headings',
      'high',
      'Ledvik found class heading rows with asset detail rows underneath.',
    ],
    [
      'a populated class column',
      [guide('A', { columnGuides: classColumn, sampleRows: [['Laptop', 'Computers', '1'], ['Desk', 'Furniture', '2'], ['PC', 'Computers', '3']] })],
      'class_column',
      'high',
      'Ledvik found one main asset sheet and a populated column containing repeated asset classifications.',
    ],
    [
      'a sparse class column',
      [guide('A', { columnGuides: classColumn, sampleRows: [['Laptop', '', '1'], ['Desk', '', '2'], ['PC', 'X1', '3']] })],
      'use_ledvik_suggestion',
      'low',
      'Ledvik found a possible class header, but the sampled values are too sparse or uncertain to choose it automatically.',
    ],
    ['one sheet, no class column', [guide('Register')], 'use_ledvik_suggestion', 'medium', 'Ledvik found one main sheet ("Register") but no obvious class column yet.'],
    ['several sheets, no class column', [guide('A'), guide('B')], 'use_ledvik_suggestion', 'low', 'Ledvik could not see a clear class column on the main sheet.'],
  ])('%s', (_, guides, suggested, confidence, reason) => {
    expect(suggestClassStructure(guides, 'multi_sheet_by_class')).toMatchObject({ suggested, confidence, reasons: [reason] });
  });

  it('expects heading rows on a single register sheet without a class column', () => {
    expect(suggestClassStructure([guide('Register')], 'single_sheet')).toMatchObject({ suggested: 'section_headings', confidence: 'medium' });
  });
});

describe('steps', () => {
  it('goes from the structure answer to the sheet selection with the suggested sheets ticked', () => {
    const suggestion = { suggested: 'use_ledvik_suggestion' as const, confidence: 'low' as const, reasons: [], likelyAssetSheetNames: ['A', 'B', 'C'] };
    const state = continueFromWorkbookStructure(at('workbook_structure'), suggestion, ['A', 'B', 'C']);
    expect(state).toMatchObject({ step: 'sheet_selection', selectedAssetSheets: ['A', 'B', 'C'] });
    const single = { ...suggestion, suggested: 'single_sheet' as const };
    expect(continueFromWorkbookStructure(at('workbook_structure'), single, ['A']).step).toBe('class_structure');
    expect(continueFromWorkbookStructure(setWorkbookStructure(at('workbook_structure'), 'multi_sheet_by_class'), single, ['A']).step).toBe('sheet_selection');
  });

  it('stays on the layout step until a layout is chosen, and on the take-on step until confirmed', () => {
    const layout = at('layout_consistency', { selectedAssetSheets: ['A'] });
    expect(next(layout)).toBe(layout);
    expect(next(setSharedColumnLayout(layout, 'different'))).toMatchObject({ step: 'take_on_date', takeOnBackStep: 'layout_consistency' });
    const takeOn = setTakeOnDate(at('take_on_date'), '31/03/2025');
    expect(next(takeOn)).toBe(takeOn);
    expect(next(confirmTakeOnDate(takeOn))).toMatchObject({ step: 'bridge_to_existing_flow', bridgeReturnStep: 'take_on_date' });
  });

  it.each<[SmartImportWizardState['step'], SmartImportWizardState['step']]>([
    ['intro', 'workbook_structure'],
    ['sheet_selection', 'layout_consistency'],
    ['class_structure', 'take_on_date'],
    ['workbook_structure', 'closed'],
  ])('next from %s is %s', (from, to) => {
    expect(next(at(from)).step).toBe(to);
  });

  it.each<[SmartImportWizardState['step'], Partial<SmartImportWizardState>, SmartImportWizardState['step']]>([
    ['workbook_structure', {}, 'intro'],
    ['layout_consistency', {}, 'sheet_selection'],
    ['take_on_date', { takeOnBackStep: 'layout_consistency' }, 'layout_consistency'],
    ['take_on_date', {}, 'class_structure'],
    ['class_structure', {}, 'workbook_structure'],
    ['sheet_selection', {}, 'workbook_structure'],
    ['intro', {}, 'intro'],
  ])('back from %s is %s', (from, over, to) => {
    expect(back(at(from, over)).step).toBe(to);
  });

  it('calls Back on the intro "Cancel"', () => {
    expect(backLabel(newWizard())).toBe('Cancel');
    expect(backLabel(at('workbook_structure'))).toBe('Back');
  });

  it.each<[SmartImportWizardState['step'], Partial<SmartImportWizardState>, string]>([
    ['intro', {}, 'Step 1 of 5'],
    ['workbook_structure', {}, 'Step 2 of 5'],
    ['class_structure', {}, 'Step 3 of 5'],
    ['take_on_date', { takeOnBackStep: 'class_structure' }, 'Step 4 of 5'],
    ['sheet_selection', {}, 'Step 3 of 6'],
    ['layout_consistency', {}, 'Step 4 of 6'],
    ['take_on_date', { takeOnBackStep: 'layout_consistency' }, 'Step 5 of 6'],
    ['bridge_to_existing_flow', { selectedAssetSheets: ['A'] }, 'Step 5 of 6'],
    ['workbook_structure', { selectedAssetSheets: ['A'] }, 'Step 2 of 6'],
  ])('%s is labelled', (step, over, label) => {
    expect(stepLabel(at(step, over))).toBe(label);
  });

  it('labels the column check after either path', () => {
    expect(columnCheckLabel(at('bridge_to_existing_flow', { selectedAssetSheets: ['A'] }))).toBe('Step 6 of 6 · Column check');
    expect(columnCheckLabel(at('bridge_to_existing_flow'))).toBe('Step 5 of 5 · Column check');
  });

  it('is open from the intro to the take-on date, and closes keeping only the date', () => {
    expect(isWizardOpen(at('take_on_date'))).toBe(true);
    expect(isWizardOpen(at('bridge_to_existing_flow'))).toBe(false);
    const closed = closeWizard(confirmTakeOnDate(setTakeOnDate(at('take_on_date', { selectedAssetSheets: ['A'], sharedColumnLayout: 'same' }), '2025-03-31')));
    expect(closed).toEqual({ ...newWizard(), step: 'closed', confirmedTakeOnDate: '2025-03-31', takeOnDateConfirmed: true });
  });
});

describe('take-on date', () => {
  it('confirms a day-first date in its stored form and shows it day first', () => {
    const state = confirmTakeOnDate(setTakeOnDate(at('take_on_date'), '31/03/2025'));
    expect(state).toMatchObject({ confirmedTakeOnDate: '2025-03-31', takeOnDateConfirmed: true });
    expect(`Confirmed: ${showTakeOnDate(state.confirmedTakeOnDate)}`).toBe('Confirmed: 31/03/2025');
    expect(confirmTakeOnDate(setTakeOnDate(at('take_on_date'), '30/02/2025'))).toMatchObject({ confirmedTakeOnDate: '30/02/2025', takeOnDateConfirmed: false });
    expect(setTakeOnDate(state, '2025-03-30').takeOnDateConfirmed).toBe(false);
  });

  it.each<[string, string | undefined]>([
    ['2025-03-31', '2025-03-31'],
    ['31/03/2025', '2025-03-31'],
    ['1-3-2025', '2025-03-01'],
    ['2025-02-30', undefined],
    ['30/02/2025', undefined],
    ['31 March 2025', undefined],
    ['', undefined],
  ])('%s reads as %s', (text, iso) => {
    expect(readTakeOnDate(text)).toBe(iso);
  });

  it('detects the latest date of the financial headers', () => {
    expect(detectTakeOnDate(['31 March 2024', '2025-02-28'])).toBe('2025-02-28');
    expect(detectTakeOnDate(['Cost 31 March 2024', 'NBV 2023-02-28'])).toBe('2024-03-31');
    expect(detectTakeOnDate(['Acc dep 28 Feb 2026', 'Cost 2025-02-28'])).toBe('2026-02-28');
    expect(detectTakeOnDate(['Cost 1999-02-28', '31 Feb 2024', 'Cost'])).toBeUndefined();
  });

  it('starts from the answers given', () => {
    expect(newWizard({ workbookStructure: 'single_sheet', classStructure: 'class_column', sheets: ['A'], layout: 'same', detectedDate: '31/03/2025' })).toEqual({
      step: 'intro',
      workbookStructure: 'single_sheet',
      classStructure: 'class_column',
      selectedAssetSheets: ['A'],
      sharedColumnLayout: 'same',
      detectedTakeOnDate: '2025-03-31',
      confirmedTakeOnDate: '2025-03-31',
      takeOnDateConfirmed: false,
    });
    expect(newWizard({ detectedDate: 'March' })).toMatchObject({ detectedTakeOnDate: '', confirmedTakeOnDate: '' });
  });

  it('adopts a detected date only while the user has neither confirmed nor typed another', () => {
    const fresh = newWizard({ detectedDate: '2024-02-29' });
    expect(fresh).toMatchObject({ detectedTakeOnDate: '2024-02-29', confirmedTakeOnDate: '2024-02-29', takeOnDateConfirmed: false });
    expect(adoptDetectedTakeOnDate(fresh, '2025-02-28')).toMatchObject({ detectedTakeOnDate: '2025-02-28', confirmedTakeOnDate: '2025-02-28' });
    expect(adoptDetectedTakeOnDate(fresh, 'soon')).toBe(fresh);
    const typed = setTakeOnDate(fresh, '2023-02-28');
    expect(adoptDetectedTakeOnDate(typed, '2025-02-28')).toBe(typed);
    const confirmed = confirmTakeOnDate(fresh);
    expect(adoptDetectedTakeOnDate(confirmed, '2025-02-28')).toBe(confirmed);
  });

  it('keeps a confirmed date through a rescan that detects a new one', () => {
    const previous = confirmTakeOnDate(setTakeOnDate(newWizard(), '31/03/2025'));
    const rescanned = newWizard({ detectedDate: '2026-02-28' });
    expect(mergeTakeOnConfirmation(previous, rescanned, '2026-02-28')).toMatchObject({ confirmedTakeOnDate: '2025-03-31', takeOnDateConfirmed: true, detectedTakeOnDate: '2026-02-28' });
    expect(mergeTakeOnConfirmation(newWizard({ detectedDate: '2024-02-29' }), newWizard(), '2026-02-28')).toMatchObject({ confirmedTakeOnDate: '2026-02-28', takeOnDateConfirmed: false });
  });

  it('writes the date into every row only when it reads', () => {
    const rows: { id: number; takeOnDate?: string }[] = [{ id: 1 }, { id: 2, takeOnDate: 'x' }];
    expect(applyTakeOnDate(rows, '28/02/2025')).toEqual([
      { id: 1, takeOnDate: '2025-02-28' },
      { id: 2, takeOnDate: '2025-02-28' },
    ]);
    expect(applyTakeOnDate(rows.slice(0, 1), 'later')).toEqual([{ id: 1 }]);
  });
});

describe('sheet choices', () => {
  it('labels each sheet by its kind and ticks the likely asset listings', () => {
    const choices = sheetChoices({
      preflight: preflight([
        profile('Computers'),
        profile('Vehicles', { isHidden: true, defaultAction: 'exclude', suggestedExclude: true }),
        profile('Journals', { classification: 'movement_register' }),
        profile('Tax', { classification: 'tax_reconciliation' }),
        profile('Notes', { classification: 'notes_metadata' }),
        profile('Big', { classification: 'bloated' }),
        profile('Sheet1', { defaultAction: 'review' }),
        profile('Stuff', { classification: 'unknown' }),
      ]),
      preScanGuides: [],
    });
    expect(choices.map((c) => [c.sheetName, c.label, c.selected])).toEqual([
      ['Computers', 'likely asset sheet', true],
      ['Vehicles', 'hidden in workbook — likely asset sheet', false],
      ['Journals', 'movement / roll-forward — keep out of clean import', false],
      ['Tax', 'likely summary sheet', false],
      ['Notes', 'likely review sheet', false],
      ['Big', 'large sheet — review carefully', false],
      ['Sheet1', 'likely asset sheet', false],
      ['Stuff', 'uncertain sheet', false],
    ]);
    expect(sheetChoices({ preScanGuides: [guide('A')] })).toEqual([{ sheetName: 'A', label: 'likely asset sheet', selected: true }]);
  });
});
