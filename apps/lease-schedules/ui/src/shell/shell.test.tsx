import { readFileSync } from 'node:fs';
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { createLeaseCommands, type LeaseCommands } from '../commands';
import { failureText } from '../failure';
import { AppConfigProvider, applyTheme, startAppConfig, useAppConfig, type ThemeRoot } from '../stores/AppConfigProvider';
import { companyActions, useCompany } from '../stores/CompanyProvider';
import { LeaseRegisterProvider, useLeaseRegister } from '../stores/LeaseRegisterProvider';
import type { PageStorage } from '../stores/storage';
import type { AppConfig, WorkspaceState } from '../records';
import { ComplianceDialog } from './ComplianceDialog';
import { Header } from './App';
import { backdropClickCloses, closesOnKey } from './compliance';
import { readGuideProgress } from './guideState';
import { focusAfterGuide, guideMayOpen, initialNavigation, navigate, type Move, type Navigation } from '../model/navigation';
import { effectiveLeaseView, leaseViewTooltip, readViewPreference, viewPreferenceKey } from './view';

const memory = (initial: Record<string, string> = {}): PageStorage & { values: Record<string, string> } => {
  const values = { ...initial };
  return { values, getItem: (k) => values[k] ?? null, setItem: (k, v) => void (values[k] = v) };
};
const fakeRoot = (): ThemeRoot & { classes: Set<string> } => {
  const classes = new Set<string>();
  return {
    classes,
    classList: { toggle: (name: string, force: boolean) => (force ? classes.add(name) : classes.delete(name)) },
    dataset: {},
  };
};
const config = (theme: string): AppConfig => ({ theme, defaultCurrency: 'ZAR', eulaAccepted: false, eulaVersionAccepted: null });
const answering = (answers: Record<string, unknown>, calls: Array<[string, unknown]> = []) =>
  createLeaseCommands({
    invoke: async (name, args) => {
      calls.push([name, args]);
      const answer = answers[name];
      if (answer instanceof Error) throw answer.message;
      if (answer === undefined) throw `no answer for ${name}`;
      return answer;
    },
  });

describe('the theme', () => {
  it.each(['system', 'DARK', 'light', 'Dark '])('index.html and the settings start light for a stored %j', async (stored) => {
    // The inline script runs before the first paint.
    const html = readFileSync(new URL('../../index.html', import.meta.url), 'utf8');
    const script = /<script>([\s\S]*?)<\/script>/.exec(html)![1]!;
    const root = fakeRoot();
    new Function('localStorage', 'document', script)(memory({ 'ledvik-theme': stored }), { documentElement: root });
    expect(root.classes.has('dark')).toBe(false);
    expect(root.dataset.theme).toBe('light');

    const storage = memory({ 'ledvik-theme': stored });
    const settings = fakeRoot();
    await startAppConfig(answering({ get_app_config: new Error('Cannot read app config: denied') }), settings, storage, () => undefined);
    expect(settings.dataset.theme).toBe('light');
    expect(storage.values['ledvik-theme']).toBe('light');
  });

  it('turns dark when the settings say "dark", and stores it', async () => {
    const storage = memory();
    const root = fakeRoot();
    let kept: AppConfig | null = null;
    await startAppConfig(answering({ get_app_config: config('dark') }), root, storage, (c) => (kept = c));
    expect(kept).toEqual(config('dark'));
    expect(root.classes.has('dark')).toBe(true);
    expect(root.dataset.theme).toBe('dark');
    expect(storage.values['ledvik-theme']).toBe('dark');
    applyTheme('DARK', root, storage);
    expect([root.classes.has('dark'), storage.values['ledvik-theme']]).toEqual([false, 'light']);
  });

  it('index.html turns dark only for the exact word', () => {
    const html = readFileSync(new URL('../../index.html', import.meta.url), 'utf8');
    const script = /<script>([\s\S]*?)<\/script>/.exec(html)![1]!;
    const root = fakeRoot();
    new Function('localStorage', 'document', script)(memory({ 'ledvik-theme': 'dark' }), { documentElement: root });
    expect([root.classes.has('dark'), root.dataset.theme]).toEqual([true, 'dark']);
    expect(html).toContain('<title>Ledvik Lease Schedules</title>');
  });
});

