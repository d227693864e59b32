// Benchmark (run by hand, not a test): the Compare tab of the opening-balance
// page through the real program, at 2,000 and at 20,000 account lines per
// source in one run. Measures the tab's first render (from choosing the tab
// until its table is drawn) and one search keystroke (until the filtered
// table is drawn), best of a few rounds, and prints the growth of each from
// the small to the large paper; linear growth is about 10x.
//
//   LEDVIK_BIN=build/bin node tests/browser/engagement-setup-compare-bench.mjs [rounds]

import { startProgram } from './harness.mjs';
import { compareSources as fixture, engagementRoot, paperWith } from './opening-balance-papers.mjs';

const rounds = Number(process.argv[2] ?? 3);

/** The fixture source with `n` generated accounts in place of its rows; every tenth differs between the files. */
function scaled(source, n, side) {
  const rows = [];
  let total = 0;
  for (let i = 0; i < n; i += 1) {
    const r = i + 2;
    const code = String(100000 + i);
    const description = `Account ${i} ${i % 7 === 0 ? 'debtors' : 'general'}`;
    const amount = (i % 2 === 0 ? 1 : -1) * (100 + (i % 50)) + (side === 'client' && i % 10 === 0 ? 7 : 0);
    total += amount;
    const cell = (column, letter, formatted, raw, cellType) => ({ address: `${letter}${r}`, rowNumber: r, columnNumber: column, formatted, cellType, hasCachedValue: true, raw });
    rows.push({
      id: `${source.byteFingerprint}:TB:${r}`,
      sourceRowNumber: r,
      cells: [cell(1, 'A', code, code, 's'), cell(2, 'B', description, description, 's'), cell(3, 'C', String(amount), amount, 'n'), cell(4, 'D', 'Current assets', 'Current assets', 's')],
      accountCode: code,
      description,
      amount: String(amount),
      issues: [],
      disposition: 'accepted',
    });
  }
  return { ...source, rows, acceptedTotal: String(total) };
}

const papersRoot = (n) =>
  engagementRoot(
    paperWith({ priorSource: scaled(fixture.priorSource, n, 'prior'), clientSource: scaled(fixture.clientSource, n, 'client') }),
    'ledvik-compare-bench-',
  );

async function measure(n) {
  const world = papersRoot(n);
  const app = await startProgram({ program: 'ledvik_engagement_setup', env: { LEDVIK_PAPERS_ROOT: world.papers } });
  const { page } = app;
  try {
    await page.getByRole('button', { name: /^Open Opening Balance/ }).click();
    await page.getByRole('table', { name: 'Account comparison' }).waitFor({ timeout: 120000 });
    const best = { render: Infinity, keystroke: Infinity };
    for (let round = 0; round < rounds; round += 1) {
      await page.getByRole('tab', { name: '4 Journals and results' }).click();
      await page.getByRole('table', { name: 'Account comparison' }).waitFor({ state: 'detached' });
      const timing = await page.evaluate(async () => {
        const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
        const until = async (check) => {
          while (!check()) await frame();
        };
        const table = () => document.querySelector('table[aria-label="Account comparison"]');
        const tab = [...document.querySelectorAll('[role="tab"]')].find((b) => b.textContent.includes('Compare'));
        let start = performance.now();
        tab.click();
        await until(() => table() !== null);
        await frame();
        const render = performance.now() - start;
        const before = table().querySelectorAll('tbody tr').length;
        const input = document.querySelector('input[type="search"]');
        const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
        start = performance.now();
        setValue.call(input, '5');
        input.dispatchEvent(new Event('input', { bubbles: true }));
        await until(() => table().querySelectorAll('tbody tr').length !== before);
        await frame();
        const keystroke = performance.now() - start;
        return { render, keystroke, before };
      });
      best.render = Math.min(best.render, timing.render);
      best.keystroke = Math.min(best.keystroke, timing.keystroke);
      best.rows = timing.before;
    }
    return best;
  } finally {
    await app.stop();
    world.cleanup();
  }
}

const small = await measure(2000);
const large = await measure(20000);
console.log(`Compare tab, best of ${rounds} (rows drawn in the "Needs review" view: ${small.rows} and ${large.rows}):`);
console.log(`  first render   : 2,000 lines ${small.render.toFixed(0)} ms, 20,000 lines ${large.render.toFixed(0)} ms, growth ${(large.render / small.render).toFixed(1)}x`);
console.log(`  search keystroke: 2,000 lines ${small.keystroke.toFixed(0)} ms, 20,000 lines ${large.keystroke.toFixed(0)} ms, growth ${(large.keystroke / small.keystroke).toFixed(1)}x`);
