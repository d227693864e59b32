// The scrubber's frame: which step shows, the open project, the error banner,
// the busy overlay and a pending confirmation, with the actions every screen
// uses. Screens reach the native commands only through these actions.
//
// The open project is mutated in place by the engine's operations; every
// change publishes a new state object so that the window redraws.

import { countOf } from '@ledvik/ui-shared/display';
import type { ScrubberClient } from '../nativeClient';
import { entity_type_words, type EntityType } from '../engine/detect';
import {
  add_workbooks,
  change_entry_type,
  create_project,
  DamagedProjectFile,
  display_name,
  mark_unsaved,
  open_project,
  remove_workbook,
  restore_project_backup,
  save_project,
  type MappingEntry,
  type MappingVault,
  type SaveOptions,
  type ScrubSession,
} from '../engine/project';
import {
  preview_embedded_objects,
  preview_flattening,
  scan_progress_text,
  scan_project_workbooks,
  type EmbeddedObjectPreview,
  type FlattenPreview,
  type ScanBackground,
  type ScanProgress,
} from '../engine/scan';
import { export_progress_text, type ExportBackground, type ExportOptions, type ExportProgress, type ExportSummary } from '../engine/export';
import { reidentify_totals, type ReidentifyResult } from '../engine/reidentify';
import { failureText } from '@ledvik/ui-shared/failure';

export type StepId = 'welcome' | 'project' | 'review' | 'export' | 'summary';

export const STEPS: readonly { id: StepId; number: number; label: string }[] = [
  { id: 'welcome', number: 1, label: 'Project' },
  { id: 'project', number: 2, label: 'Workbooks & scan' },
  { id: 'review', number: 3, label: 'Review' },
  { id: 'export', number: 4, label: 'Export' },
  { id: 'summary', number: 5, label: 'Summary' },
];

export const BUSY = {
  create: 'Creating project and encrypting vault…',
  open: 'Unlocking vault…',
  add: 'Adding files…',
  scan: 'Scanning workbooks locally…',
  restore: 'Scanning placeholders and creating a restored copy…',
  save: 'Saving project…',
  export: 'Sanitizing and exporting… this stays on your machine',
} as const;

/** The export run and re-identification, bound to the program's commands by the window. */
export interface FrameEngine {
  exportProject(session: ScrubSession, options: ExportOptions, onProgress?: (progress: ExportProgress) => void): Promise<ExportSummary>;
  reidentifyWorkbooks(session: ScrubSession, paths: readonly string[]): Promise<ReidentifyResult[]>;
  /** The worker the scan runs in, off the window's thread; without one the page scans itself. */
  scanBackground?: ScanBackground;
  /** The worker an export's copies and previews are made in; on the page without one. */
  exportBackground?: ExportBackground;
}

export interface FrameState {
  step: StepId;
  session: ScrubSession | null;
  error: string | null;
  busy: string | null;
  /** How far the running action has come, in words, under its label. */
  busyDetail: string | null;
  summary: ExportSummary | null;
  restoreNotice: string | null;
  /** One line per item of the last restore that requires review. */
  restoreReview: string[];
  /** The question of a confirmation dialog waiting for its answer. */
  question: string | null;
  /** Counts every change of the open project, so views recompute. */
  revision: number;
  /** Set while the project file of the folder last opened is damaged and its backup reads. */
  damagedProject: { folder: string } | null;
}

/** A failure's message, or the text form of a thrown value that is not an error. */
export function failure_text(failure: unknown): string {
  return failureText(failure);
}

const names = (paths: readonly string[]) => paths.map(display_name).join(', ');

export function restore_notice(results: readonly ReidentifyResult[]): string {
  const { restored, needsReview } = reidentify_totals(results);
  return (
    `${countOf(results.length, 'workbook')} processed · ${countOf(restored, 'exact restoration')} written to ${results.map((r) => r.outputFile).join('; ')}. ` +
    `${countOf(needsReview, 'item')} ${needsReview === 1 ? 'requires' : 'require'} review; formulas and unknown placeholders were not changed.`
  );
}

const REVIEW_WORDS: Readonly<Record<'formula' | 'unknown', string>> = {
  formula: 'in a formula, not changed',
  unknown: 'no mapping of this project has this placeholder, not changed',
};
const SHOWN_LOCATIONS = 5;

/**
 * Every item of a restore that requires review, one line each: the
 * placeholder, why it was left, the returned copy it is in and where.
 */
export function restore_review_lines(results: readonly ReidentifyResult[]): string[] {
  const lines: string[] = [];
  for (const result of results) {
    for (const finding of result.findings) {
      if (finding.status !== 'formula' && finding.status !== 'unknown') continue;
      const shown = finding.locations.slice(0, SHOWN_LOCATIONS);
      const more = finding.occurrences - shown.length;
      const where = shown.join(', ') + (more > 0 ? ` and ${more} more` : '');
      lines.push(`${finding.placeholder}: ${REVIEW_WORDS[finding.status]} · ${display_name(result.outputFile)}${where === '' ? '' : ` · ${where}`}`);
    }
  }
  return lines;
}

