// What the Prepare loan reports dialog does when a report is chosen: one
// report at a time, the date read first, the report module loaded on first
// use, the report built and delivered, and one outcome line. Closing the
// dialog aborts the running report, whose outcome is then never shown.

import { parseIsoDate, type LoanStore } from '@ledvik/ui-shared/loan-model';
import { saveExportStatus, type Deliver } from './delivery';
import type { ReportDelivery } from './loanReports';

export type ReportChoice = 'loan-workbook' | 'confirmation-excel' | 'confirmation-pdf' | 'year-end-pack';

/** The four builders the dialog calls, as the report module exports them. */
export interface ReportModule {
  downloadYearEndLoanPack(store: LoanStore, entityId: string, date: string, generatedAt: string, signal: AbortSignal, deliver: Deliver): Promise<ReportDelivery>;
  downloadSingleLoanWorkbook(store: LoanStore, entityId: string, loanId: string, date: string, generatedAt: string, signal: AbortSignal, deliver: Deliver): Promise<ReportDelivery>;
  downloadLoanConfirmation(store: LoanStore, entityId: string, loanId: string, date: string, generatedAt: string, signal: AbortSignal, deliver: Deliver): Promise<ReportDelivery>;
  downloadLoanConfirmationPdf(store: LoanStore, entityId: string, loanId: string, date: string, generatedAt: string, signal: AbortSignal, deliver: Deliver): Promise<ReportDelivery>;
}

export interface RunnerState {
  running: ReportChoice | null;
  outcome: string | null;
  failed: boolean;
}

export interface ReportRequest {
  store: LoanStore;
  entityId: string;
  loanId: string | null;
  dateText: string;
}

export interface RunnerOptions {
  load: () => Promise<ReportModule>;
  deliver: Deliver;
  now?: () => string;
  onChange: (state: RunnerState) => void;
}

export const idleState: RunnerState = { running: null, outcome: null, failed: false };

const loanMissing: Partial<Record<ReportChoice, string>> = {
  'loan-workbook': 'Choose a loan before preparing its working paper.',
  'confirmation-excel': 'Choose a loan before preparing a confirmation.',
  'confirmation-pdf': 'Choose a loan before preparing a confirmation.',
};

export class ReportRunner {
  private state: RunnerState = idleState;
  private module: Promise<ReportModule> | null = null;
  private controller: AbortController | null = null;
  private closed = false;

  constructor(private readonly options: RunnerOptions) {}

  get current(): RunnerState {
    return this.state;
  }

  private set(next: RunnerState): void {
    this.state = next;
    if (!this.closed) this.options.onChange(next);
  }

  private loadModule(): Promise<ReportModule> {
    if (this.module === null) {
      this.module = this.options.load();
      // A failed load may be tried again on the next choice.
      this.module.catch(() => { this.module = null; });
    }
    return this.module;
  }

  /** Prepares one report; ignored while another runs or after the dialog closed. */
  async choose(choice: ReportChoice, request: ReportRequest): Promise<void> {
    if (this.closed || this.state.running !== null) return;
    const controller = new AbortController();
    this.controller = controller;
    this.set({ running: choice, outcome: null, failed: false });
    let outcome: string | null = null;
    let failed = false;
    try {
      const date = parseIsoDate(request.dateText);
      const generatedAt = (this.options.now ?? (() => new Date().toISOString()))();
      if (choice !== 'year-end-pack' && request.loanId === null) throw new Error(loanMissing[choice]);
      const reports = await this.loadModule();
      if (controller.signal.aborted) return;
      const { store, entityId, loanId } = request;
      const { deliver } = this.options;
      const signal = controller.signal;
      const result = choice === 'year-end-pack'
        ? await reports.downloadYearEndLoanPack(store, entityId, date, generatedAt, signal, deliver)
        : choice === 'loan-workbook'
          ? await reports.downloadSingleLoanWorkbook(store, entityId, loanId!, date, generatedAt, signal, deliver)
          : choice === 'confirmation-excel'
            ? await reports.downloadLoanConfirmation(store, entityId, loanId!, date, generatedAt, signal, deliver)
            : await reports.downloadLoanConfirmationPdf(store, entityId, loanId!, date, generatedAt, signal, deliver);
      outcome = saveExportStatus(result.delivery, result.filename);
    } catch (error) {
      outcome = error instanceof Error && error.message !== '' ? error.message : String(error);
      failed = true;
    } finally {
      if (this.controller === controller) this.controller = null;
    }
    if (controller.signal.aborted) return;
    this.set({ running: null, outcome, failed });
  }

  /** The dialog closed: the running report is aborted and nothing more is shown. */
  close(): void {
    this.closed = true;
    this.controller?.abort();
  }
}
