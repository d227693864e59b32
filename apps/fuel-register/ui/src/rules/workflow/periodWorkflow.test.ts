import { describe, expect, it } from 'vitest';
import { NOW } from '../capture/testDocument';
import { issue } from '../classification/testCompany';
import { newClaimDocument, type DieselDocument } from '../../document/claimDocument';
import { buildPeriodWorkflow, latestEvents, navigationStatus, rankAttention, type AttentionItem, type RecentEvent } from './periodWorkflow';
import { exported, locked, reviewed, signedClaim } from './testWorkflow';

const workflow = (doc: DieselDocument) => buildPeriodWorkflow(doc, NOW);

const withPeriod = (doc: DieselDocument, id: string, fields: Record<string, unknown> = {}): DieselDocument => ({
  ...doc,
  selectedPeriodId: id,
  periods: doc.periods.map((p) => (p.id === id ? { ...p, ...fields } : p)),
});
const unsigned = (doc: DieselDocument): DieselDocument => ({ ...doc, eligibilitySignoffEvents: [] });
const sheetsAs = (doc: DieselDocument, change: (sheets: DieselDocument['sheets']) => DieselDocument['sheets']): DieselDocument => ({ ...doc, sheets: change(doc.sheets) });
/** Week 28's posted sheet without the foreman's signature, and week 29's printed and not yet captured. */
const withCheckInAndOpen = (open: boolean) => (doc: DieselDocument) =>
  sheetsAs(doc, (sheets) =>
    sheets.map((s) => {
      if (s.id === 'sh-1') return { ...s, closeBlock: { ...(s.closeBlock as object), foremanSignaturePresent: false } };
      if (s.id === 'sh-2026-W29' && open) return { ...s, status: 'Printed' };
      return s;
    }),
  );
/** A second July purchase after the review: the reviewed support facts no longer match. */
const withSecondPurchase = (doc: DieselDocument): DieselDocument => ({
  ...doc,
  purchases: [...doc.purchases, { ...(doc.purchases[0] as object), id: 'pur-2', invoiceNumber: 'INV-2', date: '2026-07-03' }],
});
/** One more week-28 issue of the tank, to the given machine. */
const withIssue = (litresMl: number, fields: Record<string, unknown> = {}) => (doc: DieselDocument): DieselDocument => ({
  ...doc,
  movements: [...doc.movements, issue('b', { litresMl, ...fields }) as unknown as DieselDocument['movements'][number]],
});
/** Week 28's physical and accepted closing dip. */
const closing = (ml: number) => (doc: DieselDocument): DieselDocument => ({ ...doc, tankWeeks: doc.tankWeeks.map((w) => ({ ...w, physicalClosingMl: ml, acceptedClosingMl: ml })) });
const openVariance = (doc: DieselDocument): DieselDocument => ({
  ...doc,
  exceptions: [{ id: 'exc-1', kind: 'tank_variance', status: 'Open', title: 'Week 28 variance', detail: '', relatedTankWeekId: 'tw-28', createdAt: NOW.toISOString(), updatedAt: NOW.toISOString() }],
});
const complete = () => exported(reviewed(signedClaim()), 'final');

