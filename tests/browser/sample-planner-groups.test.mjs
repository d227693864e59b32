// The planner's Operating Expenses groups and its finalise stage in a real
// browser against the real program: two groups made in the group editor
// beside General expenses, each group finalised, and the complete selection
// saved to the client's Ledvik folder as one grouped sample; a finalised
// paired run beside an unresolved control total shown, reopened and offered
// again for finalisation; a stale paired review refused in the error area and
// the current one finalised; a section with debits only finalised with its
// credit side skipped and the reason shown. Each journey starts from an engagement written
// through the program's own commands, then works on the window's screens: the
// trial balance reconciled on its block, both sides built on the populations
// stage.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { writeWorkbook } from './planner-files.mjs';
import {
  call,
  chooseStage,
  entirePopulationMethod,
  expenseWorkbooks,
  finaliseExpenseGroups,
  finalisePair,
  openSection,
  papersRoot,
  prepareSection,
  reopenWindow,
  reconcileOnScreen,
  buildBothSides,
} from './planner-groups-steps.mjs';

const program = 'ledvik_sample_planner';

/** The sheet names of an xlsx, read with openpyxl. */
function sheetNames(path) {
  const script = 'import sys\nfrom openpyxl import load_workbook\nprint("\\n".join(load_workbook(sys.argv[1], read_only=True).sheetnames))';
  return execFileSync('/usr/bin/python3', ['-c', script, path], { encoding: 'utf8' }).trim().split('\n');
}

/** The planner started in an isolated home whose papers root the section steps fill. */
async function startInPapersRoot() {
  const iso = isolatedEnvironment();
  const place = papersRoot(iso.root);
  const app = await startProgram({ program, isolation: iso, env: place.env, dialogAnswers: [] });
  return { app, iso, place };
}

