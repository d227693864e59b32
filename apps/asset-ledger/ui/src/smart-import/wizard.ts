// The short run of questions asked before a client's register is scanned:
// one sheet or one per class, how a sheet shows its classes, which sheets
// hold assets, whether they share a column layout and the take-on date. Each
// comes with the program's own guess. State only; the review screen draws it.

import { normaliseClassText } from '../import/vocabulary';
import { classFromSheetName, classFromText, sectionLabelClass } from './detection';
import type { ColumnGuide } from './headers';
import type { WorkbookPreflight } from './preflight';

export type WizardStep = 'intro' | 'workbook_structure' | 'class_structure' | 'sheet_selection' | 'layout_consistency' | 'take_on_date' | 'bridge_to_existing_flow' | 'closed';
export type WorkbookStructure = 'single_sheet' | 'multi_sheet_by_class' | 'use_ledvik_suggestion';
export type ClassStructure = 'class_column' | 'section_headings' | 'single_class' | 'use_ledvik_suggestion';
export type ColumnLayout = 'same' | 'different' | 'unset';

export interface SmartImportWizardState {
  step: WizardStep;
  workbookStructure: WorkbookStructure;
  classStructure: ClassStructure;
  selectedAssetSheets: string[];
  sharedColumnLayout: ColumnLayout;
  detectedTakeOnDate: string;
  /** The date as typed, and once confirmed its "YYYY-MM-DD" form. */
  confirmedTakeOnDate: string;
  takeOnDateConfirmed: boolean;
  takeOnBackStep?: 'class_structure' | 'layout_consistency';
  bridgeReturnStep?: 'take_on_date';
}

export interface Suggestion<T> {
  suggested: T;
  confidence: 'high' | 'medium' | 'low';
  reasons: string[];
  likelyAssetSheetNames?: string[];
}

export const workbookStructureText: Record<WorkbookStructure, string> = {
  single_sheet: 'One sheet contains all assets',
  multi_sheet_by_class: 'Multiple sheets contain different asset classes',
  use_ledvik_suggestion: 'I am not sure — use Ledvik\u2019s suggestion',
};
export const classStructureText: Record<ClassStructure, string> = {
  class_column: 'There is a class/category column',
  section_headings: 'The class appears as heading rows, with assets listed underneath',
  single_class: 'This sheet only contains one asset class',
  use_ledvik_suggestion: 'I am not sure — use Ledvik\u2019s suggestion',
};
export const columnLayoutText: Record<'same' | 'different', string> = {
  same: 'Yes, the same columns are used on each selected sheet',
  different: 'No, some sheets use different columns',
};
/** What the scan is told of the column layout. */
export const layoutForScan = (state: SmartImportWizardState): 'shared' | 'per_sheet' | undefined =>
  state.sharedColumnLayout === 'same' ? 'shared' : state.sharedColumnLayout === 'different' ? 'per_sheet' : undefined;

// ------------------------------------------------------------ take-on date

const pad = (n: number, width = 2): string => String(n).padStart(width, '0');

function realIso(year: number, month: number, day: number): string | undefined {
  if (month < 1 || month > 12 || day < 1) return undefined;
  const d = new Date(Date.UTC(year, month - 1, day));
  if (d.getUTCFullYear() !== year || d.getUTCMonth() !== month - 1 || d.getUTCDate() !== day) return undefined;
  return `${pad(year, 4)}-${pad(month)}-${pad(day)}`;
}

/** A real calendar date as "YYYY-MM-DD", from that form or day first ("31/03/2025"). */
export function readTakeOnDate(text: string): string | undefined {
  const t = text.trim();
  let m = /^([0-9]{4})-([0-9]{2})-([0-9]{2})$/.exec(t);
  if (m) return realIso(+m[1]!, +m[2]!, +m[3]!);
  m = /^([0-9]{1,2})[/-]([0-9]{1,2})[/-]([0-9]{4})$/.exec(t);
  return m ? realIso(+m[3]!, +m[2]!, +m[1]!) : undefined;
}