describe('the next action', () => {
  it.each([
    { name: 'a new company', doc: () => newClaimDocument(NOW), id: 'company', title: 'Complete company details', page: 'company', severity: 'high', button: 'Continue: Company details' },
    {
      name: 'a set-up company without a period',
      doc: () => ({ ...signedClaim(), periods: [], selectedPeriodId: '' }),
      id: 'select-period',
      title: 'Select a claim period',
      page: 'client',
      severity: 'high',
      button: 'Continue: Select claim period',
    },
    {
      name: 'a period without purchases',
      doc: () => withPeriod(signedClaim(), 'p-jun'),
      id: 'record-purchase',
      title: 'Record purchase',
      reason: 'No supplier purchase falls inside 01/06/2026 to 30/06/2026. If none was bought, say so on the Purchases page and the workflow moves on.',
      page: 'setup',
      severity: 'review',
      count: 0,
    },
    {
      name: 'a period declared without purchases moves on',
      doc: () => withPeriod(signedClaim(), 'p-jun', { noPurchasesDeclaredAt: '2026-07-01T08:00:00.000Z' }),
      id: 'generate-remaining-weeks',
      reason: '4 weeks of this period have no issue sheet yet: 2026-W23, 2026-W24, 2026-W25, 2026-W26.',
      page: 'sheets',
    },
    {
      name: 'purchases and no sheet',
      doc: () => sheetsAs(signedClaim(), () => []),
      id: 'generate-sheet',
      title: 'Generate weekly sheet',
      reason: 'No weekly issue sheet overlaps the selected claim period.',
      page: 'sheets',
      severity: 'info',
      count: 0,
      button: 'Generate weekly sheet',
    },
    {
      name: 'a sheet open for capture wins over one needing its check-in',
      doc: () => withCheckInAndOpen(true)(signedClaim()),
      id: 'capture-sheet',
      title: 'Capture returned sheet',
      reason: 'BOER-TA1-2026-W29 for 13-19 Jul has not been posted. PDF import remains review-first and never auto-posts.',
      page: 'capture',
      severity: 'review',
      count: 1,
      button: 'Continue: Capture week 13-19 Jul',
      options: { sheetId: 'sh-2026-W29' },
    },
    {
      name: 'a posted sheet without its signature',
      doc: () => withCheckInAndOpen(false)(signedClaim()),
      id: 'finish-checkin',
      title: 'Finish sheet check-in',
      reason: 'Add the foreman signature and physical closing dip for 6-12 Jul.',
      page: 'capture',
      severity: 'high',
      button: 'Continue: Finish check-in for week 6-12 Jul',
      options: { sheetId: 'sh-1' },
    },
    {
      name: 'issues beyond the stock',
      doc: () => withIssue(5_000_000)(signedClaim()),
      id: 'negative-stock',
      title: 'Correct negative tank stock',
      reason: '1 tank week has negative expected closing stock. Correct the ledger facts before continuing.',
      page: 'exceptions',
      severity: 'high',
      count: 1,
      button: 'Review negative tank stock',
    },
    {
      name: 'an open tank variance alone',
      doc: () => openVariance(signedClaim()),
      id: 'reconciliation',
      title: 'Review tank variance',
      reason: 'Review the accepted stock adjustment. Any unexplained shortage remains excluded from the claim.',
      page: 'exceptions',
      count: 1,
      button: 'Continue: Review tank variance',
      options: { exceptionId: 'exc-1' },
    },
    {
      name: 'a shortage without its variance adjustment',
      doc: () => closing(940_000)(signedClaim()),
      id: 'reconciliation',
      title: 'Resolve tank reconciliation',
      reason: '1 reconciliation control needs attention. A resolved exception never makes shortage eligible.',
      count: 1,
      button: 'Review tank reconciliation',
    },
    {
      name: 'a mixed-use issue not yet reviewed',
      doc: () => closing(930_000)(withIssue(20_000, { destinationAccountId: 'acc-bk01' })(signedClaim())),
      id: 'eligibility-items',
      title: 'Review unreviewed or stale items',
      reason: '1 issue item, 20 L, remains excluded until current final review.',
      page: 'eligibility',
      severity: 'review',
      count: 1,
      button: 'Continue: Review eligibility items',
    },
    {
      name: 'weeks without a sheet',
      doc: () => sheetsAs(signedClaim(), (sheets) => sheets.filter((s) => s.id === 'sh-1' || s.id === 'sh-2026-W31')),
      id: 'generate-remaining-weeks',
      reason: '3 weeks of this period have no issue sheet yet: 2026-W27, 2026-W29, 2026-W30.',
      page: 'sheets',
      count: 3,
    },
    {
      name: 'no current sign-off',
      doc: () => unsigned(signedClaim()),
      id: 'eligibility-signoff',
      title: 'Sign off eligibility',
      reason: 'All automatic classifications and manual allocations are final. Complete the period sign-off before VAT201 review.',
      page: 'eligibility',
      severity: 'review',
      count: 1,
    },
    { name: 'signed off', doc: () => signedClaim(), id: 'vat201-review', title: 'Review VAT201', reason: 'Complete the controlled, period-specific VAT201 review.', page: 'vat201', severity: 'review' },
    {
      name: 'a current VAT201 review',
      doc: () => reviewed(signedClaim()),
      id: 'final-export',
      title: 'Export accountant workbook',
      reason: 'Ready to export the final period-scoped evidence workbook using the current sign-off and VAT201 review.',
      page: 'exports',
      count: 0,
    },
    {
      name: 'only a draft export',
      doc: () => exported(reviewed(signedClaim()), 'draft'),
      id: 'final-export',
      reason: 'A draft workbook exists, but only a successful final workbook completes this stage.',
      count: 1,
    },
    { name: 'a final export', doc: complete, id: 'period-complete', title: 'No action required', page: 'client', severity: 'info', button: 'Start or select next period' },
    {
      name: 'a locked period without its VAT201 review',
      doc: () => locked(signedClaim()),
      id: 'locked-period',
      title: 'Review locked period',
      reason: 'This period is read-only. Review its history, then use the existing reasoned unlock workflow before changing reviewed facts. Review VAT201 is still required.',
      page: 'exceptions',
      severity: 'review',
      button: 'Continue: Review locked period',
    },
    {
      name: 'a locked period whose sign-off is next',
      doc: () => locked(unsigned(signedClaim())),
      id: 'locked-period',
      title: 'Review locked period',
      reason: 'This period is read-only. Review its history, then use the existing reasoned unlock workflow before changing reviewed facts. Sign off eligibility is still required.',
      severity: 'review',
      count: 1,
    },
    { name: 'a locked period with a current review and a final export', doc: () => locked(complete()), id: 'period-complete', title: 'No action required', page: 'client' },
  ])('$name: $id', ({ doc, id, ...expected }) => {
    const action = workflow(doc()).action;
    expect(action.id).toBe(id);
    const { title, reason, page, severity, count, button, options } = expected as Record<string, unknown>;
    if (title !== undefined) expect(action.title).toBe(title);
    if (reason !== undefined) expect([action.reason, action.hint]).toEqual([reason, reason]);
    if (page !== undefined) expect(action.page).toBe(page);
    if (severity !== undefined) expect(action.severity).toBe(severity);
    if (count !== undefined) expect(action.count).toBe(count);
    if (button !== undefined) expect([action.buttonLabel, action.label]).toEqual([button, button]);
    if (options !== undefined) expect(action.options).toEqual(options);
  });

  it("keeps the replaced rung's stage, count, record and options when a locked period stands in for it", () => {
    const open = workflow(locked(withCheckInAndOpen(true)(signedClaim()))).action;
    expect(open).toMatchObject({ id: 'locked-period', kind: 'period', stage: 'capture_dips', count: 1, relatedId: 'sh-2026-W29', options: { sheetId: 'sh-2026-W29' }, severity: 'review' });
    expect(open.reason.endsWith('Capture returned sheet is still required.')).toBe(true);
  });
});

