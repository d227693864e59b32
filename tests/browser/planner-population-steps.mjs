// Steps for the planner's journeys that start on a prepared section: an
// engagement file with its ledger, written through the program's own
// commands, each section with its project, working paper and saved
// trial-balance reconciliation (and, where asked, a population with its risk
// plan, a method draft or a finalised run); then the page opens that file and
// that section as a user would.

import assert from 'node:assert/strict';
import { join } from 'node:path';
import { writeWorkbook } from './planner-files.mjs';

export const engagementDetails = {
  entityName: 'Acme Trading (Pty) Ltd',
  financialYearEnd: '2025-02-28',
  engagementReference: 'AC-25',
  preparer: 'AB',
  reviewer: null,
  overallMateriality: '100000.00',
  performanceMateriality: '75000.00',
};

/** A command's value; a refusal fails the step with the command's error. */
export async function call(app, name, args) {
  const answer = await app.invoke(name, args);
  assert.ok(answer.ok, `${name}: ${JSON.stringify(answer.error)}`);
  return answer.value;
}

const projectOf = (value) => value?.project ?? value;

const definition = (codes, signScope) => ({
  samplingUnit: 'line',
  sourceScope: 'account_or_filtered_extract',
  requestFullGlBalanceCheck: false,
  controlTotal: { availability: 'unavailable' },
  accountCodes: codes,
  signScope,
});

export function riskConfigFor(judgements) {
  return {
    configVersion: 'audit-risk-config-ui-v1',
    methodology: {
      auditObjective: 'Occurrence',
      assertions: judgements.map((j) => j.assertion),
      assessedRiskLevel: 'Per the assertion grid',
      riskAssessmentReason: 'Risk is graded per assertion on the Scope & risk stage; the grid is the assessment.',
      controlsRelianceBasis: null,
      // The engine reads canonical decimals.
      materiality: '100000',
      performanceMateriality: '75000',
      expectedMisstatement: null,
      sampleSizeBasis: 'Reproducible random draw of the residual.',
      approvedMethodologySource: null,
    },
    rules: [],
  };
}

export function samplingPlanFor(method, seed = 'ab'.repeat(32)) {
  return {
    planVersion: 'audit-sampling-plan-ui-v1',
    seed,
    algorithm: 'sha256_counter_fisher_yates_v3',
    method,
    riskScoreTargetThreshold: null,
    manualAdditions: [],
  };
}

/**
 * Writes the engagement with its ledger and sections into `dir` and gives
 * its path. `ledgerRows` are the GL sheet's rows under the heading row (date,
 * account, account name, description, reference, debit, credit); each
 * section: { accountId, accountName, codes, purpose, judgements, tbRows
 * (account, name, debit, credit), tbRole (the reading's role, 'movement' when
 * not given), and optionally specificMateriality (the section's own
 * materiality record, inherited when not given), method (the risk plan on a
 * built population), draft (a saved method draft) or finalise (a method to
 * finalise both sides with) }. An expense plan, when given, splits its parent
 * section into groups once the sections stand.
 */
