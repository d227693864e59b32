// What the file-paper screens are given to reach the native commands: the
// shapes of the adapters and their answers, and the pure steps that turn a
// reply into paper accounts. The adapters themselves live in the program's
// commands module (src/commands/filePapers.ts); screens receive them.

import type { ReimportedAccount } from './reimport';

/** An account of a file paper as the trial balance gives it (the analytical review stores exactly this). */
export type FilePaperAccount = ReimportedAccount;

/** What every open command answers. */
export interface FilePaperOpening<P = unknown> {
  clientName: string;
  yearEnd: string;
  overall: string;
  performance: string;
  clearlyTrivial: string;
  preparerName: string;
  framework: 'ifrs' | 'ifrsForSmes' | string;
  paper: P | null;
}

/** A line of the engagement's trial balance as `file_paper_trial_balance` gives it. */
export interface FilePaperTrialBalanceLine {
  accountCode: string;
  accountName: string;
  current: string;
  prior: string;
  comment: string;
  significant: boolean;
  accountType?: string;
}

export interface FilePaperTrialBalanceReply {
  available: boolean;
  lines: FilePaperTrialBalanceLine[];
  source: string;
  reason?: string;
  accountTypes?: Record<string, string>;
}

export interface SharedSampleItem {
  id: string;
  populationItemId: string;
  date: string;
  reference: string;
  description: string;
  amount: string;
  account: string;
  fileName: string;
  selectionMethod: string;
  side: string;
}

export interface FilePaperSharedState {
  trialBalanceAvailable: boolean;
  sourcePath: string;
  sheetName: string;
  lineCount: number;
  modifiedOn: string;
  openingBalancePresent: boolean;
  sampleFiles: string[];
  bankRecon: Record<string, unknown> | null;
  bankActivity: Record<string, unknown> | null;
  sampleItems: SharedSampleItem[];
  sampleAccountCodes: string[];
  note: string;
}

/** The trial balance a paper reads: its accounts, where they came from and why there are none. */
export interface TrialBalanceRead {
  available: boolean;
  accounts: FilePaperAccount[];
  source: string;
  reason: string;
}

/** The engagement's shared trial balance as the replace flow stores it. */
export interface TrialBalancePacket {
  schema: 'ledvik.trialBalance.v1';
  sourcePath: string;
  sheetName: string;
  skippedRows: number[];
  sectionAccountCodes: string[];
  lines: { accountCode: string; accountName: string | null; balance: string; priorBalance: string | null }[];
}

export interface FilePaperStore<P = unknown> {
  open(): Promise<FilePaperOpening<P>>;
  save(paper: P): Promise<P>;
}

export interface SharedFilePaperApi<P = unknown> extends FilePaperStore<P> {
  /** Whether the page runs inside the desktop program. */
  desktop(): boolean;
  exportFile(name: string, bytes: Uint8Array): Promise<unknown>;
  sharedState(): Promise<FilePaperSharedState>;
  storeBankRecon(packet: unknown): Promise<unknown>;
  storeBankActivity(packet: unknown): Promise<unknown>;
  storeTrialBalance(packet: TrialBalancePacket): Promise<unknown>;
  storeBorrowingsHandoff(packet: unknown): Promise<unknown>;
  readBorrowingsHandoff(): Promise<unknown>;
  readTrialBalance(): Promise<TrialBalanceRead>;
  adoptTrialBalance(): Promise<FilePaperAccount[]>;
  pickWorkbook(): Promise<string | null>;
  inspectTrialBalance(path: string, yearEnd: string): Promise<unknown>;
  importSelectedTrialBalance(path: string, selection: unknown, yearEnd: string): Promise<unknown>;
  glAnalyserOpen(clientName: string, yearEnd: string): Promise<unknown>;
  glAnalyserAccount(clientName: string, yearEnd: string, accountCode: string): Promise<unknown>;
  reconcilePopulationToGl(clientName: string, yearEnd: string, accountCodes: string[]): Promise<unknown>;
}

export const noTrialBalanceReason =
  'No trial balance is on this client yet. Import one in Sample Planner or Opening Balance, then come back.';

/** The text a rejection carries: a text as it is, a record's message; empty for anything else. */
export function rejectionText(rejection: unknown): string {
  if (typeof rejection === 'string') return rejection;
  if (rejection instanceof Error) return rejection.message;
  if (typeof rejection === 'object' && rejection !== null) {
    const message = (rejection as { message?: unknown }).message;
    if (typeof message === 'string') return message;
  }
  return '';
}

/** A failure's text for the status line or alert, or the screen's fallback sentence. */
export function failureText(failure: unknown, fallback: string): string {
  const text = rejectionText(failure).trim();
  return text === '' ? fallback : text;
}

/** Lines with their account types: a line's own type stays; else the map's non-blank type under its exact code, trimmed. */
export function withAccountTypes(
  lines: readonly FilePaperTrialBalanceLine[],
  accountTypes: Readonly<Record<string, string>> | undefined,
): FilePaperTrialBalanceLine[] {
  if (!accountTypes) return [...lines];
  return lines.map((line) => {
    if ((line.accountType ?? '').trim() !== '') return line;
    const type = Object.prototype.hasOwnProperty.call(accountTypes, line.accountCode) ? accountTypes[line.accountCode] : undefined;
    return typeof type === 'string' && type.trim() !== '' ? { ...line, accountType: type.trim() } : line;
  });
}

/** A figure trimmed; an empty figure is null (a blank amount is not zero). */
const figure = (text: string | null | undefined): string | null => {
  const trimmed = (text ?? '').trim();
  return trimmed === '' ? null : trimmed;
};

/** The lines as paper accounts, numbered from 1 in line order. */
export function toPaperAccounts(
  lines: readonly { accountCode: string; accountName: string; current: string; prior: string; accountType?: string }[],
): FilePaperAccount[] {
  return lines.map((line, index) => {
    const account: FilePaperAccount = {
      id: `imported:${index + 1}:${line.accountCode}`,
      code: line.accountCode,
      name: line.accountName === '' ? line.accountCode : line.accountName,
      sectionId: 'unsectioned',
      sectionName: 'Not yet in a section',
      current: figure(line.current),
      prior: figure(line.prior),
    };
    const type = (line.accountType ?? '').trim();
    if (type !== '') account.accountType = type;
    return account;
  });
}

/** The reply of `file_paper_trial_balance` as the paper reads it. */
export function trialBalanceRead(reply: FilePaperTrialBalanceReply): TrialBalanceRead {
  const lines = Array.isArray(reply.lines) ? reply.lines : [];
  const available = reply.available === true && lines.length > 0;
  const source = (reply.source ?? '').trim();
  const reason = (reply.reason ?? '').trim();
  return {
    available,
    accounts: available ? toPaperAccounts(withAccountTypes(lines, reply.accountTypes)) : [],
    source: source !== '' ? source : available ? 'engagementTrialBalance' : 'missing',
    reason: reason !== '' ? reason : available ? '' : noTrialBalanceReason,
  };
}
