// Benchmark (run by hand, not a test): the planner's whole road on a large
// ledger in the real program's window. A client folder in a papers root holds
// the set-up program's paper and a ledger tidy interchange of `postings`
// postings (100,000 by default); the planner is started for that client. Each
// stage (the automatic import on opening, adding a section, saving it, the
// trial-balance reconciliation, the method save, building both sides,
// finalising, saving to the Ledvik folder, the export) is timed
//   page:   from the click (or, for the import, the page's start) to the
//           result the window shows, and a frame drawn after it;
//   bridge: the very commands the page sent in that round, with the same
//           arguments, replayed one after another through the page's
//           command bridge (as `app.invoke` does), timed in the page; with
//           them any command still unanswered when the round began (one the
//           page sent as it opened a section, which the round then waits
//           for), counted for the share of its time in the page that fell in
//           the round (its answer's last byte read as its end).
// The two alternate in one run, three rounds of each where the stage can be
// done again (the finalisation once). While the page imports, a key press is
// sent every 100 ms through the browser's input; the delay from each event's
// time stamp to its handler running and to the next frame is kept.
// Prints a table: medians (ms), page / bridge, the input delay's median and
// maximum, and the program's peak resident memory in each stage and in all
// (with the replays, and in the page's own rounds alone, where the window
// finds the work its earlier commands kept); with its browser both as the processes' resident sizes added up and as
// their proportional shares (a page shared by several processes counted once).
// Each stage's proportional peak in its page rounds (the window as a user
// runs it, the replays apart) is taken apart: the program, the browser, each
// renderer, the GPU and utility processes, each as its anonymous, file-backed
// and shared memory; the page's JavaScript heap, its embedder's heap and its
// array buffers as the browser last reported them.
// The byte payloads the page sent in a round are kept for its replay and let
// go after it.
//
// Where the page passed on an earlier command's answer, the replay passes on
// its own; where a replay leaves the file ahead of the window (a
// reconciliation, a finalised run), the window opens the section afresh,
// untimed. The program's memory grows with the ledger well past the import
// (see the printed figures); pick the postings accordingly.
//
//   LEDVIK_BIN=build/bin node tests/browser/planner-journey-bench.mjs [postings] [rounds]
//
// BENCH_SEED and BENCH_KEEP (below) make a run's outputs comparable with
// another build's. BENCH_CALLS=1 prints each round's commands with their times in the page
// and in the replay; BENCH_PROFILE=<stage>,<stage> prints the page's
// functions that took the most time in those stages' page rounds;
// BENCH_HEAP=<stage>,<stage> prints where what the page still holds after
// those stages' page rounds was allocated (sampled from the first of them on,
// after a collection);
// BENCH_HEAP_ALL=1 with it keeps in the sampling what the collector freed
// too, and prints where everything the page allocated from the reload after
// the finalisation's replay to the export stage showing its sides came from;
// BENCH_PROFILE_OUT=<folder> also writes each of those profiles there whole
// (<stage>-<round>.cpuprofile, for a look by time; with BENCH_PROFILE_RELOAD, reload-to-export.cpuprofile);
// BENCH_TRACE=<stage>,<stage> records a timeline trace of those stages'
// page rounds (style, layout, paint, collections, script, timers) and prints
// the renderer's main thread by event (its time and count) and the tasks it
// ran; BENCH_TRACE_OUT=<folder> writes each trace there whole
// (<stage>-<round>.trace.json, for a look in a trace viewer), and
// BENCH_TRACE_INVALIDATIONS=1 records in them what marked each element for
// style and layout again (which slows the rounds);
// BENCH_STEP_LIMIT_MS bounds how long one stage may take (600000);
// BENCH_ONLY_OPEN=1 times the opening alone; BENCH_WATCH=<seconds> prints
// the program's, the browser's and the page's memory that often;
// BENCH_COLLECT=1 prints after each stage what a full collection of the
// page's garbage frees (and so changes what the later stages find);
// BENCH_PEAK=<command>,<command> prints the page's heap and array buffers
// as each page round begins and, as the page sends one of those commands in
// its own rounds (its peak, the request built and in flight),
// the page's heap and array buffers then and after a full collection (what
// of them was garbage), with, while BENCH_HEAP samples, where what it held
// was allocated, before the collection and after it (the collection, too,
// changes what later rounds find).