describe('the stages', () => {
  const statuses = (doc: DieselDocument) => Object.fromEntries(workflow(doc).stages.map((s) => [s.id, s.status]));

  it('of a new company: set-up needs attention, purchases and sheets blocked, capture not started, four reviews not applicable, workbook not started', () => {
    const stages = workflow(newClaimDocument(NOW)).stages;
    expect(stages.map((s) => s.id)).toEqual(['setup', 'purchases', 'weekly_sheets', 'capture_dips', 'tank_reconciliation', 'eligibility_review', 'period_signoff', 'vat201_review', 'evidence_workbook']);
    expect(stages.map((s) => [s.status, s.fact])).toEqual([
      ['needs_attention', '0 active tanks · 0 assets · 0 activity codes'],
      ['blocked', 'Select a period before assessing purchases.'],
      ['blocked', 'Select a period before assessing weekly sheets.'],
      ['not_started', 'No period sheets to check.'],
      ['not_applicable', 'No controlled-tank issues in this period.'],
      ['not_applicable', 'No issue litres in this period.'],
      ['not_applicable', 'No issue litres in this period.'],
      ['not_applicable', 'No issue litres in this period.'],
      ['not_started', 'No current final workbook export.'],
    ]);
  });

  it('shows the declared period\'s purchases complete with the operator\'s statement', () => {
    const stage = workflow(withPeriod(signedClaim(), 'p-jun', { noPurchasesDeclaredAt: '2026-07-01T08:00:00.000Z' })).stages[1];
    expect(stage).toMatchObject({ id: 'purchases', status: 'complete', fact: 'No diesel bought in this period, recorded by the operator.', page: 'setup' });
  });

  it.each([
    {
      name: 'signed off, awaiting VAT201',
      doc: signedClaim,
      expected: { weekly_sheets: 'complete', capture_dips: 'complete', tank_reconciliation: 'complete', eligibility_review: 'complete', period_signoff: 'complete', vat201_review: 'needs_attention', evidence_workbook: 'blocked' },
    },
    { name: 'unsigned', doc: () => unsigned(signedClaim()), expected: { period_signoff: 'needs_attention', vat201_review: 'blocked' } },
    { name: 'an open sheet', doc: () => withCheckInAndOpen(true)(signedClaim()), expected: { weekly_sheets: 'needs_attention', capture_dips: 'needs_attention' } },
    { name: 'a draft only', doc: () => exported(reviewed(signedClaim()), 'draft'), expected: { vat201_review: 'complete', evidence_workbook: 'needs_attention' } },
    { name: 'complete', doc: complete, expected: { evidence_workbook: 'complete' } },
  ])('$name', ({ doc, expected }) => {
    expect(statuses(doc())).toMatchObject(expected);
  });

  it('names the facts of a finished period', () => {
    const facts = workflow(complete()).stages.map((s) => s.fact);
    expect(facts).toEqual([
      '1 active tank · 2 assets · 2 activity codes',
      '1 purchase · 500 L',
      '5 period sheets · no open capture',
      '1 posted/read-only sheet · 0 unaccepted closing dips',
      '50 L controlled outflow · 0 L shortage excluded',
      '50 L currently eligible · 0 L unresolved/stale',
      'Current · LV',
      'Current · LV',
      'Final · Ledvik_Diesel_Evidence_Boerdery_Farms_2026_07.xlsx',
    ]);
    expect(workflow(complete())).toMatchObject({ periodComplete: true, isLocked: false, hasPeriodActivity: true, exportBlockers: [] });
    expect(workflow(exported(reviewed(signedClaim()), 'draft')).stages[8]!.fact).toBe('1 draft export; draft is not final.');
  });
});

