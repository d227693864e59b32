// Benchmark (run by hand, not a test): a 250,000-row Account Transactions
// report from its choice in the real window to the sample pass, against the
// same pure functions on the same file in Node (the flow bench of the page,
// started from here after the window run), one run of each. While the window
// reads, a key press is sent every 100 ms through the browser's input; the
// delay from each event's time stamp to its handler and to the next frame is
// kept. Prints the window time (the file handed to the page over the
// debugging protocol included), the Node time, their ratio and the delays,
// the longest main-thread task in each step, the peak of the program's and
// its browser's resident memory summed over their processes (sampled every
// 200 ms) and the load average.
//
// Then, outside the flow's time, the sign-off and export of the sample (the
// workbook and the packet saved): its time, the longest gap between two ticks
// of a 50 ms timer in the page (how long the window could not answer), the
// longest main-thread task, and the peak of the program's and its browser's
// memory while it ran (sampled every 0.5 s). With JP_BENCH_BASELINE naming a
// folder holding an earlier build's program, the same flow and export run in
// it too, after this build's, and its figures are printed beside these, with
// whether the two saved packets agree (but for the export time in them) and
// the two workbooks' sizes. JP_BENCH_PACKET_OUT keeps this build's saved
// packet there (the records-review bench opens it), and JP_BENCH_WORKBOOK_OUT
// its workbook. JP_BENCH_TRACE names a folder for a trace of every browser
// thread, with their sampled stacks, from the sign-off to the export saved
// (export-<build>.json, for the browser's performance panel). JP_BENCH_ROWS sets the
// report's rows; JP_BENCH_KIND=flat makes it a flat G/L register, read,
// confirmed and read again; JP_BENCH_MATERIALITY sets the performance
// materiality in rand (250,000 unless set: a flat register's journals, of at
// most 9,099.99, then give an empty sample; 8,500 samples about one in
// fifteen). The report reaches the page by its path, as the window's file
// chooser hands it; JP_BENCH_HAND_OVER=protocol sends its bytes over the
// debugging protocol instead, as playwright's setInputFiles does.
//
//   LEDVIK_BIN=build/bin [JP_BENCH_BASELINE=/tmp/before] node tests/browser/journal-picker-bench.mjs

import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { unzipSync } from 'fflate';
import { fileURLToPath } from 'node:url';
import { treeResident } from './process-memory.mjs';
import { binDir, isolatedEnvironment, startProgram } from './harness.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
const ROWS = Number(process.env.JP_BENCH_ROWS ?? 250_000);

function report(path) {
  const lines = ['Account Transactions', 'For the period 1 March 2024 to 28 February 2025', 'Date,Source,Description,Debit (ZAR),Credit (ZAR),Account'];
  const journals = Math.floor((ROWS - lines.length) / 3);
  for (let j = 1; j <= journals; j++) {
    const day = String((j % 28) + 1).padStart(2, '0');
    const what = j % 10 === 0 ? 'Wages' : j % 97 === 0 ? 'Director gift' : 'Rent';
    const amount = j % 500 === 0 ? '"300,000.00"' : `${100 + (j % 900)}.${String(j % 100).padStart(2, '0')}`;
    lines.push(`#${j}`, `${day}/02/2025,Manual Journal,${what} ${j},${amount},,Expenses (6100)`, `${day}/02/2025,Manual Journal,,,${amount},Bank (1000)`);
  }
  writeFileSync(path, `${lines.join('\n')}\n`);
  return lines.length;
}

const FLAT = process.env.JP_BENCH_KIND === 'flat';
// How the chosen file reaches the page: by its path, as the window's file chooser gives it (the default), or
// with JP_BENCH_HAND_OVER=protocol its bytes sent over the debugging protocol by playwright, which costs the
// bench seconds a user never waits (the time before the page has the file is printed apart either way).
const HAND_OVER = process.env.JP_BENCH_HAND_OVER === 'protocol' ? 'protocol' : 'path';

