import { describe, expect, it } from 'vitest';
import type { Engagement } from '../records';
import { blankClient, type ClientDraft } from '../app/texts';
import type { PickerHandoff } from '../app/clientTypes';
import { ClientStageActions, clientCheck, clientTexts, type ClientProblem, type ClientStageHooks } from './client';
import {
  MaterialityActions,
  checkFigures,
  engagementRecord,
  enterFigure,
  materialityDraftFromEngagement,
  materialityDraftFromHandoff,
  materialityTexts,
  nudgePercent,
  typeFigure,
  type MaterialityProblem,
} from './materiality';
import { parseTypedDate } from '../fields/fields';
import { paperFromHandoff } from '../app/handoff';
import { newPaper } from './paper';

const acme: ClientDraft = { ...blankClient, clientName: '  Acme  ', yearEnd: '2025-02-28' };
const preparer = { initials: 'AB', fullName: 'Anna Botha' };
const saved: Engagement = {
  clientName: 'Acme',
  yearEnd: '2025-02-28',
  framework: 'ifrs',
  accountingSystem: 'sage',
  materiality: { overall: '500000', performance: '400000', clearlyTrivial: '15000', workingPaperRef: '10.61' },
  preparer,
  preparedOn: '2025-03-02',
  revision: 4,
};

/** A reply the test answers by hand. */
function later<T>() {
  let ok!: (v: T) => void;
  let fail!: (e: unknown) => void;
  const promise = new Promise<T>((a, b) => ((ok = a), (fail = b)));
  return { promise, ok, fail };
}
const settle = () => new Promise((r) => setTimeout(r, 0));

function clientScreen(api: Partial<ClientStageHooks['api']> = {}) {
  const seen = { problem: null as ClientProblem | null, app: 'untouched' as string | null, opened: [] as Engagement[], handoffs: [] as PickerHandoff[], continued: 0 };
  const actions = new ClientStageActions({
    api: {
      openEngagementByClient: async () => saved,
      pickPickerFile: async () => '/picked/sample.json',
      adoptJournalPickerFolder: async () => ({ clientName: 'Acme' }) as PickerHandoff,
      ...api,
    },
    setProblem: (p) => (seen.problem = p),
    onChange: () => {},
    onContinue: () => (seen.continued += 1),
    onOpened: (e) => seen.opened.push(e),
    onPickerHandoff: (h) => seen.handoffs.push(h),
    onProblem: (t) => (seen.app = t),
  });
  return { actions, seen };
}

