// Writes the sample packets of the journal-sample tests from the journal
// picker's own report readers: each packet carries one small report's
// journals, as read, in the material bucket, with the receipt the reader
// gave. Amounts are written as the picker writes them, JSON numbers of
// currency units. Beside each packet, the engagement the picker saves for
// the same report: its parse result whole, settings under which every
// journal is material and none falls on the year end, and no choices.
//
// The suite's UI test run does not pick this file up; regenerate from the
// repository root with
//   npx vitest run --config apps/records-review/src/journal_sample/fixture-writer/vitest.config.ts
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { it } from 'vitest';
import { gridOf } from '../../../../journal-picker/ui/src/report/testGrid';
import { parse_heading_led_listing } from '../../../../journal-picker/ui/src/report/grammars/headingLedListing';
import { parse_flat_register } from '../../../../journal-picker/ui/src/report/grammars/flatRegister';
import { parse_batch_listing } from '../../../../journal-picker/ui/src/report/grammars/batchListing';
import { DENSE_LISTING, FLAT_REGISTER, PAIRED_LISTING } from '../../../../journal-picker/ui/src/report/grammars/fixtures';
import type { JournalReportFailure, JournalReportResult } from '../../../../journal-picker/ui/src/report/recognition';

const FINGERPRINT = 'ab'.repeat(32);

function packetOf(result: JournalReportResult | null): unknown {
  if (result === null || !result.ok) throw new Error('the report was not read');
  const journals = result.journals.map(({ debitTotalCents: _d, creditTotalCents: _c, lines, ...journal }) => ({
    ...journal,
    lines: lines.map(({ debitCents, creditCents, ...line }) => ({ ...line, debit: debitCents / 100, credit: creditCents / 100 })),
  }));
  return {
    schema: 'ledvik.journalSample.v2',
    source: { fileName: 'report.xlsx', format: result.format, importEvidence: { ...result.importEvidence!, sourceFingerprint: FINGERPRINT } },
    engagement: { entityName: 'Acme', yearEnd: '2024-02-29', performanceMateriality: 1000 },
    sample: { material: journals, yearEnd: [], unusual: [], keptFromRoutine: [] },
    excludedRoutine: [],
  };
}

const paired = parse_heading_led_listing(gridOf(PAIRED_LISTING), 'Sheet1', {
  grouping: 'reference',
  sourceFingerprint: FINGERPRINT,
  scopeConfirmed: true,
});
const asked = parse_flat_register(gridOf(FLAT_REGISTER), 'Sheet1', null) as JournalReportFailure;
const flat = parse_flat_register(gridOf(FLAT_REGISTER), 'Sheet1', { ...asked.confirmation!, scopeConfirmed: true });
const oneOpen = DENSE_LISTING.map((row) => (row[0] === 'Entry Number' && row[1] === '3' ? ['Entry Number', '3', 'Posting Date', '2024-03-03'] : row));
const batch = parse_batch_listing(gridOf(oneOpen), 'Sheet1');

function engagementOf(result: JournalReportResult | null): unknown {
  if (result === null || !result.ok) throw new Error('the report was not read');
  return {
    kind: 'ledvik.journalPicker.engagement.v2',
    version: 2,
    savedAt: '2024-03-10T09:30:00.000Z',
    settings: {
      entityName: 'Acme',
      yearEnd: '2024-02-29',
      performanceMaterialityCents: 1,
      unusualKeywords: ['bribe', 'director phone', 'director', 'suspense', 'error', 'correction', 'fraud', 'gift', 'personal'],
      routineKeywords: ['wages', 'depreciation', 'inventory adjustment'],
    },
    fileName: 'report.xlsx',
    parsed: { ...result, importEvidence: { ...result.importEvidence!, sourceFingerprint: FINGERPRINT } },
    sourceFailure: null,
    keptFromRoutine: [],
    unusualTicks: [],
    noDateReasons: {},
    clerkGlJournalCount: null,
    preparerInitials: '',
    stage: 'sample',
  };
}

it('writes the sample packet and saved engagement fixtures', () => {
  for (const [name, result] of [['paired', paired], ['flat', flat], ['batch', batch]] as const) {
    writeFileSync(join(__dirname, '..', 'fixtures', `${name}-packet.json`), `${JSON.stringify(packetOf(result), null, 2)}\n`);
    writeFileSync(join(__dirname, '..', 'fixtures', `${name}-engagement.json`), `${JSON.stringify(engagementOf(result), null, 2)}\n`);
  }
});
