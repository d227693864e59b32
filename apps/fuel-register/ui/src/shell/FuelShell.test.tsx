import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { newClaimDocument, type DieselDocument } from '../document/claimDocument';
import type { WorkspaceEntityMeta } from '../records';
import { FuelShell, type ShellStore } from './FuelShell';
import type { ClaimInsight } from './insight';
import { recordOptions } from './PagePlaceholder';
import { SIDEBAR_KEY, type PreferenceStorage } from '../services/preferences/preferences';
import { buildPeriodWorkflow } from '../rules/workflow/periodWorkflow';
import { exported, reviewed, signedClaim } from '../rules/workflow/testWorkflow';

const NOW = new Date('2027-01-02T08:00:00.000Z');

const company = (id: string, name: string): WorkspaceEntityMeta => ({ id, name, createdAt: 't', updatedAt: 't', kind: 'client' });

function setUpDoc(name = 'Karoo Farms', extra: Partial<DieselDocument> = {}): DieselDocument {
  const fresh = newClaimDocument(NOW);
  return {
    ...fresh,
    business: { ...fresh.business, name, vatNumber: '4123456789' },
    tanks: [{ id: 'tank-1', name: 'Main', active: true }],
    onboardingComplete: true,
    ...extra,
  };
}

function fakeStore(extra: Partial<ShellStore> = {}): ShellStore {
  return {
    doc: setUpDoc(),
    updateDoc: () => undefined,
    entities: [company('a', 'Karoo Farms')],
    activeEntityId: 'a',
    switchCompany: async () => undefined,
    isSampleDemo: false,
    returnToClientData: async () => ({ ok: true }),
    setupComplete: true,
    recoveryNotice: null,
    dismissRecoveryNotice: () => undefined,
    isNative: true,
    openSampleDemo: async () => ({ ok: true }),
    resetSampleDemo: async () => ({ ok: true }),
    createCompany: async () => ({ ok: true }),
    deleteCompany: async () => ({ ok: false, error: 'Company was not removed.', cancelled: true }),
    maxEntities: 5,
    canAddCompany: true,
    ...extra,
  };
}

const storageWith = (data: Record<string, string>): PreferenceStorage => ({ getItem: (k) => data[k] ?? null, setItem: () => undefined });

const render = (store: ShellStore, more: Partial<Parameters<typeof FuelShell>[0]> = {}) =>
  renderToStaticMarkup(<FuelShell store={store} storage={storageWith({})} {...more} />);

const text = (html: string) => html.replace(/<[^>]+>/g, '\u0001').replace(/\u0001+/g, '|');

describe('set-up gate', () => {
  it('shows the first-run set-up with the switcher bar while set-up is incomplete and two companies exist', () => {
    const html = render(
      fakeStore({ setupComplete: false, entities: [company('a', 'Karoo Farms'), company('b', ' ')], activeEntityId: 'b', recoveryNotice: 'Restored.' }),
    );
    expect(html).toContain('Setting up a new company. Switch back to another company any time.');
    expect(html).toContain('Switch company');
    expect(html).toContain('Untitled company');
    expect(html).toContain('Hello. We would love to know more about you.');
    expect(text(html)).toContain('|Restored.|Dismiss|');
    expect(html).not.toContain('fuel-side-menu');
  });

  it('leaves the bar out with one company', () => {
    const html = render(fakeStore({ setupComplete: false }));
    expect(html).toContain('Hello. We would love to know more about you.');
    expect(html).not.toContain('Setting up a new company.');
  });

  it('shows the working screens on the dashboard once set up, with the recovery notice', () => {
    const html = render(fakeStore({ recoveryNotice: 'Restored.' }));
    expect(html).toContain('<h1 class="fuel-page-title">Dashboard</h1>');
    expect(text(html)).toContain('|Restored.|Dismiss|');
    expect(html).not.toContain('Hello. We would love to know more about you.');
  });
});

