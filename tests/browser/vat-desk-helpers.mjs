// Steps the VAT desk's browser tests share: scripted dialog answers, the
// header's message line, a client made through the guided set-up, and the
// program started on a scratch folder with that client.

import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { isolatedEnvironment, startProgram } from './harness.mjs';

/** Dialog answers in order from the program's first dialog: `answer(x)` adds the next. */
export function scriptedAnswers(app) {
  const answers = [];
  return (answer) => {
    answers.push(answer);
    app.answerDialogs(answers);
  };
}

export const header = (page) => page.locator('.vat-header');

/** The SARS account screen, and its own message line. */
export const sars = (page) => page.locator('.vat-sars');
export const sarsLine = (page) => sars(page).locator('.vat-paper-head .vat-message');

const drawers = {
  vat201: new URL('../../libs/pdf-text/testing/draw_pdfs.py', import.meta.url).pathname,
  statement: new URL('../../apps/vat-desk/testing/draw_statements.py', import.meta.url).pathname,
};

/** Draws a VAT201 (`vat201`) or a VATSA statement (`statement`) of the drawer's `kind` into `folder`; hands back its path. */
export function drawPdf(folder, what, kind, name) {
  const path = join(folder, name);
  execFileSync('/usr/bin/python3', [drawers[what], kind, path]);
  return path;
}

export async function createClient(page, { name, vat = '4123456789', month = 'Jun', year = '2025', cycle = 'Every month' }) {
  await page.getByRole('button', { name: 'Start new client' }).click();
  await page.getByLabel('Client name').fill(name);
  await page.getByLabel('VAT number').fill(vat);
  await page.getByRole('group', { name: 'Year-end month' }).getByRole('button', { name: month, exact: true }).click();
  const yearField = page.getByLabel('Financial year', { exact: true });
  await yearField.fill(year);
  await yearField.press('Enter');
  await page.getByRole('radio', { name: new RegExp(`^${cycle}`) }).click();
  await page.getByRole('button', { name: 'Create client & periods' }).click();
  await page.getByRole('heading', { name, level: 2 }).waitFor();
}

/**
 * The program in its own profile with a new scratch folder and the client
 * made; `stop()` ends it and removes both.
 */
export async function startWithClient(prefix, client = { name: 'Karoo Traders' }) {
  const scratch = mkdtempSync(join(tmpdir(), prefix));
  const iso = isolatedEnvironment();
  const app = await startProgram({ program: 'ledvik_vat_desk', isolation: iso, env: iso.env, dialogAnswers: [] });
  const answer = scriptedAnswers(app);
  await createClient(app.page, client);
  const stop = async () => {
    await app.stop();
    iso.cleanup();
    rmSync(scratch, { recursive: true, force: true });
  };
  return { app, iso, scratch, answer, stop };
}