describe('client stage', () => {
  it.each([
    ['continue', { clientName: '   ', yearEnd: '2025-02-28' }, { field: 'clientName', text: 'Please enter the client name.' }],
    ['continue', { clientName: 'Acme', yearEnd: '' }, { field: 'yearEnd', text: 'Please enter the year end.' }],
    ['continue', { clientName: '', yearEnd: '' }, { field: 'clientName', text: 'Please enter the client name.' }],
    ['open', { clientName: '', yearEnd: '2025-02-28' }, { field: 'clientName', text: 'Please enter the client name to open its paper.' }],
    ['open', { clientName: 'Acme', yearEnd: '' }, { field: 'yearEnd', text: 'Please enter the year end to open its paper.' }],
    ['open', { clientName: 'Acme', yearEnd: '2025-03-15' }, null],
  ] as const)('%s with %o gives %o', (purpose, fields, problem) => {
    expect(clientCheck({ ...blankClient, ...fields }, purpose)).toEqual(problem);
  });

  it('a field problem stays while typing and clears at the next press', async () => {
    const { actions, seen } = clientScreen();
    actions.continueWith({ ...blankClient, yearEnd: '2025-02-28' });
    expect(seen.problem?.text).toBe(clientTexts.nameToContinue);
    actions.change(blankClient, { ...blankClient, clientName: 'A' });
    expect(seen.problem?.text).toBe(clientTexts.nameToContinue);
    actions.continueWith(acme);
    expect(seen).toMatchObject({ problem: null, app: null, continued: 1 });
  });

  it('2025-03-15 is a year end without any question', () => {
    expect(parseTypedDate('15/03/2025')).toEqual({ iso: '2025-03-15', problem: null });
    const { actions, seen } = clientScreen();
    actions.continueWith({ ...acme, yearEnd: '2025-03-15' });
    expect(seen.continued).toBe(1);
  });

  it('opens an existing engagement with the trimmed name, and shows a failure', async () => {
    const asked: string[][] = [];
    const { actions, seen } = clientScreen({
      openEngagementByClient: async (n: string, y: string) => (asked.push([n, y]), saved),
    });
    await actions.openExisting(acme);
    expect(asked).toEqual([['Acme', '2025-02-28']]);
    expect(seen.opened).toEqual([saved]);

    for (const [failure, text] of [
      [{ code: 'ENGAGEMENT_NOT_FOUND', message: 'No engagement was found.' }, 'No engagement was found.'],
      [new Error('x'), 'That paper could not be opened.'],
    ] as const) {
      const failing = clientScreen({ openEngagementByClient: async () => Promise.reject(failure) });
      await failing.actions.openExisting(acme);
      expect(failing.seen.problem).toEqual({ field: null, text });
    }
  });

  it('drops a reply overtaken by a second open, by editing the name or by leaving', async () => {
    for (const overtake of ['open again', 'edit name', 'edit year end', 'leave'] as const) {
      const replies = [later<Engagement>(), later<Engagement>()];
      let call = 0;
      const { actions, seen } = clientScreen({ openEngagementByClient: () => replies[call++]!.promise });
      const first = actions.openExisting(acme);
      if (overtake === 'open again') void actions.openExisting(acme);
      if (overtake === 'edit name') actions.change(acme, { ...acme, clientName: 'Acme Ltd' });
      if (overtake === 'edit year end') actions.change(acme, { ...acme, yearEnd: '2025-03-31' });
      if (overtake === 'leave') actions.leave();
      replies[0]!.ok({ ...saved, revision: 1 });
      await first;
      expect(seen.opened, overtake).toEqual([]);
      if (overtake === 'open again') {
        replies[1]!.ok(saved);
        await settle();
        expect(seen.opened).toEqual([saved]);
      }
    }
  });

  it('a framework choice does not drop a reply on its way', async () => {
    const reply = later<Engagement>();
    const { actions, seen } = clientScreen({ openEngagementByClient: () => reply.promise });
    const open = actions.openExisting(acme);
    actions.change(acme, { ...acme, framework: 'ifrs' });
    reply.ok(saved);
    await open;
    expect(seen.opened).toEqual([saved]);
  });

  it('takes the picker hand-off: cancelled, adopted, failed, and a late dialog dropped', async () => {
    const cancelled = clientScreen({ pickPickerFile: async () => null, adoptJournalPickerFolder: async () => { throw new Error('not called'); } });
    await cancelled.actions.takePickerSample();
    expect(cancelled.seen).toMatchObject({ problem: null, app: 'untouched', handoffs: [] });

    const taken = clientScreen();
    await taken.actions.takePickerSample();
    expect(taken.seen).toMatchObject({ app: null, handoffs: [{ clientName: 'Acme' }] });

    for (const [failure, text] of [
      [{ code: 'PICKER_CLIENT_MISMATCH', message: 'That sample was made for Beta.' }, 'That sample was made for Beta.'],
      ['odd', 'That Journal Picker file could not be opened.'],
    ] as const) {
      const failing = clientScreen({ adoptJournalPickerFolder: () => Promise.reject(failure) });
      await failing.actions.takePickerSample();
      expect(failing.seen.problem).toEqual({ field: null, text });
    }

    const dialog = later<string | null>();
    const late = clientScreen({ pickPickerFile: () => dialog.promise });
    const pending = late.actions.takePickerSample();
    late.actions.change(acme, { ...acme, clientName: 'Other' });
    dialog.ok('/picked/sample.json');
    await pending;
    expect(late.seen.handoffs).toEqual([]);
  });
});

