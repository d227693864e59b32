// The procedures page's two panels through the real program, on a scratch
// papers root and data folder. Revenue: a library file is previewed and
// installed for new papers, rolled back and forward; a paper holding a
// clerk's own procedure goes into the firm default and the next paper; the
// framework changes after its preview, saving the engagement's framework and
// the paper's new procedures and history; the default procedures are
// restored. Cost of
// sales: full IFRS asks IAS 1 or IFRS 18, and the choice reaches the paper.

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const program = 'ledvik_workpapers';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const readJson = (path) => JSON.parse(readFileSync(path, 'utf8'));

async function waitFor(check, what, ms = 20000) {
  const deadline = Date.now() + ms;
  for (;;) {
    try {
      if (check()) return;
    } catch {
      // not there yet
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

const firmLibrary = {
  schema: 'ledvik.revenueProcedures.v1',
  schemaVersion: 2,
  written: '2026-09-01',
  title: 'Revenue test library',
  package: { id: 'firm-revenue', version: '2026.9.1', module: 'statementWorkingPaper', kind: 'revenue', publisher: 'A firm', status: 'local', published: '2026-09-01' },
  procedures: [
    {
      id: 'sr-1', number: '1', wording: 'Agree the sale to the invoice.', source: 'ISA 500.7', destination: 'credits',
      answerMode: 'perTransaction', defaultApplicable: true, completeness: false,
    },
  ],
};

/** A scratch papers root and data folder, and the window opened on them for `kind`. */
/** Opens a new paper of `kind`; a second window of the same machine passes the first one's isolation (its data folder). */
async function openWindow(kind, clientName, yearEnd, dialogAnswers, shared = null) {
  const scratch = mkdtempSync(join(tmpdir(), 'ledvik-procedures-'));
  const papers = join(scratch, 'Ledvik');
  mkdirSync(papers, { recursive: true });
  const env = { LEDVIK_PAPERS_ROOT: papers, LEDVIK_STATEMENT_KIND: kind, LEDVIK_ENGAGEMENT_CLIENT: clientName, LEDVIK_ENGAGEMENT_YEAR_END: yearEnd };
  const isolation = shared ?? isolatedEnvironment(env);
  const app = await startProgram({ program, isolation, env, dialogAnswers });
  const { page } = app;
  // No planner packet waits in the scratch root.
  await page.route(
    (url) => url.pathname === '/__ledvik/invoke',
    async (route) => {
      let name = null;
      try {
        name = JSON.parse(route.request().postData() ?? '').name ?? null;
      } catch {
        // not a command
      }
      if (name !== 'adopt_audit_sample_if_present') return route.fallback();
      await route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ ok: true, value: null }) });
    },
  );
  await page.getByRole('button', { name: "Let's begin" }).click();
  await page.getByRole('button', { name: 'No, I will import a template' }).click();
  await page.getByLabel('Overall materiality').fill('250000');
  await page.getByLabel('Performance materiality').fill('187500');
  await page.getByLabel('Your initials').fill('AB');
  await page.getByLabel('Your name').fill('Ann Bee');
  await page.getByRole('button', { name: 'Create this paper' }).click();
  await page.getByRole('heading', { name: 'These are the default procedures' }).waitFor();
  const folder = join(papers, 'engagements', `${clientName.replace(/ /g, '-')}-${yearEnd}`);
  return {
    app,
    page,
    scratch,
    folder,
    isolation,
    saved: () => page.locator('.wp-status-line').getByText('Saved').waitFor(),
    close: async () => {
      await app.stop();
      if (shared === null) isolation.cleanup();
      rmSync(scratch, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    },
  };
}