/** A flat G/L register of three postings to a document. */
function flatReport(path) {
  const codes = ['GENJNL', 'PURCH', 'SALES', ''];
  const lines = ['Posting Date,Document No.,Entry No.,G/L Account No.,Amount (LCY),Source Code,Document Type,User ID,Description'];
  for (let i = 0; i < ROWS - 1; i++) {
    const journal = Math.floor(i / 3);
    const day = String((journal % 27) + 1).padStart(2, '0');
    const amount = `${100 + (journal % 9000)}.${String(journal % 100).padStart(2, '0')}`;
    const signed = i % 3 === 0 ? amount : i % 3 === 1 ? `-${amount}` : '0.00';
    lines.push([`2025-02-${day}`, `D${journal}`, String(i + 1), String(1000 + (i % 50)), signed, codes[journal % 4], 'Journal', 'kim', `Line ${i}`].join(','));
  }
  writeFileSync(path, `${lines.join('\n')}\n`);
  return lines.length;
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length === 0 ? NaN : s[Math.floor(s.length / 2)];
};

const iso = isolatedEnvironment();
const file = join(iso.root, 'report.csv');
const rows = FLAT ? flatReport(file) : report(file);
const BASELINE = process.env.JP_BENCH_BASELINE ?? null;
const TRACE = process.env.JP_BENCH_TRACE ?? null;

/** A trace of every thread of the browser (the page's, its workers' and the rest) with their sampled stacks, begun now. */
async function startTrace(browser) {
  const cdp = await browser.newBrowserCDPSession();
  await cdp.send('Tracing.start', {
    transferMode: 'ReturnAsStream',
    traceConfig: { includedCategories: ['disabled-by-default-v8.cpu_profiler', 'devtools.timeline', 'v8', 'blink.user_timing', 'toplevel', '__metadata'] },
  });
  return async (path) => {
    const done = new Promise((r) => cdp.once('Tracing.tracingComplete', r));
    await cdp.send('Tracing.end');
    const { stream } = await done;
    const chunks = [];
    for (;;) {
      const { data, eof, base64Encoded } = await cdp.send('IO.read', { handle: stream, size: 1 << 22 });
      chunks.push(base64Encoded ? Buffer.from(data, 'base64') : Buffer.from(data));
      if (eof) break;
    }
    await cdp.send('IO.close', { handle: stream });
    writeFileSync(path, Buffer.concat(chunks));
    await cdp.detach();
  };
}
const MATERIALITY = Number(process.env.JP_BENCH_MATERIALITY ?? 250000);

/** The gaps between ticks of a 50 ms timer in the page, from now on: the longest is how long the window could not answer. */
const startTicking = (page) =>
  page.evaluate(() => {
    const bench = window.__bench;
    bench.gap = 0;
    let last = performance.now();
    bench.ticker = setInterval(() => {
      const now = performance.now();
      bench.gap = Math.max(bench.gap, now - last);
      last = now;
    }, 50);
  });
const stopTicking = (page) =>
  page.evaluate(() => {
    clearInterval(window.__bench.ticker);
    return window.__bench.gap;
  });

