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

describe('the working paper built in the worker', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(at);
  });
  afterEach(() => vi.useRealTimers());

  it('gives the same bytes as the page, its journals handed over in slices, the buffer handed back', async () => {
    const expected = await buildPaperWorkbook(engagement, paper());
    for (const perSlice of [1, 2, 1000]) {
      const worker = loopback();
      const seen: PaperProgress[] = [];
      const bytes = await new PaperWorkbookClient(() => worker, perSlice).build(engagement, paper(), (p) => seen.push(p));
      expect(bytes, `${perSlice} a slice`).toEqual(expected);
      const slices = perSlice === 1 ? 5 : perSlice === 2 ? 3 : 2;
      expect(worker.received.map((r) => r.kind), `${perSlice} a slice`).toEqual([...Array<string>(slices).fill('journals'), 'workbook']);
      const request = worker.received.at(-1)!;
      expect(request.kind === 'workbook' && request.paper.journals?.buckets.map((b) => b.journals.length)).toEqual([0, 0, 0]);
      expect(worker.transferred).toEqual([[expect.any(ArrayBuffer)]]);
      expect(seen.at(0)).toEqual({ step: 'handing', done: 0, total: 5 });
      expect(seen.slice(-2).map(paperProgressText)).toEqual(['Journals handed to the export: 5 of 5', 'Building the Excel working paper…']);
    }
  });

  it('gives the same bytes for a paper without journals', async () => {
    const bare: Paper = { ...paper(), journals: null };
    const expected = await buildPaperWorkbook(engagement, bare);
    const worker = loopback();
    expect(await new PaperWorkbookClient(() => worker).build(engagement, bare)).toEqual(expected);
    expect(worker.received.map((r) => r.kind)).toEqual(['workbook']);
  });

  it('builds on the page, to the same bytes, when no worker can be used or one stops', async () => {
    const expected = await buildPaperWorkbook(engagement, paper());
    const factories: Array<[string, PaperWorkerFactory]> = [
      ['none offered', () => null],
      [
        'its creation throws',
        () => {
          throw new Error('no workers here');
        },
      ],
      ['it stops on a slice', () => loopback('journals')],
      ['it stops on the request', () => loopback('workbook')],
    ];
    for (const [label, factory] of factories) expect(await new PaperWorkbookClient(factory, 2).build(engagement, paper()), label).toEqual(expected);
  });
});
