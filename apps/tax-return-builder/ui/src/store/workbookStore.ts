// The one open tax workbook: the document, the saved workbook it belongs to,
// its compiled figures and review register, the saved list and the flags the
// screens read. The store calls the five workbook commands and nothing else
// does; it saves only when asked and compiles only when asked (or when a
// document is installed, started or reset).
//
// An edit made while a save, load or roll is in flight is never lost: the
// document the command answers with is installed only while the open
// document is still the one the operation started from. Otherwise a save
// gives the edited document the saved workbook's identifier and time and
// leaves it unsaved, and a load or roll leaves the edited document open
// (a roll's new workbook is stored and listed all the same).

import { createDefaultDocument, normaliseDocument, rollDocumentToNextYear, type ReviewAcceptance, type TaxWorkbookDocument } from '../document';
import { buildReviewRegister, compileOutput, type CompiledOutput, type ReviewItem, type ReviewRegister } from '../computation';
import type { TaxCommandTable, TaxCommandTableName } from '../generated/commandTable';
import type { TaxWorkbookFile, TaxWorkbookSummary } from '../records';
import { mergePatch, type DocumentPatch } from './patch';

/** One workbook command, called by name with its argument object. */
export type TaxCall = <N extends TaxCommandTableName>(name: N, args: TaxCommandTable[N]['args']) => Promise<TaxCommandTable[N]['reply']>;

export interface TaxWorkbookState {
  currentWorkbook: TaxWorkbookDocument;
  currentWorkbookId?: string;
  compiledOutput: CompiledOutput;
  workbookList: TaxWorkbookSummary[];
  skippedWorkbookCount: number;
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
    this.reviewItemsOf = options.reviewItemsOf ?? (() => []);
    this.compile = options.compile ?? compileOutput;
    this.now = options.now ?? (() => new Date());
    const document = createDefaultDocument();
    const compiledOutput = this.compile(document);
    this.state = {
      currentWorkbook: document,
      compiledOutput,
      workbookList: [],
      skippedWorkbookCount: 0,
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
    return buildReviewRegister(this.reviewItemsOf(document, output), document.reviewAcceptances ?? []);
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
  private open(document: TaxWorkbookDocument, change: Partial<TaxWorkbookState>): void {
    this.set({ ...change, currentWorkbook: document, compiledOutput: this.compile(document), needsRecompile: false });
  }

  private install(file: TaxWorkbookFile): TaxWorkbookDocument {
    const document = normaliseDocument(file.workbook);
    this.open(document, { currentWorkbookId: file.id, lastSavedAt: file.updatedAt, unsavedChanges: false });
    return document;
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
      const acceptances = sent.reviewAcceptances ?? [];
      if (acceptances.length > 0) {
        const itemIds = new Set(this.reviewItemsOf(sent, this.compile(sent)).map((item) => item.id));
        sent = { ...sent, reviewAcceptances: acceptances.filter((a) => itemIds.has(a.id)) };
      }
      const id = this.state.currentWorkbookId;
      const file = await this.call('save_tax_workbook', { request: id === undefined ? { workbook: sent } : { id, workbook: sent } });
      if (this.state.currentWorkbook === started) this.install(file);
      else this.set({ currentWorkbookId: file.id, lastSavedAt: file.updatedAt, unsavedChanges: true });
      await this.refreshList();
    } finally {
      this.set({ isSaving: false });
    }
  };

  loadWorkbook = async (id: string): Promise<void> => {
    if (!id) return;
    if (this.state.unsavedChanges && !(await this.confirm(unsavedLoadQuestion))) return;
    const started = this.state.currentWorkbook;
    this.set({ isLoading: true });
    try {
      const file = await this.call('load_tax_workbook', { id });
      if (this.state.currentWorkbook === started) this.install(file);
    } finally {
      this.set({ isLoading: false });
    }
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
    this.set({ workbookList: list.workbooks, skippedWorkbookCount: list.skippedCount });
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

  rollToNextYear = async (): Promise<TaxWorkbookDocument> => {
    const started = this.state.currentWorkbook;
    const next = rollDocumentToNextYear(started, this.compile(started), this.now());
    this.set({ isSaving: true });
    try {
      const file = await this.call('create_tax_workbook', { request: { entityName: next.companyName || 'Demo', workbook: next } });
      const installed = this.state.currentWorkbook === started ? this.install(file) : normaliseDocument(file.workbook);
      await this.refreshList();
      return installed;
    } finally {
      this.set({ isSaving: false });
    }
  };

  acceptReviewItem = (item: ReviewItem, reason?: string): void => {
    if (item.severity === 'blocking') return;
    this.updateWorkbook((document) => {
      const acceptance: ReviewAcceptance = { id: item.id, fingerprint: item.fingerprint, acceptedAt: this.now().toISOString() };
      if (document.responsiblePerson) acceptance.acceptedBy = document.responsiblePerson;
      const trimmed = reason?.trim();
      if (trimmed) acceptance.reason = trimmed;
      const kept = (document.reviewAcceptances ?? []).filter((a) => a.id !== item.id);
      return { ...document, reviewAcceptances: [...kept, acceptance] };
    });
  };

  reopenReviewItem = (id: string): void => {
    this.updateWorkbook((document) => ({ ...document, reviewAcceptances: (document.reviewAcceptances ?? []).filter((a) => a.id !== id) }));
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
