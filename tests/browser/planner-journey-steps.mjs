// Steps of the planner's whole road on a large ledger: a ledger tidy
// interchange of any number of postings written straight to disk (invoices
// to Sales and Bank, every tenth pair a credit note, so both sides of Sales
// carry rows) and its trial balance, a section scoped on screen, and a watch
// on the page's commands and answers that holds none of them up, with the
// byte payloads the page sent, for replaying them.

import { closeSync, openSync, writeSync } from 'node:fs';
import { writeWorkbook } from './planner-files.mjs';

const fingerprint = '5e1f'.repeat(16);
const sheet = 'General Ledger';
const cents = (n) => `${Math.floor(n / 100)}.${String(n % 100).padStart(2, '0')}`;

/**
 * Writes a plain interchange packet of `postings` postings (an even number)
 * in pairs on accounts 4000 Sales and 1200 Bank, dated over the year to
 * `yearEnd`. Gives the closing balances of both accounts in cents (debit
 * positive) for a trial balance that agrees. A `variant` text is added to
 * the first posting's description, so that packets of the same ledger can
 * be told apart (each is sealed as a ledger of its own).
 */
export function writeLedgerInterchange(path, postings, yearEnd, variant = '') {
  const end = new Date(`${yearEnd}T00:00:00Z`);
  const day = (i) => new Date(end.getTime() - (i % 365) * 86400000).toISOString().slice(0, 10);
  const fd = openSync(path, 'w');
  let buffer = '{\n  "version": "ledvik-gl-interchange-v1",\n  "records": [\n';
  const flush = () => {
    writeSync(fd, buffer);
    buffer = '';
  };
  let debit = 0;
  let sales = 0;
  for (let i = 0; i < postings; i += 1) {
    const pair = Math.floor(i / 2);
    const credit = pair % 10 === 9;
    const amount = 1000 + ((pair * 7919) % 250000);
    const onSales = i % 2 === 0;
    // Sales is credited by an invoice and debited by a credit note; the bank the other way.
    const isDebit = onSales === credit;
    const signed = isDebit ? amount : -amount;
    if (onSales) sales += signed;
    debit += isDebit ? amount : 0;
    const row = i + 2;
    const record = {
      accountCode: onSales ? '4000' : '1200',
      accountName: onSales ? 'Sales' : 'Bank',
      accountCodeSynthesised: false,
      date: day(pair),
      reference: `${credit ? 'CN' : 'INV'}${pair + 1}`,
      description: `${credit ? 'Credit note' : 'Invoice'} ${pair + 1}${i === 0 && variant ? ` ${variant}` : ''}`,
      sourceType: null,
      signedAmount: `${signed < 0 ? '-' : ''}${cents(amount)}`,
      debitAsShown: isDebit ? cents(amount) : '0.00',
      creditAsShown: isDebit ? '0.00' : cents(amount),
      sourceRowIdentity: {
        workbookFingerprint: fingerprint,
        sheetName: sheet,
        originalRowNumber: row,
        continuationRows: [],
        normalizedRowId: `${fingerprint}:${sheet}:${row}`,
      },
    };
    buffer += `    ${JSON.stringify(record)}${i + 1 < postings ? ',' : ''}\n`;
    if (buffer.length > 1 << 20) flush();
  }
  const summary = {
    interchangeVersion: 'ledvik-gl-interchange-v1',
    accounts: 2,
    transactions: postings,
    periodFrom: null,
    periodTo: null,
    debitTotal: cents(debit),
    creditTotal: cents(debit),
    balanced: true,
    zeroAmountTransactions: 0,
    accountsReconciled: 0,
    accountsDiverged: 0,
    accountsWithoutRunningBalance: 0,
    reconciliationComplete: false,
    discarded: {},
    discardedTotal: 0,
    blocked: 0,
    synthesisedAccountCodes: 0,
  };
  buffer += `  ],\n  "summary": ${JSON.stringify(summary)}\n}`;
  flush();
  closeSync(fd);
  return { sales, bank: -sales };
}