/** A readable date as "DD/MM/YYYY"; any other text as it is. */
export function showTakeOnDate(text: string): string {
  const iso = readTakeOnDate(text);
  return iso ? `${iso.slice(8, 10)}/${iso.slice(5, 7)}/${iso.slice(0, 4)}` : text;
}

const monthNames = ['january', 'february', 'march', 'april', 'may', 'june', 'july', 'august', 'september', 'october', 'november', 'december'];
const monthOf = (word: string): number => {
  const w = word.toLowerCase();
  const i = monthNames.findIndex((name) => name === w || name.slice(0, 3) === w);
  return i + 1;
};

/** The latest date of the 2000s the texts write as "YYYY-MM-DD" or as day, month name and year. */
export function detectTakeOnDate(texts: readonly string[]): string | undefined {
  let latest: string | undefined;
  const consider = (iso: string | undefined) => {
    if (iso && (!latest || iso > latest)) latest = iso;
  };
  for (const text of texts) {
    for (const m of text.matchAll(/(?<![0-9])(20[0-9]{2})-([0-9]{2})-([0-9]{2})(?![0-9])/g)) consider(realIso(+m[1]!, +m[2]!, +m[3]!));
    for (const m of text.matchAll(/(?<![0-9])([0-9]{1,2})\s+([A-Za-z]+)\s+(20[0-9]{2})(?![0-9])/g)) {
      const month = monthOf(m[2]!);
      if (month > 0) consider(realIso(+m[3]!, month, +m[1]!));
    }
  }
  return latest;
}

/** Every row with the date the text reads as; the rows as they were when it does not read. */
export function applyTakeOnDate<R extends { takeOnDate?: string }>(rows: readonly R[], text: string): R[] {
  const iso = readTakeOnDate(text);
  return iso ? rows.map((r) => ({ ...r, takeOnDate: iso })) : [...rows];
}

// ---------------------------------------------------------------- states

export interface WizardStart {
  workbookStructure?: WorkbookStructure;
  classStructure?: ClassStructure;
  sheets?: readonly string[];
  layout?: ColumnLayout;
  detectedDate?: string;
}

/** A wizard at its intro; the detected date is kept only when it reads as a date. */
export function newWizard(start: WizardStart = {}): SmartImportWizardState {
  const detected = readTakeOnDate(start.detectedDate ?? '') ?? '';
  return {
    step: 'intro',
    workbookStructure: start.workbookStructure ?? 'use_ledvik_suggestion',
    classStructure: start.classStructure ?? 'use_ledvik_suggestion',
    selectedAssetSheets: [...(start.sheets ?? [])],
    sharedColumnLayout: start.layout ?? 'unset',
    detectedTakeOnDate: detected,
    confirmedTakeOnDate: detected,
    takeOnDateConfirmed: false,
  };
}

export const isWizardOpen = (state: SmartImportWizardState): boolean => !['bridge_to_existing_flow', 'closed'].includes(state.step);

const confirmedAndReadable = (state: SmartImportWizardState): boolean => state.takeOnDateConfirmed && readTakeOnDate(state.confirmedTakeOnDate) !== undefined;

export function next(state: SmartImportWizardState): SmartImportWizardState {
  switch (state.step) {
    case 'intro':
      return { ...state, step: 'workbook_structure' };
    case 'sheet_selection':
      return { ...state, step: 'layout_consistency' };
    case 'layout_consistency':
      return state.sharedColumnLayout === 'unset' ? state : { ...state, step: 'take_on_date', takeOnBackStep: 'layout_consistency' };
    case 'class_structure':
      return { ...state, step: 'take_on_date', takeOnBackStep: 'class_structure' };
    case 'take_on_date':
      return confirmedAndReadable(state) ? { ...state, step: 'bridge_to_existing_flow', bridgeReturnStep: 'take_on_date' } : state;
    default:
      return { ...state, step: 'closed' };
  }
}

