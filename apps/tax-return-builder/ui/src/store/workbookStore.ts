// The one open tax workbook: the document, the saved workbook it belongs to,
// its compiled figures and review register, the saved list and the flags the
// screens read. The store calls the five workbook commands and nothing else
// does; it saves only when asked and compiles only when asked (or when a
// document is installed, started or reset).
//
// An edit made while a save, load or roll is in flight is never lost: the
// file the command answers with is installed only while the open document is
// still the one the operation sent. Otherwise the edited document stays open
// and unsaved, under the returned file's identifier and time.

import { createDefaultDocument, normaliseDocument, rollDocumentToNextYear, type TaxWorkbookDocument } from '../document';
import {
  acceptancesToSave,
  acceptedReviewItem,
  buildReviewRegister,
  collectReviewItems,
  compileOutput,
  reopenedReviewItem,
  type CompiledOutput,
  type ReviewItem,
  type ReviewRegister,
} from '../review';
import type { TaxCommandTable, TaxCommandTableName } from '../generated/commandTable';
import type { DamagedTaxWorkbook, TaxWorkbookFile, TaxWorkbookSummary } from '../records';
import { mergePatch, type DocumentPatch } from './patch';

/** What the start screen says after a damaged file's backup was opened. */
export function restoredFromBackupLine(damaged: DamagedTaxWorkbook): string {
  return `Opened the backup of ${damaged.backup?.entityName || 'this entity'}. The damaged file is kept as '${damaged.file}.corrupt'.`;
}

/** One workbook command, called by name with its argument object. */
export type TaxCall = <N extends TaxCommandTableName>(name: N, args: TaxCommandTable[N]['args']) => Promise<TaxCommandTable[N]['reply']>;

export interface TaxWorkbookState {
  currentWorkbook: TaxWorkbookDocument;
  currentWorkbookId?: string;
  compiledOutput: CompiledOutput;
  workbookList: TaxWorkbookSummary[];
  skippedWorkbookCount: number;
  /** The saved files that could not be read, each named with why and its readable backup. */
  damagedWorkbooks: DamagedTaxWorkbook[];
  unsavedChanges: boolean;
  needsRecompile: boolean;
  isLoading: boolean;
  isSaving: boolean;
  lastSavedAt?: string;
  reviewRegister: ReviewRegister;
}

export type WorkbookUpdate = DocumentPatch<TaxWorkbookDocument> | ((current: TaxWorkbookDocument) => TaxWorkbookDocument);

export interface TaxWorkbookStoreOptions {
  call: TaxCall;
  /** The web view's yes/no prompt. */
  confirm?: (question: string) => Promise<boolean>;
  /** The review items of a document and its compiled output. */
  reviewItemsOf?: (document: TaxWorkbookDocument, output: CompiledOutput) => ReviewItem[];
  compile?: (document: TaxWorkbookDocument) => CompiledOutput;
  now?: () => Date;
}

export const unsavedLoadQuestion = 'You have unsaved changes. Open another workbook anyway? Your changes will be lost.';

const defaultConfirm = async (question: string) => Boolean(await (window.confirm as (q: string) => boolean | Promise<boolean>)(question));

export class TaxWorkbookStore {
  private state: TaxWorkbookState;
  private readonly listeners = new Set<() => void>();
  private readonly call: TaxCall;
  private readonly confirm: (question: string) => Promise<boolean>;
  private readonly reviewItemsOf: (document: TaxWorkbookDocument, output: CompiledOutput) => ReviewItem[];
  private readonly compile: (document: TaxWorkbookDocument) => CompiledOutput;
  private readonly now: () => Date;

  constructor(options: TaxWorkbookStoreOptions) {
    this.call = options.call;
    this.confirm = options.confirm ?? defaultConfirm;
    this.reviewItemsOf = options.reviewItemsOf ?? collectReviewItems;
    this.compile = options.compile ?? compileOutput;
    this.now = options.now ?? (() => new Date());
    const document = createDefaultDocument();
    const compiledOutput = this.compile(document);
    this.state = {
      currentWorkbook: document,
      compiledOutput,
      workbookList: [],
      skippedWorkbookCount: 0,
      damagedWorkbooks: [],
      unsavedChanges: false,
      needsRecompile: false,
      isLoading: false,
      isSaving: false,
      reviewRegister: this.registerOf(document, compiledOutput),
    };
  }