describe('operating expenses in groups', () => {
  let app;
  let iso;
  let place;
  before(async () => {
    ({ app, iso, place } = await startInPapersRoot());
  });
  after(async () => {
    await app?.stop();
    iso?.cleanup();
  });

  it('makes two groups beside General expenses, finalises every group and saves them as one sample', async () => {
    const { page } = app;
    const files = expenseWorkbooks(iso.root);
    await prepareSection(app, place, files, { accountId: 'opex', accountName: 'Operating Expenses', purpose: 'operating-expenses', reconcile: false });
    await reopenWindow(page);
    await openSection(page, 'Operating Expenses');

    const panel = page.getByRole('region', { name: 'Expense groups' });
    await panel.waitFor();
    await panel.getByRole('button', { name: 'Use one expense population' }).waitFor();
    const cards = panel.getByRole('list', { name: 'Groups' });
    const general = cards.getByRole('listitem', { name: 'General expenses' });
    await general.getByText('3 accounts').waitFor();
    await general.getByText('General procedures · remaining accounts').waitFor();
    await panel.getByRole('cell', { name: 'Groups add up to the scope' }).waitFor();

    // The first group: its template names it, and a reserved name is refused.
    await panel.getByRole('button', { name: 'Add group' }).click();
    const editor = page.getByRole('dialog', { name: 'Set up expense group' });
    await editor.getByLabel('Procedure template').selectOption({ label: 'Travel and accommodation — Adds 3 procedures' });
    assert.equal(await editor.getByLabel('Group name').inputValue(), 'Travel and accommodation');
    await editor.getByLabel('Procedures this template adds').getByText('TRAVEL-1').waitFor();
    await editor.getByRole('checkbox', { name: /^6200\b/ }).check();
    await editor.getByLabel('Group name').fill('general Expenses ');
    await editor.getByRole('button', { name: 'Save group and close' }).click();
    await editor.getByRole('alert').filter({ hasText: 'Enter a distinct group name. General expenses is reserved for the remainder.' }).waitFor();
    await editor.getByLabel('Group name').fill('Travel and accommodation');
    await editor.getByRole('button', { name: 'Save group and close' }).click();
    await page
      .getByRole('status')
      .filter({ hasText: 'Travel and accommodation saved with 1 account. General expenses now holds 2 accounts.' })
      .waitFor();
    await editor.waitFor({ state: 'detached' });

    // The second group: ticking Travel's account asks before moving it, and keeping it leaves it there.
    await panel.getByRole('button', { name: 'Add group' }).click();
    await editor.getByLabel('Procedure template').selectOption({ label: 'Rental — Adds 3 procedures' });
    assert.equal(await editor.getByLabel('Group name').inputValue(), 'Rental');
    await editor.getByText('In Travel and accommodation').waitFor();
    await editor.getByRole('checkbox', { name: /^6200\b/ }).click();
    const move = editor.getByRole('alertdialog', { name: 'Move account' });
    await move.getByText('Move account 6200 into this group? Both affected selections will need review.').waitFor();
    await move.getByRole('button', { name: 'Keep assignment' }).click();
    assert.equal(await editor.getByRole('checkbox', { name: /^6200\b/ }).isChecked(), false);
    await editor.getByRole('checkbox', { name: /^6100\b/ }).check();
    await editor.getByRole('button', { name: 'Save group and close' }).click();
    await page.getByRole('status').filter({ hasText: 'Rental saved with 1 account. General expenses now holds 1 account.' }).waitFor();

    for (const name of ['Travel and accommodation', 'Rental', 'General expenses']) {
      await cards.getByRole('listitem', { name }).getByText('Not started').waitFor();
    }
    await cards.getByRole('listitem', { name: 'Rental' }).getByText('Rental procedures · v1').waitFor();
    await panel.getByRole('cell', { name: 'Groups add up to the scope' }).waitFor();
    await panel.getByRole('cell', { name: 'R 300.25' }).first().waitFor();
    assert.equal(await panel.getByRole('button', { name: 'Save complete Expenses selection' }).isDisabled(), true);

    // Groups open once the complete scope is reconciled; starting one prepares it from the parent's evidence.
    const travel = cards.getByRole('listitem', { name: 'Travel and accommodation' });
    assert.equal(await travel.getByRole('button', { name: 'Start selection' }).isDisabled(), true);
    await panel.getByText('Selection opens after the complete expense scope is reconciled.').waitFor();
    await reconcileOnScreen(app, files.tb);
    await chooseStage(page, 'Scope & risk');
    await panel.getByRole('group', { name: 'Next step' }).getByText('Next: Travel and accommodation — group 1 of 3').waitFor();
    await travel.getByRole('button', { name: 'Start selection' }).click();
    const bar = page.getByRole('navigation', { name: 'Expense group' });
    await bar.getByText('Operating Expenses · group 1 of 3').waitFor();
    await bar.getByText(/Travel and accommodation procedures · v1 · In progress/).waitFor();
    await bar.getByRole('button', { name: 'Continue to next group: Rental' }).waitFor();
    await page.getByTestId('planner-state').filter({ hasText: /^In progress · revision \d+$/ }).waitFor();
    await bar.getByRole('button', { name: 'Back to Expenses overview' }).click();
    await travel.getByText('In progress').waitFor();
    await travel.getByRole('button', { name: 'Continue selection' }).waitFor();

    // The plan as the page stored it, then each group finalised through the commands.
    const stored = (await call(app, 'open_launch_engagement', {})).engagement.expensePlans;
    assert.equal(stored.length, 1);
    assert.deepEqual(
      stored[0].groups.map((g) => [g.name, g.accountCodes, g.procedureTemplate]),
      [
        ['Travel and accommodation', ['6200'], { templateId: 'travel', templateVersion: 1 }],
        ['Rental', ['6100'], { templateId: 'rental', templateVersion: 1 }],
      ],
    );
    assert.deepEqual(stored[0].selectedAccountCodes, files.codes);
    const groups = await finaliseExpenseGroups(app, place);
    assert.equal(groups.length, 3);

    await reopenWindow(page);
    await openSection(page, 'Operating Expenses');
    await panel.waitFor();
    for (const name of ['Travel and accommodation', 'Rental', 'General expenses']) {
      await cards.getByRole('listitem', { name }).getByText('Selection finalised').waitFor();
      await cards.getByRole('listitem', { name }).getByRole('button', { name: 'Open finalised selection' }).waitFor();
    }
    await panel.getByRole('list', { name: 'Expenses progress' }).getByText('3 of 3 populated groups finalised').waitFor();

    const save = panel.getByRole('button', { name: 'Save complete Expenses selection' });
    await page.waitForFunction((el) => !el.disabled, await save.elementHandle());
    await save.click();
    await page
      .getByRole('status')
      .filter({ hasText: 'Saved every current expense group together. Open Operating Expenses to begin or continue testing.' })
      .waitFor();

    const packetPath = join(place.folder, 'audit-sample.operating-expenses.v1.json');
    const workbookPath = join(place.folder, 'audit-sample.operating-expenses.v1.xlsx');
    assert.ok(existsSync(packetPath) && existsSync(workbookPath), 'the grouped sample and its workbook are in the engagement folder');
    const packet = JSON.parse(readFileSync(packetPath, 'utf8'));
    assert.equal(packet.schema, 'ledvik.auditSample.v2-expense-groups');
    assert.equal(packet.destination, 'operating-expenses');
    assert.equal(packet.expenseParentAccountId, 'opex');
    assert.equal(packet.pairId, null);
    assert.deepEqual(packet.skippedSides, []);
    assert.deepEqual(packet.accountCodes, files.codes);
    assert.deepEqual(
      packet.expenseGroups.map((g) => [g.groupId === 'general' ? 'general' : g.name, g.accountCodes, g.packet.schema]),
      [
        ['Travel and accommodation', ['6200'], 'ledvik.auditSample.v1'],
        ['Rental', ['6100'], 'ledvik.auditSample.v1'],
        ['general', ['6300'], 'ledvik.auditSample.v1'],
      ],
    );
    // Travel has debits and credits; Rental and the rest only debits.
    assert.deepEqual(packet.sides.map((s) => s.side), ['Debits', 'Credits', 'Debits', 'Debits']);
    const prefixes = sheetNames(workbookPath)
      .map((name) => /^(G\d(?:DR|CR)) — /.exec(name)?.[1])
      .filter(Boolean);
    assert.deepEqual([...new Set(prefixes)], ['G1DR', 'G1CR', 'G2DR', 'G3DR']);

    // A finalised group opens on its run, with the bar that leads between the groups and back.
    await cards.getByRole('listitem', { name: 'Rental' }).getByRole('button', { name: 'Open finalised selection' }).click();
    await page.getByRole('region', { name: 'Finalise or reopen the paired run' }).waitFor();
    await bar.getByText('Operating Expenses · group 2 of 3').waitFor();
    await bar.getByText(/Rental procedures · v1 · Selection finalised/).waitFor();
    await bar.getByRole('button', { name: 'Travel and accommodation' }).waitFor();
    await bar.getByRole('button', { name: 'Review all groups and save' }).waitFor();
    await bar.getByRole('button', { name: 'Back to Expenses overview' }).click();
    await panel.waitFor();
    assert.equal(await bar.count(), 0);
  });
});