const item = (title: string, severity: AttentionItem['severity'], page: AttentionItem['page'] = 'exceptions'): AttentionItem => ({ id: `${title}:${page}`, severity, title, detail: '', page, options: {} });

describe('attention items', () => {
  it.each([
    {
      name: 'seven items: five remain, high before review, by title',
      items: [item('Zeta', 'review'), item('Beta', 'high'), item('Alpha', 'review'), item('Delta', 'info'), item('Gamma', 'high'), item('Epsilon', 'review'), item('Eta', 'review')],
      titles: ['Beta', 'Gamma', 'Alpha', 'Epsilon', 'Eta'],
    },
    { name: 'the same title and page appear once', items: [item('Alpha', 'review'), item('Alpha', 'high'), item('Alpha', 'review', 'vat201')], titles: ['Alpha', 'Alpha'] },
  ])('$name', ({ items, titles }) => {
    const ranked = rankAttention(items);
    expect(ranked.map((i) => i.title)).toEqual(titles);
    expect(ranked.every((i, n) => ranked.findIndex((j) => j.title === i.title && j.page === i.page) === n)).toBe(true);
  });

  it('keeps the first of two with one title and page', () => {
    expect(rankAttention([item('Alpha', 'review'), { ...item('Alpha', 'high'), id: 'second' }]).map((i) => [i.id, i.severity])).toEqual([['Alpha:exceptions', 'review']]);
  });

  it.each([
    { name: 'none without a period', doc: () => ({ ...signedClaim(), periods: [], selectedPeriodId: '' }), titles: [] },
    { name: 'the blocked workbook while VAT201 is outstanding', doc: signedClaim, titles: ['Final evidence workbook is blocked'] },
    {
      name: 'a stale VAT201 review, and then no blocked-workbook item',
      doc: () => withSecondPurchase(reviewed(signedClaim())),
      titles: ['VAT201 review is stale'],
    },
    {
      name: 'a week without its accepted closing dip',
      doc: () => ({ ...signedClaim(), tankWeeks: signedClaim().tankWeeks.map((w) => ({ ...w, acceptedClosingMl: null, acceptedAt: undefined })) }),
      titles: ['2026-W28 closing dip is not accepted', 'Final evidence workbook is blocked'],
    },
  ])('$name', ({ doc, titles }) => {
    const found = workflow(doc()).attention;
    expect(found.map((a) => a.title)).toEqual(titles);
  });

  it.each([
    {
      name: 'negative stock, listed once though the register has its row too',
      doc: () => withIssue(5_000_000)(signedClaim()),
      items: [
        ['high', '2026-W28 has negative expected stock', 'Correct missing inflows or overstated issues before relying on the period.', 'exceptions'],
        ['review', '5,000 L is unreviewed, stale, or pending', '5,000 L unreviewed · 0 L stale. These litres remain excluded.', 'eligibility'],
        ['review', 'Eligibility sign-off is stale', "The signed review no longer matches the selected period's current facts.", 'eligibility'],
        ['review', 'Final evidence workbook is blocked', 'The selected period does not have a current VAT201 review.', 'exports'],
      ],
    },
    {
      name: 'a shortage: the register row on the audit page and the excluded litres',
      doc: () => closing(940_000)(signedClaim()),
      items: [
        [
          'high',
          '2026-W28 has no current variance adjustment',
          'The accepted closing snapshot produces a 10 L shortage, but no posted variance adjustment is linked to this tank week. Resolving an exception does not replace the required ledger adjustment.',
          'audit',
        ],
        ['review', '10 L unexplained shortage is excluded', 'The shortage remains separate from issue eligibility and cannot become eligible.', 'exceptions'],
        ['review', 'Eligibility sign-off is stale', "The signed review no longer matches the selected period's current facts.", 'eligibility'],
        ['review', 'Final evidence workbook is blocked', 'The selected period does not have a current VAT201 review.', 'exports'],
      ],
    },
  ])('$name', ({ doc, items }) => {
    expect(workflow(doc()).attention.map((a) => [a.severity, a.title, a.detail, a.page])).toEqual(items);
  });

  it('sends a week without its accepted dip to the capture of its sheet, with the dip sentence', () => {
    const doc = { ...signedClaim(), tankWeeks: signedClaim().tankWeeks.map((w) => ({ ...w, acceptedClosingMl: null, acceptedAt: undefined })) };
    const wf = workflow(doc);
    expect(wf.attention.find((a) => a.title === '2026-W28 closing dip is not accepted')).toMatchObject({
      severity: 'high',
      detail: 'A dip was entered, but deliberate acceptance is still required.',
      page: 'capture',
      options: { sheetId: 'sh-1' },
    });
    expect(wf.action).toMatchObject({ id: 'accept-dip', reason: '2026-W28 has a physical dip, but it has not been deliberately accepted.', page: 'capture', count: 1, options: { sheetId: 'sh-1' } });
  });
});

