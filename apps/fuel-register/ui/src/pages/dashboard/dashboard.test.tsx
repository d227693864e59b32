import { renderToStaticMarkup } from 'react-dom/server';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { NOW, sheetOf } from '../../rules/capture/testDocument';
import { newClaimDocument, type DieselDocument } from '../../document/claimDocument';
import { buildPeriodWorkflow } from '../../rules/workflow/periodWorkflow';
import { exported, reviewed, signedClaim } from '../../rules/workflow/testWorkflow';
import { askTheClient, COPIED_LABEL, COPY_FAILED_LABEL, COPY_LABEL, copyButtonState, joinNames, NOTHING_OUTSTANDING } from './askTheClient';
import { actionFacts, activityTime, DashboardPage, litresFigure, signedLitresFigure } from './DashboardPage';
import { gettingStarted } from './gettingStarted';

const workflow = (doc: DieselDocument) => buildPeriodWorkflow(doc, NOW);
const note = (doc: DieselDocument) => askTheClient(doc, workflow(doc));
const render = (doc: DieselDocument, isSampleDemo = false) =>
  renderToStaticMarkup(<DashboardPage doc={doc} workflow={workflow(doc)} isSampleDemo={isSampleDemo} onNavigate={() => undefined} timeZone="UTC" />);
const text = (html: string) => html.replace(/<[^>]+>/g, '\u0001').replace(/\u0001+/g, '|');

const business = (doc: DieselDocument, fields: Record<string, unknown>): DieselDocument => ({ ...doc, business: { ...doc.business, ...fields } });
/** July's weeks 27, 29 and 30 printed and back without the foreman's signature or a closing dip. */
const threeUnsigned = (): DieselDocument => {
  const doc = signedClaim();
  const out = new Set(['sh-2026-W27', 'sh-2026-W29', 'sh-2026-W30']);
  return {
    ...doc,
    sheets: [...doc.sheets.filter((s) => !out.has(s.id as string)), ...['2026-W27', '2026-W29', '2026-W30'].map((w) => sheetOf(`sh-${w}`, w, 'Printed', false))] as DieselDocument['sheets'],
  };
};
const withVariance = (doc: DieselDocument, n: number): DieselDocument => ({
  ...doc,
  exceptions: Array.from({ length: n }, (_, i) => ({ id: `exc-${i}`, kind: 'tank_variance', status: 'Open', title: '', detail: '', createdAt: NOW.toISOString(), updatedAt: NOW.toISOString() })),
});

describe('litre and money figures', () => {
  it.each([
    { litres: 1234.5678, decimals: 3, shown: '1,234.568 L' },
    { litres: 1234.5678, decimals: 1, shown: '1,234.6 L' },
    { litres: 1_250_000.25, decimals: 3, shown: '1,250,000.25 L' },
    { litres: 12.0004, decimals: 3, shown: '12 L' },
    { litres: 0.05, decimals: 1, shown: '0.1 L' },
    { litres: -0.04, decimals: 1, shown: '0 L' },
  ] as const)('$litres litres to $decimals places: $shown', ({ litres, decimals, shown }) => {
    expect(litresFigure(litres, decimals)).toBe(shown);
  });

  it.each([
    [12.5, '+12.5 L'],
    [-3, '-3 L'],
    [0, '0 L'],
    [0.0004, '0 L'],
  ])('signed variance %s: %s', (litres, shown) => {
    expect(signedLitresFigure(litres, 1)).toBe(shown);
  });

  it('shows the action facts only when it has them', () => {
    expect(actionFacts({ count: 2, litres: 1500.25 })).toBe('2 items · 1,500.25 L affected');
    expect(actionFacts({ count: 3 })).toBe('3 items');
    expect(actionFacts({})).toBe('');
  });

  it('shows a recent time as a medium date and short time, and a time that does not read as stored', () => {
    expect(activityTime('2026-07-20T08:00:00.000Z', 'UTC')).toBe('20 Jul 2026, 08:00');
    expect(activityTime('yesterday')).toBe('yesterday');
  });
});

