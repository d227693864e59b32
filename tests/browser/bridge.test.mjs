// The shell's command bridge in a real browser, through a probe window:
// raw byte calls, their gating, and what the page's script can reach.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { startProgram } from './harness.mjs';

describe('command bridge', () => {
  let app;
  before(async () => {
    app = await startProgram({ program: 'ledvik_bridge_probe' });
  });
  after(async () => {
    await app?.stop();
  });

  it('defines the bridge before any document script runs', async () => {
    // The document was created with the bridge: no reload after it loaded.
    const navigations = await app.page.evaluate(() => performance.getEntriesByType('navigation').map((n) => n.type));
    assert.deepEqual(navigations, ['navigate']);
    assert.equal(await app.page.title(), 'Ledvik Bridge Probe');
  });

  it('hands raw bytes to the command exactly, and knows the call carried bytes', async () => {
    const cases = [
      { label: 'every byte value', bytes: Array.from({ length: 256 }, (_, i) => i) },
      { label: 'empty', bytes: [] },
      { label: 'bytes that look like JSON', bytes: [...Buffer.from('{"name":"probe_args"}')] },
    ];
    for (const c of cases) {
      const answer = await app.page.evaluate(
        (list) => window.__LEDVIK__.invoke('probe_bytes', new Uint8Array(list)),
        c.bytes,
      );
      assert.deepEqual(
        answer,
        { kind: 'bytes', length: c.bytes.length, sum: c.bytes.reduce((a, b) => a + b, 0) },
        c.label,
      );
    }
    const raw = await app.page.evaluate(() => window.__LEDVIK__.invoke('probe_args', new Uint8Array([1, 2])));
    assert.deepEqual(raw, { args: '{}', bytesPayload: true });
    const keyed = await app.invoke('probe_args', { n: 1.5, list: [1, 'x'] });
    assert.deepEqual(keyed, { ok: true, value: { args: '{"n":1.5,"list":[1,"x"]}', bytesPayload: false } });
  });

  it('gates a bytes call like any call', async () => {
    const cases = [
      { name: 'probe_hidden', error: 'Command probe_hidden not allowed by ACL' },
      { name: 'no_such_command', error: 'Command no_such_command not found' },
      { name: 'probe_bytes ', error: 'Command probe_bytes  not found' },
      { name: 'plugin:dialog|open', error: 'Command plugin:dialog|open not allowed by ACL' },
    ];
    for (const c of cases) {
      const got = await app.page.evaluate(
        (name) =>
          window.__LEDVIK__.invoke(name, new Uint8Array([1])).then(
            (value) => ({ ok: true, value }),
            (error) => ({ ok: false, error }),
          ),
        c.name,
      );
      assert.deepEqual(got, { ok: false, error: c.error }, c.name);
    }
  });

  it('refuses a bytes call without the key, from another origin', async () => {
    const res = await fetch(`${app.origin}/__ledvik/invoke`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/octet-stream', 'X-Ledvik-Command': 'probe_bytes', Origin: app.origin },
      body: new Uint8Array([1, 2, 3]),
    });
    assert.equal(res.status, 403);
  });
});