describe('the lease view', () => {
  it.each([
    [1099, 'split', 'full'],
    [1099, 'full', 'full'],
    [1100, 'split', 'split'],
    [1100, 'full', 'full'],
    [1600, 'split', 'split'],
    [null, 'split', 'full'],
  ] as const)('at width %j with %s preferred is %s', (width, preference, effective) => {
    const storage = memory({ [viewPreferenceKey]: preference });
    expect(effectiveLeaseView(width, readViewPreference(storage))).toBe(effective);
    // Resizing never touches the stored preference.
    expect(storage.values[viewPreferenceKey]).toBe(preference);
  });

  it('reads anything but "full" as split and explains a forced full form', () => {
    expect(readViewPreference(memory({ [viewPreferenceKey]: 'FULL' }))).toBe('split');
    expect(readViewPreference(memory())).toBe('split');
    expect(leaseViewTooltip('full', 'split')).toBe(
      'Full form is used at this window width. Your split-view preference is preserved for wider windows.',
    );
    expect(leaseViewTooltip('split', 'split')).toBe('Choose how lease inputs and calculations share the workspace.');
  });
});

describe('the compliance note', () => {
  it('closes on Escape and on a click that starts and ends on the backdrop, not on a drag out of the dialog', () => {
    const backdrop = { name: 'backdrop' };
    const dialog = { name: 'dialog' };
    expect(closesOnKey('Escape')).toBe(true);
    expect(closesOnKey('Enter')).toBe(false);
    expect(backdropClickCloses(backdrop, backdrop, backdrop)).toBe(true);
    expect(backdropClickCloses(dialog, backdrop, backdrop)).toBe(false);
    expect(backdropClickCloses(backdrop, dialog, backdrop)).toBe(false);
    expect(backdropClickCloses(null, backdrop, backdrop)).toBe(false);
  });

  it('shows its texts', () => {
    const html = renderToStaticMarkup(<ComplianceDialog onClose={() => undefined} />);
    for (const text of [
      'What this scheduler covers',
      'Engine compliance',
      'aria-label="Close compliance disclaimer"',
      'This window is a coverage note for the preparer — it is not an audit opinion.',
      'Residual value guarantees (RVGs)',
      'Final audit judgment rests with the User.',
    ]) {
      expect(html).toContain(text);
    }
  });
});