const observation = (id: string, observedAt: string) => ({ id, assetId: 'asset-tr01', observedAt, kind: id.endsWith('e') ? 'marked_empty' : 'estimate', estimatedLitresMl: 120_500 });

describe('recent activity', () => {
  it('keeps the six latest of ten events, two at one time ordered by id', () => {
    const times = ['2026-07-21', '2026-07-22', '2026-07-23', '2026-07-24', '2026-07-25', '2026-07-26', '2026-07-27'].map((d) => `${d}T09:00:00.000Z`);
    const doc: DieselDocument = {
      ...signedClaim(),
      assetFuelObservations: [
        observation('obs-b', times[6]!),
        observation('obs-a', times[6]!),
        observation('obs-ce', times[5]!),
        observation('obs-d', times[4]!),
        observation('obs-e', times[3]!),
        observation('obs-f', times[2]!),
        observation('obs-g', '2026-07-05T09:00:00.000Z'),
        observation('obs-outside', '2026-08-02T09:00:00.000Z'),
      ],
    };
    // The sheet, its dip and the sign-off of the claim make the period's events ten.
    const recent = workflow(doc).recentActivity;
    expect(recent.map((e) => e.id)).toEqual(['observation:obs-a', 'observation:obs-b', 'observation:obs-ce', 'observation:obs-d', 'observation:obs-e', 'observation:obs-f']);
    expect(recent[2]).toMatchObject({ kind: 'asset_observation', title: 'Asset fuel observation recorded', detail: 'TR01 · marked empty', page: 'assets', options: { assetId: 'asset-tr01' } });
    expect(recent[3]!.detail).toBe('TR01 · 120.5 L estimate');
  });

  it('names the period\'s own events, newest first', () => {
    const doc = exported(reviewed(signedClaim()), 'final', '2026-07-21T10:00:00.000Z');
    expect(workflow(doc).recentActivity.map((e) => [e.kind, e.title, e.detail])).toEqual([
      ['workbook_export', 'Final evidence workbook exported', 'Ledvik_Diesel_Evidence_Boerdery_Farms_2026_07.xlsx'],
      ['dip_accepted', 'Closing dip accepted', '2026-W28 · 950 L'],
      ['sheet_posted', 'Weekly sheet posted', 'BOER-TA1-2026-W28 · 6-12 Jul'],
      ['eligibility_signoff', 'Eligibility period signed off', 'LV · 1 issue'],
      ['vat201_review', 'VAT201 support reviewed', 'LV · period-specific review'],
    ]);
  });

  it('drops events without a time and keeps ties in id order', () => {
    const event = (id: string, timestamp: string): RecentEvent => ({ id, kind: 'vat201_review', timestamp, title: '', detail: '', page: 'vat201', options: {} });
    expect(latestEvents([event('b', 't1'), event('a', 't1'), event('c', ''), event('d', 't2')]).map((e) => e.id)).toEqual(['d', 'a', 'b']);
  });
});

