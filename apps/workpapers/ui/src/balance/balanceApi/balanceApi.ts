// What the balance papers' command module (src/commands/balanceApi.ts)
// answers and takes beyond the entries it shares with the trade window
// (src/windowApi.ts): the launch, the paper's load, save and export, its
// trial-balance and ledger readings, its backup and its draw.

import { unfinishedText, type EngagementApi, type EngagementChoice, type EngagementRecord } from '../../windowApi';
import type { LedgerReconciliation } from '../rules/accounts';
import { checkLoadedPaper, type BalanceKind, type BalancePaper } from '../rules/document';

export interface BalanceApi extends EngagementApi {
  /** The launch client and year end, and their engagement record when one is saved. */
  context(): Promise<BalanceLaunch>;
  createEngagement(engagement: Record<string, unknown>): Promise<EngagementRecord>;
  /** The saved paper and its token, or null when none is saved; a paper that does not fit is refused. */
  load(kind: BalanceKind, client: string, yearEnd: string): Promise<SavedBalancePaper | null>;
  /** Saves against the token the paper was opened or last saved with; answers the read-back paper. */
  save(paper: BalancePaper, token: string | null): Promise<SavedBalancePaper>;
  /** The written path, or null when the user cancelled. */
  export(name: string, bytes: Uint8Array): Promise<string | null>;
  /** The engagement's retained closing trial-balance readings for the year; possibly none. */
  adoptTb(kind: BalanceKind, client: string, yearEnd: string): Promise<unknown[]>;
  /** The engagement's cleaned-ledger interchange text, or null when it has none. */
  cleanedGl(client: string, yearEnd: string): Promise<string | null>;
  /** A general-ledger workbook read natively into postings. */
  paperGl(yearEnd: string, fileName: string, bytes: Uint8Array): Promise<LedgerPosting[]>;
  /** Asks for the Ledger Tidy of this engagement. */
  openLedgerTidy(client: string, yearEnd: string): Promise<void>;
  reveal(path: string): Promise<void>;
  /** The backup of the kind's paper and the tokens of both files; changes nothing. */
  recovery(kind: BalanceKind, client: string, yearEnd: string): Promise<RecoveryInspection>;
  /** Restores the inspected backup, bound to the two inspected tokens; answers the read-back paper. */
  restore(kind: BalanceKind, client: string, yearEnd: string, currentToken: string | null, backupToken: string): Promise<SavedBalancePaper>;
  /** The selected accounts tied to the engagement's cleaned ledger. */
  ledger(client: string, yearEnd: string, accountCodes: readonly string[]): Promise<LedgerReconciliation>;
  /** The monetary-unit draw of the paper's residual items, the directed ones set aside. */
  sample(paper: BalancePaper, directedIds: readonly string[]): Promise<unknown>;
}

/** One posting of a general-ledger workbook as the native reader gives it. */
export interface LedgerPosting {
  date: string;
  accountCode: string;
  description: string;
  reference: string;
  debit: string;
  credit: string;
}

/** A paper's backup as inspected: its paper, its token and the current file's token (null without one). */
export interface RecoveryInspection {
  paper: BalancePaper;
  backupToken: string;
  currentToken: string | null;
}

export interface BalanceLaunch {
  client: string | null;
  yearEnd: string | null;
  engagement: EngagementRecord | null;
}

export interface SavedBalancePaper {
  paper: BalancePaper;
  token: string;
}

/** A command's paper answer checked for the kind, client and year end asked for. */
export function checkedBalancePaper(kind: BalanceKind, client: string, yearEnd: string, answer: unknown): SavedBalancePaper {
  const record = isObject(answer) ? answer : {};
  const opened = checkLoadedPaper(record.paper, kind, client, yearEnd);
  if (!opened.ok) throw new Error(opened.message);
  if (typeof record.token !== 'string') throw new Error(unfinishedText);
  return { paper: opened.paper, token: record.token };
}

export const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** The engagements of a `list_engagements` answer that name a client and a year end. */
export function engagementChoices(answer: unknown): EngagementChoice[] {
  const list = Array.isArray(answer) ? answer : isObject(answer) && Array.isArray(answer.engagements) ? answer.engagements : [];
  return list.flatMap((e: unknown) =>
    isObject(e) && typeof e.clientName === 'string' && typeof e.yearEnd === 'string' ? [{ clientName: e.clientName, yearEnd: e.yearEnd }] : [],
  );
}

/** A `balance_recovery` answer with its backup paper checked for the kind, client and year end asked for. */
export function checkedInspection(kind: BalanceKind, client: string, yearEnd: string, answer: unknown): RecoveryInspection {
  const record = isObject(answer) ? answer : {};
  const opened = checkLoadedPaper(record.paper, kind, client, yearEnd);
  if (!opened.ok) throw new Error(opened.message);
  const current = record.currentToken;
  if (typeof record.backupToken !== 'string' || (current !== null && typeof current !== 'string')) throw new Error(unfinishedText);
  return { paper: opened.paper, backupToken: record.backupToken, currentToken: current };
}

const text = (v: unknown): string => (typeof v === 'string' ? v : '');

/** The postings of a `read_paper_general_ledger` answer, every field as text. */
export function ledgerPostings(answer: unknown): LedgerPosting[] {
  const list = isObject(answer) && Array.isArray(answer.postings) ? answer.postings : [];
  return list.map((p: unknown) => {
    const r = isObject(p) ? p : {};
    return { date: text(r.date), accountCode: text(r.accountCode), description: text(r.description), reference: text(r.reference), debit: text(r.debit), credit: text(r.credit) };
  });
}
