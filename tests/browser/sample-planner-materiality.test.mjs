// The planner's materiality in the real program, for a client launched from
// its engagement folder: the amount fields keep what is typed (a selection
// made at once, fast typing, a fill), refuse a text that is not an amount at
// the field before any command goes out, and say which programs use which
// figure; the workpapers, started for the same client after a change in the
// planner, show the client's figure and say the same.

import assert from 'node:assert/strict';
import { after, describe, it } from 'node:test';
import { startProgram } from './harness.mjs';
import { launchedClient, recordCommands } from './planner-engagement-steps.mjs';

const client = 'Acme';
const yearEnd = '2025-02-28';
const clientFigures = { overall: '1000000.00', performance: '750000.00', clearlyTrivial: '50000.00' };
const plannerNote =
  'The Sample Planner keeps these figures in its own audit-engagement.json and sizes its samples on them. The workpapers and records review use the materiality in the client’s engagement.json, which Engagement set-up keeps: a change here does not reach them.';
const clientNote =
  'From the client’s engagement.json, which Engagement set-up keeps and the workpapers and records review use. The Sample Planner keeps its own materiality in audit-engagement.json for its samples: a change there does not reach these figures.';

const commandText = /invalid args|invalid value|expected a Decimal|update_audit_engagement_details/;

describe('the planner’s materiality', () => {
  const world = launchedClient(client, yearEnd, clientFigures);
  after(() => world.iso.cleanup());

  it('keeps what is typed, refuses letters at the field, and the workpapers show the client’s figure after a change', async () => {
    const planner = await startProgram({ program: 'ledvik_sample_planner', env: world.launch, isolation: world.iso, dialogAnswers: [] });
    try {
      const { page } = planner;
      await page.setViewportSize({ width: 1200, height: 800 });
      await page.getByText('Opened this client from the Ledvik folder.').waitFor();
      const sent = await recordCommands(page);
      const fields = [
        ['Overall materiality', 'R 1,000,000.00'],
        ['Performance materiality', 'R 750,000.00'],
        ['Clearly trivial (optional)', 'R 50,000.00'],
      ];
      // Click, select all at once and type fast: the field holds exactly what was typed, formatted on leaving.
      for (const [label, shown] of fields) {
        const field = page.getByLabel(label);
        assert.equal(await field.inputValue(), shown, label);
        await field.click();
        assert.equal(await field.inputValue(), shown, `${label}: focusing changes nothing`);
        await page.keyboard.press('Control+A');
        await page.keyboard.type('250000');
        assert.equal(await field.inputValue(), '250000', label);
        await field.press('Tab');
        assert.equal(await field.inputValue(), 'R 250,000.00', label);
      }

      // Letters: the fill holds them, the field refuses them in words on leaving and on submit, and no command goes out.
      const overall = page.getByLabel('Overall materiality');
      await overall.fill('abc');
      assert.equal(await overall.inputValue(), 'abc');
      await overall.press('Tab');
      assert.equal(await overall.getAttribute('aria-invalid'), 'true');
      const refusal =
        'Overall materiality must be an amount in rand, written with digits, for example 250000 or R 250,000.00. “abc” is not one.';
      await page.getByRole('alert').filter({ hasText: refusal }).waitFor();
      await page.getByRole('button', { name: 'Update engagement details' }).click();
      await page.waitForFunction((el) => el === document.activeElement, await overall.elementHandle());
      assert.equal(await overall.getAttribute('aria-invalid'), 'true');
      assert.deepEqual(
        sent.filter((c) => c.name === 'update_audit_engagement_details'),
        [],
        'nothing is sent while an amount does not read',
      );
      assert.doesNotMatch(await page.locator('body').innerText(), commandText);
      await page.screenshot({ path: '/work/wt/shots/tidy/planner-materiality-refused-1200.png' });

      // A sound figure: the planner saves it in its own file, and says which programs use which.
      await overall.fill('300000');
      await overall.press('Tab');
      assert.equal(await overall.getAttribute('aria-invalid'), null);
      await page.getByText(plannerNote, { exact: true }).waitFor();
      await page.getByRole('button', { name: 'Update engagement details' }).click();
      await page.getByText('Engagement updated.', { exact: true }).waitFor();
      assert.equal(world.read('audit-engagement.json').details.overallMateriality, '300000');
      assert.deepEqual(world.read('engagement.json').materiality, { ...clientFigures, workingPaperRef: '<10.60>' });
      await page.setViewportSize({ width: 1920, height: 1080 });
      await page.screenshot({ path: '/work/wt/shots/tidy/planner-materiality-note-1920.png' });
    } finally {
      await planner.stop();
    }

    const workpapers = await startProgram({
      program: 'ledvik_workpapers',
      env: { ...world.launch, LEDVIK_STATEMENT_KIND: 'analytical-review' },
      isolation: world.iso,
      dialogAnswers: [],
    });
    try {
      const { page } = workpapers;
      await page.setViewportSize({ width: 1200, height: 800 });
      await page.getByRole('heading', { name: 'Starting analytical review' }).waitFor();
      const facts = page.locator('.ar-facts');
      assert.match(await facts.innerText(), /Overall materiality\s+R 1,000,000\.00\s+Performance materiality\s+R 750,000\.00\s/);
      await page.getByText(clientNote, { exact: true }).waitFor();
      await page.screenshot({ path: '/work/wt/shots/tidy/workpapers-materiality-note-1200.png' });
    } finally {
      await workpapers.stop();
    }
  });
});