describe('the guide over the pages', () => {
  const run = (moves: Move[], from: Navigation = initialNavigation) => moves.reduce(navigate, from);

  it('opened over an edited lease and closed, keeps the same detail page and so its edits', () => {
    const editing = run([{ kind: 'enterRegister' }, { kind: 'openLease', id: 'lease-1' }]);
    const opened = navigate(editing, { kind: 'openGuide', company: 'company-1', slide: '' });
    expect(opened.guide).toEqual({
      status: 'open',
      origin: { page: 'detail', lease: 'lease-1', company: 'company-1', tab: null },
      progress: { view: 'landing', slide: '' },
    });
    const closed = navigate(opened, { kind: 'closeGuide' });
    expect(closed).toEqual({ ...editing, guide: null });
    expect(closed.generation).toBe(editing.generation);
  });

  it('closed after a page was opened from it, returns to the origin and recreates the detail page', () => {
    const editing = run([{ kind: 'enterRegister' }, { kind: 'addLease' }, { kind: 'openGuide', company: null, slide: 's' }]);
    const elsewhere = navigate(editing, { kind: 'backToRegister' });
    const closed = navigate(elsewhere, { kind: 'closeGuide' });
    expect([closed.page, closed.lease, closed.generation]).toEqual(['detail', null, editing.generation + 1]);
    const fromRegister = run([{ kind: 'enterRegister' }, { kind: 'setTab', tab: 'disclosures' }, { kind: 'openGuide', company: 'c', slide: '' }]);
    expect(fromRegister.guide?.origin.tab).toBe('disclosures');
  });

  it.each([
    ['from the register, a lease slide whose lease is held opens it', [{ kind: 'enterRegister' }] as Move[], 'detail', 'held', null, ['detail', 'held', 1, 'portfolio']],
    ['from the register, a lease slide whose lease is not held opens a new lease', [{ kind: 'enterRegister' }] as Move[], 'detail', 'gone', null, ['detail', null, 1, 'portfolio']],
    ['from the register, a disclosures slide applies its tab', [{ kind: 'enterRegister' }] as Move[], 'dashboard', null, 'disclosures', ['dashboard', null, 0, 'disclosures']],
    ['from the register, the audit log opens', [{ kind: 'enterRegister' }] as Move[], 'audit', null, null, ['audit', null, 0, 'portfolio']],
    ['from a lease, a slide of another lease not held keeps the origin lease and its page', [{ kind: 'enterRegister' }, { kind: 'openLease', id: 'origin' }] as Move[], 'detail', 'gone', null, ['detail', 'origin', 1, 'portfolio']],
    ['from a lease, a slide of a held lease opens that lease afresh', [{ kind: 'enterRegister' }, { kind: 'openLease', id: 'origin' }] as Move[], 'detail', 'held', null, ['detail', 'held', 2, 'portfolio']],
  ] as const)('opening a page from the guide: %s, the guide parked', (_name, before, page, lease, tab, expected) => {
    const opened = run([...before, { kind: 'openGuide', company: 'c', slide: '' }]);
    const moved = navigate(opened, { kind: 'openFromGuide', page, lease, tab, registered: ['origin', 'held'] });
    expect([moved.page, moved.lease, moved.generation, moved.tab]).toEqual(expected);
    expect(moved.guide).toEqual({ ...opened.guide, status: 'parked' });
    const back = navigate(moved, { kind: 'resumeGuide' });
    expect(back.guide).toEqual(opened.guide);
  });

  it('opening a page other than the lease detail from a guide opened over a lease does nothing', () => {
    const opened = run([{ kind: 'enterRegister' }, { kind: 'openLease', id: 'origin' }, { kind: 'openGuide', company: 'c', slide: '' }]);
    expect(navigate(opened, { kind: 'openFromGuide', page: 'dashboard', lease: null, tab: 'disclosures', registered: ['origin'] })).toBe(opened);
    expect(guideMayOpen(opened.guide!.origin, 'dashboard')).toBe(false);
    expect(guideMayOpen(opened.guide!.origin, 'detail')).toBe(true);
  });

  it('gives the focus back to the remembered element, or to "Guide" when it has gone', () => {
    const guide = { name: 'Guide' };
    const field = { name: 'field' };
    expect(focusAfterGuide(field, () => true, guide)).toBe(field);
    expect(focusAfterGuide(field, () => false, guide)).toBe(guide);
    expect(focusAfterGuide(null, () => true, guide)).toBe(guide);
  });

  it('reads stored progress or falls back to the landing view', () => {
    const key = 'ledvik.lease.guide.state.v1';
    expect(readGuideProgress(memory({ [key]: '{"view":"quick-tour","lastSlideId":"s2"}' }))).toEqual({ view: 'quick-tour', slide: 's2' });
    for (const stored of ['{"view":"other","lastSlideId":"s"}', '{"view":"complete","lastSlideId":7}', `{"view":"complete","lastSlideId":"${'x'.repeat(161)}"}`, 'nope', '{"view":"complete","view":"landing","lastSlideId":""}']) {
      expect(readGuideProgress(memory({ [key]: stored }))).toEqual({ view: 'landing', slide: '' });
    }
  });
});

describe('the header', () => {
  const header = (nav: Partial<Navigation>) =>
    renderToStaticMarkup(
      <Header
        nav={{ ...initialNavigation, ...nav }}
        view="full"
        preference="split"
        loaderVariant="dither"
        guideButton={{ current: null }}
        onGuide={() => undefined}
        onSwitchEntity={() => undefined}
        onAuditLog={() => undefined}
        onBack={() => undefined}
        onCompliance={() => undefined}
        onAuditTrail={() => undefined}
        onPreference={() => undefined}
      />,
    );

  it('on the register holds the loader and the register buttons', () => {
    const html = header({ page: 'dashboard' });
    expect(html).toContain('aria-label="Lease register ready"');
    expect(html).toContain('data-variant="dither"');
    for (const label of ['Switch entity', 'Guide', 'Audit Trail', 'Compliance', 'System Audit Log']) expect(html).toContain(`>${label}</button>`);
  });

  it('titles the detail and audit pages', () => {
    expect(header({ page: 'detail', lease: null })).toContain('>New lease</h1>');
    expect(header({ page: 'detail', lease: 'l' })).toContain('>Edit lease</h1>');
    const audit = header({ page: 'audit' });
    expect(audit).toContain('Immutable system event history');
    expect(audit).toContain('>Back to register</button>');
  });
});

