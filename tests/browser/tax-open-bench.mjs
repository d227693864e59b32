// Benchmark (run by hand, not a test): opening a tax workbook of N permanent
// and N temporary differences (250 and 1,000) from the saved entities list.
// For each size, three opens (the page reloaded before each): the time from
// the press of "Open" to the first frame with the first tab's two tables and
// their first rows in place, the longest main-thread task meanwhile (how long the window could
// not answer) and the page's element count; and the load average.
//
//   LEDVIK_BIN=build/bin node tests/browser/tax-open-bench.mjs

import { loadavg } from 'node:os';
import { startProgram } from './harness.mjs';
import { differenceLine, fixtureWorkbook } from './tax-return-builder-fixture.mjs';

const line = (kind, i) => differenceLine(kind, i, (i % 2 === 0 ? 1 : -1) * (1000 + i));

for (const lines of [250, 1000]) {
  const app = await startProgram({ program: 'tax_return_builder', dialogAnswers: [] });
  try {
    const { page } = app;
    page.setDefaultTimeout(600000);
    await page.getByRole('heading', { name: 'Before we dig in' }).waitFor();
    const workbook = fixtureWorkbook('Bench Open (Pty) Ltd', {
      currentTax: {
        accountingProfit: 5000000,
        permanentDifferences: Array.from({ length: lines }, (_, i) => line('p', i)),
        temporaryDifferences: Array.from({ length: lines }, (_, i) => line('t', i)),
      },
    });
    const made = await app.invoke('create_tax_workbook', { request: { entityName: 'Bench Open (Pty) Ltd', workbook } });
    if (!made.value?.id) throw new Error(JSON.stringify(made));
    await page.evaluate(() => localStorage.setItem('ledvik-tax-return-builder.disclaimerAccepted.v1', 'true'));
    for (let run = 1; run <= 3; run++) {
      await page.reload();
      await page.getByRole('list', { name: 'Saved entities' }).getByRole('button', { name: 'Open', exact: true }).waitFor();
      await new Promise((r) => setTimeout(r, 500));
      const [from, to, nodes, longest] = await page.evaluate(
        () =>
          new Promise((done) => {
            const tasks = [];
            new PerformanceObserver((list) => {
              for (const entry of list.getEntries()) tasks.push([entry.startTime, entry.duration]);
            }).observe({ type: 'longtask' });
            const open = [...document.querySelectorAll('[aria-label="Saved entities"] button')].find((b) => b.textContent.trim() === 'Open');
            const start = performance.now();
            open.click();
            const check = () => {
              const tables =
                ['Permanent differences', 'Temporary differences'].every((name) => document.querySelector(`section[aria-label="${name}"]`)) &&
                ['p-0', 't-0'].every((id) => document.querySelector(`[data-row-id="${id}"]`));
              if (!tables) return requestAnimationFrame(check);
              requestAnimationFrame(() =>
                setTimeout(() => {
                  const end = performance.now();
                  // Long tasks are reported a little after they end.
                  setTimeout(() => {
                    const during = tasks.filter(([at]) => at >= start - 1 && at <= end);
                    done([start, end, document.getElementsByTagName('*').length, Math.max(0, ...during.map(([, d]) => d))]);
                  }, 300);
                }),
              );
            };
            requestAnimationFrame(check);
          }),
      );
      console.log(`${lines} + ${lines} rows, run ${run}: open ${((to - from) / 1000).toFixed(2)} s, longest task ${(longest / 1000).toFixed(2)} s, ${nodes} elements`);
    }
  } finally {
    await app.stop();
  }
}
console.log(`load average ${loadavg().map((n) => n.toFixed(2)).join(' ')} on ${(await import('node:os')).cpus().length} CPUs`);
