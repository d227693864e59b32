// The texts and the one-action-at-a-time rule of the screen shown when a
// saved paper cannot be read.
import { displayTime } from '@ledvik/ui-shared/display';


export interface PaperBackupSummary {
  file: string;
  revision: number;
  savedAt: string | null;
  credits: number;
  debits: number;
  cutoff: number;
  notes: number;
  tickedProcedures: number;
}

export interface PaperRecoveryStatus {
  folder: string;
  paperFile: string;
  damagedFile: string | null;
  backup: PaperBackupSummary | null;
}

/** "01/03/2025 14:05 UTC", or "at an unknown time" when the time is missing or not a date and time. */
export function backupSavedWhen(savedAt: string | null): string {
  const shown = displayTime(savedAt);
  return savedAt !== null && /^\d{4}-\d{2}-\d{2}T/.test(savedAt) && shown !== savedAt ? shown : 'at an unknown time';
}

function counted(count: number, noun: string): string {
  return `${count} ${noun}${count === 1 ? '' : 's'}`;
}

/** "Saved 2025-03-01 14:05 UTC, with 1 credit, 0 debits, 2 cut-off items, 1 note and 3 ticked procedures." */
export function backupSummaryText(backup: PaperBackupSummary): string {
  return (
    `Saved ${backupSavedWhen(backup.savedAt)}, with ${counted(backup.credits, 'credit')}, ` +
    `${counted(backup.debits, 'debit')}, ${counted(backup.cutoff, 'cut-off item')}, ` +
    `${counted(backup.notes, 'note')} and ${counted(backup.tickedProcedures, 'ticked procedure')}.`
  );
}

/** The name the damaged paper is kept under in the client's folder. */
export function damagedFileName(status: PaperRecoveryStatus): string {
  return status.damagedFile ?? `${status.paperFile}.corrupt`;
}

/**
 * Runs one action at a time: while one runs, another call is ignored and
 * answers undefined. `busy` tells the screen to disable its buttons.
 */
export function singleAction() {
  let running = false;
  return {
    get busy() {
      return running;
    },
    async run<T>(action: () => Promise<T>): Promise<T | undefined> {
      if (running) return undefined;
      running = true;
      try {
        return await action();
      } finally {
        running = false;
      }
    },
  };
}
