// The launcher through the real program: a copy of it in a temporary folder
// beside stub tool scripts, in Chromium. The tiles' availability, a launch
// (the stub's arguments, folder, environment and streams, no zombie left),
// a missing tool, the footer link, the update notice with a stand-in
// opener, and the page's files as the shell serves them.

import assert from 'node:assert/strict';
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { binDir, runToExit, startProgram } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** A folder holding a copy of the launcher and the given stub tools. */
function installFolder(stubs) {
  const folder = mkdtempSync(join(tmpdir(), 'ledvik-launcher-'));
  copyFileSync(join(binDir, 'ledvik_launcher'), join(folder, 'ledvik_launcher'));
  chmodSync(join(folder, 'ledvik_launcher'), 0o755);
  const runs = join(folder, 'runs');
  mkdirSync(runs);
  for (const stem of stubs) {
    writeFileSync(
      join(folder, stem),
      `#!/bin/sh
out='${runs}'/$$
fd0=$(readlink /proc/$$/fd/0)
fd1=$(readlink /proc/$$/fd/1)
fd2=$(readlink /proc/$$/fd/2)
printf 'args=%s\ncwd=%s\nfd0=%s\nfd1=%s\nfd2=%s\n' "$#" "$(pwd)" "$fd0" "$fd1" "$fd2" > "$out.tmp"
tr '\\0' '\\n' < /proc/$$/environ > "$out.env"
mv "$out.tmp" "$out"
`,
    );
    chmodSync(join(folder, stem), 0o755);
  }
  return { folder, runs, cleanup: () => rmSync(folder, { recursive: true, force: true }) };
}

function environOf(pid) {
  return readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').filter(Boolean).sort();
}

/** Processes whose parent is `pid` and which are zombies. */
function zombieChildren(pid) {
  const out = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (fields[0] === 'Z' && Number(fields[1]) === pid) out.push(entry);
    } catch {
      // gone meanwhile
    }
  }
  return out;
}

async function closeWizard(page) {
  await page.getByRole('button', { name: 'Close' }).click();
}

