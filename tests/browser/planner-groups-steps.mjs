// Steps of the planner's expense-group and finalise journeys: a papers root
// with the client's engagement folder, a small expense ledger and its trial
// balance, a section brought to a reconciled state through the program's own
// commands, and a section's paired selection finalised through them.

import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { writeWorkbook } from './planner-files.mjs';
import { answerDialogs } from './planner-tb-steps.mjs';

export const client = 'Acme';
export const yearEnd = '2025-02-28';
export const preparer = 'Ana';

/** A papers root holding the client's engagement folder, and the environment that opens the window on that client. */
export function papersRoot(root) {
  const papers = join(root, 'papers');
  const folder = join(papers, 'engagements', `${client}-${yearEnd}`);
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'engagement.json'), JSON.stringify({ clientName: client, yearEnd }));
  return {
    papers,
    folder,
    path: join(folder, 'audit-engagement.json'),
    env: { LEDVIK_PAPERS_ROOT: papers, LEDVIK_ENGAGEMENT_CLIENT: client, LEDVIK_ENGAGEMENT_YEAR_END: yearEnd },
  };
}

/** Five expense postings over three accounts, and a trial balance that agrees with them. */
export function expenseWorkbooks(root) {
  const gl = writeWorkbook(join(root, 'gl.xlsx'), [
    {
      name: 'GL',
      rows: [
        ['Date', 'Account', 'Account name', 'Description', 'Reference', 'Debit', 'Credit'],
        ['2024-05-01', '6100', 'Rent', 'May rent', 'R1', 600, null],
        ['2024-06-01', '6100', 'Rent', 'June rent', 'R2', 400, null],
        ['2024-05-03', '6200', 'Travel', 'Flights', 'T1', 1500, null],
        ['2024-07-03', '6200', 'Travel', 'Refund', 'T2', null, 100],
        ['2024-08-03', '6300', 'Stationery', 'Paper', 'S1', 300.25, null],
      ],
    },
  ]);
  const tb = writeWorkbook(join(root, 'tb.xlsx'), [
    {
      name: 'TB',
      rows: [
        ['Trial balance as at 28 February 2025'],
        ['Code', 'Account name', 'Closing 28 Feb 2025'],
        ['6100', 'Rent', 1000],
        ['6200', 'Travel', 1400],
        ['6300', 'Stationery', 300.25],
      ],
    },
  ]);
  return { gl, tb, codes: ['6100', '6200', '6300'] };
}

/** A command through the page's bridge; its refusal fails the step with its text. */
export async function call(app, name, args) {
  const reply = await app.invoke(name, args);
  assert.ok(reply.ok, `${name}: ${JSON.stringify(reply.error)}`);
  return reply.value;
}

const judgements = [{ assertion: 'existence_and_occurrence', rmm: 'high', assuranceObtained: 'none' }];

async function store(app, place, engagement, accountId, project) {
  const placed = await call(app, 'set_audit_account_project', { engagement, accountId, project });
  await call(app, 'save_audit_engagement', { engagement: placed, currentPath: place.path, suggestedName: 'audit-engagement.json' });
  return placed;
}

/**
 * The client's engagement with its ledger imported and one section whose
 * project is saved for the working paper, its ledger sliced to its accounts
 * and, unless `reconcile` is false, reconciled to the trial balance.
 */
