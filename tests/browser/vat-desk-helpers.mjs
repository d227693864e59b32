// Steps the VAT desk's browser tests share: scripted dialog answers, the
// header's message line, a client made through the guided set-up, and the
// program started on a scratch folder with that client.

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
