// Removing a company from this computer, the page's side: a complete Excel
// backup is saved first (after deleting the stored sheet PDFs when they are
// too large to back up), the next workspace is computed, and the native
// core re-verifies the saved workbook before it moves anything.
//
// `deleteCompanyFlow` runs the whole flow over the ports the document
// session gives it (its busy flag, its store and its document helpers), so
// the session mounts it as its `deleteCompany`:
//
//   deleteCompany = (id, notice, confirm) => deleteCompanyFlow(this.removalPorts(confirm), id, notice);

import type { DieselDocument } from '../../document/claimDocument';
import type { DieselWorkspace, EntityRemovalResult, StoredEvidenceRemoval } from '../../records';
import type { RetentionExportResult } from '../retention/retentionWorkbook';

export type WorkspaceRemoval = { ok: true; workspace: DieselWorkspace } | { ok: false; error: string };

/** The workspace after removing the company; the last client is replaced by one new empty client. */
export function removeCompanyFromWorkspace(
  workspace: DieselWorkspace,
  companyId: string,
  now: Date,
  newId: () => string,
): WorkspaceRemoval {
  const company = workspace.entities.find((e) => e.id === companyId);
  if (!company) return { ok: false, error: 'That company is not in this workspace.' };
  if (company.kind !== 'client') {
    return { ok: false, error: 'The sample demo is not a client company and cannot be removed here.' };
  }
  const remaining = workspace.entities.filter((e) => e.id !== companyId);
  const clients = remaining.filter((e) => e.kind === 'client');
  if (clients.length === 0) {
    const id = newId();
    const stamp = now.toISOString();
    return {
      ok: true,
      workspace: {
        schemaVersion: 2,
        revision: workspace.revision,
        activeEntityId: id,
        entities: [...remaining, { id, name: '', createdAt: stamp, updatedAt: stamp, kind: 'client' }],
        demoSession: null,
      },
    };
  }
  const activeEntityId = workspace.activeEntityId === companyId ? clients[0].id : workspace.activeEntityId;
  const demoSession = workspace.demoSession?.returnEntityId === companyId ? null : workspace.demoSession;
  return { ok: true, workspace: { ...workspace, entities: remaining, activeEntityId, demoSession } };
}

/** A backup failure caused by a size or count limit, after which the stored files are deleted and it is tried again. */
export function isSizeBlocked(message: string): boolean {
  return /exceeds? the .*limit/i.test(message) || message.toLowerCase().includes('too many files for one safe excel backup');
}

export type BackupOutcome =
  | { outcome: 'backup'; export: RetentionExportResult & { savedPath: string } }
  | { outcome: 'records-only'; export: RetentionExportResult & { savedPath: string }; cleanup: StoredEvidenceRemoval }
  | { outcome: 'no-backup'; cleanup: StoredEvidenceRemoval }
  | { outcome: 'cancelled'; message: string }
  | { outcome: 'failed'; message: string };

type Attempt =
  | { kind: 'saved'; export: RetentionExportResult & { savedPath: string } }
  | { kind: 'cancelled' }
  | { kind: 'unconfirmed' }
  | { kind: 'failed'; message: string };

const messageOf = (error: unknown): string => {
  const text = typeof error === 'object' && error !== null ? (error as { message?: unknown }).message : error;
  return typeof text === 'string' ? text.trim() : '';
};

async function attempt(run: () => Promise<RetentionExportResult>): Promise<Attempt> {
  try {
    const result = await run();
    if (result.cancelled) return { kind: 'cancelled' };
    if (typeof result.savedPath === 'string' && result.savedPath !== '') {
      return { kind: 'saved', export: { ...result, savedPath: result.savedPath } };
    }
    return { kind: 'unconfirmed' };
  } catch (error) {
    return { kind: 'failed', message: messageOf(error) };
  }
}

export const BACKUP_CANCELLED = 'Excel backup was cancelled. The company was not removed.';
export const BACKUP_UNCONFIRMED =
  'Ledvik could not confirm that the complete Excel backup was saved. The company was not removed. Use the desktop app and choose a save location.';
export const REMOVING_LARGE_PDFS = 'Removing large PDFs so this company can be deleted.';

const withReason = (text: string, reason: string) => (reason === '' ? text : `${text} ${reason}`);