/** The command call a routed request carries, or null. */
function commandBody(route) {
  const request = route.request();
  try {
    return request.method() === 'POST' ? request.postDataJSON() : null;
  } catch {
    return null;
  }
}

/**
 * Holds the page's calls of one command until `release()`, so that a journey
 * can look at the window while the command runs; `sent` gives each held
 * call's arguments.
 */
async function holdCommand(page, name, { hold = true } = {}) {
  const held = [];
  let open;
  const gate = hold ? new Promise((resolve) => (open = resolve)) : Promise.resolve();
  await page.route('**/*', async (route) => {
    const body = commandBody(route);
    if (body?.name !== name) return route.fallback();
    held.push(body.args);
    await gate;
    return route.fallback();
  });
  return { sent: () => held, release: open };
}

/**
 * Rewrites the next call of a command as it leaves the page so that its
 * expected review fingerprint no longer matches: the program itself refuses
 * it as it refuses a stale review. Register before any watcher that should
 * see the page's own arguments.
 */
async function staleOnTheWire(page, name) {
  let done = false;
  await page.route('**/*', async (route) => {
    const body = commandBody(route);
    if (done || body?.name !== name) return route.fallback();
    done = true;
    const args = { ...body.args, expectedReviewFingerprint: '0'.repeat(64) };
    return route.fallback({ postData: JSON.stringify({ ...body, args }) });
  });
}