describe('header', () => {
  it.each([
    { name: 'one company: its name as text', store: fakeStore(), has: ['<span class="company-name">Karoo Farms</span>'], hasNot: ['Switch company'] },
    {
      name: 'two companies: the switcher',
      store: fakeStore({ entities: [company('a', 'Karoo Farms'), company('b', 'Swartland')] }),
      has: ['Switch company'],
      hasNot: ['<span class="company-name">'],
    },
    {
      name: 'a blank name',
      store: fakeStore({ doc: setUpDoc('  '), entities: [company('a', '')] }),
      has: ['<span class="company-name">No company set up yet</span>'],
      hasNot: [],
    },
    {
      name: 'the sample demo',
      store: fakeStore({ isSampleDemo: true, doc: setUpDoc('Sample Farm (Pty) Ltd'), entities: [company('a', 'Karoo'), company('b', 'Swartland')] }),
      has: ['Sample farm demo · Sample Farm (Pty) Ltd', '>Sample farm demo</span>', 'Return to client data'],
      hasNot: ['Switch company'],
    },
    { name: 'no periods', store: fakeStore(), has: ['Claim period: not set'], hasNot: ['Select claim period'] },
    {
      name: 'a period in review',
      store: fakeStore({
        doc: setUpDoc('Karoo', {
          periods: [{ id: 'p1', periodType: 'Monthly', startDate: '2026-07-01', endDate: '2026-07-31', label: '2026-07', status: 'InReview', reviewerNotes: '' }],
          selectedPeriodId: 'p1',
        }),
      }),
      has: ['Claim period: July 2026 · Monthly · In review', 'Select claim period', 'July 2026 (In review)'],
      hasNot: [],
    },
  ])('$name', ({ store, has, hasNot }) => {
    const html = render(store);
    for (const part of has) expect(html).toContain(part);
    for (const part of hasNot) expect(html).not.toContain(part);
  });

  it('names the footer by where it runs', () => {
    expect(render(fakeStore())).toContain(' · Desktop (local files)');
    expect(render(fakeStore({ isNative: false }))).toContain(' · Web preview');
  });
});

describe('side menu', () => {
  it.each([
    { stored: 'true', shown: false },
    { stored: '1', shown: false },
    { stored: 'yes', shown: true },
  ])('stored "$stored": shown $shown, with the toggle titled to match', ({ stored, shown }) => {
    const html = render(fakeStore(), { storage: storageWith({ [SIDEBAR_KEY]: stored }) });
    expect(html.includes('fuel-side-menu')).toBe(shown);
    expect(html).toContain(shown ? 'title="Menu, hide side menu"' : 'title="Menu, show side menu"');
  });

  it('shows the audit count only above zero, and the readiness badge from the claim', () => {
    const insight = (count: number): ClaimInsight => ({ readiness: () => 'NeedsReview', openFindings: () => count });
    const withCount = render(fakeStore(), { insight: insight(3) });
    expect(text(withCount)).toContain('|Audit log|3|');
    expect(withCount).toContain('Needs review');
    expect(text(render(fakeStore(), { insight: insight(0) }))).not.toMatch(/\|Audit log\|\d/);
  });

  it('marks the next page "Next" even when done, "Current" once there, and the other done pages with a tick', () => {
    const insight: ClaimInsight = { readiness: () => null, openFindings: () => 0, workflow: (doc) => buildPeriodWorkflow(doc, NOW) };
    const store = fakeStore({ doc: exported(reviewed(signedClaim()), 'final') });
    const html = text(render(store, { insight }));
    expect(html).toContain('|Claim periods|Next|');
    expect(html).toContain('|Company|✓|');
    expect(html).toContain('|Exports|✓|');
    expect(html).toContain('|How it works|✓|');
    expect(html).not.toMatch(/\|(Dashboard|Audit log)\|✓/);
    expect(text(render(store, { insight, initialPage: 'client' }))).toContain('|Claim periods|Current|');
    expect(text(render(fakeStore({ doc: signedClaim() }), { insight }))).toContain('|VAT201 summary|Next|');
  });

  it('shows no marks without a workflow', () => {
    const html = render(fakeStore({ doc: signedClaim() }));
    const menu = html.slice(html.indexOf('<nav'), html.indexOf('</nav>'));
    expect(menu).toContain('Claim periods');
    expect(menu).not.toMatch(/fuel-menu-(mark|done)/);
  });
});

