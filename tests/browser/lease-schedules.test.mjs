// The lease program in a real browser: its window and policy, its page keys,
// the theme script admitted by hash, the shell plug-in's _blank links, the
// dialog plug-in's confirm, its commands through the window's bridge, and
// the launcher starting it.

import assert from 'node:assert/strict';
import { chmodSync, copyFileSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { binDir, startProgram } from './harness.mjs';

const policy =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; connect-src 'self'";
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** The command line of the browser started with this debugging port. */
function browserCommandLine(port) {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const args = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0');
      if (args.includes(`--remote-debugging-port=${port}`) && args.some((a) => a.startsWith('--app='))) return args;
    } catch {
      // gone meanwhile
    }
  }
  return [];
}

describe('lease schedules window', () => {
  let app;
  let opener;
  before(async () => {
    // The desktop's opener, found on PATH: a stand-in that notes its arguments.
    opener = mkdtempSync(join(tmpdir(), 'ledvik-lease-opener-'));
    writeFileSync(join(opener, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$@" >> '${opener}/opened'\n`);
    chmodSync(join(opener, 'xdg-open'), 0o755);
    app = await startProgram({
      program: 'ledvik_lease_schedules',
      env: { PATH: `${opener}:${process.env.PATH}` },
      dialogAnswers: [true, false],
    });
  });
  after(async () => {
    await app?.stop();
    rmSync(opener, { recursive: true, force: true });
  });

  it('opens maximised, titled, with its browser arguments and policy', async () => {
    const { page } = app;
    assert.equal(await page.title(), 'Ledvik Lease Schedules');
    await page.getByText('Lease Schedules', { exact: true }).waitFor();
    const args = browserCommandLine(app.port);
    assert.ok(args.includes('--start-maximized'), args.join(' '));
    assert.deepEqual(
      args.filter((a) => a.startsWith('--disable-features=')),
      ['--disable-features=Translate,msWebOOUI,msPdfOOUI,msSmartScreenProtection,msAutofill,AutofillServerCommunication'],
    );
    const res = await fetch(`${app.origin}/index.html`);
    assert.equal(res.status, 200);
    assert.equal(res.headers.get('content-type')?.split(';')[0], 'text/html');
    const served = res.headers.get('content-security-policy');
    assert.ok(served.startsWith("default-src 'self'; script-src 'self' 'sha256-"), served);
    assert.equal(served.replace(/ 'sha256-[^']+'/g, ''), policy);
  });

  it('serves every page key byte for byte with its type', async () => {
    const dist = join(binDir, '..', 'ui', 'dist-lease-schedules');
    const files = [];
    const walk = (dir, prefix) => {
      for (const name of readdirSync(dir, { withFileTypes: true })) {
        if (name.isDirectory()) walk(join(dir, name.name), `${prefix}${name.name}/`);
        else files.push(`${prefix}${name.name}`);
      }
    };
    walk(dist, '/');
    assert.ok(files.includes('/index.html'));
    assert.equal(files.filter((f) => f.endsWith('.woff2')).length, 7, files.join(' '));
    const types = { html: 'text/html', js: 'text/javascript', css: 'text/css', woff2: 'font/woff2', json: 'application/json', webp: 'image/webp', png: 'image/png', svg: 'image/svg+xml' };
    for (const key of files) {
      const res = await fetch(`${app.origin}${key}`);
      assert.equal(res.status, 200, key);
      const ext = key.slice(key.lastIndexOf('.') + 1);
      assert.equal(res.headers.get('content-type')?.split(';')[0], types[ext], key);
      assert.deepEqual(Buffer.from(await res.arrayBuffer()), readFileSync(join(dist, key)), key);
    }
  });

  it('runs its theme script and no injected one', async () => {
    const { page } = app;
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'light');
    const ran = await page.evaluate(async () => {
      window.injectedRan = false;
      const s = document.createElement('script');
      s.textContent = 'window.injectedRan = true;';
      document.head.appendChild(s);
      await new Promise((r) => setTimeout(r, 100));
      return window.injectedRan;
    });
    assert.equal(ran, false);
  });

  it('sends a _blank https link to the opener and leaves a plain one alone', async () => {
    const { page } = app;
    const before = page.url();
    await page.evaluate(() => {
      for (const [id, target, href] of [
        ['blank', '_blank', 'https://example.com/rates'],
        ['plain', '', 'https://example.org/plain'],
        ['script', '_blank', 'javascript:void(0)'],
      ]) {
        const a = document.createElement('a');
        a.id = id;
        a.href = href;
        if (target) a.target = target;
        a.textContent = id;
        a.addEventListener('click', (e) => { if (id !== 'blank') e.preventDefault(); });
        document.body.appendChild(a);
      }
    });
    await page.click('#blank');
    await page.click('#plain');
    await page.click('#script');
    const file = join(opener, 'opened');
    for (let i = 0; i < 100 && !existsSync(file); i += 1) await sleep(50);
    await sleep(300);
    assert.deepEqual(readFileSync(file, 'utf8').trim().split('\n'), ['https://example.com/rates']);
    assert.equal(page.url(), before);
  });

  it('answers window.confirm from the script, and alert without waiting', async () => {
    const { page } = app;
    assert.equal(await page.evaluate(() => window.confirm('Delete the lease?')), true);
    assert.equal(await page.evaluate(() => window.confirm('Again?')), false);
    const requests = app.dialogRequests();
    assert.deepEqual(requests.slice(0, 2).map((r) => [r.kind, r.message]), [
      ['confirm', 'Delete the lease?'],
      ['confirm', 'Again?'],
    ]);
  });

  it('reaches its commands and refuses names and operations it does not grant', async () => {
    assert.deepEqual(await app.invoke('get_leases', {}), {
      ok: true,
      value: { schemaVersion: 1, registerName: 'Lease Register', leases: [], authoritativeSummariesAvailable: true, blockingLeaseIds: [] },
    });
    // The import template comes back raw, the bytes of an xlsx package.
    const template = await app.invoke('generate_lease_import_template', {});
    assert.equal(template.ok, true);
    assert.ok(template.value instanceof Uint8Array);
    assert.deepEqual([...template.value.slice(0, 4)], [80, 75, 3, 4]);
    // A file's bytes go out raw beside its path and are written as they are.
    const written = join(app.env.HOME, 'template copy.xlsx');
    const wrote = await app.page.evaluate(
      ([path, bytes]) =>
        window.__LEDVIK__
          .invoke('write_binary_file', { path, bytes: new Uint8Array(bytes), [Symbol.for('ledvik.bytesArgument')]: 'bytes' })
          .then((value) => ({ ok: true, value }), (error) => ({ ok: false, error })),
      [written, [...template.value]],
    );
    assert.deepEqual(wrote, { ok: true, value: null });
    assert.deepEqual(readFileSync(written), Buffer.from(template.value));
    // A text file is written only where the guard allows it.
    assert.deepEqual(await app.invoke('write_text_file', { path: 'nowhere.txt', contents: 'y' }), {
      ok: false,
      error: 'Refused to write: the path must be an absolute path inside your user folder.',
    });
    const companies = await app.invoke('get_companies', {});
    assert.equal(companies.ok, true);
    assert.deepEqual(companies.value.companies.map((c) => c.name), ['Default Entity']);
    assert.deepEqual(await app.invoke('create_company', { name: 'A', framework: 'fullIfrs' }), {
      ok: false,
      error:
        'invalid args `financialYearEndMonth` for command `create_company`: command create_company missing required key financialYearEndMonth',
    });
    for (const name of ['Get_leases', 'get_leases ', 'get_lease']) {
      assert.deepEqual(await app.invoke(name, {}), { ok: false, error: `Command ${name} not found` });
    }
    for (const name of ['plugin:window|set_title', 'plugin:shell|execute']) {
      const answer = await app.invoke(name, {});
      assert.equal(answer.ok, false);
      assert.match(answer.error, /not (found|allowed)/);
    }
    assert.equal(await app.page.title(), 'Ledvik Lease Schedules');
  });
});

describe('the launcher beside it', () => {
  it('starts the lease program from its tile', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'ledvik-lease-launcher-'));
    for (const name of ['ledvik_launcher', 'ledvik_lease_schedules']) {
      copyFileSync(join(binDir, name), join(folder, name));
      chmodSync(join(folder, name), 0o755);
    }
    // The running copies of the lease program started from this folder.
    const leasePids = () =>
      readdirSync('/proc').filter((entry) => {
        if (!/^\d+$/.test(entry)) return false;
        try {
          return readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0')[0] === join(folder, 'ledvik_lease_schedules');
        } catch {
          return false;
        }
      });
    const launcher = await startProgram({
      program: join(folder, 'ledvik_launcher'),
      env: { LEDVIK_UPDATE_MANIFEST_URL: 'http://127.0.0.1:9/nothing' },
    });
    try {
      const answer = await launcher.invoke('launch_lease', {});
      assert.deepEqual(answer, { ok: true, value: 'launched' });
      // The lease program runs, found by its executable beside the launcher.
      let running = false;
      for (let i = 0; i < 100 && !running; i += 1) {
        running = leasePids().length > 0;
        if (!running) await sleep(100);
      }
      assert.ok(running, 'the lease program started');
    } finally {
      // The lease program (and the browser it drives) lives in the launcher's
      // scratch home: end it and wait for it before that home is removed.
      for (const pid of leasePids()) {
        try {
          process.kill(Number(pid), 'SIGTERM');
        } catch {
          // gone meanwhile
        }
      }
      for (let i = 0; i < 150 && leasePids().length > 0; i += 1) await sleep(100);
      // Its browser may still be closing over its profile in that home: end
      // it too and wait, so the home is not removed while it writes.
      const leaseBrowserPids = () =>
        readdirSync('/proc').filter((entry) => {
          if (!/^\d+$/.test(entry) || Number(entry) === process.pid) return false;
          try {
            const line = readFileSync(`/proc/${entry}/cmdline`, 'utf8');
            return line.includes(launcher.isolation.root) && line.includes('ledvik-lease-schedules');
          } catch {
            return false;
          }
        });
      for (const pid of leaseBrowserPids()) {
        try {
          process.kill(Number(pid), 'SIGTERM');
        } catch {
          // gone meanwhile
        }
      }
      for (let i = 0; i < 150 && leaseBrowserPids().length > 0; i += 1) await sleep(100);
      await launcher.stop();
      rmSync(folder, { recursive: true, force: true });
    }
  });
});
