// Benchmark (run by hand, not a test): the journal picker's exported sample
// packet at its users' size taken into records review through its real
// screens, saved, concluded and exported to Excel. For the export: its time,
// the longest gap between two ticks of a 50 ms timer in the page (how long
// the window could not answer), the longest main-thread task, and the peak of
// the program's and its browser's resident memory summed over their
// processes (sampled every 0.5 s) while it ran and over the whole run; the
// taking of the sample is timed beside it. The export's peaks are also told
// apart: the program's own resident memory, the browser's summed over its
// processes and its largest renderer's (the page and its workers), and the
// page's JavaScript heap in use, each over the whole export and in each step
// its progress line names. With RR_BENCH_BASELINE naming a folder holding an
// earlier build's program, the same steps run in it too, after this build's,
// and its figures are printed beside these with the two workbooks' sizes and
// whether they agree part by part (the core properties' two dates aside, the
// moment each was written) and the two stored papers byte for byte. In the
// same run LibreOffice converts this build's workbook to xlsx (read and
// written again), after a warm-up conversion, for the peer's time.
// RR_BENCH_KEEP names a folder that keeps each run's workbook and paper. The
// packet comes from the journal picker's bench:
//
//   LEDVIK_BIN=build/bin JP_BENCH_PACKET_OUT=/tmp/journal-sample.v1.json node tests/browser/journal-picker-bench.mjs
//   LEDVIK_BIN=build/bin RR_BENCH_PACKET=/tmp/journal-sample.v1.json [RR_BENCH_BASELINE=/tmp/before] node tests/browser/records-review-bench.mjs

import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { unzipSync } from 'fflate';
import { descendants, residentKiB, treeResident } from './process-memory.mjs';
import { binDir, engagementOf, isolatedEnvironment, startProgram } from './harness.mjs';

const PACKET = process.env.RR_BENCH_PACKET;
if (!PACKET) throw new Error('RR_BENCH_PACKET names the journal sample packet to open (see the header).');
const BASELINE = process.env.RR_BENCH_BASELINE ?? null;
const KEEP = process.env.RR_BENCH_KEEP ?? null;
const kept = KEEP ?? mkdtempSync(join(tmpdir(), 'rr-bench-kept-'));
mkdirSync(kept, { recursive: true });
const packet = JSON.parse(readFileSync(PACKET, 'utf8'));
const client = packet.engagement?.entityName ?? 'Acme';
const yearEnd = packet.engagement?.yearEnd ?? '2025-02-28';

const stageHeading = (page, name) => page.getByRole('heading', { name, exact: true, level: 1 });
const button = (page, name) => page.getByRole('button', { name, exact: true });

/** Whether a process is one of the browser's renderers (a page with its workers). */
const isRenderer = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer');
  } catch {
    return false;
  }
};

/** One sample of the program's tree: the program itself, the browser summed, its largest renderer (bytes). */
function sampleTree(pid) {
  const [program, ...browser] = descendants(pid);
  let rest = 0;
  let renderer = 0;
  for (const each of browser) {
    const kib = residentKiB(each);
    rest += kib;
    if (isRenderer(each)) renderer = Math.max(renderer, kib);
  }
  return { program: residentKiB(program) * 1024, browser: rest * 1024, renderer: renderer * 1024 };
}