describe('the dashboard and the welcome page from the workflow', () => {
  const insight: ClaimInsight = { readiness: () => null, openFindings: () => 0, workflow: (doc) => buildPeriodWorkflow(doc, NOW) };

  it.each([
    { name: 'a period awaiting VAT201', doc: signedClaim, has: ['|Getting started|Step 8 of 8|', '|Next: Review VAT201 and export workbook|Open dashboard|Open Guide Centre|'], hasNot: ['Go to dashboard'] },
    {
      name: 'a finished period',
      doc: () => exported(reviewed(signedClaim()), 'final'),
      has: ['|Getting started|All steps done|Setup is complete. You can keep capturing weekly sheets and exporting each claim period.|', '|Go to dashboard|Open Guide Centre|'],
      hasNot: ['Next: ', 'Open dashboard'],
    },
  ])('welcome: $name', ({ doc, has, hasNot }) => {
    const html = text(render(fakeStore({ doc: doc() }), { insight, initialPage: 'welcome' }));
    for (const part of has) expect(html).toContain(part);
    for (const part of hasNot) expect(html).not.toContain(part);
    expect(html).not.toContain('You are here');
  });

  it('shows the dashboard of the workflow, and the stand-in without one', () => {
    expect(text(render(fakeStore({ doc: signedClaim() }), { insight }))).toContain('|Primary next action|Review VAT201|');
    expect(render(fakeStore({ doc: signedClaim() }))).not.toContain('Primary next action');
  });
});

describe('the set-up pages', () => {
  it.each([
    ['company', ['Your companies', 'Save company'], []],
    ['setup', ['Record a diesel purchase', 'Open sample farm demo', 'No purchases recorded yet.'], ['Reset sample demo']],
    ['assets', ['Add asset', 'Pull from Asset Ledger', 'No assets yet. Add the first machine to continue setup.'], []],
    ['activities', ['Add activity', 'Add common farming activities', 'Operators'], []],
  ] as const)('%s shows its own screen, not the stand-in', (page, has, hasNot) => {
    const html = render(fakeStore(), { initialPage: page });
    for (const t of has) expect(html).toContain(t);
    for (const t of hasNot) expect(html).not.toContain(t);
    expect(html).not.toContain('data-selection');
  });

  it('offers the demo reset on the purchase page only inside the demo', () => {
    const html = render(fakeStore({ isSampleDemo: true }), { initialPage: 'setup' });
    expect(html).toContain('Reset sample demo');
    expect(html).not.toContain('Open sample farm demo');
  });
});

describe("a page's record chooser", () => {
  it('groups the records by status, with a divider where a group starts after another', () => {
    expect(
      recordOptions([
        { id: 's1', name: ' Week 30 ', status: 'Draft' },
        { id: 's2', label: 'Week 31', status: 'Draft' },
        { id: 's3', status: 'Posted' },
        { id: 's4', name: '', status: '' },
      ]),
    ).toEqual([
      { value: 's1', label: 'Week 30', groupLabel: 'Draft', dividerAbove: false },
      { value: 's2', label: 'Week 31', groupLabel: 'Draft', dividerAbove: false },
      { value: 's3', label: 's3', groupLabel: 'Posted', dividerAbove: true },
      { value: 's4', label: 's4', groupLabel: undefined, dividerAbove: false },
    ]);
  });
});