/** The backup before removal: one save, and after a size limit the stored files deleted and a records-only save. */
export async function runBackupFirst(
  exportRetention: () => Promise<RetentionExportResult>,
  stripStoredFiles: () => Promise<StoredEvidenceRemoval>,
  notice: (text: string) => void,
): Promise<BackupOutcome> {
  const first = await attempt(exportRetention);
  if (first.kind === 'saved') return { outcome: 'backup', export: first.export };
  if (first.kind === 'cancelled') return { outcome: 'cancelled', message: BACKUP_CANCELLED };
  if (first.kind === 'unconfirmed') return { outcome: 'failed', message: BACKUP_UNCONFIRMED };
  if (!isSizeBlocked(first.message)) {
    return { outcome: 'failed', message: withReason('The complete Excel backup was not saved. The company was not removed.', first.message) };
  }
  notice(REMOVING_LARGE_PDFS);
  let cleanup: StoredEvidenceRemoval;
  try {
    cleanup = await stripStoredFiles();
  } catch (error) {
    return {
      outcome: 'failed',
      message: withReason('The stored sheet PDFs could not be deleted, so the company was not removed.', messageOf(error)),
    };
  }
  const second = await attempt(exportRetention);
  if (second.kind === 'saved') return { outcome: 'records-only', export: second.export, cleanup };
  if (second.kind === 'cancelled') {
    return {
      outcome: 'cancelled',
      message: `${BACKUP_CANCELLED} Its stored sheet PDFs were already deleted so a records-only backup could be offered.`,
    };
  }
  if (second.kind === 'unconfirmed') return { outcome: 'failed', message: BACKUP_UNCONFIRMED };
  if (isSizeBlocked(second.message)) return { outcome: 'no-backup', cleanup };
  return {
    outcome: 'failed',
    message: withReason(
      'The stored sheet PDFs were deleted, but the records-only Excel backup was not saved. The company was not removed.',
      second.message,
    ),
  };
}

export type DeleteCompanyResult =
  | {
      ok: true;
      backupFilename?: string;
      backupPath?: string;
      storedFilesDeleted?: number;
      cleanupPending?: boolean;
    }
  | { ok: false; error: string; cancelled?: boolean };

export function removalConfirmationText(displayName: string): string {
  return [
    `Remove "${displayName}" from this computer?`,
    "Ledvik first saves and verifies a complete Excel backup of this company's setup, all periods, transactions, review history, evidence and every other retained company file. If its stored sheet PDFs are too large to back up, they are deleted so the company can still be removed.",
    'Click OK to choose where to save the backup. Click Cancel to keep the company.',
  ].join('\n\n');
}

/** What the session lends the flow. */
export interface CompanyRemovalPorts {
  now(): Date;
  newEntityId(): string;
  isBusy(): boolean;
  /** Runs `work` with the busy flag set, cleared on every path. */
  exclusive(work: () => Promise<DeleteCompanyResult>): Promise<DeleteCompanyResult>;
  workspace(): DieselWorkspace;
  activeDocument(): DieselDocument;
  flushActiveDocument(): Promise<void>;
  /** The company's document brought to the current schema, with its recovery notice; none when never saved. */
  loadDocument(entityId: string): Promise<{ document: DieselDocument | null; recoveryNotice: string | null }>;
  saveDocument(entityId: string, document: DieselDocument, revision: number, allowUnregistered: boolean): Promise<void>;
  newEmptyDocument(now: Date): DieselDocument;
  confirm(text: string): Promise<boolean>;
  showNotice(text: string): void;
  exportRetention(companyId: string, document: DieselDocument): Promise<RetentionExportResult>;
  stripEntityStoredFiles(entityId: string): Promise<StoredEvidenceRemoval>;
  deleteEntityStorage(
    entityId: string,
    backup: { path: string; expectedByteLength: number; expectedSha256: string },
    next: DieselWorkspace,
  ): Promise<EntityRemovalResult>;
  deleteEntityStorageWithoutBackup(entityId: string, next: DieselWorkspace): Promise<EntityRemovalResult>;
  loadDurableWorkspace(): Promise<DieselWorkspace>;
  applyWorkspace(workspace: DieselWorkspace): void;
  replaceDocument(document: DieselDocument): void;
  showMessage(text: string): void;
  reload(): void;
}