import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { copyFileSync, cpSync, existsSync, mkdirSync, readFileSync, readdirSync, renameSync, rmSync, writeFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { chooseStage } from './planner-groups-steps.mjs';
import { answerDialogs } from './planner-tb-steps.mjs';
import { descendants, residentKiB } from './process-memory.mjs';
import {
  keepBytePayloads,
  scopeSectionOnScreen,
  watchCommandsAndAnswers,
  writeLedgerInterchange,
  writeTrialBalanceFor,
} from './planner-journey-steps.mjs';

const postings = Number(process.argv[2] ?? 100000);
const rounds = Number(process.argv[3] ?? 3);
const client = 'Acme Trading';
const yearEnd = '2026-02-28';
const preparer = 'Ana Botha';
// How long one stage may take before the run stops with what the window shows.
const stepLimitMs = Number(process.env.BENCH_STEP_LIMIT_MS ?? 600000);
// BENCH_SEED: the seed typed into the method instead of a generated one, so
// that two builds draw the same sample; BENCH_ROOT=<folder>: the run's folder
// (the outputs name their paths); BENCH_TB (below); BENCH_KEEP=<folder>: the
// client folder and the exports copied there at the end, for
// tools/bench/planner-compare.
const fixedSeed = process.env.BENCH_SEED ?? '';
const keepInto = process.env.BENCH_KEEP ?? '';
// Background calls that belong to no stage: the watch on the launcher's client.
const background = new Set(['launcher_client_changed']);

const iso = isolatedEnvironment({}, process.env.BENCH_ROOT || null);
const papers = join(iso.root, 'papers');
const folder = join(papers, 'engagements', `Acme-Trading-${yearEnd}`);
const work = join(iso.root, 'work');
mkdirSync(folder, { recursive: true });
mkdirSync(work, { recursive: true });
writeFileSync(
  join(folder, 'engagement.json'),
  JSON.stringify({ clientName: client, yearEnd, materiality: { overall: '5000000', performance: '3750000' }, preparer: { fullName: preparer } }),
);
let started = Date.now();
const balances = writeLedgerInterchange(join(folder, 'cleaned-gl.interchange.json'), postings, yearEnd);
const interchangeBytes = statSync(join(folder, 'cleaned-gl.interchange.json')).size;
console.log(
  `interchange of ${postings.toLocaleString('en')} postings (${(interchangeBytes / 1048576).toFixed(1)} MiB) written in ${((Date.now() - started) / 1000).toFixed(1)} s`,
);
const tb = writeTrialBalanceFor(join(work, 'tb.xlsx'), balances, 'Trial balance as at 28 February 2026', 'Closing 28 Feb 2026');
// BENCH_TB=<file>: the trial balance workbook of an earlier run (its writing
// time is in its bytes), kept there by the first run that names it.
if (process.env.BENCH_TB) {
  if (existsSync(process.env.BENCH_TB)) copyFileSync(process.env.BENCH_TB, join(work, 'tb.xlsx'));
  else copyFileSync(join(work, 'tb.xlsx'), process.env.BENCH_TB);
}
const enginePath = join(folder, 'audit-engagement.json');
let unimported = null;

/**
 * Takes the client folder back to the engagement as the planner made it from
 * the set-up paper, before the interchange was imported (its first backup);
 * the program registers the file again on opening it. The interchange is
 * written again as a packet of its own, so it is sealed afresh (a sealed
 * ledger's sidecar is never replaced, and one of the same ledger is reused).
 */
let variants = 0;
function resetClient() {
  writeFileSync(enginePath, unimported);
  writeLedgerInterchange(join(folder, 'cleaned-gl.interchange.json'), postings, yearEnd, `(copy ${(variants += 1)})`);
}

// ---- Peak resident memory of the program and everything it started.

/**
 * A browser process's kind: its --type (renderer, gpu-process, utility) or
 * "browser", a utility's service after it (utility:network, utility:storage).
 */
function kindOf(pid) {
  try {
    const line = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
    const type = /--type=([^\s\0]+)/.exec(line)?.[1];
    const service = /--utility-sub-type=([^\s\0]+)/.exec(line)?.[1];
    if (type && service) return `${type}:${service.split('.')[0].replace(/_mojom$/, '')}`;
    return type ?? 'browser';
  } catch {
    return 'ended';
  }
}
// A process's proportional share of its resident memory (KiB): the pages it
// shares with other processes (the browser's processes share their code and
// much else) counted once across them, where resident sizes count them in
// each; and that share by kind of page: anonymous (its heaps),
// file-backed (code, mapped files) and shared memory (what the browser's
// processes hand one another: blobs, data pipes, the GPU's buffers).
function sharesKiB(pid) {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const field = (name) => Number(new RegExp(`\\n${name}:\\s+(\\d+)`).exec(rollup)?.[1] ?? 0);
    return { pss: field('Pss'), anon: field('Pss_Anon'), file: field('Pss_File'), shmem: field('Pss_Shmem') };
  } catch {
    return { pss: 0, anon: 0, file: 0, shmem: 0 };
  }
}
// `stage` is the program's peak since the current stage began, replays
// included; `programWindow` its peak in the page's own rounds alone. `window` is
// the proportional total while the page's own rounds run (the window as a
// user has it), apart from the replays of its commands, with its parts at the
// stage's peak of it in `windowAt`.
const peak = { program: 0, programWindow: 0, programWindowStage: 0, all: 0, stage: 0, allStage: 0, shared: 0, sharedStage: 0, sharedAt: null, window: 0, windowStage: 0, windowAt: null };
let inPageRound = false;
function sampleMemory(pid) {
  const program = residentKiB(pid);
  const all = descendants(pid).reduce((sum, p) => sum + residentKiB(p), 0);
  peak.program = Math.max(peak.program, program);
  peak.all = Math.max(peak.all, all);
  peak.stage = Math.max(peak.stage, program);
  peak.allStage = Math.max(peak.allStage, all);
  const processes = descendants(pid).map((p) => ({ pid: p, kind: p === pid ? 'program' : kindOf(p), ...sharesKiB(p) }));
  const shared = processes.reduce((sum, p) => sum + p.pss, 0);
  peak.shared = Math.max(peak.shared, shared);
  if (shared > peak.sharedStage) {
    // Where the stage's largest proportional total was held: each process, and the page's heap as last read.
    peak.sharedStage = shared;
    peak.sharedAt = { processes, page: pageHeap.last, at: Date.now() };
  }
  if (inPageRound) {
    peak.programWindow = Math.max(peak.programWindow, program);
    peak.programWindowStage = Math.max(peak.programWindowStage, program);
    peak.window = Math.max(peak.window, shared);
    if (shared > peak.windowStage) {
      peak.windowStage = shared;
      peak.windowAt = { processes, page: pageHeap.last, at: Date.now() };
    }
  }
}
/**
 * The stage's peak taken apart: each process by kind (the program, the
 * browser, each renderer, the GPU and utility processes) with its
 * proportional share and its anonymous, file-backed and shared-memory parts;
 * the page's heap as the browser last reported it at that moment (in use, of
 * the heap's reserved size; the embedder's heap (the DOM's objects); array
 * buffers' backing stores, outside the JavaScript heap).
 */
function printPeakParts(at, what) {
  if (!at) return;
  const byKind = new Map();
  for (const p of at.processes) {
    const kind = p.kind === 'renderer' ? `renderer ${p.pid}` : p.kind;
    const sum = byKind.get(kind) ?? { n: 0, pss: 0, anon: 0, file: 0, shmem: 0 };
    sum.n += 1;
    for (const k of ['pss', 'anon', 'file', 'shmem']) sum[k] += p[k];
    byKind.set(kind, sum);
  }
  const mib = (kib) => (kib / 1024).toFixed(0).padStart(6);
  console.log(`    at ${what} (MiB: Pss = anonymous + file + shared memory):`);
  for (const [kind, s] of [...byKind].sort((a, b) => b[1].pss - a[1].pss)) {
    if (s.pss < 10240) continue;
    console.log(`      ${`${kind}${s.n > 1 ? ` (${s.n})` : ''}`.padEnd(34)}${mib(s.pss)} = ${mib(s.anon)} + ${mib(s.file)} + ${mib(s.shmem)}`);
  }
  const small = [...byKind].filter(([, s]) => s.pss < 10240);
  if (small.length) console.log(`      ${`the rest (${small.reduce((n, [, s]) => n + s.n, 0)} processes)`.padEnd(34)}${mib(small.reduce((n, [, s]) => n + s.pss, 0))}`);
  const h = at.page;
  if (h) {
    const m = (bytes) => (bytes / 1048576).toFixed(0);
    // The page answers only between its tasks: a busy page's figures are older than the processes'.
    const age = ((at.at - h.readAt) / 1000).toFixed(1);
    console.log(`      the page, read ${age} s before: JavaScript heap ${m(h.usedSize)} in use of ${m(h.totalSize)}; embedder heap ${m(h.embedderHeapUsedSize ?? 0)}; array buffers' backing stores ${m(h.backingStorageSize ?? 0)}`);
  }
}
const gib = (kib) => (kib / 1048576).toFixed(2);
// The page's JavaScript heap in use (KiB), sampled through the browser's
// protocol beside the program's memory: its peak in all and in the stage.
const pageHeap = { peak: 0, stage: 0, session: null, last: null };
function sampleHeap() {
  pageHeap.session
    ?.send('Runtime.getHeapUsage')
    .then((usage) => {
      const { usedSize } = usage;
      pageHeap.last = { ...usage, readAt: Date.now() };
      pageHeap.peak = Math.max(pageHeap.peak, usedSize / 1024);
      pageHeap.stage = Math.max(pageHeap.stage, usedSize / 1024);
    })
    .catch(() => {});
}

// ---- Timing.

