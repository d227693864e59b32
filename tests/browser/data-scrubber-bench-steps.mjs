// Steps the data scrubber's benchmarks share: the names and identity
// numbers their workbooks are made of, a new project with one workbook
// added from the start page, and the peaks of the program and of its
// browser while a stage runs, and the longest time the window could not
// answer.

import { readFileSync } from 'node:fs';
import { descendants, residentKiB } from './process-memory.mjs';

/** People's first names and surnames the benchmarks' workbooks are made of. */
export const FIRST = ['Johan', 'Nomsa', 'Thabo', 'Anele', 'Pieter', 'Lerato', 'Sipho', 'Marike', 'Kagiso', 'Zanele', 'Riaan', 'Precious'];
export const LAST = ['van der Merwe', 'Dlamini', 'Nkosi', 'Botha', 'Mokoena', 'Naidoo', 'Pillay', 'Khumalo', 'Venter', 'Mahlangu', 'Steyn'];

/** A South African identity number (birth date, sequence, citizenship, 8, Luhn check digit). */
export function idNumber(i) {
  const date = `${String(60 + (i % 40)).padStart(2, '0')}${String(1 + (i % 12)).padStart(2, '0')}${String(1 + (i % 28)).padStart(2, '0')}`;
  const body = `${date}${String(i % 10_000).padStart(4, '0')}08`;
  let sum = 0;
  for (let at = 0; at < body.length; at += 1) {
    let digit = Number(body[body.length - 1 - at]);
    if (at % 2 === 0) digit *= 2;
    sum += digit > 9 ? digit - 9 : digit;
  }
  return `${body}${(10 - (sum % 10)) % 10}`;
}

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

/** Starts a 50 ms timer in the page that keeps the longest time the window could not answer. */
export function startFreezeProbe(page) {
  return page.evaluate(() => {
    const state = { last: performance.now(), longest: 0, during: '' };
    globalThis.__freeze = state;
    setInterval(() => {
      const now = performance.now();
      if (now - state.last - 50 > state.longest) {
        state.longest = now - state.last - 50;
        // What the busy label said when the window answered again.
        state.during = document.querySelector('.ledvik-busy-detail')?.textContent ?? document.querySelector('h2')?.textContent ?? '';
      }
      state.last = now;
    }, 50);
  });
}

/** The longest freeze since the last call, in milliseconds. */
export async function longestFreeze(page) {
  return (await longestFreezeAt(page)).longest;
}

/** The longest freeze since the last call, in milliseconds, and what the window showed as it ended. */
export function longestFreezeAt(page) {
  return page.evaluate(() => {
    const { longest, during } = globalThis.__freeze;
    globalThis.__freeze.longest = 0;
    globalThis.__freeze.during = '';
    return { longest, during };
  });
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
