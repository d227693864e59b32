// Benchmark (run by hand, not a test): 20 MB sent from the page to a native
// handler that decodes the bytes, once as a raw byte payload and once as a
// JSON list of numbers, in one run. Prints MB/s of both and their ratio.
//
//   LEDVIK_BIN=build/bin node tests/browser/bridge-bench.mjs [megabytes] [rounds]
//
// With "evidence", the planner's largest answers instead: a copy of a kept
// journey folder's client (planner-journey-bench.mjs with BENCH_KEEP) is
// opened by each named folder's planner in turn, twice, alternated; the page
// asks for each finalised run's evidence as it opens the section (Revenue, as
// the journey names it), and those
// very requests are sent again through the page's bridge `rounds` times.
// Per answer (medians): the invoke in the page; the first byte and the last
// byte of the answer, from the request; the answer's size; and a parse in
// the page of the same value's text, member by member (the text of the whole
// can be longer than a page's string). Each with the program's and the
// largest renderer's resident peak while it ran.
//
//   node tests/browser/bridge-bench.mjs evidence <kept folder> <rounds> <bin folder>...

import { cpSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { descendants, residentKiB } from './process-memory.mjs';

if (process.argv[2] === 'evidence') {
  await evidenceBench(process.argv[3], Number(process.argv[4] ?? 3), process.argv.slice(5));
  process.exit(0);
}

function isRenderer(pid) {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer');
  } catch {
    return false;
  }
}

