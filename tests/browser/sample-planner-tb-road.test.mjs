// The trial-balance road as a new user walks it, in a real browser driving
// the real planner: the measure chooser tells what a reading lacks before any
// command runs, a refused recording keeps the computed comparison beside the
// refusal, a small difference is stated without false notices or the success
// style, a monetary-unit shortfall is told in the run's own three figures, and
// the finalise and reopen forms start from the engagement's preparer.

import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { writeWorkbook } from './planner-files.mjs';
import {
  buildBothSides,
  call as groupCall,
  chooseStage,
  entirePopulationMethod,
  openSection,
  papersRoot,
  prepareSection as prepareFinanceSection,
  preparer,
  reopenWindow,
} from './planner-groups-steps.mjs';
import { answerDialogs, openPopulations, prepareSection, settled, watchCommands, writeTrialBalance } from './planner-tb-steps.mjs';
import { openSection as openPreparedSection, prepareEngagement } from './planner-population-steps.mjs';

const program = 'ledvik_sample_planner';
const yearEnd = '2024-12-31';
const sales = [
  ['2024-03-15', '4000', 'Sales', 'Invoice 1', '', '100.00'],
  ['2024-03-16', '4000', 'Sales', 'Invoice 2', '', '50.00'],
  ['2024-04-02', '4100', 'Other income', 'Rebate', '', '20.00'],
  ['2024-04-03', '4200', 'Interest received', 'Bank', '', '5.00'],
];