/** Counts within one step of an action are told at most this often, in milliseconds. */
const DETAIL_EVERY_MS = 100;

export class ScrubberFrame {
  private state: FrameState = {
    step: 'welcome',
    session: null,
    error: null,
    busy: null,
    busyDetail: null,
    summary: null,
    restoreNotice: null,
    restoreReview: [],
    question: null,
    revision: 0,
    damagedProject: null,
  };
  /** The folder and passphrase of the last attempt to open a project, for restoring its backup. */
  private openAttempt: { folder: string; passphrase: string } | null = null;
  private readonly listeners = new Set<() => void>();
  private answer: ((yes: boolean) => void) | null = null;

  constructor(
    readonly client: ScrubberClient,
    private readonly engine: FrameEngine,
  ) {}

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getState = (): FrameState => this.state;

  private set(patch: Partial<FrameState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of this.listeners) listener();
  }

  /** Redraws after the open project changed in place. */
  refresh(): void {
    this.set({ revision: this.state.revision + 1 });
  }

  setError(message: string | null): void {
    this.set({ error: message });
  }

  dismissError = (): void => this.set({ error: null, damagedProject: null });

  /**
   * Runs one action under the overlay: the banner is cleared first and gets
   * the failure's message; the result is dropped on failure. While one runs
   * no other starts.
   */
  async runBusy<T>(label: string, action: () => Promise<T>): Promise<{ ok: true; value: T } | { ok: false }> {
    if (this.state.busy !== null) return { ok: false };
    this.set({ busy: label, busyDetail: null, error: null });
    try {
      return { ok: true, value: await action() };
    } catch (failure) {
      this.set({ error: failure_text(failure) });
      return { ok: false };
    } finally {
      this.set({ busy: null, busyDetail: null, revision: this.state.revision + 1 });
    }
  }

  /**
   * Tells the running action's progress under its label: a new step at
   * once, counts within one step at most every tenth of a second.
   */
  private progressTeller<P extends { step: string }>(words: (progress: P) => string): (progress: P) => void {
    let step = '';
    let told = 0;
    return (progress) => {
      const now = Date.now();
      if (progress.step === step && now - told < DETAIL_EVERY_MS) return;
      step = progress.step;
      told = now;
      if (this.state.busy !== null) this.set({ busyDetail: words(progress) });
    };
  }

  private get session(): ScrubSession {
    const session = this.state.session;
    if (!session) throw new Error('No project is open.');
    return session;
  }

  async createProject(folder: string, name: string, passphrase: string): Promise<boolean> {
    const done = await this.runBusy(BUSY.create, () => create_project(this.client, folder, name, passphrase));
    if (done.ok) this.set({ session: done.value, step: 'project', restoreNotice: null, restoreReview: [], summary: null });
    return done.ok;
  }

  async openProject(folder: string, passphrase: string): Promise<boolean> {
    const tell = this.progressTeller(({ read }: { step: 'entries'; read: number }) => `Read ${read.toLocaleString('en-US')} mappings…`);
    this.openAttempt = { folder, passphrase };
    const done = await this.runBusy(BUSY.open, async () => {
      try {
        return await open_project(this.client, folder, passphrase, (read) => tell({ step: 'entries', read }));
      } catch (failure) {
        this.set({ damagedProject: failure instanceof DamagedProjectFile && failure.backupReadable ? { folder } : null });
        throw failure;
      }
    });
    if (done.ok) this.set({ session: done.value, step: 'project', restoreNotice: null, restoreReview: [], summary: null, damagedProject: null });
    return done.ok;
  }

  /** Puts the damaged project file's readable backup in its place (the damaged file kept beside it) and opens the project. */
  async restoreProjectBackup(): Promise<boolean> {
    const attempt = this.openAttempt;
    if (!attempt || this.state.damagedProject?.folder !== attempt.folder) return false;
    const done = await this.runBusy(BUSY.open, async () => {
      const notice = await restore_project_backup(this.client, attempt.folder);
      const session = await open_project(this.client, attempt.folder, attempt.passphrase);
      if (notice !== null) session.recoveryNotices.unshift(notice);
      return session;
    });
    if (done.ok) this.set({ session: done.value, step: 'project', restoreNotice: null, restoreReview: [], summary: null, damagedProject: null });
    return done.ok;
  }

  /**
   * How a save from the window makes the vault's text: in the scan's worker
   * when there is one, its progress told under the busy label.
   */
  private saveOptions(): SaveOptions {
    const background = this.engine.scanBackground;
    if (!background) return {};
    const onProgress = this.progressTeller<ScanProgress>(scan_progress_text);
    return {
      vaultText: async (vault) => {
        const plaintext = await background.vaultText(vault, onProgress);
        onProgress({ step: 'saving' });
        return plaintext;
      },
    };
  }

  /** Saves only an unsaved project; a failure leaves it unsaved. */
  async saveProject(): Promise<void> {
    const session = this.state.session;
    if (!session?.dirty) return;
    await this.runBusy(BUSY.save, () => save_project(this.client, session, this.saveOptions()));
  }

  async addWorkbooks(): Promise<void> {
    const session = this.state.session;
    if (!session || this.state.busy !== null) return;
    let paths: string[];
    try {
      paths = await this.client.pickWorkbooks();
    } catch (failure) {
      this.setError(failure_text(failure));
      return;
    }
    if (paths.length === 0) return;
    await this.runBusy(BUSY.add, async () => {
      const { duplicates, rejected } = add_workbooks(session, paths);
      let message: string | null = null;
      if (duplicates.length > 0) message = `Already imported: ${names(duplicates)}`;
      if (rejected.length > 0) message = `Only Excel (.xlsx) files are supported in this version. Skipped: ${names(rejected)}`;
      this.setError(message);
      await save_project(this.client, session, this.saveOptions());
    });
  }

  removeWorkbook(path: string): void {
    if (this.state.busy !== null) return;
    remove_workbook(this.session, path);
    this.refresh();
  }

  async scanWorkbooks(): Promise<void> {
    const session = this.state.session;
    if (!session) return;
    const onProgress = this.progressTeller<ScanProgress>(scan_progress_text);
    const done = await this.runBusy(BUSY.scan, () => scan_project_workbooks(this.client, session, { background: this.engine.scanBackground, onProgress }));
    if (!done.ok) return;
    if (done.value.filesFailed > 0) this.setError(`${countOf(done.value.filesFailed, 'file')} could not be read - see the file list. The rest were scanned.`);
    if (done.value.filesScanned > 0) this.set({ step: 'review' });
  }

  async restoreOriginalNames(): Promise<void> {
    const session = this.state.session;
    if (!session || this.state.busy !== null) return;
    let paths: string[];
    try {
      paths = await this.client.pickWorkbooks();
    } catch (failure) {
      this.setError(failure_text(failure));
      return;
    }
    if (paths.length === 0) return;
    const done = await this.runBusy(BUSY.restore, () => this.engine.reidentifyWorkbooks(session, paths));
    if (done.ok) this.set({ restoreNotice: restore_notice(done.value), restoreReview: restore_review_lines(done.value) });
  }

  async exportProject(options: ExportOptions): Promise<void> {
    const session = this.state.session;
    if (!session) return;
    const onProgress = this.progressTeller<ExportProgress>(export_progress_text);
    const done = await this.runBusy(BUSY.export, () => this.engine.exportProject(session, options, onProgress));
    if (done.ok) this.set({ summary: done.value, step: 'summary' });
  }

  /** Shows a step at once; an unsaved project starts saving first, not waited for. */
  goTo(step: StepId): void {
    if (this.state.session?.dirty) void this.saveProject();
    this.set({ step });
  }

  /**
   * One change of the mapping vault from the review screen: on success the
   * project is unsaved and redrawn; a refusal goes to the banner and changes
   * nothing else.
   */
  changeVault(change: (vault: MappingVault) => void): boolean {
    const session = this.session;
    try {
      change(session.vault);
    } catch (failure) {
      this.setError(failure_text(failure));
      return false;
    }
    mark_unsaved(session);
    this.refresh();
    return true;
  }

  /** A type change; an approved or manually added entry asks first. */
  async changeEntryType(entry: MappingEntry, type: EntityType): Promise<void> {
    if (entry.entityType === type) return;
    if (entry.decision === 'approved' || entry.decision === 'manually_added') {
      const question = `"${entry.originalValue}" is already approved as ${entry.placeholder}. Changing the type will assign a NEW placeholder of type ${entity_type_words(type)}. Continue?`;
      if (!(await this.confirm(question))) {
        this.refresh();
        return;
      }
    }
    this.changeVault((vault) => change_entry_type(vault, entry.id, type));
  }

  /** Asks in the window's confirmation dialog. */
  confirm(question: string): Promise<boolean> {
    this.answer?.(false);
    return new Promise((resolve) => {
      this.answer = resolve;
      this.set({ question });
    });
  }

  answerQuestion = (yes: boolean): void => {
    const answer = this.answer;
    this.answer = null;
    this.set({ question: null });
    answer?.(yes);
  };

  pickFolder(title: string): Promise<string | null> {
    return this.client.pickFolder(title);
  }

  /** Opens the output folder; a failure (no file manager) shows nothing. */
  async showInFolder(path: string): Promise<void> {
    try {
      await this.client.showInFolder(path);
    } catch {
      // nothing to show
    }
  }

  /** The flatten preview, made in the export's worker when there is one. */
  async previewFlattening(): Promise<FlattenPreview> {
    const session = this.session;
    const background = this.engine.exportBackground;
    if (!background) return preview_flattening(this.client, session);
    const workbooks: { fileName: string; bytes: Uint8Array }[] = [];
    for (const file of session.files) if (file.status !== 'error') workbooks.push({ fileName: file.fileName, bytes: await this.client.readFileBytes(file.path) });
    return background.flattenPreview(session.vault, workbooks);
  }

  previewEmbeddedObjects(): Promise<EmbeddedObjectPreview> {
    return preview_embedded_objects(this.client, this.session);
  }
}
