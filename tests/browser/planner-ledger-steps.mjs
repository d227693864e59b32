// Steps of the planner's browser journeys around the engagement and its
// general ledger: a saved engagement made through commands and opened on the
// page, the file dialogs answered as the journey goes, and the commands the
// page sends, watched on the wire (the page's bridge posts each one).

import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

export const plannerProgram = 'ledvik_sample_planner';

export const engagementDetails = {
  entityName: 'Acme Trading',
  financialYearEnd: '2025-02-28',
  engagementReference: 'AC-25',
  preparer: 'AB',
  reviewer: null,
  overallMateriality: '100000',
  performanceMateriality: '75000',
};

/**
 * The program's dialog answers, added as the journey needs them. Start the
 * program with `dialogAnswers: []`; each push rewrites its script with every
 * answer so far (the program counts the answers it used).
 */
export function dialogQueue(app) {
  const answers = [];
  const script = app.env.LEDVIK_DIALOG_SCRIPT;
  if (!script) throw new Error('start the program with dialogAnswers to script its dialogs');
  return {
    push(...more) {
      answers.push(...more);
      writeFileSync(script, JSON.stringify(answers));
    },
  };
}

/** The names of the commands the page sends from now on, in order. */
export function watchCommands(page) {
  const sent = [];
  page.on('request', (request) => {
    if (request.method() !== 'POST') return;
    const body = request.postData();
    if (!body || !body.startsWith('{')) return;
    try {
      const command = JSON.parse(body);
      // The window's own poll of the set-up program runs on a timer.
      if (typeof command.name === 'string' && command.name !== 'launcher_client_changed') sent.push(command);
    } catch {
      // not a command
    }
  });
  return {
    mark: () => sent.length,
    /** The names of the commands sent since `mark` was taken. */
    since: (mark) => sent.slice(mark).map((command) => command.name),
    /** The arguments of the last command of that name. */
    lastArgs: (name) => sent.filter((command) => command.name === name).at(-1)?.args,
  };
}

/** Creates an engagement through the commands and saves it at `folder`/audit-engagement.json; gives its path. */
export async function createSavedEngagement(app, folder, details = engagementDetails) {
  const created = await app.invoke('create_audit_engagement', { engagementId: 'e-ledger', details });
  if (!created.ok) throw new Error(`create_audit_engagement: ${JSON.stringify(created.error)}`);
  const path = join(folder, 'audit-engagement.json');
  const saved = await app.invoke('save_audit_engagement', {
    engagement: created.value,
    currentPath: path,
    suggestedName: 'audit-engagement.json',
  });
  if (!saved.ok) throw new Error(`save_audit_engagement: ${JSON.stringify(saved.error)}`);
  return path;
}

/** Opens the saved engagement from the welcome view (its open dialog answered with `path`). */
export async function openEngagementOnPage(app, dialogs, path) {
  const { page } = app;
  dialogs.push(path);
  await page.getByRole('button', { name: 'Open an existing engagement' }).click();
  await page.getByRole('heading', { name: 'General ledger' }).waitFor();
  await page.getByRole('status').filter({ hasText: 'Engagement opened.' }).waitFor();
}

/** The page's notice line, once it reads `text`. */
export async function noticeReads(page, text) {
  await page.locator('.planner-notice').filter({ hasText: text }).waitFor();
}

/** The lines under "Please check". */
export async function errorLinesShown(page) {
  const panel = page.locator('.planner-errors');
  await panel.waitFor();
  return (await panel.locator('p').allTextContents()).slice(1);
}

/** Calls one command; a refusal fails the journey with its record. */
async function step(app, name, args) {
  const answer = await app.invoke(name, args);
  if (!answer.ok) throw new Error(`${name}: ${JSON.stringify(answer.error)}`);
  return answer.value;
}

const projectOf = (value) => (value && typeof value === 'object' && value.project ? value.project : value);

/**
 * Gives the saved engagement at `engagementPath` (its ledger imported) a
 * section whose sample is finalised, through the commands alone: the account,
 * its project cut from the engagement ledger to `codes`, the trial balance
 * (`tbLines`: [code, name, closing]) reconciled, the population, the method,
 * a preview and the finalised run; then saves the engagement again.
 */