describe('materiality drafts', () => {
  it('are made from nothing, an engagement and a hand-off', () => {
    expect(materialityDraftFromEngagement(null)).toEqual({
      overall: '',
      performance: '',
      clearlyTrivial: '',
      performancePercent: 80,
      trivialPercent: 3,
      followsPolicy: { performance: true, clearlyTrivial: true },
      workingPaperRef: '<10.60>',
    });
    expect(materialityDraftFromEngagement(saved)).toEqual({
      overall: 'R 500 000',
      performance: 'R 400 000',
      clearlyTrivial: 'R 15 000',
      performancePercent: 80,
      trivialPercent: 3,
      followsPolicy: { performance: false, clearlyTrivial: false },
      workingPaperRef: '10.61',
    });
    expect(materialityDraftFromHandoff('12500.50')).toMatchObject({
      overall: '',
      performance: 'R 12 500.50',
      clearlyTrivial: '',
      followsPolicy: { performance: false, clearlyTrivial: true },
      workingPaperRef: '<10.60>',
    });
  });

  it('follow the policy until a figure is typed', () => {
    let d = typeFigure(materialityDraftFromEngagement(null), 'overall', '1000000');
    expect([d.performance, d.clearlyTrivial]).toEqual(['R 800 000', 'R 30 000']);
    d = nudgePercent(d, 'performance', 81);
    expect(d.performance).toBe('R 810 000');
    d = typeFigure(d, 'performance', '700000');
    d = typeFigure(d, 'overall', '2000000');
    expect([d.performance, d.clearlyTrivial, d.followsPolicy.performance]).toEqual(['700000', 'R 60 000', false]);
    d = nudgePercent(d, 'performance', 90);
    expect(d.performance).toBe('700000');
    // Cut toward zero to whole cents: 3 % of 333.33 is 9.9999.
    expect(typeFigure(materialityDraftFromEngagement(null), 'overall', '333.33').clearlyTrivial).toBe('R 9.99');
    // An unreadable overall leaves the followed figures as they were.
    expect(typeFigure(d, 'overall', '12a').clearlyTrivial).toBe('R 60 000');
  });

  it("a hand-off's performance stays the user's figure while clearly trivial follows", () => {
    const d = typeFigure(materialityDraftFromHandoff('750000'), 'overall', '1000000');
    expect([d.performance, d.clearlyTrivial]).toEqual(['R 750 000', 'R 30 000']);
  });

  it('Enter rewrites a readable figure in rand form and keeps its flag', () => {
    const d = enterFigure(typeFigure(materialityDraftFromEngagement(null), 'overall', '1234567.5'), 'overall');
    expect(d.overall).toBe('R 1 234 567.5');
    const p = enterFigure({ ...d, performance: '900000' }, 'performance');
    expect([p.performance, p.followsPolicy.performance]).toEqual(['R 900 000', true]);
    expect(enterFigure({ ...d, clearlyTrivial: 'abc' }, 'clearlyTrivial').clearlyTrivial).toBe('abc');
  });

  const figures = (overall: string, performance: string, clearlyTrivial: string) => ({
    ...materialityDraftFromEngagement(null),
    overall,
    performance,
    clearlyTrivial,
  });

  it.each([
    ['save', figures('1000', '1000', '30'), { overall: '1000', performance: '1000', clearlyTrivial: '30' }],
    ['save', figures('R 1 000', '800', '800'), { field: 'clearlyTrivial', text: materialityTexts.trivialNotBelow }],
    ['save', figures('1000', '1000.01', '30'), { field: 'performance', text: materialityTexts.performanceAbove }],
    ['save', figures('0', '0', '0'), { field: 'overall', text: materialityTexts.overallNothing }],
    ['save', figures('', '1', '1'), { field: 'overall', text: 'Please enter an amount.' }],
    ['save', figures('100', '-5', '1'), { field: 'performance', text: 'An amount cannot be negative.' }],
    ['continue', figures('100', '800', '800'), { overall: '100', performance: '800', clearlyTrivial: '800' }],
    ['continue', figures('0.00', '1', '1'), { field: 'overall', text: materialityTexts.overallNothing }],
  ] as const)('%s of %o', (purpose, draft, result) => {
    expect(checkFigures(draft, purpose)).toEqual(result);
  });
});