export function back(state: SmartImportWizardState): SmartImportWizardState {
  switch (state.step) {
    case 'workbook_structure':
      return { ...state, step: 'intro' };
    case 'layout_consistency':
      return { ...state, step: 'sheet_selection' };
    case 'take_on_date':
      return { ...state, step: state.takeOnBackStep ?? 'class_structure' };
    case 'class_structure':
    case 'sheet_selection':
      return { ...state, step: 'workbook_structure' };
    default:
      return state;
  }
}

/** The Back button's text: on the first step it abandons the Smart Import. */
export const backLabel = (state: SmartImportWizardState): string => (state.step === 'intro' ? 'Cancel' : 'Back');

export function continueFromWorkbookStructure(state: SmartImportWizardState, suggestion: Suggestion<WorkbookStructure>, defaultSheets: readonly string[]): SmartImportWizardState {
  const effective = state.workbookStructure === 'use_ledvik_suggestion' ? suggestion.suggested : state.workbookStructure;
  const likely = suggestion.likelyAssetSheetNames ?? [];
  if (effective === 'multi_sheet_by_class' || (effective === 'use_ledvik_suggestion' && likely.length >= 2)) {
    return { ...state, step: 'sheet_selection', selectedAssetSheets: [...defaultSheets] };
  }
  return { ...state, step: 'class_structure' };
}

export const returnFromBridge = (state: SmartImportWizardState): SmartImportWizardState =>
  state.step === 'bridge_to_existing_flow' ? { ...state, step: state.bridgeReturnStep ?? 'take_on_date' } : state;
export const goToSheetSelection = (state: SmartImportWizardState): SmartImportWizardState => ({ ...state, step: 'sheet_selection' });

export const setWorkbookStructure = (state: SmartImportWizardState, workbookStructure: WorkbookStructure): SmartImportWizardState => ({ ...state, workbookStructure });
export const setClassStructure = (state: SmartImportWizardState, classStructure: ClassStructure): SmartImportWizardState => ({ ...state, classStructure });
export const setSelectedAssetSheets = (state: SmartImportWizardState, sheets: readonly string[]): SmartImportWizardState => ({ ...state, selectedAssetSheets: [...sheets] });
export const setSharedColumnLayout = (state: SmartImportWizardState, sharedColumnLayout: ColumnLayout): SmartImportWizardState => ({ ...state, sharedColumnLayout });

export const setTakeOnDate = (state: SmartImportWizardState, text: string): SmartImportWizardState => ({ ...state, confirmedTakeOnDate: text, takeOnDateConfirmed: false });

export function confirmTakeOnDate(state: SmartImportWizardState): SmartImportWizardState {
  const iso = readTakeOnDate(state.confirmedTakeOnDate);
  return iso ? { ...state, confirmedTakeOnDate: iso, takeOnDateConfirmed: true } : { ...state, takeOnDateConfirmed: false };
}

export function adoptDetectedTakeOnDate(state: SmartImportWizardState, detected: string): SmartImportWizardState {
  const iso = readTakeOnDate(detected);
  if (!iso || state.takeOnDateConfirmed) return state;
  if (state.confirmedTakeOnDate !== '' && state.confirmedTakeOnDate !== state.detectedTakeOnDate) return state;
  return { ...state, detectedTakeOnDate: iso, confirmedTakeOnDate: iso, takeOnDateConfirmed: false };
}

/** After a rescan: a confirmation from either state stands; a new detection is taken only when nothing valid is confirmed. */
export function mergeTakeOnConfirmation(previous: SmartImportWizardState, nextState: SmartImportWizardState, detected: string): SmartImportWizardState {
  const confirmedFrom = nextState.takeOnDateConfirmed ? nextState : previous.takeOnDateConfirmed ? previous : undefined;
  const merged: SmartImportWizardState = {
    ...nextState,
    detectedTakeOnDate: nextState.detectedTakeOnDate || previous.detectedTakeOnDate,
    ...(confirmedFrom ? { takeOnDateConfirmed: true, confirmedTakeOnDate: confirmedFrom.confirmedTakeOnDate } : {}),
  };
  return confirmedAndReadable(merged) ? merged : adoptDetectedTakeOnDate({ ...merged, takeOnDateConfirmed: false }, detected);
}

