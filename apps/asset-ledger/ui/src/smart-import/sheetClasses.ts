// How the wizard's answer about classes becomes each sheet's class-row
// mode, and what happens after the scan to a tab whose name is not one of
// the register's classes and whose rows carry no class of their own: map it
// to an existing class, make it a custom class, or leave it out.

import { classDisplayOrder, otherPpeClass, farmingEquipmentClass } from '../model/assetClasses';
import { detectClass, sheetNameClassHint, type DetectionSource } from './detection';
import type { ColumnGuide, SheetReview } from './headers';
import { suggestClassStructure, type ClassStructure, type SmartImportWizardState, type WorkbookStructure } from './wizard';

export type ClassRowMode = 'section_heading' | 'column_class';

export interface ClassScanOptions {
  excludedSheets?: readonly string[];
  classRowModes?: Readonly<Record<string, ClassRowMode>>;
  confirmedClassStructure?: 'section_headings';
}

export function effectiveClassStructure(answer: ClassStructure, guides: readonly ColumnGuide[], workbookStructure: WorkbookStructure = 'use_ledvik_suggestion'): ClassStructure {
  return answer === 'use_ledvik_suggestion' ? suggestClassStructure(guides, workbookStructure).suggested : answer;
}

const namedAfterClass = (sheet: string): boolean => detectClass({ sheetName: sheet }).source === 'sheet_name';

/** The scan options with each sheet's class-row mode as the answer sets it. */
export function applyClassStructure<O extends ClassScanOptions>(state: SmartImportWizardState, guides: readonly ColumnGuide[], options: O): O {
  const excluded = new Set(options.excludedSheets ?? []);
  const chosen = state.selectedAssetSheets.length > 0 ? state.selectedAssetSheets : guides.map((g) => g.sheetName);
  const sheets = chosen.filter((s) => !excluded.has(s));
  const structure = effectiveClassStructure(state.classStructure, guides, state.workbookStructure);
  if (structure === 'section_headings') {
    return { ...options, classRowModes: { ...options.classRowModes, ...Object.fromEntries(sheets.map((s) => [s, 'section_heading'])) }, confirmedClassStructure: 'section_headings' };
  }
  if (sheets.filter(namedAfterClass).length < 2 && structure !== 'single_class') return options;
  const modes: Record<string, ClassRowMode> = { ...options.classRowModes };
  for (const s of sheets) modes[s] ??= 'column_class';
  return { ...options, classRowModes: modes };
}

/** A tab's name as a class name: "03 - Tools" reads "Tools". */
export const sheetLabel = (name: string): string => name.trim().replace(/^[0-9]+\s*-\s*/, '').trim();

// ------------------------------------------------------------- decisions

export type RowStatus = 'ready' | 'needs_review' | 'unclassified' | 'excluded';

/** The fields of a scanned row that a sheet's class decision reads and sets. */
export interface ClassRow {
  id: string;
  sourceSheet: string;
  rowType: string;
  status: RowStatus;
  suggestedClass?: string;
  detectedClass?: string;
  /** A detection source, or 'user_override' once a decision set the class. */
  detectionSource?: DetectionSource | 'user_override' | (string & {});
  confidence?: string;
  needsReview?: boolean;
  reviewReason?: string;
  sourceClassLabel?: string;
  classDecisionScope?: 'sheet';
}

export type SheetDecisionAction = 'pending' | 'keep_mapping' | 'map_to_existing' | 'create_custom' | 'exclude_sheet';

export interface SheetClassDecision {
  sheetName: string;
  action: SheetDecisionAction;
  targetClass?: string;
  customClassName?: string;
  matchedClass?: string;
  suggestedName?: string;
}

type Review = Pick<SheetReview, 'sheetName' | 'action' | 'defaultAction' | 'sheetType' | 'detectedClass' | 'classRowMode' | 'rowCount'> & { mapping: Pick<SheetReview['mapping'], 'columns'> };

const assetRowsOf = (sheet: string, rows: readonly ClassRow[]): ClassRow[] => rows.filter((r) => r.sourceSheet === sheet && r.rowType === 'asset');
const hasLabel = (r: ClassRow): boolean => (r.sourceClassLabel ?? '').trim() !== '';
export const isUnclassified = (r: ClassRow): boolean => r.rowType === 'asset' && r.status !== 'excluded' && !r.detectedClass && !r.suggestedClass;
const excludedSheet = (review: Review): boolean => review.action === 'exclude' || review.defaultAction === 'exclude';

