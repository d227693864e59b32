// The reconciliation page's tie of the paper's accounts to the cleaned
// general ledger: when the page asks (`reconcile_population_to_gl`), what the
// answer changes on the paper (`ledgerMoved`, `ledgerSource`), and the hint
// and notice the page shows. Pure rules plus one small runner that drops the
// answer of a superseded call or of a page that has closed.

import { isProblem } from '@ledvik/ui-shared/failure';
import { RequestGuard } from '@ledvik/ui-shared/requests';
import type { LedgerMovedLine, Paper } from '../records';

export interface LedgerTieAccount {
  accountCode: string;
  accountName: string;
  ledgerMoved: string;
}

export interface LedgerTieResult {
  notice: string;
  source: string; // "cleaned-gl" or "missing"
  accounts: LedgerTieAccount[];
  balanced: boolean | null;
  debitTotal: string | null;
  creditTotal: string | null;
}

export const ledgerUnreadableText = 'The cleaned general ledger could not be read.';
export const pendingFreshnessText = ' Current cleaned-ledger freshness is pending; saved figures are historical only.';

// ---- When the page asks ---------------------------------------------------------

/** Whether the paper's ledger figures are the Planner's own, so the page neither asks nor takes an answer. */
export function tieHeldByPlanner(paper: Paper): boolean {
  return paper.plannerReplacementPending || (paper.accountEvidence?.length ?? 0) > 0 || paper.ledgerSource === 'planner';
}

/** The paper as it stands while a call runs: cleaned-ledger and unavailable figures become pending; hand-entered ones stay. */
export function markTiePending(paper: Paper): Paper {
  if (paper.ledgerSource !== 'cleaned-gl' && paper.ledgerSource !== 'unavailable') return paper;
  return { ...paper, ledgerSource: 'pending' };
}

// ---- What an answer changes -------------------------------------------------------

const isText = (v: unknown): v is string => typeof v === 'string';
const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const textOrNull = (v: unknown): v is string | null => v === null || isText(v);

/** The command's answer read strictly; null when it is not a tie result. */
export function readLedgerTieResult(value: unknown): LedgerTieResult | null {
  if (!isRecord(value)) return null;
  const { notice, source, accounts, balanced, debitTotal, creditTotal } = value;
  if (!isText(notice) || !isText(source) || !Array.isArray(accounts)) return null;
  if (!(balanced === null || typeof balanced === 'boolean') || !textOrNull(debitTotal) || !textOrNull(creditTotal)) {
    return null;
  }
  const read: LedgerTieAccount[] = [];
  for (const a of accounts) {
    if (!isRecord(a) || !isText(a.accountCode) || !isText(a.accountName) || !isText(a.ledgerMoved)) return null;
    read.push({ accountCode: a.accountCode, accountName: a.accountName, ledgerMoved: a.ledgerMoved });
  }
  return { notice, source, accounts: read, balanced, debitTotal, creditTotal };
}

const sameLines = (a: LedgerMovedLine[], b: LedgerMovedLine[]) =>
  a.length === b.length && a.every((line, i) => line.accountCode === b[i].accountCode && line.ledgerMoved === b[i].ledgerMoved);

/** The paper after an answer: the cleaned ledger's figures taken, or the figures marked unavailable. */
export function applyTieResult(paper: Paper, result: LedgerTieResult): Paper {
  if (result.source === 'cleaned-gl') {
    const lines = result.accounts.map((a) => ({ accountCode: a.accountCode, ledgerMoved: a.ledgerMoved }));
    if (paper.ledgerSource === 'cleaned-gl' && sameLines(paper.ledgerMoved, lines)) return paper;
    return { ...paper, ledgerMoved: lines, ledgerSource: 'cleaned-gl' };
  }
  return markTieUnavailable(paper);
}

/** Cleaned-ledger or pending figures become unavailable; others stay. */
export function markTieUnavailable(paper: Paper): Paper {
  if (paper.ledgerSource !== 'cleaned-gl' && paper.ledgerSource !== 'pending') return paper;
  return { ...paper, ledgerSource: 'unavailable' };
}

/** What a failed call shows: its message, or the unreadable-ledger sentence when it has none. */
export function tieFailureText(failure: unknown): string {
  if (isProblem(failure) && failure.message !== '') return failure.message;
  if (isText(failure) && failure !== '') return failure;
  return ledgerUnreadableText;
}

/** The text under the trial-balance import button: the hint, the pending sentence while pending, then the notice. */
export function tieHint(hint: string, paper: Paper, notice: string): string {
  const pending = paper.ledgerSource === 'pending' ? pendingFreshnessText : '';
  const shown = notice === '' ? '' : ` ${notice}`;
  return hint + pending + shown;
}

// ---- The runner -------------------------------------------------------------------

export interface LedgerTieHost {
  /** The command call, with the codes as the page builds them for the trial-balance commands. */
  reconcile(accountCodes: string[]): Promise<unknown>;
  /** The paper as it stands now. */
  paper(): Paper;
  /** A changed paper, handed to the save queue. */
  update(next: Paper): void;
  /** The notice shown after the hint. */
  showNotice(text: string): void;
  /** The page's problem. */
  showProblem(text: string): void;
}

export interface LedgerTie {
  /** Asks again for these codes (when the page opens and whenever they change). */
  refresh(accountCodes: string[]): Promise<void>;
  /** The page has closed: every answer still to come is dropped. */
  close(): void;
}

export function ledgerTie(host: LedgerTieHost): LedgerTie {
  const guard = new RequestGuard();
  let closed = false;
  const taken = (generation: number) => !closed && guard.isCurrent(generation) && !tieHeldByPlanner(host.paper());
  return {
    async refresh(accountCodes) {
      if (closed || tieHeldByPlanner(host.paper())) return;
      const generation = guard.start();
      const pending = markTiePending(host.paper());
      if (pending !== host.paper()) host.update(pending);
      let answer: unknown;
      try {
        answer = await host.reconcile(accountCodes);
      } catch (failure) {
        if (!taken(generation)) return;
        failed(tieFailureText(failure));
        return;
      }
      if (!taken(generation)) return;
      const result = readLedgerTieResult(answer);
      if (result === null) {
        failed(ledgerUnreadableText);
        return;
      }
      const next = applyTieResult(host.paper(), result);
      if (next !== host.paper()) host.update(next);
      host.showNotice(result.notice);
    },
    close() {
      closed = true;
      guard.start();
    },
  };

  function failed(text: string) {
    const next = markTieUnavailable(host.paper());
    if (next !== host.paper()) host.update(next);
    host.showNotice(text);
    host.showProblem(text);
  }
}
