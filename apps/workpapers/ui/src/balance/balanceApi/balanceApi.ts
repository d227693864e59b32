// What the balance papers' command module (src/commands/balanceApi.ts)
// answers and takes: the engagements a paper can open on, one engagement's
// record, and the trial-balance pick and import. The trade window uses these
// same entries for its opening card and its lead card.

import { unfinishedText } from '../../trade/window/tradeApi';
import type { LedgerReconciliation } from '../rules/accounts';
import { checkLoadedPaper, type BalanceKind, type BalancePaper } from '../rules/document';

/** A saved engagement as the list names it. */
export interface EngagementChoice {
  clientName: string;
  yearEnd: string;
}

/** The engagement record's materiality, as far as a paper takes it. */
export interface EngagementRecord {
  clientName?: unknown;
  yearEnd?: unknown;
  materiality?: { overall?: unknown; performance?: unknown; [key: string]: unknown };
  [key: string]: unknown;
}

/** A picked trial-balance workbook and its measures, for the measure review. */
export interface PickedTrialBalance {
  path: string;
  measures: unknown;
}

export interface BalanceApi {
  readonly available: boolean;
  clients(): Promise<EngagementChoice[]>;
  engagement(client: string, yearEnd: string): Promise<EngagementRecord | null>;
  pickTb(yearEnd: string | null): Promise<PickedTrialBalance | null>;
  importTb(path: string, selection: unknown, yearEnd: string): Promise<unknown>;
  /** The launch client and year end, and their engagement record when one is saved. */
  context(): Promise<BalanceLaunch>;
  createEngagement(engagement: Record<string, unknown>): Promise<EngagementRecord>;
  /** The saved paper and its token, or null when none is saved; a paper that does not fit is refused. */
  load(kind: BalanceKind, client: string, yearEnd: string): Promise<SavedBalancePaper | null>;
  /** Saves against the token the paper was opened or last saved with; answers the read-back paper. */
  save(paper: BalancePaper, token: string | null): Promise<SavedBalancePaper>;
  /** The written path, or null when the user cancelled. */
  export(name: string, bytes: Uint8Array): Promise<string | null>;
  /** The selected accounts tied to the engagement's cleaned ledger. */
  ledger(client: string, yearEnd: string, accountCodes: readonly string[]): Promise<LedgerReconciliation>;
  /** The monetary-unit draw of the paper's residual items, the directed ones set aside. */
  sample(paper: BalancePaper, directedIds: readonly string[]): Promise<unknown>;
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
