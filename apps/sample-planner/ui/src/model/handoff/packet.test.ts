import { describe, expect, it, vi } from 'vitest';
import { sideModelFixture } from './fixture';
import {
  buildGroupedPacket,
  buildSamplePacket,
  itemSelectionMethod,
  packetAccountCodes,
  PacketWrites,
  sampleReference,
  samplePacketPieces,
  samplePacketBytes,
  samplePacketText,
  schemaLegacy,
  sealJson,
  schemaSignedSource,
  sealedAheadInSteps,
  selectionReasonText,
  type SelectionReason,
  writeSealedAhead,
} from './packet';

const input = (overrides = {}) => ({
  exportedAt: '2025-04-02T08:00:00Z',
  pairId: null,
  skippedSides: [],
  sides: [{ side: 'Debits' as const, workbook: sideModelFixture() }],
  accountCodes: ['4000'],
  ...overrides,
});

/** A large issue list that counts how often its last entry's message is read while a packet is written. */
function counted() {
  const reads = { n: 0 };
  const list: unknown[] = Array.from({ length: 3000 }, (_, i) => ({ issueId: `row-${i}`, message: 'Blank reference' }));
  const last = { issueId: 'row-last' };
  Object.defineProperty(last, 'message', { enumerable: true, get: () => (reads.n++, 'Blank description') });
  list.push(last);
  return { list, reads };
}

