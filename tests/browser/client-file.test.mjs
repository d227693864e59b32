// The client file exactly as the README shows it first, a client name and a
// year end only, through the programs that read it: the planner refuses it in
// words naming the materiality member it lacks, the workpapers refuse it in
// words naming the first member they need, and neither renames, moves or
// rewrites the user's file: its bytes are the same afterwards and nothing
// else appears beside it.

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const clientFile = '{"clientName": "Acme Trading", "yearEnd": "2025-02-28"}';

describe('the README’s client file', () => {
  it('is refused by name in the planner and the workpapers and stays as it was', async () => {
    const iso = isolatedEnvironment();
    try {
      const papers = join(iso.root, 'papers');
      const folder = join(papers, 'engagements', 'Acme-Trading-2025-02-28');
      mkdirSync(folder, { recursive: true });
      const file = join(folder, 'engagement.json');
      writeFileSync(file, clientFile);
      const bytes = readFileSync(file);
      const unchanged = (after) => {
        assert.ok(readFileSync(file).equals(bytes), `engagement.json is byte for byte as written, after ${after}`);
        assert.deepEqual(readdirSync(folder), ['engagement.json'], `nothing beside it after ${after}`);
      };
      const env = {
        LEDVIK_PAPERS_ROOT: papers,
        LEDVIK_ENGAGEMENT_CLIENT: 'Acme Trading',
        LEDVIK_ENGAGEMENT_YEAR_END: '2025-02-28',
      };

      const planner = await startProgram({ program: 'ledvik_sample_planner', env, isolation: iso, dialogAnswers: [] });
      try {
        // The start-up open of the launch client shows why no engagement was made.
        await planner.page
          .getByText('The shared client paper is missing a materiality amount: "overall" in "materiality".', { exact: true })
          .waitFor();
        assert.equal(await planner.page.getByText('Opened this client from the Ledvik folder.').count(), 0);
      } finally {
        await planner.stop();
      }
      unchanged('the planner');

      const workpapers = await startProgram({
        program: 'ledvik_workpapers',
        env: { ...env, LEDVIK_STATEMENT_KIND: 'revenue' },
        isolation: iso,
      });
      try {
        const { page } = workpapers;
        // The welcome opens the launched engagement; its refusal leaves the papers list to try again.
        await page.getByRole('heading', { name: 'Hello, ready for some assurance?' }).waitFor();
        await page.getByText('Acme Trading · 28/02/2025 This paper opens on the engagement that launched it.').waitFor();
        await page.getByRole('button', { name: "Let's begin" }).click();
        await page
          .getByText(/The engagement file does not hold what this program needs \(missing field `framework`.*\)\. It was left as it is: complete it in the Engagement Setup, then open the engagement again\./)
          .waitFor();
        // Asked again, the file is still there to refuse: it was not set aside.
        await page.getByRole('heading', { name: 'Which paper should we open?' }).waitFor();
        await page.getByRole('button', { name: 'Acme Trading · 28/02/2025' }).click();
        await page.getByText(/missing field `framework`/).first().waitFor();
      } finally {
        await workpapers.stop();
      }
      unchanged('the workpapers');
    } finally {
      iso.cleanup();
    }
  });
});
