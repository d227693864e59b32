import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { buildEvidenceWorkbook } from './evidenceWorkbook';
import { batchListing, exportOf, flatRegisterListing, journalIdListing, pairedListing, plainPopulation } from './exportFixtures';
import { dumpWorkbook } from './workbookDump';
import type { SampleExportInputs } from './packet';

// Each fixture's workbook as it reads back, cell by cell, kept beside the
// packets' expected texts (rewritten with LEDVIK_WRITE_FIXTURES=1).
const CASES: ReadonlyArray<readonly [string, () => SampleExportInputs]> = [
  ['plain', () => exportOf(plainPopulation())],
  ['plain-unsigned-count', () => exportOf(plainPopulation(), { clerkCount: null, unkeep: ['101'] })],
  ['journal-id', () => exportOf(journalIdListing())],
  ['paired', () => exportOf(pairedListing())],
  ['batch', () => exportOf(batchListing())],
  ['flat-register', () => exportOf(flatRegisterListing())],
];

const fixture = (name: string) => join(__dirname, 'fixtures', `workbook-${name}.json`);

describe('the evidence workbook read back', () => {
  it.each(CASES)('%s: every sheet, cell, style, merge, width and height as expected', async (name, inputs) => {
    const built = await buildEvidenceWorkbook(inputs());
    if (!built.ok) throw new Error(built.message);
    const dump = await dumpWorkbook(built.bytes);
    if (process.env.LEDVIK_WRITE_FIXTURES === '1') {
      writeFileSync(fixture(name), `${JSON.stringify(dump)}\n`);
    }
    expect(dump).toEqual(JSON.parse(readFileSync(fixture(name), 'utf8')));
  });
});