export async function prepareSection(app, place, files, { accountId, accountName, purpose, reconcile = true }) {
  const details = {
    entityName: client,
    financialYearEnd: yearEnd,
    engagementReference: 'AC-25',
    preparer,
    reviewer: null,
    overallMateriality: '100000.00',
    performanceMateriality: '75000.00',
  };
  let engagement = await call(app, 'create_audit_engagement', { engagementId: 'AC-25', details });
  await call(app, 'save_audit_engagement', { engagement, currentPath: place.path, suggestedName: 'audit-engagement.json' });
  engagement = (
    await call(app, 'import_engagement_ledger', { engagement, engagementPath: place.path, path: files.gl, actor: preparer, answers: {}, manual: null })
  ).engagement;
  engagement = await call(app, 'upsert_audit_engagement_account', {
    engagement,
    account: {
      accountId,
      accountName,
      auditObjective: 'Occurrence',
      samplingUnitDescription: 'Ledger line',
      completenessConsideration: 'Ledger agreed to the trial balance',
      misstatementDefinition: 'Overstatement',
      glAccountCodes: files.codes,
      specificMateriality: { source: 'inherited' },
      judgements,
    },
  });
  const facts = await call(app, 'resolve_audit_account_facts', { engagement, accountId });
  let project = (
    await call(app, 'create_audit_project', {
      input: {
        projectId: accountId,
        details: { glSourceDescription: 'GL 2025', accountOrCycle: accountName, auditObjective: 'Occurrence', completenessPopulationDescription: null },
        engagement: facts,
        actor: preparer,
      },
    })
  ).project;
  project = (await call(app, 'set_audit_project_purpose', { project, purpose, actor: preparer })).project;
  engagement = await store(app, place, engagement, accountId, project);
  project = (
    await call(app, 'slice_engagement_ledger_to_section', {
      engagement,
      engagementPath: place.path,
      project,
      codes: files.codes,
      actor: preparer,
      tbOnlyReview: null,
    })
  ).project;
  engagement = await store(app, place, engagement, accountId, project);
  if (reconcile) {
    const inspected = await call(app, 'inspect_trial_balance_measures', { path: files.tb, yearEnd });
    const selection = { ...inspected.proposal, scopeConfirmed: true };
    const result = await call(app, 'pick_and_reconcile_trial_balance', {
      project,
      accountCodes: files.codes,
      path: files.tb,
      selection,
      tbOnlyEngagement: null,
      tbOnlyEngagementPath: null,
    });
    assert.equal(result.report.reconciles, true, 'the trial balance agrees with the ledger');
    project = await call(app, 'record_trial_balance_reconciliation', { project, result, actor: preparer });
    engagement = await store(app, place, engagement, accountId, project);
  }
  return { engagement, project };
}

/** A whole-population method for a section. */
export async function entirePopulationMethod(app) {
  const seed = await call(app, 'generate_audit_selection_seed', {});
  return {
    riskConfig: {
      configVersion: 'audit-risk-config-ui-v1',
      methodology: {
        auditObjective: 'Occurrence',
        assertions: ['existence_and_occurrence'],
        assessedRiskLevel: 'high',
        riskAssessmentReason: 'Cut-off risk at the year end',
        controlsRelianceBasis: null,
        materiality: '100000',
        performanceMateriality: '75000',
        expectedMisstatement: null,
        sampleSizeBasis: 'Every line of a small population',
        approvedMethodologySource: null,
      },
      rules: [],
    },
    samplingPlan: {
      planVersion: 'audit-sampling-plan-ui-v1',
      seed,
      algorithm: 'sha256_counter_fisher_yates_v3',
      method: { method: 'entire_population' },
      riskScoreTargetThreshold: null,
      manualAdditions: [],
    },
  };
}

/** Both sides of a project previewed and finalised through the commands; gives the finalised project. */
export async function finalisePair(app, project, { runId, override = null }) {
  const { riskConfig, samplingPlan } = await entirePopulationMethod(app);
  const definition = (signScope) => ({ ...project.populationDefinition, controlTotal: { availability: 'unavailable' }, signScope });
  const sides = { debitDefinition: definition('debits'), creditDefinition: definition('credits'), riskConfig, samplingPlan };
  const review = await call(app, 'preview_audit_selection_pair', { project, ...sides, actor: preparer });
  const done = await call(app, 'finalise_audit_selection_pair', {
    project,
    ...sides,
    runId,
    actor: preparer,
    firmPolicyOverride: override,
    expectedReviewFingerprint: review.reviewFingerprint,
  });
  return done.workspace.project;
}