describe('the launcher window', () => {
  let manifestServer;
  let manifestUrl;
  let opener;

  before(async () => {
    manifestServer = createServer((req, res) => {
      res.setHeader('Content-Type', 'application/json');
      res.end(JSON.stringify({ version: ' 1.2.0 ', url: 'https://ledvik.co.za/downloads/1.2.0/setup?redirect_to=/secret/path' }));
    });
    await new Promise((r) => manifestServer.listen(0, '127.0.0.1', r));
    manifestUrl = `http://127.0.0.1:${manifestServer.address().port}/downloads/latest.json`;
    // The desktop's opener, found on PATH: a stand-in that notes its arguments.
    opener = mkdtempSync(join(tmpdir(), 'ledvik-opener-'));
    writeFileSync(join(opener, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$@" >> '${opener}/opened'\n`);
    chmodSync(join(opener, 'xdg-open'), 0o755);
  });
  after(() => {
    manifestServer.close();
    rmSync(opener, { recursive: true, force: true });
  });

  it('starts an available tool on its own and refuses a missing one', async () => {
    const install = installFolder(['ledvik_lease_schedules']);
    const program = await startProgram({
      program: join(install.folder, 'ledvik_launcher'),
      env: { LEDVIK_UPDATE_MANIFEST_URL: 'http://127.0.0.1:9/nothing', PATH: `${opener}:${process.env.PATH}` },
    });
    const { page } = program;
    try {
      await closeWizard(page);
      const lease = page.locator('[data-command="launch_lease"]');
      const loans = page.locator('[data-command="launch_loans"]');
      await page.locator('[data-command="launch_lease"][data-availability="available"]').waitFor();
      await page.locator('[data-command="launch_loans"][data-availability="unavailable"]').waitFor();
      assert.equal(await loans.locator('.tile__state').textContent(), 'Unavailable');

      // Every tile's mark is a line drawing shown at 44 by 44 with one accent,
      // faded until the pointer is over it.
      await page.mouse.move(0, 0);
      const marks = await page.locator('.tile .tile__mark').evaluateAll((nodes) =>
        nodes.map((n) => ({
          tag: n.tagName.toLowerCase(),
          box: [n.getBoundingClientRect().width, n.getBoundingClientRect().height],
          viewBox: n.getAttribute('viewBox'),
          accents: n.querySelectorAll('[data-accent]').length,
          lines: n.querySelectorAll('path, rect, circle').length,
          opacity: getComputedStyle(n).opacity,
        })),
      );
      assert.equal(marks.length, 6);
      for (const mark of marks) {
        assert.deepEqual(
          { tag: mark.tag, box: mark.box, viewBox: mark.viewBox, accents: mark.accents, opacity: mark.opacity },
          { tag: 'svg', box: [44, 44], viewBox: '0 0 48 48', accents: 1, opacity: '0.85' },
        );
        assert.ok(mark.lines >= 3, 'a drawing, not a plain shape');
      }
      await lease.hover();
      assert.equal(await lease.locator('.tile__mark').evaluate((n) => getComputedStyle(n).opacity), '1');

      await lease.click();
      await page.getByText('Starting Lease Schedules…').waitFor();
      const startedAt = Date.now();
      assert.equal(await lease.getAttribute('aria-label'), 'Opening Lease Schedules');
      assert.equal(await page.locator('[data-command="launch_ldg"]').isDisabled(), true);
      await page.getByText('Starting Lease Schedules…').waitFor({ state: 'detached', timeout: 10000 });
      const held = Date.now() - startedAt;
      assert.ok(held >= 2000 && held < 6000, `held for ${held} ms`);

      for (let i = 0; i < 100 && readdirSync(install.runs).filter((f) => /^\d+$/.test(f)).length === 0; ++i) await sleep(50);
      const runs = readdirSync(install.runs).filter((f) => /^\d+$/.test(f));
      assert.equal(runs.length, 1, 'the stub ran once');
      const report = readFileSync(join(install.runs, runs[0]), 'utf8');
      assert.match(report, /^args=0$/m);
      assert.match(report, new RegExp(`^cwd=${install.folder}$`, 'm'));
      for (const fd of ['fd0', 'fd1', 'fd2']) assert.match(report, new RegExp(`^${fd}=/dev/null$`, 'm'));
      const childEnv = readFileSync(join(install.runs, `${runs[0]}.env`), 'utf8').split('\n').filter(Boolean).sort();
      assert.deepEqual(childEnv, environOf(program.pid));
      assert.deepEqual(zombieChildren(program.pid), []);

      await loans.click();
      const alert = page.getByRole('alert');
      await alert.waitFor();
      assert.equal(
        await alert.locator('p').textContent(),
        `Could not find Loan Book at '${install.folder}/ledvik_loan_book'. Reinstall or rebuild the complete Ledvik Tools suite.`,
      );
      await sleep(300);
      assert.equal(readdirSync(install.runs).filter((f) => /^\d+$/.test(f)).length, 1, 'nothing else started');

      // No set-up program beside the launcher: no footer link.
      const audit = await program.invoke('audit_suite_availability', {});
      assert.equal(audit.ok, true);
      assert.equal(audit.value.available, false);
      assert.equal(await page.getByRole('button', { name: /Ledvik Audit/ }).count(), 0);

      // The shell's own refusals.
      assert.deepEqual(await program.invoke('Launch_lease', {}), { ok: false, error: 'Command Launch_lease not found' });
      assert.deepEqual(await program.invoke('plugin:dialog|message', { message: 'x' }), {
        ok: false,
        error: 'Command plugin:dialog|message not allowed by ACL',
      });
    } finally {
      await program.stop();
      install.cleanup();
    }
  });

  it('shows the footer link beside the set-up program and announces a newer version', async () => {
    const install = installFolder(['ledvik_engagement_setup']);
    const program = await startProgram({
      program: join(install.folder, 'ledvik_launcher'),
      env: { LEDVIK_UPDATE_MANIFEST_URL: manifestUrl, PATH: `${opener}:${process.env.PATH}` },
    });
    const { page } = program;
    try {
      // The first-start tour closes on Escape as on its Close button.
      const tour = page.getByRole('dialog', { name: /./ }).filter({ has: page.getByRole('button', { name: 'Close' }) });
      await tour.waitFor();
      await page.keyboard.press('Escape');
      await tour.waitFor({ state: 'detached' });
      await page.getByRole('button', { name: /Ledvik Audit/ }).waitFor();
      const notice = page.getByRole('region', { name: 'Update available' });
      await notice.getByText('Version 1.2.0 is available.').waitFor();
      await notice.getByRole('button', { name: 'Get the update' }).click();
      const opened = join(opener, 'opened');
      for (let i = 0; i < 100 && !existsSync(opened); ++i) await sleep(50);
      assert.equal(readFileSync(opened, 'utf8'), 'https://ledvik.co.za/downloads/1.2.0/setup?redirect_to=/secret/path\n');
      const line = program.stderr().split('\n').find((l) => l.startsWith('[launcher] opening browser'));
      assert.equal(line, '[launcher] opening browser host=ledvik.co.za redirect_to_present=true');
      assert.ok(!program.stderr().includes('secret'), 'the path and query never reach the log');

      await page.getByRole('button', { name: /Ledvik Audit/ }).click();
      for (let i = 0; i < 100 && readdirSync(install.runs).filter((f) => /^\d+$/.test(f)).length === 0; ++i) await sleep(50);
      assert.equal(readdirSync(install.runs).filter((f) => /^\d+$/.test(f)).length, 1);
    } finally {
      await program.stop();
      install.cleanup();
    }
  });

  it('serves the page for every path and the files exactly', async () => {
    const install = installFolder([]);
    const program = await startProgram({
      program: join(install.folder, 'ledvik_launcher'),
      env: { LEDVIK_UPDATE_MANIFEST_URL: 'http://127.0.0.1:9/nothing' },
    });
    try {
      const answers = await program.page.evaluate(async () => {
        const out = {};
        for (const path of ['/', '/settings', '/fonts/IBMPlexMono-Regular.woff2']) {
          const res = await fetch(path);
          const bytes = new Uint8Array(await res.arrayBuffer());
          out[path] = { status: res.status, csp: res.headers.get('content-security-policy'), bytes: Array.from(bytes) };
        }
        const script = document.querySelector('script[type="module"]').getAttribute('src');
        const js = new Uint8Array(await (await fetch(script)).arrayBuffer());
        const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', js));
        out.hash = btoa(String.fromCharCode(...digest));
        return out;
      });
      const page = Buffer.from(answers['/'].bytes).toString('utf8');
      assert.match(page, /<title>Ledvik Tools<\/title>/);
      assert.deepEqual(answers['/settings'].bytes, answers['/'].bytes);
      assert.equal(answers['/settings'].status, 200);
      const font = readFileSync(
        join(import.meta.dirname, '..', '..', 'node_modules', '@fontsource', 'ibm-plex-mono', 'files', 'ibm-plex-mono-latin-400-normal.woff2'),
      );
      assert.ok(Buffer.from(answers['/fonts/IBMPlexMono-Regular.woff2'].bytes).equals(font), 'the font arrives byte for byte');
      assert.ok(answers['/'].csp.includes(`script-src 'self' 'sha256-${answers.hash}'`), answers['/'].csp);
    } finally {
      await program.stop();
      install.cleanup();
    }
  });

  it('ends with the reason, a plain status and no window when there is no display', async () => {
    const result = await runToExit({
      program: 'ledvik_launcher',
      env: { LEDVIK_BROWSER_HEADLESS: '0', DISPLAY: '', WAYLAND_DISPLAY: '' },
    });
    assert.equal(result.code, 101);
    assert.match(result.stderr, /An error occurred while running the application: No display is available/);
    assert.match(result.stderr, /xvfb-run -a \S+ledvik_launcher`\.\n$/, 'the sentence naming xvfb-run is the last word');
    assert.equal(result.browserStarted, false);
  });
});
