// What the GL analyser screens ask of the native side. The shell hands the
// screens one of these; every call fails with a {code, message} record.

import type { LedgerOpening, TraceEntry, Trace, AnalyserTransaction } from './glTypes';

export interface ToolContext {
  clientName?: string | null;
  yearEnd?: string | null;
  preparerName?: string | null;
}

export interface SearchHit {
  postingId: string;
  date: string;
  accountCode: string;
  accountName: string;
  reference: string;
  description: string;
  debit: string;
  credit: string;
  sourceType: string;
}

export interface SearchResult {
  notice: string;
  total: number;
  page: number;
  pageSize: number;
  hits: SearchHit[];
}

export interface AccountSummary {
  accountCode: string;
  accountName: string;
  postings: number;
  debit: string;
  credit: string;
  balance: string;
}

export interface AccountLine {
  postingId: string;
  date: string;
  reference: string;
  description: string;
  debit: string;
  credit: string;
  balance: string;
  sourceType: string;
  unusualSource: boolean;
  contraWords: string;
  sheet: string;
  sourceRow: number;
}

export interface AccountGroup {
  contraAccount: string;
  rung: string;
  postings: number;
  debit: string;
  credit: string;
  net: string;
  unusual: boolean;
  lines: AccountLine[];
}

export interface AccountView {
  accountCode: string;
  accountName: string;
  debitTotal: string;
  creditTotal: string;
  net: string;
  sourceNote: string;
  lines: AccountLine[];
  byContra: AccountGroup[];
}

export interface ClientYearEnd {
  clientName: string;
  yearEnd: string;
}

export interface GlAnalyserApi {
  toolContext(): Promise<ToolContext>;
  open(at: ClientYearEnd): Promise<LedgerOpening>;
  search(at: ClientYearEnd, query: string, page: number, pageSize: number): Promise<SearchResult>;
  transaction(at: ClientYearEnd, postingId: string): Promise<AnalyserTransaction>;
  accounts(at: ClientYearEnd): Promise<AccountSummary[]>;
  account(at: ClientYearEnd, accountCode: string): Promise<AccountView>;
  traces(at: ClientYearEnd): Promise<TraceEntry[]>;
  pin(at: ClientYearEnd, postingId: string, note: string, preparer: string): Promise<Trace>;
  unpin(at: ClientYearEnd, id: string): Promise<void>;
  exportWorkbook(name: string, bytes: Uint8Array): Promise<string | null>;
}