describe('saving the engagement', () => {
  const at = new Date(2025, 2, 7, 23, 30);
  const draft = { ...materialityDraftFromEngagement(null), overall: 'R 1 000 000', performance: 'R 800 000', clearlyTrivial: 'R 30 000', workingPaperRef: ' <10.60> ' };

  function screen(api: { createEngagement?: (e: Engagement) => Promise<Engagement>; saveEngagement?: (e: Engagement) => Promise<Engagement> }) {
    const seen = { problem: null as MaterialityProblem | null, saving: [] as boolean[], line: null as string | null, saved: [] as Engagement[], app: 'untouched' as string | null };
    const actions = new MaterialityActions({
      api: { createEngagement: async (e) => e, saveEngagement: async (e) => e, ...api },
      setProblem: (p) => (seen.problem = p),
      setSaving: (s) => seen.saving.push(s),
      setSavedLine: (l) => (seen.line = l),
      onSaved: (e) => seen.saved.push(e),
      onContinue: () => {},
      onProblem: (t) => (seen.app = t),
    });
    return { actions, seen };
  }

  it('a new engagement is created at revision 1 with today and plain figures', async () => {
    const sent: Engagement[] = [];
    const { actions, seen } = screen({ createEngagement: async (e) => (sent.push(e), { ...e, revision: 1 }) });
    await actions.save({ client: acme, preparer, existing: null, draft, at });
    expect(sent).toEqual([
      {
        clientName: 'Acme',
        yearEnd: '2025-02-28',
        framework: 'ifrsForSmes',
        accountingSystem: 'businessCentral',
        materiality: { overall: '1000000', performance: '800000', clearlyTrivial: '30000', workingPaperRef: ' <10.60> ' },
        preparer,
        preparedOn: '2025-03-07',
        revision: 1,
      },
    ]);
    expect(Object.keys(sent[0]!)).toEqual(['clientName', 'yearEnd', 'framework', 'accountingSystem', 'materiality', 'preparer', 'preparedOn', 'revision']);
    expect(seen).toMatchObject({ line: 'This paper has been saved.', app: null, saving: [true, false] });
    expect(seen.saved).toHaveLength(1);
  });

  it('an opened engagement is saved with its own revision; a second press while saving is ignored', async () => {
    const reply = later<Engagement>();
    const sent: Engagement[] = [];
    const { actions, seen } = screen({ saveEngagement: (e) => (sent.push(e), reply.promise) });
    const first = actions.save({ client: acme, preparer, existing: saved, draft, at });
    await actions.save({ client: acme, preparer, existing: saved, draft, at });
    reply.ok({ ...saved, revision: 5 });
    await first;
    expect(sent.map((e) => e.revision)).toEqual([4]);
    expect(seen.saved.map((e) => e.revision)).toEqual([5]);
  });

  it('a refused figure sends nothing; a failed save keeps the draft and says why', async () => {
    const { actions, seen } = screen({ createEngagement: () => Promise.reject(new Error('boom')) });
    await actions.save({ client: acme, preparer, existing: null, draft: { ...draft, clearlyTrivial: '800000' }, at });
    expect(seen).toMatchObject({ problem: { field: 'clearlyTrivial' }, saving: [] });
    await actions.save({ client: acme, preparer, existing: null, draft, at });
    expect(seen).toMatchObject({ problem: { field: null, text: 'This paper could not be saved.' }, saved: [], app: 'untouched' });
  });

  it('the record leaves out a year-end confirmation', () => {
    const e = engagementRecord(acme, { overall: '1', performance: '1', clearlyTrivial: '0' }, '', preparer, null, at);
    expect('yearEndConfirmation' in e).toBe(false);
  });
});

describe('the journal-picker hand-off on a paper', () => {
  const journals = {
    buckets: [{ bucket: 'Year end', journals: [{ id: 'j1', documentNo: 'GJ001', postingDate: '2025-02-28', userId: 'ANNA', lines: [], balanced: true, ticks: [], comment: '' }] }],
    sourceFileName: 'sample.json',
    importedAt: '2025-03-01T10:00:00Z',
    routineCount: 0,
  };
  const handoff = (over: Partial<PickerHandoff> = {}): PickerHandoff => ({
    clientName: 'Acme',
    yearEnd: '2025-02-28',
    performanceMateriality: '750000',
    routineKeywords: ['Accruals'],
    journals,
    papersRoot: {} as PickerHandoff['papersRoot'],
    engagementDir: '/papers/engagements/acme-2025-02-28',
    existingEngagement: null,
    receipt: { sample: null, journals: { fileName: 'journal-sample.v1.json', rows: 1 }, trialBalance: null, takenAt: '2025-03-01' },
    ...over,
  });

  it('brings the sample into a new paper with its note and routine keywords', () => {
    const { paper, adoption } = paperFromHandoff(newPaper(new Date(2025, 2, 1)), handoff());
    expect(paper.journals).toBe(journals);
    expect(paper.system.routineTypes).toEqual(['Accruals']);
    expect(adoption).toEqual({ sample: null, journals: { fileName: 'journal-sample.v1.json', rows: 1 }, trialBalance: null, takenAt: '2025-03-01' });
  });

  it('keeps journals already in the paper and the routine types when no keyword came', () => {
    const base = { ...newPaper(new Date(2025, 2, 1)), journals: { ...journals, sourceFileName: 'earlier.json' } };
    const { paper, adoption } = paperFromHandoff(base, handoff({ routineKeywords: [], receipt: undefined }));
    expect(paper.journals?.sourceFileName).toBe('earlier.json');
    expect(paper.system.routineTypes).toEqual(base.system.routineTypes);
    expect(adoption).toBeNull();
  });

  it('has no note when the receipt took no journals', () => {
    const { adoption } = paperFromHandoff(newPaper(new Date()), handoff({ receipt: undefined }));
    expect(adoption).toBeNull();
  });
});