export const UNEXPECTED = 'Could not remove the company after export.';

/** The provider's `deleteCompany`: backup first, then the guarded native removal. */
export async function deleteCompanyFlow(
  ports: CompanyRemovalPorts,
  companyId: string,
  notice: (text: string) => void,
): Promise<DeleteCompanyResult> {
  if (ports.isBusy()) return { ok: false, error: 'Please wait for the current company action to finish.' };
  const start = ports.workspace();
  const active = start.entities.find((e) => e.id === start.activeEntityId);
  if (active?.kind === 'sample_demo' || start.demoSession) {
    return { ok: false, error: 'Return to client data before removing a company.' };
  }
  const company = start.entities.find((e) => e.id === companyId && e.kind === 'client');
  if (!company) return { ok: false, error: 'That company is not in this workspace.' };
  const name = company.name.trim() === '' ? 'Untitled company' : company.name.trim();
  if (!(await ports.confirm(removalConfirmationText(name)))) {
    return { ok: false, error: 'Company was not removed.', cancelled: true };
  }
  return ports.exclusive(async () => {
    try {
      await ports.flushActiveDocument();
      let document: DieselDocument;
      if (ports.workspace().activeEntityId === companyId) {
        document = ports.activeDocument();
      } else {
        const loaded = await ports.loadDocument(companyId);
        if (!loaded.document) {
          return {
            ok: false,
            error:
              'This company data could not be loaded, so a complete Excel backup could not be created. The company was not removed.',
          };
        }
        if (loaded.recoveryNotice) ports.showNotice(loaded.recoveryNotice);
        document = loaded.document;
      }
      // The backup holds this copy, and the removal compares it with the
      // stored file: a company opened here is brought to the current schema
      // and claim period without being saved, so its file is made to hold
      // exactly this copy first.
      await ports.saveDocument(companyId, document, ports.workspace().revision, false);
      const backup = await runBackupFirst(
        () => ports.exportRetention(companyId, document),
        () => ports.stripEntityStoredFiles(companyId),
        notice,
      );
      if (backup.outcome === 'cancelled') return { ok: false, error: backup.message, cancelled: true };
      if (backup.outcome === 'failed') return { ok: false, error: backup.message };

      const current = ports.workspace();
      const next = removeCompanyFromWorkspace(current, companyId, ports.now(), () => ports.newEntityId());
      if (!next.ok) return { ok: false, error: next.error };
      const nextActive = next.workspace.activeEntityId;
      const isNew = !current.entities.some((e) => e.id === nextActive);
      let nextDocument: DieselDocument | null = null;
      if (current.activeEntityId === companyId || isNew) {
        if (isNew) {
          // Saved only once the removal lists it: a refused removal leaves
          // no folder for a company the workspace does not hold.
          nextDocument = ports.newEmptyDocument(ports.now());
        } else {
          const loaded = await ports.loadDocument(nextActive);
          if (!loaded.document) return { ok: false, error: 'The next company could not be loaded, so the current company was not removed.' };
          if (loaded.recoveryNotice) ports.showNotice(loaded.recoveryNotice);
          nextDocument = loaded.document;
        }
      }

      const saved = backup.outcome === 'no-backup' ? null : backup.export;
      let removed: { workspace: DieselWorkspace; cleanupPending: boolean };
      try {
        removed = saved
          ? await ports.deleteEntityStorage(
              companyId,
              { path: saved.savedPath, expectedByteLength: saved.byteLength, expectedSha256: saved.sha256 },
              next.workspace,
            )
          : await ports.deleteEntityStorageWithoutBackup(companyId, next.workspace);
      } catch (error) {
        const prefix = saved ? `The Excel backup was saved to ${saved.savedPath}, but ` : 'No Excel backup could be saved, and ';
        let durable: DieselWorkspace;
        try {
          durable = await ports.loadDurableWorkspace();
        } catch {
          return {
            ok: false,
            error: `${prefix}Ledvik could not confirm that the company was removed. Reopen Ledvik before trying again.`,
          };
        }
        if (durable.entities.some((e) => e.id === companyId)) {
          const reason = messageOf(error) || 'A native safety check stopped the removal.';
          return { ok: false, error: `${prefix}the company was not removed and remains in your workspace. ${reason}` };
        }
        removed = { workspace: durable, cleanupPending: false };
      }

      if (isNew && nextDocument !== null) {
        if (removed.workspace.entities.some((e) => e.id === nextActive)) {
          try {
            await ports.saveDocument(nextActive, nextDocument, removed.workspace.revision, false);
          } catch {
            // Not stored: the new company opens as a new document when read.
            nextDocument = null;
          }
        } else {
          nextDocument = null;
        }
      }
      // The next company's document was read above when it becomes the active one: it is not read again.
      const loaded =
        nextDocument !== null && removed.workspace.activeEntityId === nextActive
          ? { document: nextDocument, recoveryNotice: null }
          : await ports.loadDocument(removed.workspace.activeEntityId).catch(() => null);
      if (!loaded?.document) {
        ports.showMessage(
          'The company removal was completed, but the active company could not be reopened safely. Ledvik will reload its durable workspace now.',
        );
        ports.reload();
      } else {
        if (loaded.recoveryNotice) ports.showNotice(loaded.recoveryNotice);
        ports.applyWorkspace(removed.workspace);
        ports.replaceDocument(loaded.document);
      }
      const result: DeleteCompanyResult = { ok: true };
      if (saved) {
        result.backupFilename = saved.filename;
        result.backupPath = saved.savedPath;
      }
      if (backup.outcome !== 'backup') result.storedFilesDeleted = backup.cleanup.removedFiles;
      if (removed.cleanupPending) result.cleanupPending = true;
      return result;
    } catch {
      return { ok: false, error: UNEXPECTED };
    }
  });
}

