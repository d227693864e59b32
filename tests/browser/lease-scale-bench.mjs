// The lease program at its users' sizes, through its own commands from its
// page in the real window, the program and its browser sampled for their
// peaks (process-memory.mjs). A benchmark, not a test: run by hand after a
// build.
//
//   LEDVIK_BIN=$PWD/build/bin node tests/browser/lease-scale-bench.mjs [case ...]
//
// With LEDVIK_BEFORE_BIN naming the program folder of an earlier build, the
// per-lease case runs that program too, in the same run, after this one.
//
// - import-10mb: a 10 MB import workbook (twenty leases and a stored part no
//   reader opens) sent as a list of numbers inside the request, then raw
//   beside it, each in a fresh program.
// - saves: 150 leases saved one by one from the page, each save's round trip
//   (the bridge, the native save and the page's reading of the answer) at a
//   few points of the register's growth, beside the round trip of the whole
//   register view at the same point (what a save answered before it answered
//   only its lease's row), and the answer's size (with LEDVIK_BEFORE_BIN,
//   the earlier build too, in the same run).
// - import-2000: 2,000 take-on leases imported from the page, the workbook
//   raw; the peaks during the import, the memory once the window settled
//   after it, and beside it a fresh program started on the register the
//   import saved (its register listed from the page), settled likewise;
//   then in each program one new lease saved, its round trip and the
//   memory settled after it (with LEDVIK_BEFORE_BIN, the earlier build too, alternating; with
//   LEDVIK_BENCH_ROUNDS, that many rounds).
// - register-2000: 2,000 leases imported from the page, then the register,
//   the disclosure tab and back, and the Excel audit pack, each step's
//   program processor time, wall time, bytes answered to the page, longest
//   freeze of the window and the peaks (with LEDVIK_BEFORE_BIN, the earlier
//   build too, in the same run).
// - per-lease: 150 leases saved one by one; at lease 1, 25, 50, 100 and 150
//   the commands a user sends while working on that one lease, each timed
//   from the page with the size of its answer: a modification of lease N
//   (a floating rate change), its case file export, its Excel export, and
//   the archive-and-delete of a lease saved just before, beside the whole
//   register view's round trip at the same point.