/** Every populated group of a stored expense plan prepared from its parent and finalised, then saved. */
export async function finaliseExpenseGroups(app, place) {
  const opened = await call(app, 'open_launch_engagement', {});
  let engagement = opened.engagement;
  const [plan] = engagement.expensePlans;
  const held = new Set(plan.groups.flatMap((g) => g.accountCodes));
  const ids = [...plan.groups.filter((g) => g.accountCodes.length > 0).map((g) => g.groupId)];
  if (plan.selectedAccountCodes.some((c) => !held.has(c))) ids.push('general');
  for (const [i, groupId] of ids.entries()) {
    engagement = await call(app, 'configure_audit_expense_groups', { engagement, plan, reviewGroupId: groupId });
    const accountId = `${plan.parentAccountId}::expenses::${groupId}`;
    const project = engagement.accounts.find((a) => a.accountId === accountId).project;
    const finalised = await finalisePair(app, project, { runId: `G${i + 1}-R1` });
    engagement = await store(app, place, engagement, accountId, finalised);
  }
  return ids;
}

/** Opens a section from the engagement view. */
export async function openSection(page, accountName) {
  await page.getByRole('button', { name: `Open ${accountName}`, exact: true }).click();
}

/** Reloads the window, which opens the client's engagement again at start. */
export async function reopenWindow(page) {
  await page.reload();
  await page.getByRole('status').filter({ hasText: 'Opened this client from the Ledvik folder.' }).waitFor();
}

/** Chooses a stage on the rail. */
export async function chooseStage(page, label) {
  await page.getByRole('navigation', { name: 'Sample Planner stages' }).getByRole('button', { name: new RegExp(`^\\s*\\d\\d\\s*${label}`) }).click();
}

/**
 * Reconciles the open section to a trial balance through its block on the
 * populations stage, the file dialog answered with `tb`, and waits for the
 * comparison to be saved.
 */
export async function reconcileOnScreen(app, tb) {
  const { page } = app;
  await chooseStage(page, 'Populations & preview');
  answerDialogs(app, tb);
  await page.getByRole('button', { name: 'Choose trial balance' }).click();
  await page.getByText('Every account agrees. Saved with this engagement.').waitFor();
}

/**
 * Writes a two-account trial balance at 28 February 2026 to `path` (the bank
 * and sales at `sales` cents) and reconciles the open section to it; gives
 * the workbook's path.
 */
export async function reconcileToSalesTrialBalance(app, path, sales) {
  const tb = writeWorkbook(path, [
    {
      name: 'TB',
      rows: [
        ['Trial balance as at 28 February 2026'],
        ['Code', 'Account name', 'Closing 28 Feb 2026'],
        ['1200', 'Bank', sales / 100],
        ['4000', 'Sales', -sales / 100],
      ],
    },
  ]);
  await reconcileOnScreen(app, tb);
  await app.page.getByText(`The population reconciles to ${tb}`, { exact: false }).first().waitFor();
  return tb;
}

/**
 * "Build both sides" on the populations stage; gives the paired review the
 * program sent back, which the window now holds.
 */
export async function buildBothSides(page) {
  await chooseStage(page, 'Populations & preview');
  const reply = page.waitForResponse((r) => {
    if (new URL(r.url()).pathname !== '/__ledvik/invoke') return false;
    try {
      return JSON.parse(r.request().postData() ?? '').name === 'preview_audit_selection_pair';
    } catch {
      return false;
    }
  });
  await page.getByRole('button', { name: /^(Re)?[Bb]uild both sides$/ }).click();
  const answer = await (await reply).json();
  assert.ok(answer.ok, `preview_audit_selection_pair: ${JSON.stringify(answer.error)}`);
  await page.getByText('Both sides computed', { exact: false }).first().waitFor();
  return answer.value;
}
