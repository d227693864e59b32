// What the balance window's journeys share: a scratch papers root with the
// engagement (and, when asked, its cleaned ledger), the window started for a
// kind with its dialog script, the status waits, and the retained
// trial-balance readings a journey answers for the program.

import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { engagementOf, isolatedEnvironment, startProgram } from './harness.mjs';
import { routeCommands } from './command-routes.mjs';
import { status, statusReads } from './window-status.mjs';

export const program = 'ledvik_workpapers';
export const client = 'Acme Trading';
export const yearEnd = '2025-02-28';

/** The interchange text of a cleaned ledger holding `records`. */
export const cleanedGlText = (records, version = 'ledvik-gl-interchange-v2-dates') => JSON.stringify({ version, records, amountBasis: null, summary: null });

/** A cleaned ledger of two prepayment postings, the second a credit given only as a signed amount. */
export const sampleCleanedGl = () =>
  cleanedGlText([
    { date: '2024-06-01', accountCode: '8100', accountName: 'Prepaid insurance', description: 'Annual cover', reference: 'INV-1', signedAmount: '1200.00', debitAsShown: '1200.00', creditAsShown: '' },
    { date: '2025-02-28', accountCode: '8100', accountName: 'Prepaid insurance', description: 'Released', reference: 'J-9', signedAmount: '-150.00' },
  ]);

/**
 * A scratch home with a papers root holding the engagement and a folder for
 * the files a journey picks; `cleanedGl` is the text of the engagement's
 * cleaned ledger, written beside it when given.
 */
export function world({ cleanedGl = null } = {}) {
  const iso = isolatedEnvironment();
  const papers = join(iso.root, 'papers');
  const folder = join(papers, 'engagements', 'Acme-Trading-2025-02-28');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'engagement.json'), JSON.stringify(engagementOf(client, yearEnd)));
  if (cleanedGl !== null) writeFileSync(join(folder, 'cleaned-gl.interchange.json'), cleanedGl);
  const files = join(iso.root, 'files');
  mkdirSync(files, { recursive: true });
  return { iso, papers, folder, files, script: null };
}

/**
 * Starts the window for `kind`; `env` adds to the program's environment. It
 * is started without a launch engagement, so that it opens nothing until the
 * journey has staged what the program answers and opens the paper from the
 * welcome form (a launched window opens its engagement's paper at once).
 */
export async function openWindow(w, kind = 'prepayments', env = {}) {
  const app = await startProgram({
    program,
    isolation: w.iso,
    dialogAnswers: [],
    env: {
      LEDVIK_PAPERS_ROOT: w.papers,
      LEDVIK_STATEMENT_KIND: kind,
      ...env,
    },
  });
  w.script = app.env.LEDVIK_DIALOG_SCRIPT;
  return app;
}

/** Types the engagement into the welcome form. */
export async function fillEngagement(page) {
  await page.getByLabel('Client', { exact: true }).fill(client);
  await page.getByLabel('Year end').fill(yearEnd);
}

export const answers = (w, list) => writeFileSync(w.script, JSON.stringify(list));
export const alertLine = (page) => page.getByRole('alert');
export const identity = (page) => page.locator('.bp-identity');
export { status, statusReads };

/** Opens the engagement's paper from the welcome form and waits for `shown` (the stages by default). */
export async function openPaper(page, shown = page.getByRole('navigation', { name: 'Stages' })) {
  await fillEngagement(page);
  await page.getByRole('button', { name: 'Open working paper' }).click();
  await shown.waitFor();
}

/** A retained closing trial-balance reading as `balance_adopt_tb` offers one. */
export function retainedReading(fingerprint, { currentDate = yearEnd, lines } = {}) {
  return {
    name: 'Final TB.xlsx',
    fingerprint,
    origin: 'engagement-tb',
    lines: lines ?? [
      { accountCode: '8100', accountName: 'Prepaid insurance', current: '1050', prior: '900', comment: '', significant: false },
      { accountCode: '8200', accountName: 'Prepaid licences', current: '300.5', prior: '', comment: '', significant: false },
    ],
    evidence: {
      selection: { sourceFingerprint: fingerprint, sheetName: 'TB', currentMeasureId: 'C', currentRole: 'closing', currentDate, scopeConfirmed: true },
    },
    provenance: {
      readingReference: `reading-${fingerprint.slice(0, 4)}`,
      nativeSamplingAllowed: true,
      limitation: 'Verified current retained TB reading only. No directed sample adopted and no audit conclusion inferred.',
    },
  };
}

const argumentsOf = (route) => {
  try {
    return JSON.parse(route.request().postData() ?? '').args ?? {};
  } catch {
    return {};
  }
};

/**
 * Answers the command `name` from the page instead of the program (what a
 * journey cannot stage on disk): `value` is the answer, or a function of the
 * call's arguments giving it.
 */
export async function answerCommand(page, name, value) {
  await routeCommands(page, async (route, called) => {
    if (called !== name) return route.fallback();
    const answer = typeof value === 'function' ? value(argumentsOf(route)) : value;
    await route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ ok: true, value: answer }) });
  });
}

/** Fails the command `name` from the page with `error` (a sentence or a {code, message} record). */
export async function failCommand(page, name, error) {
  await routeCommands(page, async (route, called) => {
    if (called !== name) return route.fallback();
    await route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ ok: false, error }) });
  });
}
