import { describe, expect, it } from 'vitest';
import type { EntityType } from '../detect';
import type { MappingVault, ValueLocation } from './records';
import {
  add_manual_value,
  approve_all_high_confidence,
  change_entry_type,
  confirm_false_positive,
  edit_placeholder,
  export_gate,
  ingest_detections,
  new_vault,
  replacement_rules,
  require_export_allowed,
  reset_entry,
  vault_stats,
  verification_canaries,
  type LocatedDetection,
} from './vault';

const at = (cell: string, kind: ValueLocation['kind'] = 'cell'): ValueLocation => ({ file: 'TB.xlsx', sheet: 'Sheet1', cell, kind });

function found(rawValue: string, entityType: EntityType, cell = 'A1', confidence: LocatedDetection['confidence'] = 'high'): LocatedDetection {
  return { rawValue, entityType, confidence, reason: 'test reason', location: at(cell) };
}

const vault = (): MappingVault => new_vault('p', 'Acme', '1.0.0');

describe('ingest_detections', () => {
  it('makes two spellings of one company one entry with two variants and two occurrences', () => {
    const v = vault();
    const counts = ingest_detections(v, [found('Acme Trading (Pty) Ltd', 'Company', 'A1'), found('ACME TRADING PTY LTD', 'Company', 'A2', 'medium')], ['TB.xlsx']);
    expect(counts).toEqual({ added: 1, updated: 1 });
    expect(v.entries).toHaveLength(1);
    const [entry] = v.entries;
    expect(entry!.variants).toEqual(['Acme Trading (Pty) Ltd', 'ACME TRADING PTY LTD']);
    expect(entry!.occurrences).toBe(2);
    expect(entry!.normalizedKey).toBe('org:acme trading pty ltd');
    expect(entry!.placeholder).toBe('Company-0001');
    expect(entry!.decision).toBe('pending');
    expect(v.runs).toEqual([{ runId: expect.stringMatching(/^run-\d+$/), startedAt: expect.any(String), files: ['TB.xlsx'], detectionsIngested: 2 }]);
  });

  it('stores one location for one cell twice, drops the 501st distinct place but counts it', () => {
    const v = vault();
    const detections = [found('Acme Ltd', 'Company', 'A1'), found('Acme Ltd', 'Company', 'A1')];
    for (let row = 2; row <= 501; row += 1) detections.push(found('Acme Ltd', 'Company', `A${row}`));
    ingest_detections(v, detections, ['TB.xlsx']);
    const [entry] = v.entries;
    expect(entry!.locations).toHaveLength(500);
    expect(entry!.locations.at(-1)).toEqual(at('A500'));
    expect(entry!.occurrences).toBe(502);
  });

  it('raises confidence, notes another type once and never changes a decision', () => {
    const v = vault();
    ingest_detections(v, [found('Acme Trading Ltd', 'Company', 'A1', 'low')], ['TB.xlsx']);
    v.entries[0]!.decision = 'approved';
    ingest_detections(v, [found('Acme Trading Ltd', 'Client', 'B1', 'high'), found('Acme Trading Ltd', 'Client', 'B2', 'medium')], ['TB.xlsx']);
    const [entry] = v.entries;
    expect(entry!.confidence).toBe('high');
    expect(entry!.decision).toBe('approved');
    expect(entry!.placeholder).toBe('Company-0001');
    expect(entry!.notes).toEqual(['Also detected as Client (kept as Company).']);
  });

  it('marks organisations sharing a base name as possible duplicates, and a rescan does not repeat the note', () => {
    const v = vault();
    const scan = [found('Acme Holdings', 'Company', 'A1'), found('Acme (Pty) Ltd', 'Company', 'A2')];
    ingest_detections(v, scan, ['TB.xlsx']);
    ingest_detections(v, scan, ['TB.xlsx']);
    expect(v.entries.map((e) => e.notes)).toEqual([
      ['Possible duplicate of: Company-0002 ("Acme (Pty) Ltd"). Review before approving - not auto-merged.'],
      ['Possible duplicate of: Company-0001 ("Acme Holdings"). Review before approving - not auto-merged.'],
    ]);
  });
});