async function evidenceBench(kept, rounds, bins) {
  if (!kept || bins.length === 0) throw new Error('evidence <kept folder> <rounds> <bin folder>...');
  const client = 'Acme Trading';
  const yearEnd = '2026-02-28';
  const iso = isolatedEnvironment({}, null);
  const folder = join(iso.root, 'papers', 'engagements', `Acme-Trading-${yearEnd}`);
  cpSync(join(kept, 'client'), folder, { recursive: true });
  const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
  const results = new Map(bins.map((bin) => [bin, []]));
  try {
    for (const pass of [0, 1]) {
      for (const bin of bins) {
        const sent = [];
        let app;
        app = await startProgram({
          program: 'ledvik_sample_planner',
          isolation: iso,
          programFolder: bin,
          env: { LEDVIK_PAPERS_ROOT: join(iso.root, 'papers'), LEDVIK_ENGAGEMENT_CLIENT: client, LEDVIK_ENGAGEMENT_YEAR_END: yearEnd },
          dialogAnswers: [],
        });
        try {
          const asked = new Set();
          let answered = 0;
          const watch = (request) => {
            if (request.method() !== 'POST' || request.headers()['x-ledvik-command']) return;
            const body = request.postData();
            if (!body?.startsWith('{"name":"audit_snapshot_evidence"')) return;
            sent.push(body);
            asked.add(request);
          };
          const done = (request) => {
            if (asked.has(request)) answered += 1;
          };
          app.page.on('request', watch);
          app.page.on('requestfinished', done);
          app.page.on('requestfailed', done);
          await app.page.getByRole('button', { name: 'Open Revenue', exact: true }).click({ timeout: 300000 });
          const until = Date.now() + 600000;
          // The page's own requests, both answered: the window is idle again.
          while ((sent.length < 2 || answered < sent.length) && Date.now() < until) await new Promise((r) => setTimeout(r, 200));
          if (sent.length < 2) throw new Error(`the page asked for ${sent.length} evidence answers on opening`);
          await new Promise((r) => setTimeout(r, 3000));
          app.page.off('request', watch);
          app.page.off('requestfinished', done);
          app.page.off('requestfailed', done);
          const cdp = await app.page.context().newCDPSession(app.page);
          for (let round = 0; round < rounds; round += 1) {
            for (const [index, body] of sent.entries()) {
              await cdp.send('HeapProfiler.collectGarbage');
              const peak = { program: 0, renderer: 0 };
              const timer = setInterval(() => {
                peak.program = Math.max(peak.program, residentKiB(app.pid));
                for (const p of descendants(app.pid).slice(1)) if (isRenderer(p)) peak.renderer = Math.max(peak.renderer, residentKiB(p));
              }, 50);
              const got = await app.page.evaluate(async (text) => {
                const { name, args } = JSON.parse(text);
                performance.clearResourceTimings();
                const start = performance.now();
                const value = await window.__LEDVIK__.invoke(name, args);
                const invoke = performance.now() - start;
                // The request's timing is recorded a moment after its body's end.
                await new Promise((r) => setTimeout(r, 100));
                const entry = performance
                  .getEntriesByType('resource')
                  .filter((e) => e.name.includes('/__ledvik/invoke') && e.startTime >= start)
                  .sort((a, b) => b.encodedBodySize - a.encodedBodySize)[0] ?? { startTime: 0, responseStart: NaN, responseEnd: NaN, encodedBodySize: NaN };
                let parse = 0;
                for (const member of Object.values(value)) {
                  let piece = JSON.stringify(member);
                  const began = performance.now();
                  JSON.parse(piece);
                  parse += performance.now() - began;
                  piece = null;
                }
                return {
                  invoke,
                  first: entry.responseStart - entry.startTime,
                  last: entry.responseEnd - entry.startTime,
                  mib: entry.encodedBodySize / 1048576,
                  parse,
                };
              }, body);
              clearInterval(timer);
              results.get(bin).push({ index, ...got, programMiB: peak.program / 1024, rendererMiB: peak.renderer / 1024 });
              console.log(`${bin} pass ${pass + 1} round ${round + 1} answer ${index + 1}: invoke ${got.invoke.toFixed(0)} ms, first byte ${got.first.toFixed(0)}, last byte ${got.last.toFixed(0)}, parse ${got.parse.toFixed(0)} (${got.mib.toFixed(0)} MiB); program ${(peak.program / 1024).toFixed(0)} MiB, renderer ${(peak.renderer / 1024).toFixed(0)} MiB`);
            }
          }
          await cdp.detach();
        } finally {
          await app.stop();
        }
      }
    }
    console.log(`medians over ${2 * rounds} rounds (ms; resident peaks MiB):`);
    for (const [bin, list] of results) {
      for (const index of [...new Set(list.map((r) => r.index))]) {
        const mine = list.filter((r) => r.index === index);
        const m = (key) => median(mine.map((r) => r[key])).toFixed(0);
        console.log(`  ${bin} answer ${index + 1} (${m('mib')} MiB): invoke ${m('invoke')}, first byte ${m('first')}, last byte ${m('last')}, page parse ${m('parse')}; peaks program ${m('programMiB')}, renderer ${m('rendererMiB')}`);
      }
    }
  } finally {
    rmSync(iso.root, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
}

const megabytes = Number(process.argv[2] ?? 20);
const rounds = Number(process.argv[3] ?? 3);
const app = await startProgram({ program: 'ledvik_bridge_probe' });
try {
  const results = await app.page.evaluate(
    async ([size, times]) => {
      const bytes = new Uint8Array(size);
      for (let i = 0; i < size; i += 65536) crypto.getRandomValues(bytes.subarray(i, Math.min(size, i + 65536)));
      const expectedSum = bytes.reduce((a, b) => a + b, 0);
      const best = { raw: Infinity, json: Infinity };
      for (let r = 0; r < times; r += 1) {
        let start = performance.now();
        const raw = await window.__LEDVIK__.invoke('probe_bytes', bytes);
        best.raw = Math.min(best.raw, performance.now() - start);
        if (raw.length !== size || raw.sum !== expectedSum) throw new Error('raw bytes arrived changed');
        start = performance.now();
        const json = await window.__LEDVIK__.invoke('probe_bytes', { bytes: Array.from(bytes) });
        best.json = Math.min(best.json, performance.now() - start);
        if (json.length !== size || json.sum !== expectedSum) throw new Error('JSON bytes arrived changed');
      }
      return best;
    },
    [megabytes * 1000 * 1000, rounds],
  );
  const mbps = (ms) => (megabytes / (ms / 1000)).toFixed(1);
  console.log(`${megabytes} MB, best of ${rounds}:`);
  console.log(`  raw bytes payload : ${results.raw.toFixed(0)} ms, ${mbps(results.raw)} MB/s`);
  console.log(`  JSON number list  : ${results.json.toFixed(0)} ms, ${mbps(results.json)} MB/s`);
  console.log(`  raw / JSON        : ${(results.json / results.raw).toFixed(1)}x`);
} finally {
  await app.stop();
}