  getState = (): TaxWorkbookState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private registerOf(document: TaxWorkbookDocument, output: CompiledOutput): ReviewRegister {
    return buildReviewRegister(this.reviewItemsOf(document, output), document.reviewAcceptances);
  }

  private set(change: Partial<TaxWorkbookState>): void {
    const next = { ...this.state, ...change };
    if (change.currentWorkbook !== undefined || change.compiledOutput !== undefined) {
      if (next.currentWorkbook !== this.state.currentWorkbook || next.compiledOutput !== this.state.compiledOutput) {
        next.reviewRegister = this.registerOf(next.currentWorkbook, next.compiledOutput);
      }
    }
    this.state = next;
    for (const listener of [...this.listeners]) listener();
  }

  /** Makes a document and its fresh figures current, with the given flags. */
  /**
   * Each saved file's revision as this window last read or wrote it: a save
   * names it, so one over another window's later save is refused in words
   * and the edits stay open here.
   */
  private readonly revisions = new Map<string, string>();

  private open(document: TaxWorkbookDocument, change: Partial<TaxWorkbookState>): void {
    this.set({ ...change, currentWorkbook: document, compiledOutput: this.compile(document), needsRecompile: false });
  }

  private install(file: TaxWorkbookFile): TaxWorkbookDocument {
    const document = normaliseDocument(file.workbook);
    this.open(document, { currentWorkbookId: file.id, lastSavedAt: file.updatedAt, unsavedChanges: false });
    return document;
  }

  /**
   * Settles a command's returned file: installed while the open document is
   * still `sent`. Else the open document keeps its edits, unsaved. After a
   * save the file holds this same workbook, so the document takes the file's
   * identifier and time; after a load or a roll the file is another workbook,
   * so the document keeps its own, and a later save cannot write these edits
   * over that file. Answers the document now open.
   */
  private settle(sent: TaxWorkbookDocument, file: TaxWorkbookFile, fileIsThisWorkbook: boolean): TaxWorkbookDocument {
    if (file.revision !== undefined) this.revisions.set(file.id, file.revision);
    if (this.state.currentWorkbook === sent) return this.install(file);
    this.set(fileIsThisWorkbook ? { currentWorkbookId: file.id, lastSavedAt: file.updatedAt, unsavedChanges: true } : { unsavedChanges: true });
    return this.state.currentWorkbook;
  }

  updateWorkbook = (update: WorkbookUpdate): void => {
    const current = this.state.currentWorkbook;
    const next = typeof update === 'function' ? update(current) : mergePatch(current, update);
    this.set({ currentWorkbook: next, unsavedChanges: true, needsRecompile: true });
  };

  compileWorkbook = (): CompiledOutput => {
    const output = this.compile(this.state.currentWorkbook);
    this.set({ compiledOutput: output, needsRecompile: false });
    return output;
  };

  saveWorkbook = async (document?: TaxWorkbookDocument): Promise<void> => {
    const started = this.state.currentWorkbook;
    this.set({ isSaving: true });
    try {
      let sent = document ?? started;
      if ((sent.reviewAcceptances ?? []).length > 0) {
        sent = { ...sent, reviewAcceptances: acceptancesToSave(sent.reviewAcceptances, this.reviewItemsOf(sent, this.compile(sent))) };
      }
      const id = this.state.currentWorkbookId;
      const revision = id === undefined ? undefined : this.revisions.get(id);
      const request = id === undefined ? { workbook: sent } : revision === undefined ? { id, workbook: sent } : { id, workbook: sent, revision };
      const file = await this.call('save_tax_workbook', { request });
      this.settle(started, file, true);
      await this.refreshList();
    } finally {
      this.set({ isSaving: false });
    }
  };