describe('entry operations', () => {
  it('confirm_false_positive twice leaves two identical notes', () => {
    const v = vault();
    ingest_detections(v, [found('Acme Ltd', 'Company')], ['TB.xlsx']);
    const id = v.entries[0]!.id;
    confirm_false_positive(v, id);
    confirm_false_positive(v, id);
    const note = 'Confirmed false positive by the reviewer; original value intentionally retained.';
    expect(v.entries[0]!.notes).toEqual([note, note]);
    expect(v.entries[0]!.decision).toBe('false_positive');
  });

  it('change_entry_type gives Client-0003 the first Supplier placeholder and its note', () => {
    const v = vault();
    ingest_detections(v, [found('Alpha Ltd', 'Client', 'A1'), found('Beta Ltd', 'Client', 'A2'), found('Gamma Ltd', 'Client', 'A3')], ['TB.xlsx']);
    const third = v.entries[2]!;
    expect(third.placeholder).toBe('Client-0003');
    change_entry_type(v, third.id, 'Supplier');
    expect(third.placeholder).toBe('Supplier-0001');
    expect(third.notes).toEqual(['Type changed Client -> Supplier; placeholder Client-0003 -> Supplier-0001.']);
    expect(third.normalizedKey).toBe('org:gamma ltd');
    change_entry_type(v, third.id, 'Supplier');
    expect(third.notes).toHaveLength(1);
    expect(v.counters.Client).toBe(3);
  });

  it.each([
    ['  Client-0042  ', 'Client-0042'],
    ['Client_0042', 'Placeholder must look like "Type-0001" (letters, then dash, then digits).'],
    ['Client-1234567', 'Placeholder must look like "Type-0001" (letters, then dash, then digits).'],
    ['Company-0001', 'Placeholder Company-0001 is already used for another value.'],
  ])('edit_placeholder %j', (text, outcome) => {
    const v = vault();
    ingest_detections(v, [found('Acme Ltd', 'Company', 'A1'), found('Beta Ltd', 'Client', 'A2')], ['TB.xlsx']);
    const entry = v.entries[1]!;
    if (outcome.startsWith('Client-')) {
      edit_placeholder(v, entry.id, text);
      expect(entry.placeholder).toBe(outcome);
    } else {
      expect(() => edit_placeholder(v, entry.id, text)).toThrow(outcome);
      expect(entry.placeholder).toBe('Client-0001');
    }
  });

  it('fails on an unknown entry id', () => {
    expect(() => confirm_false_positive(vault(), 'nobody')).toThrow('Mapping entry not found.');
  });

  it('add_manual_value adds a high manual entry, folds a repeat into it and refuses one character', () => {
    const v = vault();
    const entry = add_manual_value(v, '  Jan Smit ', 'Person');
    expect([entry.originalValue, entry.decision, entry.confidence, entry.occurrences, entry.reasons, entry.placeholder]).toEqual([
      'Jan Smit',
      'manually_added',
      'high',
      0,
      ['manually added'],
      'Person-0001',
    ]);
    entry.decision = 'ignored';
    expect(add_manual_value(v, 'JAN  SMIT', 'Person')).toBe(entry);
    expect(entry.variants).toEqual(['Jan Smit', 'JAN  SMIT']);
    expect(entry.decision).toBe('manually_added');
    expect(() => add_manual_value(v, ' x ', 'Person')).toThrow('Value is too short to map.');
    reset_entry(v, entry.id);
    expect(entry.decision).toBe('manually_added');
  });

  it('approves only pending high-confidence entries in bulk', () => {
    const v = vault();
    ingest_detections(v, [found('Alpha Ltd', 'Company', 'A1', 'high'), found('Beta Ltd', 'Company', 'A2', 'medium'), found('Gamma Ltd', 'Company', 'A3', 'high')], ['TB.xlsx']);
    confirm_false_positive(v, v.entries[2]!.id);
    approve_all_high_confidence(v);
    expect(v.entries.map((e) => e.decision)).toEqual(['approved', 'pending', 'false_positive']);
  });
});

describe('export gate, stats, rules and canaries', () => {
  it('lists Person: 2 before Email: 1 and refuses with the count', () => {
    const v = vault();
    ingest_detections(v, [found('a@b.co', 'Email', 'A1'), found('Jan Smit', 'Person', 'A2'), found('Piet Pompies', 'Person', 'A3')], ['TB.xlsx']);
    const gate = export_gate(v);
    expect(gate.allowed).toBe(false);
    expect(gate.categories).toEqual([
      { entityType: 'Person', count: 2 },
      { entityType: 'Email', count: 1 },
    ]);
    expect(() => require_export_allowed(v)).toThrow(
      'Sanitized export is blocked because 3 detected values are unresolved (Person: 2, Email: 1). Approve a replacement, edit its replacement, or explicitly confirm it as a false positive.',
    );
    v.entries.forEach((e, i) => (i === 0 ? confirm_false_positive(v, e.id) : (e.decision = 'approved')));
    expect(() => require_export_allowed(v)).not.toThrow();
    expect(vault_stats(v)).toEqual({ total: 3, pending: 0, approved: 2, ignored: 0, falsePositive: 1, unresolved: 0, lowConfidence: 0, byType: { Email: 1, Person: 2 } });
  });

  it('gives rules and canaries of active entries only, canaries longest first', () => {
    const v = vault();
    ingest_detections(v, [found('Jan Smit', 'Person', 'A1'), found('JAN SMIT ', 'Person', 'A2'), found('a@b.co', 'Email', 'A3'), found('Acme Trading Ltd', 'Company', 'A4')], ['TB.xlsx']);
    v.entries[0]!.decision = 'approved';
    v.entries[1]!.decision = 'manually_added';
    confirm_false_positive(v, v.entries[2]!.id);
    expect(replacement_rules(v)).toEqual([
      { placeholder: 'Person-0001', entityType: 'Person', variants: ['Jan Smit', 'JAN SMIT '] },
      { placeholder: 'Email-0001', entityType: 'Email', variants: ['a@b.co'] },
    ]);
    expect(verification_canaries(v)).toEqual([
      { value: 'Jan Smit', entityType: 'Person' },
      { value: 'JAN SMIT', entityType: 'Person' },
      { value: 'a@b.co', entityType: 'Email' },
    ]);
  });
});
