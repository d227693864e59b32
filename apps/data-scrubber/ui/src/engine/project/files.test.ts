import { describe, expect, it } from 'vitest';
import { read_vault, read_vault_bytes, UNSUPPORTED_VAULT_FORMAT, VAULT_PIECE_CHARS, vault_bytes, vault_json } from './files';
import type { MappingVault } from './records';

const entry = (id: string, extra: Record<string, unknown> = {}) => ({
  id,
  originalValue: `Ms Nomsa Dlamini ${id}`,
  variants: [`Ms Nomsa Dlamini ${id}`, `NOMSA DLAMINI ${id}`],
  normalizedKey: `person:nomsa dlamini ${id}`,
  entityType: 'Person',
  placeholder: `Person-${id.padStart(4, '0')}`,
  confidence: 'high',
  decision: 'pending',
  occurrences: 2,
  locations: [{ file: 'Debtors.xlsx', sheet: 'Debtors', cell: 'A2', kind: 'cell' }],
  notes: ['A note\nover two lines with "quotes" and a tab\t.'],
  reasons: ['person name'],
  createdAt: '2026-03-01T08:00:00.000Z',
  updatedAt: '2026-03-01T08:00:00.000Z',
  ...extra,
});

const head = {
  vaultVersion: 1,
  projectId: 'p-1',
  projectName: 'ACME-2026',
  createdAt: '2026-03-01T08:00:00.000Z',
  updatedAt: '2026-03-02T08:00:00.000Z',
  appVersion: '1.1.1',
  counters: { Person: 3, Company: 0 },
};

const joined = (pieces: Uint8Array[]) => Buffer.concat(pieces.map((piece) => Buffer.from(piece))).toString('utf8');

describe('the vault as text', () => {
  // Each vault below stands with its members in the fixed order, so one whole
  // two-space stringify is the text the vault must have.
  const inOrder: [string, Record<string, unknown>][] = [
    ['no entries', { ...head, entries: [], runs: [], exports: [] }],
    ['one entry', { ...head, entries: [entry('1')], runs: [{ at: 'x', files: ['a.xlsx'], detections: 1 }], exports: [] }],
    ['members the program does not name, after its own', { ...head, entries: [entry('2', { kept: { deep: [1, [], {}] } })], runs: [], exports: [], extra: ['kept'] }],
    ['texts beyond ASCII', { ...head, projectName: 'Mélanie — 😀 \u2028', entries: [entry('3', { originalValue: 'Ñandú 😀\u0000' })], runs: [], exports: [] }],
    ['empty members', { ...head, counters: {}, entries: [entry('4', { notes: [], locations: [] })], runs: [], exports: [], empty: {} }],
  ];
  it.each(inOrder)('is, for %s, exactly one whole two-space stringify, in pieces or joined', (_name, vault) => {
    const whole = JSON.stringify(vault, null, 2);
    expect(vault_json(vault as MappingVault)).toBe(whole);
    expect(joined(vault_bytes(vault as MappingVault))).toBe(whole);
    expect(read_vault(whole)).toEqual(vault);
  });

  it('puts the members in their fixed order, leaves out what JSON leaves out, and reads back', () => {
    const shuffled = {
      exports: [],
      entries: [{ ...entry('5'), missing: undefined, id: '5' }],
      counters: { Person: 1 },
      vaultVersion: 1,
      gone: undefined,
      projectId: 'p-2',
    } as unknown as MappingVault;
    const text = vault_json(shuffled);
    expect(text).toBe(
      JSON.stringify({ vaultVersion: 1, projectId: 'p-2', counters: { Person: 1 }, entries: [entry('5')], exports: [] }, null, 2),
    );
    expect(joined(vault_bytes(shuffled))).toBe(text);
  });

  it('makes a large vault in pieces of about a megabyte whose joined bytes are the whole text', () => {
    const entries = Array.from({ length: 12_000 }, (_, i) => entry(String(i), { originalValue: `Mélanie Botha ${i} 😀` }));
    const vault = { ...head, entries, runs: [], exports: [] } as unknown as MappingVault;
    const pieces = vault_bytes(vault);
    expect(pieces.length).toBeGreaterThan(3);
    for (const piece of pieces.slice(0, -1)) expect(piece.length).toBeGreaterThanOrEqual(VAULT_PIECE_CHARS);
    expect(Math.max(...pieces.map((piece) => piece.length))).toBeLessThan(3 * VAULT_PIECE_CHARS);
    // No piece splits a character: each decodes on its own.
    const strict = new TextDecoder('utf-8', { fatal: true });
    expect(pieces.map((piece) => strict.decode(piece)).join('')).toBe(JSON.stringify(vault, null, 2));
  });
});