describe('sample planner: the trial-balance road', () => {
  let app;
  let papers;
  let n = 0;
  const client = () => `Road ${++n} Ltd`;

  before(async () => {
    papers = mkdtempSync(join(tmpdir(), 'ledvik-road-papers-'));
    app = await startProgram({ program, dialogAnswers: [], env: { LEDVIK_PAPERS_ROOT: papers } });
  });
  after(async () => {
    await app?.stop();
    if (papers) {
      rmSync(papers, { recursive: true, force: true });
      rmSync(`${papers}.audit-store.lock`, { force: true });
    }
  });

  /** A revenue section over the codes given, its trial balance written with the heading and rows given, opened on the populations stage. */
  async function section(codes, heading, rows, { title = null } = {}) {
    const { path, folder } = await prepareSection(app, { papers, clientName: client(), yearEnd, purpose: 'revenue', codes, postings: sales, clearlyTrivial: '10' });
    const header = ['Code', 'Account name', heading];
    const tb = title
      ? writeTrialBalance(join(folder, 'tb.xlsx'), [title], [[], header, ...rows])
      : writeTrialBalance(join(folder, 'tb.xlsx'), header, rows);
    await openPopulations(app, path);
    return { path, folder, tb };
  }

  it('tells what an undated closing column lacks before any command, and reconciles once its heading is dated', async () => {
    const { page } = app;
    const { folder, tb } = await section(['4000'], 'Closing balance', [['4000', 'Sales', -150]], { title: 'Trial balance as at 2024-12-31' });
    const watch = await watchCommands(page);
    try {
      answerDialogs(app, tb);
      await page.getByRole('button', { name: 'Choose trial balance' }).click();
      const chooser = page.getByRole('dialog', { name: 'Choose the trial-balance measures' });
      await chooser.waitFor();
      const current = chooser.getByLabel('Current measure');
      const option = await current.locator('option').evaluateAll((els) => els.find((el) => el.textContent.includes('Closing balance'))?.value ?? '');
      assert.notEqual(option, '', 'the closing column is offered');
      await current.selectOption(option);
      await chooser.getByText('Current reporting date: 31/12/2024').waitFor();
      // The reading's own check answers before anything is pressed, saying which heading needs what date and how.
      await chooser
        .getByText(
          'The column heading "Closing balance" (cell C3) carries no date, and a sheet title does not date a column. Write the reporting date into that heading in the workbook, for example "Closing balance 31/12/2024" (dd/mm/yyyy), save the file and choose it again: the trial balance is read again from the file.',
          { exact: true },
        )
        .waitFor();
      assert.equal(await chooser.getByText('The selected source role or date contradicts the current measure requested.').count(), 0);
      assert.equal(await chooser.getByRole('button', { name: 'Use this reading' }).isDisabled(), true);
      assert.ok(watch.names().includes('check_trial_balance_measures'));
      assert.equal(watch.names().includes('pick_and_reconcile_trial_balance'), false, 'nothing was reconciled');
      await chooser.getByRole('button', { name: 'Cancel trial-balance import' }).click();
    } finally {
      await watch.stop();
    }
    await settled(page);

    // The same rows under a dated closing heading: ready means accepted.
    const dated = writeTrialBalance(join(folder, 'tb-dated.xlsx'), ['Code', 'Account name', 'Closing balance 31/12/2024'], [['4000', 'Sales', -150]]);
    answerDialogs(app, dated);
    await page.getByRole('button', { name: 'Choose trial balance' }).click();
    await page.getByText(`The population reconciles to ${dated}: every account agrees.`, { exact: false }).waitFor();
    await settled(page);
  });

  it('shows the computed comparison beside a refused recording: the two accounts missing from the trial balance', async () => {
    const { page } = app;
    const { tb, folder } = await section(['4000', '4100', '4200'], 'Balance 31/12/2024', [['4000', 'Sales', -150]]);
    // First a reading that agrees, recorded; then the one that lacks two accounts.
    const whole = writeTrialBalance(join(folder, 'tb-whole.xlsx'), ['Code', 'Account name', 'Balance 31/12/2024'], [
      ['4000', 'Sales', -150],
      ['4100', 'Other income', -20],
      ['4200', 'Interest received', -5],
    ]);
    answerDialogs(app, whole);
    await page.getByRole('button', { name: 'Choose trial balance' }).click();
    await page.getByText(`The population reconciles to ${whole}: every account agrees.`, { exact: false }).waitFor();
    await settled(page);
    const earlier = 'Earlier comparison, recorded from tb-whole.xlsx before the refused reading above. It still stands until a reading is recorded.';
    assert.equal(await page.getByText(earlier, { exact: true }).count(), 0, 'no earlier comparison while none was refused');
    answerDialogs(app, tb);
    await page.getByRole('button', { name: 'Choose trial balance' }).click();
    const refused = page.getByRole('region', { name: 'Comparison not recorded' });
    await refused.waitFor();
    // The cause comes first, in words to act on; the program's generic sentence follows it.
    const lines = await refused.locator('p').allTextContents();
    assert.equal(
      lines[1],
      'The accounts do not match: the trial balance has no line for 4100 · Other income, 4200 · Interest received from the ledger. Each trial-balance code must be the same account code the ledger prints. Correct the codes in the trial balance (or the accounts ticked for this section), then choose the trial balance again.',
    );
    assert.match(lines[2], /^The program's own words: /);
    // The comparison still on screen below is marked as the earlier one.
    await page.getByText(earlier, { exact: true }).waitFor();
    const table = refused.getByRole('table', { name: 'Refused trial-balance comparison' });
    const missing = await table.locator('tbody').first().evaluate((body) => [...body.querySelectorAll('tr')].map((tr) => tr.textContent.trim()));
    assert.equal(missing[0], 'Missing from the trial balance (2)');
    assert.match(missing[1], /^4100 · Other income/);
    assert.match(missing[2], /^4200 · Interest received/);
    await table.getByRole('rowgroup').filter({ hasText: 'Agreeing (1)' }).getByText('4000 · Sales').waitFor();
    // The refusal itself stands beside the rows.
    assert.ok((await refused.locator('p').allTextContents()).length >= 2);
    await settled(page);
  });

  it('names an account once when the trial balance writes its code into the name as well', async () => {
    const { page } = app;
    const { tb } = await section(['4000'], 'Balance 31/12/2024', [['4000', '4000 · Sales', -150]]);
    answerDialogs(app, tb);
    await page.getByRole('button', { name: 'Choose trial balance' }).click();
    await page.getByText(`The population reconciles to ${tb}: every account agrees.`, { exact: false }).waitFor();
    const row = page.locator('.planner-tb-table tbody tr').filter({ hasText: 'Agrees' });
    assert.equal(await row.locator('td').first().innerText(), '4000 · Sales');
    await settled(page);
  });

  it('states a 0.36 difference without a stale or measure notice and never in the success style', async () => {
    const { page } = app;
    const { tb } = await section(['4000'], 'Balance 31/12/2024', [['4000', 'Sales', -150.36]]);
    answerDialogs(app, tb);
    await page.getByRole('button', { name: 'Choose trial balance' }).click();
    await page.getByText(`Read ${tb}. The population does NOT reconcile.`, { exact: false }).waitFor();
    await settled(page);
    const table = page.getByRole('table', { name: 'Trial-balance comparison' });
    await table.getByRole('cell', { name: '-0.36' }).waitFor();
    // The assessment has answered: the difference is below clearly trivial and may be documented.
    await page.getByRole('button', { name: 'Document difference' }).waitFor();
    const body = await page.locator('body').innerText();
    assert.equal(body.includes('Saved comparison is stale'), false);
    assert.equal(body.includes('cannot support a sample yet'), false);
    assert.equal(body.includes('is not period movement'), false);
    // No line saying the population does not reconcile is drawn as a success.
    const successLines = await page.locator('.planner-notice:not(.planner-notice--warning)').allTextContents();
    assert.deepEqual(successLines.filter((t) => /not reconcile/i.test(t)), []);
    assert.equal(await page.locator('.planner-notice--warning').filter({ hasText: 'The population does NOT reconcile.' }).count(), 1);
  });
});

describe('sample planner: the monetary-unit shortfall', () => {
  let app;
  const dir = mkdtempSync(join(tmpdir(), 'ledvik-road-mus-'));
  const path = join(dir, 'audit-engagement.json');
  before(async () => {
    app = await startProgram({ program, dialogAnswers: [path, path] });
  });
  after(async () => {
    await app?.stop();
    rmSync(dir, { recursive: true, force: true });
  });

  // A section materiality of 2 780 over the high-risk factor 2.78 gives an
  // interval of exactly 1 000. The debits total 13 000.50, so the plan asks
  // for 14 hits; whatever the random start (a whole unit from 1 to 1 000),
  // the fourteenth would fall past the total, so 13 are placed. The 2 000
  // line spans two intervals and takes two of them, each 1 000 line one, and
  // the 0.50 line, lying between two whole units, none: 12 distinct items.
  const ledgerRows = [
    ['2024-03-01', '4000', 'Sales', 'Large invoice', 'INV0', 2000, null],
    ...Array.from({ length: 11 }, (_, i) => [`2024-04-${String(i + 1).padStart(2, '0')}`, '4000', 'Sales', `Invoice ${i + 1}`, `INV${i + 1}`, 1000, null]),
    ['2024-05-01', '4000', 'Sales', 'Small invoice', 'INV12', 0.5, null],
  ];

  it('speaks of the run: planned 14, 13 monetary-unit hits placed, 12 distinct items selected', async () => {
    const { page } = app;
    await prepareEngagement(app, dir, {
      ledgerRows,
      sections: [
        {
          accountId: 'sales',
          accountName: 'Sales',
          codes: ['4000'],
          purpose: 'revenue',
          judgements: [{ assertion: 'existence_and_occurrence', rmm: 'high', assuranceObtained: 'none' }],
          specificMateriality: { source: 'override', amount: '2780', reason: 'One large line on a small ledger' },
          tbRows: [['4000', 'Sales', 13000.5, null]],
        },
      ],
    });
    await openPreparedSection(page, 'Sales');
    const built = await buildBothSides(page);

    // The run itself: 14 planned, 13 hits, 12 distinct items.
    const run = built.debit.preview;
    assert.equal(run.musPlan.samplingInterval, '1000');
    assert.equal(run.musPlan.sampleSize, 14);
    const hits = run.selectedUnits.flatMap((u) => u.reasons.filter((r) => r.reason_type === 'monetary_unit_hit').map(() => u.unitId));
    assert.equal(hits.length, 13);
    assert.equal(new Set(hits).size, 12);
    const stratum = run.strata.find((s) => s.stratumId === 'monetary-unit');
    assert.deepEqual([stratum.requestedCount, stratum.selectedCount, stratum.shortfall], [14, 12, 1]);

    const debits = page.getByRole('region', { name: 'Debits', exact: true });
    await debits.waitFor();
    await debits
      .getByText(
        'The monetary-unit run planned a sample of 14, placed 13 monetary-unit hits and selected 12 distinct items (an item can take more than one hit), so the sample is one short of the planned size. That is a planned-size note, not a failed import.',
        { exact: true },
      )
      .waitFor();
    const body = await page.locator('body').innerText();
    assert.equal(/asked for \d+ items/.test(body), false, 'no notice counts the hits as items available');
  });
});

describe('sample planner: the finalise form', () => {
  let app;
  let iso;
  let place;
  before(async () => {
    iso = isolatedEnvironment();
    place = papersRoot(iso.root);
    app = await startProgram({ program, isolation: iso, env: place.env, dialogAnswers: [] });
  });
  after(async () => {
    await app?.stop();
    iso?.cleanup();
  });

  /** A finance-cost section reconciled to its trial balance, its entire-population method saved; gives {engagement, project}. */
  async function financeSection(tag) {
    const gl = writeWorkbook(join(iso.root, `${tag}-gl.xlsx`), [
      {
        name: 'GL',
        rows: [
          ['Date', 'Account', 'Account name', 'Description', 'Reference', 'Debit', 'Credit'],
          ['2024-05-01', '7100', 'Interest', 'May interest', 'I1', 250, null],
          ['2024-07-01', '7200', 'Bank fees', 'July fees', 'B1', 40.5, null],
        ],
      },
    ]);
    const tb = writeWorkbook(join(iso.root, `${tag}-tb.xlsx`), [
      { name: 'TB', rows: [['Trial balance as at 28 February 2025'], ['Code', 'Account name', 'Closing 28 Feb 2025'], ['7100', 'Interest', 250], ['7200', 'Bank fees', 40.5]] },
    ]);
    const files = { gl, tb, codes: ['7100', '7200'] };
    let { engagement, project } = await prepareFinanceSection(app, place, files, { accountId: 'fin', accountName: 'Finance cost', purpose: 'finance-cost' });
    const method = await entirePopulationMethod(app);
    project = (await groupCall(app, 'configure_audit_risk_and_plan', { project, ...method, actor: preparer, draftOnly: true })).project;
    engagement = await groupCall(app, 'set_audit_account_project', { engagement, accountId: 'fin', project });
    await groupCall(app, 'save_audit_engagement', { engagement, currentPath: place.path, suggestedName: 'audit-engagement.json' });
    return { engagement, project, tag };
  }

  it('starts "Finalised by" and the reopen actor from the engagement preparer, and lets the user change them', async () => {
    const { page } = app;
    await financeSection('finalise');
    await reopenWindow(page);
    await openSection(page, 'Finance cost');
    await buildBothSides(page);
    await chooseStage(page, 'Finalised run');
    const stage = page.getByRole('region', { name: 'Finalise or reopen the paired run' });
    const form = stage.getByRole('form', { name: 'Finalise both sides' });
    const actor = form.getByLabel('Finalised by');
    await actor.waitFor();
    assert.equal(await actor.inputValue(), preparer);
    await actor.fill('Ben');
    assert.equal(await actor.inputValue(), 'Ben');
    await actor.fill(preparer);
    await form.getByLabel('New run ID').fill('R1');
    await form.getByRole('button', { name: 'Finalise both sides' }).click();
    await page.getByRole('status').filter({ hasText: 'Run finalised' }).waitFor();
    const reopen = stage.getByRole('form', { name: 'Reopen for a new revision' });
    await reopen.getByLabel('Actor').waitFor();
    assert.equal(await reopen.getByLabel('Actor').inputValue(), preparer);
  });

  it('keeps a typed seed through a materiality change: the next build uses it', async () => {
    const { page } = app;
    await financeSection('seed');
    await reopenWindow(page);
    await openSection(page, 'Finance cost');
    await chooseStage(page, 'Method & rules');
    const typed = 'c3'.repeat(32);
    await page.getByLabel('Seed').fill(typed);
    await page.getByRole('button', { name: 'Save method and continue' }).click();
    await page.getByText('Draft method saved.', { exact: false }).waitFor();
    // A change of the engagement's materiality clears the section's plan.
    await page.getByRole('button', { name: 'Engagement', exact: true }).click();
    const overall = page.getByLabel('Overall materiality');
    await overall.fill('90000');
    await overall.press('Tab');
    await page.getByRole('button', { name: 'Update engagement details' }).click();
    await page.getByRole('status').filter({ hasText: /saved|updated/i }).first().waitFor();
    await openSection(page, 'Finance cost');
    const watch = await watchCommands(page);
    try {
      await buildBothSides(page);
      // The build drew no seed of its own: it sent the seed the user typed.
      const built = watch.calls.filter((c) => c.name === 'preview_audit_selection_pair');
      assert.equal(built.length, 1);
      assert.equal(built[0].args.samplingPlan.seed, typed);
      assert.equal(watch.names().includes('generate_audit_selection_seed'), false);
    } finally {
      await watch.stop();
    }
    await chooseStage(page, 'Method & rules');
    assert.equal(await page.getByLabel('Seed').inputValue(), typed);
  });
});