describe('the packet', () => {
  it('is written with two-space indents and exactly one final newline', () => {
    const text = samplePacketText(buildSamplePacket(input()));
    expect(text.endsWith('}\n')).toBe(true);
    expect(text.endsWith('\n\n')).toBe(false);
    expect(text.split('\n')[1]).toBe('  "schema": "ledvik.auditSample.v1",');
  });

  it('is encoded piece by piece into exactly the bytes of its whole text', () => {
    const many = (n: number, make: (i: number) => unknown) => Array.from({ length: n }, (_, i) => make(i));
    const shared = many(2000, (i) => ({ issueId: `row-${i}-issue-1`, message: i % 7 ? 'Blank reference' : 'Date — read as text', source: { rowNumber: i + 2 } }));
    const byKey = Object.fromEntries(Array.from({ length: 700 }, (_, i) => [`k${i}`, [i, `v${i}`]]));
    const packets: [string, Record<string, unknown>][] = [
      ['a built packet', buildSamplePacket(input())],
      ['a large list at the top', { occurrences: many(3000, (i) => ({ row: i, text: `line ${i} — €`, empty: [], none: {}, gone: undefined })) }],
      ['large lists deep inside small objects', { sides: [{ workbook: { lines: many(700, (i) => [i, null, undefined, `x${i}`]), note: 'kept' } }, {}] }],
      ['a large object', { byKey: Object.fromEntries(Array.from({ length: 900 }, (_, i) => [`k${i}`, i % 3 === 0 ? undefined : { at: new Date(Date.UTC(2026, 0, 1, 0, 0, i)) }])) }],
      ['a large list of lists, the first and last empty', { rows: [[], ...many(600, (i) => many(i % 5, (k) => k)), []] }],
      ['texts past one piece, with pairs and lone surrogates', { long: many(40, (i) => `${'ab😀\u00e9'.repeat(20000)}${i % 2 ? '\ud800' : '\udfff'}`), tail: 'end' }],
      ['members a JSON text leaves out', { f: () => 1, u: undefined, s: Symbol('s'), list: many(600, (i) => (i % 2 ? () => i : undefined)) }],
      ['one large list in both sides', { sides: [{ workbook: { issues: shared } }, { workbook: { issues: shared } }] }],
      ['one large list at two depths', { issues: shared, sides: [{ workbook: { issues: shared, deeper: { issues: shared } } }] }],
      ['one large list in itself twice, then after another', { lists: [shared, shared, many(600, (i) => i), shared] }],
      ['one large object as a member and as an element', { a: byKey, list: [byKey, { b: byKey }], c: byKey }],
    ];
    for (const [name, packet] of packets) {
      const expected = new TextEncoder().encode(samplePacketText(packet as never));
      expect(Buffer.from(samplePacketBytes(packet as never)).equals(Buffer.from(expected)), name).toBe(true);
    }
  });

  it('encodes its texts as they come, never joining them into a long text first', () => {
    const packet = { issues: Array.from({ length: 30000 }, (_, i) => ({ issueId: `row-${i}-issue-1`, message: `Blank reference — row ${i}` })) };
    const join = Array.prototype.join;
    let longest = 0;
    const spy = vi.spyOn(Array.prototype, 'join').mockImplementation(function (this: unknown[], separator?: string) {
      const joined = join.call(this, separator);
      longest = Math.max(longest, joined.length);
      return joined;
    });
    let bytes: Uint8Array;
    try {
      bytes = samplePacketBytes(packet);
    } finally {
      spy.mockRestore();
    }
    expect(bytes.length).toBeGreaterThan(2 << 20);
    expect(Buffer.from(bytes).equals(Buffer.from(new TextEncoder().encode(samplePacketText(packet))))).toBe(true);
    expect(longest).toBeLessThan(1 << 10);
  });

  it('writes a large list that the sides share once, giving its bytes again for the second side', () => {
    const once = counted();
    const alone = samplePacketBytes({ sides: [{ side: 'Debits', workbook: { issues: once.list } }] });
    const both = counted();
    const packet = { sides: [{ side: 'Debits', workbook: { issues: both.list } }, { side: 'Credits', workbook: { issues: both.list } }] };
    const shared = samplePacketBytes(packet);
    expect(once.reads.n).toBeGreaterThan(0);
    expect(both.reads.n).toBe(once.reads.n);
    expect(new TextDecoder().decode(alone)).toContain('"message": "Blank description"');
    expect(new TextDecoder().decode(shared)).toBe(samplePacketText(packet));
  });

  it.each([
    ['taken to the end', 0, true],
    ['stopped after its first step', 1, false],
    ['stopped a step before its end', -1, false],
  ])("writes a side's sealed lists ahead a step at a time: %s", (_, stopAt, ahead) => {
    const model = () => sideModelFixture({ mappingAndImportIssues: sealJson(counted().list) as never });
    // The steps a whole write takes, counted on a list of the same shape.
    let all = 0;
    for (const _step of sealedAheadInSteps(model())) all++;
    expect(all).toBeGreaterThan(2);
    const steps = stopAt === 0 ? Infinity : stopAt > 0 ? stopAt : all + stopAt;
    const list = counted();
    const side = sideModelFixture({ mappingAndImportIssues: sealJson(list.list) as never });
    const writing = sealedAheadInSteps(side);
    for (let taken = 0; taken < steps && !writing.next().done; taken++);
    list.reads.n = 0;
    const packet = buildSamplePacket(input({ sides: [{ side: 'Debits' as const, workbook: side }] }));
    const bytes = samplePacketBytes(packet);
    // A list written whole is laid in; one left part-way is written anew.
    expect(list.reads.n === 0).toBe(ahead);
    expect(new TextDecoder().decode(bytes)).toBe(samplePacketText(packet));
  });

  it('writes a sealed list once for every packet that carries it, and a changed or unsealed list anew', () => {
    // An issue list whose last entry counts how often its message is read.
    const counted = (message = 'Blank description') => {
      const reads = { n: 0 };
      const list: unknown[] = Array.from({ length: 3000 }, (_, i) => ({ issueId: `row-${i}`, message: 'Blank reference', source: { rowNumber: i + 2 } }));
      const last = { issueId: 'row-last' };
      Object.defineProperty(last, 'message', { enumerable: true, get: () => (reads.n++, message) });
      list.push(last);
      return { list, reads };
    };
    const packetOf = (issues: unknown[], exportedAt = '2025-04-02T08:00:00Z') =>
      buildSamplePacket(input({ exportedAt, sides: [{ side: 'Debits' as const, workbook: sideModelFixture({ mappingAndImportIssues: issues as never }) }] }));
    const same = (packet: Record<string, unknown>) => Buffer.from(samplePacketBytes(packet as never)).equals(Buffer.from(new TextEncoder().encode(samplePacketText(packet as never))));

    // Sealed: the second packet (a new side model and time) takes the first packet's bytes.
    const sealed = counted();
    sealJson(sealed.list);
    const first = packetOf(sealed.list);
    expect(same(first)).toBe(true);
    const readOnce = sealed.reads.n;
    expect(readOnce).toBeGreaterThan(0);
    const second = packetOf(sealed.list, '2025-04-03T08:00:00Z');
    sealed.reads.n = 0;
    expect(same(second)).toBe(true);
    // Comparing above read the list through samplePacketText; the bytes alone read nothing.
    sealed.reads.n = 0;
    samplePacketBytes(second);
    expect(sealed.reads.n).toBe(0);

    // Written ahead from the side's model: the packet built after lays those bytes in.
    const ahead = counted();
    const model = sideModelFixture({ mappingAndImportIssues: sealJson(ahead.list) as never });
    ahead.reads.n = 0;
    writeSealedAhead(model);
    expect(ahead.reads.n).toBeGreaterThan(0);
    ahead.reads.n = 0;
    const afterAhead = buildSamplePacket(input({ sides: [{ side: 'Debits' as const, workbook: model }] }));
    const aheadBytes = samplePacketBytes(afterAhead);
    expect(ahead.reads.n).toBe(0);
    expect(new TextDecoder().decode(aheadBytes)).toBe(samplePacketText(afterAhead));

    // What must be written anew, each compared with the packet's whole text.
    const cases: [string, () => Record<string, unknown>, string][] = [
      ['an unsealed list changed between two packets', () => {
        const open = counted().list;
        samplePacketBytes(packetOf(open));
        open.push({ issueId: 'added later', message: 'Added after the first packet' });
        (open[0] as { message: string }).message = 'Changed after the first packet';
        return packetOf(open);
      }, 'Changed after the first packet'],
      ['a sealed list replaced by a new one with one entry changed', () => {
        samplePacketBytes(packetOf(sealed.list));
        return packetOf(sealJson(counted('Changed description').list));
      }, 'Changed description'],
      ['the sealed list at another indentation', () => ({ issues: sealed.list, tail: 'Not in a side' }), 'Not in a side'],
      ['the sealed list in both sides and once more deeper', () => ({ sides: [{ workbook: { issues: sealed.list } }, { workbook: { issues: sealed.list, deeper: { issues: sealed.list } } }] }), 'Blank description'],
    ];
    for (const [name, make, shown] of cases) {
      const packet = make();
      expect(same(packet), name).toBe(true);
      expect(new TextDecoder().decode(samplePacketBytes(packet as never)), name).toContain(shown);
    }

    // An unsealed list is read again for every packet.
    const open = counted();
    samplePacketBytes(packetOf(open.list));
    const openOnce = open.reads.n;
    samplePacketBytes(packetOf(open.list));
    expect(open.reads.n).toBe(2 * openOnce);
  });

  it("lays into a later packet given the earlier's writes the bytes of the large values they share, and writes the rest anew", () => {
    const packetOf = (issues: unknown[], exportedAt: string, generatedAt = exportedAt) =>
      buildSamplePacket(input({ exportedAt, sides: [{ side: 'Debits' as const, workbook: sideModelFixture({ mappingAndImportIssues: issues as never, generatedAt }) }] }));
    const text = (pieces: readonly Uint8Array[]) => new TextDecoder().decode(Buffer.concat(pieces));
    const kept = counted();
    const writes = new PacketWrites();
    samplePacketPieces(packetOf(kept.list, '2025-04-02T08:00:00Z'), writes);
    expect(kept.reads.n).toBeGreaterThan(0);

    // The same list in a new model at a new time: its bytes laid in, the times written anew.
    const later = packetOf(kept.list, '2025-04-02T09:15:30.125Z');
    kept.reads.n = 0;
    const again = text(samplePacketPieces(later, writes));
    expect(kept.reads.n).toBe(0);
    expect(again).toBe(samplePacketText(later));
    expect(again).toContain('"exportedAt": "2025-04-02T09:15:30.125Z"');
    expect(again).toContain('"generatedAt": "2025-04-02T09:15:30.125Z"');
    expect(again).not.toContain('2025-04-02T08:00:00Z');

    // Another list, and the same list at another place, are written anew.
    const other = counted();
    const cases: [string, Record<string, unknown>][] = [
      ['another list', packetOf(other.list, '2025-04-02T10:00:00Z')],
      ['the list at another indentation', { issues: kept.list, exportedAt: '2025-04-02T10:00:00Z' }],
    ];
    for (const [name, packet] of cases) {
      expect(text(samplePacketPieces(packet as never, writes)), name).toBe(samplePacketText(packet as never));
    }
    expect(other.reads.n).toBeGreaterThan(0);
  });

  it('keeps note, of a sealed value, only of the large values a packet writes entry by entry', () => {
    const small = (i: number) => ({ issueId: `row-${i}`, source: { rowNumber: i, continuationRows: [] } });
    const cases: [string, unknown, number][] = [
      ['a long list of small entries', Array.from({ length: 3000 }, (_, i) => small(i)), 1],
      ['a small object holding a long list', { note: 'kept', issues: Array.from({ length: 600 }, (_, i) => small(i)) }, 2],
      ['a short list', [small(1), small(2)], 0],
    ];
    for (const [name, value, noted] of cases) {
      const add = vi.spyOn(WeakSet.prototype, 'add');
      try {
        sealJson(value);
        expect(add.mock.calls.length, name).toBe(noted);
      } finally {
        add.mockRestore();
      }
      expect(Object.isFrozen(value), name).toBe(true);
    }
  });

  it('seals a value to the bottom: the list, its entries and what they share refuse every change', () => {
    const source = { rowNumber: 2, continuationRows: [3] };
    const list = sealJson([{ issueId: 'a', source }, { issueId: 'b', source }, { issueId: 'c', source: { rowNumber: 4, continuationRows: [] } }]);
    const changes: [string, () => unknown][] = [
      ['an entry added', () => list.push({ issueId: 'd', source })],
      ['an entry replaced', () => (list[0] = { issueId: 'z', source })],
      ['an entry changed', () => ((list[1] as { issueId: string }).issueId = 'changed')],
      ['a shared source changed', () => (source.rowNumber = 9)],
      ['a nested list added to', () => source.continuationRows.push(5)],
      ['an entry given a new member', () => Object.assign(list[2], { extra: true })],
    ];
    for (const [name, change] of changes) expect(change, name).toThrow(TypeError);
    expect(list.map((e) => [e.issueId, e.source.rowNumber, e.source.continuationRows])).toEqual([['a', 2, [3]], ['b', 2, [3]], ['c', 4, []]]);
  });

  it('lists its members in the layout order, with no destination without a reading', () => {
    const packet = buildSamplePacket(input({ samplingAccountCodes: ['4000'] }));
    expect(Object.keys(packet)).toEqual(['schema', 'exportedAt', 'pairId', 'skippedSides', 'sides', 'accountCodes', 'samplingAccountCodes']);
    expect(packet.pairId).toBeNull();
  });

  it('takes the destination from the first side reading', () => {
    const workbook = sideModelFixture({ frozenTrialBalance: { readingReference: { destination: 'ppe' } } });
    const packet = buildSamplePacket(input({ sides: [{ side: 'Debits', workbook }] }));
    expect(Object.keys(packet).slice(0, 2)).toEqual(['schema', 'destination']);
    expect(packet.destination).toBe('ppe');
  });

  it.each([
    [
      'a legacy population beside a non-revenue reading',
      [sideModelFixture({ legacyAlignmentPopulation: { v: 1 }, frozenTrialBalance: { readingReference: { destination: 'ppe' } } })],
      'Legacy source evidence currently supports Revenue only.',
    ],
    [
      'sides with different legacy populations',
      [sideModelFixture({ legacyAlignmentPopulation: { v: 1 } }), sideModelFixture({ legacyAlignmentPopulation: { v: 2 } })],
      'Sample sides must retain the same complete legacy source population.',
    ],
    [
      'legacy and signed populations together',
      [sideModelFixture({ legacyAlignmentPopulation: { v: 1 }, signedSourcePopulation: { v: 1 } })],
      'Mixed signed and legacy source evidence is unsupported.',
    ],
    [
      'sides with different signed populations',
      [sideModelFixture({ signedSourcePopulation: { v: 1 } }), sideModelFixture()],
      'Sample sides must retain the same complete signed source population.',
    ],
  ])('refuses %s', (_, models, message) => {
    const sides = models.map((workbook, i) => ({ side: (i === 0 ? 'Debits' : 'Credits') as 'Debits' | 'Credits', workbook }));
    expect(() => buildSamplePacket(input({ sides }))).toThrow(message);
  });

  it.each([
    ['legacy', 'legacyAlignmentPopulation', schemaLegacy],
    ['signed', 'signedSourcePopulation', schemaSignedSource],
  ])('takes a %s population each side holds in its own object with the same text, and names the first', (_, member, schema) => {
    const models = [sideModelFixture({ [member]: { v: 1, rows: ['a', 'é'] } }), sideModelFixture({ [member]: { v: 1, rows: ['a', 'é'] } })];
    const sides = models.map((workbook, i) => ({ side: (i === 0 ? 'Debits' : 'Credits') as 'Debits' | 'Credits', workbook }));
    const packet = buildSamplePacket(input({ sides }));
    expect(packet.schema).toBe(schema);
    expect(packet[member]).toBe(models[0][member as 'signedSourcePopulation']);
  });
});