describe('the vault read from its bytes in pieces', () => {
  const utf8 = (text: string) => new TextEncoder().encode(text);
  // The reading of the whole text as the page made it: the bytes decoded (a byte-order mark dropped), then read.
  const readWhole = (text: string) => read_vault(new TextDecoder('utf-8', { fatal: true }).decode(utf8(text)));
  const vault = { ...head, entries: [entry('1'), entry('2', { kept: { deep: [1, [], {}] } })], runs: [], exports: [] };
  const whole = JSON.stringify(vault, null, 2);

  // Texts the whole-text reader accepts: each read from its bytes must be the very same value.
  const accepted: [string, string][] = [
    ['the two-space text the program writes', whole],
    ['one line, no spaces', JSON.stringify(vault)],
    ['spaces, tabs and line breaks between every token', JSON.stringify(vault, null, '\t').replace(/,/gu, ' ,\r\n ').replace(/:/gu, ' : ')],
    ['a byte-order mark first', `\ufeff${whole}`],
    ['no entries', JSON.stringify({ ...vault, entries: [] })],
    ['entries before the version, members unknown to the program, texts beyond ASCII', JSON.stringify({ entries: [entry('3', { originalValue: 'Ñandú 😀 \u2028 "q" \\' })], vaultVersion: 1, odd: [{}, null, true, -1.5e3], '1': 'number-like name' })],
    ['a member named __proto__ in the vault and in an entry', '{"vaultVersion":1,"__proto__":{"x":1},"entries":[{"__proto__":[2],"id":"a"}]}'],
    ['no exports, counters or runs', '{"vaultVersion":1,"entries":[]}'],
  ];
  it.each(accepted)('gives, for %s, the value the whole-text reader gives', async (_name, text) => {
    const expected = readWhole(text);
    const read = await read_vault_bytes(utf8(text), () => {}, 0);
    expect(read).toStrictEqual(expected);
    expect(Object.keys(read)).toEqual(Object.keys(expected));
    expect(Object.getPrototypeOf(read)).toBe(Object.prototype);
    expect(JSON.stringify(read)).toBe(JSON.stringify(expected));
  });

  // Texts the whole-text reader refuses: refused alike, in its words.
  const refused: [string, string][] = [
    ['a member twice in the vault', '{"vaultVersion":1,"entries":[],"vaultVersion":1}'],
    ['entries twice', '{"vaultVersion":1,"entries":[],"entries":[]}'],
    ['a member twice in an entry', '{"vaultVersion":1,"entries":[{"id":"a","id":"b"}]}'],
    ['a member twice deep in a member', '{"vaultVersion":1,"entries":[],"counters":{"a":{"b":1,"b":2}}}'],
    ['a comma after the last entry', '{"vaultVersion":1,"entries":[{"id":"a"},]}'],
    ['a comma after the last member', '{"vaultVersion":1,"entries":[],}'],
    ['two entries without a comma', '{"vaultVersion":1,"entries":[{"id":"a"} {"id":"b"}]}'],
    ['two members without a comma', '{"vaultVersion":1 "entries":[]}'],
    ['no colon', '{"vaultVersion" 1,"entries":[]}'],
    ['a name that is no text', '{vaultVersion:1,"entries":[]}'],
    ['text after the vault', `${whole}x`],
    ['a second vault after the first', `${whole}${whole}`],
    ['the text cut short inside an entry', whole.slice(0, whole.length / 2)],
    ['the text cut short inside a text', '{"vaultVersion":1,"entries":["abc'],
    ['a broken value inside an entry', '{"vaultVersion":1,"entries":[{"id":tru}]}'],
    ['a member without a value', '{"vaultVersion":1,"entries":}'],
    ['a raw line break inside a text', '{"vaultVersion":1,"entries":["a\nb"]}'],
    ['a list, not a vault', '[{"vaultVersion":1,"entries":[]}]'],
    ['nothing', ''],
    ['another version', JSON.stringify({ ...vault, vaultVersion: 2 })],
    ['entries that are no list', '{"vaultVersion":1,"entries":{}}'],
    ['no entries member', '{"vaultVersion":1}'],
  ];
  it.each(refused)('refuses %s as the whole-text reader does', async (_name, text) => {
    expect(() => readWhole(text)).toThrow(UNSUPPORTED_VAULT_FORMAT);
    await expect(read_vault_bytes(utf8(text), () => {}, 0)).rejects.toThrow(UNSUPPORTED_VAULT_FORMAT);
  });

  it('agrees with the whole-text reader on every text made by changing one byte of a vault, accepted or refused', async () => {
    // Texts with escapes, nested lists and objects, numbers of every form and
    // characters beyond ASCII, where a walk over the bytes could lose its place.
    const tricky = {
      vaultVersion: 1,
      entries: [
        { id: 'a\\"b', originalValue: '\\\\', variants: ['"', '\\"}', ']'], n: [-0.5, 1e21, 0, 2e-7], deep: { x: [[{}], { y: '{[' }] } },
        { id: 'é😀', notes: ['\u0000\u001f', '/\\/'], t: true, f: false, z: null },
      ],
      counters: { 'a b': 1 },
    };
    const base = utf8(JSON.stringify(tricky, null, 1));
    // A cheap, fixed sequence of positions and bytes.
    let seed = 7;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2 ** 31);
    const bytes = [0x22, 0x5c, 0x2c, 0x3a, 0x7b, 0x7d, 0x5b, 0x5d, 0x20, 0x0a, 0x31, 0x2d, 0x65, 0x74, 0x6e, 0x41];
    let accepted = 0;
    for (let round = 0; round < 400; round += 1) {
      const changed = base.slice();
      changed[next() % changed.length] = bytes[next() % bytes.length]!;
      let text: string;
      try {
        text = new TextDecoder('utf-8', { fatal: true }).decode(changed);
      } catch {
        continue;
      }
      let expected: unknown;
      try {
        expected = read_vault(text);
      } catch {
        expected = null;
      }
      if (expected === null) {
        await expect(read_vault_bytes(changed, () => {}, 0), text).rejects.toThrow(UNSUPPORTED_VAULT_FORMAT);
      } else {
        accepted += 1;
        expect(JSON.stringify(await read_vault_bytes(changed, () => {}, 0)), text).toBe(JSON.stringify(expected));
      }
    }
    // Both kinds of text were met.
    expect(accepted).toBeGreaterThan(20);
    expect(accepted).toBeLessThan(380);
  });

  it('gives the window a turn between pieces and says how many entries are read', async () => {
    const entries = Array.from({ length: 1_000 }, (_, i) => entry(String(i)));
    const large = utf8(JSON.stringify({ ...head, entries, runs: [], exports: [] }, null, 2));
    const told: (number | 'turn')[] = [];
    const turn = async () => {
      told.push('turn');
    };
    const read = await read_vault_bytes(large, (n) => told.push(n), 0, turn);
    expect(read.entries).toHaveLength(1_000);
    // A turn after each member before the entries and every 256 entries,
    // the count at the end of the entries, then a turn after each later member.
    expect(told).toEqual([
      ...Array.from({ length: 7 }, () => [0, 'turn']).flat(),
      256, 'turn', 512, 'turn', 768, 'turn',
      1_000,
      1_000, 'turn', 1_000, 'turn',
    ]);
    // With the whole read as one slice, the window gets no turn and hears the count once.
    told.length = 0;
    await read_vault_bytes(large, (n) => told.push(n), Number.POSITIVE_INFINITY, turn);
    expect(told).toEqual([1_000]);
  });
});