export async function prepareEngagement(app, dir, { ledgerRows, sections, expensePlan }) {
  let engagement = await call(app, 'create_audit_engagement', { engagementId: 'e-1', details: engagementDetails });
  const accounts = sections.map((s) => ({
    accountId: s.accountId,
    accountName: s.accountName,
    auditObjective: 'Occurrence',
    samplingUnitDescription: 'One ledger line',
    completenessConsideration: '',
    misstatementDefinition: '',
    glAccountCodes: s.codes,
    specificMateriality: s.specificMateriality ?? { source: 'inherited' },
    judgements: s.judgements,
  }));
  for (const account of accounts) engagement = await call(app, 'upsert_audit_engagement_account', { engagement, account });
  const path = join(dir, 'audit-engagement.json');
  await call(app, 'save_audit_engagement', { engagement, currentPath: path, suggestedName: 'audit-engagement.json' });
  const gl = writeWorkbook(join(dir, 'gl.xlsx'), [
    { name: 'GL', rows: [['Date', 'Account', 'Account name', 'Description', 'Reference', 'Debit', 'Credit'], ...ledgerRows] },
  ]);
  ({ engagement } = await call(app, 'import_engagement_ledger', { engagement, engagementPath: path, path: gl, actor: 'AB', answers: {}, manual: null }));

  for (const section of sections) {
    const facts = await call(app, 'resolve_audit_account_facts', { engagement, accountId: section.accountId });
    let project = projectOf(
      await call(app, 'create_audit_project', {
        input: {
          projectId: section.accountId,
          details: {
            glSourceDescription: 'Recorded general ledger supplied by management',
            accountOrCycle: section.accountName,
            auditObjective: 'Occurrence',
            completenessPopulationDescription: null,
          },
          engagement: facts,
          actor: 'AB',
        },
      }),
    );
    project = projectOf(await call(app, 'set_audit_project_purpose', { project, purpose: section.purpose, actor: 'AB' }));
    project = projectOf(
      await call(app, 'slice_engagement_ledger_to_section', { engagement, engagementPath: path, project, codes: section.codes, actor: 'AB' }),
    );
    const tb = writeWorkbook(join(dir, `tb-${section.accountId}.xlsx`), [
      { name: 'TB', rows: [['Account', 'Account name', 'Debit', 'Credit'], ...section.tbRows] },
    ]);
    const measures = await call(app, 'inspect_trial_balance_measures', { path: tb, yearEnd: engagementDetails.financialYearEnd });
    const selection = {
      sourceFingerprint: measures.sourceFingerprint,
      sheetName: 'TB',
      currentMeasureId: measures.sheets[0].measures[0].id,
      currentRole: section.tbRole ?? 'movement',
      currentDate: engagementDetails.financialYearEnd,
      periodStart: section.tbRole === 'closing' ? null : '2024-03-01',
      priorMeasureId: null,
      priorDate: null,
      scopeConfirmed: true,
    };
    const result = await call(app, 'pick_and_reconcile_trial_balance', { project, accountCodes: section.codes, path: tb, selection });
    assert.equal(result.report.reconciles, true, `${section.accountId}: ${JSON.stringify(result.report)}`);
    project = projectOf(await call(app, 'record_trial_balance_reconciliation', { project, result, actor: 'AB' }));
    const riskConfig = riskConfigFor(section.judgements);
    if (section.method) {
      project = projectOf(await call(app, 'build_audit_population', { project, definition: definition(section.codes, 'all'), actor: 'AB' }));
      project = projectOf(
        await call(app, 'configure_audit_risk_and_plan', { project, riskConfig, samplingPlan: samplingPlanFor(section.method), actor: 'AB' }),
      );
    }
    if (section.draft) {
      project = projectOf(
        await call(app, 'configure_audit_risk_and_plan', {
          project,
          riskConfig,
          samplingPlan: samplingPlanFor(section.draft.method, section.draft.seed),
          actor: 'AB',
          draftOnly: true,
        }),
      );
    }
    if (section.finalise) {
      const pair = {
        project,
        debitDefinition: definition(section.codes, 'debits'),
        creditDefinition: definition(section.codes, 'credits'),
        riskConfig,
        samplingPlan: samplingPlanFor(section.finalise),
      };
      const review = await call(app, 'preview_audit_selection_pair', { ...pair, actor: 'AB' });
      const finalised = await call(app, 'finalise_audit_selection_pair', {
        ...pair,
        runId: 'run-1',
        actor: 'AB',
        firmPolicyOverride: null,
        expectedReviewFingerprint: review.reviewFingerprint,
      });
      project = projectOf(finalised.workspace);
    }
    engagement = await call(app, 'set_audit_account_project', { engagement, accountId: section.accountId, project });
  }
  if (expensePlan) engagement = await call(app, 'configure_audit_expense_groups', { engagement, plan: expensePlan, reviewGroupId: null });
  await call(app, 'save_audit_engagement', { engagement, currentPath: path, suggestedName: 'audit-engagement.json' });
  return path;
}

/**
 * From the welcome view: opens the engagement file (the dialog answers with
 * it) and then the named section, and waits for the section's stage.
 */
export async function openSection(page, accountName) {
  await page.reload();
  await page.getByRole('button', { name: 'Open an existing engagement' }).click();
  await page.getByRole('button', { name: `Open ${accountName}` }).click();
  await page.getByRole('navigation', { name: 'Sample Planner stages' }).waitFor();
}

/** Chooses a stage on the rail. */
export async function chooseStage(page, label) {
  await page.getByRole('navigation', { name: 'Sample Planner stages' }).getByRole('button', { name: new RegExp(`^\\s*\\d\\d\\s*${label}`) }).click();
}

/** The argument objects of the page's calls of one command, as the bridge carried them. */
export function recordCalls(page, name) {
  const seen = [];
  page.on('request', (request) => {
    if (new URL(request.url()).pathname !== '/__ledvik/invoke') return;
    try {
      const body = JSON.parse(request.postData() ?? '');
      if (body.name === name) seen.push(body.payload ?? body.args ?? body);
    } catch {
      // a raw-bytes call
    }
  });
  return seen;
}

/**
 * At the window's least size (760 by 620), nothing on the page sticks out
 * past its right edge; wide tables scroll inside their own frame.
 */
export async function assertFitsNarrowWindow(page, label) {
  const size = page.viewportSize();
  await page.setViewportSize({ width: 760, height: 620 });
  try {
    const over = await page.evaluate(() => {
      const width = Math.max(document.documentElement.clientWidth, 320);
      return [...document.querySelectorAll('body *')]
        .filter((el) => el.getBoundingClientRect().right > width + 1 && getComputedStyle(el).position !== 'fixed')
        .filter((el) => !el.closest('.population-table-wrap, .population-bridge, .judgement-table-wrap, .disclosure-source'))
        .map((el) => `${el.tagName.toLowerCase()}.${el.className}`)
        .slice(0, 5);
    });
    assert.deepEqual(over, [], `${label}: wider than the window`);
  } finally {
    if (size) await page.setViewportSize(size);
  }
}

/** A full-page picture of the window for the review of the screens. */
export { screenshot } from './planner-view-steps.mjs';
