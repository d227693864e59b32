// The engagement set-up program through the real program in Chromium: its
// window and page as the shell serves them, the window's allow-list, and
// the launcher's footer link starting this program when it is built beside
// the launcher.

import assert from 'node:assert/strict';
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { binDir, startProgram } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const policy =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; connect-src 'self'";

/** Running processes as {pid, parent, exe, cmdline}. */
function processes() {
  const out = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      let exe = '';
      try {
        exe = readlinkSync(`/proc/${entry}/exe`);
      } catch {
        // not ours to read
      }
      const cmdline = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0');
      out.push({ pid: Number(entry), state: fields[0], parent: Number(fields[1]), exe, cmdline });
    } catch {
      // gone meanwhile
    }
  }
  return out;
}

describe('the engagement set-up window', () => {
  it('serves its page for every path with the policy and keeps to its allow-list', async () => {
    const program = await startProgram({ program: 'ledvik_engagement_setup', dialogAnswers: [null] });
    const { page } = program;
    try {
      assert.equal(await page.title(), 'Ledvik Audit');
      assert.equal(await page.getByRole('heading', { level: 1 }).textContent(), 'Ledvik Audit');
      const answers = await page.evaluate(async () => {
        const out = {};
        for (const path of ['/', '/settings', '/INDEX.HTML', '/index.html']) {
          const res = await fetch(path);
          out[path] = {
            status: res.status,
            type: res.headers.get('content-type'),
            csp: res.headers.get('content-security-policy'),
            text: await res.text(),
          };
        }
        return out;
      });
      const home = answers['/'];
      assert.equal(home.status, 200);
      assert.match(home.type, /^text\/html/);
      assert.match(home.text, /<title>Ledvik Audit<\/title>/);
      assert.match(home.text, /<div id="root"><\/div>/);
      assert.equal(home.csp, policy);
      for (const path of ['/settings', '/INDEX.HTML', '/index.html']) {
        assert.deepEqual(answers[path], home, path);
      }

      // Own commands answer; a name in another case or spelling is refused by the allow-list.
      const availability = await program.invoke('audit_tool_availability', {});
      assert.equal(availability.ok, true);
      assert.equal(availability.value.length, 25);
      assert.deepEqual(await program.invoke('Launch_ppe_wp', {}), {
        ok: false,
        error: 'Command Launch_ppe_wp not allowed by ACL',
      });
      assert.deepEqual(await program.invoke('launch-ppe-wp', {}), {
        ok: false,
        error: 'Command launch-ppe-wp not allowed by ACL',
      });
      // The dialog plug-in's default set is granted: the shell shows the dialog.
      assert.deepEqual(await program.invoke('plugin:dialog|open', { title: 'Choose the Ledvik folder', directory: true }), {
        ok: true,
        value: null,
      });
      assert.equal(program.dialogRequests().length, 1);
    } finally {
      await program.stop();
    }
  });

  it('is started by the launcher footer link when it is built beside the launcher', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'ledvik-suite-'));
    for (const name of ['ledvik_launcher', 'ledvik_engagement_setup']) {
      copyFileSync(join(binDir, name), join(folder, name));
      chmodSync(join(folder, name), 0o755);
    }
    mkdirSync(join(folder, 'work'));
    const setupFile = join(folder, 'ledvik_engagement_setup');
    const launcher = await startProgram({
      program: join(folder, 'ledvik_launcher'),
      env: { LEDVIK_UPDATE_MANIFEST_URL: 'http://127.0.0.1:9/nothing' },
    });
    let started;
    let windowProcess;
    try {
      const { page } = launcher;
      await page.getByRole('button', { name: 'Close' }).click();
      await page.getByRole('button', { name: /Ledvik Audit/ }).click();
      for (let i = 0; i < 200 && !started; ++i) {
        started = processes().find((p) => p.exe === setupFile);
        if (!started) await sleep(50);
      }
      assert.ok(started, 'the set-up program is running');
      assert.notEqual(started.parent, launcher.pid, 'it runs on its own, not as the launcher child');

      // It opens its own window: a browser on its own page, which it serves.
      let address;
      for (let i = 0; i < 600 && !address; ++i) {
        windowProcess = processes().find(
          (p) => p.parent === started.pid && p.cmdline.some((a) => a.startsWith('--app=http://127.0.0.1:')),
        );
        address = windowProcess?.cmdline.find((a) => a.startsWith('--app='))?.slice('--app='.length);
        if (!address) await sleep(100);
      }
      assert.ok(address, 'the set-up program opened its window');
      const res = await fetch(address);
      assert.equal(res.status, 200);
      assert.match(await res.text(), /<title>Ledvik Audit<\/title>/);
      assert.equal(processes().find((p) => p.pid === started.pid)?.state !== 'Z', true);
    } finally {
      // The set-up program and its window end before their folders go.
      const ours = [started, windowProcess].filter(Boolean).map((p) => p.pid);
      const alive = () => processes().filter((p) => ours.includes(p.pid) && p.state !== 'Z');
      if (started) {
        try {
          process.kill(started.pid, 'SIGTERM');
        } catch {
          // already ended
        }
      }
      for (let i = 0; i < 200 && alive().length > 0; ++i) await sleep(50);
      for (const p of alive()) process.kill(p.pid, 'SIGKILL');
      for (let i = 0; i < 100 && alive().length > 0; ++i) await sleep(50);
      await launcher.stop();
      rmSync(folder, { recursive: true, force: true });
    }
  });
});