describe('the account scope', () => {
  it.each([
    ['a first-seen union over the sides', [{ reconciliationAccountCodes: ['1200', '1100'] }, { reconciliationAccountCodes: ['1100', '1300'] }], ['1200', '1100', '1300']],
    ['the definition codes without a section scope', [{ definitionAccountCodes: ['4000'], reportAccountCodes: ['9999'] }], ['4000']],
    ['the report codes when the definition lists none', [{ definitionAccountCodes: [], reportAccountCodes: ['4000', '4100'] }], ['4000', '4100']],
    ['nothing', [{}], []],
  ])('is %s', (_, sides, codes) => {
    expect(packetAccountCodes(sides)).toEqual(codes);
  });
});

describe('selected items', () => {
  it.each([
    ['R7', 1, 'R7-001'],
    ['R7', 42, 'R7-042'],
    ['RUN', 1234, 'RUN-1234'],
  ])('%s at %i is %s', (run, position, reference) => expect(sampleReference(run, position)).toBe(reference));

  const rule = (category: string): SelectionReason => ({ reason_type: 'risk_rule', matched: { ruleId: 'R', category, reason: 'Round sum' } });
  const draw: SelectionReason = { reason_type: 'random_draw', algorithmVersion: 'v1', stratumId: 's', drawIndex: 1 };
  const manual: SelectionReason = { reason_type: 'manual_addition', actor: 'A', reason: 'Large credit note' };
  const material: SelectionReason = { reason_type: 'material_entry', absoluteExposure: '900', performanceMateriality: '800' };
  it.each([
    [[material, manual], 'material'],
    [[manual, rule('risk_targeted')], 'manual'],
    [[rule('individually_significant')], 'targeted'],
    [[{ reason_type: 'risk_score_threshold', score: 7, userThreshold: 5 } as SelectionReason], 'targeted'],
    [[rule('representative'), draw], 'random'],
    [[], 'random'],
  ])('%j are selected by %s', (reasons, method) => {
    expect(itemSelectionMethod(reasons, 'random')).toBe(method);
  });

  it.each([
    [draw, false, 'Draw 1 using v1 in s'],
    [manual, false, 'Manual addition by A: Large credit note'],
    [
      material,
      true,
      'Material in its own right: absolute exposure 900 reaches performance materiality 800, so the entry is selected for testing in full and was held out of the population the representative method drew from',
    ],
    [
      { reason_type: 'monetary_unit_hit', intervalNumber: 3, monetaryUnit: '2500.00', samplingInterval: '1000.00', randomStart: '12.34', certain: true } as SelectionReason,
      false,
      'Monetary-unit hit 3 at 2500.00 (interval 1000.00, random start 12.34); at or above the interval, so selection was certain rather than random',
    ],
  ])('%j reads as its sentence', (reason, expenses, text) => {
    expect(selectionReasonText(reason, expenses)).toBe(text);
  });
});

