// Benchmark (run by hand, not a test): switching through the tax program's
// five tabs on a workbook of 1,000 permanent and 1,000 temporary differences
// and 200 schedule rows, each linked to a temporary line. Presses each tab in
// turn (and Current Tax again at the end), three rounds, and prints for each
// press the time to the first frame after the tab's page is in place, the
// longest main-thread task meanwhile (how long the window could not answer)
// and the page's element count afterwards; and the load average.
//
//   LEDVIK_BIN=build/bin node tests/browser/tax-tabs-bench.mjs

import { cpus, loadavg } from 'node:os';
import { numberedLines, numberedScheduleRows, startOnFixture } from './tax-return-builder-fixture.mjs';

const LINES = Number(process.env.TAX_BENCH_LINES ?? 1000);
const ROWS = Number(process.env.TAX_BENCH_ROWS ?? 200);
const ROUNDS = Number(process.env.TAX_BENCH_ROUNDS ?? 3);
const TABS = ['Deferred Tax', 'Reconciliation / Review', 'Journals', 'Disclosures', 'Current Tax'];

const app = await startOnFixture('Bench Tabs (Pty) Ltd', {
  currentTax: { accountingProfit: 5000000, permanentDifferences: numberedLines('p', LINES), temporaryDifferences: numberedLines('t', LINES) },
  deferredTax: { schedule: numberedScheduleRows(ROWS), priorYearReview: [] },
});
try {
  const { page } = app;
  page.setDefaultTimeout(600000);
  await page.getByRole('region', { name: 'Temporary differences' }).waitFor();
  await page.evaluate(() => {
    window.__bench = { longTasks: [] };
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.__bench.longTasks.push([entry.startTime, entry.duration]);
    }).observe({ type: 'longtask' });
  });
  const worst = Object.fromEntries(TABS.map((t) => [t, 0]));
  for (let round = 1; round <= ROUNDS; round++) {
    for (const name of TABS) {
      await new Promise((r) => setTimeout(r, 400));
      // The tab is pressed inside the page; done at the first frame after the page's heading names it.
      const [took, nodes, longest] = await page.evaluate(
        (label) =>
          new Promise((done) => {
            const button = [...document.querySelectorAll('nav[aria-label="Tax workpapers"] button')].find((b) => b.textContent.trim() === label);
            const start = performance.now();
            button.click();
            const check = () => {
              if (document.querySelector('main.tax-page > h2')?.textContent !== label) return requestAnimationFrame(check);
              requestAnimationFrame(() =>
                setTimeout(() => {
                  const end = performance.now();
                  // Long tasks are reported a little after they end.
                  setTimeout(() => {
                    const tasks = window.__bench.longTasks.filter(([at]) => at >= start - 1 && at <= end);
                    done([end - start, document.getElementsByTagName('*').length, Math.max(0, ...tasks.map(([, d]) => d))]);
                  }, 300);
                }),
              );
            };
            requestAnimationFrame(check);
          }),
        name,
      );
      worst[name] = Math.max(worst[name], longest);
      console.log(`round ${round}: ${name.padEnd(24)} ${(took / 1000).toFixed(2)} s, longest task ${(longest / 1000).toFixed(2)} s, ${nodes} elements`);
    }
  }
  console.log(`longest task per tab: ${TABS.map((t) => `${t} ${(worst[t] / 1000).toFixed(2)} s`).join(', ')}`);
  console.log(`load average ${loadavg().map((n) => n.toFixed(2)).join(' ')} on ${cpus().length} CPUs`);
} finally {
  await app.stop();
}
