import { describe, expect, it } from 'vitest';
import { SaveQueue, type SaveOutcome } from './saveQueue';

const flush = () => new Promise((r) => setTimeout(r, 0));

/** A save whose calls the test finishes one by one. */
function manualSave() {
  const calls: Array<{ value: string; finish: (ok: boolean) => void }> = [];
  let active = 0;
  let mostActive = 0;
  const save = (value: string) =>
    new Promise<void>((resolve, reject) => {
      active += 1;
      mostActive = Math.max(mostActive, active);
      calls.push({
        value,
        finish: (ok) => {
          active -= 1;
          if (ok) resolve();
          else reject({ code: 'WRITE_FAILED', message: 'No.' });
        },
      });
    });
  return { calls, save, mostActive: () => mostActive };
}

describe('save queue', () => {
  it('runs one save at a time and writes only the newest of the values offered meanwhile', async () => {
    const cases: Array<{ label: string; offers: string[][]; written: string[] }> = [
      { label: 'one offer', offers: [['a']], written: ['a'] },
      { label: 'offers while saving collapse to the last', offers: [['a', 'b', 'c', 'd']], written: ['a', 'd'] },
      { label: 'offers between saves each run', offers: [['a'], ['b'], ['c']], written: ['a', 'b', 'c'] },
      { label: 'mixed', offers: [['a', 'b'], ['c', 'd', 'e']], written: ['a', 'b', 'c', 'e'] },
    ];
    for (const c of cases) {
      const m = manualSave();
      const queue = new SaveQueue(m.save);
      let finished = 0;
      for (const burst of c.offers) {
        for (const value of burst) queue.offer(value);
        // Finish each save as it starts until the queue is idle.
        while (queue.busy) {
          await flush();
          const next = m.calls[finished];
          if (next) {
            finished += 1;
            next.finish(true);
          }
        }
      }
      expect(m.calls.map((call) => call.value), c.label).toEqual(c.written);
      expect(m.mostActive(), c.label).toBe(1);
    }
  });

  it('reports each outcome and remembers whether the last save failed', async () => {
    const m = manualSave();
    const outcomes: SaveOutcome[] = [];
    const queue = new SaveQueue(m.save, (o) => outcomes.push(o));
    queue.offer('a');
    queue.offer('b');
    await flush();
    m.calls[0]!.finish(false);
    await flush();
    expect(queue.lastFailed).toBe(true);
    expect(outcomes).toEqual([{ ok: false, error: { code: 'WRITE_FAILED', message: 'No.' } }]);
    // The newer value is still written after a failure, and its success clears the failure.
    m.calls[1]!.finish(true);
    await queue.settled();
    expect(m.calls.map((c) => c.value)).toEqual(['a', 'b']);
    expect(queue.lastFailed).toBe(false);
    expect(outcomes.map((o) => o.ok)).toEqual([false, true]);
  });

  it('settles only after the value offered during the running save is written', async () => {
    const m = manualSave();
    const queue = new SaveQueue(m.save);
    queue.offer('a');
    let settled = false;
    void queue.settled().then(() => {
      settled = true;
    });
    queue.offer('b');
    m.calls[0]!.finish(true);
    await flush();
    expect(settled).toBe(false);
    m.calls[1]!.finish(false);
    await flush();
    expect(settled).toBe(true);
    expect(queue.lastFailed).toBe(true);
  });

  it('goes on after a save that throws at once', async () => {
    let n = 0;
    const written: string[] = [];
    const queue = new SaveQueue<string>((v) => {
      n += 1;
      if (n === 1) throw new Error('sync');
      written.push(v);
      return Promise.resolve();
    });
    queue.offer('a');
    await queue.settled();
    expect(queue.lastFailed).toBe(true);
    queue.offer('b');
    await queue.settled();
    expect(written).toEqual(['b']);
    expect(queue.lastFailed).toBe(false);
  });
});