  /** Opens a saved workbook; answers false when the user kept the unsaved changes instead. */
  loadWorkbook = async (id: string): Promise<boolean> => {
    if (!id) return false;
    if (this.state.unsavedChanges && !(await this.confirm(unsavedLoadQuestion))) return false;
    const started = this.state.currentWorkbook;
    this.set({ isLoading: true });
    try {
      const file = await this.call('load_tax_workbook', { id });
      this.settle(started, file, false);
      return true;
    } finally {
      this.set({ isLoading: false });
    }
  };

  /**
   * Opens the readable backup of a damaged saved file: the native load
   * restores it and keeps the damaged file as `<file>.corrupt`; the list is
   * read again. Answers the sentence saying so, or null when not opened.
   */
  openBackupOf = async (damaged: DamagedTaxWorkbook): Promise<string | null> => {
    if (damaged.backup === null) return null;
    if (!(await this.loadWorkbook(damaged.id))) return null;
    await this.refreshList();
    return restoredFromBackupLine(damaged);
  };

  deleteWorkbook = async (id: string): Promise<void> => {
    if (!id) return;
    this.set({ isSaving: true });
    try {
      await this.call('delete_tax_workbook', { id });
      if (id === this.state.currentWorkbookId) this.resetWorkbook();
      await this.refreshList();
    } finally {
      this.set({ isSaving: false });
    }
  };

  refreshWorkbookList = async (): Promise<void> => {
    this.set({ isLoading: true });
    try {
      await this.refreshList();
    } finally {
      this.set({ isLoading: false });
    }
  };

  private async refreshList(): Promise<void> {
    const list = await this.call('get_tax_workbooks', {});
    this.set({ workbookList: list.workbooks, skippedWorkbookCount: list.skippedCount, damagedWorkbooks: list.damaged ?? [] });
  }

  startNewWorkbook = (): void => {
    const document = { ...createDefaultDocument(), disclaimerAccepted: true, setupComplete: false };
    this.open(document, { currentWorkbookId: undefined, lastSavedAt: undefined, unsavedChanges: false });
  };

  resetWorkbook = (): void => {
    const { companyName, responsiblePerson, financialYearEnd, taxRate, disclaimerAccepted, setupComplete } = this.state.currentWorkbook;
    const document = { ...createDefaultDocument(), companyName, responsiblePerson, financialYearEnd, taxRate, disclaimerAccepted, setupComplete };
    this.open(document, { currentWorkbookId: undefined, lastSavedAt: undefined, unsavedChanges: true });
  };

  /** Rolls into the next year; answers the rolled document as stored. */
  rollToNextYear = async (): Promise<TaxWorkbookDocument> => {
    const started = this.state.currentWorkbook;
    const next = rollDocumentToNextYear(started, this.compile(started), this.now());
    this.set({ isSaving: true });
    try {
      const file = await this.call('create_tax_workbook', { request: { entityName: next.companyName || 'Demo', workbook: next } });
      const unchanged = this.state.currentWorkbook === started;
      const open = this.settle(started, file, false);
      await this.refreshList();
      return unchanged ? open : normaliseDocument(file.workbook);
    } finally {
      this.set({ isSaving: false });
    }
  };

  acceptReviewItem = (item: ReviewItem, reason?: string): void => {
    if (item.severity === 'blocking') return;
    this.updateWorkbook((document) => ({
      ...document,
      reviewAcceptances: acceptedReviewItem(document.reviewAcceptances, item, this.now().toISOString(), document.responsiblePerson ?? '', reason ?? ''),
    }));
  };

  reopenReviewItem = (id: string): void => {
    this.updateWorkbook((document) => ({ ...document, reviewAcceptances: reopenedReviewItem(document.reviewAcceptances, id) }));
  };

  /** The first refresh at start: a failure is logged and the list stays empty. */
  start = async (log: (message: string, error: unknown) => void = (m, e) => console.error(m, e)): Promise<void> => {
    try {
      await this.refreshWorkbookList();
    } catch (error) {
      log('Failed to load tax workbook list', error);
    }
  };
}