/** A trial balance stating the two accounts' closing balances (debit positive, in cents) under a dated heading. */
export function writeTrialBalanceFor(path, balances, heading, column) {
  return writeWorkbook(path, [
    {
      name: 'TB',
      rows: [[heading], ['Code', 'Account name', column], ['1200', 'Bank', balances.bank / 100], ['4000', 'Sales', balances.sales / 100]],
    },
  ]);
}

/** Opens the section for a working paper and ticks its ledger accounts and one assertion at high risk. */
export async function scopeSectionOnScreen(page, name, paper, codes) {
  await page.getByRole('button', { name: `Open ${name}`, exact: true }).click();
  await page.getByLabel('Which working paper is this sample for?').selectOption(paper);
  await page.waitForFunction(() => document.querySelector('[data-testid="working-paper-state"]')?.textContent?.startsWith('Saved for'));
  const accounts = page.getByRole('region', { name: 'This section’s accounts' });
  for (const code of codes) await accounts.getByLabel(`Tick ${code}`).check();
  const grid = page.getByRole('region', { name: 'Assertions and assessed risk' });
  await grid.getByLabel('Test Existence and occurrence').check();
  await grid.getByLabel('Existence and occurrence risk of material misstatement').selectOption('high');
}

/**
 * Watches the page's commands without holding them up (no interception):
 * each call's name, arguments, when it was sent and when its answer had
 * been read (`sentAt`, `answeredAt`, Node's clock). Of an answer of at most
 * `keptBytes` only what `keep(answer)` gives is kept (`kept`), with whether
 * it was a success (`ok`); a larger answer is not read. A call whose
 * arguments are raw bytes has `raw`, its place among the byte payloads the
 * page kept (see `keepBytePayloads`); one whose arguments hold byte arrays,
 * or whose request text is long (the bridge sends either as a Blob, which
 * the browser does not show here), has `built`, its place among the requests
 * the page kept, and its name from there; one whose request is larger than
 * `keptBytes` has its request text as `body`, its arguments unread.
 * `settled(what)` waits for the answers of every call seen so far; past
 * `limitMs` it stops waiting, prints what is still pending (each call's name,
 * how it was sent and how long ago, when its headers came and when the
 * browser saw its request end, and the page's own timings of its last
 * commands) under `what`, marks those calls `late` and no longer waits for
 * them, and answers false.
 */
