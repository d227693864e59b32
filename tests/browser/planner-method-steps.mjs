// Steps of the planner's method journeys that other journeys can reuse: an
// engagement with its sections made and saved through the commands (for
// states the earlier screens cannot make yet), opening it and a section on a
// given stage, and a log of the commands the page sends.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

export const preparer = 'A. Botha';

export const engagementDetails = {
  entityName: 'Acme Trading (Pty) Ltd',
  financialYearEnd: '2025-02-28',
  engagementReference: 'AC-25',
  preparer,
  reviewer: null,
  overallMateriality: '100000.00',
  performanceMateriality: '75000.00',
};

/** A graded assertion. */
export const occurrenceHigh = { assertion: 'existence_and_occurrence', rmm: 'high', assuranceObtained: 'none' };

async function value(app, name, args) {
  const answer = await app.invoke(name, args);
  assert.equal(answer.ok, true, `${name}: ${JSON.stringify(answer.error)}`);
  return answer.value;
}

/**
 * Makes an engagement with one section per entry ({accountId, accountName,
 * purpose, judgements, methodDraft?: {riskConfig, samplingPlan, purpose?}}),
 * each with a project saved for its working paper, and saves it at `path`.
 * A method draft is saved while the section has `methodDraft.purpose` (or
 * its own working paper), and the section then takes its own paper again.
 */
export async function saveEngagementWithSections(app, path, sections) {
  let engagement = await value(app, 'create_audit_engagement', { engagementId: 'acme-25', details: engagementDetails });
  for (const section of sections) {
    engagement = await value(app, 'upsert_audit_engagement_account', {
      engagement,
      account: {
        accountId: section.accountId,
        accountName: section.accountName,
        auditObjective: section.auditObjective ?? 'Occurrence',
        samplingUnitDescription: 'Invoice',
        completenessConsideration: '',
        misstatementDefinition: '',
        specificMateriality: { source: 'inherited' },
        judgements: section.judgements,
      },
    });
    const facts = await value(app, 'resolve_audit_account_facts', { engagement, accountId: section.accountId });
    let { project } = await value(app, 'create_audit_project', {
      input: {
        projectId: section.accountId,
        details: {
          glSourceDescription: 'Recorded general ledger supplied by management',
          accountOrCycle: section.accountName,
          auditObjective: section.auditObjective ?? 'Occurrence',
          completenessPopulationDescription: null,
        },
        engagement: facts,
        actor: preparer,
      },
    });
    const draft = section.methodDraft;
    const firstPurpose = draft?.purpose ?? section.purpose;
    ({ project } = await value(app, 'set_audit_project_purpose', { project, purpose: firstPurpose, actor: preparer }));
    if (draft) {
      ({ project } = await value(app, 'configure_audit_risk_and_plan', {
        project, riskConfig: draft.riskConfig, samplingPlan: draft.samplingPlan, actor: preparer, draftOnly: true,
      }));
    }
    if (firstPurpose !== section.purpose) {
      ({ project } = await value(app, 'set_audit_project_purpose', { project, purpose: section.purpose, actor: preparer }));
    }
    engagement = await value(app, 'set_audit_account_project', { engagement, accountId: section.accountId, project });
  }
  await value(app, 'save_audit_engagement', { engagement, currentPath: path, suggestedName: 'audit-engagement.json' });
  return engagement;
}

/** The saved engagement document at `path`. */
export function readEngagement(path) {
  return JSON.parse(readFileSync(path, 'utf8'));
}

/** The project of a section in the saved engagement at `path`. */
export function savedProject(path, accountId) {
  const account = readEngagement(path).accounts.find((a) => a.accountId === accountId);
  assert.ok(account, `no section ${accountId} in ${path}`);
  return account.project;
}

/** Opens the engagement file the next open dialog answers with, from the welcome view. */
export async function openEngagementFromWelcome(page) {
  const open = page.getByRole('button', { name: 'Open an existing engagement' });
  await page.waitForFunction((el) => !el.disabled, await open.elementHandle());
  await open.click();
  await page.getByRole('heading', { name: engagementDetails.entityName, level: 1 }).waitFor();
}

/** The stage rail. */
export const rail = (page) => page.getByRole('navigation', { name: 'Sample Planner stages' });

/** Chooses a stage on the rail and waits until it is the current one. */
export async function chooseStage(page, label) {
  await rail(page).getByRole('button', { name: new RegExp(label.replace(/[&]/g, '\\$&')) }).click();
  await rail(page).locator('li[data-state="current"] .planner-rail__label').filter({ hasText: label }).waitFor();
}

/** From the engagement view, opens a section and goes to the given stage. */
export async function openSectionOn(page, accountName, stageLabel) {
  await page.getByRole('button', { name: `Open ${accountName}`, exact: true }).click();
  await page.getByText(`${accountName} reopened where it was left.`).waitFor();
  await chooseStage(page, stageLabel);
}

/** Back to the engagement view from the stages. */
export async function backToEngagement(page) {
  await page.getByRole('button', { name: 'Engagement', exact: true }).click();
  await page.getByRole('heading', { name: engagementDetails.entityName, level: 1 }).waitFor();
}

/** What the window asks on its own every few seconds, whatever the user does. */
const backgroundCommands = new Set(['launcher_client_changed']);

/**
 * Logs every command the page sends from now on, less the window's
 * background polling: `sent()` gives [{name, args}] in order, `names()` the
 * names; `clear()` starts again.
 */
export function commandLog(page) {
  let log = [];
  page.on('request', (request) => {
    if (!request.url().endsWith('/__ledvik/invoke') || request.method() !== 'POST') return;
    try {
      const body = JSON.parse(request.postData() ?? '');
      if (!backgroundCommands.has(body.name)) log.push({ name: body.name, args: body.args });
    } catch {
      log.push({ name: null, args: null });
    }
  });
  return {
    sent: () => log,
    names: () => log.map((entry) => entry.name),
    clear: () => {
      log = [];
    },
  };
}
