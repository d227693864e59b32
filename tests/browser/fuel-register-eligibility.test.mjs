// The fuel register's eligibility review through the real program in
// Chromium: a batch percentage for the mixed-use bakkie, an automatic line
// overridden with a note, a refund rate typed on the VAT201 screen, the
// period signed off through its exact preview,
// the sign-off going stale when an activity's treatment changes, and the
// audit page's filters, notes and review activity, and a movement's row
// opening the eligibility page on that movement.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { documentSaved, menuButton, movement, readJson, seedCompany } from './fuel-register-fixtures.mjs';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const now = '2026-07-20T08:00:00.000Z';

const posted = (id, type, date, litresMl, sourceAccountId, destinationAccountId, extra = {}) => ({ ...movement(id, type, date, litresMl, sourceAccountId, destinationAccountId, '', now), ...extra });

const row = (n, id, date, assetCode, litres) => ({
  id: `row-sh-1-${id}`,
  sheetId: 'sh-1',
  rowNumber: n,
  date,
  time: '',
  assetCode,
  litres,
  meterReading: null,
  operatorCode: 'YH',
  activityCode: 'ORCH',
  locationCode: '',
  voided: false,
  voidInitials: '',
  notes: '',
});

// One posted, signed sheet of 2026-W28: a tractor issue of 40 L (eligible) and three
// issues to the mixed-use bakkie (12.345 L, 20 L and 7.5 L), all on orchard work.
const issues = [
  ['mv-tr1', '2026-07-07', 'acc-tr01', 40_000, 'TR01', 40],
  ['mv-bk1', '2026-07-07', 'acc-bk01', 12_345, 'BK01', 12.345],
  ['mv-bk2', '2026-07-08', 'acc-bk01', 20_000, 'BK01', 20],
  ['mv-bk3', '2026-07-09', 'acc-bk01', 7_500, 'BK01', 7.5],
];

const page3 = (pageNumber, kind, rowStart, rowEnd) => ({ formVersion: 'v3', kind, pageNumber, totalPages: 3, rowStart, rowEnd, footerReservedMm: 18, hasRegistrationMarks: true, hasQr: true, hasPageBarcode: true });

function companyDocument() {
  return {
    schemaVersion: 5,
    onboardingComplete: true,
    business: { id: 'biz-1', name: 'Boerdery Farms', sector: 'Farming', vatNumber: '4123456789', dieselRefundRegistered: true, contactName: '', reviewerInitials: 'AB', notes: '' },
    accounts: [
      { id: 'acc-supplier', kind: 'supplier', label: 'Supplier', active: true },
      { id: 'acc-unexplained', kind: 'unexplained_variance', label: 'Unexplained variance', active: true },
      { id: 'acc-loss', kind: 'recorded_loss', label: 'Recorded loss', active: true },
      { id: 'acc-tank1', kind: 'tank', label: 'Bulk Tank 1', active: true, entityId: 'tank-1' },
      { id: 'acc-tr01', kind: 'asset', label: 'TR01', active: true, entityId: 'asset-tr01' },
      { id: 'acc-bk01', kind: 'asset', label: 'BK01', active: true, entityId: 'asset-bk01' },
      { id: 'acc-opening', kind: 'opening_balance', label: 'Opening balance', active: true },
    ],
    tanks: [{ id: 'tank-1', code: 'TA1', name: 'Bulk Tank 1', location: 'Homestead', capacityLitres: 5000, accountId: 'acc-tank1', active: true }],
    assets: [
      { id: 'asset-tr01', code: 'TR01', name: 'Main tractor', assetType: 'Tractor', accountId: 'acc-tr01', defaultUsage: 'eligible', tankCapacityLitres: 400, active: true },
      { id: 'asset-bk01', code: 'BK01', name: 'Farm bakkie', assetType: 'Bakkie', accountId: 'acc-bk01', defaultUsage: 'mixed', active: true },
    ],
    activities: [
      { id: 'act-1', code: 'ORCH', name: 'Orchard work', defaultEligibility: 'qualifying', active: true },
      { id: 'act-2', code: 'ROAD', name: 'Public road', defaultEligibility: 'non_qualifying', active: true },
    ],
    operators: [{ id: 'op-1', code: 'YH', name: 'Yard hand', active: true }],
    movements: [
      posted('mv-open', 'opening', '2026-06-30', 1_000_000, 'acc-opening', 'acc-tank1', { memo: 'Opening dip' }),
      ...issues.map(([id, date, to, ml]) => posted(id, 'tank_issue', date, ml, 'acc-tank1', to, { sheetId: 'sh-1', sheetRowId: `row-sh-1-${id}`, activityId: 'act-1', activityCode: 'ORCH' })),
    ],
    sheets: [
      {
        id: 'sh-1',
        identity: { sheetId: 'BOER-TA1-2026-W28', businessCode: 'BOER', tankCode: 'TA1', isoWeek: '2026-W28', formVersion: 'v3' },
        tankEntityId: 'tank-1',
        tankAccountId: 'acc-tank1',
        weekStart: '2026-07-06',
        weekEnd: '2026-07-12',
        status: 'Posted',
        pages: [page3(1, 'issue', 1, 10), page3(2, 'issue', 11, 20), page3(3, 'close', 0, 0)],
        closeBlock: { mode: 'dip_only', physicalClosingLitres: null, dipAt: null, foremanSignaturePresent: true },
        createdAt: now,
        updatedAt: now,
      },
    ],
    captureRows: issues.map(([id, date, , , code, litres], i) => row(i + 1, id, date, code, litres)),
    periods: [{ id: 'p-jul', periodType: 'Monthly', startDate: '2026-07-01', endDate: '2026-07-31', label: '2026-07', status: 'Draft', reviewerNotes: '' }],
    selectedPeriodId: 'p-jul',
    supplierAccountId: 'acc-supplier',
  };
}