describe('getting started', () => {
  it.each([
    { name: 'a new company', doc: () => newClaimDocument(NOW), done: [], current: 1 },
    { name: 'signed off, awaiting VAT201', doc: signedClaim, done: [1, 2, 3, 4, 5, 6, 7], current: 8 },
    { name: 'unsigned sheets', doc: threeUnsigned, done: [1, 2, 3, 4, 5, 7], current: 6 },
    { name: 'a finished period', doc: () => exported(reviewed(signedClaim()), 'final'), done: [1, 2, 3, 4, 5, 6, 7, 8], current: null },
  ])('$name: step $current', ({ doc, done, current }) => {
    const d = doc();
    const steps = gettingStarted(d, workflow(d));
    expect(steps.steps.filter((s) => s.done).map((s) => s.n)).toEqual(done);
    expect(steps.current?.n ?? null).toBe(current);
  });

  it('names its steps, pages and buttons', () => {
    const d = newClaimDocument(NOW);
    expect(gettingStarted(d, workflow(d)).steps.map((s) => [s.title, s.page, s.button])).toEqual([
      ['Company details', 'company', 'Open Company'],
      ['Add your tanks', 'tanks', 'Open Tanks'],
      ['Add your assets', 'assets', 'Open Assets'],
      ['Set up activities', 'activities', 'Open Activities'],
      ['Record a purchase', 'setup', 'Open Purchases'],
      ['Generate and capture weekly sheets', 'sheets', 'Open Weekly sheets'],
      ['Reconcile and review eligibility', 'exceptions', 'Open Exceptions / close'],
      ['Review VAT201 and export workbook', 'vat201', 'Open VAT201 summary'],
    ]);
  });
});

describe('ask the client', () => {
  it.each([
    { name: 'the contact by name', doc: () => business(threeUnsigned(), { contactName: '  Anna  ' }), greeting: 'Hi Anna - to finish July 2026 I still need:' },
    { name: 'the company when the contact is blank', doc: () => business(threeUnsigned(), { contactName: ' ' }), greeting: 'Hi Boerdery Farms - to finish July 2026 I still need:' },
    { name: '"there" when both are blank', doc: () => business(threeUnsigned(), { contactName: '', name: '  ' }), greeting: 'Hi there - to finish July 2026 I still need:' },
  ])('greets $name', ({ doc, greeting }) => {
    expect(note(doc()).message.split('\n')[0]).toBe(greeting);
  });

  it('lists three unsigned sheets with commas and "and", in one message', () => {
    expect(note(threeUnsigned()).message).toBe(
      [
        'Hi Boerdery Farms - to finish July 2026 I still need:',
        '',
        '- Foreman signatures on the weekly sheets for 29 Jun to 5 Jul (Bulk Tank 1), 13-19 Jul (Bulk Tank 1), and 20-26 Jul (Bulk Tank 1)',
        '- Closing dip readings for 29 Jun to 5 Jul (Bulk Tank 1), 13-19 Jul (Bulk Tank 1), and 20-26 Jul (Bulk Tank 1)',
        '',
        'Thanks',
      ].join('\n'),
    );
  });

  it.each([
    { name: 'a blank VAT number', doc: () => business(signedClaim(), { vatNumber: ' ' }), items: ['Your VAT registration number'] },
    { name: 'no refund registration', doc: () => business(signedClaim(), { dieselRefundRegistered: false }), items: ['Confirmation that you are registered for the diesel refund'] },
    {
      name: 'one unsigned sheet',
      doc: () => ({ ...signedClaim(), sheets: signedClaim().sheets.map((s) => (s.id === 'sh-1' ? { ...s, closeBlock: { ...(s.closeBlock as object), foremanSignaturePresent: false } } : s)) }),
      items: ['Foreman signature on the weekly sheet for 6-12 Jul (Bulk Tank 1)', 'A quick review of 50 L still held as pending review'],
    },
    {
      name: 'one open tank variance',
      doc: () => withVariance(signedClaim(), 1),
      items: ['Review of the accepted adjustment for 1 open tank variance (the unexplained shortage remains excluded from the claim)'],
    },
    {
      name: 'two open tank variances',
      doc: () => withVariance(signedClaim(), 2),
      items: ['Review of the accepted adjustments for 2 open tank variances (unexplained shortages remain excluded from the claim)'],
    },
    { name: 'no purchase in the period', doc: () => ({ ...signedClaim(), selectedPeriodId: 'p-jun' }), items: ['Diesel purchase invoices for this period'] },
    { name: 'nothing outstanding', doc: signedClaim, items: [] },
    { name: 'no period', doc: () => ({ ...threeUnsigned(), periods: [], selectedPeriodId: '' }), items: [] },
  ])('$name', ({ doc, items }) => {
    const found = note(doc());
    expect(found.items).toEqual(items);
    if (items.length === 0) expect(found.message).toBe(NOTHING_OUTSTANDING);
    else expect(found.message.split('\n').slice(2, 2 + items.length)).toEqual(items.map((i) => `- ${i}`));
  });

  it.each([
    [['A'], 'A'],
    [['A', 'B'], 'A and B'],
    [['A', 'B', 'C', 'D'], 'A, B, C, and D'],
  ])('joins %j as "%s"', (names, joined) => {
    expect(joinNames(names)).toBe(joined);
  });

  it('disables Copy when nothing is outstanding and shows the note otherwise', () => {
    const quiet = render(signedClaim());
    expect(quiet).toContain('<button type="button" disabled="">Copy message</button>');
    expect(quiet).toContain(`<pre class="dashboard-note">${NOTHING_OUTSTANDING}</pre>`);
    const busy = render(threeUnsigned());
    expect(busy).toContain('<button type="button">Copy message</button>');
    expect(busy).toContain('- Closing dip readings for 29 Jun to 5 Jul (Bulk Tank 1)');
  });
});