/** Peaks of the export, over all of it and in each step its progress line names. */
class ExportPeaks {
  constructor() {
    this.all = { program: 0, browser: 0, renderer: 0, heap: 0 };
    this.steps = new Map();
  }
  add(step, values) {
    if (!this.steps.has(step)) this.steps.set(step, { program: 0, browser: 0, renderer: 0, heap: 0 });
    for (const into of [this.all, this.steps.get(step)]) for (const [k, v] of Object.entries(values)) into[k] = Math.max(into[k], v);
  }
}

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
  const peaks = new ExportPeaks();
  // The step the export is in, as its progress line last read.
  let step = 'reading the stored paper';
  const cdp = await app.page.context().newCDPSession(app.page);
  let heapAsked = false;
  const sampler = setInterval(() => {
    const now = treeResident(app.pid);
    peak = Math.max(peak, now);
    if (!exporting) return;
    exportPeak = Math.max(exportPeak, now);
    peaks.add(step, sampleTree(app.pid));
    if (heapAsked) return;
    heapAsked = true;
    const askedIn = step;
    cdp.send('Runtime.getHeapUsage').then(
      ({ usedSize }) => {
        heapAsked = false;
        peaks.add(askedIn, { heap: usedSize });
      },
      () => (heapAsked = false),
    );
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
      bench.steps = [];
      const line = [...document.querySelectorAll('p.rr-saved-line')].at(-1);
      bench.watch = new MutationObserver(() => {
        const text = line.textContent ?? '';
        const named = text.startsWith('Journals handed') ? 'handing the journals over' : text === '' ? null : text;
        if (named !== null && bench.steps.at(-1) !== named) bench.steps.push(named);
      });
      bench.watch.observe(line, { childList: true, characterData: true, subtree: true });
      let last = performance.now();
      bench.ticker = setInterval(() => {
        const now = performance.now();
        bench.gap = Math.max(bench.gap, now - last);
        last = now;
      }, 50);
    });
    out.before = { ...sampleTree(app.pid), heap: (await cdp.send('Runtime.getHeapUsage')).usedSize };
    exporting = true;
    exportPeak = treeResident(app.pid);
    started = performance.now();
    const following = setInterval(() => {
      page
        .evaluate(() => window.__bench.steps.at(-1) ?? null)
        .then((named) => {
          if (named !== null && exporting) step = named;
        }, () => {});
    }, 250);
    await page.getByRole('button', { name: 'Export Excel' }).click();
    await page.getByText(`Excel working paper exported to ${exported}`).waitFor();
    clearInterval(following);
    out.exportSeconds = (performance.now() - started) / 1000;
    exportPeak = Math.max(exportPeak, treeResident(app.pid));
    exporting = false;
    const { gap, longest } = await page.evaluate(() => {
      clearInterval(window.__bench.ticker);
      window.__bench.watch.disconnect();
      return { gap: window.__bench.gap, longest: Math.max(0, ...window.__bench.longTasks) };
    });
    out.gap = gap;
    out.longest = longest;
    out.workbook = statSync(exported).size;
    out.paper = statSync(join(folder, 'paper.json')).size;
    out.keptWorkbook = join(kept, `${label} WP.xlsx`);
    out.keptPaper = join(kept, `${label} paper.json`);
    copyFileSync(exported, out.keptWorkbook);
    copyFileSync(join(folder, 'paper.json'), out.keptPaper);
  } finally {
    peak = Math.max(peak, treeResident(app.pid));
    clearInterval(sampler);
    await app.stop();
    iso.cleanup();
  }
  return { ...out, peak, exportPeak, peaks };
}

/** A workbook's parts; the core properties without their two dates, the moment the workbook was written. */
function workbookParts(path) {
  const parts = unzipSync(new Uint8Array(readFileSync(path)));
  const core = 'docProps/core.xml';
  if (parts[core]) {
    const text = new TextDecoder().decode(parts[core]).replace(/(<dcterms:(?:created|modified)[^>]*>)[^<]*(<\/dcterms:)/g, '$1…$2');
    parts[core] = new TextEncoder().encode(text);
  }
  return parts;
}

/** The parts that differ between two workbooks. */
function differingParts(a, b) {
  const [left, right] = [a, b].map(workbookParts);
  const names = new Set([...Object.keys(left), ...Object.keys(right)]);
  return [...names].filter((name) => !left[name] || !right[name] || Buffer.compare(Buffer.from(left[name]), Buffer.from(right[name])) !== 0);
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
  const parts = (p) => `program ${gib(p.program)}, browser ${gib(p.browser)} (largest renderer ${gib(p.renderer)}), page heap ${gib(p.heap)}`;
  console.log(`  as the export starts: ${parts(r.before)}`);
  console.log(`  export peaks apart: ${parts(r.peaks.all)}`);
  for (const [name, p] of r.peaks.steps) console.log(`    ${name}: ${parts(p)}`);
}
if (runs.length === 2) {
  const [mine, theirs] = runs;
  const differing = differingParts(mine.keptWorkbook, theirs.keptWorkbook);
  const papersAgree = Buffer.compare(readFileSync(mine.keptPaper), readFileSync(theirs.keptPaper)) === 0;
  console.log(`workbook parts that differ (core dates aside): ${differing.length === 0 ? 'none' : differing.join(', ')}; stored papers byte for byte the same: ${papersAgree ? 'yes' : 'NO'}`);
}
// The peer: LibreOffice reading this build's workbook and writing it again as xlsx, after a warm-up
// conversion that makes its profile.
const office = mkdtempSync(join(tmpdir(), 'rr-bench-office-'));
const profile = `-env:UserInstallation=file://${join(office, 'profile')}`;
const soffice = (file) => {
  const started = performance.now();
  const run = spawnSync('soffice', [profile, '--headless', '--convert-to', 'xlsx', '--outdir', join(office, 'out'), file], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`soffice failed: ${run.stderr}`);
  return (performance.now() - started) / 1000;
};
writeFileSync(join(office, 'warm.csv'), 'a,b\n1,2\n');
soffice(join(office, 'warm.csv'));
const copy = join(office, 'workbook.xlsx');
copyFileSync(runs[0].keptWorkbook, copy);
const officeSeconds = soffice(copy);
rmSync(office, { recursive: true, force: true });
console.log(
  `LibreOffice ${spawnSync('soffice', ['--version'], { encoding: 'utf8' }).stdout.trim()} converting this build's workbook to xlsx: ${officeSeconds.toFixed(2)} s (ratio this build's export / this ${(runs[0].exportSeconds / officeSeconds).toFixed(2)})`,
);
if (KEEP === null) rmSync(kept, { recursive: true, force: true });
else console.log(`kept: ${kept}`);
console.log(`load average: ${readFileSync('/proc/loadavg', 'utf8').trim()}`);