/**
 * Clicks the button named `name` (its whole text) once it is enabled, and gives the
 * time until an element matching `selector` shows text matching `pattern`
 * that it did not show before the click, and a frame drawn after it. The
 * window's error panel appearing instead fails with its text.
 */
function clickUntil(page, name, selector, pattern) {
  return page.evaluate(
    async ([label, sel, source, limit]) => {
      const re = new RegExp(source);
      const find = () => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === label && !b.disabled);
      const waitUntil = performance.now() + limit;
      while (!find() && performance.now() < waitUntil) await new Promise((r) => setTimeout(r, 20));
      const button = find();
      if (!button) throw new Error(`no enabled button "${label}" in:\n${document.body.innerText.slice(0, 4000)}`);
      const matching = () => [...document.querySelectorAll(sel)].filter((e) => re.test(e.textContent));
      const stale = new Set(matching());
      const errorsBefore = document.querySelector('.planner-errors')?.textContent ?? '';
      const done = new Promise((resolve, reject) => {
        const watch = new MutationObserver(() => {
          for (const e of stale) if (!e.isConnected || !re.test(e.textContent)) stale.delete(e);
          const errors = document.querySelector('.planner-errors')?.textContent ?? '';
          if (errors && errors !== errorsBefore) {
            watch.disconnect();
            reject(new Error(`"${label}": ${errors}`));
          } else if (matching().some((e) => !stale.has(e))) {
            watch.disconnect();
            resolve();
          }
        });
        watch.observe(document.body, { subtree: true, childList: true, characterData: true });
        setTimeout(() => {
          watch.disconnect();
          reject(new Error(`"${label}" showed no ${source} within ${limit} ms:\n${document.body.innerText.slice(0, 3000)}`));
        }, limit);
      });
      const start = performance.now();
      button.click();
      await done;
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      const ms = performance.now() - start;
      // When each command went out and how long the program took, from the click.
      const calls = performance
        .getEntriesByType('resource')
        .filter((e) => e.name.includes('/__ledvik/invoke') && e.startTime >= start)
        .map((e) => `+${(e.startTime - start).toFixed(0)} for ${(e.responseEnd - e.startTime).toFixed(0)} (${(e.encodedBodySize / 1048576).toFixed(1)} MiB)`);
      performance.clearResourceTimings();
      return { ms, calls };
    },
    [name, selector, pattern.source, stepLimitMs],
  ).then(({ ms, calls }) => {
    if (process.env.BENCH_CALLS) console.log(`    "${name}" ${ms.toFixed(0)} ms; the page's commands (ms from the click, for how long, the answer's size): ${calls.join(', ')}`);
    return ms;
  });
}

/**
 * Where the page passed on what an earlier command of the stage answered (a
 * whole answer, or an object within it such as its project, its engagement
 * or the engagement's ledger, as an argument), the replay passes on its own
 * answer there: the program accepts some answers once only (a
 * reconciliation, a section's cut of the ledger), and an answer names what
 * the replay made, not what the page made (the ledger it imported).
 */
const digest = (value) => createHash('sha256').update(JSON.stringify(value) ?? '').digest('hex');

/** The digest of an answer and of every object in it two members deep, each with its path. */
function answerDigests(value, path = [], out = []) {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return out;
  out.push([digest(value), path]);
  if (path.length < 2) for (const [key, inner] of Object.entries(value)) answerDigests(inner, [...path, key], out);
  return out;
}

function linksOf(calls) {
  const answered = new Map();
  return calls.map((call, index) => {
    const links = [];
    for (const [key, value] of Object.entries(call.args ?? {})) {
      if (value === null || typeof value !== 'object') continue;
      const from = answered.get(digest(value));
      if (from) links.push({ key, ...from });
    }
    for (const [hash, path] of call.ok ? (call.kept ?? []) : []) answered.set(hash, { from: index, path });
    return { name: call.name, args: call.args, body: call.body ?? null, raw: call.raw ?? null, built: call.built ?? null, links };
  });
}

/**
 * Replays commands through the page's bridge one after another, in the page;
 * gives the time spent in the calls. Each must succeed. Of a call the page
 * sent before the round began (at `roundStart`), only the share of its time
 * in the page that fell in the round is counted.
 */
async function replay(app, calls, roundStart) {
  const answer = await app.page.evaluate(async (list) => {
    const answers = [];
    const times = [];
    let total = 0;
    for (const [index, { name, args, body, raw, built, links }] of list.entries()) {
      const kept = window.__builtRequests ?? [];
      let given;
      if (raw !== null) given = window.__bytePayloads[raw];
      else if (built !== null) {
        given = await window.__builtArguments(kept[built].parts);
        kept[built].parts = null;
      } else given = body !== null ? JSON.parse(body).args : { ...args };
      for (const { key, from, path } of links) given[key] = path.reduce((value, member) => value[member], answers[from]);
      const before = kept.length;
      const start = performance.now();
      try {
        answers.push(await window.__LEDVIK__.invoke(name, given));
      } catch (error) {
        return { ok: false, error: `call ${index + 1}, ${name}: ${typeof error === 'string' ? error : JSON.stringify(error)}` };
      }
      times.push(performance.now() - start);
      // The replay's own requests are not replayed again.
      for (let i = before; i < kept.length; i += 1) kept[i].parts = null;
      total += times.at(-1);
    }
    return { ok: true, total, times, linked: list.reduce((n, c) => n + c.links.length, 0) };
  }, linksOf(calls));
  if (!answer.ok) throw new Error(`replayed ${calls.map((c) => c.name).join(', ')}; ${answer.error}`);
  const shares = calls.map((c) => inRound(c, roundStart));
  if (process.env.BENCH_CALLS) {
    const first = calls.find((c) => c.beforeRound === undefined)?.sentAt ?? calls[0]?.sentAt ?? 0;
    for (const [i, c] of calls.entries()) {
      const counted = shares[i] < 1 ? ` (${(shares[i] * 100).toFixed(0)}% of it in the round: ${(answer.times[i] * shares[i]).toFixed(0)} ms counted)` : '';
      console.log(`    ${c.name.padEnd(40)} page: sent ${c.sentAt < first ? '' : '+'}${(c.sentAt - first).toFixed(0)} ms, answer read after ${(c.answeredAt - c.sentAt).toFixed(0)} ms; replay ${answer.times[i].toFixed(0)} ms${counted}`);
    }
  }
  return answer.times.reduce((sum, ms, i) => sum + ms * shares[i], 0);
}

/** The share of a call's time in the page that fell after `roundStart`: 1 for a call sent in the round. */
function inRound(call, roundStart) {
  if (call.beforeRound === undefined) return 1;
  const took = call.answeredAt - call.sentAt;
  return took > 0 ? Math.min(1, Math.max(0, (call.answeredAt - roundStart) / took)) : 0;
}

