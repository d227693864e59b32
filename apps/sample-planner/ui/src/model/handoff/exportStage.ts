// What the Export stage decides, apart from drawing it: when its actions are
// off and why, where a save goes, which items a search keeps, and the texts
// of its receipt and results.
import { groupedDecimalText, parseDecimal } from '@ledvik/ui-shared/decimal';
import { destinationLabel, destinations } from './destinations';

export interface ExportStageState {
  hasFinalisedRun: boolean;
  busy: boolean;
  desktop: boolean;
}

export const stageHeading = { eyebrow: 'Stage 05 · new working paper', title: 'Export the finalised testing workbook' };

export const notFinalisedNote = 'Finalise the sample first. Export stays off until a finalised run exists.';
export const busyNote = 'The planner is still working. Export when it finishes.';
export const notDesktopNote = 'Export needs the desktop app. Open Sample Planner from the engagement setup on this computer.';

/** The note that keeps both actions off, or null when they are on. */
export function exportDisabledNote(state: ExportStageState): string | null {
  if (!state.hasFinalisedRun) return notFinalisedNote;
  if (state.busy) return busyNote;
  if (!state.desktop) return notDesktopNote;
  return null;
}

export const destinationQuestion = "This packet will go to a working paper in this client's Ledvik folder. Which one?";

export type SaveTarget = { kind: 'direct'; destination: string } | { kind: 'ask'; question: string; choices: { id: string; button: string }[] };

/** A run whose project names a purpose saves there; otherwise the user is asked. */
export function saveTarget(purpose: string | null | undefined): SaveTarget {
  if (typeof purpose === 'string' && purpose.trim() !== '') return { kind: 'direct', destination: purpose };
  return {
    kind: 'ask',
    question: destinationQuestion,
    choices: destinations.map((d) => ({ id: d.id, button: `This is for the ${d.label} working paper` })),
  };
}

export const savingNote = 'Validating and saving the sample to the Ledvik folder…';

export interface ReceiptTexts {
  title: string;
  thanks: string;
  ready: string;
  rows: [string, string][];
  continueNote: string;
  caution: string;
  openButton: string;
  doneButton: string;
}

export function receiptTexts(destination: string, clientName: string, yearEnd: string): ReceiptTexts {
  const label = destinationLabel(destination);
  return {
    title: 'Saved to the Ledvik ecosystem',
    thanks: 'Thank you. Your sample is saved.',
    ready: 'Your sample is ready for the next step in your audit.',
    rows: [
      ['Working paper', `${label} working paper`],
      ['Engagement', clientName],
      ['Financial year end', yearEnd],
    ],
    continueNote: `Continue in the ${label} working paper for this engagement. The sample, reconciliation and available comparative balances will pull through automatically.`,
    caution: 'If that paper already contains audit work, review the waiting sample before replacing it.',
    openButton: `Open ${label} WP`,
    doneButton: 'Done',
  };
}

export const openingNote = 'Opening working paper…';

export function openedNote(destination: string): string {
  return `${destinationLabel(destination)} working paper opened for this engagement.`;
}

export function openFailedNote(message: string | null | undefined): string {
  const reason = message && message.trim() !== '' ? message : 'The working paper could not be opened. Please try again.';
  return `Your sample is still saved. ${reason}`;
}

export const saveFailedTitle = 'Sample not saved';

/** Escape closes the receipt unless the working paper is being opened. */
export function receiptClosesOnEscape(opening: boolean): boolean {
  return !opening;
}

export const exportCancelledNote = 'Export cancelled; no workbook was written and the source workbook was untouched.';

export function exportedNote(path: string): string {
  return `Exported a new workbook to ${path}. The JSON packet sits beside it. The source workbook was not overwritten.`;
}

/** The file name the export suggests: "<project>-selection-run-<revision>.xlsx". */
export function suggestedExportName(projectId: string, revision: number | string): string {
  return `${projectId}-selection-run-${revision}.xlsx`;
}

// ---- The selected items as the stage lists them ------------------------------------

export interface StageItem {
  sampleReference: string;
  populationItemId: string;
  transactionDate: string | null;
  account: string | null;
  description: string | null;
  reference: string | null;
  amount: string;
  selectionReasons: string[];
  selectionMethod: string;
}

export const itemColumns = ['#', 'Item', 'Date', 'Account', 'Description', 'Reference', 'Amount', 'Why selected'] as const;

const missing = '—';

/** One item's cells in the order of `itemColumns`. */
export function itemCells(item: StageItem): string[] {
  const why = item.selectionReasons.length > 0 ? item.selectionReasons.join(' · ') : readable(item.selectionMethod);
  return [
    item.sampleReference,
    item.populationItemId,
    item.transactionDate ?? missing,
    item.account ?? missing,
    item.description ?? missing,
    item.reference ?? missing,
    amountShown(item.amount),
    why,
  ].map((v) => (v === '' ? missing : v));
}

/** An amount as the workbook prints it: grouped with two decimals, or its exact text when it has more. */
export function amountShown(amount: string): string {
  const d = parseDecimal(amount);
  if (!d || d.scale > 2) return amount;
  return groupedDecimalText(amount, { places: 2, separator: ',' });
}

function readable(key: string): string {
  const spaced = key.replaceAll('_', ' ');
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}

export const searchPlaceholder = 'Find in the samples';

/** The items whose texts hold the search text, case ignored. */
export function matchingItems<T extends StageItem>(items: readonly T[], search: string): T[] {
  const needle = search.trim().toLocaleLowerCase('en');
  if (needle === '') return [...items];
  return items.filter((item) => itemCells(item).some((cell) => cell.toLocaleLowerCase('en').includes(needle)));
}

export function matchStatus(matching: number, total: number): string {
  return `${matching} of ${total} selected items match.`;
}

export function sideUnavailableNote(side: string, message: string): string {
  return `The ${side} side cannot be shown: ${message}`;
}
