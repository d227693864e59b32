// The one-line outcomes of the workflow's actions, and the outcome of saving
// a method draft while the user may still be editing it.

import { keysUnchanged, type WorkflowKeys } from './currency';
import type { StageId } from './stages';
import { countOf } from '@ledvik/ui-shared/display';

export interface DraftSaveOutcome {
  /** Take the saved engagement, project and validation checks. */
  apply: boolean;
  notice: string | null;
  stage: StageId | null;
}

/**
 * After the draft was saved: another context drops the result silently; the
 * same context takes it, and moves on to the populations only when neither
 * the method inputs nor the scope changed while it saved.
 */
export function draftSaveOutcome(recorded: WorkflowKeys, now: WorkflowKeys): DraftSaveOutcome {
  if (!keysUnchanged(recorded, now, ['context'])) return { apply: false, notice: null, stage: null };
  if (keysUnchanged(recorded, now, ['inputs', 'scope'])) {
    return { apply: true, notice: 'Draft method saved. Build the populations to validate both sides.', stage: 'population' };
  }
  return { apply: true, notice: 'Submitted Method draft saved. Newer changes remain unsaved.', stage: null };
}

export interface SkippedSide {
  side: string;
  reason: string;
}

const reasons = (skipped: readonly SkippedSide[]) => skipped.map((s) => s.reason.trim()).filter(Boolean).join(' ');

export function bothSidesNotice(skipped: readonly SkippedSide[]): string {
  return skipped.length === 0
    ? 'Both sides computed: debits and credits each carry their own interval and size.'
    : `Both sides computed. ${reasons(skipped)}`;
}

/** The notice after finalising; null leaves the result's own notice. */
export function finalisedNotice(skipped: readonly SkippedSide[]): string | null {
  return skipped.length === 0 ? null : `Run finalised. ${reasons(skipped)}`;
}

export function reconciledNotice(fileName: string, reconciles: boolean): string {
  return reconciles
    ? `The population reconciles to ${fileName}: every account agrees. The tie-out is saved against this section — the next finalised run freezes it.`
    : `Read ${fileName}. The population does NOT reconcile. The comparison is saved; resolve the differences and reconcile again before sampling.`;
}

export function importedNotice(fileName: string, rows: number, accounts: number): string {
  return `Imported ${fileName}: ${rows.toLocaleString('en-US')} rows across ${countOf(accounts, 'account')}.`;
}

export function engagementUpdatedNotice(inheriting: number): string {
  if (inheriting === 0) return 'Engagement updated.';
  return `Engagement updated. ${inheriting} inheriting account${inheriting === 1 ? '' : 's'} now sample against the revised performance materiality.`;
}

export function accountRemovedNotice(accountName: string | null): string {
  const name = accountName && accountName.trim() !== '' ? accountName : 'This section';
  return `${name} was removed. A working paper file already in the folder, if there is one, was left as it is.`;
}

export function exportSuggestedName(projectId: string, revision: number | string): string {
  return `${projectId}-selection-run-${revision}.xlsx`;
}

export function exportedNotice(path: string): string {
  return `Exported a new workbook to ${path}. The JSON packet sits beside it. The source workbook was not overwritten.`;
}

/** The validation panel's heading and each check's text. */
export function validationHeading(count: number): string {
  return `${count} current project validation check${count === 1 ? '' : 's'}`;
}

export function validationMessage(message: unknown): string {
  const text = typeof message === 'string' ? message.trim() : '';
  return text === '' || text === 'undefined' ? 'This check did not include a message. Reopen the section and try again.' : text;
}

/** The header's state text. */
export function headerState(project: { status: string; revision: number } | null, engagementOpen: boolean): string {
  if (project) {
    const status = project.status.replaceAll('_', ' ');
    return `${status.charAt(0).toUpperCase()}${status.slice(1)} · revision ${project.revision}`;
  }
  return engagementOpen ? 'Engagement open · no account selected' : 'No engagement';
}

// ---- Saving the sample to the Ledvik folder

export const samplePreparing = 'Preparing the finalised sample and workbook…';
export const sampleSaved = 'Sample and workbook saved to the selected working paper’s Ledvik folder.';

/** The progress panel's clock: elapsed while the save runs, the duration once it ended. */
export function sampleClock(elapsedMs: number, running: boolean): string {
  const seconds = (Math.max(0, Math.floor(elapsedMs / 100)) / 10).toFixed(1);
  return running
    ? `Elapsed: ${seconds} s. Please wait for confirmation before opening the working paper.`
    : `Duration: ${seconds} s.`;
}

/** What the progress panel says under "Sample not saved". */
export function sampleNotSaved(lines: readonly string[]): { heading: string; text: string } {
  return {
    heading: 'Sample not saved',
    text: `${lines.join(' ')} Retry Save to Ledvik Folder after resolving the reported problem. Your finalised selection remains available.`,
  };
}

export function savedToFolderNotice(paperLabel: string): string {
  return `Saved to this client's Ledvik folder for the ${paperLabel} working paper. The Excel working paper sits beside the JSON. That working paper will pick up the sample and the trial balance when it is opened.`;
}