/** The page's functions that took the most time themselves in a CPU profile. */
function printProfile(profile) {
  const self = new Map();
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  profile.samples.forEach((id, i) => {
    const { functionName, url, lineNumber, columnNumber } = byId.get(id).callFrame;
    const key = `${functionName || '(anonymous)'} ${url.split('/').pop()}:${lineNumber + 1}:${columnNumber + 1}`;
    self.set(key, (self.get(key) ?? 0) + (profile.timeDeltas[i] ?? 0) / 1000);
  });
  const top = [...self].sort((a, b) => b[1] - a[1]).slice(0, 25);
  for (const [key, ms] of top) console.log(`      ${ms.toFixed(0).padStart(7)} ms  ${key}`);
}

/** Where the live objects of a sampled heap profile were allocated: by function, and by the three frames above each sample. */
function printHeapProfile(profile) {
  const own = new Map();
  const stacks = new Map();
  const frame = (n) => `${n.callFrame.functionName || '(anonymous)'} ${n.callFrame.url.split('/').pop()}:${n.callFrame.lineNumber + 1}:${n.callFrame.columnNumber + 1}`;
  let total = 0;
  const walk = (node, path) => {
    const here = [...path, frame(node)];
    if (node.selfSize > 0) {
      total += node.selfSize;
      own.set(here.at(-1), (own.get(here.at(-1)) ?? 0) + node.selfSize);
      const key = here.slice(-4).join(' < ');
      stacks.set(key, (stacks.get(key) ?? 0) + node.selfSize);
    }
    for (const child of node.children) walk(child, here);
  };
  walk(profile.head, []);
  const mib = (v) => (v / 1048576).toFixed(1).padStart(8);
  console.log(`      live, sampled: ${mib(total)} MiB`);
  for (const [key, size] of [...own].sort((a, b) => b[1] - a[1]).slice(0, 15)) console.log(`      ${mib(size)} MiB  ${key}`);
  for (const [key, size] of [...stacks].sort((a, b) => b[1] - a[1]).slice(0, 15)) console.log(`      ${mib(size)} MiB  ${key}`);
}

/** BENCH_TRACE: the timeline categories recorded. */
const traceCategories = [
  'devtools.timeline',
  'disabled-by-default-devtools.timeline',
  'disabled-by-default-devtools.timeline.frame',
  'toplevel',
  'v8',
  'v8.execute',
  'blink.user_timing',
  'disabled-by-default-v8.gc',
  // BENCH_TRACE_INVALIDATIONS=1: also what marked each element for style and layout again.
  ...(process.env.BENCH_TRACE_INVALIDATIONS ? ['disabled-by-default-devtools.timeline.invalidationTracking'] : []),
];

/** Starts a timeline trace through the session; gives a function that ends it and gives its events. */
async function startTrace(cdp) {
  const events = [];
  const collect = (data) => events.push(...data.value);
  cdp.on('Tracing.dataCollected', collect);
  await cdp.send('Tracing.start', { traceConfig: { includedCategories: traceCategories, recordMode: 'recordAsMuchAsPossible' }, transferMode: 'ReportEvents' });
  return async () => {
    const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
    await cdp.send('Tracing.end');
    await complete;
    cdp.off('Tracing.dataCollected', collect);
    return events;
  };
}

/**
 * The renderer main threads of a trace: each event name's total time (nested
 * events count in their parents too) and count, and the span from its first
 * task to its last with the share spent in tasks.
 */
