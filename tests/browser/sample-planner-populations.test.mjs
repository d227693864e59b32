// The planner's assertion grid (stage 01), the building of both sides with
// the population dashboard, side panels and movement table (stage 03) and
// the printable method disclosure (stage 05), in the real program's window.
// Each section starts from an engagement written through the program's own
// commands: its ledger, its working paper, its saved trial-balance
// reconciliation and, where a journey needs one, a risk plan or a finalised
// run.

import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { startProgram } from './harness.mjs';
import { assertFitsNarrowWindow, chooseStage, openSection, prepareEngagement, recordCalls, screenshot } from './planner-population-steps.mjs';

const program = 'ledvik_sample_planner';
const judged = [{ assertion: 'existence_and_occurrence', rmm: 'high', assuranceObtained: 'none' }];

// Sales (4000): seven debit lines, three credit lines and one line whose date
// cannot be read. Revenue (4100), Fees (4200): two lines each. Operating
// expenses: one line each on 6100 and 6200. Interest (1000): three lines.
const ledgerRows = [
  ...[110, 120, 130, 140, 150, 160, 170].map((amount, i) => [`2024-03-${String(i + 1).padStart(2, '0')}`, '4000', 'Sales', `Invoice ${i + 1}`, `INV${i + 1}`, amount, null]),
  ...[10, 20, 30].map((amount, i) => [`2024-04-${String(i + 1).padStart(2, '0')}`, '4000', 'Sales', `Credit note ${i + 1}`, `CN${i + 1}`, null, amount]),
  ['2025-14-03', '4000', 'Sales', 'Invoice with a bad date', 'INV99', 999, null],
  ['2024-05-01', '4100', 'Other revenue', 'Rent', 'R1', 500, null],
  ['2024-05-02', '4100', 'Other revenue', 'Rent', 'R2', 700.5, null],
  ['2024-07-01', '4200', 'Fees', 'Fee', 'F1', 100, null],
  ['2024-07-02', '4200', 'Fees', 'Fee', 'F2', 200, null],
  ['2024-08-01', '6100', 'Travel', 'Flight', 'T1', 400, null],
  ['2024-08-02', '6200', 'Rent', 'Office rent', 'O1', 900, null],
  ['2024-06-01', '1000', 'Interest received', 'Receipt', 'B1', 250, null],
  ['2024-06-02', '1000', 'Interest received', 'Payment', 'B2', null, 75.25],
  ['2024-06-03', '1000', 'Interest received', 'Receipt', 'B3', 80, null],
];

