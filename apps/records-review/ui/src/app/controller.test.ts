import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Paper, PaperBackupSummary } from '../records';
import { queuedSave, SaveTracker, type SaveStatus } from './saveTracker';
import {
  adoptionNote,
  backupDocument,
  backupFileName,
  blankClient,
  changeGuardRefusal,
  greeting,
  lockedReasons,
  navigableStages,
  refreshEachMinute,
  saveDescription,
  untilNextMinute,
  type NavigationFacts,
} from './texts';

const paper = (revision = 0): Paper => ({
  reference: '10.70',
  title: 'Records review',
  auditRisk: '',
  assertions: '',
  performedOn: '2025-03-01',
  system: {
    listingStatus: 'obtained',
    posters: [],
    discussedWith: '',
    discussedCapacity: '',
    routineTypes: [],
    documentedPolicy: false,
    narrativeOverride: '',
  },
  procedures: [],
  journals: null,
  revision,
});

/** A save the test answers by hand, recording what was sent. */
function manualStore() {
  const sent: number[] = [];
  const answers: Array<{ ok: (p: Paper) => void; fail: (e: unknown) => void; paper: Paper }> = [];
  const save = (_c: string, _y: string, p: Paper) =>
    new Promise<Paper>((ok, fail) => {
      sent.push(p.revision);
      answers.push({ ok, fail, paper: p });
    });
  return { sent, answers, save };
}

const tick = () => new Promise((r) => setTimeout(r, 0));

function windowOf(tracker: SaveTracker) {
  const shown = { status: 'saved' as SaveStatus, revision: null as number | null, current: tracker };
  const hooks = {
    isCurrent: (t: SaveTracker) => t === shown.current,
    setStatus: (s: SaveStatus) => (shown.status = s),
    setRevision: (r: number) => (shown.revision = r),
  };
  return { shown, hooks };
}

describe('queued saves', () => {
  it('sends the second save only after the first, with the revision the first returned', async () => {
    const tracker = new SaveTracker();
    const store = manualStore();
    const { shown, hooks } = windowOf(tracker);
    const save = queuedSave(tracker, store.save, hooks);
    const first = save('Acme', '2025-02-28', paper(4));
    const second = save('Acme', '2025-02-28', paper(4));
    await tick();
    expect(store.sent).toEqual([4]);
    expect(tracker.pending).toBe(2);
    store.answers[0]!.ok(paper(5));
    await first;
    await tick();
    expect(store.sent).toEqual([4, 5]);
    store.answers[1]!.ok(paper(6));
    expect((await second).revision).toBe(6);
    await tracker.chain;
    expect(tracker).toMatchObject({ revision: 6, pending: 0, dirty: false });
    expect(shown).toMatchObject({ status: 'saved', revision: 6 });
  });

  it('an edit during a save shows Saving…, then Unsaved changes', async () => {
    const tracker = new SaveTracker();
    const store = manualStore();
    const { shown, hooks } = windowOf(tracker);
    const done = queuedSave(tracker, store.save, hooks)('Acme', '2025-02-28', paper());
    expect(shown.status).toBe('saving');
    tracker.edits += 1; // the window's edit while the save runs
    tracker.dirty = true;
    await tick();
    store.answers[0]!.ok(paper(1));
    await done;
    expect(shown.status).toBe('unsaved');
    expect(tracker.dirty).toBe(true);
  });

  it('a failed save keeps the edits and the revision, and the next save still runs', async () => {
    const tracker = new SaveTracker();
    tracker.revision = 3;
    const store = manualStore();
    const { shown, hooks } = windowOf(tracker);
    const save = queuedSave(tracker, store.save, hooks);
    const failing = save('Acme', '2025-02-28', paper());
    const next = save('Acme', '2025-02-28', paper());
    await tick();
    const conflict = { code: 'ENGAGEMENT_REVISION_CONFLICT', message: 'changed' };
    store.answers[0]!.fail(conflict);
    await expect(failing).rejects.toBe(conflict);
    expect(shown.status).toBe('failed');
    expect(tracker.dirty).toBe(true);
    expect(tracker.holdsWork()).toBe(true);
    expect(changeGuardRefusal(tracker)).toBe(
      'Save this paper before changing client, or use Start over to back up the draft.',
    );
    await tick();
    expect(store.sent).toEqual([3, 3]);
    store.answers[1]!.fail(conflict);
    await expect(next).rejects.toBe(conflict);
    await tracker.chain;
    expect(tracker).toMatchObject({ revision: 3, pending: 0, dirty: true });
  });

  it('a result for a tracker that is no longer current changes nothing on the screen', async () => {
    const old = new SaveTracker();
    const store = manualStore();
    const { shown, hooks } = windowOf(old);
    const done = queuedSave(old, store.save, hooks)('Acme', '2025-02-28', paper());
    shown.current = new SaveTracker();
    shown.status = 'saved';
    await tick();
    store.answers[0]!.ok(paper(9));
    await done;
    expect(shown).toMatchObject({ status: 'saved', revision: null });
    expect(old.revision).toBe(9);
  });
});

