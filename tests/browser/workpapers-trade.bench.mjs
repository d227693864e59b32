// Benchmark, not a test (run by hand): a 10 MiB age analysis of 20,000
// parties through the trade window of the program in LEDVIK_BIN: imported,
// saved, opened again and compared with itself. For each step, the time, the
// peaks of the program and of its browser, and the bytes that crossed the
// command bridge (request and answer bodies) against the file's size. The
// opening is also set against `trade_load` of the same paper alone, in the
// same run. Run it against two builds to compare them (a build that sends
// the readings' bytes raw beside them, or one that holds the sources and is
// asked by their markers).
//
//   LEDVIK_BIN=$PWD/build/bin node tests/browser/workpapers-trade.bench.mjs

import { mkdirSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { engagementOf, isolatedEnvironment, startProgram } from './harness.mjs';
import { measured } from './process-memory.mjs';

const client = 'Acme Trading';
const yearEnd = '2025-02-28';
const parties = 20000;
const target = 10 * 1024 * 1024;

const iso = isolatedEnvironment();
const papers = join(iso.root, 'papers');
const folder = join(papers, 'engagements', 'Acme-Trading-2025-02-28');
mkdirSync(folder, { recursive: true });
writeFileSync(join(folder, 'engagement.json'), JSON.stringify(engagementOf(client, yearEnd)));

// A delimited age analysis padded to 10 MiB with long customer names.
const head = 'Debtors age analysis as at 28 February 2025\nCurrency: ZAR\nAccount,Customer,Current,31-60 days,Total\n';
const pad = Math.floor((target - head.length) / parties) - 40;
let body = '';
let total = 0;
for (let i = 1; i <= parties; i += 1) {
  const amount = 100 + (i % 900);
  total += amount;
  body += `C${String(i).padStart(5, '0')},${`Customer ${i} `.padEnd(pad, 'x')},${amount},0,${amount}\n`;
}
const csv = `${head}${body},Total,${total},0,${total}\n`;
const source = join(iso.root, 'large.csv');
writeFileSync(source, csv);
const script = join(iso.root, 'dialogs.json');
writeFileSync(script, JSON.stringify([source]));

const env = {
  LEDVIK_PAPERS_ROOT: papers,
  LEDVIK_STATEMENT_KIND: 'debtors',
  LEDVIK_DIALOG_SCRIPT: script,
};
// Started without a launch engagement, the window opens the paper when asked, which is what is timed.
const askToOpen = async (page) => {
  await page.getByLabel('Client name').fill(client);
  await page.getByLabel('Year end').fill(yearEnd);
  await page.getByRole('button', { name: 'Open or start paper' }).click();
};
const wait = { timeout: 600000 };
const fileBytes = Buffer.byteLength(csv);

/** Counts the request and answer bodies the page sends and gets on the command bridge, step by step. */
function bridgeCounter(page) {
  let bytes = 0;
  const pending = [];
  page.on('requestfinished', (request) => {
    if (new URL(request.url()).pathname !== '/__ledvik/invoke') return;
    pending.push(
      Promise.all([request.allHeaders(), request.sizes()]).then(([headers, sizes]) => {
        // A Blob body is not held by the browser's record of the request: its length is.
        bytes += Number(headers['content-length'] ?? sizes.requestBodySize) + sizes.responseBodySize;
      }),
    );
  });
  return {
    async take() {
      await Promise.all(pending.splice(0));
      const n = bytes;
      bytes = 0;
      return n;
    },
  };
}
const mib = (n) => (n / 1048576).toFixed(1);
const report = (step, outcome, bytes) =>
  console.log(
    `${step}: ${outcome.seconds} s, program peak ${outcome.programMiB} MiB, browser peak ${outcome.browserMiB} MiB` +
      (bytes === undefined ? '' : `, across the bridge ${mib(bytes)} MiB (${(bytes / fileBytes).toFixed(2)}x the file)`),
  );

console.log(`source ${fileBytes} bytes, parties ${parties}`);
let app = await startProgram({ program: 'ledvik_workpapers', isolation: iso, env });
try {
  const { page } = app;
  const bridge = bridgeCounter(page);
  await askToOpen(page);
  await page.getByRole('navigation', { name: 'Stages' }).getByRole('button', { name: "This year's analysis", exact: true }).click();
  await bridge.take();
  const imported = await measured(app, async () => {
    await page.getByRole('button', { name: 'Import the age analysis' }).click();
    await page.getByText(/^large\.csv · /).waitFor(wait);
    return {};
  });
  report('import', imported, await bridge.take());
  const saved = await measured(app, async () => {
    await page.getByRole('button', { name: 'Save paper' }).click();
    await page.locator('.tp-status').getByText(/^Saved and read back/).waitFor(wait);
    return {};
  });
  report('save', saved, await bridge.take());
  console.log(`saved paper file: ${mib(statSync(join(folder, 'trade-debtors-paper.json')).size)} MiB`);
} finally {
  await app.stop();
}

app = await startProgram({ program: 'ledvik_workpapers', isolation: iso, env });
try {
  const { page } = app;
  const bridge = bridgeCounter(page);
  // The baseline: the command alone, called and its answer parsed in the same page.
  const { loadMs } = await page.evaluate(
    async ([c, y]) => {
      const t0 = performance.now();
      await window.__LEDVIK__.invoke('trade_load', { kind: 'debtors', client: c, year: y });
      return { loadMs: performance.now() - t0 };
    },
    [client, yearEnd],
  );
  console.log(`trade_load alone: ${loadMs.toFixed(0)} ms, across the bridge ${mib(await bridge.take())} MiB`);
  await page.getByLabel('Client name').fill(client);
  await page.getByLabel('Year end').fill(yearEnd);
  await bridge.take();
  const opened = await measured(app, async () => {
    await page.getByRole('button', { name: 'Open or start paper' }).click();
    await page.getByRole('navigation', { name: 'Stages' }).waitFor(wait);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    return {};
  });
  report('open and first drawing in the window', opened, await bridge.take());
  console.log(`ratio open / trade_load alone: ${((opened.seconds * 1000) / loadMs).toFixed(2)}x`);

  // The saved reading compared with itself, as the window sends a comparison
  // (the reader's verdict on such a pair does not matter here).
  const readingBytes = await page.evaluate(
    async ([c, y]) => {
      window.benchReading = (await window.__LEDVIK__.invoke('trade_load', { kind: 'debtors', client: c, year: y })).paper.source;
      return new Blob([JSON.stringify({ ...window.benchReading, bytes: null })]).size;
    },
    [client, yearEnd],
  );
  await bridge.take();
  // What crosses of the reading of 20,000 parties, as a load answers it (without the file's bytes, or held).
  console.log(`the reading as loaded, without the file's bytes: ${mib(readingBytes)} MiB (${(readingBytes / fileBytes).toFixed(2)}x the file)`);
  const compared = await measured(app, async () => {
    const outcome = await page.evaluate(
      async ([c, y]) => {
        const reading = window.benchReading;
        const options = {
          kind: 'debtors',
          yearEnd: y,
          currentScope: { currency: 'ZAR', normalSign: '1', confirmed: true, description: 'All debtors', evidence: 'TB', control: '0', reconciling: '0', explanation: '' },
          assumptions: { priorDate: '2024-02-29', priorCurrency: 'ZAR', priorSign: '1', sameEntity: true, comparableScope: true, codeNamespace: true, priorConfirmed: true, scopeReason: 'Same ledger', priorScope: 'All debtors', priorEvidence: 'TB', priorControl: '0', priorReconciling: '0', movementThreshold: '' },
        };
        let args;
        if (typeof reading.bytes === 'string' && reading.bytes.startsWith('held:')) {
          // The program holds the source: it is asked by its marker, with the paper's currency.
          args = { kind: 'debtors', client: c, year: y, current: { bytes: reading.bytes }, prior: { bytes: reading.bytes }, options, currency: 'ZAR' };
        } else if (typeof reading.bytes === 'string') {
          const binary = atob(reading.bytes);
          const bytes = new Uint8Array(binary.length);
          for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
          const without = { ...reading, bytes: null };
          args = { current: without, prior: without, options, currentLength: bytes.length, sources: [bytes, bytes], [Symbol.for('ledvik.bytesArgument')]: 'sources' };
        } else {
          args = { current: reading, prior: reading, options };
        }
        const t0 = performance.now();
        const answer = await window.__LEDVIK__.invoke('trade_compare', args).then(
          () => 'compared',
          (e) => `refused: ${String(e?.message ?? e).slice(0, 80)}`,
        );
        return { answer, ms: performance.now() - t0 };
      },
      [client, yearEnd],
    );
    return outcome;
  });
  report(`trade_compare (${compared.answer}, the call alone ${compared.ms.toFixed(0)} ms)`, compared, await bridge.take());
} finally {
  await app.stop();
  iso.cleanup();
}