/** A closed wizard keeps only its take-on date. */
export function closeWizard(previous: SmartImportWizardState): SmartImportWizardState {
  return {
    ...newWizard(),
    step: 'closed',
    detectedTakeOnDate: previous.detectedTakeOnDate,
    confirmedTakeOnDate: previous.confirmedTakeOnDate,
    takeOnDateConfirmed: previous.takeOnDateConfirmed,
  };
}

// ------------------------------------------------------------ step labels

const sixSteps = (state: SmartImportWizardState): boolean =>
  state.selectedAssetSheets.length > 0 || state.step === 'sheet_selection' || state.step === 'layout_consistency' || state.takeOnBackStep === 'layout_consistency';

const stepNumbers: Partial<Record<WizardStep, number>> = { intro: 1, workbook_structure: 2, class_structure: 3, sheet_selection: 3, layout_consistency: 4 };

export function stepLabel(state: SmartImportWizardState): string {
  const total = sixSteps(state) ? 6 : 5;
  const n = stepNumbers[state.step] ?? (state.step === 'take_on_date' || state.step === 'bridge_to_existing_flow' ? total - 1 : undefined);
  return n === undefined ? '' : `Step ${n} of ${total}`;
}

export const columnCheckLabel = (state: SmartImportWizardState): string => (sixSteps(state) ? 'Step 6 of 6 · Column check' : 'Step 5 of 5 · Column check');

// ------------------------------------------------------------ suggestions

export interface WizardInputs {
  preflight?: WorkbookPreflight;
  preScanGuides: readonly ColumnGuide[];
}

export function suggestWorkbookStructure({ preflight, preScanGuides }: WizardInputs): Suggestion<WorkbookStructure> {
  const assets = (preflight?.sheetProfiles ?? []).filter((p) => p.classification === 'asset_register' && !p.suggestedExclude && p.hasHeaderCandidate).map((p) => p.sheetName);
  const guided = preScanGuides.map((g) => g.sheetName);
  if (assets.length >= 2) {
    const named = assets.filter((name) => classFromSheetName(name) !== undefined);
    if (named.length > 0) {
      return {
        suggested: 'multi_sheet_by_class',
        confidence: 'high',
        reasons: [`${assets.length} sheets look like asset registers with credible headers.`, `${named.length} of them are named after an asset class (${named.join(', ')}).`],
        likelyAssetSheetNames: assets,
      };
    }
    return {
      suggested: 'single_sheet',
      confidence: 'medium',
      reasons: [
        `${assets.length} sheets look like asset registers, but none is NAMED after an asset class — so each is probably a whole register, with the classes inside it.`,
        'If these are the same register for different years, keep only the current year: exclude the older sheet under \u201cWhich of these sheets do not need to be included?\u201d after the scan.',
      ],
      likelyAssetSheetNames: assets,
    };
  }
  if (assets.length === 1) return { suggested: 'single_sheet', confidence: 'high', reasons: [`"${assets[0]}" looks like the main asset sheet.`], likelyAssetSheetNames: assets };
  if (guided.length >= 2) {
    return { suggested: 'multi_sheet_by_class', confidence: 'medium', reasons: [`${guided.length} sheets have header rows Ledvik can read, but sheet types are mixed or uncertain.`], likelyAssetSheetNames: guided };
  }
  if (guided.length === 1) return { suggested: 'single_sheet', confidence: 'medium', reasons: [`"${guided[0]}" is the only sheet with a readable header row.`], likelyAssetSheetNames: guided };
  return { suggested: 'use_ledvik_suggestion', confidence: 'low', reasons: ['Ledvik could not confidently tell whether this register uses one sheet or many.'], likelyAssetSheetNames: [] };
}

const filled = (row: readonly string[]): string[] => row.map((c) => String(c ?? '').trim()).filter((c) => c !== '');
const plainNumber = (t: string): boolean => /^-?[0-9][0-9 ,]*(?:\.[0-9]+)?$/.test(t.trim());