describe('stage rail', () => {
  const facts = (over: Partial<NavigationFacts>): NavigationFacts => ({
    insideShell: true,
    preparerSet: true,
    engagementSet: false,
    clientNamed: false,
    engagementOnDisk: false,
    listingObtained: true,
    hasJournals: false,
    ...over,
  });

  it.each([
    [{ preparerSet: false }, ['preparer'], {}],
    [{}, ['preparer', 'client'], { journals: 'Save this paper first', ticks: 'Save this paper first', conclusion: 'Save this paper first' }],
    [{ insideShell: false, clientNamed: true }, ['preparer', 'client', 'materiality'], {}],
    [
      { engagementSet: true, engagementOnDisk: true },
      ['preparer', 'client', 'materiality', 'system', 'journals', 'ticks'],
      { conclusion: 'Needs an imported sample' },
    ],
    [
      { engagementSet: true, engagementOnDisk: true, hasJournals: true },
      ['preparer', 'client', 'materiality', 'system', 'journals', 'ticks', 'conclusion'],
      {},
    ],
    [{ engagementSet: true, engagementOnDisk: true, listingObtained: false }, ['preparer', 'client', 'materiality', 'system'], {}],
  ] as const)('%j', (over, open, reasons) => {
    expect(navigableStages(facts(over))).toEqual(open);
    expect(lockedReasons(facts(over))).toEqual(reasons);
  });
});

describe('adoption note', () => {
  const journals = (rows: number) => ({ sample: null, journals: { rows, fileName: 'sample.json' }, trialBalance: null });
  it.each([
    [journals(1), 'Picked up 1 journal from sample.json when this paper was opened.'],
    [{ ...journals(12), takenAt: '2025-03-01' }, 'Picked up 12 journals from sample.json when this paper was opened on 1 March 2025.'],
    [{ ...journals(2), takenAt: '2025-13-01' }, 'Picked up 2 journals from sample.json when this paper was opened.'],
    [{ ...journals(2), takenAt: 'nonsense' }, 'Picked up 2 journals from sample.json when this paper was opened.'],
    [
      { sample: { rows: 1, fileName: 'a.xlsx' }, journals: { rows: 3, fileName: 'b.json' }, trialBalance: { rows: 1, fileName: 'tb.xlsx' } },
      'Picked up 1 sample row from a.xlsx, 3 journals from b.json and 1 trial balance line from tb.xlsx when this paper was opened.',
    ],
    [
      { sample: { rows: 5, fileName: 'a.xlsx' }, journals: null, trialBalance: { rows: 7, fileName: 'tb.xlsx' } },
      'Picked up 5 sample rows from a.xlsx and 7 trial balance lines from tb.xlsx when this paper was opened.',
    ],
  ])('%j', (adoption, note) => {
    expect(adoptionNote(adoption)).toBe(note);
  });

  it('names a date and time in the local zone, and nothing without parts', () => {
    const note = adoptionNote({ ...journals(2), takenAt: '2025-03-01T14:05:00Z' });
    expect(note).toMatch(/^Picked up 2 journals from sample.json when this paper was opened on \d{1,2} (February|March) 2025 at \d{2}:\d{2} \S+\.$/);
    expect(adoptionNote({ sample: null, journals: null, trialBalance: null })).toBeNull();
  });
});

