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
