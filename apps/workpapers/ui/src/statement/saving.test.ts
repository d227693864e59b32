import { describe, expect, it } from 'vitest';
import { emptyPaper } from '../paper/paperFixture.test-support';
import type { Paper } from '../paper/records';
import { clientSwitch, adoptionFailedText } from './clientSwitch';
import { PaperSaveQueue, type SaveState } from './saving';

const flush = () => new Promise((r) => setTimeout(r, 0));

/** A save_paper the test answers one call at a time; the store's revision rises by one per stored save. */
function manualStore(startRevision = 0) {
  const sent: Paper[] = [];
  const waiting: { finish: (ok: boolean) => void }[] = [];
  let disk = startRevision;
  const send = (paper: Paper) =>
    new Promise<Paper>((resolve, reject) => {
      sent.push(paper);
      waiting.push({
        finish: (ok) => {
          if (!ok) return reject({ code: 'ENGAGEMENT_WRITE_FAILED', message: 'The engagement could not be saved.' });
          disk += 1;
          resolve({ ...paper, revision: disk });
        },
      });
    });
  return { sent, send, finish: (ok = true) => waiting.shift()!.finish(ok) };
}

function watched(store: ReturnType<typeof manualStore>) {
  const seen = { saved: [] as { paper: Paper; latest: boolean }[], errors: [] as string[], states: [] as SaveState[] };
  const queue = new PaperSaveQueue(store.send, {
    saved: (paper, latest) => seen.saved.push({ paper, latest }),
    error: (m) => seen.errors.push(m),
    state: (s) => seen.states.push(s),
  });
  return { queue, seen };
}

const change = (n: number, revision = 5): Paper => emptyPaper({ conclusion: `change ${n}`, revision });

describe('the page save queue', () => {
  it('folds three quick changes during a save into one more save with the third change and the first answer\'s revision', async () => {
    const store = manualStore(5);
    const { queue, seen } = watched(store);
    queue.persist(change(1));
    await flush();
    for (const n of [2, 3, 4]) queue.persist(change(n));
    store.finish();
    await flush();
    expect(store.sent.map((p) => [p.conclusion, p.revision])).toEqual([
      ['change 1', 5],
      ['change 4', 6],
    ]);
    store.finish();
    expect(await queue.idle()).toBe(true);
    expect(seen.saved.map((s) => [s.paper.revision, s.latest])).toEqual([
      [6, false],
      [7, true],
    ]);
    expect(seen.states.at(-1)).toBe('saved');
  });

  it('keeps a failed change unsent: idle answers false until a later change stores it with the last answered revision', async () => {
    const store = manualStore(2);
    const { queue, seen } = watched(store);
    queue.persist(change(1, 2));
    await flush();
    store.finish();
    await flush();
    queue.persist(change(2, 2));
    await flush();
    store.finish(false);
    expect(await queue.idle()).toBe(false);
    expect(seen.errors).toEqual(['The engagement could not be saved.']);
    expect(seen.states.at(-1)).toBe('failed');
    queue.persist(change(3, 2));
    await flush();
    expect(store.sent.at(-1)!.revision).toBe(3);
    store.finish();
    expect(await queue.idle()).toBe(true);
  });

  it('says "The paper could not be saved." for a failure without a message, and reports nothing once disposed', async () => {
    const quiet = new PaperSaveQueue(() => Promise.reject(new Error('')), {
      saved: () => undefined,
      error: (m) => errors.push(m),
      state: () => undefined,
    });
    const errors: string[] = [];
    quiet.persist(change(1));
    await quiet.idle();
    expect(errors).toEqual(['The paper could not be saved.']);

    const store = manualStore();
    const { queue, seen } = watched(store);
    queue.persist(change(1));
    await flush();
    queue.dispose();
    store.finish();
    await flush();
    queue.persist(change(2));
    expect(seen.saved).toEqual([]);
    expect(seen.states).toEqual(['saving']);
    expect(store.sent).toHaveLength(1);
    // A disposed queue can still be waited on.
    expect(await queue.idle()).toBe(true);
  });
});

describe('switching the window to the moved client', () => {
  function steps(leaving: string | null, adopt: () => Promise<unknown>) {
    const seen = { problems: [] as string[], reloads: 0, adopted: [] as string[], switching: [] as boolean[] };
    const switcher = clientSwitch<string>({
      leaving: async () => leaving,
      adopt: async (client) => {
        seen.adopted.push(client);
        return adopt();
      },
      reload: () => (seen.reloads += 1),
      onProblem: (m) => seen.problems.push(m),
      onSwitching: (now) => seen.switching.push(now),
    });
    return { switcher, seen };
  }

  it('refuses over an amount edit or unsaved changes, says when adoption failed, and reloads after it', async () => {
    const cases = [
      {
        leaving: 'Finish or undo the amount edit, and correct any remaining saved amounts, before changing client.',
        adopt: async () => null,
        problems: ['Finish or undo the amount edit, and correct any remaining saved amounts, before changing client.'],
        reloads: 0,
        adopted: [],
      },
      {
        leaving: 'This paper has unsaved changes. Retry saving before changing client.',
        adopt: async () => null,
        problems: ['This paper has unsaved changes. Retry saving before changing client.'],
        reloads: 0,
        adopted: [],
      },
      { leaving: null, adopt: async () => Promise.reject({ code: 'X', message: 'inner' }), problems: [adoptionFailedText], reloads: 0, adopted: ['B'] },
      { leaving: null, adopt: async () => null, problems: [], reloads: 1, adopted: ['B'] },
    ];
    for (const c of cases) {
      const { switcher, seen } = steps(c.leaving, c.adopt);
      await switcher.request('B');
      expect({ problems: seen.problems, reloads: seen.reloads, adopted: seen.adopted }).toEqual({
        problems: c.problems,
        reloads: c.reloads,
        adopted: c.adopted,
      });
    }
  });

  it('ignores a second request while one runs', async () => {
    let answer: () => void = () => undefined;
    const { switcher, seen } = steps(null, () => new Promise<void>((r) => (answer = r)));
    const first = switcher.request('B');
    await flush();
    expect(await switcher.request('C')).toBe(false);
    answer();
    expect(await first).toBe(true);
    expect(seen.adopted).toEqual(['B']);
  });
});
