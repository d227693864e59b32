// The balance window started in Chromium through the real program: a
// scratch papers root holding one engagement, dialogs answered from a
// script, and waiting for the window's status line.

import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { engagementOf, isolatedEnvironment, startProgram } from './harness.mjs';

export const program = 'ledvik_workpapers';
export const client = 'Acme Trading';
export const yearEnd = '2025-02-28';

/** A scratch papers root with the client's engagement, and a folder for exported files. */
export function world() {
  const iso = isolatedEnvironment();
  const papers = join(iso.root, 'papers');
  const folder = join(papers, 'engagements', 'Acme-Trading-2025-02-28');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'engagement.json'), JSON.stringify(engagementOf(client, yearEnd)));
  const files = join(iso.root, 'files');
  mkdirSync(files, { recursive: true });
  return { iso, papers, folder, files, script: null };
}

export async function openWindow(w, kind = 'prepayments') {
  const app = await startProgram({
    program,
    isolation: w.iso,
    dialogAnswers: [],
    env: {
      LEDVIK_PAPERS_ROOT: w.papers,
      LEDVIK_STATEMENT_KIND: kind,
      LEDVIK_ENGAGEMENT_CLIENT: client,
      LEDVIK_ENGAGEMENT_YEAR_END: yearEnd,
    },
  });
  w.script = app.env.LEDVIK_DIALOG_SCRIPT;
  return app;
}

export const answers = (w, list) => writeFileSync(w.script, JSON.stringify(list));
export const status = (page) => page.locator('.tp-status');
export const alertLine = (page) => page.getByRole('alert');
export const identity = (page) => page.locator('.bp-identity');

/** Waits for the status line to read the text; a failure says what the status and alert lines held. */
export async function statusReads(page, text) {
  try {
    await status(page).getByText(text, { exact: true }).waitFor({ timeout: 30000 });
  } catch (error) {
    const said = `${await status(page).textContent()} / ${(await alertLine(page).allTextContents()).join(' | ')}`;
    throw new Error(`${error.message}\nstatus and alert: ${said}`);
  }
}

/** Opens the launch engagement's paper once its client is filled in. */
export async function openPaper(page) {
  await page.getByLabel('Client', { exact: true }).and(page.locator(`[value="${client}"]`)).waitFor();
  await page.getByRole('button', { name: 'Open working paper' }).click();
  await page.getByRole('navigation', { name: 'Stages' }).waitFor();
}
