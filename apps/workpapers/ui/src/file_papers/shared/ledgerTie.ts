// The tie of a file paper's accounts to the cleaned general ledger: the
// ledger opened for the client and year end, the accounts reconciled to it,
// and each account's posting lines. Any failure reads as a ledger that could
// not be read; nothing on the paper changes here.

import { foldCode, accountMatch, trailingDigitGroup } from './accounts';

export interface LedgerTieLine {
  postingId: string;
  date: string;
  reference: string;
  description: string;
  debit: string;
  credit: string;
  balance: string;
}

export interface LedgerTieAccount {
  accountCode: string;
  accountName: string;
  found: boolean;
  ledgerMoved: string | null;
  notice: string;
  lines: LedgerTieLine[];
}

export interface FilePaperLedgerTie {
  source: 'cleaned-gl' | 'missing' | 'unavailable';
  notice: string;
  balanced: boolean | null;
  accounts: LedgerTieAccount[];
}

/** The three commands the tie calls. */
export interface LedgerTieCalls {
  desktop(): boolean;
  glAnalyserOpen(clientName: string, yearEnd: string): Promise<unknown>;
  glAnalyserAccount(clientName: string, yearEnd: string, accountCode: string): Promise<unknown>;
  reconcilePopulationToGl(clientName: string, yearEnd: string, accountCodes: string[]): Promise<unknown>;
}

export const noCodesNotice = 'There are no account codes on this paper to tie to the general ledger.';
export const notReadHereNotice = 'The cleaned general ledger is not read in this window.';
export const ledgerUnreadableNotice = 'The cleaned general ledger could not be read.';
export const notInLedgerNotice = 'That account is not in the ledger that is open.';

type Loose = Record<string, unknown>;
const record = (value: unknown): Loose => (typeof value === 'object' && value !== null ? (value as Loose) : {});
const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const textOrNull = (value: unknown): string | null => (typeof value === 'string' ? value : null);
const flag = (value: unknown): boolean | null => (typeof value === 'boolean' ? value : null);

/** The codes trimmed, blanks dropped, the first of codes that fold alike kept. */
export function tieCodes(codes: readonly string[]): string[] {
  const seen = new Set<string>();
  const kept: string[] = [];
  for (const raw of codes) {
    const code = raw.trim();
    if (code === '' || seen.has(foldCode(code))) continue;
    seen.add(foldCode(code));
    kept.push(code);
  }
  return kept;
}

const notFound = (code: string, notice: string, accountName = '', ledgerMoved: string | null = null): LedgerTieAccount => ({
  accountCode: code,
  accountName,
  found: false,
  ledgerMoved,
  notice,
  lines: [],
});

/** Each code left unfound with the one notice: how every failure of the tie reads. */
export function unreadTie(codes: readonly string[], source: FilePaperLedgerTie['source'], notice: string, balanced: boolean | null = null): FilePaperLedgerTie {
  return { source, notice, balanced, accounts: tieCodes(codes).map((code) => notFound(code, notice)) };
}

function lineOf(value: unknown): LedgerTieLine {
  const l = record(value);
  return {
    postingId: text(l.postingId),
    date: text(l.date),
    reference: text(l.reference),
    description: text(l.description),
    debit: text(l.debit),
    credit: text(l.credit),
    balance: text(l.balance),
  };
}

async function tieOnce(calls: LedgerTieCalls, clientName: string, yearEnd: string, codes: string[]): Promise<FilePaperLedgerTie> {
  const opened = record(await calls.glAnalyserOpen(clientName, yearEnd));
  if (opened.state !== 'ready') return unreadTie(codes, 'missing', text(opened.notice), flag(opened.balanced));

  const asked: string[] = [];
  for (const code of codes) {
    for (const candidate of [code, trailingDigitGroup(code)]) if (!asked.includes(candidate)) asked.push(candidate);
  }
  const reconciled = record(await calls.reconcilePopulationToGl(clientName, yearEnd, asked));
  const reconAccounts = Array.isArray(reconciled.accounts) ? reconciled.accounts.map(record) : [];
  const accounts: LedgerTieAccount[] = [];
  for (const code of codes) {
    const match = reconAccounts.find((a) => accountMatch(code, text(a.accountCode)));
    const ledgerMoved = match ? textOrNull(match.ledgerMoved) : null;
    let answer: Loose | null = null;
    for (const candidate of code === trailingDigitGroup(code) ? [code] : [code, trailingDigitGroup(code)]) {
      const reply = await calls.glAnalyserAccount(clientName, yearEnd, candidate).catch(() => null);
      if (reply !== null && reply !== undefined) {
        answer = record(reply);
        break;
      }
    }
    if (answer) {
      accounts.push({
        accountCode: text(answer.accountCode) || code,
        accountName: text(answer.accountName),
        found: true,
        ledgerMoved,
        notice: '',
        lines: Array.isArray(answer.lines) ? answer.lines.map(lineOf) : [],
      });
    } else {
      accounts.push(notFound(code, notInLedgerNotice, match ? text(match.accountName) : '', ledgerMoved));
    }
  }
  const notice = text(reconciled.notice) || text(opened.notice);
  const balanced = flag(reconciled.balanced) ?? flag(opened.balanced);
  return { source: reconciled.source === 'cleaned-gl' ? 'cleaned-gl' : 'missing', notice, balanced, accounts };
}

/** The tie of the paper's account codes to the cleaned general ledger of the client and year end. */
export async function tieToLedger(
  calls: LedgerTieCalls,
  clientName: string,
  yearEnd: string,
  accountCodes: readonly string[],
): Promise<FilePaperLedgerTie> {
  const codes = tieCodes(accountCodes);
  if (codes.length === 0) return { source: 'missing', notice: noCodesNotice, balanced: null, accounts: [] };
  if (!calls.desktop()) return unreadTie(codes, 'unavailable', notReadHereNotice);
  try {
    return await tieOnce(calls, clientName, yearEnd, codes);
  } catch {
    return unreadTie(codes, 'missing', ledgerUnreadableNotice);
  }
}
