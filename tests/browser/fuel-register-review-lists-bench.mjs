// Benchmark (run by hand, not a test): the fuel register's eligibility
// review on a month of FUEL_BENCH_ISSUES issues (5,000 by default) to 200
// machines, half mixed-use bakkies and half tractors; without weekly sheets
// every issue is pending and needs the accountant. Times, from the menu
// press in the page to the first frame after, the review page opening (and
// its automatically classified list unfolding, when it has lines) and the
// eligible litres report with its issue drill-down; prints
// the longest main-thread task in each (how long the window could not
// answer), the page's element count after each, and the load average.
//
//   LEDVIK_BIN=build/bin node tests/browser/fuel-register-review-lists-bench.mjs

import { cpus, loadavg } from 'node:os';
import { julyClaim, menuButton, movement, seedCompany } from './fuel-register-fixtures.mjs';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const ISSUES = Number(process.env.FUEL_BENCH_ISSUES ?? 5000);
const MACHINES = 200;
const code = (m) => (m % 2 === 0 ? `BK${String(m).padStart(3, '0')}` : `TR${String(m).padStart(3, '0')}`);
const machines = Array.from({ length: MACHINES }, (_, m) => m);
const doc = julyClaim({
  reviewerInitials: 'AB',
  accounts: machines.map((m) => ({ id: `acc-${code(m)}`, kind: 'asset', label: code(m), active: true, entityId: `asset-${code(m)}` })),
  assets: machines.map((m) => ({
    id: `asset-${code(m)}`,
    code: code(m),
    name: m % 2 === 0 ? `Farm bakkie ${m}` : `Tractor ${m}`,
    assetType: m % 2 === 0 ? 'Bakkie' : 'Tractor',
    accountId: `acc-${code(m)}`,
    defaultUsage: m % 2 === 0 ? 'mixed' : 'eligible',
    active: true,
  })),
  activities: [{ id: 'act-1', code: 'ORCH', name: 'Orchard work', defaultEligibility: 'qualifying', active: true }],
  movements: Array.from({ length: ISSUES }, (_, i) => ({
    ...movement(`mv-${i}`, 'tank_issue', `2026-07-${String((i % 31) + 1).padStart(2, '0')}`, 100 + (i % 50), 'acc-tank1', `acc-${code(i % MACHINES)}`, ''),
    activityId: 'act-1',
    activityCode: 'ORCH',
  })),
});
// The opening dip covers every issue.
doc.movements[0].litresMl = ISSUES * 200;

const iso = isolatedEnvironment();
seedCompany(iso, doc);
const app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env });
try {
  const { page } = app;
  page.setDefaultTimeout(Number(process.env.FUEL_BENCH_WAIT ?? 600000));
  await page.locator('.fuel-page-title').filter({ hasText: 'Dashboard' }).waitFor();
  await page.evaluate(() => {
    window.__bench = { longTasks: [] };
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.__bench.longTasks.push([entry.startTime, entry.duration]);
    }).observe({ type: 'longtask' });
  });
  /** Presses the element selector `press` finds, waits for selector `ready` to find one, and gives the time to the frame after, the longest task and the element count. */
  const step = (press, ready) =>
    page.evaluate(
      ([pressSelector, readySelector]) =>
        new Promise((done) => {
          const start = performance.now();
          document.querySelector(pressSelector).click();
          const check = () => {
            if (performance.now() - start > 120000) throw new Error(`nothing matches ${readySelector}`);
            if (!document.querySelector(readySelector)) return requestAnimationFrame(check);
            requestAnimationFrame(() =>
              setTimeout(() => {
                const end = performance.now();
                const tasks = window.__bench.longTasks.filter(([at]) => at >= start - 1);
                done({ seconds: (end - start) / 1000, longest: Math.max(0, ...tasks.map(([, d]) => d)) / 1000, elements: document.getElementsByTagName('*').length });
              }),
            );
          };
          requestAnimationFrame(check);
        }),
      [press, ready],
    );
  const figures = () => page.locator('.fuel-elig-figures').innerText().then((t) => t.replace(/\s+/g, ' '));
  const show = (what, r) => console.log(`${what}: ${r.seconds.toFixed(2)} s, longest task ${r.longest.toFixed(2)} s, ${r.elements} elements`);
  for (let run = 1; run <= 2; run++) {
    await menuButton(page, 'Dashboard').click();
    await page.locator('.fuel-page-title').filter({ hasText: 'Dashboard' }).waitFor();
    await menuButton(page, 'Eligibility review').evaluate((button) => (button.dataset.benchPress = 'review'));
    show(
      `run ${run}, eligibility review opens`,
      await step(
        '[data-bench-press="review"]',
        '.fuel-review-card',
      ),
    );
    if (run === 1) console.log(await figures());
    await menuButton(page, 'Eligible litres').evaluate((button) => (button.dataset.benchPress = 'litres'));
    show(`run ${run}, eligible litres report opens`, await step('[data-bench-press="litres"]', '[aria-label="Issue drill-down"] [aria-label^="Issue "]'));
    await menuButton(page, 'Eligibility review').click();
    await page.locator('.fuel-review-card').first().waitFor();
    if ((await page.locator('.fuel-eligibility details > p', { hasText: /^0 item\(s\)/ }).count()) === 0)
      show(
      `run ${run}, automatically classified list opens`,
      await step('.fuel-eligibility details > summary', '.fuel-eligibility details[open] .fuel-review-card'),
    );
  }
  console.log(`${ISSUES} issues; load average ${loadavg().map((n) => n.toFixed(2)).join(' ')} on ${cpus().length} CPUs`);
} finally {
  await app.stop();
  iso.cleanup();
}