/** The flow and the export in the program of one folder, in an engagement folder of its own. */
async function runWindow(programFolder, label) {
  const papers = join(iso.root, `papers-${label}`);
  const folder = join(papers, 'engagements', 'Acme-2025-02-28');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'engagement.json'), JSON.stringify({ clientName: 'Acme', yearEnd: '2025-02-28', materiality: { performance: MATERIALITY } }));
  const env = { LEDVIK_PAPERS_ROOT: papers, LEDVIK_ENGAGEMENT_CLIENT: 'Acme', LEDVIK_ENGAGEMENT_YEAR_END: '2025-02-28' };
  const app = await startProgram({ program: 'ledvik_journal_picker', env, isolation: iso, programFolder });
  let windowSeconds;
  const steps = [];
  let delays;
  let handOverDelays = [];
  let exportSeconds = NaN;
  let exportInPage = NaN;
  let exportGap = NaN;
  let exportLongest = NaN;
  // The peak of the program's and its browser's summed resident memory, sampled every 0.5 s from the start, and while the export ran.
  let peakResident = 0;
  let exportPeak = 0;
  let exporting = false;
  const sampler = setInterval(() => {
    const now = treeResident(app.pid);
    peakResident = Math.max(peakResident, now);
    if (exporting) exportPeak = Math.max(exportPeak, now);
  }, 500);
  let longTasks = [];
  try {
    const { page } = app;
    page.setDefaultTimeout(900000);
    const button = (name) => page.getByRole('button', { name, exact: true });
    await page.getByText('Step 1 of 4', { exact: true }).waitFor();
    for (let i = 0; i < 3; i++) await button('Next').click();
    await button('Import the journal report').click();
    await page.getByRole('heading', { name: 'Bring in the journal report' }).waitFor();
    await page.evaluate(() => {
      window.__bench = { delays: [], chosen: null, longTasks: [] };
      // The main thread's tasks past 50 ms from here on: the longest is how long the window could not answer.
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) window.__bench.longTasks.push([entry.startTime, entry.duration]);
      }).observe({ type: 'longtask' });
      window.__bench.marks = {};
      // When the page has the file: the time before it is the file's hand-over over the debugging protocol.
      document.addEventListener('change', () => (window.__bench.chosen = performance.now()), true);
      window.addEventListener('keydown', (event) => {
        const handled = performance.now() - event.timeStamp;
        const at = event.timeStamp;
        requestAnimationFrame(() => window.__bench.delays.push([handled, performance.now() - at, at]));
      });
    });
    let reading = true;
    const presses = (async () => {
      while (reading) {
        await page.keyboard.press('Shift');
        await new Promise((r) => setTimeout(r, 100));
      }
    })();
    const started = performance.now();
    let mark = started;
    const step = async (name) => {
      await page.evaluate((n) => (window.__bench.marks[n] = performance.now()), name);
      const now = performance.now();
      steps.push([name, now - mark]);
      mark = now;
    };
    if (HAND_OVER === 'protocol') await page.getByLabel('Journal report workbook').setInputFiles(file);
    else {
      // The file named by its path, as the window's own file chooser hands it: the browser reads it from the disk.
      const cdp = await page.context().newCDPSession(page);
      const { result } = await cdp.send('Runtime.evaluate', { expression: `document.querySelector('input[type="file"][aria-label="Journal report workbook"]')` });
      if (result.subtype !== 'node') throw new Error('the journal report input is not on the page');
      await cdp.send('DOM.setFileInputFiles', { files: [file], objectId: result.objectId });
      await cdp.detach();
    }
    if (FLAT) {
      await page.getByRole('heading', { name: 'Confirm the flat-register journal grouping and full report scope.' }).waitFor({ timeout: 600000 });
      await step('the read that asks to confirm');
      const inPage = await page.evaluate(() => performance.now() - window.__bench.chosen);
      steps.push(['  of which in the page, from the file chosen', inPage]);
      await page.getByRole('checkbox').check();
      await button('Use the confirmed journal grouping').click();
    }
    await page.getByRole('heading', { name: 'Do these look like the routine population?' }).waitFor({ timeout: 600000 });
    const routineInPage = await page.evaluate(() => performance.now() - window.__bench.chosen);
    reading = false;
    await presses;
    await step(FLAT ? 'the confirmed read to the routine pass' : 'choice to the routine pass');
    if (!FLAT) steps.push(['  of which in the page, from the file chosen', routineInPage]);
    await button('Looks correct, extract material and year end').click();
    await page.getByRole('heading', { name: 'What is left after material and year end' }).waitFor({ timeout: 600000 });
    await step('to the unusual pass');
    await button('View the sample').click();
    await page.getByRole('heading', { name: 'Material, year end, unusual, kept' }).waitFor({ timeout: 600000 });
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
    windowSeconds = (performance.now() - started) / 1000;
    await step('to the sample pass');
    // Apart: the key presses made before the page had the file, while the debugging protocol handed it over.
    delays = await page.evaluate(() => window.__bench.delays.filter((d) => d[2] >= window.__bench.chosen));
    handOverDelays = await page.evaluate(() => window.__bench.delays.filter((d) => d[2] < window.__bench.chosen));
    longTasks = await page.evaluate(() => {
      const { longTasks: tasks, marks, chosen } = window.__bench;
      const ends = Object.entries(marks).sort((a, b) => a[1] - b[1]);
      // Each long task under the step it ended in; one begun before the page had the file is the debugging protocol's hand-over of it.
      return tasks.map(([start, duration]) => [
        start < chosen ? 'the file handed over by the debugging protocol, until the page has it' : (ends.find(([, at]) => at >= start + duration)?.[0] ?? 'after the flow'),
        duration,
      ]);
    });
    // Begun before the sign-off, so that starting the profilers falls outside the export's time.
    const endTrace = TRACE === null ? null : await startTrace(app.browser);
    await button('Sign off and export').click();
    await page.getByRole('heading', { name: 'Sign the sample' }).waitFor();
    await page.getByRole('textbox', { name: 'Initials' }).fill('ab');
    await startTicking(page);
    const exportFrom = await page.evaluate(() => {
      // In the page: from the export button's click to the first frame after the saved notice is in the page.
      const bench = window.__bench;
      document.addEventListener('click', (event) => (bench.exportClicked ??= event.timeStamp), { capture: true, once: true });
      bench.saved = new Promise((resolve) => {
        new MutationObserver((_, observer) => {
          if (!/Saved journal-sample\.xlsx and /.test(document.body.textContent ?? '')) return;
          observer.disconnect();
          requestAnimationFrame(() => resolve((bench.exportShown = performance.now())));
        }).observe(document.body, { childList: true, subtree: true, characterData: true });
      });
      return performance.now();
    });
    exporting = true;
    exportPeak = treeResident(app.pid);
    const exportStarted = performance.now();
    await button('Export Excel and JSON').click();
    // Awaited in the page, not by a locator's wait, whose polls back off to one every half second and
    // would add up to that to the time.
    await page.evaluate(() => window.__bench.saved);
    exportSeconds = (performance.now() - exportStarted) / 1000;
    await page.getByText(/^Saved journal-sample\.xlsx and /).waitFor({ timeout: 1000 });
    if (endTrace !== null) await endTrace(join(TRACE, `export-${label}.json`));
    exportPeak = Math.max(exportPeak, treeResident(app.pid));
    exporting = false;
    exportGap = await stopTicking(page);
    exportInPage = await page.evaluate(() => (window.__bench.exportShown - window.__bench.exportClicked) / 1000);
    exportLongest = await page.evaluate(
      (from) => Math.max(0, ...window.__bench.longTasks.filter(([start]) => start >= from).map(([, duration]) => duration)),
      exportFrom,
    );
  } finally {
    peakResident = Math.max(peakResident, treeResident(app.pid));
    clearInterval(sampler);
    await app.stop();
  }
  const packet = join(folder, 'journal-sample.v1.json');
  return { windowSeconds, steps, delays, handOverDelays, longTasks, exportSeconds, exportInPage, exportGap, exportLongest, peakResident, exportPeak, folder, packet };
}