export function watchCommandsAndAnswers(page, keep = () => null, keptBytes = 8 << 20) {
  const calls = [];
  const pending = new Set();
  let raws = 0;
  let builts = 0;
  // The page's kept payloads start afresh with every page loaded.
  let loadedAt = null;
  page.on('framenavigated', (frame) => {
    if (frame === page.mainFrame()) {
      raws = 0;
      builts = 0;
      loadedAt = performance.now();
    }
  });
  // When the browser saw each request end, for what a late answer still waits for. A request that
  // fails (one of a page reloaded while its answer came, say) has no answer to wait for: its call
  // is done then (Playwright's wait for such a response's end never ends).
  const open = new Map();
  // Calls whose payload goes in parts, by the payload's name.
  const uploads = new Map();
  const ended = (failed) => (request) => {
    const call = open.get(request);
    if (!call) return;
    open.delete(request);
    call.endedAt = performance.now();
    if (!failed) return;
    call.failure = request.failure()?.errorText ?? 'unknown';
    call.stop();
  };
  page.on('requestfinished', ended(false));
  page.on('requestfailed', ended(true));
  page.on('request', (request) => {
    if (request.method() !== 'POST' || new URL(request.url()).pathname !== '/__ledvik/invoke') return;
    const named = request.headers()['x-ledvik-command'];
    // A payload in parts is one call: its later parts go on with it, its last part's answer is the call's.
    const place = request.headers()['x-ledvik-part']?.split(' ');
    const going = named && place && place[1] !== '0' ? uploads.get(place[0]) : undefined;
    if (going) {
      open.set(request, going);
      const more = request
        .response()
        .then(async (response) => {
          if (!response || response.status() === 204) return;
          going.headersAt = performance.now();
          going.length = response.headers()['content-length'] ?? null;
          await response.finished();
          if (Number(response.headers()['content-length'] ?? Infinity) > keptBytes) return;
          const reply = await response.json();
          going.ok = reply.ok === true;
          going.kept = going.ok ? keep(reply.value) : reply.error;
        })
        .catch(() => {})
        .finally(() => {
          going.answeredAt = performance.now();
          pending.delete(more);
        });
      pending.add(more);
      return;
    }
    let call;
    if (named) {
      call = { name: decodeURIComponent(named), args: null, raw: raws };
      raws += 1;
      if (place) uploads.set(place[0], call);
    } else {
      const body = request.postData();
      if (body === null) {
        call = { name: null, args: null, built: builts };
        builts += 1;
        const named = page
          .evaluate((at) => window.__builtRequests[at].name, call.built)
          .then((name) => {
            call.name = name;
          })
          .finally(() => pending.delete(named));
        pending.add(named);
      } else if (body.length > keptBytes) {
        // Kept as sent (a workbook as a list of byte values, say): only its name is read here.
        call = { name: JSON.parse(/^\{"name":("(?:[^"\\]|\\.)*")/.exec(body)[1]), args: null, body };
      } else {
        const parsed = JSON.parse(body);
        call = { name: parsed.name, args: parsed.args };
      }
    }
    Object.assign(call, { ok: null, kept: null, sentAt: performance.now(), answeredAt: null });
    calls.push(call);
    open.set(request, call);
    const stopped = new Promise((resolve) => {
      call.stop = resolve;
    });
    const read = request
      .response()
      .then(async (response) => {
        call.headersAt = performance.now();
        if (!response) return;
        call.length = response.headers()['content-length'] ?? null;
        // A long answer is not read here, only waited for to its last byte
        // (an answer in pieces has its headers at its first).
        if (Number(response.headers()['content-length'] ?? Infinity) > keptBytes) {
          await response.finished();
          return;
        }
        const reply = await response.json();
        call.ok = reply.ok === true;
        call.kept = call.ok ? keep(reply.value) : reply.error;
      })
      .catch(() => {});
    const answered = Promise.race([read, stopped])
      .finally(() => {
        call.answeredAt = performance.now();
        pending.delete(answered);
      });
    pending.add(answered);
  });
  const settled = async (what = 'settling', limitMs = 180000) => {
    let timer;
    const late = new Promise((resolve) => {
      timer = setTimeout(() => resolve(false), limitMs);
    });
    const done = await Promise.race([Promise.all([...pending]).then(() => true), late]);
    clearTimeout(timer);
    if (!done) {
      const now = performance.now();
      const unanswered = calls.filter((c) => c.answeredAt === null || c.name === null);
      const loaded = loadedAt === null ? '' : ` (the page last loaded ${((now - loadedAt) / 1000).toFixed(1)} s ago)`;
      console.log(`  ${what}: still waiting after ${(limitMs / 1000).toFixed(0)} s for ${pending.size} promise(s)${loaded}; calls unanswered:`);
      for (const c of unanswered) {
        const how = c.raw !== undefined ? `raw #${c.raw}` : c.built !== undefined ? `built #${c.built}` : c.body ? 'long body' : 'json';
        const since = (t) => `${((now - t) / 1000).toFixed(1)} s ago`;
        const headers = c.headersAt === undefined ? 'none yet' : `${since(c.headersAt)}, content-length ${c.length ?? 'none'}`;
        const ended = c.endedAt === undefined ? 'not yet' : `${since(c.endedAt)}${c.failure ? ` (failed: ${c.failure})` : ''}`;
        console.log(`    ${c.name ?? '(name not yet read)'} [${how}] sent ${since(c.sentAt)}, answered: ${c.answeredAt === null ? 'no' : 'yes'}; headers ${headers}; request ended ${ended}`);
      }
      // The page's own account of its latest commands: when each started and its answer's last byte came.
      const seen = await page
        .evaluate(() => {
          const now = performance.now();
          return performance
            .getEntriesByType('resource')
            .filter((e) => e.name.includes('/__ledvik/invoke'))
            .slice(-6)
            .map((e) => `started ${((now - e.startTime) / 1000).toFixed(1)} s ago, ended ${e.responseEnd > 0 ? `${((now - e.responseEnd) / 1000).toFixed(1)} s ago` : 'not yet'} (${e.encodedBodySize} bytes)`);
        })
        .catch((failure) => [`(not read: ${failure.message})`]);
      console.log(`    the page's last commands: ${seen.join('; ')}`);
      // Reported once: a later wait does not wait for these again, nor does a round count them as its own.
      for (const c of unanswered) c.late = true;
      pending.clear();
    }
    return done;
  };
  return { calls, settled };
}

/**
 * From the next page on, every byte payload the page sends through its
 * bridge is kept, in order, in `window.__bytePayloads`, for a replay of the
 * same call: the bridge sends it as Blobs of its pieces (one, or one a part,
 * each typed with where it begins), and what each was made of (views of the
 * page's own arrays, or slices of its Blobs, never copies) is kept, a
 * payload's parts together; so is every request
 * the bridge builds as a Blob of parts (arguments holding byte arrays), or
 * of its whole long text, as its command's name and parts in
 * `window.__builtRequests`; `window.__builtArguments(parts)`
 * gives such a request's arguments back.
 */
export function keepBytePayloads(page) {
  return page.addInitScript(() => {
    const Plain = window.Blob;
    window.__bytePayloads = [];
    window.__builtRequests = [];
    function Kept(parts, options) {
      const at = /^application\/x-ledvik-part;at=(\d+)$/.exec(options?.type ?? '');
      if (at && Array.isArray(parts)) {
        if (at[1] === '0') window.__bytePayloads.push([]);
        window.__bytePayloads.at(-1).push(...parts);
      }
      const head = Array.isArray(parts) && typeof parts[0] === 'string' ? /^\{"name":("(?:[^"\\]|\\.)*"),"args":\{$/.exec(parts[0]) : null;
      if (head) window.__builtRequests.push({ name: JSON.parse(head[1]), parts });
      // A long request text the bridge sends whole as a Blob.
      const whole = !head && Array.isArray(parts) && parts.length === 1 && typeof parts[0] === 'string' ? /^\{"name":("(?:[^"\\]|\\.)*"),"args":/.exec(parts[0]) : null;
      if (whole) window.__builtRequests.push({ name: JSON.parse(whole[1]), parts });
      return new Plain(parts, options);
    }
    // The arguments of a kept request, byte arrays as Uint8Arrays again.
    window.__builtArguments = async (parts) => {
      if (parts.length === 1) return JSON.parse(parts[0]).args;
      const args = {};
      let key = null;
      let pieces = [];
      for (const part of parts.slice(1, -1)) {
        if (part instanceof Blob) {
          const text = (await part.text()).replace(/^,/, '');
          pieces.push(Uint8Array.from(text === '' ? [] : text.split(','), Number));
        } else if (part === ']') {
          const bytes = new Uint8Array(pieces.reduce((n, p) => n + p.length, 0));
          let at = 0;
          for (const p of pieces) {
            bytes.set(p, at);
            at += p.length;
          }
          args[key] = bytes;
          key = null;
          pieces = [];
        } else if (part.endsWith(':[')) {
          key = JSON.parse(part.replace(/^,/, '').slice(0, -2));
        } else {
          Object.assign(args, JSON.parse(`{${part.replace(/^,/, '')}}`));
        }
      }
      return args;
    };
    Kept.prototype = Plain.prototype;
    window.Blob = Kept;
  });
}