describe('navigation marks', () => {
  const ALL = ['welcome', 'dashboard', 'company', 'client', 'setup', 'tanks', 'assets', 'activities', 'sheets', 'capture', 'eligibility', 'eligible', 'exceptions', 'vat201', 'audit', 'exports'];
  it.each([
    { name: 'a new company', doc: () => newClaimDocument(NOW), done: [], next: 'company' },
    { name: 'no period', doc: () => ({ ...signedClaim(), periods: [], selectedPeriodId: '' }), done: ['welcome', 'company', 'tanks', 'assets', 'activities'], next: 'client' },
    {
      name: 'signed off, awaiting VAT201',
      doc: signedClaim,
      done: ['welcome', 'company', 'client', 'setup', 'tanks', 'assets', 'activities', 'sheets', 'capture', 'eligibility', 'eligible', 'exceptions'],
      next: 'vat201',
    },
    { name: 'an open sheet', doc: () => withCheckInAndOpen(true)(signedClaim()), done: ['welcome', 'company', 'client', 'setup', 'tanks', 'assets', 'activities', 'sheets', 'exceptions'], next: 'capture' },
    { name: 'complete', doc: complete, done: ALL.filter((p) => p !== 'dashboard' && p !== 'audit'), next: 'client' },
    {
      // Nothing issued yet: the review steps have nothing to review and are not ticked.
      name: 'nothing issued yet',
      doc: () => {
        const d = signedClaim();
        return { ...d, movements: d.movements.filter((m) => m.type !== 'tank_issue' && m.type !== 'garage_fill') };
      },
      done: ['welcome', 'company', 'client', 'setup', 'tanks', 'assets', 'activities', 'sheets', 'capture'],
      next: 'exceptions',
    },
  ])('$name: next $next', ({ doc, done, next }) => {
    const d = doc();
    const status = navigationStatus(d, workflow(d));
    expect(status.pages.map((p) => p.page)).toEqual(ALL);
    expect(status.pages.filter((p) => p.done).map((p) => p.page)).toEqual(ALL.filter((p) => done.includes(p)));
    expect(status.pages.filter((p) => p.next).map((p) => p.page)).toEqual([next]);
    expect(status.nextPage).toBe(next);
  });

  it('gives the next page the action\'s options', () => {
    const d = withCheckInAndOpen(true)(signedClaim());
    expect(navigationStatus(d, workflow(d))).toMatchObject({ nextPage: 'capture', nextOptions: { sheetId: 'sh-2026-W29' } });
  });
});
