// The shapes of the command client and the journal-picker hand-off the
// window shell builds and hands to its stages: a stage names them by type
// and never reaches the commands.

import type {
  CurrentClient,
  Engagement,
  JournalsImport,
  Paper,
  PapersRootStatus,
  PaperRecoveryStatus,
  Preparer,
} from '../records';
import type { RecordsReviewCommandTable } from '../generated/commandTable';

/** A close request as the page's handler sees it. */
export interface CloseRequest {
  preventDefault(): void;
}

/** The journal picker's hand-off, as the client stage passes it on. */
export type PickerHandoff = RecordsReviewCommandTable['adopt_journal_picker_folder']['reply'];

export interface CommandClient {
  /** Whether the page runs inside the desktop shell (its bridge is present). */
  readonly available: boolean;
  launcherClientChanged(): Promise<CurrentClient | null>;
  adoptLauncherClient(client: CurrentClient): Promise<void>;
  loadPreparer(): Promise<Preparer | null>;
  savePreparer(preparer: Preparer): Promise<void>;
  createEngagement(engagement: Engagement): Promise<Engagement>;
  saveEngagement(engagement: Engagement): Promise<Engagement>;
  openEngagement(path: string): Promise<Engagement>;
  openEngagementByClient(clientName: string, yearEnd: string): Promise<Engagement>;
  loadPaper(clientName: string, yearEnd: string): Promise<Paper | null>;
  /** The stored paper as loadPaper answers it, but as its JSON text's raw bytes; null when none is stored. */
  loadPaperText(clientName: string, yearEnd: string): Promise<Uint8Array | null>;
  savePaper(clientName: string, yearEnd: string, paper: Paper): Promise<Paper>;
  paperRecoveryStatus(clientName: string, yearEnd: string): Promise<PaperRecoveryStatus>;
  restorePaperFromBackup(clientName: string, yearEnd: string): Promise<void>;
  startNewPaperAfterDamage(clientName: string, yearEnd: string): Promise<void>;
  importJournals(path: string, clientName: string, yearEnd: string, associationConfirmed: boolean): Promise<JournalsImport>;
  importEngagementJournalSample(clientName: string, yearEnd: string, associationConfirmed: boolean): Promise<JournalsImport>;
  adoptJournalPickerFolder(path: string): Promise<PickerHandoff>;
  backupWorkingPaper(json: string, suggestedName: string): Promise<string | null>;
  exportRecordsReviewPaper(bytes: Uint8Array, suggestedName: string): Promise<string | null>;
  papersRootStatus(): Promise<PapersRootStatus>;
  setPapersRoot(path: string): Promise<PapersRootStatus>;
  pickWorkbook(): Promise<string | null>;
  pickPapersFolder(): Promise<string | null>;
  pickPickerFile(): Promise<string | null>;
  /** Registers the page's close handler; resolves with the operation that removes it. */
  onCloseRequested(handler: (request: CloseRequest) => void): Promise<() => void>;
  /** Closes the window without another close request. */
  closeWindow(): Promise<void>;
}
