import { describe, expect, it } from 'vitest';
import type { OpeningWorkbook, PickedWorkbook } from '@ledvik/ui-shared/opening-balance';
import type { OpeningWorkbookService } from '../serviceTypes';
import { WorkbookRequests } from './workbookRequests';

const ARGS = { root: '/papers', clientName: 'Acme', yearEnd: '2024-02-29' };
const book = (name: string): OpeningWorkbook => ({ role: 'priorAuditedClosing', byteFingerprint: name, sheets: [] });

/** A service whose reads finish only when the test says so. */
function slowService() {
  let picks = 0;
  const discarded: string[] = [];
  const reads: { token: string; signal: AbortSignal; finish(): void }[] = [];
  const service: OpeningWorkbookService = {
    available: true,
    pick: async () => ({ token: `t${++picks}`, basename: 'tb.xlsx', size: 1 }),
    read: (_args, picked: PickedWorkbook, _role, signal) =>
      new Promise((resolve) => reads.push({ token: picked.token, signal, finish: () => resolve(book(picked.token)) })),
    discard: async (picked) => {
      discarded.push(picked.token);
    },
  };
  return { service, discarded, reads };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

describe('the import screen requests', () => {
  it('lets a second pick during a read cancel the first and discard its token', async () => {
    const { service, discarded, reads } = slowService();
    const requests = new WorkbookRequests(service);
    const first = requests.pickAndRead(ARGS, 'priorAuditedClosing');
    await settle();
    const second = requests.pickAndRead(ARGS, 'priorAuditedClosing');
    await settle();
    expect(reads.map((r) => [r.token, r.signal.aborted])).toEqual([
      ['t1', true],
      ['t2', false],
    ]);
    reads[0].finish();
    reads[1].finish();
    expect(await first).toBeNull();
    expect((await second)?.book.byteFingerprint).toBe('t2');
    expect(discarded).toEqual(['t1']);
  });

  it('drops a read once the screen is left, and a build overtaken by a selection change', async () => {
    const { service, discarded, reads } = slowService();
    const requests = new WorkbookRequests(service);
    const reading = requests.pickAndRead(ARGS, 'priorAuditedClosing');
    await settle();
    requests.leave();
    expect(reads[0].signal.aborted).toBe(true);
    reads[0].finish();
    expect(await reading).toBeNull();
    expect(discarded).toEqual(['t1']);

    const build = requests.startReview();
    requests.startReview();
    expect(requests.isLatestReview(build)).toBe(false);
  });

  it('discards the token of a read that failed', async () => {
    const { service, discarded } = slowService();
    service.read = async () => {
      throw new Error('The workbook could not be opened.');
    };
    await expect(new WorkbookRequests(service).pickAndRead(ARGS, 'priorAuditedClosing')).rejects.toThrow('The workbook could not be opened.');
    expect(discarded).toEqual(['t1']);
  });
});