describe('the finalise and reopen stage', () => {
  let app;
  let iso;
  let place;
  before(async () => {
    ({ app, iso, place } = await startInPapersRoot());
  });
  after(async () => {
    await app?.stop();
    iso?.cleanup();
  });

  it('shows a paired run finalised beside an unresolved control total, reopens it and offers it again', async () => {
    const { page } = app;
    const files = expenseWorkbooks(iso.root);
    const accountName = 'Cost of sales';
    let { engagement, project } = await prepareSection(app, place, files, { accountId: 'cos', accountName, purpose: 'cost-of-sales' });
    // A control total the population does not reach: the difference stays unresolved.
    project = (
      await call(app, 'build_audit_population', {
        project,
        definition: {
          samplingUnit: 'line',
          sourceScope: 'account_or_filtered_extract',
          requestFullGlBalanceCheck: false,
          controlTotal: { availability: 'compare', expectedNet: '9999.00' },
          accountCodes: files.codes,
          signScope: 'all',
        },
        actor: 'Ana',
      })
    ).project;
    assert.equal(project.population.controlTotal.status, 'difference_unresolved');
    // The pair finalises populations rebuilt from its side definitions, which
    // carry no control total: an override for the project's own population
    // is refused, so the stage never sends one for it.
    const override = { reason: 'Accrual posted after the extract', policyReference: 'FP-12' };
    await assert.rejects(finalisePair(app, project, { runId: 'R1', override }), /override supplied although the control total is not unresolved/);
    project = await finalisePair(app, project, { runId: 'R1' });
    assert.equal(project.status, 'finalised');
    engagement = await call(app, 'set_audit_account_project', { engagement, accountId: 'cos', project });
    await call(app, 'save_audit_engagement', { engagement, currentPath: place.path, suggestedName: 'audit-engagement.json' });
    const snapshots = project.finalisedSnapshots;
    assert.equal(snapshots.length, 2, 'a debit and a credit snapshot');
    assert.deepEqual(snapshots.map((s) => s.sampleRun.runId), ['R1 — Debits', 'R1 — Credits']);

    await reopenWindow(page);
    await openSection(page, accountName);
    const stage = page.getByRole('region', { name: 'Finalise or reopen the paired run' });
    await stage.waitFor();
    await stage.getByText('Stage 04 · immutable run evidence').waitFor();
    const latest = stage.getByRole('group', { name: 'Latest run' });
    const last = snapshots.at(-1);
    for (const [label, value] of [
      ['Run ID', last.sampleRun.runId],
      ['Revision', String(last.sampleRun.revision)],
      ['Finalised by', 'Ana'],
      ['Record fingerprint', last.sampleRun.recordFingerprint.slice(0, 16)],
    ]) {
      assert.equal(await latest.locator('div', { has: page.getByText(label, { exact: true }) }).locator('dd').innerText(), value, label);
    }
    assert.equal(last.sampleRun.recordFingerprint.length, 64);
    await latest.getByText('This snapshot is immutable. Reopening preserves it and starts mutable revision work.').waitFor();
    assert.equal(await stage.getByRole('button', { name: 'Finalise both sides' }).count(), 0, 'a finalised project has no finalise form');
    const table = stage.getByRole('table', { name: 'Finalised snapshots' });
    assert.deepEqual(await table.locator('th').allInnerTexts(), ['Snapshot', 'Run', 'Revision', 'Finalised', 'Population fingerprint']);
    assert.deepEqual(
      await table.locator('tbody tr').evaluateAll((rows) => rows.map((r) => [...r.cells].map((c) => c.innerText))),
      snapshots.map((s) => [s.snapshotId, s.sampleRun.runId, String(s.sampleRun.revision), s.finalisedAt, s.population.populationFingerprint.slice(0, 16)]),
    );

    // Reopen: the button stays off while the command runs, and the actor and reason go trimmed.
    const reopen = stage.getByRole('form', { name: 'Reopen for a new revision' });
    await reopen.getByLabel('Actor').fill('  Ana  ');
    await reopen.getByLabel('Reason').fill('  Late accrual found  ');
    const hold = await holdCommand(page, 'reopen_audit_project');
    await reopen.getByRole('button', { name: 'Reopen project' }).click();
    await page.waitForFunction((el) => el.disabled, await reopen.getByRole('button', { name: 'Reopen project' }).elementHandle());
    assert.equal(hold.sent().length, 1, 'the reopen is on its way while the button is off');
    assert.equal(hold.sent()[0].actor, 'Ana');
    assert.equal(hold.sent()[0].reason, 'Late accrual found');
    hold.release();
    await page
      .getByRole('status')
      .filter({ hasText: 'Project reopened. The finalised snapshot remains unchanged; new work creates a revision.' })
      .waitFor();
    await page.getByRole('region', { name: 'Method & rules' }).waitFor();
    await page.getByTestId('planner-state').filter({ hasText: /^Reopened · revision \d+$/ }).waitFor();

    // The reopened run on the finalise stage: the prior run kept, the form back with its revision note.
    await page.getByRole('navigation', { name: 'Sample Planner stages' }).getByRole('button', { name: /Finalised run/ }).click();
    await stage.waitFor();
    await latest.getByText('This snapshot is immutable. Reopening preserves it and starts mutable revision work.').waitFor();
    const form = stage.getByRole('form', { name: 'Finalise both sides' });
    await form.getByLabel('New run ID').waitFor();
    await form.getByLabel('Finalised by').waitFor();
    await form.getByText('This creates a new immutable revision linked to the prior run; it never rewrites that snapshot.').waitFor();
    // No reviewed side carries an unresolved control total, so no override is asked for.
    assert.equal(await form.getByRole('group', { name: 'Firm-policy override' }).count(), 0);
    // Reopening dropped the held review: finalising again needs both sides reviewed anew.
    assert.equal(await form.getByRole('button', { name: 'Finalise both sides' }).isDisabled(), true);
    assert.equal(await stage.getByRole('form', { name: 'Reopen for a new revision' }).count(), 0);
    assert.equal(await table.locator('tbody tr').count(), 2);

    const stored = (await call(app, 'open_launch_engagement', {})).engagement.accounts.find((a) => a.accountId === 'cos').project;
    assert.equal(stored.status, 'reopened');
    assert.deepEqual(stored.finalisedSnapshots.map((s) => s.snapshotId), snapshots.map((s) => s.snapshotId));
    const event = stored.history.at(-1);
    assert.equal(event.actor, 'Ana');
    assert.match(event.note, /Late accrual found/);
  });
});

