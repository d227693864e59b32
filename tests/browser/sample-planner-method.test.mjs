// The planner's "Method & rules" stage in a real browser against the real
// program: the prefilled method saved as the section's draft with a seed the
// program draws, the form stopping a bad seed before any command, every rule
// kind added and the refusals of the rule, stratum and manual-addition forms,
// and the method a section is offered for its working paper. The engagement
// and its sections are made through the commands, since the screens of the
// engagement and of stage 01 are not there to make them yet.
// Screenshots go to test-results/sample-planner-method/.

import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import {
  backToEngagement,
  chooseStage,
  commandLog,
  engagementDetails,
  occurrenceHigh,
  openEngagementFromWelcome,
  openSectionOn,
  rail,
  saveEngagementWithSections,
  savedProject,
} from './planner-method-steps.mjs';

const program = 'ledvik_sample_planner';
const shots = resolve(import.meta.dirname, '..', '..', 'test-results', 'sample-planner-method');
const methodStage = 'Method & rules';
const materialOnlyBasis =
  'Only material entries: every entry at or above performance materiality is selected. Monetary-unit sampling is not applied to the remaining population.';

async function screenshot(page, name) {
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: join(shots, `${name}.png`), fullPage: true });
}

/** A method draft saved while the section was on cash and bank: material entries only. */
const materialDraft = {
  purpose: 'cash-and-bank',
  riskConfig: {
    configVersion: 'audit-risk-config-ui-v1',
    methodology: {
      auditObjective: 'Occurrence',
      assertions: [occurrenceHigh.assertion],
      assessedRiskLevel: 'Per the assertion grid',
      riskAssessmentReason: 'Graded on the grid.',
      controlsRelianceBasis: null,
      materiality: '100000',
      performanceMateriality: '75000',
      expectedMisstatement: null,
      sampleSizeBasis: materialOnlyBasis,
      approvedMethodologySource: null,
    },
    rules: [],
  },
  samplingPlan: {
    planVersion: 'audit-sampling-plan-ui-v1',
    seed: 'ab'.repeat(32),
    algorithm: 'sha256_counter_fisher_yates_v3',
    method: { method: 'material_entries_only' },
    riskScoreTargetThreshold: null,
    manualAdditions: [],
  },
};

const sections = [
  { accountId: 'revenue', accountName: 'Revenue', purpose: 'revenue', judgements: [occurrenceHigh] },
  { accountId: 'payroll', accountName: 'Payroll', purpose: 'revenue', judgements: [] },
  { accountId: 'bank', accountName: 'Bank', purpose: 'cash-and-bank', judgements: [occurrenceHigh] },
  { accountId: 'sundry', accountName: 'Sundry income', purpose: 'revenue', judgements: [occurrenceHigh], methodDraft: materialDraft },
];

/** The rule form's group, and the steps that fill it. */
const ruleForm = (page) => page.getByRole('group', { name: 'Add transparent rule' });

async function addRule(page, { kind, id, name, purpose = 'Disclosed on the paper', points = '10', fill = async () => {} }) {
  const form = ruleForm(page);
  await form.getByLabel('Rule type').selectOption({ label: kind });
  await form.getByLabel('Rule ID').fill(id);
  await form.getByLabel('Name', { exact: true }).fill(name);
  await form.getByLabel('Purpose').fill(purpose);
  await form.getByLabel('Points').fill(points);
  await fill(form);
  await page.getByRole('button', { name: 'Add rule' }).click();
}

/** The lines of the "Please check" panel; none when it is not shown. */
async function checkLines(page) {
  const panel = page.locator('.planner-errors');
  if ((await panel.count()) === 0) return [];
  return (await panel.locator('p').allTextContents()).slice(1);
}

/** Waits until the step that runs has ended with a notice or an error. */
async function settled(page) {
  await page.waitForFunction(() => document.querySelector('main > .planner-notice')?.textContent || document.querySelector('.planner-errors'));
}

