// The set-up's client import overlay laid out in Chromium at the two window
// sizes the suite is used at: each field of the reading's settings stands on
// a line of its own, apart from the next, each label apart from its box, a
// refused column's note under its box, and nothing scrolls sideways.

import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { startProgram } from './harness.mjs';
import { openClientReading } from './opening-balance-steps.mjs';
import { writeWorkbook } from './planner-files.mjs';

describe('the set-up client import reading', () => {
  for (const [width, height] of [
    [1200, 800],
    [1920, 1080],
  ]) {
    it(`keeps each field apart on its own line at ${width} × ${height}`, async () => {
      const papers = realpathSync(mkdtempSync(join(tmpdir(), 'ledvik-reading-')));
      const folder = join(papers, 'engagements', 'Acme-2025-02-28');
      mkdirSync(folder, { recursive: true });
      const engagement = JSON.stringify({ clientName: 'Acme', yearEnd: '2025-02-28' });
      writeFileSync(join(folder, 'engagement.json'), engagement);
      writeFileSync(join(papers, 'current-client.json'), engagement);
      const header = ['Account', 'Description', 'Type', 'Balance 29 Feb 2024', 'Balance', 'Movement', 'Closing balance 28 Feb 2025'];
      const file = writeWorkbook(join(papers, 'client-tb.xlsx'), [{ name: 'TB', rows: [header, ['1000', 'Cash', 'Bank', 100, 100, 20, 120], ['2000', 'Loan', 'Liabilities', -100, -100, -20, -120]] }]);
      const app = await startProgram({ program: 'ledvik_engagement_setup', env: { LEDVIK_PAPERS_ROOT: papers }, dialogAnswers: [file] });
      const { page } = app;
      try {
        await page.setViewportSize({ width, height });
        const overlay = await openClientReading(page, 'client-tb.xlsx');
        await overlay.getByLabel('Balance column', { exact: true }).fill('7');
        await overlay.locator('.opening-import__column-date').waitFor();
        const seen = await overlay.locator('.opening-import__settings').evaluate((set) => {
          const textRight = (label) => {
            const text = [...label.childNodes].find((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim() !== '');
            const range = document.createRange();
            range.selectNodeContents(text);
            return Math.max(...[...range.getClientRects()].map((r) => r.right));
          };
          const fields = [...set.querySelectorAll(':scope > label, :scope > .opening-import__column')];
          const gaps = [];
          for (let i = 1; i < fields.length; i += 1) {
            gaps.push([fields[i].textContent.trim().slice(0, 30), Math.round(fields[i].getBoundingClientRect().top - fields[i - 1].getBoundingClientRect().bottom)]);
          }
          const labelToBox = [...set.querySelectorAll('label')]
            .map((label) => [label, label.querySelector('input:not([type="checkbox"])')])
            .filter(([, input]) => input)
            .map(([label, input]) => [label.textContent.trim(), Math.round(input.getBoundingClientRect().left - textRight(label))]);
          const notes = [...set.querySelectorAll('.opening-import__column')].flatMap((column) => {
            const input = column.querySelector('input').getBoundingClientRect();
            return [...column.querySelectorAll('small')].map((small) => [small.textContent.slice(0, 30), Math.round(small.getBoundingClientRect().top - input.bottom)]);
          });
          const dialog = set.closest('[role="dialog"]');
          return { gaps, labelToBox, notes, sideways: [dialog.scrollWidth, dialog.clientWidth, document.documentElement.scrollWidth, document.documentElement.clientWidth] };
        });
        assert.ok(seen.gaps.length >= 8, `only ${seen.gaps.length + 1} fields found`);
        assert.deepEqual(seen.gaps.filter(([, gap]) => gap < 4), [], 'fields closer than 4 px to the one above');
        assert.deepEqual(seen.labelToBox.filter(([, gap]) => gap < 4), [], 'labels closer than 4 px to their boxes');
        assert.ok(seen.notes.length >= 2, 'the column headings and the refusal are shown');
        assert.deepEqual(seen.notes.filter(([, gap]) => gap < 0), [], 'notes beside their boxes instead of under them');
        const [dialogScroll, dialogWidth, pageScroll, pageWidth] = seen.sideways;
        assert.ok(dialogScroll <= dialogWidth && pageScroll <= pageWidth, `sideways scroll: ${seen.sideways.join(', ')}`);
      } finally {
        await app.stop();
        rmSync(papers, { recursive: true, force: true });
      }
    });
  }
});
