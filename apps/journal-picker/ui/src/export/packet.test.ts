import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import {
  buildSamplePacket,
  MONEY_OUT_OF_RANGE,
  packetDownloadName,
  packetMoney,
  safeFileStem,
  sampleCopyName,
  samplePacketText,
  SIGN_BEFORE_EXPORT,
  type Packet,
  type SampleExportInputs,
} from './packet';
import { buildSampleExport } from './sampleExport';
import { EXPORTED_AT, exportOf, journalIdListing, line, pairedListing, plainPopulation, settings, success, totalled } from './exportFixtures';

// The expected texts are files beside this test; LEDVIK_WRITE_FIXTURES=1 rewrites them.
const fixture = (name: string) => join(__dirname, 'fixtures', name);

function packetOf(inputs: SampleExportInputs): Packet {
  const built = buildSamplePacket(inputs, EXPORTED_AT);
  if (!built.ok) throw new Error(built.message);
  return built.packet;
}

function expectFile(name: string, text: string): void {
  if (process.env.LEDVIK_WRITE_FIXTURES === '1') writeFileSync(fixture(name), text);
  expect(existsSync(fixture(name)), name).toBe(true);
  expect(text).toBe(readFileSync(fixture(name), 'utf8'));
}

describe('the sample packet text', () => {
  it('a version-1 packet: a journal in two buckets, an excluded routine journal, one real and one blank reason', () => {
    const packet = packetOf(exportOf(plainPopulation(), { reasons: { '104': ' Opening balance transfer ', '103': '   ' } }));
    expect(packet.schema).toBe('ledvik.journalSample.v1');
    expect('importEvidence' in packet.source).toBe(false);
    expect(packet.sample.material[0]).toEqual(packet.sample.yearEnd[0]);
    expect(packet.excludedRoutine.map((j) => [j.journalId, j.reasons])).toEqual([['103', []]]);
    expect(packet.noDateReasons).toEqual({ '104': 'Opening balance transfer' });
    expect(packet.sample.unusual.map((j) => [j.journalId, j.reasons, j.debitTotal])).toEqual([
      ['102', ['unusual', 'posted-after-year-end'], 0.05],
      ['105', ['unusual', 'no-date'], 1200],
    ]);
    expectFile('plain-packet.json', samplePacketText(packet));
  });

  it('a version-2 packet from a heading-led listing with version-1 evidence', () => {
    const packet = packetOf(exportOf(journalIdListing(), { settings: settings({ performanceMaterialityCents: 10 }) }));
    expect(packet.schema).toBe('ledvik.journalSample.v2');
    expect(packet.source.importEvidence?.version).toBe(1);
    expect(packet.noDateReasons).toBeUndefined();
    expectFile('journal-id-packet.json', samplePacketText(packet));
  });

  it('a paired line carries its companion rows and evidence; a plain line has eight keys', () => {
    const packet = packetOf(exportOf(pairedListing(), { settings: settings({ performanceMaterialityCents: 10 }) }));
    const paired = packet.sample.material[0]!.lines[0]!;
    expect(Object.keys(paired)).toEqual([
      'date',
      'accountCode',
      'accountName',
      'description',
      'reference',
      'debit',
      'credit',
      'sourceRow',
      'continuationRows',
      'companionEvidence',
    ]);
    const plain = packetOf(exportOf(plainPopulation())).sample.material[0]!.lines[0]!;
    expect(Object.keys(plain)).toHaveLength(8);
    expectFile('paired-packet.json', samplePacketText(packet));
  });

  it('an empty selection still gives a packet with four empty lists', () => {
    const empty = success(totalled([{ journalId: 'J1', date: '2024-01-10', postedOn: null, postedBy: null, source: 'x', description: null, lines: [line(1, 0), line(0, 1)] }]));
    const packet = packetOf(exportOf(empty, { reasons: { J1: '' } }));
    expect(packet.sample).toEqual({ material: [], yearEnd: [], unusual: [], keptFromRoutine: [] });
    expect('noDateReasons' in packet).toBe(false);
    expectFile('empty-packet.json', samplePacketText(packet));
  });

  it.each([
    [123456, 1234.56, '1234.56'],
    [120000, 1200, '1200'],
    [5, 0.05, '0.05'],
    [0, 0, '0'],
    [-5, -0.05, '-0.05'],
    [1_000_000_00, 1000000, '1000000'],
    [10, 0.1, '0.1'],
    [999_999_999_999_999, 9999999999999.99, '9999999999999.99'],
    [10 ** 15, '10000000000000.00', '"10000000000000.00"'],
    [-(10 ** 15) - 1, '-10000000000000.01', '"-10000000000000.01"'],
  ])('%d cents is written %j', (cents, value, text) => {
    expect(packetMoney(cents)).toBe(value);
    expect(JSON.stringify(packetMoney(cents))).toBe(text);
  });

  it.each([
    [' ab ', 'AB'],
    ['abcdefgh', 'ABCDEFGH'],
  ])('initials %j are written %j', (typed, written) => {
    expect(packetOf(exportOf(plainPopulation(), { initials: typed })).preparerInitials).toBe(written);
  });

  it.each(['a', '  b ', '', 'abcdefghi'])('initials %j refuse the export', (typed) => {
    expect(buildSamplePacket(exportOf(plainPopulation(), { initials: typed }), EXPORTED_AT)).toEqual({ ok: false, message: SIGN_BEFORE_EXPORT });
  });

  it('money past the exact integer-cent range stops the export', () => {
    const inputs = exportOf(plainPopulation());
    const over = { ...inputs, settings: { ...inputs.settings, performanceMaterialityCents: 2 ** 53 } };
    expect(buildSamplePacket(over, EXPORTED_AT)).toEqual({ ok: false, message: MONEY_OUT_OF_RANGE });
    const fraction = { ...inputs, settings: { ...inputs.settings, performanceMaterialityCents: 10.5 } };
    expect(buildSamplePacket(fraction, EXPORTED_AT)).toEqual({ ok: false, message: MONEY_OUT_OF_RANGE });
  });

  it('the entity name is written trimmed and names the copy', () => {
    const packet = packetOf(exportOf(plainPopulation()));
    expect(packet.engagement.entityName).toBe('Acme (Pty) Ltd');
    expect(sampleCopyName('  Acme (Pty) Ltd ')).toBe('Acme-Pty-Ltd.xlsx');
    expect(sampleCopyName('')).toBe('journal-sample.xlsx');
    expect(packetDownloadName(packet)).toBe('journal-sample.v1.json');
  });
});

describe('safeFileStem', () => {
  it.each([
    ['Acme (Pty) Ltd', 'Acme-Pty-Ltd'],
    ['Ωμέγα', 'journal-sample'],
    ['', 'journal-sample'],
    ['a_b.c-d', 'a_b.c-d'],
    ['--x--', '-x-'],
    ['Café & Co 😀', 'Caf-Co'],
  ])('%j gives %j', (name, stem) => {
    expect(safeFileStem(name)).toBe(stem);
  });
});

describe('one export', () => {
  it('builds the workbook and the packet from the same inputs, or neither', async () => {
    const done = await buildSampleExport(exportOf(plainPopulation()), EXPORTED_AT);
    if (!done.ok) throw new Error(done.message);
    expect(done.packetText).toBe(samplePacketText(done.packet));
    expect([...done.workbook.slice(0, 2)]).toEqual([0x50, 0x4b]);
    expect(await buildSampleExport(exportOf(plainPopulation(), { initials: ' x ' }), EXPORTED_AT)).toEqual({ ok: false, message: SIGN_BEFORE_EXPORT });
  });
});
