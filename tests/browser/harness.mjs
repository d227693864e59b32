// Drives a real program of the suite in Chromium.
//
// startProgram() starts the program executable with its own HOME, XDG
// folders, LOCALAPPDATA and USERPROFILE in a temporary folder, headless, with
// a browser wrapper that also opens a debugging port for this test, and
// attaches playwright-core to the program's window. runToExit() starts a
// program that is expected to end by itself.

import { spawn } from 'node:child_process';
import { accessSync, constants, copyFileSync, linkSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync, chmodSync, existsSync } from 'node:fs';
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
export const clearedVariable = /^LEDVIK_(ENGAGEMENT|PAPERS|TEST_SESSION|STATEMENT|DIALOG|[A-Z0-9]+_HOME$)/;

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

/** A browser wrapper: runs Chromium with the program's arguments plus a debugging port, and leaves a mark that it ran. */
function writeBrowserWrapper(root, port) {
  const wrapper = join(root, `browser-${port}.sh`);
  const marker = join(root, `browser-${port}.started`);
  // The browser's own messages, for a failure to say why it never listened.
  const log = join(root, `browser-${port}.log`);
  writeFileSync(
    wrapper,
    `#!/bin/sh\n: > '${marker}'\nexec '${findChromium()}' "$@" --remote-debugging-port=${port} 2>>'${log}'\n`,
  );
  chmodSync(wrapper, 0o755);
  // Where this start's messages begin in the log (an earlier browser of the same home may have written to it).
  const logFrom = existsSync(log) ? readFileSync(log).length : 0;
  return { wrapper, marker, log, logFrom };
}

/** What a browser that never listened left behind: whether it started, and the end of what it said. */
function browserReport({ marker, log }) {
  if (!existsSync(marker)) return 'the program never started its browser';
  const said = existsSync(log) ? readFileSync(log, 'utf8').trim().split('\n').slice(-20).join('\n') : '';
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
  const { wrapper, marker } = writeBrowserWrapper(iso.root, await freePort());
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
    return { code, stdout: stdout(), stderr: stderr(), browserStarted: existsSync(marker) };
  } finally {
    iso.cleanup();
  }
}

/**
 * Starts a program with its window and attaches to it. `program` is a name
 * in the build's bin folder or a path.
 * Options: env (extra variables), dialogAnswers (scripted dialog answers),
 * isolation (reuse another program's temporary home, for second copies).
 */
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

export async function startProgram({ program = 'ledvik_ledger_tidy', env: extra = {}, dialogAnswers, isolation, programFolder = binDir } = {}) {
  const iso = isolation ?? isolatedEnvironment(extra);
  const port = await freePort();
  const browserFiles = writeBrowserWrapper(iso.root, port);
  const { wrapper } = browserFiles;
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
    const browser = await connect(browserFiles, () => running, stderr, () => browserReport(browserFiles));
    const page = await programPage(browser);
    return {
      browser,
      page,
      port,
      pid: child.pid,
      env,
      isolation: iso,
      exited,
      stderr,
      origin: new URL(page.url()).origin,
      invoke: (name, args) => invokeFrom(page, name, args),
      dialogRequests: () =>
        dialogScript && existsSync(`${dialogScript}.log`)
          ? readFileSync(`${dialogScript}.log`, 'utf8').trim().split('\n').filter(Boolean).map((l) => JSON.parse(l))
          : [],
      stop: async () => {
        await browser.close().catch(() => {});
        return stop();
      },
    };
  } catch (error) {
    await stop();
    throw new Error(`${error.message}\n--- program stderr ---\n${stderr()}`);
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
function listeningAddress({ log, logFrom }) {
  if (!existsSync(log)) return null;
  const said = readFileSync(log).subarray(logFrom).toString('utf8');
  return /DevTools listening on (ws:\/\/\S+)/.exec(said)?.[1] ?? null;
}

async function connect(browserFiles, alive, stderr, report) {
  const deadline = Date.now() + windowReadyMs;
  for (;;) {
    if (!alive()) throw new Error(`the program ended before its window opened:\n${stderr()}`);
    const address = listeningAddress(browserFiles);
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
    const child = spawn('npm', ['run', 'build', '--silent', '--workspace', workspace], {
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
