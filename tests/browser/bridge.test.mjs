// The shell's command bridge in a real browser, through a probe window:
// raw byte calls, their gating, and what the page's script can reach.

import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { after, before, describe, it } from 'node:test';
import { startProgram } from './harness.mjs';

/** What `run` gives, and the request bodies the window sent meanwhile, as the server received them. */
async function bodiesSentDuring(page, run) {
  const bodies = [];
  const route = (url) => url.pathname === '/__ledvik/invoke';
  await page.route(route, (r) => {
    bodies.push(r.request().postDataBuffer());
    return r.continue();
  });
  try {
    return { bodies, result: await run() };
  } finally {
    await page.unroute(route);
  }
}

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

  it('hands a Blob of byte arrays to the command as the bytes of its pieces in order', async () => {
    const { page } = app;
    const bodies = [];
    await page.route((url) => url.pathname === '/__ledvik/invoke', (r) => {
      bodies.push(r.request().postDataBuffer() ?? Buffer.alloc(0));
      return r.continue();
    });
    try {
      const every = Array.from({ length: 256 }, (_, i) => i);
      const cases = [
        ['every byte value in two pieces', [every.slice(0, 100), every.slice(100)]],
        ['an empty piece among them', [[3, 1], [], [4, 1, 5]]],
        ['one piece that looks like JSON', [[...Buffer.from('{"name":"probe_args"}')]]],
        ['a byte at a time, the last first', every.slice(0, 9).reverse().map((b) => [b])],
        ['no piece', []],
      ];
      for (const [label, pieces] of cases) {
        const answer = await page.evaluate(
          (lists) => window.__LEDVIK__.invoke('probe_bytes', new Blob(lists.map((list) => new Uint8Array(list)))),
          pieces,
        );
        const bytes = pieces.flat();
        assert.deepEqual(answer, { kind: 'bytes', length: bytes.length, sum: bytes.reduce((a, b) => a + b, 0) }, label);
        assert.ok(bodies.at(-1).equals(Buffer.from(bytes)), `${label}: sent ${bodies.at(-1).toString('hex')}`);
      }
      assert.equal(bodies.length, cases.length);
    } finally {
      await page.unrouteAll({ behavior: 'wait' });
    }
  });

  it('sends a payload longer than a part in parts, a request each, and hands the command the whole in order', async () => {
    const { page } = app;
    const MiB = 1 << 20;
    const places = [];
    const watch = (request) => {
      if (new URL(request.url()).pathname === '/__ledvik/invoke') places.push(request.headers()['x-ledvik-part'] ?? null);
    };
    page.on('request', watch);
    try {
      // Each piece: [kind, length]; a part is 16 MiB, so some parts end inside a piece and some begin one.
      const cases = [
        ['arrays of uneven lengths', [['array', 10 * MiB + 3], ['array', 1], ['array', 20 * MiB], ['array', 5 * MiB]], [0, 16 * MiB, 32 * MiB]],
        ['a Blob among the arrays', [['array', 7 * MiB], ['blob', 12 * MiB], ['array', 14 * MiB]], [0, 16 * MiB, 32 * MiB]],
        ['one array of exactly two parts, an empty one beside it', [['array', 32 * MiB], ['array', 0]], [0, 16 * MiB]],
        ['exactly one part', [['array', 16 * MiB]], null],
      ];
      for (const [label, shape, offsets] of cases) {
        places.length = 0;
        const got = await page.evaluate(async (pieces) => {
          // Every byte depends on its place in the whole payload, so a part out of place changes the digest.
          let at = 0;
          let fnv = 2166136261;
          const made = pieces.map(([kind, length]) => {
            const bytes = new Uint8Array(length);
            for (let i = 0; i < length; i++, at++) {
              bytes[i] = (at * 31 + (at >>> 11)) & 255;
              fnv = Math.imul(fnv ^ bytes[i], 16777619) >>> 0;
            }
            return kind === 'blob' ? new Blob([bytes]) : bytes;
          });
          return { answer: await window.__LEDVIK__.invoke('probe_digest', made), length: at, fnv };
        }, shape);
        assert.deepEqual(got.answer, { length: got.length, fnv: got.fnv }, label);
        if (offsets === null) {
          assert.deepEqual(places, [null], label);
          continue;
        }
        const read = places.map((place) => /^([0-9a-f-]{36}) (\d+) (\d+)$/.exec(place ?? ''));
        assert.ok(read.every(Boolean), `${label}: ${places.join(' | ')}`);
        assert.deepEqual(read.map((r) => Number(r[2])), offsets, label);
        assert.ok(read.every((r) => r[1] === read[0][1] && Number(r[3]) === got.length), `${label}: ${places.join(' | ')}`);
      }
      // Each payload is named afresh.
      const named = new Set();
      for (let round = 0; round < 2; round++) {
        places.length = 0;
        await page.evaluate(() => window.__LEDVIK__.invoke('probe_digest', new Uint8Array(17 << 20)));
        named.add(places[0].split(' ')[0]);
      }
      assert.equal(named.size, 2);
    } finally {
      page.off('request', watch);
    }
  });

  it('sends a marked argument as raw bytes beside the others, and takes bytes in an answer as Uint8Arrays, exactly', async () => {
    const MiB = 1 << 20;
    // Short, every byte value, and longer than a part (so sent in parts).
    for (const [label, length] of [['every byte value', 256], ['empty', 0], ['past a part', 16 * MiB + 5]]) {
      const { bodies, result: got } = await bodiesSentDuring(app.page, () =>
        app.page.evaluate(async (n) => {
          const bytes = new Uint8Array(n);
          for (let i = 0; i < n; i++) bytes[i] = (i * 7 + (i >>> 9)) & 255;
          const args = { name: 'a "b".csv', leaveOut: ['Sheet 1'], bytes, [Symbol.for('ledvik.bytesArgument')]: 'bytes' };
          const answer = await window.__LEDVIK__.invoke('probe_bytes_back', args);
          const [first, second] = answer.files.map((f) => f.bytes);
          const kinds = [first, second].map((b) => (b instanceof Uint8Array ? 'Uint8Array' : typeof b));
          let same = first.length === n && second.length === n;
          for (let i = 0; same && i < n; i++) same = first[i] === bytes[i] && second[n - 1 - i] === bytes[i];
          return { args: answer.args, key: answer.key, kinds, same };
        }, length),
      );
      assert.deepEqual(got, { args: '{"name":"a \\"b\\".csv","leaveOut":["Sheet 1"]}', key: 'bytes', kinds: ['Uint8Array', 'Uint8Array'], same: true }, label);
      // Nothing went as a list of numbers: the body is the bytes and the arguments' JSON after them.
      const sent = bodies.reduce((n, b) => n + (b?.length ?? 0), 0);
      assert.equal(sent, length + Buffer.byteLength('{"name":"a \\"b\\".csv","leaveOut":["Sheet 1"]}'), label);
    }
    // A marked argument that holds no bytes is refused before anything is sent.
    const refused = await app.page.evaluate(() =>
      window.__LEDVIK__.invoke('probe_bytes_back', { bytes: [1, 2], [Symbol.for('ledvik.bytesArgument')]: 'bytes' }).then(
        () => 'sent',
        (reason) => String(reason),
      ),
    );
    assert.equal(refused, 'The argument bytes of probe_bytes_back holds no bytes.');
  });

  it('sends arguments holding byte arrays, or lists of byte-array pieces, as the text JSON.stringify gives with number lists, byte for byte', async () => {
    const { bodies, result: sent } = await bodiesSentDuring(app.page, () =>
      app.page.evaluate(async () => {
        const filled = (length, step) => new Uint8Array(length).map((_, i) => (i * step + (i >> 20)) % 256);
        const mib = 1 << 20;
        const cases = [
          ['no byte array', { n: 1.5, list: [1, 'x'], none: null }],
          ['one byte array of every value', { bytes: filled(256, 1) }],
          ['two byte arrays with a member between', { bytes: filled(40, 7), suggestedName: 'p.xlsx', jsonBytes: filled(9, 3) }],
          ['an empty byte array, first and alone', { bytes: new Uint8Array(0) }],
          ['an empty byte array between members', { actor: 'AB', bytes: new Uint8Array(0), after: 0 }],
          ['undefined members, first and last, and null', { a: undefined, bytes: filled(3, 1), b: null, c: undefined }],
          ['members stringify skips', { f: () => 1, s: Symbol('s'), bytes: filled(2, 5), t: true }],
          ['nested objects beside bytes', { project: { id: 'p-1', rows: [{ cents: '-0.50', tags: [] }, null], deep: { a: { b: {} } } }, bytes: filled(5, 51), when: new Date(0) }],
          ['exactly one chunk', { bytes: filled(mib, 13) }],
          ['one chunk and a byte', { bytes: filled(mib + 1, 13), tail: 'x' }],
          ['3 MiB across chunk edges, two lists', { head: 'h', bytes: filled(3 * mib + 7, 31), jsonBytes: filled(2 * mib - 1, 17) }],
          ['keys and texts needing escapes', { 'a"b\\c\n': 'é\u2028\t😀', '\u0000': new Uint8Array([255, 0]), 'ü</script>': [1] }],
          ['integer-like keys come first', { b: 1, 2: new Uint8Array([2]), a: new Uint8Array([3]), 1: 'one' }],
          ['pieces as one list, empty ones first and between', { jsonBytes: [new Uint8Array(0), filled(3, 1), new Uint8Array(0), filled(5, 7)], after: 1 }],
          ['pieces across chunk edges beside a byte array', { bytes: filled(3, 9), jsonBytes: [filled(mib - 1, 13), filled(mib + 3, 29), filled(256, 1)] }],
          ['one piece alone', { jsonBytes: [filled(7, 11)] }],
          ['lists that are not all byte arrays stay JSON', { list: [new Uint8Array(0), 1], none: [], nested: { pieces: [new Uint8Array([1])] } }],
        ];
        const out = [];
        const plain = (v) =>
          v instanceof Uint8Array
            ? Array.from(v)
            : Array.isArray(v) && v.length > 0 && v.every((p) => p instanceof Uint8Array)
              ? v.flatMap((p) => Array.from(p))
              : v;
        for (const [label, args] of cases) {
          const listed = Object.fromEntries(Object.entries(args).map(([k, v]) => [k, plain(v)]));
          const answer = await window.__LEDVIK__.invoke('probe_args', args);
          out.push({ label, expected: JSON.stringify({ name: 'probe_args', args: listed }), argsText: JSON.stringify(listed), answer });
        }
        return out;
      }),
    );
    assert.equal(bodies.length, sent.length);
    for (const [i, c] of sent.entries()) {
      const expected = Buffer.from(c.expected, 'utf8');
      assert.ok(bodies[i] !== null, c.label);
      assert.ok(bodies[i].equals(expected), `${c.label}: sent ${bodies[i].length} bytes, ${bodies[i].subarray(0, 120)}…; expected ${expected.length}, ${c.expected.slice(0, 120)}…`);
      // The program read the same text as its arguments.
      assert.deepEqual(c.answer, { args: c.argsText, bytesPayload: false }, c.label);
    }
  });

  it('sends a long request text, past the length it goes as a Blob, as the same bytes', async () => {
    // Too long to bring back whole: each text is given by its digest.
    const { bodies, result: sent } = await bodiesSentDuring(app.page, () =>
      app.page.evaluate(async () => {
        const hex = async (text) =>
          Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text))), (b) => b.toString(16).padStart(2, '0')).join('');
        const mib = 1 << 20;
        const bare = JSON.stringify({ name: 'probe_args', args: { text: '' } }).length;
        const cases = [
          ['at the edge', { text: 'a'.repeat(8 * mib - bare) }],
          ['one past the edge', { text: 'a'.repeat(8 * mib - bare + 1) }],
          ['past the edge, with escapes and non-ASCII', { text: `é😀"\\\n\u2028${'ü'.repeat(8 * mib)}`, after: [1, null] }],
        ];
        const out = [];
        for (const [label, args] of cases) {
          const answer = await window.__LEDVIK__.invoke('probe_args', args);
          const expected = JSON.stringify({ name: 'probe_args', args });
          out.push({ label, length: expected.length, expected: await hex(expected), read: answer.args === JSON.stringify(args), bytesPayload: answer.bytesPayload });
        }
        return out;
      }),
    );
    assert.equal(bodies.length, sent.length);
    for (const [i, c] of sent.entries()) {
      assert.equal(createHash('sha256').update(bodies[i]).digest('hex'), c.expected, `${c.label}: sent ${bodies[i].length} bytes for ${c.length} characters`);
      // The program read the same text as its arguments.
      assert.deepEqual([c.read, c.bytesPayload], [true, false], c.label);
    }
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

  it('builds an answer longer than the window sends whole from its pieces, exactly as it was written', async () => {
    const { page } = app;
    const types = [];
    const seen = (response) => {
      if (new URL(response.url()).pathname === '/__ledvik/invoke') types.push(response.headers()['content-type']);
    };
    page.on('response', seen);
    try {
      const got = await page.evaluate(async () => {
        const rows = (n, tag) => Array.from({ length: n }, (_, i) => ({ i, tag, text: `row ${i} é "q" \\ 😀`, cents: `${i}.50`, none: null, flags: [i % 2 === 0, {}] }));
        const cases = [
          ['a small answer, sent whole', { a: 1 }],
          ['rows in a nested member', { head: 'h', import: { rows: rows(300, 'r'), fileName: 'ledger.xlsx' }, tail: [1, 2] }],
          ['names that need care', { __proto__x: 1, ['__proto__']: rows(120, 'p'), 2: 'two', 1: rows(50, 'one'), 'a"b\\c\n': rows(60, 'esc') }],
          ['a text longer than the limit', { long: 'x'.repeat(10000), after: rows(80, 'l') }],
          ['lists of lists', { grid: Array.from({ length: 30 }, (_, i) => rows(20, `g${i}`)), empty: [[], {}] }],
          ['one long list', { list: rows(2000, 'w') }],
          // Megabytes: the body arrives in many reads, its pieces and their characters cut across them.
          ['an answer of many reads', { head: 'é'.repeat(3001), rows: rows(60000, 'big 😀'), nested: { grid: Array.from({ length: 40 }, (_, i) => rows(500, `n${i}`)) }, tail: 'end' }],
          // Characters of two, three and four bytes only, in megabytes: a read ends inside a character
          // over and over, inside a run of the list and inside one text longer than the limit.
          ['characters cut by every read', { runs: Array.from({ length: 20000 }, (_, i) => `${'é€😀'.repeat(i % 40)}${i}`), long: 'ж😀€'.repeat(400000), end: 'é' }],
        ];
        const out = [];
        for (const [label, value] of cases) {
          const answer = await window.__LEDVIK__.invoke('probe_echo', value);
          out.push({ label, same: JSON.stringify(answer) === JSON.stringify(value), protoOwn: Object.prototype.hasOwnProperty.call(answer, '__proto__'), plain: Object.getPrototypeOf(answer) === Object.prototype });
        }
        return out;
      });
      for (const c of got) {
        assert.equal(c.same, true, c.label);
        assert.equal(c.plain, true, c.label);
      }
      assert.equal(got[2].protoOwn, true, 'a member named __proto__ stays a member');
      assert.deepEqual(types, ['application/json', ...Array(7).fill('application/x-ledvik-pieces')]);
    } finally {
      page.off('response', seen);
    }
  });
});