const current = await runWindow(binDir, 'this-build');
if (process.env.JP_BENCH_PACKET_OUT) copyFileSync(current.packet, process.env.JP_BENCH_PACKET_OUT);
if (process.env.JP_BENCH_WORKBOOK_OUT) copyFileSync(join(current.folder, 'journal-sample.xlsx'), process.env.JP_BENCH_WORKBOOK_OUT);
const baseline = BASELINE === null ? null : await runWindow(resolve(BASELINE), 'baseline');
const { windowSeconds, steps, delays, handOverDelays, longTasks, exportSeconds, peakResident } = current;

/** The saved packet without the moment of its export, which two runs never share. */
const packetFacts = (path) => {
  const packet = JSON.parse(readFileSync(path, 'utf8'));
  delete packet.exportedAt;
  return JSON.stringify(packet);
};
const sizes = (run) => ({ workbook: statSync(join(run.folder, 'journal-sample.xlsx')).size, packet: statSync(run.packet).size });
const outputs = [current, baseline].filter((r) => r !== null).map(sizes);
const packetsAgree = baseline === null ? null : packetFacts(current.packet) === packetFacts(baseline.packet);
/** The workbook's parts, each as its bytes: the parts that differ between the two runs' workbooks. */
const differingParts = (a, b) => {
  const [left, right] = [a, b].map((path) => unzipSync(new Uint8Array(readFileSync(path))));
  const names = new Set([...Object.keys(left), ...Object.keys(right)]);
  return [...names].filter((name) => !left[name] || !right[name] || Buffer.compare(Buffer.from(left[name]), Buffer.from(right[name])) !== 0);
};
const workbookParts = baseline === null ? null : differingParts(join(current.folder, 'journal-sample.xlsx'), join(baseline.folder, 'journal-sample.xlsx'));