export async function finaliseSectionThroughCommands(app, { engagementPath, engagement, folder, account, codes, tbLines }) {
  const { writeWorkbook } = await import('./planner-files.mjs');
  let current = await step(app, 'upsert_audit_engagement_account', {
    engagement,
    account: {
      accountId: account.accountId,
      accountName: account.accountName,
      auditObjective: 'Occurrence',
      samplingUnitDescription: 'Invoice',
      completenessConsideration: 'GL to TB',
      misstatementDefinition: 'Overstatement',
      specificMateriality: { source: 'inherited' },
      judgements: [],
    },
  });
  const facts = await step(app, 'resolve_audit_account_facts', { engagement: current, accountId: account.accountId });
  let project = projectOf(
    await step(app, 'create_audit_project', {
      input: {
        projectId: account.accountId,
        details: { glSourceDescription: 'Engagement GL', accountOrCycle: account.accountName, auditObjective: 'Occurrence', completenessPopulationDescription: null },
        engagement: facts,
        actor: 'AB',
      },
    }),
  );
  project = projectOf(await step(app, 'slice_engagement_ledger_to_section', { engagement: current, engagementPath, project, codes, actor: 'AB', tbOnlyReview: null }));
  const tb = writeWorkbook(join(folder, `${account.accountId}-tb.xlsx`), [
    { name: 'TB', rows: [['Trial balance as at 28 February 2025'], ['Code', 'Account name', 'Closing 28 Feb 2025'], ...tbLines] },
  ]);
  const measures = await step(app, 'inspect_trial_balance_measures', { path: tb, yearEnd: '2025-02-28' });
  const selection = { ...measures.proposal, scopeConfirmed: true };
  const result = await step(app, 'pick_and_reconcile_trial_balance', {
    project, accountCodes: codes, path: tb, selection, tbOnlyEngagement: null, tbOnlyEngagementPath: null,
  });
  project = projectOf(await step(app, 'record_trial_balance_reconciliation', { project, result, actor: 'AB' }));
  project = projectOf(
    await step(app, 'build_audit_population', {
      project,
      definition: { samplingUnit: 'line', sourceScope: 'full_general_ledger', requestFullGlBalanceCheck: false, controlTotal: { availability: 'unavailable' }, signScope: 'all' },
      actor: 'AB',
    }),
  );
  const riskConfig = {
    configVersion: 'audit-risk-config-ui-v1',
    methodology: {
      auditObjective: 'Occurrence', assertions: ['existence_and_occurrence'], assessedRiskLevel: 'high',
      riskAssessmentReason: 'Cut-off pressure', controlsRelianceBasis: null, materiality: null, performanceMateriality: null,
      expectedMisstatement: null, sampleSizeBasis: 'Firm table', approvedMethodologySource: null,
    },
    rules: [],
  };
  const samplingPlan = {
    planVersion: 'audit-sampling-plan-ui-v1', seed: '0'.repeat(64), algorithm: 'sha256_counter_fisher_yates_v3',
    method: { method: 'entire_population' }, riskScoreTargetThreshold: null, manualAdditions: [],
  };
  project = projectOf(await step(app, 'configure_audit_risk_and_plan', { project, riskConfig, samplingPlan, actor: 'AB' }));
  project = projectOf(await step(app, 'preview_audit_selection', { project, actor: 'AB' }));
  project = projectOf(await step(app, 'finalise_audit_selection', { project, runId: project.currentPreview?.runId ?? 'run-1', actor: 'AB', firmPolicyOverride: null }));
  current = await step(app, 'set_audit_account_project', { engagement: current, accountId: account.accountId, project });
  await step(app, 'save_audit_engagement', { engagement: current, currentPath: engagementPath, suggestedName: 'audit-engagement.json' });
  return current;
}

/**
 * The real ledger tidy, started in the isolated home `iso` for the launch
 * client of `env`, reads the flat ledger workbook at `source` (date with the
 * day first, account code, account name, description, debit, credit) and
 * saves its cleaned ledger into the client's Ledvik folder, where it writes
 * cleaned-gl.xlsx and cleaned-gl.interchange.json. Given `yearEnd` (as the
 * ledger tidy shows it, e.g. "28/02/2026"), the launch client's year end must
 * be the one on its screen; given `jobs`, the columns take those jobs instead.
 */
export async function tidyExportsToClientFolder(iso, env, source, { yearEnd, jobs } = {}) {
  const { startProgram } = await import('./harness.mjs');
  const tidy = await startProgram({ isolation: iso, env, dialogAnswers: [source] });
  try {
    await tidySavesToClientFolder(tidy, { yearEnd, jobs });
  } finally {
    await tidy.stop();
  }
}

/**
 * The same steps in a ledger tidy window already open for the client, its
 * open dialog answered with the ledger. `jobs` gives the columns' jobs of a
 * ledger laid out otherwise ([[letter, job], ...]).
 */
export async function tidySavesToClientFolder(tidy, { yearEnd, jobs } = {}) {
  const { LEDGER_COLUMN_JOBS, openAndAssignColumns, openReview } = await import('./harness.mjs');
  const { page } = tidy;
  await openAndAssignColumns(page, jobs ?? LEDGER_COLUMN_JOBS);
  await page.getByRole('radio', { name: 'Day, then month, then year' }).check();
  // A launch client fixes the year end the ledger tidy shows.
  if (yearEnd !== undefined && (await page.getByLabel('Year end').inputValue()) !== yearEnd) {
    throw new Error(`the ledger tidy shows year end ${await page.getByLabel('Year end').inputValue()}, not ${yearEnd}`);
  }
  await openReview(page);
  await page.getByLabel('This is the full population I wanted').check();
  await page.getByRole('button', { name: 'Export', exact: true }).click();
  await page.getByRole('button', { name: 'Save cleaned ledger' }).click();
  const done = page.getByTestId('done-card');
  await done.getByRole('heading', { name: "Saved in this client's Ledvik folder" }).waitFor({ timeout: 60000 });
  await done.getByText('cleaned-gl.interchange.json', { exact: true }).waitFor();
  if (tidy.dialogRequests().length !== 1) throw new Error(`the ledger tidy asked ${JSON.stringify(tidy.dialogRequests())}`);
}
