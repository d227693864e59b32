// The trial-balance measures chooser as the papers of this program use it:
// each paper's options, whether a choice may be confirmed, the selection it
// hands to the import, and the panel's texts. The rules themselves (what is
// eligible, what a choice sets, when it conflicts) are the shared chooser's.

import {
  choiceFacts,
  columnLetters,
  expectedOpeningDate,
  selectionOf,
  sortedSheets,
  type ChoiceFacts,
  type ChooserOptions,
  type Inspection,
  type Measure,
  type MeasureChoice,
  type ReadingReview,
  type Selection,
  type SheetDescription,
} from '@ledvik/ui-shared/measures';
import { displayDate } from '@ledvik/ui-shared/display';

export type ChooserPurpose = 'statement' | 'balance' | 'trade' | 'file';

export interface PaperChooserOptions extends ChooserOptions {
  /** A balance-sheet review dates the comparative at the opening and needs no confirmation box. */
  review: ReadingReview | null;
}

/** The chooser's options on each kind of paper. */
export function chooserOptionsFor(purpose: ChooserPurpose): PaperChooserOptions {
  switch (purpose) {
    case 'statement':
      return { allowClosing: false, review: null, suggestedRole: '' };
    case 'trade':
      return { allowClosing: true, review: 'balance-sheet', suggestedRole: 'closing' };
    case 'balance':
    case 'file':
      return { allowClosing: true, review: 'balance-sheet', suggestedRole: '' };
  }
}

/** The facts of a choice under a paper's options; `boxTicked` is the scope confirmation box. */
export function paperChoiceFacts(
  inspection: Inspection,
  choice: MeasureChoice,
  yearEnd: string,
  options: PaperChooserOptions,
  boxTicked: boolean,
): ChoiceFacts {
  return choiceFacts(inspection, choice, yearEnd, options.review ?? 'income', boxTicked);
}

/** The selection a confirmed choice hands to the import, or null while it cannot be confirmed. */
export function confirmedSelection(
  inspection: Inspection,
  choice: MeasureChoice,
  yearEnd: string,
  options: PaperChooserOptions,
  boxTicked: boolean,
): Selection | null {
  if (!paperChoiceFacts(inspection, choice, yearEnd, options, boxTicked).ready) return null;
  return selectionOf(inspection, choice, yearEnd);
}

// ---- Texts ------------------------------------------------------------------------------

export const chooserHeading = 'Choose the trial-balance measures';

export function chooserIntro(options: PaperChooserOptions): string {
  return options.allowClosing
    ? 'Check the suggested or selected current and comparative balances, their dates and the intended report scope.'
    : 'Choose the current and comparative amounts for this paper. Confirm their meaning and actual dates.';
}

export const proposalNote = 'Suggested columns and dates are prefilled. Check the reading and confirm the scope before continuing.';
export const severalSheetsNote =
  'This workbook contains several source sheets. Choose the intended sheet and confirm its scope; sheet order and names do not establish the accounts, entity, book, currency, units or posting basis.';
export const unusableSheetNote =
  'A unique account-code column and amount headings could not be established on this sheet. Choose another sheet or re-export with explicit headings.';
export const conflictNote = 'The selected source headings conflict with these periods or amounts. Correct or re-export the source before importing.';
export const scopeConfirmation =
  'I confirm the selected meaning and periods, and that the accounts, entity, book, currency, units and posting basis match this work.';
export const tradeClosingNote =
  'Trade debtors and creditors use the closing balance at the year end, not the year’s debit and credit movement. Change this if the column is movement.';
export const snapshotsNote =
  'Closing and comparative balances remain snapshots. The working paper’s existing reconciliation rules determine how they compare with the ledger.';
export const parentScopeNote = 'The parent heading appears above the adjacent debit/credit pair. Confirm that it applies to both columns.';
export const cancelLabel = 'Cancel trial-balance import';

export const confirmLabel = (options: PaperChooserOptions): string => (options.review ? 'Use this reading' : 'Confirm and continue');

/** Whether a sheet lacks what a reading needs: a heading row, an account-code column and measures. */
export const isUnusableSheet = (sheet: SheetDescription): boolean =>
  sheet.headerRow == null || sheet.codeColumn == null || sheet.measures.length === 0;

/** The notes about a sheet's account identity columns. */
export function identityNotes(sheet: SheetDescription): string[] {
  const notes: string[] = [];
  if (sheet.nameColumnInferred && sheet.nameColumn != null) {
    notes.push(
      `Column ${columnLetters(sheet.nameColumn)} appears to contain account descriptions below a blank heading. Check this against the source when confirming.`,
    );
  }
  if (sheet.identityLayout === 'combined' && sheet.codeColumn != null) {
    notes.push(
      `Account codes and descriptions share column ${columnLetters(sheet.codeColumn)}. They will be separated only where the source identifies a clear boundary; unclear accounts require review.`,
    );
  }
  return notes;
}

/** The note that asks the user to confirm how a debit/credit pair is read, if any. */
export function interpretationNote(measure: Measure): string | null {
  if (measure.interpretation === 'signedDebit') {
    return 'Confirm that the debit column already contains signed balances and the credit column repeats them. Only the signed debit column will be used.';
  }
  if (measure.interpretation === 'originalSides') {
    return 'Confirm that debit and credit are the original separate sides, including negative reversals. Both sides will be used.';
  }
  return null;
}

/** The two meanings offered under a balance-sheet review for a measure of unknown role. */
export const reviewMeanings = (yearEnd: string): [string, string] => [`Closing balances at ${displayDate(yearEnd)}`, 'Movement for a period'];

export const currentDateText = (yearEnd: string): string => `Current reporting date: ${displayDate(yearEnd)}`;
export const suggestedCurrentText = (basis: string): string => `Suggested current date from ${basis}. Confirm against the source.`;
export const suggestedComparativeText = (basis: string): string => `Suggested comparative date from ${basis}. Confirm against the source.`;

/** The refusal of a comparative dated away from the balance-sheet opening, or null. */
export function refusedComparativeText(choice: MeasureChoice, yearEnd: string, options: PaperChooserOptions): string | null {
  if (options.review !== 'balance-sheet' || choice.priorMeasureId === '' || choice.priorDate === '') return null;
  const opening = expectedOpeningDate(yearEnd);
  if (opening === null || choice.priorDate === opening) return null;
  return `This comparative is dated ${displayDate(choice.priorDate)}. The opening for this reporting period is ${opening}. Choose that date, or another column. This date is not used as the opening to remove a difference.`;
}

/** The sheets in the order the panel lists them. */
export const chooserSheets = (inspection: Inspection): SheetDescription[] => sortedSheets(inspection);