describe('the providers', () => {
  it('keep the command\'s own text of a failure', async () => {
    const errors: Array<string | null> = [];
    const commands = answering({ create_company: new Error('A company with this name already exists.') });
    const actions = companyActions(commands, () => undefined, (e) => errors.push(e), () => undefined);
    await expect(actions.createCompany('ACME', 'fullIfrs', 12)).rejects.toMatchObject({ message: 'A company with this name already exists.' });
    expect(errors).toEqual([null, 'A company with this name already exists.']);
  });

  it('create, then reload the workspace, then tell the shell the active entity changed', async () => {
    const workspace: WorkspaceState = { schemaVersion: 1, activeCompanyId: 'c2', companies: [], auditLog: [] };
    const calls: Array<[string, unknown]> = [];
    const commands = answering({ create_company: { id: 'c2' }, get_companies: workspace }, calls);
    const kept: WorkspaceState[] = [];
    let changes = 0;
    const actions = companyActions(commands, (w) => kept.push(w), () => undefined, () => (changes += 1));
    await actions.createCompany(' Acme ', 'ifrsSme', 2);
    expect(calls).toEqual([
      ['create_company', { name: ' Acme ', framework: 'ifrsSme', financialYearEndMonth: 2 }],
      ['get_companies', {}],
    ]);
    expect(kept).toEqual([workspace]);
    expect(changes).toBe(1);
  });

  it.each([
    ['another entity', 'c1', true],
    ['the entity already active', 'c2', false],
    ['an entity before the workspace was read', null, true],
  ])('tell the shell whether choosing %s changed the active entity', async (_name, before, entityChanged) => {
    const workspace: WorkspaceState = { schemaVersion: 1, activeCompanyId: 'c2', companies: [], auditLog: [] };
    const kept: WorkspaceState[] = [];
    const changes: boolean[] = [];
    const actions = companyActions(answering({ set_active_company: workspace }), (w) => kept.push(w), () => undefined, (c) => changes.push(c), () => before);
    await actions.setActiveCompany('c2');
    expect(kept).toEqual([workspace]);
    expect(changes).toEqual([entityChanged]);
  });

  it('fail at once outside the desktop shell', async () => {
    const commands: LeaseCommands = createLeaseCommands(undefined);
    const actions = companyActions(commands, () => undefined, () => undefined, () => undefined);
    await expect(actions.createCompany('A', 'fullIfrs', 1)).rejects.toThrow('Open the desktop Lease Schedules to manage reporting entities.');
    expect(failureText({ message: 'x' })).toBe('x');
  });

  it.each([
    ['useAppConfig', () => useAppConfig(), 'useAppConfig must be used within AppConfigProvider'],
    ['useCompany', () => useCompany(), 'useCompany must be used within CompanyProvider'],
    ['useLeaseRegister', () => useLeaseRegister(), 'useLeaseRegister must be used within LeaseRegisterProvider'],
  ])('%s outside its provider throws', (_name, use, text) => {
    const Reader = () => {
      use();
      return null;
    };
    expect(() => renderToStaticMarkup(<Reader />)).toThrow(text);
  });

  it('start with the defaults until the core answers', () => {
    const Reader = () => {
      const { config, defaultCurrency, isLoading } = useAppConfig();
      const { portfolio } = useLeaseRegister();
      return <p>{`${config.theme} ${defaultCurrency} ${String(config.eulaAccepted)} ${String(config.eulaVersionAccepted)} ${String(isLoading)} ${String(portfolio)}`}</p>;
    };
    const commands = createLeaseCommands(undefined);
    expect(
      renderToStaticMarkup(
        <AppConfigProvider commands={commands}>
          <LeaseRegisterProvider commands={commands}>
            <Reader />
          </LeaseRegisterProvider>
        </AppConfigProvider>,
      ),
    ).toBe('<p>light ZAR false null true null</p>');
  });
});
