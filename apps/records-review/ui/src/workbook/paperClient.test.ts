import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LoopbackWorker } from '@ledvik/ui-shared/background/loopback';
import type { Engagement, Journal, Paper } from '../records';
import { newPaper } from '../stages/paper';
import { PaperWorkbookClient, type PaperWorkerFactory } from './paperClient';
import { paperAnswerer, paperProgressText, type PaperProgress, type PaperReply, type PaperRequest } from './paperJob';
import { buildPaperWorkbook } from './paperWorkbook';

/** A worker in this thread with the worker's own answers. */
const loopback = (stopOn: PaperRequest['kind'] | null = null) => new LoopbackWorker<PaperRequest, PaperReply, PaperProgress>(paperAnswerer(), stopOn);

const engagement: Engagement = {
  clientName: 'Acme Traders',
  yearEnd: '2025-02-28',
  framework: 'ifrsForSmes',
  accountingSystem: 'sage',
  materiality: { overall: '1000000', performance: '800000', clearlyTrivial: '30000', workingPaperRef: '10.60' },
  preparer: { initials: 'AB', fullName: 'Anna Botha' },
  preparedOn: '2025-03-07',
  revision: 2,
};

const journal = (id: string, ticks: string[] = []): Journal => ({
  id,
  documentNo: `DOC-${id}`,
  postingDate: '2025-02-28',
  userId: 'ANNA',
  lines: [
    { postingDate: '2025-02-28', sourceCode: 'GENJNL', documentNo: `DOC-${id}`, accountNo: '4000', description: `Accrual ${id}`, userId: 'ANNA', debit: '1250.50', credit: '0' },
    { postingDate: '2025-02-28', sourceCode: 'GENJNL', documentNo: `DOC-${id}`, accountNo: '2100', description: 'Accruals', userId: 'ANNA', debit: '0', credit: '1250.50' },
  ],
  balanced: true,
  ticks,
  comment: id === 'J2' ? 'Agreed to invoice' : '',
});

/** Three buckets, the middle one empty, and a receipt: every part of the paper the workbook shows. */
function paper(): Paper {
  const fresh = newPaper(new Date(2025, 2, 7));
  return {
    ...fresh,
    revision: 4,
    journals: {
      buckets: [
        { bucket: 'material', journals: [journal('J1', ['agreed']), journal('J2'), journal('J3')] },
        { bucket: 'unusual', journals: [] },
        { bucket: 'yearEnd', journals: [journal('J4'), journal('J5', ['query'])] },
      ],
      sourceFileName: 'journal-sample.v1.json',
      importedAt: '2025-03-01T10:00:00Z',
      routineCount: 2,
      sourceReceipt: { version: 2, grammar: 'paired', excludedSourceJournals: [{ id: 'R1' }] },
    },
  };
}

const at = new Date(Date.UTC(2025, 2, 7, 9, 0, 0));

/** The stored paper's JSON text as load_paper_text answers it. */
const textOf = (stored: Paper) => new TextEncoder().encode(JSON.stringify(stored));
/** A reading again that the build must not make. */
const noReading = () => Promise.reject(new Error('read again'));

describe('the working paper built in the worker', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(at);
  });
  afterEach(() => vi.useRealTimers());

  const papers: Array<[string, () => Paper]> = [
    ['every part the workbook shows', paper],
    ['no journals', () => ({ ...paper(), journals: null })],
    ['texts past ASCII', () => ({ ...paper(), title: 'Jänner – Übersicht ✓ 😀', reference: 'ß/10.70' })],
  ];

  it.each(papers)('gives the same bytes as the page for %s, the text handed over and let go, the workbook handed back', async (_name, make) => {
    const expected = await buildPaperWorkbook(engagement, make());
    const worker = loopback();
    const seen: PaperProgress[] = [];
    const stored = textOf(make());
    const buffer = stored.buffer;
    const bytes = await new PaperWorkbookClient(() => worker).build(engagement, stored, 4, noReading, (p) => seen.push(p));
    expect(bytes).toEqual(expected);
    // Handed over, not copied: the page no longer holds the text, and the worker let it go once read.
    expect(worker.handedOver).toEqual([[buffer]]);
    expect(stored.byteLength).toBe(0);
    expect(worker.received.map((r) => [r.kind, r.revision, r.stored.byteLength])).toEqual([['workbook', 4, 0]]);
    expect(worker.transferred).toEqual([[expect.any(ArrayBuffer)]]);
    expect(seen.map(paperProgressText)).toEqual(['Building the Excel working paper…']);
  });

  it('builds nothing from a stored paper at another revision, in the worker or on the page', async () => {
    for (const factory of [() => loopback(), () => null] as PaperWorkerFactory[]) {
      const worker = new PaperWorkbookClient(factory);
      expect(await worker.build(engagement, textOf({ ...paper(), revision: 5 }), 4, noReading)).toBeNull();
    }
  });

  it('refuses a text that is not a paper with no words of its own', async () => {
    for (const factory of [() => loopback(), () => null] as PaperWorkerFactory[]) {
      await expect(new PaperWorkbookClient(factory).build(engagement, new TextEncoder().encode('[1]'), 4, noReading)).rejects.toThrow(/^$/);
    }
  });

  it('builds on the page, to the same bytes, when no worker can be used or one stops, reading again only a text the worker took', async () => {
    const expected = await buildPaperWorkbook(engagement, paper());
    const cases: Array<[string, PaperWorkerFactory, number]> = [
      ['none offered', () => null, 0],
      [
        'its creation throws',
        () => {
          throw new Error('no workers here');
        },
        0,
      ],
      ['it stops on the request', () => loopback('workbook'), 1],
    ];
    for (const [label, factory, readings] of cases) {
      let read = 0;
      const again = async () => {
        read += 1;
        return textOf(paper());
      };
      expect(await new PaperWorkbookClient(factory).build(engagement, textOf(paper()), 4, again), label).toEqual(expected);
      expect(read, label).toBe(readings);
    }
    // Read again at a newer revision, or gone meanwhile: nothing is built.
    for (const again of [async () => textOf({ ...paper(), revision: 5 }), async () => null]) {
      expect(await new PaperWorkbookClient(() => loopback('workbook')).build(engagement, textOf(paper()), 4, again)).toBeNull();
    }
  });
});