import { copyFileSync, mkdirSync, readFileSync, renameSync, statSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { descendants, measured, proportionalKiB, residentKiB } from './process-memory.mjs';
import { workbook } from './stored-workbook.mjs';

const leaseInput = JSON.parse(readFileSync(new URL('./fixtures/lease-guide/ho-2026-01-input.json', import.meta.url), 'utf8'));
const headings = ['lease_number', 'provider', 'start_date', 'end_date', 'import_date', 'liability_at_import', 'roua_at_import', 'interest_rate'];

function importRows(count) {
  const rows = [headings];
  for (let r = 1; r <= count; r++) {
    const start = 2020 + (r % 5);
    rows.push([`LEASE-${r}`, 'Lessor Ltd', `${start}-01-01`, `${start + 6}-12-31`, '2026-06-30', (100000 + r * 37.5).toFixed(2), (90000 + r * 11.25).toFixed(2), String(7 + (r % 9) * 0.5)]);
  }
  return rows;
}

async function withProgram(run, programFolder = undefined) {
  const iso = isolatedEnvironment();
  const app = await startProgram({ program: 'ledvik_lease_schedules', isolation: iso, env: iso.env, dialogAnswers: [], programFolder });
  try {
    return await run(app);
  } finally {
    await app.stop();
    iso.cleanup();
  }
}

const activeCompany = async (app) => {
  const companies = await app.invoke('get_companies', {});
  if (!companies.ok) throw new Error(JSON.stringify(companies.error));
  return companies.value.activeCompanyId;
};

/**
 * Imports `file` from the page, its bytes raw beside the request or as a list
 * of numbers inside it. The page fetches the file from a route of its own, so
 * that the bytes reach it as bytes, as a file the user chose does.
 */
async function importFrom(app, file, activeCompanyId, raw) {
  await app.page.route('**/__bench/import.xlsx', (route) => route.fulfill({ status: 200, contentType: 'application/octet-stream', body: readFileSync(file) }));
  return app.page.evaluate(
    async ({ activeCompanyId, raw }) => {
      const content = new Uint8Array(await (await fetch('/__bench/import.xlsx')).arrayBuffer());
      const args = raw
        ? { request: { activeCompanyId }, 'request.xlsxContent': content, [Symbol.for('ledvik.bytesArgument')]: 'request.xlsxContent' }
        : { request: { activeCompanyId, xlsxContent: Array.from(content) } };
      const started = performance.now();
      try {
        const answer = await window.__LEDVIK__.invoke('import_leases', args);
        const ms = performance.now() - started;
        return { outcome: `imported ${answer.importedCount}, ${answer.portfolio.leases.length} leases in the answer`, pageMs: Math.round(ms) };
      } catch (error) {
        return { outcome: `refused: ${String(typeof error === 'string' ? error : JSON.stringify(error)).slice(0, 100)}` };
      }
    },
    { activeCompanyId, raw },
  );
}

// The program and its browser as they stand once the window has settled:
// the program's resident size and the browser's proportional set size summed
// over its processes (as measured() counts them), and the page's script heap
// in use after a collection.
async function settledMemory(app, settleMs = 3000) {
  await app.page.waitForTimeout(settleMs);
  const session = await app.page.context().newCDPSession(app.page);
  try {
    await session.send('HeapProfiler.collectGarbage');
    await session.send('Performance.enable');
    const { metrics } = await session.send('Performance.getMetrics');
    const heap = metrics.find((m) => m.name === 'JSHeapUsedSize')?.value ?? 0;
    const browserKiB = descendants(app.pid).slice(1).reduce((n, pid) => n + proportionalKiB(pid), 0);
    return { programMiB: Math.round(residentKiB(app.pid) / 1024), browserMiB: Math.round(browserKiB / 1024), heapMiB: Math.round(heap / 2 ** 20) };
  } finally {
    await session.detach();
  }
}

// One new lease saved from the page: its round trip, then the memory once
// the window settled after it.
async function savedFromPage(app, company, leaseNumber) {
  const input = { ...leaseInput, contract: { ...leaseInput.contract, leaseNumber } };
  const { ms } = await timedFromPage(app, 'save_lease', { request: { id: null, activeCompanyId: company, input, followEntityPrime: false, primeSpreadPercent: null } });
  return { ms: Math.round(ms), ...(await settledMemory(app)) };
}

// 2,000 leases imported from the page of one program: the peaks during the
// import and the memory once it settled after it; then, that program
// stopped, a fresh one on the register it saved, the register listed from
// its page and the memory once it settled.
async function importThenFresh(file, size, programFolder) {
  const iso = isolatedEnvironment();
  const registerFile = join(iso.env.LOCALAPPDATA, 'com.ledvik.leaseschedules', 'lease_register.json');
  try {
    const first = await startProgram({ program: 'ledvik_lease_schedules', isolation: iso, env: iso.env, dialogAnswers: [], programFolder });
    let imported, after, saved;
    try {
      const company = await activeCompany(first);
      imported = await measured(first, () => importFrom(first, file, company, true));
      after = await settledMemory(first);
      // The register as the import saved it, for the fresh program.
      copyFileSync(registerFile, `${registerFile}.imported`);
      saved = await savedFromPage(first, company, 'AFTER-IMPORT');
    } finally {
      await first.stop();
    }
    renameSync(`${registerFile}.imported`, registerFile);
    const registerBytes = statSync(registerFile).size;
    const fresh = await startProgram({ program: 'ledvik_lease_schedules', isolation: iso, env: iso.env, dialogAnswers: [], programFolder });
    try {
      const listed = await fresh.page.evaluate(async () => (await window.__LEDVIK__.invoke('get_leases', {})).leases.length);
      if (listed !== 2000) throw new Error(`the fresh program lists ${listed} leases`);
      const settled = await settledMemory(fresh);
      const freshSaved = await savedFromPage(fresh, await activeCompany(fresh), 'AFTER-START');
      return {
        import: { ...imported, outcome: `${imported.outcome}; register file ${registerBytes.toLocaleString('en-ZA')} bytes` },
        after,
        saved,
        fresh: settled,
        freshSaved,
      };
    } finally {
      await fresh.stop();
    }
  } finally {
    iso.cleanup();
  }
}

const cases = {
  async 'import-10mb'(scratch) {
    const file = join(scratch, 'leases-10mb.xlsx');
    const size = 10_000_000;
    writeFileSync(file, workbook([{ name: 'Lease Import', rows: importRows(20) }], size));
    const rows = [];
    for (const [label, raw] of [['as a list of numbers (before)', false], ['raw beside the request', true]]) {
      rows.push(
        await withProgram(async (app) => {
          const company = await activeCompany(app);
          return { label: `import of a 10 MB workbook ${label}`, size, ...(await measured(app, () => importFrom(app, file, company, raw))) };
        }),
      );
    }
    return rows;
  },
  async 'import-2000'(scratch) {
    const file = join(scratch, 'leases-2000.xlsx');
    writeFileSync(file, workbook([{ name: 'Lease Import', rows: importRows(2000) }]));
    const size = readFileSync(file).length;
    const builds = [{ build: 'this build', folder: undefined }];
    if (process.env.LEDVIK_BEFORE_BIN) builds.push({ build: 'earlier build', folder: process.env.LEDVIK_BEFORE_BIN });
    const rounds = Number(process.env.LEDVIK_BENCH_ROUNDS ?? 1);
    const runs = [];
    for (let round = 1; round <= rounds; round++) {
      // Alternated, so that neither build always runs on the busier minute.
      for (const { build, folder } of round % 2 === 1 ? builds : [...builds].reverse()) {
        runs.push({ round, build, ...(await importThenFresh(file, size, folder)) });
      }
    }
    console.log('program + browser MiB (program + browser); page heap in use MiB after a collection');
    console.log('| round | build | import s | import peak | after the import | page heap after | fresh program on the saved register | page heap fresh | after / fresh |');
    console.log('| ---: | --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |');
    const both = (m) => `${m.programMiB + m.browserMiB} (${m.programMiB} + ${m.browserMiB})`;
    for (const r of runs) {
      const ratio = (r.after.programMiB + r.after.browserMiB) / (r.fresh.programMiB + r.fresh.browserMiB);
      console.log(`| ${r.round} | ${r.build} | ${r.import.seconds} | ${both(r.import)} | ${both(r.after)} | ${r.after.heapMiB} | ${both(r.fresh)} | ${r.fresh.heapMiB} | ${ratio.toFixed(2)}× |`);
    }
    console.log('then one new lease saved from the page: its round trip ms, and program + browser MiB once settled');
    console.log('| round | build | save after the import ms | after that save | save in the fresh program ms | after that save |');
    console.log('| ---: | --- | ---: | ---: | ---: | ---: |');
    for (const r of runs) {
      console.log(`| ${r.round} | ${r.build} | ${r.saved.ms} | ${both(r.saved)} | ${r.freshSaved.ms} | ${both(r.freshSaved)} |`);
    }
    return runs.map((r) => ({ label: `import of 2,000 leases, raw (${r.build}, round ${r.round})`, size, ...r.import }));
  },
  async saves() {
    const rows = [await savesFromPage('this build')];
    if (process.env.LEDVIK_BEFORE_BIN) rows.push(await savesFromPage('earlier build', process.env.LEDVIK_BEFORE_BIN));
    return rows;
  },
};

const savesFromPage = (build, programFolder = undefined) =>
  withProgram(async (app) => {
    const company = await activeCompany(app);
    const reported = new Set([1, 25, 50, 100, 150]);
    const lines = [];
    const run = await measured(app, async () => {
      for (let n = 1; n <= 150; n++) {
        const input = { ...leaseInput, contract: { ...leaseInput.contract, leaseNumber: `L-${n}` } };
        const timed = await app.page.evaluate(
          async ({ input, company, whole }) => {
            const started = performance.now();
            const row = await window.__LEDVIK__.invoke('save_lease', {
              request: { id: null, activeCompanyId: company, input, followEntityPrime: false, primeSpreadPercent: null },
            });
            const saveMs = performance.now() - started;
            const answerChars = JSON.stringify(row).length;
            if (!whole) return { saveMs, answerChars };
            const again = performance.now();
            const view = await window.__LEDVIK__.invoke('get_leases', {});
            return { saveMs, answerChars, viewMs: performance.now() - again, viewChars: JSON.stringify(view).length, leases: view.leases.length };
          },
          { input, company, whole: reported.has(n) },
        );
        if (reported.has(n)) lines.push(timed);
      }
      return { outcome: '150 saved' };
    });
    console.log(`${build}:`);
    console.log('| save | save round trip ms | answer characters | whole view round trip ms | view characters |');
    console.log('| ---: | ---: | ---: | ---: | ---: |');
    for (const t of lines) console.log(`| ${t.leases} | ${t.saveMs.toFixed(1)} | ${t.answerChars.toLocaleString('en-ZA')} | ${t.viewMs.toFixed(1)} | ${t.viewChars.toLocaleString('en-ZA')} |`);
    return { label: `150 saves from the page (${build})`, size: 0, ...run };
  }, programFolder);

/** One command from the page: its round trip and the characters of its answer. */
async function timedFromPage(app, name, args) {
  return app.page.evaluate(
    async ({ name, args }) => {
      const started = performance.now();
      try {
        const answer = await window.__LEDVIK__.invoke(name, args);
        const ms = performance.now() - started;
        return { ms, chars: answer === undefined ? 0 : JSON.stringify(answer).length };
      } catch (error) {
        throw new Error(`${name} refused: ${String(typeof error === 'string' ? error : JSON.stringify(error)).slice(0, 200)}`);
      }
    },
    { name, args },
  );
}

const perLease = (scratch, build, programFolder) =>
  withProgram(async (app) => {
    mkdirSync(scratch, { recursive: true });
    const company = await activeCompany(app);
    const reported = [1, 25, 50, 100, 150];
    const lines = [];
    // The dialog script's answers are taken in turn, counted from the first.
    const answers = [];
    const answerNext = (path) => {
      answers.push(path);
      app.answerDialogs(answers);
    };
    const save = async (leaseNumber) => {
      const input = { ...leaseInput, contract: { ...leaseInput.contract, leaseNumber } };
      const answer = await app.invoke('save_lease', { request: { id: null, activeCompanyId: company, input, followEntityPrime: false, primeSpreadPercent: null } });
      if (!answer.ok) throw new Error(JSON.stringify(answer.error));
      return answer.value;
    };
    const run = await measured(app, async () => {
      for (let n = 1; n <= 150; n++) {
        const saved = await save(`L-${n}`);
        const id = saved.id;
        if (!reported.includes(n)) continue;
        const modification = { modificationType: 'floatingRateChange', effectiveDate: '2027-03-01', newPaymentAmount: 46000, newBorrowingRatePercent: 12 };
        const modify = await timedFromPage(app, 'modify_lease', { request: { leaseId: id, activeCompanyId: company, modification }, readRevision: saved.updatedAt });
        answerNext(join(scratch, `case-${n}.csv`));
        const caseCsv = await timedFromPage(app, 'export_lease_case_csv', { activeCompanyId: company, leaseId: id });
        answerNext(join(scratch, `lease-${n}.xlsx`));
        const excel = await timedFromPage(app, 'export_lease_to_excel', { request: { companyId: company, leaseId: id, reportingDate: '2027-12-31' } });
        const gone = (await save(`GONE-${n}`)).id;
        answerNext(join(scratch, `archive-${n}.csv`));
        const remove = await timedFromPage(app, 'delete_lease_with_archive', { leaseId: gone, activeCompanyId: company });
        const whole = await timedFromPage(app, 'get_leases', {});
        const fileBytes = statSync(join(app.env.LOCALAPPDATA, 'com.ledvik.leaseschedules', 'lease_register.json')).size;
        lines.push({ n, modify, caseCsv, excel, remove, whole, fileBytes });
      }
      return { outcome: '150 saved, 5 modified, exported and deleted beside' };
    });
    const cell = (t) => `${t.ms.toFixed(1)} (${t.chars.toLocaleString('en-ZA')})`;
    console.log(`${build}: each command's round trip from the page in ms (its answer's characters)`);
    console.log('| at lease | register file bytes | modify | case file export | Excel export | archive and delete | whole view |');
    console.log('| ---: | ---: | ---: | ---: | ---: | ---: | ---: |');
    for (const t of lines) {
      console.log(`| ${t.n} | ${t.fileBytes.toLocaleString('en-ZA')} | ${cell(t.modify)} | ${cell(t.caseCsv)} | ${cell(t.excel)} | ${cell(t.remove)} | ${cell(t.whole)} |`);
    }
    return { label: `per-lease commands at 150 leases, from the page (${build})`, size: 0, ...run };
  }, programFolder);

cases['per-lease'] = async (scratch) => {
  const rows = [await perLease(join(scratch, 'this'), 'this build')];
  const before = process.env.LEDVIK_BEFORE_BIN;
  if (before) rows.push(await perLease(join(scratch, 'before'), 'earlier build', before));
  return rows;
};

// The window's longest freeze while `step` runs and for half a second after:
// the largest gap between two of its animation frames.
async function longestFreeze(page, step) {
  await page.evaluate(() => {
    window.__benchGap = 0;
    if (window.__benchLoop) return;
    window.__benchLoop = true;
    let last = performance.now();
    const loop = (t) => {
      window.__benchGap = Math.max(window.__benchGap, t - last);
      last = t;
      requestAnimationFrame(loop);
    };
    requestAnimationFrame(loop);
  });
  await step();
  await page.waitForTimeout(500);
  return Math.round(await page.evaluate(() => window.__benchGap));
}

// The program's own processor time so far, user and system, in seconds.
function programCpuSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

// 2,000 take-on leases imported from the page, then the register opened, the
// disclosure tab and back to the overview, and the Excel audit pack saved
// through the window: each step's longest freeze and the peaks of program
// and browser together.
const registerAt2000 = (scratch, build, programFolder) =>
  withProgram(async (app) => {
    const { page } = app;
    const file = join(scratch, `leases-2000-${build.replace(/\W/g, '-')}.xlsx`);
    writeFileSync(file, workbook([{ name: 'Lease Import', rows: importRows(2000) }]));
    const company = await activeCompany(app);
    const steps = [];
    // The bytes the program's answers carried to the page, counted as the
    // bridge's responses finish.
    let answered = 0;
    const counting = new Set();
    page.on('response', (response) => {
      if (response.request().method() !== 'POST') return;
      const counted = response.body().then(
        (body) => {
          answered += body.length;
        },
        () => undefined,
      );
      counting.add(counted);
      counted.finally(() => counting.delete(counted));
    });
    const step = async (label, run) => {
      let freezeMs = 0;
      const cpuBefore = programCpuSeconds(app.pid);
      const bytesBefore = answered;
      const m = await measured(app, async () => {
        freezeMs = await longestFreeze(page, run);
        return {};
      });
      const cpu = programCpuSeconds(app.pid) - cpuBefore;
      await Promise.all([...counting]);
      steps.push({ label, freezeMs, programMiB: m.programMiB, browserMiB: m.browserMiB, seconds: m.seconds, cpu: Number(cpu.toFixed(2)), bytes: answered - bytesBefore });
    };
    await step('import of 2,000 leases', () => importFrom(app, file, company, true));
    await page.reload();
    await step('register opened', async () => {
      await page.getByRole('button', { name: /^01 Default Entity/ }).click();
      await page.locator('.lease-tile strong').filter({ hasText: '2000' }).waitFor({ timeout: 120000 });
    });
    await step('Consolidated Disclosures and back to the overview', async () => {
      await page.getByRole('tab', { name: 'Consolidated Disclosures' }).click();
      await page.getByRole('heading', { name: 'Combined lease disclosure' }).waitFor({ timeout: 120000 });
      await page.getByRole('tab', { name: 'Portfolio overview' }).click();
      await page.locator('.lease-tile strong').filter({ hasText: '2000' }).waitFor({ timeout: 120000 });
    });
    app.answerDialogs([join(scratch, `pack-${build.replace(/\W/g, '-')}.xlsx`)]);
    await step('Export Excel', async () => {
      await page.getByRole('button', { name: 'Export Excel' }).and(page.locator(':enabled')).click({ timeout: 120000 });
      await page.getByText(/^Excel saved to /).or(page.getByRole('alert')).first().waitFor({ timeout: 120000 });
    });
    const nodes = await page.evaluate(() => document.getElementsByTagName('*').length);
    // The register listing's size as the page reads it (the bridge's count
    // above misses an answer too large for the browser to hand back).
    const listingChars = await page.evaluate(async () => JSON.stringify(await window.__LEDVIK__.invoke('get_leases', {})).length);
    const registerBytes = statSync(join(app.isolation.env.LOCALAPPDATA, 'com.ledvik.leaseschedules', 'lease_register.json')).size;
    return { build, steps, nodes, registerBytes, listingChars };
  }, programFolder);

cases['register-2000'] = async (scratch) => {
  const runs = [await registerAt2000(scratch, 'this build')];
  const before = process.env.LEDVIK_BEFORE_BIN;
  if (before) runs.push(await registerAt2000(scratch, 'earlier build', before));
  console.log('| build | step | program CPU s | wall s | bytes to the page | longest freeze ms | program + browser peak MiB |');
  console.log('| --- | --- | ---: | ---: | ---: | ---: | ---: |');
  for (const run of runs) {
    for (const s of run.steps) {
      console.log(`| ${run.build} | ${s.label} | ${s.cpu} | ${s.seconds} | ${s.bytes.toLocaleString('en-ZA')} | ${s.freezeMs} | ${s.programMiB + s.browserMiB} (${s.programMiB} + ${s.browserMiB}) |`);
    }
    console.log(`| ${run.build} | page elements at the end | | | | ${run.nodes} | |`);
    console.log(`| ${run.build} | register file bytes | | | ${run.registerBytes.toLocaleString('en-ZA')} | | |`);
    console.log(`| ${run.build} | register listing characters | | | ${run.listingChars.toLocaleString('en-ZA')} | | |`);
  }
  return [];
};

const wanted = process.argv.slice(2);
const scratchRoot = isolatedEnvironment();
const scratch = join(scratchRoot.root, 'files');
mkdirSync(scratch, { recursive: true });
console.log(`load average before: ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
const table = [];
for (const [name, run] of Object.entries(cases)) {
  if (wanted.length > 0 && !wanted.includes(name)) continue;
  table.push(...(await run(scratch)));
}
console.log('| case | file bytes | program peak MiB | browser peak MiB | seconds | page ms | window alive | outcome |');
console.log('| --- | ---: | ---: | ---: | ---: | ---: | --- | --- |');
for (const row of table) {
  console.log(`| ${row.label} | ${row.size.toLocaleString('en-ZA')} | ${row.programMiB} | ${row.browserMiB} | ${row.seconds} | ${row.pageMs ?? ''} | ${row.alive ? 'yes' : 'NO'} | ${row.outcome} |`);
}
console.log(`load average after: ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
scratchRoot.cleanup();
