// Steps the data scrubber's benchmarks share: a new project with one
// workbook added from the start page, and the peaks of the program and of
// its browser while a stage runs.

import { readFileSync } from 'node:fs';
import { descendants, residentKiB } from './process-memory.mjs';

/** Creates the project in `folder` (the dialog's next answer) and adds the workbook the dialog answers with after it. */
export async function newProjectWithWorkbook(page, folder, fileName, passphrase) {
  const button = (name) => page.getByRole('button', { name, exact: true });
  await page.getByRole('button', { name: /^Choose Excel files/ }).click();
  await button('Browse…').click();
  await page.locator(`[value="${folder}"]`).waitFor();
  await page.getByLabel('Project name (e.g. client code - never use it to store the real client name if you prefer)').fill('BENCH');
  await page.getByLabel('Vault passphrase (min 8 characters - it cannot be recovered if lost)').fill(passphrase);
  await page.getByLabel('Confirm passphrase').fill(passphrase);
  await button('Create project').click();
  await button('Add Excel files…').click();
  await page.locator('.workbook', { hasText: fileName }).getByText('not scanned yet').waitFor();
}

function proportionalKiB(pid) {
  try {
    return Number(/Pss:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))?.[1] ?? 0);
  } catch {
    return 0;
  }
}

/**
 * Runs `run`, sampling every `everyMs` the program's resident size and its
 * browser's proportional set size summed over its processes; gives the
 * outcome (or the failure's first line) with both peaks in MiB.
 */
export async function withPeaks(app, run, everyMs = 100) {
  const peak = { program: 0, browser: 0 };
  const sample = () => {
    peak.program = Math.max(peak.program, residentKiB(app.pid));
    peak.browser = Math.max(peak.browser, descendants(app.pid).slice(1).reduce((n, pid) => n + proportionalKiB(pid), 0));
  };
  sample();
  const timer = setInterval(sample, everyMs);
  let outcome;
  let failed = false;
  try {
    outcome = await run();
  } catch (error) {
    failed = true;
    outcome = String(error.message ?? error).split('\n')[0];
  } finally {
    clearInterval(timer);
    sample();
  }
  return { outcome, failed, programMiB: Math.round(peak.program / 1024), browserMiB: Math.round(peak.browser / 1024) };
}