describe('the procedures page panels', () => {
  it('installs, rolls back, refuses a custom firm default, changes the framework and restores the defaults', async () => {
    const scratchLibrary = mkdtempSync(join(tmpdir(), 'ledvik-library-'));
    const picked = join(scratchLibrary, 'firm.json');
    writeFileSync(picked, JSON.stringify(firmLibrary, null, 2));
    const w = await openWindow('revenue', 'Acme Trading', '2025-02-28', [picked]);
    const { page } = w;
    const paperFile = join(w.folder, 'revenue-paper.json');
    const library = page.getByRole('region', { name: 'Procedure library for new papers' });
    const framework = page.getByRole('region', { name: 'Reporting framework' });
    try {
      await w.saved();
      const opened = readJson(paperFile);

      // Install a library file after its preview; the paper stays as it was.
      await library.getByText(/^New papers start from .*, built into this app \(Built into this app\)\.$/).waitFor();
      const builtInSummary = await library.getByText(/^New papers start from /).textContent();
      const builtInName = builtInSummary.replace(/^New papers start from /, '').replace(/, built into this app .*$/, '');
      await library.getByRole('button', { name: 'Install a library file…' }).click();
      const preview = library.getByRole('region', { name: 'Library preview' });
      await preview.getByRole('heading', { name: 'Preview: Revenue test library' }).waitFor();
      await preview.getByText('firm-revenue version 2026.9.1').waitFor();
      await preview.getByText(/so this is an unverified, local library\.$/).waitFor();
      await preview.getByText(`Compared with the installed library: ${builtInName}.`).waitFor();
      await preview.getByRole('button', { name: 'Install for future papers' }).click();
      await library.getByText('Installed Revenue test library 2026.9.1. New papers start from it. This paper is unchanged.').waitFor();
      await library.getByText(/^New papers start from Revenue test library 2026\.9\.1, installed from a file \(Unverified\/local library\), installed \d{2}\/\d{2}\/\d{4}\. It says it was published by A firm; Ledvik cannot verify that\.$/).waitFor();
      assert.deepEqual(readJson(paperFile).procedures, opened.procedures);

      // Roll back, then forward again.
      await library.getByRole('button', { name: 'Roll back to the previous library' }).click();
      await library.getByText(`Go back to ${builtInName}?`).waitFor();
      await library.getByRole('button', { name: 'Roll back', exact: true }).click();
      await library.getByText(`New papers now start from ${builtInName} again. Existing papers keep their own procedures.`).waitFor();
      await library.getByRole('button', { name: 'Roll back to the previous library' }).click();
      await library.getByText('Go back to Revenue test library 2026.9.1?').waitFor();
      await library.getByRole('button', { name: 'Roll back', exact: true }).click();
      await library.getByText('New papers now start from Revenue test library 2026.9.1 again. Existing papers keep their own procedures.').waitFor();

      // A procedure without wording is not saved; one with wording is, as custom-1.
      await page.getByRole('button', { name: 'Add a procedure' }).click();
      const editor = page.getByRole('region', { name: 'Procedure editor' });
      await editor.getByRole('heading', { name: 'Add a procedure' }).waitFor();
      assert.equal(await editor.getByLabel('Number').inputValue(), 'C1');
      await editor.getByRole('button', { name: 'Save procedure' }).click();
      await editor.getByRole('alert').getByText('Please write the procedure before saving.').waitFor();
      assert.equal(await editor.getByLabel('Procedure wording').evaluate((e) => e === document.activeElement), true);
      await editor.getByLabel('Procedure wording').fill('Inspect the credit notes after year end.');
      await editor.getByRole('button', { name: 'Save procedure' }).click();
      assert.equal(await editor.count(), 0);
      await waitFor(() => readJson(paperFile).procedures.some((p) => p.id === 'custom-1' && p.custom), 'the custom procedure saved');
      await w.saved();

      // A paper holding a clerk's own procedure becomes the firm default with it, under a library id,
      // and the next paper is offered it.
      await library.getByRole('button', { name: 'Make this the firm default' }).click();
      const fromPaper = library.getByRole('region', { name: 'Library preview' });
      await fromPaper.getByRole('heading', { name: /^Preview: Firm default/ }).waitFor();
      await fromPaper.getByRole('button', { name: 'Install for future papers' }).click();
      await library.getByText(/^Installed Firm default — Revenue Work Programme/).waitFor();
      assert.equal(await page.getByRole('alert').getByText(/custom-/).count(), 0);
      const next = await openWindow('revenue', 'Beta Stores', '2025-02-28', [], w.isolation);
      try {
        await next.page.getByText('Inspect the credit notes after year end.').first().waitFor();
        await next.saved();
        const offered = readJson(join(next.folder, 'revenue-paper.json')).procedures.find((p) => p.wording === 'Inspect the credit notes after year end.');
        assert.equal(offered.id, 'firm-1');
        assert.equal(offered.custom ?? false, false);
      } finally {
        await next.close();
      }

      // Change the framework: preview, apply, and see the engagement and the paper saved.
      const before = readJson(paperFile);
      await framework.getByRole('button', { name: /^(Change framework or edition|Review procedures for this paper's framework)$/ }).click();
      await framework.getByRole('radio', { name: 'IFRS Accounting Standards' }).check();
      await framework.getByRole('button', { name: 'Preview the procedures' }).click();
      const planned = framework.getByRole('region', { name: 'Procedure preview' });
      await planned.getByRole('heading', { name: /^Preview: / }).waitFor();
      await planned.getByText("Applying also records IFRS Accounting Standards as this engagement's framework.").waitFor();
      await planned.getByRole('button', { name: 'Apply to this paper' }).click();
      await framework.getByText(/^Procedures on this paper follow IFRS Accounting Standards/).waitFor();
      await waitFor(() => readJson(join(w.folder, 'engagement.json')).framework === 'ifrs', "the engagement's framework saved");
      await waitFor(() => readJson(paperFile).procedureBasis?.framework === 'ifrs', "the paper's new basis saved");
      const after = readJson(paperFile);
      assert.equal(after.procedureBasis.history.length, (before.procedureBasis?.history.length ?? 0) + 1);
      assert.notDeepEqual(after.procedures.map((p) => p.id), before.procedures.map((p) => p.id));
      assert.equal(after.procedures.at(-1).id, 'custom-1');
      await w.saved();

      // Restore the default procedures on the paper.
      await library.getByRole('button', { name: 'Restore the default procedures' }).click();
      const update = library.getByRole('region', { name: 'Paper update preview' });
      await update.getByRole('heading', { name: 'Preview: restore the default procedures on this paper' }).waitFor();
      await update.getByRole('button', { name: 'Apply to this paper' }).click();
      await library
        .getByText("This paper's procedures were updated. Earlier answers for changed or removed procedures are kept in its history.")
        .waitFor();
      await waitFor(() => readJson(paperFile).procedureBasis.history.length === after.procedureBasis.history.length + 1, 'the restored procedures saved');
      const restored = readJson(paperFile);
      assert.equal(restored.procedures.at(-1).id, 'custom-1');
      assert.equal(restored.procedures.some((p) => p.id === 'sr-1'), false);
      await w.saved();
    } finally {
      await w.close();
      rmSync(scratchLibrary, { recursive: true, force: true });
    }
  });

  it('asks IAS 1 or IFRS 18 on cost of sales under full IFRS, and records the choice', async () => {
    const w = await openWindow('costOfSales', 'Delta Foods', '2027-06-30');
    const { page } = w;
    const paperFile = join(w.folder, 'cost-of-sales-paper.json');
    const framework = page.getByRole('region', { name: 'Reporting framework' });
    try {
      await w.saved();
      await framework.getByRole('button', { name: /^(Change framework or edition|Review procedures for this paper's framework)$/ }).click();
      await framework.getByRole('radio', { name: 'IFRS Accounting Standards' }).check();
      await framework.getByRole('radio', { name: 'IFRS 18, applied early' }).check();
      // A day the month lacks is refused at the field, in words, not cleared.
      const start = framework.getByLabel('Date this financial period begins');
      await start.fill('2024-02-31');
      await start.press('Tab');
      await framework.getByText('There is no 31/02 in 2024.').waitFor();
      assert.equal(await start.inputValue(), '2024-02-31');
      await start.fill('2026-07-01');
      await start.press('Tab');
      assert.equal(await framework.getByText('There is no 31/02 in 2024.').count(), 0);
      await framework.getByRole('button', { name: 'Preview the procedures' }).click();
      await framework.getByRole('button', { name: 'Apply to this paper' }).click();
      await waitFor(() => readJson(paperFile).procedureBasis?.presentation === 'ifrs18', 'the IFRS 18 basis saved');
      const basis = readJson(paperFile).procedureBasis;
      assert.equal(basis.framework, 'ifrs');
      assert.equal(basis.presentationEarly, true);
      assert.equal(basis.periodStart, '2026-07-01');
      assert.equal(readJson(join(w.folder, 'engagement.json')).framework, 'ifrs');
    } finally {
      await w.close();
    }
  });
});
