// The ledger-tidy program in a real browser: its window, its command bridge
// and the guards around the bridge.

import assert from 'node:assert/strict';
import { request } from 'node:http';
import { createServer } from 'node:http';
import { after, before, describe, it } from 'node:test';
import { runToExit, startProgram } from './harness.mjs';

/** A raw request to the program's server, with headers as given (Host included). */
function rawPost(port, headers, body) {
  return new Promise((done, reject) => {
    const req = request({ host: '127.0.0.1', port, path: '/__ledvik/invoke', method: 'POST', headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => done({ status: res.statusCode, body: Buffer.concat(chunks).toString('utf8') }));
    });
    req.on('error', reject);
    req.end(body);
  });
}

describe('ledger tidy window', () => {
  let app;
  before(async () => {
    app = await startProgram({ env: { LEDVIK_ENGAGEMENT_CLIENT: '  Acme  ' } });
  });
  after(async () => {
    await app?.stop();
  });

  it('loads its page under its own origin with its title and policy', async () => {
    const { page } = app;
    assert.equal(await page.title(), 'Ledvik Ledger Tidy');
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'en-ZA');
    await page.getByRole('heading', { name: 'Open a general ledger' }).waitFor();
    const res = await fetch(`${app.origin}/index.html`);
    assert.equal(res.status, 200);
    assert.match(res.headers.get('content-type'), /^text\/html/);
    assert.equal(
      res.headers.get('content-security-policy'),
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self' data:; connect-src 'self'",
    );
    assert.equal((await fetch(`${app.origin}/no-such-file.js`)).status, 404);
  });

  it('answers launch_target from the trimmed launch environment', async () => {
    const answer = await app.page.evaluate(() => window.__LEDVIK__.invoke('launch_target', {}).then(JSON.stringify));
    assert.equal(answer, '{"clientName":"Acme","yearEnd":null}');
    // Arguments are ignored.
    assert.deepEqual(await app.invoke('launch_target', { clientName: 'Other' }), {
      ok: true,
      value: { clientName: 'Acme', yearEnd: null },
    });
  });

  it('refuses names that are not commands, and commands the window is not granted', async () => {
    const cases = [
      ['not_a_command', 'Command not_a_command not found'],
      ['Launch_target', 'Command Launch_target not found'],
      ['launch_target ', 'Command launch_target  not found'],
      ['plugin:dialog|ask', 'Command plugin:dialog|ask not allowed by ACL'],
      ['plugin:dialog|confirm', 'Command plugin:dialog|confirm not allowed by ACL'],
    ];
    for (const [name, text] of cases) {
      assert.deepEqual(await app.invoke(name, {}), { ok: false, error: text }, name);
    }
  });

  it('answers the cleaning commands with their own results, not a placeholder', async () => {
    const readFailed = {
      code: 'WORKBOOK_READ_FAILED',
      message:
        'The source could not be read. Please choose an Excel file (.xlsx or .xls) or UTF-8 comma CSV (.csv) and try again.',
    };
    const cases = [
      ['load_session', { ok: true, value: { session: null, revision: null, problem: null } }],
      ['clear_workbook', { ok: true, value: null }],
      ['open_source_workbook', { ok: false, error: readFailed }],
    ];
    for (const [name, expected] of cases) {
      assert.deepEqual(await app.invoke(name, { path: '/tmp/no-such-ledger-for-this-test.xlsx' }), expected, name);
    }
  });

  it('refuses a call from the page that lacks the window key', async () => {
    const status = await app.page.evaluate(() =>
      fetch('/__ledvik/invoke', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ name: 'launch_target', args: {} }),
      }).then((r) => r.status),
    );
    assert.equal(status, 403);
  });

  it('refuses a request with the right key but another Host or Origin', async () => {
    // Take the key from one of the window's own calls, as an attacker could not.
    const seen = new Promise((done) =>
      app.page.on('request', (r) => {
        if (r.url().endsWith('/__ledvik/invoke')) done(r.headers());
      }),
    );
    await app.invoke('launch_target', {});
    const key = (await seen)['x-ledvik-key'];
    assert.match(key, /^[0-9a-f]{64}$/);
    const host = `127.0.0.1:${new URL(app.origin).port}`;
    const body = JSON.stringify({ name: 'launch_target', args: {} });
    const good = { Host: host, Origin: app.origin, 'X-Ledvik-Key': key, 'Content-Type': 'application/json' };
    const port = Number(new URL(app.origin).port);
    const cases = [
      ['all right', good, 200],
      ['rebound host name', { ...good, Host: `ledvik.example:${port}` }, 403],
      ['localhost', { ...good, Host: `localhost:${port}` }, 403],
      ['other origin', { ...good, Origin: 'http://evil.example' }, 403],
      ['no origin', { Host: host, 'X-Ledvik-Key': key }, 403],
      ['wrong key', { ...good, 'X-Ledvik-Key': key.replace(/^./, key[0] === '0' ? '1' : '0') }, 403],
      ['no key', { Host: host, Origin: app.origin }, 403],
    ];
    for (const [label, headers, status] of cases) {
      const res = await rawPost(port, headers, body);
      assert.equal(res.status, status, label);
      if (status === 200) assert.equal(res.body, '{"ok":true,"value":{"clientName":"Acme","yearEnd":null}}');
    }
  });

  it('gives a page of another origin no bridge and no access', async () => {
    const other = createServer((req, res) => {
      res.setHeader('Content-Type', 'text/html');
      res.end('<!doctype html><title>other</title><p>other site</p>');
    });
    await new Promise((r) => other.listen(0, '127.0.0.1', r));
    const page = await app.page.context().newPage();
    try {
      await page.goto(`http://127.0.0.1:${other.address().port}/`);
      assert.equal(await page.evaluate(() => typeof window.__LEDVIK__), 'undefined');
      const outcome = await page.evaluate((target) =>
        fetch(`${target}/__ledvik/invoke`, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify({ name: 'launch_target', args: {} }),
        }).then(
          (r) => `status ${r.status}`,
          () => 'blocked',
        ),
      app.origin);
      assert.equal(outcome, 'blocked');
    } finally {
      await page.close();
      other.close();
    }
  });
});