function showsHeadingRows(rows: readonly (readonly string[])[]): boolean {
  const headings = new Set<string>();
  let followed = false;
  rows.forEach((row, i) => {
    const cells = filled(row);
    if (cells.length !== 1) return;
    headings.add(sectionLabelClass(cells[0]!) ?? cells[0]!);
    const after = filled(rows[i + 1] ?? []);
    if (after.length >= 3 && after.some(plainNumber)) followed = true;
  });
  return headings.size >= 2 && followed;
}

export function suggestClassStructure(guides: readonly ColumnGuide[], structure: WorkbookStructure): Suggestion<ClassStructure> {
  const guide = guides[0];
  if (!guide) return { suggested: 'use_ledvik_suggestion', confidence: 'low', reasons: ['Ledvik could not find a readable header row to inspect.'] };
  if (guide.classRowMode === 'section_heading' || showsHeadingRows(guide.sampleRows)) {
    return { suggested: 'section_headings', confidence: 'high', reasons: ['Ledvik found class heading rows with asset detail rows underneath.'] };
  }
  const classColumn = guide.columnGuides.find((g) => g.field === 'assetClass');
  if (classColumn) {
    const rows = guide.sampleRows.filter((r) => filled(r).length > 0);
    const values = rows.map((r) => String(r[classColumn.columnIndex] ?? '').trim()).filter((v) => v !== '');
    const normalised = values.map(normaliseClassText);
    const repeated = new Set(normalised).size < normalised.length;
    const classed = values.filter((v) => classFromText(v) !== undefined).length;
    const credible =
      values.length >= 2 &&
      values.length >= 0.6 * rows.length &&
      values.every((v) => /[A-Za-z]/.test(v) && !plainNumber(v) && !/^[0-9]{4}-[0-9]{2}-[0-9]{2}$/.test(v)) &&
      (repeated || classed >= 2);
    return credible
      ? { suggested: 'class_column', confidence: 'high', reasons: ['Ledvik found one main asset sheet and a populated column containing repeated asset classifications.'] }
      : { suggested: 'use_ledvik_suggestion', confidence: 'low', reasons: ['Ledvik found a possible class header, but the sampled values are too sparse or uncertain to choose it automatically.'] };
  }
  if (structure === 'single_sheet') {
    return {
      suggested: 'section_headings',
      confidence: 'medium',
      reasons: ['Ledvik sees one register sheet and no clear class column — old registers usually put the class on its own heading row with the assets listed beneath it.'],
    };
  }
  if (guides.length === 1) return { suggested: 'use_ledvik_suggestion', confidence: 'medium', reasons: [`Ledvik found one main sheet ("${guide.sheetName}") but no obvious class column yet.`] };
  return { suggested: 'use_ledvik_suggestion', confidence: 'low', reasons: ['Ledvik could not see a clear class column on the main sheet.'] };
}

export interface SheetChoice {
  sheetName: string;
  label: string;
  selected: boolean;
}

const choiceLabels: Record<string, string> = {
  asset_register: 'likely asset sheet',
  depreciation_summary: 'likely review sheet',
  notes_metadata: 'likely review sheet',
  movement_register: 'movement / roll-forward — keep out of clean import',
  summary: 'likely summary sheet',
  tax_reconciliation: 'likely summary sheet',
  bloated: 'large sheet — review carefully',
};

/** The sheets offered for selection, those that look like asset listings ticked. */
export function sheetChoices({ preflight, preScanGuides }: WizardInputs): SheetChoice[] {
  const profiles = preflight?.sheetProfiles ?? [];
  if (profiles.length === 0) return preScanGuides.map((g) => ({ sheetName: g.sheetName, label: 'likely asset sheet', selected: true }));
  return profiles.map((p) => ({
    sheetName: p.sheetName,
    label: `${p.isHidden ? 'hidden in workbook — ' : ''}${choiceLabels[p.classification] ?? 'uncertain sheet'}`,
    selected: p.classification === 'asset_register' && !p.suggestedExclude && p.defaultAction === 'include' && !p.isHidden,
  }));
}