export function needsSheetClassDecision(review: Review, rows: readonly ClassRow[]): boolean {
  const assets = assetRowsOf(review.sheetName, rows);
  if (excludedSheet(review) || review.sheetType === 'movement_register' || review.sheetType === 'notes_metadata') return false;
  if (review.detectedClass || review.classRowMode === 'section_heading' || assets.some(hasLabel) || !assets.some(isUnclassified)) return false;
  const c = review.mapping.columns;
  const sheetRows = rows.filter((r) => r.sourceSheet === review.sheetName).length;
  return (
    (review.rowCount > 0 || sheetRows > 0) &&
    (c.description !== undefined || c.assetId !== undefined) &&
    (c.cost !== undefined || c.purchaseDate !== undefined || c.accumulatedDepreciation !== undefined || c.carryingAmount !== undefined)
  );
}

export function keepsSheetNameMapping(review: Review, rows: readonly ClassRow[]): boolean {
  return !excludedSheet(review) && !!review.detectedClass && review.classRowMode !== 'section_heading' && assetRowsOf(review.sheetName, rows).some((r) => r.detectionSource === 'sheet_name');
}

export function initialSheetDecisions(reviews: readonly Review[], rows: readonly ClassRow[]): SheetClassDecision[] {
  return [
    ...reviews.filter((r) => needsSheetClassDecision(r, rows)).map((r): SheetClassDecision => ({ sheetName: r.sheetName, action: 'pending', suggestedName: sheetLabel(r.sheetName) })),
    ...reviews
      .filter((r) => keepsSheetNameMapping(r, rows))
      .map((r): SheetClassDecision => ({ sheetName: r.sheetName, action: 'keep_mapping', matchedClass: r.detectedClass!, suggestedName: sheetLabel(r.sheetName) })),
  ];
}

const labelWords = (text: string): string[] => text.toLowerCase().split(/[^a-z0-9]+/).filter((w) => w !== '');
const hasWord = (words: readonly string[], w: string): boolean => words.some((x) => x === w || x === `${w}s` || `${x}s` === w);

/** The classes offered for a tab, likeliest first, "Other PPE" last. */
export function suggestedClassesForSheet(name: string): string[] {
  const label = sheetLabel(name).toLowerCase();
  const words = labelWords(label);
  let out: string[];
  if (/hail ?net/.test(label)) out = [farmingEquipmentClass, otherPpeClass];
  else if (/electric fence/.test(label)) out = ['Security systems', otherPpeClass];
  else {
    out = classDisplayOrder.filter((c) => {
      const classWords = labelWords(c).filter((w) => w.length >= 2 && /[a-z]/.test(w));
      return classWords.length > 0 && classWords.every((w) => hasWord(words, w));
    });
    if ((hasWord(words, 'implement') || hasWord(words, 'trekker')) && !out.includes(farmingEquipmentClass)) out.push(farmingEquipmentClass);
    const hint = sheetNameClassHint(name);
    if (hint) out = [hint, ...out.filter((c) => c !== hint)];
  }
  if (!out.includes(otherPpeClass)) out.push(otherPpeClass);
  return out;
}

export function mapButtonLabel(sheet: string, rows: readonly ClassRow[], className: string): string {
  const live = assetRowsOf(sheet, rows).filter((r) => r.status !== 'excluded');
  const n = live.filter(isUnclassified).length;
  return n > 0 && n < live.length ? `Map the ${n} remaining row${n === 1 ? '' : 's'} to ${className}` : `Map all to ${className}`;
}

export function upsertDecision(decisions: readonly SheetClassDecision[], decision: SheetClassDecision): SheetClassDecision[] {
  const at = decisions.findIndex((d) => d.sheetName === decision.sheetName);
  return at < 0 ? [...decisions, decision] : decisions.map((d, i) => (i === at ? decision : d));
}

export function decideRemainingAsCustom(decisions: readonly SheetClassDecision[]): SheetClassDecision[] {
  return decisions.map((d) => {
    if (d.action !== 'pending' && d.action !== 'keep_mapping') return d;
    const name = (d.suggestedName ?? '').trim() || d.sheetName.trim();
    return name === '' ? d : { sheetName: d.sheetName, action: 'create_custom', customClassName: name, ...(d.suggestedName !== undefined ? { suggestedName: d.suggestedName } : {}) };
  });
}