describe('sample planner method and rules stage', () => {
  let app;
  let log;
  let engagementPath;
  let isolation;
  before(async () => {
    isolation = isolatedEnvironment();
    engagementPath = join(isolation.root, 'home', 'audit-engagement.json');
    app = await startProgram({ program, isolation, dialogAnswers: [engagementPath] });
    log = commandLog(app.page);
    await saveEngagementWithSections(app, engagementPath, sections);
    await openEngagementFromWelcome(app.page);
  });
  after(async () => {
    await app?.stop();
    isolation?.cleanup();
  });

  it('holds a section without a graded assertion back from saving and leads to Scope & risk', async () => {
    const { page } = app;
    await openSectionOn(page, 'Payroll', methodStage);
    const alert = page.getByRole('alert').filter({ hasText: 'No assertions are graded for this section yet.' });
    assert.equal(
      await alert.locator('p').textContent(),
      'No assertions are graded for this section yet. The sampling interval comes from the assertion grid, so grade at least one on Scope & risk and save it before saving the method.',
    );
    assert.equal(await page.getByRole('button', { name: 'Save method and continue' }).isDisabled(), true);
    await alert.getByRole('button', { name: 'Go to Scope & risk' }).click();
    await rail(page).locator('li[data-state="current"] .planner-rail__label').filter({ hasText: 'Scope & risk' }).waitFor();
    await backToEngagement(page);
  });

  it('opens prefilled, offers no material entries to revenue and stops a bad seed before any command', async () => {
    const { page } = app;
    await openSectionOn(page, 'Revenue', methodStage);
    await page.getByText('Stage 02 · the method, prefilled', { exact: true }).waitFor();
    await page.getByText('Prefilled to the firm’s ordinary case: monetary-unit sampling off the assertion grid, with a fresh seed.', { exact: false }).waitFor();
    await page.getByText('Ledvik does not determine an ISA-compliant sample size.', { exact: false }).waitFor();
    assert.equal(await page.locator('.method-tag').count(), 4, 'the intro and the three prefilled boxes carry the tag');
    assert.equal(await page.getByLabel('Assessed risk level').inputValue(), 'Per the assertion grid');
    assert.equal(
      await page.getByLabel('Sample-size basis').inputValue(),
      'Monetary-unit sampling: specific materiality over the combined assertion risk factor.',
    );
    const method = page.getByLabel('Selection method');
    assert.equal(await method.inputValue(), 'monetary_unit_sampling');
    assert.deepEqual(await method.locator('option').evaluateAll((os) => os.map((o) => [o.value, o.textContent])), [
      ['random', 'Reproducible random'],
      ['stratified', 'User-defined stratified random'],
      ['monetary_unit_sampling', 'Monetary-unit sampling'],
    ]);
    await page.getByText('Monetary-unit sampling derives its interval and sample size from the assertion grid on stage 01.', { exact: false }).waitFor();
    await screenshot(page, 'method-prefilled');

    log.clear();
    const seed = page.getByLabel('Seed');
    const save = page.getByRole('button', { name: 'Save method and continue' });
    for (const bad of ['a'.repeat(63), 'AB'.repeat(32)]) {
      await seed.fill(bad);
      await save.click();
      const check = page.locator('#method-seed-check');
      assert.equal(await check.textContent(), 'Enter exactly 64 lowercase hexadecimal characters, or leave blank.');
      assert.equal(await seed.getAttribute('aria-invalid'), 'true');
      assert.equal(await page.evaluate(() => document.activeElement?.id), 'method-seed');
    }
    await screenshot(page, 'method-bad-seed');
    // Give a stray command time to go out.
    await page.waitForTimeout(300);
    assert.deepEqual(log.names(), []);
    await seed.fill('');
    assert.equal(await page.locator('#method-seed-check').count(), 0);
  });

  it('adds a rule of every kind and refuses what a rule form may not hold', async () => {
    const { page } = app;
    const refusals = [
      [{ kind: 'Individually significant threshold', id: 'R0', name: 'No points', points: '0' }, 'Rule points must be a whole number of at least 1.'],
      [{ kind: 'Individually significant threshold', id: ' ', name: 'No id' }, 'Rule ID, name and purpose are required.'],
      [
        { kind: 'Keywords', id: 'RK', name: 'Memo', fill: async (f) => { await f.getByLabel('Keyword fields').fill('description, memo'); await f.getByLabel('Keywords', { exact: true }).fill('loan'); } },
        'Keyword fields must contain one or more of description, counterparty, source_type.',
      ],
      [{ kind: 'Period-end window', id: 'RP', name: 'No start', fill: (f) => f.getByLabel('Window end').fill('2025-03-05') }, 'Window start is required.'],
      [{ kind: 'Exact value set', id: 'RE', name: 'No values', fill: (f) => f.getByLabel('Exact values').fill(' , ') }, 'Exact-match values are required.'],
      [{ kind: 'Blank/short description', id: 'RB', name: 'Zero', fill: (f) => f.getByLabel('Minimum description length').fill('0') }, 'Minimum description length must be a whole number of at least 1.'],
      [{ kind: 'Custom risk column', id: 'RC', name: 'No column', fill: (f) => f.getByLabel('Predicate value').fill('Y') }, 'Custom risk column name is required.'],
      [{ kind: 'Rare counterparty', id: 'RR', name: 'Zero', fill: (f) => f.getByLabel('Maximum population occurrences').fill('0') }, 'Maximum counterparty occurrences must be a whole number of at least 1.'],
    ];
    for (const [rule, message] of refusals) {
      await addRule(page, rule);
      assert.deepEqual(await checkLines(page), [message], rule.name);
      // A refused rule keeps what was typed.
      assert.equal(await ruleForm(page).getByLabel('Name', { exact: true }).inputValue(), rule.name);
    }
    assert.equal(await page.getByRole('table', { name: 'Rules' }).count(), 0);

    const rules = [
      // The threshold box still shows the refused rule's value: cleared, it takes the specific materiality.
      { kind: 'Individually significant threshold', id: 'R1', name: 'Big items', points: '5.0', fill: (f) => f.getByLabel('Absolute threshold').fill('') },
      { kind: 'Period-end window', id: 'R2', name: 'Year-end window', fill: async (f) => { await f.getByLabel('Window start').fill('2025-02-20'); await f.getByLabel('Window end').fill('2025-03-05'); } },
      { kind: 'Weekend posting', id: 'R3', name: 'Weekend', fill: (f) => f.getByLabel('Date field').selectOption('posting') },
      { kind: 'Exact value set', id: 'R4', name: 'Preparers', fill: async (f) => { await f.getByLabel('Exact values').fill('CFO, CFO, FD'); await f.getByLabel('Case-sensitive comparison').check(); } },
      { kind: 'Keywords', id: 'R5', name: 'Loans', fill: async (f) => { await f.getByLabel('Keyword fields').fill('description, counterparty'); await f.getByLabel('Keywords', { exact: true }).fill('loan, director'); } },
      { kind: 'Probable duplicate rows', id: 'R6', name: 'Duplicates' },
      { kind: 'Duplicate document references', id: 'R7', name: 'Duplicate references' },
      { kind: 'Unusual sign', id: 'R8', name: 'Debits on revenue', fill: async (f) => { await f.getByLabel('Expected sign').selectOption('credit'); await f.getByLabel('Include zero amounts').check(); } },
      { kind: 'Blank/short description', id: 'R9', name: 'Short text', fill: (f) => f.getByLabel('Minimum description length').fill('1e1') },
      { kind: 'Round amount', id: 'R10', name: 'Round thousands', fill: (f) => f.getByLabel('Round-amount multiple').fill('1000') },
      { kind: 'Custom risk column', id: 'R11', name: 'Flagged', fill: async (f) => { await f.getByLabel('Custom risk column name').fill('Flag'); await f.getByLabel('Predicate', { exact: true }).selectOption('in_set'); await f.getByLabel('Predicate values').fill('Y, Yes'); } },
      { kind: 'Date comparison', id: 'R12', name: 'After year end', fill: async (f) => { await f.getByLabel('Comparison').selectOption('after'); await f.getByLabel('Boundary date').fill('2025-02-28'); } },
      { kind: 'Reversal pair', id: 'R13', name: 'Reversals', fill: async (f) => { await f.getByLabel('Reversal window start').fill('2025-03-01'); await f.getByLabel('Reversal window end').fill('2025-03-31'); } },
      { kind: 'Rare counterparty', id: 'R14', name: 'One-off suppliers', fill: async (f) => { await f.getByLabel('Behavior').selectOption('flag_only'); await f.getByLabel('Active').uncheck(); } },
    ];
    for (const rule of rules) {
      await addRule(page, rule);
      assert.deepEqual(await checkLines(page), [], rule.name);
      // The form starts again, keeping who changed the rule: the preparer.
      assert.equal(await ruleForm(page).getByLabel('Rule ID').inputValue(), '');
      assert.equal(await ruleForm(page).getByLabel('Changed by').inputValue(), engagementDetails.preparer);
    }
    const table = page.getByRole('table', { name: 'Rules' });
    const rows = await table.locator('tbody tr').evaluateAll((trs) => trs.map((tr) => [...tr.cells].map((td) => td.textContent)));
    assert.equal(rows.length, 14);
    assert.deepEqual(rows[0], ['Big items R1', 'Disclosed on the paper', 'Risk targeted', '5', 'Active']);
    assert.deepEqual(rows[13], ['One-off suppliers R14', 'Disclosed on the paper', 'Flag only', '10', 'Inactive']);
    await screenshot(page, 'method-rules');
    // At the window's least size nothing sticks out past its right edge.
    await page.setViewportSize({ width: 760, height: 620 });
    const over = await page.evaluate(() => {
      const width = Math.max(document.documentElement.clientWidth, 320);
      return [...document.querySelectorAll('.method-stage *')]
        .filter((el) => el.getBoundingClientRect().right > width + 1)
        .map((el) => `${el.tagName.toLowerCase()}.${el.className}`)
        .slice(0, 5);
    });
    await screenshot(page, 'method-rules-minimum');
    await page.setViewportSize({ width: 1180, height: 760 });
    assert.deepEqual(over, []);
  });

  it('refuses a manual addition before both sides are built', async () => {
    const { page } = app;
    const form = page.getByRole('group', { name: 'Manual addition' });
    await form.getByLabel('Stable unit ID').fill('u-1');
    await form.getByLabel('Required reason').fill('Director loan');
    await page.getByRole('button', { name: 'Add manual item' }).click();
    const line = page.locator('.method-panel').filter({ hasText: 'Manual addition' }).getByRole('alert');
    assert.equal(await line.textContent(), 'Build the debit and credit populations first, then add a stable unit ID from that list.');
    assert.equal(await page.getByRole('list', { name: 'Manual additions' }).count(), 0);
  });

  it('saves the method with a blank seed: the program draws one, the plan keeps it and the field shows it', async () => {
    const { page } = app;
    log.clear();
    await page.getByRole('button', { name: 'Save method and continue' }).click();
    await settled(page);
    assert.deepEqual(await checkLines(page), []);
    assert.equal(await page.locator('main > .planner-notice').textContent(), 'Draft method saved. Build the populations to validate both sides.');
    assert.deepEqual(log.names(), ['generate_audit_selection_seed', 'configure_audit_risk_and_plan', 'set_audit_account_project', 'save_audit_engagement']);
    const configure = log.sent()[1].args;
    assert.equal(configure.draftOnly, true);
    assert.equal(configure.actor, engagementDetails.preparer);
    assert.match(configure.samplingPlan.seed, /^[0-9a-f]{64}$/);
    // The stage moved on; without a ledger it is still locked.
    await rail(page).locator('li[data-state="current"] .planner-rail__label').filter({ hasText: 'Populations & preview' }).waitFor();
    await page.getByText('Complete the preceding stage first.').waitFor();

    const saved = savedProject(engagementPath, 'revenue').methodDraft;
    assert.equal(saved.samplingPlan.seed, configure.samplingPlan.seed);
    assert.deepEqual(saved.samplingPlan.method.method, 'monetary_unit_sampling');
    assert.deepEqual(
      saved.riskConfig.rules.map((r) => r.definition.kind),
      ['individually_significant', 'period_end_window', 'weekend', 'exact_set', 'keywords', 'duplicate_rows', 'duplicate_references',
        'unusual_sign', 'blank_description', 'round_amount', 'custom_column', 'date_comparison', 'reversal_pair', 'rare_counterparty'],
    );
    // A blank threshold took the section's specific materiality (inherited, 75000.00), as canonical text.
    assert.equal(savedProject(engagementPath, 'revenue').engagement.specificMateriality, '75000.00');
    assert.equal(saved.riskConfig.rules[0].definition.absoluteThreshold, '75000');
    assert.equal(saved.riskConfig.methodology.performanceMateriality, '75000');
    assert.deepEqual(saved.riskConfig.rules[3].definition.values, ['CFO', 'FD']);
    assert.equal(saved.riskConfig.rules[8].definition.minimumTrimmedLength, 10);

    await chooseStage(page, methodStage);
    assert.equal(await page.getByLabel('Seed').inputValue(), configure.samplingPlan.seed);
  });

  it('draws a secure seed into the field on request', async () => {
    const { page } = app;
    const before = await page.getByLabel('Seed').inputValue();
    await page.getByRole('button', { name: 'Generate secure seed' }).click();
    await page.getByText('A secure seed was generated. Save the method to keep it with this section.').waitFor();
    const drawn = await page.getByLabel('Seed').inputValue();
    assert.match(drawn, /^[0-9a-f]{64}$/);
    assert.notEqual(drawn, before);
  });

  it('keeps newer edits made while a save runs unsaved, and says so', async () => {
    const { page } = app;
    let release;
    const held = new Promise((done) => {
      release = done;
    });
    let seen;
    const reached = new Promise((done) => {
      seen = done;
    });
    await page.route(
      (url) => url.pathname === '/__ledvik/invoke',
      async (route) => {
        const body = JSON.parse(route.request().postData() ?? '{}');
        if (body.name === 'configure_audit_risk_and_plan') {
          seen();
          await held;
        }
        await route.continue();
      },
    );
    try {
      const seed = await page.getByLabel('Seed').inputValue();
      await page.getByRole('button', { name: 'Save method and continue' }).click();
      await reached;
      // The overlay covers the page, but the box still takes text.
      await page.getByLabel('Expected misstatement').fill('2500');
      release();
      await settled(page);
      assert.deepEqual(await checkLines(page), []);
      assert.equal(await page.locator('main > .planner-notice').textContent(), 'Submitted Method draft saved. Newer changes remain unsaved.');
      await rail(page).locator('li[data-state="current"] .planner-rail__label').filter({ hasText: methodStage }).waitFor();
      assert.equal(await page.getByLabel('Expected misstatement').inputValue(), '2500');
      const saved = savedProject(engagementPath, 'revenue').methodDraft;
      assert.equal(saved.samplingPlan.seed, seed);
      assert.equal(saved.riskConfig.methodology.expectedMisstatement, null);
    } finally {
      await page.unrouteAll({ behavior: 'wait' });
    }
  });

  it('stores amount-band bounds typed with a currency, spaces, a decimal comma or brackets as plain amounts', async () => {
    const { page } = app;
    await page.getByLabel('Selection method').selectOption('stratified');
    const form = page.getByRole('group', { name: 'Add amount-band stratum' });
    await page.getByRole('button', { name: 'Add stratum' }).click();
    assert.deepEqual(await checkLines(page), ['Stratum ID and name are required.']);
    await form.getByLabel('Stratum ID').fill('large');
    await form.getByLabel('Name').fill('Large');
    await form.getByLabel('Minimum inclusive').fill('R 12 500,75');
    await form.getByLabel('Requested representative residual count').fill('0');
    await page.getByRole('button', { name: 'Add stratum' }).click();
    assert.deepEqual(await checkLines(page), ['Requested representative residual stratum count must be a whole number of at least 1.']);
    await form.getByLabel('Requested representative residual count').fill('5');
    await page.getByRole('button', { name: 'Add stratum' }).click();
    await form.getByLabel('Stratum ID').fill('credits');
    await form.getByLabel('Name').fill('Credit notes');
    await form.getByLabel('Minimum inclusive').fill('(500)');
    await form.getByLabel('Maximum exclusive').fill('R 1 000');
    await form.getByLabel('Requested representative residual count').fill('2');
    await page.getByRole('button', { name: 'Add stratum' }).click();
    assert.deepEqual(await page.getByRole('list', { name: 'Strata' }).locator('li').allTextContents(), ['Large: request 5', 'Credit notes: request 2']);
    await screenshot(page, 'method-strata');

    log.clear();
    await page.getByRole('button', { name: 'Save method and continue' }).click();
    await settled(page);
    // The engine, not the screen, refuses the negative bound; the draft keeps what was typed.
    assert.deepEqual(await checkLines(page), ["Invalid sampling plan: amount band 'credits' must use non-negative absolute bounds"]);
    assert.equal(await page.getByRole('list', { name: 'Strata' }).locator('li').count(), 2);
    const configure = log.sent().find((entry) => entry.name === 'configure_audit_risk_and_plan');
    assert.ok(configure, JSON.stringify(log.names()));
    assert.deepEqual(
      configure.args.samplingPlan.method.strata.map((s) => [s.stratumId, s.membership, s.requestedSize]),
      [
        ['large', { membership: 'amount_band', minimumInclusive: '12500.75', maximumExclusive: null }, 5],
        ['credits', { membership: 'amount_band', minimumInclusive: '-500', maximumExclusive: '1000' }, 2],
      ],
    );
    assert.deepEqual(configure.args.samplingPlan.method.unassigned, { policy: 'exclude_with_issue' });
  });

  it('shows a cash-and-bank section its approach instead of a method list', async () => {
    const { page } = app;
    await backToEngagement(page);
    await openSectionOn(page, 'Bank', methodStage);
    await page.getByText('Normal process: material entries plus monetary-unit sampling on the rest', { exact: true }).waitFor();
    await page.getByRole('button', { name: 'Change', exact: true }).waitFor();
    assert.equal(await page.locator('select#method-method').count(), 0);
  });

  it('refuses to save a draft that still holds material entries outside cash and bank', async () => {
    const { page } = app;
    await backToEngagement(page);
    await openSectionOn(page, 'Sundry income', methodStage);
    assert.deepEqual(await page.getByLabel('Selection method').locator('option').evaluateAll((os) => os.map((o) => o.value)), ['random', 'stratified', 'monetary_unit_sampling']);
    log.clear();
    await page.getByRole('button', { name: 'Save method and continue' }).click();
    await page.locator('.planner-errors').waitFor();
    assert.deepEqual(await checkLines(page), ['Only material entries is available for cash and bank.']);
    assert.deepEqual(log.names(), []);
    // Choosing a method from the list ends the refusal.
    await page.getByLabel('Selection method').selectOption('monetary_unit_sampling');
    assert.equal(await page.getByLabel('Sample-size basis').inputValue(), 'Monetary-unit sampling: specific materiality over the combined assertion risk factor.');
  });
});
