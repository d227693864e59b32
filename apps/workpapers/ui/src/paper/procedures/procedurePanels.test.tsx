import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import type { Engagement } from '../engagement';
import { statementKindTable } from '../kinds';
import { emptyPaper, line, procedure } from '../paperFixture.test-support';
import {
  applyProcedurePlan,
  basisForEngagement,
  editionChoices,
  type ProcedureChangeLine,
  type ProcedurePlan,
} from '../procedureRules';
import type { InstallRecord, Paper, ProcedureBasis } from '../records';
import { basisToSend, FrameworkPanel, initialFormValues, withPeriodStart, type FrameworkFormValues } from './frameworkPanel';
import { LibraryPanel, type LibraryPreview, type ProcedureLibraryStatus } from './libraryPanel';
import type { PanelHost, ProcedurePanelCalls } from './panelCalls';
import { changeListView } from './procedureChanges';
import { LibraryPanelView } from './ProcedureLibraryPanel';
import { ProceduresPage } from './ProceduresPage';
import { FrameworkPanelView } from './ReportingFrameworkPanel';

const text = (html: string) =>
  html.replace(/<[^>]+>/g, ' ').replace(/&#x27;/g, "'").replace(/&quot;/g, '"').replace(/&amp;/g, '&').replace(/\s+/g, ' ').trim();
const settle = () => new Promise((r) => setTimeout(r, 0));

const builtIn: InstallRecord = {
  origin: 'builtIn', sha256: 'aa', title: 'Revenue occurrence work program', schemaVersion: 2, packageId: 'ledvik-revenue', packageVersion: '2026.9.2', installedOn: '',
};
const firm: InstallRecord = {
  origin: 'file', sha256: 'bb', title: 'Firm revenue', schemaVersion: 2, packageId: 'firm-revenue', packageVersion: '2026.9.1', declaredPublisher: 'A firm', declaredStatus: 'local', fileName: 'firm.json', installedOn: '2026-10-01',
};
const basis = (extra: Partial<ProcedureBasis> = {}): ProcedureBasis => ({
  framework: 'ifrsForSmes', yearEnd: '2026-06-30', periodStart: '2025-07-01', smeEdition: '2015', earlyAdoption: false,
  library: builtIn, libraryTrust: 'Built into this app', pending: [], history: [], ...extra,
});
const engagement: Engagement = {
  clientName: 'Acme', yearEnd: '2026-06-30', framework: 'ifrsForSmes', accountingSystem: 'sage',
  materiality: { overall: '1000', performance: '750', clearlyTrivial: '50', workingPaperRef: 'A1' },
  preparer: { initials: 'AB', fullName: 'Ann Bee' }, preparedOn: '2026-07-01', revision: 3,
};
const change = (id: string, extra: Partial<ProcedureChangeLine> = {}): ProcedureChangeLine => ({
  id, number: id, wording: `Do ${id}`, appliesTo: 'Every framework', proposed: false, ...extra,
});
const plan = (extra: Partial<ProcedurePlan> = {}): ProcedurePlan => ({
  reason: 'Framework changed', pending: [], added: [], modified: [], renumbered: [], retired: [], unchanged: 0, customKept: 0,
  procedures: [], staledIds: [], superseded: [], basis: basis(), ...extra,
});

/** A command double: each call waits until the test settles it. */
function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

function fakeCalls(over: Partial<ProcedurePanelCalls> = {}): ProcedurePanelCalls & { sent: unknown[][] } {
  const sent: unknown[][] = [];
  const record = (name: string, answer: () => Promise<unknown>) => (...args: unknown[]) => {
    sent.push([name, ...args]);
    return answer();
  };
  const answer = <K extends keyof ProcedurePanelCalls>(key: K, name: string, otherwise: () => Promise<unknown>) =>
    record(name, (over[key] as (() => Promise<unknown>) | undefined) ?? otherwise);
  return {
    sent,
    procedureLibraryStatus: answer('procedureLibraryStatus', 'status', async () => ({ current: builtIn, currentTrust: 'Built into this app', earlierFirmDefault: false })),
    previewProcedureLibrary: answer('previewProcedureLibrary', 'preview', async () => ({})),
    installProcedureLibrary: answer('installProcedureLibrary', 'install', async () => ({})),
    rollbackProcedureLibrary: answer('rollbackProcedureLibrary', 'rollback', async () => ({})),
    planProcedureUpdate: answer('planProcedureUpdate', 'plan', async () => plan()),
    saveEngagement: answer('saveEngagement', 'saveEngagement', async () => ({ ...engagement, framework: 'ifrs', revision: 4 })),
    pickJson: answer('pickJson', 'pickJson', async () => '/tmp/firm.json') as () => Promise<string | null>,
  };
}

function fakeHost(paper: Paper, eng: Engagement = engagement) {
  const seen = { papers: [] as Paper[], engagements: [] as Engagement[], problems: [] as (string | null)[] };
  let current = paper;
  const host: PanelHost = {
    paper: () => current,
    engagement: () => eng,
    onPaper: (p) => {
      seen.papers.push(p);
      current = p;
    },
    onEngagement: (e) => seen.engagements.push(e),
    onProblem: (t) => seen.problems.push(t),
  };
  return { host, seen };
}

describe('the shared procedure rules', () => {
  it('offers editions by the period start, each with its key', () => {
    expect(editionChoices('2026-07-01').map((c) => [c.key, c.label])).toEqual([
      ['2015', '2015 edition'],
      ['2025-early', '2025 edition, applied early'],
    ]);
    expect(editionChoices('2027-01-01').map((c) => [c.key, c.earlyAdoption, c.label])).toEqual([
      ['2025', false, '2025 edition (required for periods beginning on or after 1 January 2027)'],
    ]);
    expect(editionChoices('2026-7-1')).toEqual([]);
  });

  it('asks the plan for the paper\'s basis only while it is the engagement\'s framework', () => {
    const withBasis = emptyPaper({ procedureBasis: basis({ framework: 'ifrs', presentation: 'ifrs18', smeEdition: undefined }) });
    expect(basisForEngagement(withBasis, { framework: 'ifrs', yearEnd: '2026-06-30' })).toEqual({
      framework: 'ifrs', yearEnd: '2026-06-30', periodStart: '2025-07-01', smeEdition: null, earlyAdoption: false, presentation: 'ifrs18', presentationEarly: false,
    });
    expect(basisForEngagement(withBasis, { framework: 'ifrsForSmes', yearEnd: '2026-06-30' })).toEqual({
      framework: 'ifrsForSmes', yearEnd: '2026-06-30', periodStart: null, smeEdition: null, earlyAdoption: false,
    });
    expect(basisForEngagement(emptyPaper(), { framework: 'ifrs', yearEnd: '2026-06-30' })).not.toHaveProperty('presentation');
  });

  it('sends IFRS 18 applied early on cost of sales, and no presentation on revenue', () => {
    const paper = emptyPaper();
    const values: FrameworkFormValues = { framework: 'ifrs', periodStart: '2026-07-01', edition: '', presentation: 'ifrs18' };
    expect(basisToSend(statementKindTable.costOfSales, paper, { yearEnd: '2027-06-30' }, values)).toEqual({
      ok: true,
      basis: { framework: 'ifrs', yearEnd: '2027-06-30', periodStart: '2026-07-01', smeEdition: null, earlyAdoption: false, presentation: 'ifrs18', presentationEarly: true },
    });
    expect(basisToSend(statementKindTable.costOfSales, paper, { yearEnd: '2028-06-30' }, { ...values, periodStart: '2027-07-01' })).toMatchObject({
      basis: { presentation: 'ifrs18', presentationEarly: false },
    });
    const revenue = basisToSend(statementKindTable.revenue, paper, { yearEnd: '2027-06-30' }, values);
    expect(revenue).toEqual({ ok: true, basis: { framework: 'ifrs', yearEnd: '2027-06-30', periodStart: null, smeEdition: null, earlyAdoption: false } });
  });

  it('checks the form in order before anything is sent', () => {
    const kind = statementKindTable.costOfSales;
    const paper = emptyPaper();
    const cases: [FrameworkFormValues, string][] = [
      [{ framework: 'ifrsForSmes', periodStart: '', edition: '2015', presentation: '' }, 'Enter the date this financial period begins.'],
      [{ framework: 'ifrsForSmes', periodStart: '2027-03-01', edition: '2015', presentation: '' }, 'Choose which IFRS for SMEs edition applies.'],
      [{ framework: 'ifrs', periodStart: '2026-03-01', edition: '', presentation: '' }, 'Choose IAS 1 or IFRS 18 presentation.'],
    ];
    for (const [values, problem] of cases) expect(basisToSend(kind, paper, engagement, values), problem).toEqual({ ok: false, problem });
    // A new period start clears the chosen edition.
    expect(withPeriodStart({ framework: 'ifrsForSmes', periodStart: '2026-07-01', edition: '2015', presentation: '' }, '2027-01-01').edition).toBe('');
    // The form opens on the default period start for a paper without one.
    expect(initialFormValues(emptyPaper(), { framework: 'ifrsForSmes', yearEnd: '2026-02-28' })).toEqual({
      framework: 'ifrsForSmes', periodStart: '2025-03-01', edition: '', presentation: '',
    });
  });

  it('applies a plan: answers kept, stale ticks dropped, superseded procedures recorded, custom procedures last', () => {
    const before = emptyPaper({
      procedures: [
        procedure('custom-1', { custom: true, response: 'Mine' }),
        procedure('kept', { response: 'Agreed', ticked: true, applicable: false, naReason: 'None sold' }),
        procedure('reworded', { response: 'Old', ticked: true }),
        procedure('gone', { response: 'Done' }),
      ],
      credits: [line('c1', { reference: 'INV1', ticks: ['gone', 'kept'] })],
      debits: [line('d1', { ticks: ['gone', 'reworded'] })],
      cutoff: [line('x1', { reference: 'CUT', ticks: ['reworded'] })],
    });
    const planBasis = basis({ history: [{ on: '2026-03-01', summary: 'a' }, { on: '2026-09-05', summary: 'b' }] });
    const after = applyProcedurePlan(
      before,
      plan({
        procedures: [procedure('reworded', { wording: 'New words' }), procedure('kept'), procedure('new'), procedure('custom-9', { custom: true })],
        staledIds: ['reworded', 'gone'],
        superseded: [procedure('gone'), procedure('reworded')],
        basis: planBasis,
        reason: 'Basis changed',
      }),
    );
    expect(after.procedures.map((p) => [p.id, p.response, p.ticked, p.applicable, p.naReason])).toEqual([
      ['reworded', '', false, true, ''],
      ['kept', 'Agreed', true, false, 'None sold'],
      ['new', '', false, true, ''],
      ['custom-1', 'Mine', false, true, ''],
    ]);
    expect(after.retiredProcedures).toEqual([
      { procedure: procedure('gone', { response: 'Done' }), retiredOn: '2026-09-05', reason: 'Basis changed', tickedOn: ['Credits: INV1', 'Debits: d1'] },
      { procedure: procedure('reworded', { response: 'Old', ticked: true }), retiredOn: '2026-09-05', reason: 'Basis changed', tickedOn: ['Debits: d1', 'Cut-off: CUT'] },
    ]);
    expect([after.credits[0]!.ticks, after.debits[0]!.ticks, after.cutoff[0]!.ticks]).toEqual([['kept'], [], []]);
    expect(after.procedureBasis).toBe(planBasis);
    expect(applyProcedurePlan(before, plan({ basis: basis({ history: [] }), superseded: [procedure('gone')] })).retiredProcedures![0]!.retiredOn).toBe('');
  });

  it('lists changes, with notes and what the paper holds only for the open paper', () => {
    expect(changeListView({ added: [], modified: [], renumbered: [], retired: [], unchanged: 7 }, 'Leaving this paper')).toEqual({
      hint: 'No procedure changes.', groups: [], unchanged: 'Unchanged: 7',
    });
    const paper = emptyPaper({
      procedures: [procedure('a', { ticked: true, response: 'Seen' }), procedure('b')],
      credits: [line('c1', { ticks: ['a', 'b'] })],
      debits: [line('d1', { ticks: ['a'] })],
    });
    const changes = { added: [change('n', { proposed: true })], modified: [change('a')], renumbered: [change('b')], retired: [change('c')], unchanged: 2 };
    const open = changeListView(changes, 'Leaving this paper', paper);
    expect(open.hint).toBeNull();
    expect(open.groups.map((g) => [g.heading, g.note !== null])).toEqual([
      ['Added (1)', false], ['Changed wording or criteria (1)', true], ['Renumbered only (1)', true], ['Leaving this paper (1)', true],
    ]);
    expect(open.groups[0]!.lines[0]!.marker).toBe('Proposed wording — pending methodology review');
    expect(open.groups[1]!.lines[0]!.onPaper).toBe('On this paper: ticked on 2 transactions, confirmed, has a written response');
    expect(open.groups[2]!.lines[0]!.onPaper).toBe('On this paper: ticked on 1 transaction');
    expect(open.groups[3]!.lines[0]!.onPaper).toBeNull();
    const library = changeListView(changes, 'Not in this library');
    expect(library.groups.map((g) => g.note)).toEqual([null, null, null, null]);
    expect(library.groups[1]!.lines[0]!.onPaper).toBeNull();
    expect(library.groups[3]!.heading).toBe('Not in this library (1)');
  });
});

describe('the reporting framework panel', () => {
  const view = (panel: FrameworkPanel, paper: Paper, kind = statementKindTable.revenue, framework = 'ifrsForSmes') =>
    text(renderToStaticMarkup(<FrameworkPanelView panel={panel} state={panel.state} paper={paper} framework={framework} kind={kind} />));

  it('says a paper without a basis was started before, and offers a review', () => {
    const paper = emptyPaper();
    const { host } = fakeHost(paper, { ...engagement, framework: 'ifrs' });
    const shown = view(new FrameworkPanel(fakeCalls(), host, statementKindTable.revenue), paper, statementKindTable.revenue, 'ifrs');
    expect(shown).toContain(
      "This paper was started before procedures followed the reporting framework. Its procedures are kept exactly as saved. The engagement's framework is IFRS Accounting Standards.",
    );
    expect(shown).toContain("Review procedures for this paper's framework");
    expect(shown).not.toContain('Preview the procedures');
  });

  it('states the basis and its notices', () => {
    const paper = emptyPaper({ procedureBasis: basis({ libraryProblem: 'The installed library could not be read.', smeEdition: '2025', earlyAdoption: true }) });
    const { host } = fakeHost(paper, { ...engagement, framework: 'ifrs' });
    const shown = view(new FrameworkPanel(fakeCalls(), host, statementKindTable.revenue), paper, statementKindTable.revenue, 'ifrs');
    expect(shown).toContain(
      'Procedures on this paper follow IFRS for SMEs, 2025 edition (applied early) for the period beginning 01/07/2025. Library: Revenue occurrence work program 2026.9.2 (Built into this app).',
    );
    expect(shown).toContain('The installed library could not be read.');
    expect(shown).toContain(
      "The engagement's framework is IFRS Accounting Standards, but this paper's procedures were chosen for IFRS for SMEs. Review them with “Change framework or edition”.",
    );
    const bank = view(new FrameworkPanel(fakeCalls(), fakeHost(paper).host, statementKindTable.financeCost), paper, statementKindTable.financeCost);
    expect(bank).toContain('It has not yet been written for IFRS for SMEs, so review that wording before relying on it.');
  });

  it('opens in answer mode by itself while the period start is pending, without framework buttons', () => {
    const paper = emptyPaper({ procedureBasis: basis({ periodStart: undefined, smeEdition: undefined, pending: ['periodStart'] }) });
    const shown = view(new FrameworkPanel(fakeCalls(), fakeHost(paper).host, statementKindTable.revenue), paper);
    expect(shown).toContain('Before framework-specific procedures can be completed');
    expect(shown).toContain('This paper needs the date this financial period begins. Nothing is chosen for you');
    expect(shown).toContain('Date this financial period begins');
    expect(shown).not.toContain('IFRS Accounting Standards');
    expect(shown).toContain('Change framework or edition');
    expect(shown).not.toContain('Cancel');
  });

  it('starts an unopened form again from a basis that moved on', () => {
    const { host } = fakeHost(emptyPaper({ procedureBasis: basis({ pending: ['smeEdition'], smeEdition: undefined }) }));
    const panel = new FrameworkPanel(fakeCalls(), host, statementKindTable.revenue);
    expect(panel.state.values.edition).toBe('');
    host.onPaper(emptyPaper({ procedureBasis: basis({ smeEdition: '2025', earlyAdoption: true }) }));
    panel.follow();
    expect(panel.state.values.edition).toBe('2025-early');
    panel.open('change');
    panel.edit({ ...panel.state.values, edition: '2015' });
    panel.follow();
    expect(panel.state.values.edition).toBe('2015');
  });

  it('drops the reply of a preview cancelled while it ran', async () => {
    const paper = emptyPaper({ procedureBasis: basis() });
    const answer = deferred<unknown>();
    const calls = fakeCalls({ planProcedureUpdate: () => answer.promise });
    const panel = new FrameworkPanel(calls, fakeHost(paper).host, statementKindTable.revenue);
    panel.open('change');
    panel.edit({ ...panel.state.values, edition: '2015' });
    panel.preview();
    expect(panel.state.busy).toBe(true);
    panel.cancel();
    answer.resolve(plan());
    await settle();
    expect(panel.state).toMatchObject({ mode: null, plan: null, busy: false });
  });

  it('saves the engagement\'s new framework before the paper, and changes nothing when that fails', async () => {
    const paper = emptyPaper({ procedureBasis: basis(), procedures: [procedure('old')] });
    const newPlan = plan({ procedures: [procedure('fresh')], basis: basis({ framework: 'ifrs', smeEdition: undefined }) });
    const calls = fakeCalls({ planProcedureUpdate: async () => newPlan });
    const { host, seen } = fakeHost(paper);
    const panel = new FrameworkPanel(calls, host, statementKindTable.revenue);
    panel.open('change');
    panel.edit({ ...panel.state.values, framework: 'ifrs', edition: '' });
    panel.preview();
    await settle();
    expect(panel.state.plan).toBe(newPlan);
    expect(view(panel, paper)).toContain('Applying also records IFRS Accounting Standards as this engagement\'s framework.');
    panel.apply();
    await settle();
    expect(calls.sent.map((c) => c[0])).toEqual(['plan', 'saveEngagement']);
    expect(calls.sent[1]![1]).toMatchObject({ framework: 'ifrs', revision: 3 });
    expect(seen.engagements).toEqual([{ ...engagement, framework: 'ifrs', revision: 4 }]);
    expect(seen.papers.map((p) => p.procedures.map((q) => q.id))).toEqual([['fresh']]);
    expect(panel.state.mode).toBeNull();

    const refused = fakeCalls({ planProcedureUpdate: async () => newPlan, saveEngagement: async () => Promise.reject({ code: 'UNEXPECTED_FAILURE', message: 'x' }) });
    const second = fakeHost(paper);
    const again = new FrameworkPanel(refused, second.host, statementKindTable.revenue);
    again.open('change');
    again.edit({ ...again.state.values, framework: 'ifrs' });
    again.preview();
    await settle();
    again.apply();
    await settle();
    expect(second.seen.papers).toEqual([]);
    expect(second.seen.problems).toEqual(['The engagement framework could not be saved. Nothing was changed.']);
  });

  it('shows a refused preview inside the form', async () => {
    const paper = emptyPaper({ procedureBasis: basis() });
    const calls = fakeCalls({ planProcedureUpdate: async () => Promise.reject({ code: 'PROCEDURE_BASIS_REFUSED', message: 'That basis is not offered.' }) });
    const panel = new FrameworkPanel(calls, fakeHost(paper).host, statementKindTable.revenue);
    panel.open('change');
    panel.edit({ ...panel.state.values, edition: '' });
    panel.preview();
    expect(panel.state.problem).toBe('Choose which IFRS for SMEs edition applies.');
    panel.edit({ ...panel.state.values, edition: '2015' });
    panel.preview();
    await settle();
    expect(panel.state.problem).toBe('That basis is not offered.');
  });
});

describe('the procedure library panel', () => {
  const status = (extra: Partial<ProcedureLibraryStatus> = {}): ProcedureLibraryStatus => ({
    current: firm, currentTrust: 'Unverified/local library', previous: builtIn, earlierFirmDefault: true, ...extra,
  });
  const preview = (extra: Partial<LibraryPreview> = {}): LibraryPreview => ({
    record: { ...firm, installedOn: '' }, trust: 'Unverified/local library', legacy: false, procedureCount: 3, comparedWith: builtIn,
    added: [change('n')], modified: [], retired: [], unchanged: 2, alreadyInstalled: false, ...extra,
  });
  const view = (panel: LibraryPanel, paper = emptyPaper()) => text(renderToStaticMarkup(<LibraryPanelView panel={panel} state={panel.state} paper={paper} />));

  it('shows the status, and hides the summary, roll-back and earlier-default buttons when it cannot be read', async () => {
    const shown = new LibraryPanel(fakeCalls({ procedureLibraryStatus: async () => status() }), fakeHost(emptyPaper()).host);
    shown.open();
    await settle();
    const full = view(shown);
    expect(full).toContain(
      'New papers start from Firm revenue 2026.9.1, installed from a file (Unverified/local library), installed 01/10/2026. It says it was published by A firm; Ledvik cannot verify that.',
    );
    expect(full).toContain('Review the firm default an earlier version saved');
    expect(full).toContain('Roll back to the previous library');

    const failed = new LibraryPanel(fakeCalls({ procedureLibraryStatus: async () => Promise.reject({ code: 'X', message: 'No' }) }), fakeHost(emptyPaper()).host);
    failed.open();
    await settle();
    const bare = view(failed);
    expect(bare).not.toContain('New papers start from');
    expect(bare).not.toContain('Review the firm default');
    expect(bare).not.toContain('Roll back');
    for (const button of ['Install a library file…', 'Make this the firm default', 'Update this paper from the installed library', 'Restore the default procedures']) {
      expect(bare).toContain(button);
    }
  });

  it('previews a picked file and installs it with the previewed SHA-256', async () => {
    const installed = status({ current: { ...firm, sha256: 'cc', title: 'New firm', packageVersion: '2' } });
    const calls = fakeCalls({ previewProcedureLibrary: async () => preview(), installProcedureLibrary: async () => installed });
    const panel = new LibraryPanel(calls, fakeHost(emptyPaper()).host);
    await panel.installFile();
    await settle();
    const shown = view(panel);
    expect(shown).toContain('Preview: Firm revenue');
    expect(shown).toContain('Declared publisher A firm (not verified)');
    expect(shown).toContain('Package firm-revenue version 2026.9.1');
    expect(shown).toContain('File firm.json');
    expect(shown).toContain('so this is an unverified, local library.');
    expect(shown).toContain('Compared with the installed library: Revenue occurrence work program 2026.9.2.');
    panel.install();
    await settle();
    expect(calls.sent.slice(1).map((c) => c.slice(0, 3))).toEqual([
      ['preview', { kind: 'file', path: '/tmp/firm.json' }],
      ['install', { kind: 'file', path: '/tmp/firm.json' }, 'bb'],
    ]);
    expect(panel.state).toMatchObject({ preview: null, status: installed, message: 'Installed New firm 2. New papers start from it. This paper is unchanged.' });
  });

  it('disables installing what is already installed, and names an app or an older-format library', async () => {
    const answers = [
      preview({ alreadyInstalled: true, trust: 'Built into this app', record: builtIn }),
      preview({ legacy: true, record: { ...firm, packageId: undefined, packageVersion: undefined, schemaVersion: 1 } }),
    ];
    const panel = new LibraryPanel(fakeCalls({ previewProcedureLibrary: async () => answers.shift() }), fakeHost(emptyPaper()).host);
    panel.reviewEarlierFirmDefault();
    await settle();
    const same = renderToStaticMarkup(<LibraryPanelView panel={panel} state={panel.state} paper={emptyPaper()} />);
    expect(same).toMatch(/<button type="button" class="primary" disabled="">Install for future papers<\/button>/);
    expect(text(same)).toContain('This is already the installed library.');
    expect(text(same)).toContain('so this is an app library.');
    panel.reviewEarlierFirmDefault();
    await settle();
    const older = view(panel);
    expect(older).toContain('Package Not stated (older library format)');
    expect(older).toContain('This library uses the older format, which records no framework, edition or effective dates.');
    expect(older).not.toContain('This is already the installed library.');
  });

  it('rolls back and names the library new papers start from again', async () => {
    const back = status({ current: builtIn, currentTrust: 'Built into this app', previous: firm });
    const calls = fakeCalls({ procedureLibraryStatus: async () => status(), rollbackProcedureLibrary: async () => back });
    const panel = new LibraryPanel(calls, fakeHost(emptyPaper()).host);
    panel.open();
    await settle();
    panel.askRollback();
    expect(view(panel)).toContain('Go back to Revenue occurrence work program 2026.9.2?');
    panel.rollback();
    await settle();
    expect(panel.state.message).toBe('New papers now start from Revenue occurrence work program 2026.9.2 again. Existing papers keep their own procedures.');
    expect(view(panel)).toContain('Roll back to the previous library');
  });

  it('shows failures in the page with their fallback texts, and keeps the status', async () => {
    const calls = fakeCalls({
      procedureLibraryStatus: async () => status(),
      previewProcedureLibrary: async () => Promise.reject('plain text'),
      planProcedureUpdate: async () => Promise.reject({ code: 'PROCEDURE_LIBRARY_REFUSED', message: 'That library has no procedures.' }),
    });
    const { host, seen } = fakeHost(emptyPaper());
    const panel = new LibraryPanel(calls, host);
    panel.open();
    await settle();
    panel.makeFirmDefault();
    await settle();
    panel.planUpdate('installed');
    await settle();
    expect(seen.problems.filter((p) => p !== null)).toEqual(['That library could not be read. Nothing was installed.', 'That library has no procedures.']);
    expect(panel.state.status).toEqual(status());
    expect(seen.papers).toEqual([]);
  });

  it('sends the paper as a firm default and updates the paper only when applied', async () => {
    const paper = emptyPaper({ procedureBasis: basis(), procedures: [procedure('p1'), procedure('custom-1', { custom: true })] });
    const restore = plan({ procedures: [procedure('p2')], customKept: 1, pending: ['smeEdition'], added: [change('p2')], retired: [change('p1')] });
    const calls = fakeCalls({ planProcedureUpdate: async () => restore, previewProcedureLibrary: async () => preview() });
    const { host, seen } = fakeHost(paper);
    const panel = new LibraryPanel(calls, host);
    panel.makeFirmDefault();
    await settle();
    expect(calls.sent[0]![1]).toMatchObject({
      kind: 'paper',
      procedures: [{ id: 'p1', defaultApplicable: true }, { id: 'custom-1' }],
      basis: { framework: 'ifrsForSmes', periodStart: '2025-07-01', smeEdition: '2015' },
    });
    panel.planUpdate('builtIn');
    await settle();
    expect(calls.sent[1]!.slice(2)).toEqual([{ framework: 'ifrsForSmes', yearEnd: '2026-06-30', periodStart: '2025-07-01', smeEdition: '2015', earlyAdoption: false }, 'builtIn']);
    const shown = view(panel, paper);
    expect(shown).toContain('Preview: restore the default procedures on this paper');
    expect(shown).toContain('Framework-specific procedures wait for which IFRS for SMEs edition applies.');
    expect(shown).toContain('Procedures you added on this paper stay: 1.');
    expect(panel.state.preview).toBeNull();
    expect(seen.papers).toEqual([]);
    panel.applyPlan();
    expect(seen.papers.map((p) => p.procedures.map((q) => q.id))).toEqual([['p2', 'custom-1']]);
    expect(panel.state.message).toBe("This paper's procedures were updated. Earlier answers for changed or removed procedures are kept in its history.");
  });
});

describe('the procedures page', () => {
  it('places the framework panel above the list and the library panel below it', () => {
    const paper = emptyPaper({ procedureBasis: basis(), procedures: [procedure('p1', { number: '7', source: 'ISA 240; ISA 315', applicable: false, naReason: 'No' })] });
    const html = renderToStaticMarkup(
      <ProceduresPage
        paper={paper}
        engagement={{ clientName: 'Acme', yearEnd: '2026-06-30', performanceMateriality: '750' }}
        kind={statementKindTable.revenue}
        onChange={() => undefined}
        exportProcedures={async () => null}
        panels={{ calls: fakeCalls(), engagement, onEngagement: () => undefined }}
      />,
    );
    const shown = text(html);
    const order = ['Apply ISA 240 (Revised) on this paper', 'Reporting framework', 'Add a procedure', 'Procedures on this paper Applicable No.', 'Procedure library for new papers'].map((t) =>
      shown.indexOf(t),
    );
    expect(order.every((at) => at >= 0), shown).toBe(true);
    expect(order).toEqual([...order].sort((a, b) => a - b));
    expect(shown).toContain('ISA 240 (Revised); ISA 315');
    expect(html).toContain('aria-label="Applicable: 7"');
    expect(html).toContain('aria-label="Not applicable reason for 7"');
    expect(shown).toContain('Edit procedure 7');
  });
});
