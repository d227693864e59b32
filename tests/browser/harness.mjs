// Drives a real program of the suite in Chromium.
//
// startProgram() starts the program executable with its own HOME, XDG
// folders, LOCALAPPDATA and USERPROFILE in a temporary folder, headless, with
// a browser wrapper that also opens a debugging port for this test, and
// attaches playwright-core to the program's window. runToExit() starts a
// program that is expected to end by itself.

import { spawn } from 'node:child_process';
import { accessSync, constants, copyFileSync, linkSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync, chmodSync, existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { delimiter, join, resolve } from 'node:path';
import { chromium } from 'playwright-core';

const repoRoot = resolve(import.meta.dirname, '..', '..');
export const binDir = process.env.LEDVIK_BIN ?? join(repoRoot, 'build', 'bin');

export function findChromium() {
  if (process.env.LEDVIK_TEST_CHROMIUM) return process.env.LEDVIK_TEST_CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome', 'google-chrome-stable']) {
      const candidate = join(dir, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  throw new Error('No Chromium on PATH for the browser tests.');
}

/**
 * Clicks a control whose action closes the window, and waits until the page
 * has closed. The close may cut the click itself short; that is only an
 * error while the page is still open.
 */
export async function clickToClose(page, control) {
  const closed = page.waitForEvent('close');
  await control.click({ noWaitAfter: true }).catch((error) => {
    if (!page.isClosed()) throw error;
  });
  await closed;
}

/** The text of what a field's aria-describedby names, in order and joined by a space; null when it names nothing. */
export async function fieldDescription(field) {
  return field.evaluate((element) => {
    const ids = (element.getAttribute('aria-describedby') ?? '').split(/\s+/).filter((id) => id !== '');
    if (ids.length === 0) return null;
    return ids.map((id) => element.ownerDocument.getElementById(id)?.textContent ?? '').join(' ');
  });
}

export function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The caller's variables an isolated run drops: the launch and test ones,
// and every program's own home folder (LEDVIK_LT_HOME, LEDVIK_JP_HOME, ...),
// which would otherwise point a program at the caller's papers.
export const clearedVariable = /^LEDVIK_(ENGAGEMENT|PAPERS|TEST_SESSION|STATEMENT|DIALOG|WINDOW_PORT|[A-Z0-9]+_HOME$)/;

/** A temporary home with the folders the programs use, and the environment naming them. */
export function isolatedEnvironment(extra = {}, at = null) {
  // `at`: a folder of the caller's choosing (made afresh) instead of a new
  // temporary one, for runs whose outputs name their folders and are compared.
  if (at) {
    rmSync(at, { recursive: true, force: true });
    mkdirSync(at, { recursive: true });
  }
  const root = at ?? mkdtempSync(join(tmpdir(), 'ledvik-browser-'));
  const dirs = {
    HOME: join(root, 'home'),
    XDG_DATA_HOME: join(root, 'home', '.local', 'share'),
    XDG_CONFIG_HOME: join(root, 'home', '.config'),
    XDG_CACHE_HOME: join(root, 'home', '.cache'),
    LOCALAPPDATA: join(root, 'localappdata'),
    USERPROFILE: join(root, 'profile'),
  };
  for (const d of Object.values(dirs)) mkdirSync(d, { recursive: true });
  const env = { ...process.env, ...dirs, LEDVIK_BROWSER_HEADLESS: '1' };
  // The launch and test variables of the caller's shell must not leak in,
  // nor its roaming folder: the roaming data follows LOCALAPPDATA here.
  delete env.APPDATA;
  for (const name of Object.keys(env)) {
    if (clearedVariable.test(name)) delete env[name];
  }
  Object.assign(env, extra);
  // A browser that has just ended may still be flushing its profile: retry.
  return { root, env, cleanup: () => rmSync(root, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 }) };
}

/** A client's engagement.json as the Engagement Setup writes it; `materiality` replaces its figures. */
export const engagementOf = (clientName, yearEnd, materiality = { overall: '250000.00', performance: '187500', clearlyTrivial: '12500' }) => ({
  clientName,
  yearEnd,
  framework: 'ifrs',
  accountingSystem: 'sage',
  materiality: { ...materiality, workingPaperRef: '<10.60>' },
  preparer: { initials: 'AB', fullName: 'Ann Bee' },
  preparedOn: '2025-03-01',
  revision: 1,
});

// Every browser a program of a test starts runs through one wrapper, which
// adds a debugging port for the test and leaves a record of the browser in
// `<root>/browsers`: "<browser pid>.parent" (the program that started it,
// its pid and executable) and "<browser pid>.log" (what the browser said).
// The first browser of a wrapper listens on the port the test chose; any
// other (the window of a program that the first one started, which inherits
// the wrapper) on a port of the system's choosing, so each window has a
// channel of its own.

/** A browser wrapper: runs Chromium with the program's arguments plus a debugging port, and records the browser. */
function writeBrowserWrapper(root, port) {
  const wrapper = join(root, `browser-${port}.sh`);
  const records = join(root, 'browsers');
  mkdirSync(records, { recursive: true });
  const first = join(root, `browser-${port}.first`);
  writeFileSync(
    wrapper,
    [
      '#!/bin/sh',
      `records='${records}'`,
      `if mkdir '${first}' 2>/dev/null; then port=${port}; else port=0; fi`,
      'exe=$(readlink "/proc/$PPID/exe")',
      'printf \'%s\\n%s\\n\' "$PPID" "$exe" > "$records/$$.parent.tmp" && mv "$records/$$.parent.tmp" "$records/$$.parent"',
      `exec '${findChromium()}' "$@" --remote-debugging-port=$port 2>"$records/$$.log"`,
      '',
    ].join('\n'),
  );
  chmodSync(wrapper, 0o755);
  return { wrapper, records };
}

/** The browsers the wrapper has recorded: {browserPid, programPid, program (executable path), log}. */
function browserRecords(records) {
  if (!existsSync(records)) return [];
  return readdirSync(records)
    .filter((name) => name.endsWith('.parent'))
    .map((name) => {
      const browserPid = Number(name.slice(0, -'.parent'.length));
      const [programPid, program] = readFileSync(join(records, name), 'utf8').split('\n');
      return { browserPid, programPid: Number(programPid), program, log: join(records, `${browserPid}.log`) };
    });
}

/** What a browser that never listened left behind: whether it started, and the end of what it said. */
function browserReport(records, programPid) {
  const record = browserRecords(records).find((r) => r.programPid === programPid);
  if (!record) return 'the program never started its browser';
  const said = existsSync(record.log) ? readFileSync(record.log, 'utf8').trim().split('\n').slice(-20).join('\n') : '';
  return `the browser started; its last messages:\n${said || '(none)'}`;
}

function collect(stream) {
  const chunks = [];
  stream.on('data', (c) => chunks.push(c));
  return () => Buffer.concat(chunks).toString('utf8');
}

/** Runs a program that should end on its own; gives its status, output and whether a browser started. */
export async function runToExit({ program = 'ledvik_ledger_tidy', env: extra = {}, timeoutMs = 30000 } = {}) {
  const iso = isolatedEnvironment(extra);
  const { wrapper, records } = writeBrowserWrapper(iso.root, await freePort());
  try {
    const child = spawn(resolve(binDir, program), [], {
      env: { ...iso.env, LEDVIK_BROWSER: wrapper },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    const stdout = collect(child.stdout);
    const stderr = collect(child.stderr);
    const code = await new Promise((done, reject) => {
      const timer = setTimeout(() => {
        child.kill('SIGKILL');
        reject(new Error(`${program} did not end within ${timeoutMs} ms`));
      }, timeoutMs);
      child.on('exit', (status, signal) => {
        clearTimeout(timer);
        done(status ?? `signal ${signal}`);
      });
    });
    return { code, stdout: stdout(), stderr: stderr(), browserStarted: browserRecords(records).some((r) => r.programPid === child.pid) };
  } finally {
    iso.cleanup();
  }
}

/**
 * A folder holding only the named program (a hard link where the file system
 * allows, else a copy), for a run that must not find the suite's other
 * programs beside it.
 */
export function programAlone(program, folder) {
  mkdirSync(folder, { recursive: true });
  const target = join(folder, program);
  try {
    linkSync(resolve(binDir, program), target);
  } catch {
    copyFileSync(resolve(binDir, program), target);
    chmodSync(target, 0o755);
  }
  return folder;
}

/**
 * Starts a program with its window and attaches to it. `program` is a name
 * in the build's bin folder or a path.
 * Options: env (extra variables), dialogAnswers (scripted dialog answers),
 * isolation (reuse another program's temporary home, for second copies).
 * The handle's window(program) attaches to the window of a program this one
 * starts (see windowHandle).
 */
export async function startProgram({ program = 'ledvik_ledger_tidy', env: extra = {}, dialogAnswers, isolation, programFolder = binDir } = {}) {
  const iso = isolation ?? isolatedEnvironment(extra);
  const port = await freePort();
  const { wrapper, records } = writeBrowserWrapper(iso.root, port);
  const env = { ...iso.env, ...extra, LEDVIK_BROWSER: wrapper };
  let dialogScript;
  if (dialogAnswers) {
    dialogScript = join(iso.root, `dialogs-${port}.json`);
    writeFileSync(dialogScript, JSON.stringify(dialogAnswers));
    env.LEDVIK_DIALOG_SCRIPT = dialogScript;
  }
  const child = spawn(resolve(programFolder, program), [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const stderr = collect(child.stderr);
  collect(child.stdout);
  const exited = new Promise((done) => child.on('exit', (status, signal) => done(status ?? `signal ${signal}`)));
  let running = true;
  exited.then(() => {
    running = false;
  });

  const stop = async () => {
    if (running) child.kill('SIGTERM');
    const code = await Promise.race([exited, sleep(15000).then(() => 'timeout')]);
    if (code === 'timeout') {
      child.kill('SIGKILL');
      await exited;
    }
    if (!isolation) iso.cleanup();
    return code;
  };

  try {
    const record = await browserOf(records, child.pid, () => running, stderr);
    const browser = await connect(record, () => running, stderr, () => browserReport(records, child.pid));
    const page = await programPage(browser);
    return windowHandle({ browser, page, pid: child.pid, env, isolation: iso, records, dialogScript, exited, stderr, port, stop });
  } catch (error) {
    await stop();
    throw new Error(`${error.message}\n--- program stderr ---\n${stderr()}`);
  }
}

/** The requests a dialog script has logged, one object each. */
function loggedDialogs(script) {
  return script && existsSync(`${script}.log`)
    ? readFileSync(`${script}.log`, 'utf8').trim().split('\n').filter(Boolean).map((l) => JSON.parse(l))
    : [];
}

/**
 * What a test holds of a program's window: its browser and page, the
 * program's pid and environment, its dialog script (dialogRequests() gives
 * what it asked; answerDialogs(list) sets the answers its next dialogs take,
 * in order, counted from its first) and stop() (which first stops the
 * windows attached through it).
 *
 * window(program) waits for the window of a program that this one (or
 * another program of the same home) starts and attaches to it: its own
 * browser, reached over a debugging port of its own, its page, and the
 * dialog script the starting program gave it ("<script>.<program>", so that
 * each program of a road answers apart; the starting program must itself
 * be scripted, with dialogAnswers), holding no answers yet. Each started
 * window is attached once; a second start of the same program gives a new
 * window.
 */
function windowHandle({ browser, page, pid, env, isolation, records, dialogScript, exited, stderr, port, stop }) {
  const started = [];
  return {
    browser,
    page,
    port,
    pid,
    env,
    isolation,
    exited,
    stderr,
    dialogScript,
    origin: new URL(page.url()).origin,
    invoke: (name, args) => invokeFrom(page, name, args),
    dialogRequests: () => loggedDialogs(dialogScript),
    answerDialogs: (answers) => {
      if (!dialogScript) throw new Error('this window has no dialog script: start the first program with dialogAnswers');
      writeFileSync(dialogScript, JSON.stringify(answers));
    },
    window: async (program, { timeoutMs = windowReadyMs } = {}) => {
      const handle = await startedWindow(records, program, isolation, timeoutMs);
      started.push(handle);
      return handle;
    },
    stop: async () => {
      while (started.length > 0) await started.pop().stop();
      await browser.close().catch(() => {});
      return stop();
    },
  };
}

// The browsers already attached, by record ("<browser pid>:<program pid>").
const attached = new Set();

/** Waits for the record of the browser the program with this pid starts, and claims it. */
async function browserOf(records, programPid, alive, stderr) {
  const deadline = Date.now() + windowReadyMs;
  for (;;) {
    const record = browserRecords(records).find((r) => r.programPid === programPid && !attached.has(`${r.browserPid}:${r.programPid}`));
    if (record) {
      attached.add(`${record.browserPid}:${record.programPid}`);
      return record;
    }
    if (!alive()) throw new Error(`the program ended before its window opened:\n${stderr()}`);
    if (Date.now() > deadline) throw new Error(`the browser did not start (${browserReport(records, programPid)})`);
    await sleep(100);
  }
}

const programAlive = (pid) => {
  try {
    // A program that has ended but is not yet reaped by whoever adopted it is gone too.
    return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
};

/** The environment a running program was started with. */
function environmentOf(pid) {
  const env = {};
  for (const entry of readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0')) {
    const at = entry.indexOf('=');
    if (at > 0) env[entry.slice(0, at)] = entry.slice(at + 1);
  }
  return env;
}

/** Attaches to the next window of `program` that a program of this home starts. */
async function startedWindow(records, program, isolation, timeoutMs) {
  const name = program.split('/').pop();
  const deadline = Date.now() + timeoutMs;
  let record;
  while (!record) {
    record = browserRecords(records).find(
      (r) => r.program.split('/').pop() === name && !attached.has(`${r.browserPid}:${r.programPid}`) && programAlive(r.programPid),
    );
    if (!record && Date.now() > deadline) throw new Error(`no window of ${name} was started`);
    if (!record) await sleep(100);
  }
  attached.add(`${record.browserPid}:${record.programPid}`);
  const pid = record.programPid;
  const env = environmentOf(pid);
  // A new program answers from its script's first answer: it starts with
  // none (answerDialogs gives them) and an empty log, even where an earlier
  // copy of the same program left its own.
  if (env.LEDVIK_DIALOG_SCRIPT) {
    writeFileSync(env.LEDVIK_DIALOG_SCRIPT, '[]');
    rmSync(`${env.LEDVIK_DIALOG_SCRIPT}.log`, { force: true });
  }
  const alive = () => programAlive(pid);
  const stop = async () => {
    try {
      process.kill(pid, 'SIGTERM');
    } catch {
      // already gone
    }
    const until = Date.now() + 15000;
    while (programAlive(pid) && Date.now() < until) await sleep(100);
    if (programAlive(pid)) process.kill(pid, 'SIGKILL');
    return null;
  };
  try {
    const browser = await connect(record, alive, () => '', () => browserReport(records, pid));
    const page = await programPage(browser);
    return windowHandle({ browser, page, pid, env, isolation, records, dialogScript: env.LEDVIK_DIALOG_SCRIPT, exited: null, stderr: () => '', port: null, stop });
  } catch (error) {
    await stop();
    throw new Error(`the window of ${name}: ${error.message}`);
  }
}

// How long a program may take to open its window and render its page. A
// loaded machine can take well over the usual half minute; a program that
// dies fails at once instead of waiting this out.
const windowReadyMs = 120000;
// How long one step on a program page waits for what it looks for.
const programStepMs = 60000;

// The address the browser says it listens on. The port was free when it was
// chosen, but another process may take it on 127.0.0.1 before the browser
// binds, and the browser then listens on [::1] instead: asking 127.0.0.1 would
// reach that other process, so only the browser's own words are trusted.
function listeningAddress({ log }) {
  if (!existsSync(log)) return null;
  const said = readFileSync(log, 'utf8');
  return /DevTools listening on (ws:\/\/\S+)/.exec(said)?.[1] ?? null;
}

async function connect(record, alive, stderr, report) {
  const deadline = Date.now() + windowReadyMs;
  for (;;) {
    if (!alive()) throw new Error(`the program ended before its window opened:\n${stderr()}`);
    const address = listeningAddress(record);
    if (address) {
      try {
        return await chromium.connectOverCDP(address);
      } catch {
        // listening, not yet answering
      }
    }
    if (Date.now() > deadline) throw new Error(`the browser did not open its debugging port (${report()})`);
    await sleep(100);
  }
}

/**
 * The program's own page once its window is ready: served from loopback,
 * loaded, with the bridge defined and the page rendered into its root.
 */
async function programPage(browser) {
  const deadline = Date.now() + windowReadyMs;
  for (;;) {
    for (const context of browser.contexts()) {
      for (const page of context.pages()) {
        if (page.url().startsWith('http://127.0.0.1:')) {
          const left = Math.max(deadline - Date.now(), 1000);
          await page.waitForFunction(() => typeof window.__LEDVIK__ === 'object', null, { timeout: left });
          await page.waitForLoadState('load', { timeout: left });
          // A program page has drawn its root; a window without a page of its own has none.
          await page.waitForFunction(() => {
            const root = document.getElementById('root');
            return root === null || root.firstElementChild !== null;
          }, null, {
            timeout: left,
          });
          page.setDefaultTimeout(programStepMs);
          return page;
        }
      }
    }
    if (Date.now() > deadline) throw new Error('the program window did not load its page');
    await sleep(100);
  }
}

/** Calls a command from the page; gives {ok: true, value} or {ok: false, error}. */
export function invokeFrom(page, name, args) {
  return page.evaluate(
    ([n, a]) =>
      window.__LEDVIK__.invoke(n, a).then(
        (value) => ({ ok: true, value }),
        (error) => ({ ok: false, error }),
      ),
    [name, args],
  );
}

// ---- Ledger tidy: the steps every journey through the layout takes.

/** The column jobs of a ledger laid out as date, account code, account name, description, debit and credit. */
export const LEDGER_COLUMN_JOBS = [
  ['A', 'Date'],
  ['B', 'Account code'],
  ['C', 'Account name'],
  ['D', 'Description'],
  ['E', 'Debit'],
  ['F', 'Credit'],
];

/**
 * Opens the source the file dialog answers with, takes row 1 as the header,
 * gives each column letter its job ([[letter, job], ...]) and says the account
 * stands on every posting row.
 */
export async function openAndAssignColumns(page, jobsFor) {
  await page.getByRole('button', { name: 'Open workbook' }).click();
  await page.getByRole('heading', { name: 'How is this file laid out?' }).waitFor({ timeout: 30000 });
  await page.getByRole('button', { name: /^Row 1\b/ }).click();
  for (const [letter, job] of jobsFor) {
    await page.getByRole('button', { name: new RegExp(`^Column ${letter},`) }).click();
    await page.getByRole('group', { name: `Job for column ${letter}` }).getByRole('radio', { name: job, exact: true }).check();
  }
  await page.getByRole('radio', { name: 'Account is on every posting row' }).check();
}

/** Enters the year end (confirmed with Enter) and the client name. */
export async function fillYearEndAndClient(page, yearEnd, clientName) {
  const field = page.getByLabel('Year end');
  await field.fill(yearEnd);
  await field.press('Enter');
  await page.getByLabel('Client name').fill(clientName);
}

/** Waits until the reading can be reviewed, then opens the review. */
export async function openReview(page) {
  const review = page.getByRole('button', { name: 'Review this reading' });
  await page.waitForFunction((el) => !el.disabled, await review.elementHandle(), { timeout: 30000 });
  await review.click();
  await page.getByRole('heading', { name: 'Review this reading' }).waitFor({ timeout: 30000 });
}

// ---- Pages without the program: a built UI served from a folder.

/** Builds a UI workspace (for example apps/ledger-tidy/ui) into a fresh temporary folder; gives the folder. */
export async function buildUi(workspace) {
  const out = mkdtempSync(join(tmpdir(), 'ledvik-ui-'));
  const code = await new Promise((done) => {
    // Each build writes to its own folder, so two test files may build one page side by side:
    // the bundler's guard against a second build of the same project is not needed here.
    const child = spawn('npm', ['run', 'build', '--silent', '--workspace', workspace, '--', '--bypass-lock'], {
      cwd: repoRoot,
      env: { ...process.env, LEDVIK_UI_OUT: out },
      stdio: ['ignore', 'ignore', 'inherit'],
    });
    child.on('exit', (status) => done(status));
  });
  if (code !== 0) throw new Error(`building ${workspace} failed with status ${code}`);
  return out;
}

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
  '.json': 'application/json',
};

/** Serves a folder on loopback; gives {origin, close}. Only files inside the folder are served. */
export async function serveFolder(folder) {
  const { createServer: createHttpServer } = await import('node:http');
  const { extname, normalize, sep } = await import('node:path');
  const root = resolve(folder);
  const server = createHttpServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = normalize(join(root, path === '/' ? 'index.html' : path));
    if (!file.startsWith(root + sep) || !existsSync(file)) {
      res.statusCode = 404;
      res.end();
      return;
    }
    res.setHeader('Content-Type', contentTypes[extname(file)] ?? 'application/octet-stream');
    res.setHeader(
      'Content-Security-Policy',
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self' data:; connect-src 'self'",
    );
    res.end(readFileSync(file));
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return { origin: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((r) => server.close(r)) };
}

/** Debian's Chromium, headless, driven by playwright-core. */
export function launchChromium() {
  return chromium.launch({ executablePath: findChromium(), headless: true, args: process.getuid?.() === 0 ? ['--no-sandbox'] : [] });
}

/**
 * Gives a page a stand-in for the desktop shell's command bridge: each call
 * goes to answer(name, args) in the test, which returns a value or throws
 * the rejection value. Install before the page loads.
 */
export async function installScriptedBridge(page, answer) {
  await page.exposeFunction('__ledvikScriptedCall', async (name, args) => {
    try {
      return { ok: true, value: (await answer(name, args)) ?? null };
    } catch (error) {
      return { ok: false, error };
    }
  });
  await page.addInitScript(() => {
    const call = window.__ledvikScriptedCall;
    Object.defineProperty(window, '__LEDVIK__', {
      value: Object.freeze({
        invoke: (name, args) =>
          call(String(name), args === undefined ? {} : args).then((answer) => {
            if (answer.ok) return answer.value;
            throw answer.error;
          }),
      }),
    });
  });
}

/**
 * A stand-in for the desktop opener (xdg-open) in `folder`: put `bin` first
 * on a program's PATH; opened() waits up to five seconds for its first call
 * and gives every argument it was handed, one a line, in order.
 */
export function stubOpener(folder) {
  const bin = join(folder, 'bin');
  const log = join(bin, 'opened');
  mkdirSync(bin, { recursive: true });
  writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$@" >> '${log}'\n`);
  chmodSync(join(bin, 'xdg-open'), 0o755);
  return {
    bin,
    opened: async () => {
      for (let i = 0; i < 100 && !existsSync(log); i += 1) await sleep(50);
      return existsSync(log) ? readFileSync(log, 'utf8').trim().split('\n') : [];
    },
  };
}

/** Adds a link to `href` with the target "_blank" to the page and clicks it. */
export async function clickBlankLink(page, href) {
  await page.evaluate((address) => {
    const a = document.createElement('a');
    a.id = 'ledvik-blank-link';
    a.href = address;
    a.target = '_blank';
    a.textContent = 'Open';
    document.body.appendChild(a);
  }, href);
  await page.click('#ledvik-blank-link');
  await page.evaluate(() => document.getElementById('ledvik-blank-link')?.remove());
}