// ---- What the companies section shows --------------------------------------------------

export const REMOVAL_PROGRESS =
  'Saving a complete Excel backup before removing anything. This can take a minute on a busy workspace. Stay on this page.';
export const COMPANIES_SECTION_DESCRIPTION =
  'Switch between companies without mixing their purchases, tanks or claim periods. Removing a company first saves and verifies a complete Excel backup of all periods, records, review history, evidence and every other retained company file. If its stored sheet PDFs are too large to back up, they are deleted so the removal can finish.';
export const DESKTOP_REQUIRED_NOTE = 'Open the Ledvik desktop app to create the verified Excel backup and remove a company.';
const CLEANUP_PENDING =
  ' A protected cleanup copy remains temporarily; Ledvik will retry that cleanup safely when it next starts.';

/** The companies section's text after a removal; none when the user cancelled. */
export function removalResultText(result: DeleteCompanyResult): string | null {
  if (!result.ok) return result.cancelled ? null : result.error;
  const pending = result.cleanupPending ? CLEANUP_PENDING : '';
  if (result.storedFilesDeleted !== undefined) {
    const saved = result.backupPath ? ` A records-only Excel backup was saved to ${result.backupPath}.` : '';
    return `Company removed. Stored sheet PDFs were deleted because they were too large to back up.${saved}${pending}`;
  }
  return `Company removed only after the complete Excel backup was saved to ${result.backupPath ?? ''}.${pending}`;
}

/**
 * The `exportRetention` port over the store and a save (inside the desktop
 * program, the evidence workbook's native save): the retention module,
 * with exceljs, is loaded only when a removal runs, and the workbook is
 * built by the background worker, its stages told to `progress`.
 */
export function retentionExporter(
  store: import('../retention/retentionWorkbook').RetentionStore,
  save: import('../retention/retentionWorkbook').RetentionSave,
  progress: (text: string) => void = () => {},
): CompanyRemovalPorts['exportRetention'] {
  return async (companyId, document) => {
    const retention = await import('../retention/retentionWorkbook');
    const { pageRetentionClient } = await import('../retention/retentionClient');
    const { retentionProgressText } = await import('../retention/retentionJob');
    return retention.exportDocumentExcelForRetention(document, save, (d) => retention.collectEntityRetentionFiles(companyId, d, store), {
      build: async (d, files, now) => {
        const built = (held: typeof files) => pageRetentionClient.build(d, held, now, (step) => progress(retentionProgressText(step)));
        try {
          return await built(files);
        } catch (error) {
          // A file the window made that differs from the stored one is read instead.
          if (!(error instanceof Error) || error.message !== retention.HELD_FILE_DIFFERS_MESSAGE) throw error;
          return built(await retention.collectEntityRetentionFiles(companyId, d, store, { made: false }));
        }
      },
    });
  };
}