describe('the grouped expenses packet', () => {
  const inner = (run: string) => buildSamplePacket(input({ sides: [{ side: 'Debits', workbook: { ...sideModelFixture(), selectionMemo: { ...sideModelFixture().selectionMemo, runId: run } } }] }));
  const group = (id: string, codes: string[], overrides = {}) => ({
    groupId: id,
    name: id,
    accountCodes: codes,
    finalisedWithCurrentMembership: true,
    packet: codes.length > 0 ? inner(`run-${id}`) : null,
    ...overrides,
  });

  it('joins every populated group in order, each inner packet directed at the expense paper', () => {
    const packet = buildGroupedPacket({
      exportedAt: '2025-04-02T08:00:00Z',
      expenseParentAccountId: 'opex',
      selectedAccountCodes: ['6000', '6100'],
      groups: [group('travel', ['6100']), group('empty', []), group('general', ['6000'], { procedureTemplate: { templateId: 't', templateVersion: 1 } })],
    });
    expect(Object.keys(packet)).toEqual(['schema', 'destination', 'exportedAt', 'pairId', 'skippedSides', 'expenseParentAccountId', 'accountCodes', 'sides', 'expenseGroups']);
    expect(packet.schema).toBe('ledvik.auditSample.v2-expense-groups');
    const groups = packet.expenseGroups as { groupId: string; procedureTemplate?: unknown; packet: { destination: string; accountCodes: string[] } }[];
    expect(groups.map((g) => g.groupId)).toEqual(['travel', 'general']);
    expect(groups[0].packet.destination).toBe('operating-expenses');
    expect(groups[0].packet.accountCodes).toEqual(['6100']);
    expect(groups[0].procedureTemplate).toBeUndefined();
    expect(groups[1].procedureTemplate).toEqual({ templateId: 't', templateVersion: 1 });
    const sides = packet.sides as { workbook: { selectionMemo: { runId: string } } }[];
    expect(sides.map((s) => s.workbook.selectionMemo.runId)).toEqual(['run-travel', 'run-general']);
  });

  it.each([
    [group('travel', ['6100'], { finalisedWithCurrentMembership: false }), 'Finalise every populated group using its current account membership before saving the complete paper.'],
    [group('travel', ['6100'], { packet: { ...inner('r'), schema: 'ledvik.auditSample.v2-signed-source' } }), 'Grouped Expenses requires the standard verified source contract in this build.'],
  ])('refuses a group that is not ready', (g, message) => {
    expect(() => buildGroupedPacket({ exportedAt: 'x', expenseParentAccountId: 'opex', selectedAccountCodes: [], groups: [g] })).toThrow(message);
  });
});