function printTrace(events) {
  const mains = new Set(events.filter((e) => e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain').map((e) => `${e.pid}:${e.tid}`));
  const open = new Map();
  const spans = [];
  for (const e of events) {
    const key = `${e.pid}:${e.tid}`;
    if (!mains.has(key)) continue;
    if (e.ph === 'X') spans.push({ name: e.name, ts: e.ts, dur: e.dur ?? 0, key, args: e.args });
    else if (e.ph === 'B') open.set(`${key}:${e.name}`, [...(open.get(`${key}:${e.name}`) ?? []), e]);
    else if (e.ph === 'E') {
      const started = open.get(`${key}:${e.name}`)?.pop();
      if (started) spans.push({ name: e.name, ts: started.ts, dur: e.ts - started.ts, key, args: started.args });
    }
  }
  const busiest = [...mains].map((key) => [key, spans.filter((s) => s.key === key).reduce((t, s) => t + (s.name === 'RunTask' ? s.dur : 0), 0)]).sort((a, b) => b[1] - a[1])[0];
  if (!busiest) return console.log('      no renderer main thread in the trace');
  const mine = spans.filter((s) => s.key === busiest[0]);
  const tasks = mine.filter((s) => s.name === 'RunTask').sort((a, b) => a.ts - b.ts);
  const first = tasks[0]?.ts ?? 0;
  const last = tasks.length ? Math.max(...tasks.map((t) => t.ts + t.dur)) : 0;
  console.log(`      main thread: ${tasks.length} tasks over ${((last - first) / 1000).toFixed(1)} ms, ${(busiest[1] / 1000).toFixed(1)} ms in them`);
  const byName = new Map();
  for (const s of mine) {
    const name = s.name === 'EventDispatch' || s.name === 'TimerFire' || s.name === 'FunctionCall' ? `${s.name} ${s.args?.data?.type ?? s.args?.data?.functionName ?? ''}`.trim() : s.name;
    const [ms, n] = byName.get(name) ?? [0, 0];
    byName.set(name, [ms + s.dur / 1000, n + 1]);
  }
  for (const [name, [ms, n]] of [...byName].sort((a, b) => b[1][0] - a[1][0]).slice(0, 30)) console.log(`      ${ms.toFixed(1).padStart(8)} ms ${String(n).padStart(5)}x  ${name}`);
  // The longest tasks, in order, with what ran in them.
  const longest = [...tasks].sort((a, b) => b.dur - a.dur).slice(0, 8).sort((a, b) => a.ts - b.ts);
  for (const t of longest) {
    const inner = mine.filter((s) => s !== t && s.name !== 'RunTask' && s.ts >= t.ts && s.ts + s.dur <= t.ts + t.dur && s.dur >= 500);
    const parts = inner.slice(0, 8).map((s) => `${s.name} ${(s.dur / 1000).toFixed(1)}`).join(', ');
    console.log(`      task at +${((t.ts - first) / 1000).toFixed(1)} ms for ${(t.dur / 1000).toFixed(1)} ms: ${parts}`);
  }
}

let heapSampling = false;
// BENCH_HEAP_ALL=1: the sampling keeps what the collector has freed as well,
// and starts afresh as the section is opened again after the finalisation's
// replay; where everything the page allocated to show the export stage came
// from (its garbage with what it keeps) is printed once the stage shows.
const heapAll = process.env.BENCH_HEAP_ALL === '1';
const heapSamplingOptions = { samplingInterval: 16384, ...(heapAll ? { includeObjectsCollectedByMajorGC: true, includeObjectsCollectedByMinorGC: true } : {}) };
const table = [];
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

/**
 * One stage: `pageRound()` gives the page's time; the commands it sent (as `watched` saw them) are
 * replayed right after it. `times` rounds of each, alternating; `prepare(r)`
 * runs untimed before each page round, `beforeReplay(calls, dialogs)` (the
 * number of file dialogs the page round opened) before each
 * replay and `afterReplay()` after it, untimed, where the window must take
 * up what the replay saved in its place.
 */
async function stage(app, watched, label, opts) {
  const sent = watched.calls;
  const { times = rounds, prepare = async () => {}, pageRound, beforeReplay = async () => {}, afterReplay = async () => {} } = opts;
  const page = [];
  const bridge = [];
  let names = [];
  stageRunning = label;
  peak.stage = residentKiB(app.pid);
  peak.programWindowStage = peak.stage;
  peak.allStage = 0;
  peak.sharedStage = 0;
  peak.sharedAt = null;
  peak.windowStage = 0;
  peak.windowAt = null;
  pageHeap.stage = 0;
  for (let r = 0; r < times; r += 1) {
    await prepare(r);
    const profiling = (process.env.BENCH_PROFILE ?? '').split(',').includes(label);
    if (profiling) {
      await watched.cdp.send('Profiler.enable');
      await watched.cdp.send('Profiler.start');
    }
    const tracing = (process.env.BENCH_TRACE ?? '').split(',').includes(label);
    const endTrace = tracing ? await startTrace(watched.cdp) : null;
    const sampling = (process.env.BENCH_HEAP ?? '').split(',').includes(label);
    if (sampling && !heapSampling) {
      // Kept on from the first such stage: what a later one holds may have come before it.
      heapSampling = true;
      await watched.cdp.send('HeapProfiler.enable');
      await watched.cdp.send('HeapProfiler.startSampling', heapSamplingOptions);
    }
    // What earlier rounds sent is not needed again, but a command still
    // unanswered as the round starts (one the page sent while it opened, say)
    // is work the round may wait on: it is replayed with the round's own, and
    // counts in the bridge's time for the share of it that fell in the round.
    const roundStart = performance.now();
    // (A call an earlier wait gave up on and printed is not the round's.)
    const inFlight = sent.filter((c) => c.answeredAt === null && !c.late && !background.has(c.name));
    for (const c of inFlight) c.beforeRound = roundStart - c.sentAt;
    sent.length = 0;
    sent.push(...inFlight);
    const from = 0;
    const asked = app.dialogRequests().length;
    if (process.env.BENCH_PEAK) {
      // What the page holds as the round begins, garbage not yet collected included.
      const usage = await watched.cdp.send('Runtime.getHeapUsage');
      console.log(`    as ${label}, round ${r + 1} began: heap in use ${(usage.usedSize / 1048576).toFixed(0)} MiB, array buffers ${((usage.backingStorageSize ?? 0) / 1048576).toFixed(0)} MiB`);
    }
    inPageRound = true;
    page.push(await pageRound(r));
    if (endTrace) {
      const events = await endTrace();
      printTrace(events);
      if (process.env.BENCH_TRACE_OUT) writeFileSync(join(process.env.BENCH_TRACE_OUT, `${label.replaceAll(' ', '-')}-${r + 1}.trace.json`), JSON.stringify({ traceEvents: events }));
    }
    if (profiling) {
      const { profile } = await watched.cdp.send('Profiler.stop');
      printProfile(profile);
      if (process.env.BENCH_PROFILE_OUT) writeFileSync(join(process.env.BENCH_PROFILE_OUT, `${label.replaceAll(' ', '-')}-${r + 1}.cpuprofile`), JSON.stringify(profile));
    }
    if (sampling) {
      await watched.cdp.send('HeapProfiler.collectGarbage');
      printHeapProfile((await watched.cdp.send('HeapProfiler.getSamplingProfile')).profile);
    }
    if (!(await watched.settled(`${label}, round ${r + 1}`))) throw new Error(`${label}: a command of the round was not answered`);
    sampleMemory(app.pid);
    inPageRound = false;
    const dialogs = app.dialogRequests().length - asked;
    // A request that named a project the program no longer held is sent again with it: the first is left out.
    const calls = sent.slice(from).filter((c) => !background.has(c.name) && !(c.ok === false && c.kept?.code === 'AUDIT_PROJECT_NOT_HELD'));
    names = calls.map((c) => (c.beforeRound === undefined ? c.name : `${c.name} (sent ${c.beforeRound.toFixed(0)} ms before the round)`));
    await beforeReplay(calls, dialogs);
    const failed = calls.find((c) => c.ok === false);
    if (failed) throw new Error(`${label}: the page's ${failed.name} failed: ${JSON.stringify(failed.kept)}`);
    bridge.push(await replay(app, calls, roundStart));
    await afterReplay();
    // The payloads kept for this round's replay are not needed again: let
    // them go, so that the browser's memory is the window's own, not the
    // bench's copies of every request so far (their places stay counted).
    await app.page.evaluate(() => {
      window.__bytePayloads?.fill(null);
      window.__builtRequests?.fill(null);
    });
    sampleMemory(app.pid);
  }
  table.push({ label, page, bridge, names, peak: peak.stage });
  console.log(`  ${label} (program now ${gib(residentKiB(app.pid))} GiB, peak in the stage ${gib(peak.stage)} GiB, in the page's own rounds ${gib(peak.programWindowStage)} GiB; with its browser ${gib(peak.allStage)} GiB, proportional ${gib(peak.sharedStage)} GiB, the page's heap at most ${gib(pageHeap.stage)} GiB): page ${page.map((v) => v.toFixed(0)).join(', ')} ms; bridge ${bridge.map((v) => v.toFixed(0)).join(', ')} ms; ${names.join(', ')}`);
  printPeakParts(peak.windowAt, `the page rounds' proportional peak, ${gib(peak.windowStage)} GiB`);
  if (peak.sharedStage > peak.windowStage) printPeakParts(peak.sharedAt, `the stage's proportional peak, in a replay`);
  if (process.env.BENCH_COLLECT) await printCollected(app, watched.cdp);
}

/**
 * BENCH_COLLECT=1: what of the stage's memory was garbage not yet collected,
 * after its rounds: the page's heap and array buffers and its renderer's share
 * before and after a full collection (which changes what later stages find:
 * for taking the memory apart, not for their figures).
 */
async function printCollected(app, cdp) {
  const ofKind = (kind) => () =>
    descendants(app.pid)
      .filter((p) => kindOf(p) === kind)
      .reduce((n, p) => n + sharesKiB(p).pss, 0);
  // The browser process holds the bytes of the page's Blobs until the page's collector lets them go.
  const [renderers, browser] = [ofKind('renderer'), ofKind('browser')];
  const m = (bytes) => (bytes / 1048576).toFixed(0);
  const before = await cdp.send('Runtime.getHeapUsage');
  const was = renderers();
  const browserWas = browser();
  await cdp.send('HeapProfiler.collectGarbage');
  await new Promise((r) => setTimeout(r, 500));
  const after = await cdp.send('Runtime.getHeapUsage');
  console.log(
    `    collected after the stage: heap in use ${m(before.usedSize)} -> ${m(after.usedSize)} MiB, array buffers ${m(before.backingStorageSize ?? 0)} -> ${m(after.backingStorageSize ?? 0)} MiB, renderers ${(was / 1024).toFixed(0)} -> ${(renderers() / 1024).toFixed(0)} MiB, browser ${(browserWas / 1024).toFixed(0)} -> ${(browser() / 1024).toFixed(0)} MiB`,
  );
}

/** BENCH_PEAK: the page's heap and array buffers as `command` goes out, and after a full collection. */
async function printAtPeak(cdp, command) {
  const m = (bytes) => (bytes / 1048576).toFixed(0);
  const was = await cdp.send('Runtime.getHeapUsage');
  const before = heapSampling ? (await cdp.send('HeapProfiler.getSamplingProfile')).profile : null;
  await cdp.send('HeapProfiler.collectGarbage');
  const is = await cdp.send('Runtime.getHeapUsage');
  console.log(
    `    as the page sent ${command}: heap in use ${m(was.usedSize)} -> ${m(is.usedSize)} MiB after a collection, array buffers ${m(was.backingStorageSize ?? 0)} -> ${m(is.backingStorageSize ?? 0)} MiB, embedder heap ${m(was.embedderHeapUsedSize ?? 0)} -> ${m(is.embedderHeapUsedSize ?? 0)} MiB`,
  );
  if (!before) return;
  console.log('      before the collection:');
  printHeapProfile(before);
  console.log('      after it:');
  printHeapProfile((await cdp.send('HeapProfiler.getSamplingProfile')).profile);
}

const app = await startProgram({
  program: 'ledvik_sample_planner',
  isolation: iso,
  env: { LEDVIK_PAPERS_ROOT: papers, LEDVIK_ENGAGEMENT_CLIENT: client, LEDVIK_ENGAGEMENT_YEAR_END: yearEnd },
  dialogAnswers: [],
});
const memoryTimer = setInterval(() => {
  sampleMemory(app.pid);
  sampleHeap();
}, 200);
let stageRunning = 'starting';
// BENCH_WATCH=<seconds>: the memory figures printed that often while a stage runs.
const watchEvery = Number(process.env.BENCH_WATCH ?? 0) * 1000;
let lastWatch = 0;
const watchTimer = setInterval(() => {
  if (!watchEvery || Date.now() - lastWatch < watchEvery) return;
  lastWatch = Date.now();
  const processes = descendants(app.pid).slice(1);
  const browser = processes.map(residentKiB);
  // The browser's processes from 0.1 GiB up, by kind (the browser itself, renderer, gpu-process, utility).
  const large = processes
    .map((p, i) => [kindOf(p), browser[i]])
    .filter(([, kib]) => kib >= 104858)
    .map(([kind, kib]) => `${kind} ${gib(kib)}`)
    .join(', ');
  pageHeap.session
    ?.send('Runtime.getHeapUsage')
    .then(({ usedSize, totalSize }) =>
      console.log(
        `    [${stageRunning}] program ${gib(residentKiB(app.pid))} GiB; largest browser process ${gib(Math.max(0, ...browser))} GiB (${large}); page heap ${gib(usedSize / 1024)} of ${gib(totalSize / 1024)} GiB`,
      ),
    )
    .catch(() => {});
}, 250);
app.page.on('crash', () => console.log(`the page crashed during "${stageRunning}" (in that stage its heap reached ${gib(pageHeap.stage)} GiB, the program ${gib(peak.stage)} GiB, with its browser ${gib(peak.allStage)} GiB)`));
try {
  const { page } = app;
  page.setDefaultTimeout(stepLimitMs);
  await page.setViewportSize({ width: 1180, height: 760 });
  // The window opened the client already while attaching: start over from the paper and the interchange.
  await page.getByRole('status').filter({ hasText: /Opened this client|automatically imported/ }).first().waitFor();
  unimported = readFileSync(`${enginePath}.bak`);
  assert.ok(!('ledger' in JSON.parse(unimported)) || JSON.parse(unimported).ledger === null, 'the first backup holds the engagement without its ledger');
  const watched = watchCommandsAndAnswers(page, (value) => answerDigests(value));
  await keepBytePayloads(page);

  // Every page from here on notes when the import's result is shown and the delay of every key press.
  await page.addInitScript(() => {
    window.__bench = { shown: null, delays: [], exportHeading: null, exportSides: null };
    const card = /^cleaned-gl\.interchange\.json — [\d,]+ rows · 2 accounts/;
    const sides = /^\d+ of \d+ selected items match\.$/;
    // When the export stage's heading and then its sides first stand in the
    // page, each with a frame drawn after it (ms from the page's start): the
    // test driver's own polling finds them only at its next try.
    const stamp = (name) => {
      window.__bench[name] = -1;
      requestAnimationFrame(() => setTimeout(() => (window.__bench[name] = performance.now()), 0));
    };
    const watch = new MutationObserver(() => {
      if (window.__bench.exportHeading === null && [...document.querySelectorAll('h1, h2, h3')].some((e) => e.textContent === 'Export the finalised testing workbook')) stamp('exportHeading');
      if (window.__bench.exportSides === null && [...document.querySelectorAll('[role="status"]')].some((e) => sides.test(e.textContent))) stamp('exportSides');
      const status = [...document.querySelectorAll('[role="status"]')].some((e) => e.textContent.includes('automatically imported'));
      const ledger = [...document.querySelectorAll('[aria-label="Imported ledger"] *')].some((e) => card.test(e.textContent));
      if (status && ledger && window.__bench.shown === null) {
        window.__bench.shown = -1;
        requestAnimationFrame(() => setTimeout(() => (window.__bench.shown = performance.now()), 0));
      }
    });
    document.addEventListener('DOMContentLoaded', () => watch.observe(document.body, { subtree: true, childList: true, characterData: true }));
    window.addEventListener(
      'keydown',
      (event) => {
        const handled = performance.now() - event.timeStamp;
        requestAnimationFrame(() => window.__bench.delays.push([handled, performance.now() - event.timeStamp]));
      },
      true,
    );
  });
  const cdp = await page.context().newCDPSession(page);
  watched.cdp = cdp;
  pageHeap.session = cdp;
  const peakCommands = new Set((process.env.BENCH_PEAK ?? '').split(',').filter(Boolean));
  if (peakCommands.size) {
    page.on('request', async (request) => {
      if (!inPageRound || request.method() !== 'POST' || new URL(request.url()).pathname !== '/__ledvik/invoke') return;
      const named = request.headers()['x-ledvik-command'];
      // A request the bridge built as a Blob is named by the page's note of it.
      const name = named ? decodeURIComponent(named) : request.postData() === null ? await page.evaluate(() => window.__builtRequests.at(-1)?.name) : null;
      if (peakCommands.has(name)) await printAtPeak(cdp, name);
    });
  }
  const limit = await page.evaluate(() => performance.memory?.jsHeapSizeLimit ?? 0);
  console.log(`the page's heap limit: ${gib(limit / 1024)} GiB`);
  const delays = [];
  // The reload's export stage as the page drew it: heading and sides, ms from the page's start.
  const reloadToSides = [];


  /** The window opened afresh on the client, its Revenue section and a stage. */
  let reloadedAt = 0;
  let reloadProfiled = false;
  const reopenSection = async (label) => {
    if (heapAll && heapSampling) {
      await watched.cdp.send('HeapProfiler.stopSampling');
      await watched.cdp.send('HeapProfiler.startSampling', heapSamplingOptions);
    }
    reloadedAt = performance.now();
    // BENCH_PROFILE_RELOAD=1: the page's functions that took the most time from the reload after the
    // finalisation's replay until the export stage shows its sides.
    if (process.env.BENCH_PROFILE_RELOAD && label === null) {
      await watched.cdp.send('Profiler.enable');
      await watched.cdp.send('Profiler.start');
      reloadProfiled = true;
    }
    await page.reload();
    await page.getByRole('status').filter({ hasText: 'The saved Ledger Tidy interchange is already linked to this engagement.' }).waitFor();
    await page.getByRole('button', { name: 'Open Revenue', exact: true }).click();
    await page.getByRole('navigation', { name: 'Sample Planner stages' }).waitFor();
    if (label) await chooseStage(page, label);
  };

  console.log(`Chromium, ${postings.toLocaleString('en')} postings, ${rounds} rounds (ms):`);

  // 1. Opening the client: the interchange imported by itself.
  let pressing = null;
  const openPage = async () => {
    resetClient();
    pressing = setInterval(() => {
      const key = { key: 'Shift', code: 'ShiftLeft', windowsVirtualKeyCode: 16 };
      cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...key }).catch(() => {});
      cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key }).catch(() => {});
    }, 100);
    await page.reload();
    await page.waitForFunction(() => window.__bench?.shown > 0, null, { polling: 100 });
    clearInterval(pressing);
    const { shown, delays: seen } = await page.evaluate(() => window.__bench);
    delays.push(...seen);
    if (process.env.BENCH_CALLS) {
      const entries = await page.evaluate(() =>
        performance
          .getEntriesByType('resource')
          .filter((e) => e.name.includes('/__ledvik/invoke'))
          .map((e) => [e.startTime, e.responseStart, e.responseEnd, e.encodedBodySize]),
      );
      const load = await page.evaluate(() => performance.getEntriesByType('navigation')[0]?.loadEventEnd);
      console.log(`    page loaded at ${load?.toFixed(0)} ms; its commands (start, first byte, end, bytes): ${entries.map((e) => e.map((v) => v.toFixed(0)).join('/')).join('; ')}; shown ${shown.toFixed(0)}`);
    }
    return shown;
  };
  await stage(app, watched, 'open: automatic import', { pageRound: openPage, beforeReplay: async () => resetClient() });
  // The replay's engagement file stands now; open the client once more so the window holds the file on disk.
  resetClient();
  await page.reload();
  await page.waitForFunction(() => window.__bench?.shown > 0, null, { polling: 100 });

  // BENCH_ONLY_OPEN=1: the opening alone (its input delay on a ledger whose later stages would not fit in memory).
  if (!process.env.BENCH_ONLY_OPEN) {
    // 2. A section added on the engagement view, under another name each round.
    const names = ['Revenue', 'Deposits', 'Other income', 'Grants', 'Interest'];
    await stage(app, watched, 'section add', {
      prepare: async (r) => {
        await page.getByLabel('New account name').fill(names[r]);
        await page.getByLabel('Audit objective').fill(`Occurrence of ${names[r].toLowerCase()}`);
      },
      pageRound: (r) => clickUntil(page, 'Add account', '[role="status"]', new RegExp(`^${names[r]} added\\.`)),
    });

    // 3. The Revenue section scoped and saved.
    await scopeSectionOnScreen(page, 'Revenue', 'revenue', ['4000']);
    await stage(app, watched, 'section save', {
      pageRound: () => clickUntil(page, 'Save judgement and details', '[role="status"]', /Ledvik records the GL-to-TB population completeness conclusion separately/),
    });

    // 4. The trial balance chosen through the dialog and reconciled.
    await chooseStage(page, 'Populations & preview');
    // Once: a second round starts from the first's reconciliation, which the replay's own then replaced.
    await stage(app, watched, 'trial-balance reconcile', {
      times: 1,
      prepare: async () => answerDialogs(app, tb),
      pageRound: () => clickUntil(page, 'Choose trial balance', '[role="status"]', /^The population reconciles to .*every account agrees\./),
      beforeReplay: async (calls, dialogs) => answerDialogs(app, ...Array(dialogs).fill(tb)),
      // The replay's reconciliation is the section's latest: the window opens the section again from the file.
      afterReplay: () => reopenSection('Populations & preview'),
    });

    // 5. Monetary-unit sampling with a generated seed, saved as the draft method.
    await stage(app, watched, 'method save', {
      prepare: async () => {
        await chooseStage(page, 'Method & rules');
        if (fixedSeed) {
          await page.getByLabel('Seed', { exact: true }).fill(fixedSeed);
        } else {
          await page.getByRole('button', { name: 'Generate secure seed' }).click();
          await page.getByText('A secure seed was generated.', { exact: false }).waitFor();
        }
      },
      pageRound: () => clickUntil(page, 'Save method and continue', 'main > .planner-notice', /Draft method saved\./),
    });

    // 6. Both sides built.
    await stage(app, watched, 'build both sides', {
      prepare: async () => chooseStage(page, 'Populations & preview'),
      pageRound: async () => {
        const label = (await page.getByRole('button', { name: 'Rebuild both sides' }).count()) > 0 ? 'Rebuild both sides' : 'Build both sides';
        return clickUntil(page, label, 'body *', /^Both sides computed/);
      },
    });

    // 7. Finalised once, as REV-1.
    await stage(app, watched, 'finalise', {
      times: 1,
      prepare: async () => {
        await page.getByRole('navigation', { name: 'Sample Planner stages' }).getByRole('button', { name: /Finalised run/ }).click();
        const form = page.getByRole('form', { name: 'Finalise both sides' });
        await form.getByLabel('New run ID').fill('REV-1');
        await form.getByLabel('Finalised by').fill(preparer);
      },
      pageRound: () => clickUntil(page, 'Finalise both sides', '[role="status"]', /Both sides finalised as immutable evidence\./),
      // The replay's run is the one on file now: the window opens the section again from the file.
      afterReplay: () => reopenSection(null),
    });

    // 8. Saved to the Ledvik folder: the receipt shown, then closed.
    await chooseStage(page, 'Export');
    await page.getByRole('heading', { name: 'Export the finalised testing workbook' }).waitFor();
    // The section was opened afresh after the finalisation's replay, so the
    // page asks again for the run's evidence, which a window that finalised
    // holds already: the save is timed once it has come (how long that took is
    // printed) and the stage shows its sides.
    const shownFrom = performance.now();
    await page.getByRole('status').filter({ hasText: /^\d+ of \d+ selected items match\.$/ }).waitFor({ timeout: 600000 });
    await watched.settled("the reopened section's evidence");
    console.log(`  the reopened section's evidence came, and the export stage showed its sides, ${(performance.now() - shownFrom).toFixed(0)} ms after its heading`);
    {
      // Where that wait went: each command the reloaded page sent (its start, first byte and last byte, ms
      // from the page's start) and when the heading and the sides showed.
      const entries = await page.evaluate(() =>
        performance
          .getEntriesByType('resource')
          .filter((e) => e.name.includes('/__ledvik/invoke'))
          .map((e) => [e.startTime, e.responseStart, e.responseEnd, e.encodedBodySize]),
      );
      const now = await page.evaluate(() => performance.now());
      const headingAt = now - (performance.now() - shownFrom);
      console.log(`    its commands since the reload (start/first byte/end ms, bytes): ${entries.map((e) => e.map((v) => v.toFixed(0)).join('/')).join('; ')}; the heading at about ${headingAt.toFixed(0)}, the sides at ${now.toFixed(0)}`);
      // The same commands by name, as the benchmark saw them go and come back (ms from the reload).
      const since = watched.calls.filter((c) => c.sentAt >= reloadedAt && !background.has(c.name));
      console.log(`    by name (sent/answered ms after the reload): ${since.map((c) => `${c.name} ${(c.sentAt - reloadedAt).toFixed(0)}/${c.answeredAt === null ? '-' : (c.answeredAt - reloadedAt).toFixed(0)}`).join('; ')}; the sides at ${(performance.now() - reloadedAt).toFixed(0)}`);
    }
    {
      // As the page itself saw them, a frame drawn after each.
      const { exportHeading, exportSides } = await page.evaluate(() => window.__bench);
      assert.ok(exportHeading > 0 && exportSides > 0, 'the page noted the export heading and its sides');
      reloadToSides.push({ heading: exportHeading, sides: exportSides });
      console.log(`  in the page: the export heading drawn ${exportHeading.toFixed(0)} ms after the page's start, its sides ${exportSides.toFixed(0)} ms, ${(exportSides - exportHeading).toFixed(0)} ms after the heading`);
    }
    if (reloadProfiled) {
      const { profile } = await watched.cdp.send('Profiler.stop');
      console.log('  the page from its reload to the export stage showing its sides:');
      printProfile(profile);
      if (process.env.BENCH_PROFILE_OUT) writeFileSync(join(process.env.BENCH_PROFILE_OUT, 'reload-to-export.cpuprofile'), JSON.stringify(profile));
    }
    if (heapAll && heapSampling) {
      console.log(`  what the page allocated from its reload to the export stage showing its sides, freed since or not (it sent ${watched.calls.filter((c) => c.sentAt >= reloadedAt).map((c) => c.name).join(', ')}):`);
      printHeapProfile((await watched.cdp.send('HeapProfiler.getSamplingProfile')).profile);
    }
    await stage(app, watched, 'save to Ledvik folder', {
      prepare: async () => {
        const receipt = page.getByRole('dialog', { name: 'Saved to the Ledvik ecosystem' });
        if ((await receipt.count()) > 0) {
          await page.keyboard.press('Escape');
          await receipt.waitFor({ state: 'detached' });
        }
      },
      pageRound: () => clickUntil(page, 'Save to Ledvik Folder', '[role="dialog"] *', /^Thank you\. Your sample is saved\.$/),
    });
    await page.keyboard.press('Escape');

    // 9. A new workbook and packet exported where the dialog says, a new file each round.
    let exports = 0;
    const nextExport = () => join(work, `Revenue paper ${(exports += 1)}.xlsx`);
    await stage(app, watched, 'export', {
      prepare: async () => answerDialogs(app, nextExport()),
      pageRound: () => clickUntil(page, 'Choose new export file', 'body *', new RegExp(`^Exported a new workbook to .*Revenue paper ${exports}\\.xlsx\\.`)),
      beforeReplay: async (calls, dialogs) => answerDialogs(app, ...Array.from({ length: dialogs }, nextExport)),
    });
    assert.ok(readdirSync(work).filter((n) => n.endsWith('.xlsx')).length >= rounds + 1, readdirSync(work).join(', '));
    // What one export sent: the workbook and its packet, as their bytes in the export's frame.
    const exported = readdirSync(work).filter((n) => n.startsWith('Revenue paper 1'));
    console.log(`  the first export wrote ${exported.map((n) => `${n} (${(statSync(join(work, n)).size / 1048576).toFixed(1)} MiB)`).join(', ')}`);
  }

  clearInterval(memoryTimer);
  sampleMemory(app.pid);
  if (keepInto) {
    rmSync(keepInto, { recursive: true, force: true });
    mkdirSync(keepInto, { recursive: true });
    // Moved where the keep is on the run's file system (a large run's outputs
    // take gigabytes), else copied: the run's folder goes at its end anyway.
    const keep = (from, to) => {
      try {
        renameSync(from, to);
      } catch {
        cpSync(from, to, { recursive: true });
      }
    };
    keep(folder, join(keepInto, 'client'));
    keep(work, join(keepInto, 'work'));
  }
  const ms = (v) => v.toFixed(0).padStart(8);
  console.log('');
  console.log(`${postings.toLocaleString('en')} postings; medians of ${rounds} (the finalisation once), ms:`);
  console.log(`  ${'stage'.padEnd(26)}${'page'.padStart(8)}${'bridge'.padStart(8)}  page/bridge  page-bridge  peak GiB`);
  for (const row of table) {
    const p = median(row.page);
    const b = median(row.bridge);
    console.log(`  ${row.label.padEnd(26)}${ms(p)}${ms(b)}  ${(p / b).toFixed(2).padStart(10)}x  ${ms(p - b)}  ${gib(row.peak).padStart(8)}`);
  }
  for (const { heading, sides } of reloadToSides) {
    console.log(`  reload to the export stage's sides, as the page drew them: ${sides.toFixed(0)} ms from the page's start, ${(sides - heading).toFixed(0)} ms after its heading`);
  }
  const handled = delays.map((d) => d[0]);
  const framed = delays.map((d) => d[1]);
  console.log(
    `  input delay during the import (${delays.length} key presses): to the handler median ${median(handled).toFixed(1)} ms, max ${Math.max(...handled).toFixed(1)} ms; to the next frame median ${median(framed).toFixed(1)} ms, max ${Math.max(...framed).toFixed(1)} ms`,
  );
  console.log(`  peak resident memory: the program ${(peak.program / 1048576).toFixed(2)} GiB (in the page's own rounds ${gib(peak.programWindow)} GiB); with its browser ${(peak.all / 1048576).toFixed(2)} GiB (their proportional shares ${gib(peak.shared)} GiB; in the page's own rounds ${gib(peak.window)} GiB); the page's heap ${gib(pageHeap.peak)} GiB`);
} catch (error) {
  // A program that ended says why on its standard error.
  const ended = await Promise.race([app.exited, new Promise((r) => setTimeout(() => r(null), 1000))]);
  if (ended !== null) console.log(`the program ended (${ended}); its last output:\n${app.stderr().slice(-3000)}`);
  throw error;
} finally {
  clearInterval(memoryTimer);
  clearInterval(watchTimer);
  await app.stop();
  iso.cleanup();
}
