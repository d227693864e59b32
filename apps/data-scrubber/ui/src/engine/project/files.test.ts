import { describe, expect, it } from 'vitest';
import { read_vault, VAULT_PIECE_CHARS, vault_bytes, vault_json } from './files';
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
