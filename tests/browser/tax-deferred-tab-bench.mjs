// Benchmark (run by hand, not a test): the tax program's Deferred Tax tab
// on a workbook of 1,000 permanent and 1,000 temporary differences and 200
// schedule rows, each linked to a temporary line. Opens the tab three times
// from the Current Tax tab and prints, for each, the time from the tab's press to the first frame with the
// schedule's last row drawn, the longest main-thread task meanwhile
// (how long the window could not answer), and the page's element count;
// and the load average.
//
//   LEDVIK_BIN=build/bin node tests/browser/tax-deferred-tab-bench.mjs

import { loadavg } from 'node:os';
import { numberedLines, numberedScheduleRows, startOnFixture } from './tax-return-builder-fixture.mjs';

const LINES = Number(process.env.TAX_BENCH_LINES ?? 1000);
const ROWS = Number(process.env.TAX_BENCH_ROWS ?? 200);

const app = await startOnFixture('Bench Deferred (Pty) Ltd', {
  currentTax: { accountingProfit: 5000000, permanentDifferences: numberedLines('p', LINES), temporaryDifferences: numberedLines('t', LINES) },
  deferredTax: { schedule: numberedScheduleRows(ROWS), priorYearReview: [] },
});
try {
  const { page } = app;
  page.setDefaultTimeout(600000);
  const tab = (name) => page.getByRole('navigation', { name: 'Tax workpapers' }).getByRole('button', { name });
  await page.evaluate(() => {
    window.__bench = { longTasks: [] };
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.__bench.longTasks.push([entry.startTime, entry.duration]);
    }).observe({ type: 'longtask' });
  });
  for (let run = 1; run <= 3; run++) {
    await tab('Current Tax').click();
    await page.getByRole('region', { name: 'Temporary differences' }).waitFor();
    await new Promise((r) => setTimeout(r, 500));
    // The tab is pressed inside the page and the time taken to the first frame after the schedule's last row is in place.
    const [from, to, nodes, longest] = await page.evaluate(
      (last) =>
        new Promise((done) => {
          const button = [...document.querySelectorAll('nav[aria-label="Tax workpapers"] button')].find((b) => b.textContent.trim() === 'Deferred Tax');
          const start = performance.now();
          button.click();
          const check = () => {
            if (!document.querySelector(`[data-row-id="${last}"]`)) return requestAnimationFrame(check);
            requestAnimationFrame(() =>
              setTimeout(() => {
                const end = performance.now();
                const tasks = window.__bench.longTasks.filter(([at]) => at >= start - 1);
                done([start, end, document.getElementsByTagName('*').length, Math.max(0, ...tasks.map(([, d]) => d))]);
              }),
            );
          };
          requestAnimationFrame(check);
        }),
      `row-${ROWS - 1}`,
    );
    console.log(`run ${run}: Deferred Tax tab ${((to - from) / 1000).toFixed(2)} s, longest task ${(longest / 1000).toFixed(2)} s, ${nodes} elements`);
  }
  console.log(`load average ${loadavg().map((n) => n.toFixed(2)).join(' ')} on ${(await import('node:os')).cpus().length} CPUs`);
} finally {
  await app.stop();
}