describe('eligibility review and period sign-off', () => {
  let app;
  let page;
  let documentFile;

  before(async () => {
    const iso = isolatedEnvironment();
    documentFile = seedCompany(iso, companyDocument(), { at: now });
    app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env });
    page = app.page;
    await page.locator('.fuel-page-title').filter({ hasText: 'Dashboard' }).waitFor();
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  const stored = () => readJson(documentFile);
  const savedUntil = (check) => documentSaved(documentFile, check);
  const menu = (name) => menuButton(page, name);
  const card = (id) => page.locator(`.fuel-review-card[data-movement-id="${id}"]`);
  const filter = (label) => page.getByRole('group', { name: 'Filter review items' }).getByRole('button', { name: new RegExp(`^${label} \\(\\d+\\)$`) });
  const signoff = () => page.locator('.fuel-elig-signoff');
  const status = () => page.locator('.fuel-signoff-status');

  it('opens on the three mixed-use issues that need the accountant', async () => {
    await menu('Eligibility review').click();
    await page.getByRole('heading', { name: 'Period review position' }).waitFor();
    assert.equal(await filter('Needs accountant attention').textContent(), 'Needs accountant attention (3)');
    assert.equal(await filter('Mixed').textContent(), 'Mixed (3)');
    assert.deepEqual(await page.locator('.fuel-eligibility > section .fuel-review-card').evaluateAll((cards) => cards.map((c) => c.dataset.movementId)), ['mv-bk1', 'mv-bk2', 'mv-bk3']);
    assert.equal(await status().textContent(), 'Not ready');
    assert.equal(await signoff().getByRole('button', { name: 'Preview period sign-off' }).isDisabled(), true);
    assert.equal(await signoff().locator('.blocker-card-summary').textContent(), 'Sign-off is blocked: 3 mixed-use issues still need an eligible percentage and rationale.');
  });

  it('sets the bakkie issues to 33.33 % in one batch, rounding each eligible portion down', async () => {
    const batch = page.locator('.fuel-elig-batch');
    assert.equal(await batch.getByLabel('Asset type').inputValue(), 'Bakkie');
    await batch.getByLabel('Batch eligible percentage').fill('33.33');
    await batch.getByRole('button', { name: 'Apply percentage' }).click();
    assert.equal(await batch.getByRole('status').textContent(), 'Enter the rationale for the mixed-use percentage. The app does not choose the legal percentage.');
    assert.equal(stored().eligibilityReviewEvents?.length ?? 0, 0);
    await batch.getByLabel('Batch rationale').fill('Logbook: a third of the bakkie trips are orchard work');
    await batch.getByRole('button', { name: 'Apply percentage' }).click();
    assert.equal(await batch.getByRole('status').textContent(), '3 issues set to 33.33% farming. Change any one below if needed.');
    const doc = await savedUntil((d) => d.eligibilityReviewEvents?.length === 3);
    assert.deepEqual(
      doc.eligibilityReviewEvents.map((e) => [e.movementId, e.decision, e.eligiblePercentage, e.eligibleMl, e.nonEligibleMl, e.unresolvedMl, e.source]),
      [
        ['mv-bk1', 'mixed_apportionment', 33.33, 4_114, 8_231, 0, 'batch'],
        ['mv-bk2', 'mixed_apportionment', 33.33, 6_666, 13_334, 0, 'batch'],
        ['mv-bk3', 'mixed_apportionment', 33.33, 2_499, 5_001, 0, 'batch'],
      ],
    );
    const batchId = doc.eligibilityReviewEvents[0].batchId;
    assert.match(batchId, /^batch-2\d{3}-\d\d-\d\dT/);
    assert.deepEqual(doc.eligibilityReviewEvents.map((e) => e.id), [0, 1, 2].map((i) => `review-${batchId}-${i}`));
    assert.equal(await filter('Needs accountant attention').textContent(), 'Needs accountant attention (0)');
    await filter('Manual decisions').click();
    assert.match(await card('mv-bk1').locator('.fuel-review-current').textContent(), /^Mixed-use apportionment \(1–99%\) · 4\.114 L eligible \+ 8\.231 L non-eligible \+ 0 L unresolved · AB$/);
  });

  it('overrides the automatic tractor line only with a note, then shows it among the manual decisions', async () => {
    await filter('Needs accountant attention').click();
    await page.locator('summary', { hasText: 'Automatically classified' }).click();
    const tractor = card('mv-tr1');
    assert.equal(await tractor.locator('.fuel-review-current').textContent(), 'System allocation: 100% eligible');
    await tractor.getByLabel('Decision').selectOption({ label: 'Confirm non-eligible / 0%' });
    await tractor.getByRole('button', { name: 'Save review' }).click();
    assert.equal(await tractor.getByRole('alert').textContent(), 'A rationale is required to override an automatic classification.');
    assert.equal(await tractor.getByLabel('Note / rationale').evaluate((e) => e === document.activeElement), true);
    assert.equal(stored().eligibilityReviewEvents.length, 3);
    await tractor.getByLabel('Note / rationale').fill('Tractor hired out to the neighbour this week');
    await tractor.getByRole('button', { name: 'Save review' }).click();
    const doc = await savedUntil((d) => d.eligibilityReviewEvents.length === 4);
    const override = doc.eligibilityReviewEvents[3];
    assert.deepEqual(
      [override.movementId, override.decision, override.eligibleMl, override.nonEligibleMl, override.source, override.note, override.reviewerInitials],
      ['mv-tr1', 'confirm_non_eligible', 0, 40_000, 'individual', 'Tractor hired out to the neighbour this week', 'AB'],
    );
    assert.match(override.id, /^eligibility-review-/);
    assert.equal(await filter('Manual decisions').getAttribute('aria-pressed'), 'true');
    assert.equal(await card('mv-tr1').locator('.fuel-review-saved').textContent(), 'Review saved 40 L confirmed as 0% eligible AB');
    assert.equal(await card('mv-tr1').getByLabel('Note / rationale').inputValue(), '');
    assert.match(await card('mv-tr1').locator('.fuel-review-current').textContent(), /^Confirm non-eligible \/ 0% · 0 L eligible \+ 40 L non-eligible/);
    assert.equal(await status().textContent(), 'Ready to sign off');
  });

  it('prices the eligible litres at the rate typed on the VAT201 screen', async () => {
    await menu('VAT201 summary').click();
    const working = page.locator('.fuel-dated-refund');
    assert.equal(await working.locator('tbody tr').first().locator('td').nth(2).textContent(), 'Rate missing / review');
    await page.getByLabel('Refund rate (R per eligible litre)').fill('4');
    await working.getByText('Estimated refund: R 53.12. Rounded once after summing dated eligible allocations.').waitFor();
    assert.deepEqual(await working.locator('tbody tr').first().locator('td').allTextContents(), ['01/07/2026 to 31/07/2026', '13.279 L', '4.0000', 'R 53.12']);
    assert.equal(await page.locator('.fuel-rate-field .fuel-hint').textContent(), 'R4.00 since Jul 2026');
    const doc = await savedUntil((d) => d.refundRatePerLitre === 4);
    assert.deepEqual(doc.rateRules.map((r) => [r.kind, r.effectiveFrom, r.value, r.notes]), [['refund_rate_per_litre', '2026-07-01', 4, '']]);
    await menu('Eligibility review').click();
    await filter('Manual decisions').click();
  });

  it('signs the period off through the exact preview, which a later change makes stale until refreshed', async () => {
    const panel = signoff();
    await panel.getByLabel('Reviewer initials').fill('');
    await panel.getByRole('button', { name: 'Preview period sign-off' }).click();
    assert.equal(await panel.getByRole('status').textContent(), 'Reviewer initials are required.');
    assert.equal(await panel.getByLabel('Reviewer initials').evaluate((e) => e === document.activeElement), true);
    await panel.getByLabel('Reviewer initials').fill('cd');
    await panel.getByRole('button', { name: 'Preview period sign-off' }).click();
    const preview = page.locator('.fuel-elig-preview');
    await preview.getByRole('heading', { name: 'Exact sign-off preview' }).waitFor();
    const figures = await preview.locator('dl > div').evaluateAll((rows) => rows.map((r) => [r.querySelector('dt').textContent, r.querySelector('dd').textContent]));
    assert.deepEqual(figures, [
      ['Automatically eligible', '0 L'],
      ['Automatically non-eligible', '0 L'],
      ['Manually eligible', '13.279 L'],
      ['Manually non-eligible', '66.566 L'],
      ['Mixed split', '13.279 L / 26.566 L'],
      ['Known losses', '0 L'],
      ['Accepted shortage', '0 L'],
      ['Surplus', '0 L'],
      ['Unresolved', '0 L'],
      ['Exact conservation:', 'Passed'],
      ['Reviewer', 'CD'],
    ]);
    // Replacing one batch review after the preview changes the position the preview froze.
    const bk3 = card('mv-bk3');
    await bk3.getByLabel('Eligible percentage').fill('50');
    await bk3.getByRole('button', { name: 'Save review' }).click();
    assert.equal(await bk3.getByRole('alert').textContent(), 'Enter the rationale for the mixed-use percentage. The app does not choose the legal percentage.');
    await bk3.getByLabel('Note / rationale').fill('Week 28 trips were half orchard work');
    await bk3.getByRole('button', { name: 'Save review' }).click();
    await savedUntil((d) => d.eligibilityReviewEvents.length === 5);
    await preview.getByRole('alert').filter({ hasText: 'The review, controls or audit position changed after this preview. Refresh it before confirming.' }).waitFor();
    assert.equal(await preview.getByRole('button', { name: 'Confirm period sign-off' }).isDisabled(), true);
    await preview.getByRole('button', { name: 'Refresh preview' }).click();
    assert.equal(await preview.getByRole('alert').count(), 0);
    assert.equal(await preview.locator('dl > div', { hasText: 'Manually eligible' }).locator('dd').textContent(), '14.53 L');
    await preview.getByRole('button', { name: 'Confirm period sign-off' }).click();
    assert.equal(await panel.getByRole('status').last().textContent(), 'Period eligibility sign-off saved. The item review set and exact litre snapshot are retained.');
    const doc = await savedUntil((d) => d.eligibilitySignoffEvents?.length === 1);
    const event = doc.eligibilitySignoffEvents[0];
    assert.deepEqual([event.reviewerInitials, event.issueMovementIds, event.priorSignoffEventId], ['CD', ['mv-bk1', 'mv-bk2', 'mv-bk3', 'mv-tr1'], undefined]);
    assert.deepEqual(event.currentReviewEventIds, [...doc.eligibilityReviewEvents.slice(0, 2).map((e) => e.id), ...doc.eligibilityReviewEvents.slice(3).map((e) => e.id)].sort());
    assert.equal(doc.periods[0].status, 'InReview');
    assert.equal(await status().textContent(), 'Signed off');
    assert.match(await panel.textContent(), /Current sign-off by CD · /);
  });

  it("makes the reviews and the sign-off stale when the activity's treatment changes, and blocks a new sign-off", async () => {
    await card('mv-tr1').getByRole('button', { name: 'Open activity' }).click();
    await page.getByRole('heading', { name: 'Edit activity' }).waitFor();
    await page.getByLabel('Default eligibility treatment').selectOption({ label: 'Depends on circumstances — require review' });
    await page.getByRole('button', { name: 'Save activity' }).click();
    await page.getByRole('button', { name: 'Continue' }).click();
    await savedUntil((d) => d.activities.find((a) => a.id === 'act-1').defaultEligibility === 'review');
    await menu('Eligibility review').click();
    await page.getByRole('heading', { name: 'Period review position' }).waitFor();
    assert.equal(await status().textContent(), 'Signed off but stale');
    assert.equal(await filter('Stale').textContent(), 'Stale (4)');
    const panel = signoff();
    assert.match(await panel.textContent(), /The sign-off by CD on .* is stale\. History remains; a fresh sign-off is required\./);
    assert.equal(await panel.locator('.blocker-card-title').textContent(), 'Period sign-off is blocked');
    assert.equal(await panel.locator('.blocker-card-summary').textContent(), 'Sign-off is blocked: 4 stale reviews must be replaced.');
    assert.equal(await panel.getByRole('button', { name: 'Preview period sign-off' }).isDisabled(), true);
    assert.match(await card('mv-bk1').textContent(), /The latest saved decision no longer matches the current movement, register, sheet or issue-specific exception facts\./);
  });

  it("filters the audit page's findings, keeps a reviewer note and lists the review activity", async () => {
    // The audit log's button carries the count of open findings beside its label.
    await page.getByRole('navigation', { name: 'Fuel register pages' }).getByRole('button', { name: /^Audit log/ }).click();
    const filters = page.getByRole('group', { name: 'Filter issues' });
    await filters.waitFor();
    const counts = await filters.getByRole('button').allTextContents();
    assert.equal(counts[0].startsWith('All ('), true);
    await filters.getByRole('button', { name: /^High \(/ }).click();
    const rows = page.locator('.fuel-audit-rows > li');
    const severities = await rows.locator('p > strong').allTextContents();
    assert.equal(severities.length > 0, true);
    assert.deepEqual([...new Set(severities)], ['High']);
    const first = rows.first();
    const id = await first.getAttribute('data-issue-id');
    await first.getByRole('button', { name: 'Accept risk' }).waitFor();
    assert.equal(await first.getByRole('button', { name: 'Accept risk' }).isDisabled(), true);
    await first.getByLabel('Reviewer note').fill('Purchases are invoiced in August for this farm');
    await first.getByRole('button', { name: 'Accept risk' }).click();
    const doc = await savedUntil((d) => d.auditOverrides?.some((o) => o.issueId === id && o.status === 'AcceptedRisk'));
    assert.equal(doc.auditOverrides.find((o) => o.issueId === id).reviewerNote, 'Purchases are invoiced in August for this farm');
    await filters.getByRole('button', { name: /^Accepted risk \(/ }).click();
    assert.equal(await filters.getByRole('button', { name: /^Accepted risk \(/ }).textContent(), 'Accepted risk (1)');
    assert.deepEqual(await rows.evaluateAll((r) => r.map((x) => x.dataset.issueId)), [id]);
    assert.equal(await rows.first().getByLabel('Reviewer note').inputValue(), 'Purchases are invoiced in August for this farm');

    const activity = page.locator('.fuel-review-activity');
    await activity.getByRole('heading', { name: 'Eligibility review activity' }).waitFor();
    const items = activity.locator('li');
    assert.equal(await items.count(), 5);
    const marks = await items.locator('p:first-child > strong').allTextContents();
    // Newest first: the bk3 replacement and the tractor override are each their line's latest and stale now; the first bk3 batch event is superseded.
    assert.deepEqual(marks, ['Stale', 'Stale', 'Superseded', 'Stale', 'Stale']);
    assert.match(await items.first().textContent(), /BK01 · 7\.5 L.*Mixed-use apportionment \(1–99%\) → Mixed-use apportionment \(1–99%\) · AB · .*3\.75 L eligible \+ 3\.75 L non-eligible \+ 0 L unresolved.*Reason: Week 28 trips were half orchard work/);
    assert.match(await items.nth(2).textContent(), /Reason: Logbook: a third of the bakkie trips are orchard work · Batch batch-/);

    // A movement's row opens the eligibility page on that movement.
    await filters.getByRole('button', { name: /^All \(/ }).click();
    await page.locator('.fuel-audit-rows > li[data-issue-id="tank-issue-week-missing:mv-bk2"]').getByRole('button', { name: 'Open related record' }).click();
    await page.locator('.fuel-page-title').filter({ hasText: 'Eligibility review' }).waitFor();
    assert.equal(await card('mv-bk2').locator('.fuel-review-selected').textContent(), 'Selected from audit log');
    assert.equal(await filter('All attention / manual').getAttribute('aria-pressed'), 'true');
  });
});