describe('greeting', () => {
  it.each([
    [4, 59, 'Hello'],
    [5, 0, 'Good morning'],
    [11, 59, 'Good morning'],
    [12, 0, 'Good afternoon'],
    [17, 0, 'Good evening'],
    [20, 59, 'Good evening'],
    [21, 0, 'Hello'],
  ])('%i:%i', (h, m, text) => {
    expect(greeting(new Date(2025, 2, 1, h, m))).toBe(text);
  });

  it('waits for the next minute boundary', () => {
    expect(untilNextMinute(new Date(2025, 2, 1, 4, 59, 59, 250))).toBe(750);
    expect(untilNextMinute(new Date(2025, 2, 1, 4, 59, 0, 0))).toBe(60000);
  });

  afterEach(() => {
    vi.useRealTimers();
  });

  it('changes the greeting at the minute boundary without any input', () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2025, 2, 1, 4, 59, 59, 250));
    const now = () => new Date();
    let shown = greeting(now());
    const stop = refreshEachMinute(now, () => (shown = greeting(now())));
    expect(shown).toBe('Hello');
    vi.advanceTimersByTime(749);
    expect(shown).toBe('Hello');
    vi.advanceTimersByTime(1);
    expect(shown).toBe('Good morning');
    // Set again after each refresh: the next one lands on the next boundary.
    vi.setSystemTime(new Date(2025, 2, 1, 11, 59, 30, 0));
    vi.advanceTimersByTime(60000);
    expect(shown).toBe('Good afternoon');
    stop();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('save description', () => {
  const backup = (over: Partial<PaperBackupSummary>): PaperBackupSummary => ({
    file: 'paper.json.bak',
    revision: 3,
    savedAt: '2025-03-01T14:05:09Z',
    journals: 12,
    answeredProcedures: 1,
    ...over,
  });
  it.each([
    [{}, 'Saved 01/03/2025 14:05 UTC, with 12 sampled journals and 1 answered procedure.'],
    [{ savedAt: null }, 'Saved at an unknown time, with 12 sampled journals and 1 answered procedure.'],
    [{ savedAt: '01/03/2025 14:05' }, 'Saved at an unknown time, with 12 sampled journals and 1 answered procedure.'],
    [{ journals: 1, answeredProcedures: 0 }, 'Saved 01/03/2025 14:05 UTC, with 1 sampled journal and 0 answered procedures.'],
  ])('%j', (over, text) => {
    expect(saveDescription(backup(over))).toBe(text);
  });
});

describe('backup document', () => {
  it.each([
    ['Acme Traders (Pty) Ltd', '2025-02-28', 'Acme-Traders-(Pty)-Ltd-2025-02-28.records-review.json'],
    ['a/b', '2025-02-28', 'a-b-2025-02-28.records-review.json'],
    ['  a:*?"<>|\\b  c ', '2025-02-28', 'a--------b-c-2025-02-28.records-review.json'],
    ['   ', '2025-02-28', 'working-paper-2025-02-28.records-review.json'],
    ['Acme', '', 'Acme-paper.records-review.json'],
  ])('names %j %j', (clientName, yearEnd, name) => {
    expect(backupFileName({ ...blankClient, clientName, yearEnd })).toBe(name);
  });

  it('holds the window as it stands, keys in order, savedAt in UTC with milliseconds', () => {
    const now = new Date(Date.UTC(2025, 2, 1, 14, 5, 9, 123));
    const text = backupDocument({ client: blankClient, materiality: null, engagement: null, paper: null }, now);
    expect(text).not.toContain('\n');
    const doc = JSON.parse(text);
    expect(Object.keys(doc)).toEqual(['kind', 'version', 'savedAt', 'client', 'materiality', 'engagement', 'paper']);
    expect(doc).toEqual({
      kind: 'ledvik.recordsReview.backup',
      version: 1,
      savedAt: '2025-03-01T14:05:09.123Z',
      client: { clientName: '', yearEnd: '', framework: 'ifrsForSmes', accountingSystem: 'businessCentral' },
      materiality: null,
      engagement: null,
      paper: null,
    });
    const client = { ...blankClient, clientName: ' Acme ', yearEnd: '2025-02-28' };
    const full = JSON.parse(backupDocument({ client, materiality: null, engagement: null, paper: paper(2) }, now));
    expect(full.client.clientName).toBe(' Acme ');
    expect(full.paper.revision).toBe(2);
  });
});