describe('the copy button', () => {
  afterEach(() => vi.useRealTimers());

  it.each([
    { name: 'a copied note', write: () => Promise.resolve(), label: COPIED_LABEL, ms: 2000 },
    { name: 'a refused clipboard', write: () => Promise.reject(new Error('denied')), label: COPY_FAILED_LABEL, ms: 2500 },
  ])('$name reads "$label" for $ms ms', async ({ write, label, ms }) => {
    vi.useFakeTimers();
    const labels: string[] = [];
    const state = copyButtonState((l) => labels.push(l), { set: (run, wait) => setTimeout(run, wait), clear: (h) => clearTimeout(h as ReturnType<typeof setTimeout>) });
    const written: string[] = [];
    await state.copy('Hi', (t) => {
      written.push(t);
      return write();
    });
    expect(written).toEqual(['Hi']);
    expect(labels).toEqual([label]);
    vi.advanceTimersByTime(ms - 1);
    expect(labels).toEqual([label]);
    vi.advanceTimersByTime(1);
    expect(labels).toEqual([label, COPY_LABEL]);
  });

  it('restarts the wait on a second press', async () => {
    vi.useFakeTimers();
    const labels: string[] = [];
    const state = copyButtonState((l) => labels.push(l), { set: (run, wait) => setTimeout(run, wait), clear: (h) => clearTimeout(h as ReturnType<typeof setTimeout>) });
    await state.copy('Hi', () => Promise.resolve());
    vi.advanceTimersByTime(1500);
    await state.copy('Hi', () => Promise.reject(new Error('denied')));
    vi.advanceTimersByTime(2499);
    expect(labels).toEqual([COPIED_LABEL, COPY_FAILED_LABEL]);
    vi.advanceTimersByTime(1);
    expect(labels).toEqual([COPIED_LABEL, COPY_FAILED_LABEL, COPY_LABEL]);
  });
});

