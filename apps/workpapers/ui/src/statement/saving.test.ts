import { describe, expect, it } from 'vitest';
import { statementKindTable } from '../paper/kinds';
import { emptyPaper, line } from '../paper/paperFixture.test-support';
import { freshPpeWork } from '../paper/ppe';
import type { Paper } from '../paper/records';
import { exportStatementWorkbook, exportTexts } from '../paper/workbook/exportStatementWorkbook';
import { clientSwitch, adoptionFailedText } from './clientSwitch';
import { pageSaveStep, PaperSaveQueue, type SaveState } from './saving';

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
  let answered = 0;
  return {
    sent,
    send,
    finish: (ok = true) => {
      answered += 1;
      waiting.shift()!.finish(ok);
    },
    answered: () => answered,
  };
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

describe('the export after a failed save', () => {
  it('refuses while the failed change is unsent, and exports once a later save stores it', async () => {
    const store = manualStore(1);
    const { queue } = watched(store);
    const exported: unknown[][] = [];
    // The window's export: it waits for the queue, then asks whether every change is stored.
    const exportNow = async (paper: Paper) => {
      const caughtUp = await queue.idle();
      return exportStatementWorkbook({
        paper,
        engagement: { clientName: 'Acme', yearEnd: '2025-02-28' },
        kind: statementKindTable.revenue,
        api: {
          exportWorkingPaper: async (...args: unknown[]) => {
            exported.push(args);
            return '/out/Acme.xlsx';
          },
        },
        hasPendingAmountEdit: () => false,
        saveQueueCaughtUp: () => caughtUp,
        now: () => new Date(2025, 2, 1, 9, 5),
      });
    };

    queue.persist(change(1, 1));
    await flush();
    store.finish(false);
    expect(await exportNow(change(1, 1))).toEqual({ kind: 'refused', message: exportTexts.retrySave });
    // Waiting again changes nothing: the change is still unsent.
    expect(await exportNow(change(1, 1))).toEqual({ kind: 'refused', message: 'Retry saving this paper before exporting.' });
    expect(exported).toEqual([]);

    // "Retry save" hands the same paper over again; once stored the export goes ahead.
    queue.persist(change(1, 1));
    await flush();
    expect(store.sent.map((p) => [p.conclusion, p.revision])).toEqual([
      ['change 1', 1],
      ['change 1', 1],
    ]);
    store.finish();
    expect(await exportNow(change(1, 2))).toMatchObject({ kind: 'saved', path: '/out/Acme.xlsx' });
    expect(exported).toHaveLength(1);
  });
});

describe('the page save step', () => {
  const refusal = 'Correct the remaining saved amounts before saving. Your changes stay on this page.';
  const badDifference = (n: number) => emptyPaper({ conclusion: `change ${n}`, revision: 4, credits: [line('c1', { difference: '12,5' })] });
  const goodDifference = (n: number) => emptyPaper({ conclusion: `change ${n}`, revision: 4, credits: [line('c1', { difference: '12.5' })] });
  const incompletePpe = (n: number) => emptyPaper({ conclusion: `change ${n}`, revision: 4, ppe: { ...freshPpeWork(), ldgCarryingAmount: '1 000' } });
  const completePpe = (n: number) => emptyPaper({ conclusion: `change ${n}`, revision: 4, ppe: { ...freshPpeWork(), ldgCarryingAmount: '1000' } });

  it('never sends invalid saved amounts, and the change after correcting them carries the last answered revision', async () => {
    // Each paper carries the revision the page opened with (4); the store answers 5, 6, ...
    const cases: { name: string; changes: ((n: number) => Paper)[]; refused: (string | null)[]; sent: [string, number][] }[] = [
      {
        name: 'an invalid sample difference, then corrected',
        changes: [goodDifference, badDifference, badDifference, goodDifference],
        refused: [null, refusal, refusal, null],
        sent: [
          ['change 1', 4],
          ['change 4', 5],
        ],
      },
      {
        name: 'an incomplete PPE amount, then completed',
        changes: [completePpe, incompletePpe, completePpe, completePpe],
        refused: [null, refusal, null, null],
        sent: [
          ['change 1', 4],
          ['change 3', 5],
          ['change 4', 6],
        ],
      },
      {
        name: 'invalid from the first change',
        changes: [badDifference, goodDifference],
        refused: [refusal, null],
        sent: [['change 2', 4]],
      },
    ];
    for (const c of cases) {
      const store = manualStore(4);
      const { queue } = watched(store);
      const refused: (string | null)[] = [];
      for (const [i, make] of c.changes.entries()) {
        refused.push(pageSaveStep(make(i + 1), queue));
        // Each save is answered before the next change, so every sent change shows.
        await flush();
        if (store.sent.length > store.answered()) store.finish();
        await flush();
      }
      expect(refused, c.name).toEqual(c.refused);
      expect(store.sent.map((p) => [p.conclusion, p.revision]), c.name).toEqual(c.sent);
      expect(await queue.idle(), c.name).toBe(true);
    }
  });

  it('sends nothing outside the program', () => {
    expect(pageSaveStep(goodDifference(1), null)).toBeNull();
    expect(pageSaveStep(badDifference(1), null)).toBe(refusal);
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