describe('sample planner stages 01, 03 and 05 on prepared sections', () => {
  let app;
  let path;
  const dir = mkdtempSync(join(tmpdir(), 'ledvik-planner-populations-'));
  before(async () => {
    app = await startProgram({
      program,
      env: { LANG: 'en_US.UTF-8', LANGUAGE: 'en_US' },
      dialogAnswers: Array(12).fill(join(dir, 'audit-engagement.json')),
    });
    await app.page.setViewportSize({ width: 1180, height: 900 });
    path = await prepareEngagement(app, dir, {
      ledgerRows,
      sections: [
        {
          accountId: 'sales',
          accountName: 'Sales',
          codes: ['4000'],
          purpose: 'revenue',
          judgements: judged,
          tbRows: [['4000', 'Sales', 1919, null]],
          method: { method: 'random', requestedSize: 10 },
        },
        {
          accountId: 'fees',
          accountName: 'Fees',
          codes: ['4200'],
          purpose: 'revenue',
          judgements: judged,
          tbRows: [['4200', 'Fees', 300, null]],
          method: { method: 'entire_population' },
        },
        {
          accountId: 'opex',
          accountName: 'Operating Expenses',
          codes: ['6100', '6200'],
          purpose: 'operating-expenses',
          judgements: [{ assertion: 'completeness', rmm: 'medium', assuranceObtained: 'low' }],
          tbRows: [['6100', 'Travel', 400, null], ['6200', 'Rent', 900, null]],
        },
        { accountId: 'revenue', accountName: 'Revenue', codes: ['4100'], purpose: 'revenue', judgements: [], tbRows: [['4100', 'Other revenue', 1200.5, null]] },
        {
          accountId: 'interest',
          accountName: 'Interest',
          codes: ['1000'],
          purpose: 'revenue',
          judgements: judged,
          tbRows: [['1000', 'Interest received', 254.75, null]],
          finalise: { method: 'entire_population' },
        },
      ],
      expensePlan: {
        version: 1,
        parentAccountId: 'opex',
        selectedAccountCodes: ['6100', '6200'],
        groups: [{ groupId: 'travel', name: 'Travel', accountCodes: ['6100'], procedureTemplate: { templateId: 'custom', templateVersion: 1 } }],
      },
    });
  });
  after(async () => {
    await app?.stop();
    rmSync(dir, { recursive: true, force: true });
  });

  it('grades VA then C in that order, shows the interval without a population and holds a clamped net at zero, then saves', async () => {
    const { page } = app;
    const derived = recordCalls(page, 'derive_audit_account_factor');
    await openSection(page, 'Revenue');
    const grid = page.getByRole('region', { name: 'Assertions and assessed risk' });
    await grid.getByText('No assertions are graded for this section yet, and the method cannot be saved without at least one.').waitFor();
    await grid.getByText('Tick and grade at least one assertion below.').waitFor();
    assert.equal(await grid.getByLabel('Valuation and allocation risk of material misstatement').isDisabled(), true);

    await grid.getByLabel('Test Valuation and allocation').check();
    await grid.getByLabel('Test Completeness').check();
    await grid.getByLabel('Valuation and allocation risk of material misstatement').selectOption('low');
    await grid.getByLabel('Valuation and allocation assurance already obtained').selectOption('high');
    const readout = grid.getByLabel('Derived sampling plan');
    // Completeness high with no assurance (2.78) and a clamped zero for VA: the mean is 1.39.
    await readout.getByText('1.39', { exact: true }).waitFor();
    assert.equal(await readout.locator('dd').nth(1).textContent(), '75 000.00');
    assert.equal(await readout.locator('dd').nth(2).textContent(), '53 956.83');
    assert.equal(await page.getByTestId('grid-sample-size').textContent(), 'Needs a population');
    await grid
      .getByText('The interval above is final. The SAMPLE SIZE needs a population — it is the residual left after individually significant and unusual items are carved out, so it appears once the population is built.')
      .waitFor();
    const last = derived.at(-1);
    assert.deepEqual(last.judgements, [
      { assertion: 'valuation_and_allocation', rmm: 'low', assuranceObtained: 'high' },
      { assertion: 'completeness', rmm: 'high', assuranceObtained: 'none' },
    ]);
    assert.equal(last.accountId, 'revenue');

    await grid.getByText('How the factor was derived').click();
    const workings = grid.locator('.judgement-workings tbody tr');
    assert.deepEqual(await workings.nth(0).locator('td').allTextContents(), [
      'Valuation and allocation',
      '0.96',
      '2.78',
      '0 — assurance exceeded the risk, so this is held at zero',
    ]);
    assert.deepEqual(await workings.nth(1).locator('td').allTextContents(), ['Completeness', '2.78', '0', '2.78']);
    await assertFitsNarrowWindow(page, 'the assertion grid');
    await screenshot(page, 'assertion-grid');

    // Completeness asks for the population it is tested on; the save needs it.
    await page.getByText('A recorded GL sample does not ordinarily test omitted transactions.').waitFor();
    await page.getByLabel('Actual completeness population or alternative procedure').fill('Rent schedule agreed to lease contracts');
    await page.getByRole('button', { name: 'Save judgement and details' }).click();
    await page.getByRole('status').filter({ hasText: 'Ledvik records the GL-to-TB population completeness conclusion separately' }).waitFor();
    const saved = JSON.parse(readFileSync(path, 'utf8'));
    const account = saved.accounts.find((a) => a.accountId === 'revenue');
    assert.deepEqual(
      account.judgements.map((j) => j.assertion),
      ['valuation_and_allocation', 'completeness'],
    );
    assert.equal(account.project.details.completenessPopulationDescription, 'Rent schedule agreed to lease contracts');
  });

  it('builds both sides in one pass and shows the scope, the shared issue once, the dashboard, each side and the ledger movement', async () => {
    const { page } = app;
    await openSection(page, 'Sales');
    await chooseStage(page, 'Populations & preview');
    await page.getByText('Stage 03 · both sides, one pass').waitFor();
    const draw = page.locator('.population-draw');
    await draw.getByText('This sample is drawn from 1 account.').waitFor();
    assert.deepEqual(await draw.getByRole('list', { name: 'Accounts sampled' }).getByRole('listitem').allTextContents(), ['4000 · Sales']);
    // The section's rows as imported, before any build.
    const movement = page.getByRole('table', { name: 'What the section’s ledger moved' });
    await movement.waitFor();
    assert.deepEqual(await movement.locator('tbody tr').first().locator('th, td').allTextContents(), ['4000 · Sales', '8', '1 979.00', '3', '60.00', '1 919.00']);
    assert.equal(await movement.locator('tfoot th').textContent(), 'Section total — compare to the leadsheet');

    await page.getByRole('button', { name: 'Build both sides' }).click();
    await page.getByText('Both sides computed: debits and credits each carry their own interval and size.').waitFor();
    await page.getByRole('button', { name: 'Rebuild both sides' }).waitFor();

    // The unreadable line concerns both sides and is said once, above the dashboard.
    const blocked = draw.getByText(/ledger lines could not be read \(usually a date such as 2025-14-03\)/);
    assert.equal(await blocked.count(), 1);
    assert.match(await blocked.textContent(), /^1 ledger lines could not be read/);

    const dashboard = page.getByRole('region', { name: 'This population' });
    await dashboard.getByText('Material entries reach performance materiality of 75 000.00 and are tested in full, so they are not in the population the sample was drawn from.').waitFor();
    const board = dashboard.getByRole('table', { name: 'Debits and credits for each account sampled' });
    assert.deepEqual(await board.locator('tbody tr').first().locator('th, td').allTextContents(), ['4000', '980.00', '60.00', '0.00', '0.00', '10']);
    assert.deepEqual(await board.locator('tfoot tr').locator('th, td').allTextContents(), ['All accounts', '980.00', '60.00', '0.00', '0.00', '10']);
    assert.equal(await board.getByText('Entries touching several accounts').count(), 0);

    const debits = page.getByRole('region', { name: 'Debits', exact: true });
    const credits = page.getByRole('region', { name: 'Credits', exact: true });
    await debits.getByText('Showing 5 of 7 selected items; the export carries every one.').waitFor({ state: 'attached' });
    await debits
      .getByText('The leftover population asked for 10 items and 7 were available, so the sample is 3 short of the planned size. That is a planned-size note, not a failed import.')
      .waitFor();
    await credits.getByText('The leftover population asked for 10 items and 3 were available, so the sample is 7 short of the planned size.', { exact: false }).waitFor();
    await debits.getByText('How this population was built, and every item drawn').click();
    const ladder = debits.getByRole('table', { name: 'Debits bridge' });
    assert.deepEqual(await ladder.locator('th').allTextContents(), [
      'Source rows',
      '− Heading and balance rows',
      '− Rows excluded by decision',
      '− Rows that could not be read',
      '− Accounts not tested',
      '− Other side of the ledger',
      "= This side's rows",
    ]);
    assert.deepEqual(await ladder.locator('tr').last().locator('td').allTextContents(), ['7 rows', 'Net 980.00', 'Absolute 980.00']);
    const items = debits.getByRole('table', { name: 'Debits selected items' });
    assert.equal(await items.locator('tbody tr').count(), 5);
    assert.match(await items.locator('tbody tr').first().locator('td').nth(1).textContent(), /^Random draw \d+ · /);
    assert.match(await items.locator('tbody tr').first().locator('td').nth(3).textContent(), /^GL!\d+$/);
    await assertFitsNarrowWindow(page, 'stage 03 after a build');
    await screenshot(page, 'both-sides');
    // The held review opens the finalise stage.
    assert.equal(await page.locator('.planner-rail__stage').nth(3).getAttribute('data-state'), 'open');

    // An entry touching several accounts comes last on the dashboard.
    const bridge = (url) => url.pathname === '/__ledvik/invoke';
    await page.route(
      bridge,
      async (route) => {
        const body = JSON.parse(route.request().postData() ?? '{}');
        if (body.name !== 'preview_audit_selection_pair') return route.continue();
        const response = await route.fetch();
        const reply = await response.json();
        reply.value.credit.preview.accountSummaries.push({
          accountCode: null,
          unitCount: 2,
          grossDebits: '5',
          grossCredits: '5',
          materialUnitCount: 0,
          materialGrossDebits: '0',
          materialGrossCredits: '0',
        });
        await route.fulfill({ response, json: reply });
      },
    );
    await page.getByRole('button', { name: 'Rebuild both sides' }).click();
    await page.getByText('Both sides computed: debits and credits each carry their own interval and size.').waitFor();
    const rows = page.getByRole('table', { name: 'Debits and credits for each account sampled' }).locator('tbody tr');
    assert.equal(await rows.count(), 2);
    assert.match(await rows.last().locator('th').textContent(), /^Entries touching several accountsNot split between accounts — one entry, several codes\.$/);
    await page.unroute(bridge);
  });

  it('builds both sides with the seed as typed: the form stops it from a save, the program refuses it on the build', async () => {
    const { page } = app;
    await openSection(page, 'Sales');
    for (const typed of ['a'.repeat(63), 'AB'.repeat(32)]) {
      await chooseStage(page, 'Method & rules');
      await page.getByLabel('Seed').fill(` ${typed} `);
      await chooseStage(page, 'Populations & preview');
      const built = recordCalls(page, 'preview_audit_selection_pair');
      await page.getByRole('button', { name: /^(Re)?[Bb]uild both sides$/ }).click();
      await page.locator('.planner-errors').waitFor();
      assert.deepEqual((await page.locator('.planner-errors p').allTextContents()).slice(1), ['Seed must be 64 lowercase hexadecimal characters.']);
      assert.equal(built.length, 1);
      assert.equal(built[0].samplingPlan.seed, typed);
      assert.equal(await page.getByRole('region', { name: 'Debits', exact: true }).count(), 0);
      assert.equal(await page.getByRole('button', { name: 'Build both sides' }).isDisabled(), false);

      // The form still holds the seed as typed and still stops it before a save.
      const log = recordCalls(page, 'configure_audit_risk_and_plan');
      await chooseStage(page, 'Method & rules');
      assert.equal(await page.getByLabel('Seed').inputValue(), ` ${typed} `);
      await page.getByRole('button', { name: 'Save method and continue' }).click();
      assert.equal(await page.locator('#method-seed-check').textContent(), 'Enter exactly 64 lowercase hexadecimal characters, or leave blank.');
      await page.waitForTimeout(200);
      assert.equal(log.length, 0);
    }
    await page.getByLabel('Seed').fill('');
  });

  it('keeps both built sides when the section is closed and opened again with nothing changed', async () => {
    const { page } = app;
    await openSection(page, 'Sales');
    await chooseStage(page, 'Method & rules');
    await page.getByRole('button', { name: 'Save method and continue' }).click();
    await page.getByText('Draft method saved. Build the populations to validate both sides.').waitFor();
    await page.getByRole('button', { name: 'Build both sides' }).click();
    await page.getByText('Both sides computed', { exact: false }).first().waitFor();
    const debits = page.getByRole('region', { name: 'Debits', exact: true });
    const drawn = await debits.innerText();

    await page.getByRole('button', { name: 'Engagement', exact: true }).click();
    await page.getByRole('button', { name: 'Open Sales', exact: true }).click();
    await page.getByText('Sales reopened where it was left.').waitFor();
    await chooseStage(page, 'Populations & preview');
    await page.getByRole('button', { name: 'Rebuild both sides' }).waitFor();
    assert.equal(await debits.innerText(), drawn);
    assert.equal(await page.locator('.planner-rail__stage').nth(3).getAttribute('data-state'), 'open');

    // A change of method after the build: reopening asks for a new build.
    await chooseStage(page, 'Method & rules');
    await page.getByLabel('Selection method').selectOption('random');
    await page.getByRole('button', { name: 'Engagement', exact: true }).click();
    await page.getByRole('button', { name: 'Open Sales', exact: true }).click();
    await page.getByText('Sales reopened where it was left.').waitFor();
    await chooseStage(page, 'Populations & preview');
    await page.getByRole('button', { name: 'Build both sides' }).waitFor();
  });

  it('refuses a build while the method form makes no plan, instead of building the saved method', async () => {
    const { page } = app;
    await openSection(page, 'Sales');
    await chooseStage(page, 'Method & rules');
    await page.getByLabel('Selection method').selectOption('random');
    await page.getByLabel('Requested representative residual sample size (required)').fill('0');
    await chooseStage(page, 'Populations & preview');
    const sliced = recordCalls(page, 'slice_engagement_ledger_to_section');
    const built = recordCalls(page, 'preview_audit_selection_pair');
    await page.getByRole('button', { name: /^(Re)?[Bb]uild both sides$/ }).click();
    await page.locator('.planner-errors').waitFor();
    assert.deepEqual((await page.locator('.planner-errors p').allTextContents()).slice(1), [
      'Requested representative residual sample size must be a whole number of at least 1.',
    ]);
    await page.waitForTimeout(200);
    assert.deepEqual([sliced.length, built.length], [0, 0]);
    assert.equal(await page.getByRole('region', { name: 'Debits', exact: true }).count(), 0);
  });

  it('builds a section without a method on the ordinary monetary-unit method off the grid, with a fresh seed', async () => {
    const { page } = app;
    const built = recordCalls(page, 'preview_audit_selection_pair');
    await openSection(page, 'Revenue');
    await chooseStage(page, 'Populations & preview');
    await page.getByRole('button', { name: 'Build both sides' }).click();
    await page.getByText('Both sides computed', { exact: false }).first().waitFor();
    assert.equal(built.length, 1);
    const { samplingPlan, riskConfig, debitDefinition, creditDefinition } = built[0];
    assert.match(samplingPlan.seed, /^[0-9a-f]{64}$/);
    assert.equal(samplingPlan.method.method, 'monetary_unit_sampling');
    assert.deepEqual(
      samplingPlan.method.judgement.judgements.map((j) => j.assertion),
      ['valuation_and_allocation', 'completeness'],
    );
    assert.equal(samplingPlan.method.judgement.specificMateriality, '75000');
    assert.equal(riskConfig.methodology.materiality, '100000');
    assert.equal(riskConfig.methodology.performanceMateriality, '75000');
    assert.deepEqual([debitDefinition.signScope, creditDefinition.signScope], ['debits', 'credits']);
    assert.deepEqual(debitDefinition.accountCodes, ['4100']);
    await page.getByRole('region', { name: 'Debits', exact: true }).waitFor();
    // The credit side has no rows: the engine skips it, its reason follows the
    // notice and stands over the panels, and it has no panel.
    const notice = await page.locator('main > .planner-notice').textContent();
    assert.match(notice, /^Both sides computed\. \S/);
    await page.locator('.population-draw').getByText(notice.slice('Both sides computed. '.length), { exact: true }).waitFor();
    assert.equal(await page.getByRole('region', { name: 'Credits', exact: true }).count(), 0);
  });

  it('asks to confirm before a save that clears the risk plan', async () => {
    const { page } = app;
    await openSection(page, 'Fees');
    const confirm = page.getByLabel(
      'Changing the judgement or project details keeps the accepted import and population, but clears the current risk plan and preview. Finalised snapshots remain immutable.',
    );
    await confirm.waitFor();
    const save = page.getByRole('button', { name: 'Save judgement and details' });
    assert.equal(await save.isDisabled(), true);
    // The size is planned on the built population, so it stays provisional.
    await page
      .getByText('The sample size is provisional until the individually significant and unusual items are carved out, which happens when the selection is previewed. The interval does not move.')
      .waitFor();
    assert.match(await page.getByTestId('grid-sample-size').textContent(), /^\d+ \(provisional\)$/);
    await confirm.check();
    await save.click();
    await page.getByRole('status').filter({ hasText: 'Ledvik records the GL-to-TB population completeness conclusion separately' }).waitFor();
    const saved = JSON.parse(readFileSync(path, 'utf8'));
    const project = saved.accounts.find((a) => a.accountId === 'fees').project;
    assert.equal(project.riskConfig, null);
    assert.notEqual(project.population, null);
  });

  it('offers an expense group the parent section’s assertions once its own are all unticked', async () => {
    const { page } = app;
    await openSection(page, 'Operating Expenses / Travel');
    const grid = page.getByRole('region', { name: 'Assertions and assessed risk' });
    // A group starts from its parent's grid.
    assert.equal(await grid.getByLabel('Test Completeness').isChecked(), true);
    await grid.getByLabel('Test Completeness').uncheck();
    await grid.getByText('No assertions are graded for this group yet, and the method cannot be saved without at least one.').waitFor();
    await grid.getByText('copies that section’s grid here for you to review. Nothing is saved until you press Save judgement and details.', { exact: false }).waitFor();
    assert.equal(await grid.getByText('Tick and grade at least one assertion below.').count(), 0);
    await grid.getByRole('button', { name: 'Use the Operating Expenses assertions' }).click();
    assert.equal(await grid.getByLabel('Test Completeness').isChecked(), true);
    assert.equal(await grid.getByLabel('Completeness risk of material misstatement').inputValue(), 'medium');
    assert.equal(await grid.getByLabel('Completeness assurance already obtained').inputValue(), 'low');
    assert.equal(await grid.getByText('No assertions are graded for this group yet', { exact: false }).count(), 0);
  });

  it('prints the method disclosure with the factor table and digests of the texts shown', async () => {
    const { page } = app;
    await openSection(page, 'Interest');
    // A finalised section's grid stays as it was finalised.
    await chooseStage(page, 'Scope & risk');
    await page.getByText('Reopen the finalised project before changing its judgement or details.').waitFor();
    assert.equal(await page.getByLabel('Test Existence and occurrence').isDisabled(), true);
    assert.equal(await page.getByLabel('Test Existence and occurrence').isChecked(), true);
    assert.equal(await page.getByRole('button', { name: 'Save judgement and details' }).isDisabled(), true);
    await chooseStage(page, 'Export');
    await page.getByRole('region', { name: 'Method disclosure for the reviewer' }).waitFor();
    await page.getByRole('button', { name: 'Method disclosure (print)' }).click();
    const sheet = page.getByRole('dialog', { name: 'How the sampling works — the code this build runs' });
    await sheet.getByText('Printable method disclosure').waitFor();
    assert.equal(
      await sheet.getByTestId('disclosure-factors').textContent(),
      'High 2.78 · Medium 1.74 · Low 0.96 · None 0 (by method) · policy qrm-2.78-1.74-0.96-v1',
    );
    await sheet.getByText('Ledvik does not determine an ISA-compliant sample size or make an audit conclusion.', { exact: false }).waitFor();
    const modules = sheet.locator('.disclosure-module');
    assert.equal(await modules.count(), 2);
    const headings = await modules.locator('h3').allTextContents();
    assert.match(headings[0], /^Monetary-unit sampling plan — mus SHA-256 [0-9a-f]{64}$/);
    assert.match(headings[1], /^Selection — sampling SHA-256 [0-9a-f]{64}$/);
    for (let i = 0; i < 2; i++) {
      const shown = await modules.nth(i).locator('pre').evaluate((el) => el.textContent);
      const digest = headings[i].slice(-64);
      assert.equal(createHash('sha256').update(shown, 'utf8').digest('hex'), digest);
      assert.match(shown, /^\/\/ ==== include\/ledvik\/sample_planning\/(mus|sampling)\//);
    }
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('printing-method-disclosure')), true);
    await page.screenshot({ path: join(import.meta.dirname, '..', '..', 'test-results', 'sample-planner-ui', 'method-disclosure.png') });
    await sheet.getByRole('button', { name: 'Close' }).click();
    assert.equal(await sheet.count(), 0);
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('printing-method-disclosure')), false);
  });
});
