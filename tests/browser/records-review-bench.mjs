// Benchmark (run by hand, not a test): the journal picker's exported sample
// packet at its users' size taken into records review through its real
// screens, saved, concluded and exported to Excel. For the export: its time,
// the longest gap between two ticks of a 50 ms timer in the page (how long
// the window could not answer), the longest main-thread task, and the peak of
// the program's and its browser's resident memory summed over their
// processes (sampled every 0.5 s) while it ran and over the whole run; the
// taking of the sample is timed beside it. With RR_BENCH_BASELINE naming a
// folder holding an earlier build's program, the same steps run in it too,
// after this build's, and its figures are printed beside these with the two
// workbooks' sizes. The packet comes from the journal picker's bench:
//
//   LEDVIK_BIN=build/bin JP_BENCH_PACKET_OUT=/tmp/journal-sample.v1.json node tests/browser/journal-picker-bench.mjs
//   LEDVIK_BIN=build/bin RR_BENCH_PACKET=/tmp/journal-sample.v1.json [RR_BENCH_BASELINE=/tmp/before] node tests/browser/records-review-bench.mjs

import { copyFileSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { treeResident } from './process-memory.mjs';
import { binDir, engagementOf, isolatedEnvironment, startProgram } from './harness.mjs';

const PACKET = process.env.RR_BENCH_PACKET;
if (!PACKET) throw new Error('RR_BENCH_PACKET names the journal sample packet to open (see the header).');
const BASELINE = process.env.RR_BENCH_BASELINE ?? null;
const packet = JSON.parse(readFileSync(PACKET, 'utf8'));
const client = packet.engagement?.entityName ?? 'Acme';
const yearEnd = packet.engagement?.yearEnd ?? '2025-02-28';

const stageHeading = (page, name) => page.getByRole('heading', { name, exact: true, level: 1 });
const button = (page, name) => page.getByRole('button', { name, exact: true });

/** The steps and the export in the program of one folder, in a papers root of its own. */
async function runWindow(programFolder, label) {
  const iso = isolatedEnvironment();
  const papers = join(iso.root, 'papers');
  const folder = join(papers, 'engagements', `${client.replace(/ /g, '-')}-${yearEnd}`);
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(papers, 'preparer.json'), JSON.stringify({ initials: 'AB', fullName: 'Ann Bee' }));
  writeFileSync(join(folder, 'engagement.json'), JSON.stringify(engagementOf(client, yearEnd)));
  copyFileSync(PACKET, join(folder, 'journal-sample.v1.json'));
  const exported = join(iso.root, 'chosen', `${label} WP.xlsx`);
  mkdirSync(join(iso.root, 'chosen'), { recursive: true });
  const app = await startProgram({
    program: 'ledvik_records_review',
    env: { LEDVIK_PAPERS_ROOT: papers, LEDVIK_ENGAGEMENT_CLIENT: client, LEDVIK_ENGAGEMENT_YEAR_END: yearEnd },
    isolation: iso,
    dialogAnswers: [exported],
    programFolder,
  });
  let peak = 0;
  let exportPeak = 0;
  let exporting = false;
  const sampler = setInterval(() => {
    const now = treeResident(app.pid);
    peak = Math.max(peak, now);
    if (exporting) exportPeak = Math.max(exportPeak, now);
  }, 500);
  const out = { label };
  try {
    const { page } = app;
    page.setDefaultTimeout(900000);
    await stageHeading(page, 'What are the materiality figures?').waitFor();
    await button(page, 'Save this paper').click();
    await stageHeading(page, 'How are journals controlled?').waitFor();
    await page.getByRole('button', { name: 'Continue' }).click();
    await stageHeading(page, 'Journals sample').waitFor();
    let started = performance.now();
    await page.getByRole('button', { name: 'Use the journal sample for this client' }).click();
    out.imported = (await page.getByText(/^Imported from journal-sample\.v1\.json on /).innerText()).split('. ').slice(0, 2).join('. ');
    out.takeSeconds = (performance.now() - started) / 1000;
    await button(page, 'Save this paper').click();
    await page.getByText('This paper has been saved.').waitFor();
    await page.getByRole('button', { name: 'Continue' }).click();
    await stageHeading(page, 'Ticks').waitFor();
    await page.getByRole('button', { name: 'Continue' }).click();
    await stageHeading(page, 'Conclusion').waitFor();
    await page.getByLabel(/^Response to: Conclude on the validity/).fill('Journals are valid and accurate.');
    await button(page, 'Save this paper').click();
    await page.getByText('This paper has been saved.').waitFor();
    await page.evaluate(() => {
      const bench = (window.__bench = { gap: 0, longTasks: [] });
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) bench.longTasks.push(entry.duration);
      }).observe({ type: 'longtask' });
      let last = performance.now();
      bench.ticker = setInterval(() => {
        const now = performance.now();
        bench.gap = Math.max(bench.gap, now - last);
        last = now;
      }, 50);
    });
    exporting = true;
    exportPeak = treeResident(app.pid);
    started = performance.now();
    await page.getByRole('button', { name: 'Export Excel' }).click();
    await page.getByText(`Excel working paper exported to ${exported}`).waitFor();
    out.exportSeconds = (performance.now() - started) / 1000;
    exportPeak = Math.max(exportPeak, treeResident(app.pid));
    exporting = false;
    const { gap, longest } = await page.evaluate(() => {
      clearInterval(window.__bench.ticker);
      return { gap: window.__bench.gap, longest: Math.max(0, ...window.__bench.longTasks) };
    });
    out.gap = gap;
    out.longest = longest;
    out.workbook = statSync(exported).size;
    out.paper = statSync(join(folder, 'paper.json')).size;
  } finally {
    peak = Math.max(peak, treeResident(app.pid));
    clearInterval(sampler);
    await app.stop();
    iso.cleanup();
  }
  return { ...out, peak, exportPeak };
}

const runs = [await runWindow(binDir, 'this build')];
if (BASELINE !== null) runs.push(await runWindow(resolve(BASELINE), 'baseline'));
const gib = (bytes) => `${(bytes / 1_073_741_824).toFixed(2)} GiB`;
console.log(`packet: ${PACKET}, ${(statSync(PACKET).size / 1e6).toFixed(1)} MB`);
for (const r of runs) {
  console.log(`${r.label}${r.label === 'baseline' ? ` (${BASELINE})` : ''}: ${r.imported}; taken in ${r.takeSeconds.toFixed(2)} s; paper saved ${(r.paper / 1e6).toFixed(1)} MB`);
  console.log(
    `  export: ${r.exportSeconds.toFixed(2)} s; longest gap of the page's 50 ms timer ${(r.gap / 1000).toFixed(2)} s; longest main-thread task ${(r.longest / 1000).toFixed(2)} s; workbook ${(r.workbook / 1e6).toFixed(1)} MB`,
  );
  console.log(`  program + browser peak resident memory: while exporting ${gib(r.exportPeak)}, over the whole run ${gib(r.peak)}`);
}
console.log(`load average: ${readFileSync('/proc/loadavg', 'utf8').trim()}`);