const excludedReason = 'Sheet excluded by class decision.';

function classedBy(row: ClassRow, className: string): ClassRow {
  return { ...row, suggestedClass: className, detectedClass: className, detectionSource: 'user_override', confidence: 'high', classDecisionScope: 'sheet' };
}

/** The rows with every sheet's class decision applied. */
export function applySheetDecisions(rows: readonly ClassRow[], decisions: readonly SheetClassDecision[]): ClassRow[] {
  const bySheet = new Map(decisions.map((d) => [d.sheetName, d]));
  return rows.map((row) => {
    const d = bySheet.get(row.sourceSheet);
    if (!d) return row;
    if (d.action === 'exclude_sheet') return { ...row, status: 'excluded', needsReview: false, reviewReason: row.reviewReason || excludedReason };
    if (row.rowType !== 'asset' || hasLabel(row)) return row;
    const className = d.action === 'map_to_existing' ? d.targetClass : d.action === 'create_custom' ? d.customClassName : undefined;
    const fromSheet = row.detectionSource === 'sheet_name' || (row.detectionSource === 'user_override' && row.classDecisionScope === 'sheet');
    if (fromSheet) {
      if (className) return classedBy(row, className);
      if (d.action === 'keep_mapping' && row.detectionSource === 'user_override' && d.matchedClass) {
        const { classDecisionScope: _scope, ...rest } = row;
        return { ...rest, suggestedClass: d.matchedClass, detectedClass: d.matchedClass, detectionSource: 'sheet_name', confidence: 'high' };
      }
      return row;
    }
    if (className && (isUnclassified(row) || row.detectionSource === 'description_fallback')) {
      const { reviewReason: _reason, ...rest } = classedBy(row, className);
      return { ...rest, needsReview: false, status: row.status === 'excluded' ? 'excluded' : 'ready' };
    }
    return row;
  });
}

export function sheetDecisionText(decision: SheetClassDecision): string {
  switch (decision.action) {
    case 'map_to_existing':
      return `Mapped sheet to existing Ledvik class (${decision.targetClass ?? ''})`;
    case 'create_custom':
      return `Created custom asset class (${decision.customClassName ?? ''})`;
    case 'exclude_sheet':
      return 'Excluded sheet from Smart Import';
    case 'keep_mapping':
      return decision.matchedClass ? `Kept Ledvik's sheet-name mapping (${decision.matchedClass})` : "Kept Ledvik's sheet-name mapping";
    default:
      return 'Pending class decision';
  }
}

export interface SheetDecisionIssue {
  id: string;
  issueType: 'sheet_class_decision';
  severity: 'high';
  issueLevel: 'blocking';
  title: string;
  description: string;
  sheetName: string;
  affectedRowIds: string[];
  affectedRowCount: number;
  suggestedFixes: { id: string; label: string; description: string; action: 'review_rows' }[];
}

export function sheetDecisionIssues(reviews: readonly Review[], decisions: readonly SheetClassDecision[], rows: readonly ClassRow[]): SheetDecisionIssue[] {
  return reviews.flatMap((review) => {
    if (!needsSheetClassDecision(review, rows)) return [];
    const decision = decisions.find((d) => d.sheetName === review.sheetName);
    if (decision && decision.action !== 'pending') return [];
    const affected = assetRowsOf(review.sheetName, rows).filter(isUnclassified);
    if (affected.length === 0) return [];
    const sheet = review.sheetName;
    const suggested = decision?.suggestedName ?? sheetLabel(sheet);
    return [
      {
        id: `${sheet}-sheet-class-decision`,
        issueType: 'sheet_class_decision',
        severity: 'high',
        issueLevel: 'blocking',
        title: `${sheet} - Class needs a decision`,
        description: `Ledvik could not match "${sheet}" to a standard Ledvik asset class. Choose whether to map it to an existing class, create "${suggested}" as a custom class, or exclude the sheet.`,
        sheetName: sheet,
        affectedRowIds: affected.map((r) => r.id),
        affectedRowCount: affected.length,
        suggestedFixes: [{ id: `${sheet}-review-sheet-class`, label: 'Review sheet class options', description: 'Open the sheet class decision controls for this tab.', action: 'review_rows' }],
      },
    ];
  });
}