describe('ledger tidy dialogs', () => {
  it('answers the page from the scripted dialogs and records each request', async () => {
    const app = await startProgram({ dialogAnswers: ['/data/ledger.xlsx', null, '/out/cleaned-gl.xlsx'] });
    try {
      const filters = [{ name: 'Workbooks', extensions: ['xlsx', 'csv'] }];
      assert.deepEqual(await app.invoke('plugin:dialog|open', { title: 'Open a ledger', filters }), {
        ok: true,
        value: '/data/ledger.xlsx',
      });
      assert.deepEqual(await app.invoke('plugin:dialog|open', { title: 'Again' }), { ok: true, value: null });
      assert.deepEqual(await app.invoke('plugin:dialog|message', { title: 'Note', message: 'Saved.' }), { ok: true, value: null });
      assert.deepEqual(
        await app.invoke('plugin:dialog|save', { title: 'Save', defaultPath: '/out/cleaned-gl.xlsx' }),
        { ok: true, value: '/out/cleaned-gl.xlsx' },
      );
      const requests = app.dialogRequests();
      assert.deepEqual(
        requests.map((r) => [r.kind, r.title]),
        [
          ['open', 'Open a ledger'],
          ['open', 'Again'],
          ['message', 'Note'],
          ['save', 'Save'],
        ],
      );
      assert.deepEqual(requests[0].filters, filters);
      assert.equal(requests[3].defaultPath, '/out/cleaned-gl.xlsx');
    } finally {
      await app.stop();
    }
  });
});

describe('ledger tidy processes', () => {
  it('refuses to start for a test session, before any browser starts', async () => {
    for (const value of ['', '/tmp/session']) {
      const run = await runToExit({ env: { LEDVIK_TEST_SESSION_ROOT: value } });
      assert.equal(run.code, 101, `value ${JSON.stringify(value)}`);
      assert.match(run.stderr, /native test isolation refused before startup/);
      assert.match(run.stderr, /Requested test isolation requires a debug Windows native-test-isolation candidate build\./);
      assert.equal(run.browserStarted, false);
    }
  });

  it('says how to reach the window when there is no display', async () => {
    const run = await runToExit({ env: { LEDVIK_BROWSER_HEADLESS: '', DISPLAY: '', WAYLAND_DISPLAY: '' } });
    assert.equal(run.code, 101);
    assert.match(run.stderr, /No display is available/);
    assert.match(run.stderr, /xvfb-run -a/);
    assert.equal(run.browserStarted, false);
  });

  it('keeps the windows of two users of one port preference apart', async () => {
    // Two programs with separate folders choose the same preferred port; the
    // second must not share it, or one window's calls would reach the other.
    const first = await startProgram({ env: { LEDVIK_ENGAGEMENT_CLIENT: 'First' } });
    try {
      const second = await startProgram({ env: { LEDVIK_ENGAGEMENT_CLIENT: 'Second' } });
      try {
        assert.notEqual(second.origin, first.origin);
        for (let i = 0; i < 20; i += 1) {
          assert.equal((await first.invoke('launch_target', {})).value?.clientName, 'First');
          assert.equal((await second.invoke('launch_target', {})).value?.clientName, 'Second');
        }
      } finally {
        await second.stop();
      }
    } finally {
      await first.stop();
    }
  });

  it('gives a second copy its own window, and ends a program when its window closes', async () => {
    const first = await startProgram({ env: { LEDVIK_ENGAGEMENT_CLIENT: 'First' } });
    try {
      const second = await startProgram({ isolation: first.isolation, env: { LEDVIK_ENGAGEMENT_CLIENT: 'Second' } });
      try {
        assert.notEqual(second.origin, first.origin);
        assert.equal((await first.invoke('launch_target', {})).value.clientName, 'First');
        assert.equal((await second.invoke('launch_target', {})).value.clientName, 'Second');
        await second.page.close();
        assert.equal(await second.exited, 0);
        // The first copy's window is untouched.
        assert.equal((await first.invoke('launch_target', {})).value.clientName, 'First');
      } finally {
        await second.stop();
      }
    } finally {
      await first.stop();
    }
  });
});