describe('finalising both sides from the held review', () => {
  let app;
  let iso;
  let place;
  before(async () => {
    ({ app, iso, place } = await startInPapersRoot());
  });
  after(async () => {
    await app?.stop();
    iso?.cleanup();
  });

  it('refuses a stale review in the error area, then finalises both sides of the current one', async () => {
    const { page } = app;
    const files = expenseWorkbooks(iso.root);
    const accountName = 'Finance cost';
    let { engagement, project } = await prepareSection(app, place, files, { accountId: 'fin', accountName, purpose: 'finance-cost' });
    const method = await entirePopulationMethod(app);
    project = (await call(app, 'configure_audit_risk_and_plan', { project, ...method, actor: 'Ana', draftOnly: true })).project;
    engagement = await call(app, 'set_audit_account_project', { engagement, accountId: 'fin', project });
    await call(app, 'save_audit_engagement', { engagement, currentPath: place.path, suggestedName: 'audit-engagement.json' });

    await reopenWindow(page);
    await openSection(page, accountName);
    const definition = (signScope) => ({
      samplingUnit: 'line',
      sourceScope: 'account_or_filtered_extract',
      requestFullGlBalanceCheck: false,
      controlTotal: { availability: 'unavailable' },
      accountCodes: files.codes,
      signScope,
    });
    // Both sides built on the populations stage; the held review then reaches
    // the program with another fingerprint than the selection it now makes,
    // as a review of an older selection would.
    const built = await buildBothSides(page);
    await staleOnTheWire(page, 'finalise_audit_selection_pair');

    const rail = page.getByRole('navigation', { name: 'Sample Planner stages' });
    await rail.getByRole('button', { name: /Finalised run/ }).click();
    const stage = page.getByRole('region', { name: 'Finalise or reopen the paired run' });
    const form = stage.getByRole('form', { name: 'Finalise both sides' });
    const fill = async () => {
      await form.getByLabel('New run ID').fill(' R7 ');
      await form.getByLabel('Finalised by').fill(' Ana ');
    };
    await fill();
    assert.equal(await form.getByText('This creates a new immutable revision').count(), 0, 'no prior run, no revision note');
    const sent = await holdCommand(page, 'finalise_audit_selection_pair', { hold: false });
    await form.getByRole('button', { name: 'Finalise both sides' }).click();
    await page.getByRole('alert').filter({ hasText: 'Selection changed. Rebuild and review both sides before finalising.' }).waitFor();
    assert.equal(sent.sent().length, 1);
    assert.equal(sent.sent()[0].expectedReviewFingerprint, built.reviewFingerprint, 'the page sent the review it holds');
    assert.equal(await page.getByRole('alert').filter({ hasText: 'AUDIT_PAIR_REVIEW_STALE' }).count(), 0, 'the code stays out of the error lines');
    assert.equal(await stage.getByRole('table', { name: 'Finalised snapshots' }).count(), 0, 'nothing was finalised');

    // Built again, the review the page holds finalises.
    const review = await buildBothSides(page);
    await rail.getByRole('button', { name: /Finalised run/ }).click();
    await fill();
    await form.getByRole('button', { name: 'Finalise both sides' }).click();
    await page.getByRole('status').filter({ hasText: 'Both sides finalised as immutable evidence. Later changes require a reopened revision.' }).waitFor();
    assert.equal(sent.sent().length, 2);
    const args = sent.sent()[1];
    assert.equal(args.runId, 'R7');
    assert.equal(args.actor, 'Ana');
    assert.equal(args.firmPolicyOverride, null);
    assert.equal(args.expectedReviewFingerprint, review.reviewFingerprint);
    assert.deepEqual([args.debitDefinition, args.creditDefinition], [definition('debits'), definition('credits')]);
    assert.deepEqual(args.samplingPlan, method.samplingPlan, 'the saved method draft, as the method stage would hand it');

    await stage.getByRole('group', { name: 'Latest run' }).getByText('R7 — Credits').waitFor();
    await page.getByTestId('planner-state').filter({ hasText: /^Finalised · revision \d+$/ }).waitFor();
    await stage.getByRole('form', { name: 'Reopen for a new revision' }).waitFor();
    const stored = (await call(app, 'open_launch_engagement', {})).engagement.accounts.find((a) => a.accountId === 'fin').project;
    assert.equal(stored.status, 'finalised');
    assert.deepEqual(stored.finalisedSnapshots.map((s) => s.sampleRun.runId), ['R7 — Debits', 'R7 — Credits']);
  });
});