const node = spawnSync('npx', ['vitest', 'bench', '--run', 'apps/journal-picker/ui/src/screens/flow.bench.ts'], {
  cwd: repo,
  env: { ...process.env, JP_BENCH_FILE: file },
  encoding: 'utf8',
});
iso.cleanup();
const line = /node: ([\d.]+) s/.exec(node.stdout);
const nodeSeconds = line ? Number(line[1]) : NaN;
const handled = delays.map((d) => d[0]);
const framed = delays.map((d) => d[1]);
console.log(`report: ${rows.toLocaleString('en-US')} rows, handed to the page ${HAND_OVER === 'path' ? 'by its path, as the file chooser gives it' : 'over the debugging protocol'}`);
console.log(`window, choice to the sample pass: ${windowSeconds.toFixed(2)} s`);
for (const [name, ms] of steps) console.log(`  ${name}: ${(ms / 1000).toFixed(2)} s`);
const gib = (bytes) => `${(bytes / 1_073_741_824).toFixed(2)} GiB`;
const exportLine = (run) =>
  `${run.exportSeconds.toFixed(2)} s (in the page, from the click to the saved notice shown, ${run.exportInPage.toFixed(2)} s); longest gap of the page's 50 ms timer ${(run.exportGap / 1000).toFixed(2)} s; longest main-thread task ${(run.exportLongest / 1000).toFixed(2)} s; peak memory while exporting ${gib(run.exportPeak)}, over the whole run ${gib(run.peakResident)}`;
console.log(`window, sign-off and export (workbook and packet saved): ${exportLine(current)}`);
if (baseline !== null) console.log(`  baseline (${BASELINE}): ${exportLine(baseline)}`);
console.log(`  saved: workbook ${(outputs[0].workbook / 1e6).toFixed(1)} MB, packet ${(outputs[0].packet / 1e6).toFixed(1)} MB`);
if (baseline !== null) {
  console.log(`  baseline saved: workbook ${(outputs[1].workbook / 1e6).toFixed(1)} MB, packet ${(outputs[1].packet / 1e6).toFixed(1)} MB`);
  console.log(
    `  packets agree but for the export time: ${packetsAgree ? 'yes' : 'NO'}; workbook parts that differ: ${workbookParts.length === 0 ? 'none' : workbookParts.join(', ')}`,
  );
}
console.log(`node, the same functions on the same file: ${Number.isNaN(nodeSeconds) ? `not measured\n${node.stdout}\n${node.stderr}` : `${nodeSeconds.toFixed(2)} s`}`);
for (const l of node.stdout.split('\n').map((l) => l.replace(/\x1b\[[0-9;]*m/g, '').trim()).filter((l) => /^(node:|node steps:|node export:|journals )/.test(l))) console.log(`  ${l}`);
if (!Number.isNaN(nodeSeconds)) console.log(`ratio: ${(windowSeconds / nodeSeconds).toFixed(1)} times the Node time`);
const nodeExport = /node export: ([\d.]+) s/.exec(node.stdout);
if (nodeExport) {
  const seconds = Number(nodeExport[1]);
  console.log(
    `export ratio: ${(exportSeconds / seconds).toFixed(2)} times Node's export (${exportSeconds.toFixed(2)} s against ${seconds.toFixed(2)} s); in the page ${(current.exportInPage / seconds).toFixed(2)} times`,
  );
}
console.log(
  `input delay while reading, from the file in the page (${delays.length} key presses): to the handler median ${median(handled).toFixed(1)} ms, max ${Math.max(...handled).toFixed(1)} ms; to the next frame median ${median(framed).toFixed(1)} ms, max ${Math.max(...framed).toFixed(1)} ms`,
);
if (handOverDelays.length > 0) {
  const most = Math.max(...handOverDelays.map((d) => d[1]));
  console.log(`  (and ${handOverDelays.length} key presses while the debugging protocol handed the file over, before the page had it: to the next frame max ${most.toFixed(1)} ms)`);
}
const longest = {};
for (const [name, ms] of longTasks) longest[name] = Math.max(longest[name] ?? 0, ms);
console.log(
  `longest main-thread task per step (over 50 ms): ${Object.keys(longest).length === 0 ? 'none' : Object.entries(longest).map(([n, ms]) => `${n} ${ms.toFixed(0)} ms`).join('; ')}`,
);
console.log(`program + browser peak resident memory (summed over their processes): ${(peakResident / 1_073_741_824).toFixed(2)} GiB`);
console.log(`load average: ${readFileSync('/proc/loadavg', 'utf8').trim()}`);
