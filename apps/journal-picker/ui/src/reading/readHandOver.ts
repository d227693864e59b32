// A report read in a worker and handed to the page in parts: the worker reads
// the report, telling how far it has come, flags its journals with the
// settings it was given, and posts the result without its long lists, then
// the journals with their flags and the receipt's long lists a few thousand
// at a time, then the end. Each part is a task of its own for the page, so
// the window answers between them. The page puts the parts together into the
// very result and flags a read in place gives.

import { journalFlags, type BackupSettings, type FlaggedJournal, type JournalFlags } from '../selection/selection';
import type { TotalledJournal } from '../report/journalValues';
import type { ReceiptV2 } from '../report/evidence/receipt';
import { read_journal_report } from '../report/readReport';
import type { ReadProgress } from '../report/readProgress';
import type { JournalReportResult, ReportConfirmation } from '../report/recognition';

export interface ReadAsked {
  bytes: Uint8Array;
  fileName: string;
  confirmation: ReportConfirmation | null;
  /** The settings the journals are flagged with. */
  settings: BackupSettings;
}

/** The receipt's lists that grow with the report's rows or journals. */
const LONG_LISTS = ['rowDispositions', 'entries'] as const;
type LongList = (typeof LONG_LISTS)[number];

export type HandOverMessage =
  | { kind: 'progress'; progress: ReadProgress }
  | { kind: 'head'; result: JournalReportResult; journalCount: number }
  | { kind: 'journals'; journals: TotalledJournal[]; flags: JournalFlags[] }
  | { kind: 'evidence'; list: LongList; items: unknown[] }
  | { kind: 'end' }
  | { kind: 'broken' };

/** The result of a read, with its journals flagged when it was read off the page (null when they were not). */
export interface ReadAnswer {
  result: JournalReportResult;
  flagged: { settings: BackupSettings; journals: FlaggedJournal[] } | null;
}

export const PART_SIZES = { journals: 2_000, items: 20_000 };

const receiptV2 = (result: JournalReportResult): ReceiptV2 | null =>
  result.importEvidence && result.importEvidence.version === 2 ? result.importEvidence : null;

/** The worker's side: reads, flags and posts the parts of the answer. */
export async function answer_read(asked: ReadAsked, post: (message: HandOverMessage) => void, sizes = PART_SIZES): Promise<void> {
  const result = await read_journal_report(asked.bytes, asked.fileName, undefined, asked.confirmation, (progress) => post({ kind: 'progress', progress }));
  const journals = result.ok ? result.journals : [];
  let flags: JournalFlags[] = [];
  if (result.ok) {
    post({ kind: 'progress', progress: { step: 'flagging', journals: journals.length } });
    flags = journals.map((journal) => journalFlags(journal, asked.settings));
  }
  const receipt = receiptV2(result);
  const lists = receipt ? LONG_LISTS.filter((name) => receipt[name] !== undefined) : [];
  // The head keeps every key where it stands, its long lists emptied.
  const head = { ...result } as JournalReportResult;
  if (head.ok) head.journals = [];
  if (receipt && lists.length > 0) {
    const emptied = { ...receipt };
    for (const name of lists) emptied[name] = [];
    head.importEvidence = emptied;
  }
  post({ kind: 'head', result: head, journalCount: journals.length });
  for (let at = 0; at < journals.length; at += sizes.journals) {
    post({ kind: 'journals', journals: journals.slice(at, at + sizes.journals), flags: flags.slice(at, at + sizes.journals) });
  }
  for (const name of lists) {
    const items = receipt![name]! as unknown[];
    for (let at = 0; at < items.length; at += sizes.items) post({ kind: 'evidence', list: name, items: items.slice(at, at + sizes.items) });
  }
  post({ kind: 'end' });
}

const pushAll = <T>(into: T[], items: readonly T[]) => {
  for (const item of items) into.push(item);
};

/** The page's side: takes the parts in order and gives the answer once the end has come. */
export class HandOver {
  private result: JournalReportResult | null = null;
  private readonly flags: JournalFlags[] = [];
  private journalCount = 0;
  private ended = false;

  /** Takes one part; gives the progress to show for it, if any. */
  take(message: HandOverMessage): ReadProgress | null {
    switch (message.kind) {
      case 'progress':
        return message.progress;
      case 'head':
        this.result = message.result;
        this.journalCount = message.journalCount;
        return null;
      case 'journals': {
        if (!this.result?.ok) return null;
        pushAll(this.result.journals, message.journals);
        pushAll(this.flags, message.flags);
        return { step: 'handover', done: this.result.journals.length, total: this.journalCount };
      }
      case 'evidence': {
        const receipt = this.result ? receiptV2(this.result) : null;
        const list = receipt?.[message.list] as unknown[] | undefined;
        if (list) pushAll(list, message.items);
        return null;
      }
      case 'end':
        this.ended = true;
        return null;
      case 'broken':
        return null;
    }
  }

  /** The whole answer once the end has come, flagged with the settings the worker was given; else null. */
  answer(settings: BackupSettings): ReadAnswer | null {
    if (!this.ended || this.result === null) return null;
    const result = this.result;
    if (!result.ok) return { result, flagged: null };
    const flags = this.flags;
    return { result, flagged: { settings, journals: result.journals.map((journal, i) => ({ journal, flags: flags[i]! })) } };
  }
}