describe('a finalisation that skips a side', () => {
  let app;
  let iso;
  let place;
  before(async () => {
    ({ app, iso, place } = await startInPapersRoot());
  });
  after(async () => {
    await app?.stop();
    iso?.cleanup();
  });

  it('finalises the debits of a section without credits and says why the credits were not sampled', async () => {
    const { page } = app;
    // Two accounts that carry debits only, and a trial balance that agrees with them.
    const gl = writeWorkbook(join(iso.root, 'debits.xlsx'), [
      {
        name: 'GL',
        rows: [
          ['Date', 'Account', 'Account name', 'Description', 'Reference', 'Debit', 'Credit'],
          ['2024-05-01', '7100', 'Interest', 'May interest', 'I1', 250, null],
          ['2024-06-01', '7100', 'Interest', 'June interest', 'I2', 260, null],
          ['2024-07-01', '7200', 'Bank fees', 'July fees', 'B1', 40.5, null],
        ],
      },
    ]);
    const tb = writeWorkbook(join(iso.root, 'debits-tb.xlsx'), [
      {
        name: 'TB',
        rows: [
          ['Trial balance as at 28 February 2025'],
          ['Code', 'Account name', 'Closing 28 Feb 2025'],
          ['7100', 'Interest', 510],
          ['7200', 'Bank fees', 40.5],
        ],
      },
    ]);
    const files = { gl, tb, codes: ['7100', '7200'] };
    const accountName = 'Finance cost';
    let { engagement, project } = await prepareSection(app, place, files, { accountId: 'fin', accountName, purpose: 'finance-cost' });
    const method = await entirePopulationMethod(app);
    project = (await call(app, 'configure_audit_risk_and_plan', { project, ...method, actor: 'Ana', draftOnly: true })).project;
    engagement = await call(app, 'set_audit_account_project', { engagement, accountId: 'fin', project });
    await call(app, 'save_audit_engagement', { engagement, currentPath: place.path, suggestedName: 'audit-engagement.json' });

    await reopenWindow(page);
    await openSection(page, accountName);
    const review = await buildBothSides(page);
    assert.deepEqual(review.skippedSides.map((s) => s.side), ['Credits'], 'the review has no credit population');
    const reason = review.skippedSides[0].reason;
    assert.match(reason, /^No Credits population: /);

    await page.getByRole('navigation', { name: 'Sample Planner stages' }).getByRole('button', { name: /Finalised run/ }).click();
    const stage = page.getByRole('region', { name: 'Finalise or reopen the paired run' });
    const form = stage.getByRole('form', { name: 'Finalise both sides' });
    await form.getByLabel('New run ID').fill('R1');
    await form.getByLabel('Finalised by').fill('Ana');
    await form.getByRole('button', { name: 'Finalise both sides' }).click();
    const notice = page.getByRole('status').filter({ hasText: 'Run finalised. ' });
    await notice.waitFor();
    assert.equal((await notice.innerText()).trim(), `Run finalised. ${reason}`);
    assert.equal(await page.getByRole('status').filter({ hasText: 'Both sides finalised as immutable evidence.' }).count(), 0);
    await stage.getByRole('form', { name: 'Reopen for a new revision' }).waitFor();
    const stored = (await call(app, 'open_launch_engagement', {})).engagement.accounts.find((a) => a.accountId === 'fin').project;
    assert.equal(stored.status, 'finalised');
    assert.deepEqual(stored.finalisedSnapshots.map((s) => s.sampleRun.runId), ['R1 — Debits'], 'only the debits were finalised');
  });
});