describe('the dashboard page', () => {
  it('of a new company: context, next action, getting started and no figures', () => {
    const html = text(render(newClaimDocument(NOW)));
    for (const part of [
      '|Current working context|Company not set up|No claim period selected|Select a period before relying on claim figures.|',
      '|Primary next action|Complete company details|Capture the company name, VAT number, and confirmed diesel-refund registration.|Continue: Company details|',
      '|Getting started|Step 1 of 8|Follow these steps in order. Each one links straight to the right page.|You are here · Step 1|Company details|',
      '|Select a claim period first|',
      '|1. Setup|Needs attention|0 active tanks · 0 assets · 0 activity codes|',
      '|2. Purchases|Blocked|',
      '|5. Tank reconciliation|Not applicable|',
      '|9. Evidence workbook|Not started|',
      '|No selected-period attention item remains.|',
      '|No selected-period workflow activity has been recorded yet.|',
    ]) {
      expect(html).toContain(part);
    }
    expect(html).not.toContain('Claim position');
    expect(html).not.toContain('Ask the client');
  });

  it('of a period on its way: the claim position, the stages and the note', () => {
    const html = text(render(threeUnsigned(), true));
    expect(html).toContain('|Sample data|Boerdery Farms|July 2026|Period status: In review|');
    expect(html).toContain('|Capture returned sheet|');
    expect(html).toContain('|1 item|Continue: Capture week 29 Jun to 5 Jul|');
    expect(html).toContain('|Claim position|Current classified position for July 2026|');
    expect(html).toContain('|Classified eligible litres|50 L|');
    expect(html).toContain('|Estimated refund|R 175.00|');
    expect(html).toContain('|Ask the client|');
    expect(html).not.toContain('Getting started');
    expect(html).not.toContain('Period controls complete');
  });

  it('of a finished period: complete, with the final workbook and its export in the activity', () => {
    const html = text(render(exported(reviewed(signedClaim()), 'final')));
    expect(html).toContain('|Period controls complete|This period is ready for filing / retained evidence|');
    expect(html).toContain('|No action required|');
    expect(html).toContain('|9. Evidence workbook|Complete|Final · Ledvik_Diesel_Evidence_Boerdery_Farms_2026_07.xlsx|');
    expect(html).toContain('|Final evidence workbook exported|Ledvik_Diesel_Evidence_Boerdery_Farms_2026_07.xlsx|20 Jul 2026, 08:00|');
    expect(html).not.toContain('Ask the client');
  });

  it('of a finished period with weeks still without a sheet: not ready for filing, naming the weeks', () => {
    const done = exported(reviewed(signedClaim()), 'final');
    const unposted = done.sheets.filter((s) => s.status !== 'Posted').map((s) => s.id);
    expect(unposted.length).toBeGreaterThan(0);
    const doc = { ...done, sheets: done.sheets.filter((s) => !unposted.includes(s.id)) };
    const flow = workflow(doc);
    expect([flow.periodComplete, flow.action.id]).toEqual([true, 'generate-remaining-weeks']);
    const html = text(render(doc));
    expect(html).not.toContain('ready for filing / retained evidence');
    expect(html).toContain(`|Not ready for filing yet|The eligibility sign-off, the VAT201 review and the final workbook are current, but the period still needs:|Generate remaining weekly sheets| ${flow.action.reason}|`);
    expect(flow.action.reason).toMatch(/^\d+ weeks of this period have no issue sheet yet: 2026-W\d\d/);
  });

  it("marks the guide's callout targets", () => {
    const html = render(threeUnsigned());
    for (const target of ['dashboard-next-action', 'dashboard-claim-position', 'dashboard-workflow']) expect(html).toContain(`data-guide-target="${target}"`);
  });

  it('marks a locked period read-only', () => {
    const doc = signedClaim();
    const lockedDoc = { ...doc, periods: doc.periods.map((p) => (p.id === 'p-jul' ? { ...p, status: 'Locked' } : p)) };
    expect(text(render(lockedDoc))).toContain('|Period status: Locked · Read-only until reasoned unlock|');
  });
});
