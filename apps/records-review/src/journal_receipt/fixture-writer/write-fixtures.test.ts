// Writes the receipt fixtures of the receipt check's tests from the journal
// picker's own report readers, so the tests meet receipts exactly as that
// page writes them. Each file holds the report format and the receipt
// (`importEvidence`) of one small report, stamped with a fingerprint the way
// the page stamps it once the report's digest is known.
//
// The suite's UI test run does not pick this file up; regenerate from the
// repository root with
//   npx vitest run --config apps/records-review/src/journal_receipt/fixture-writer/vitest.config.ts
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

function receiptOf(result: JournalReportResult | null): unknown {
  if (result === null || !result.ok) throw new Error('the report was not read');
  const evidence = { ...result.importEvidence!, sourceFingerprint: FINGERPRINT };
  return JSON.parse(JSON.stringify({ format: result.format, importEvidence: evidence }));
}

const paired = parse_heading_led_listing(gridOf(PAIRED_LISTING), 'Sheet1', {
  grouping: 'reference',
  sourceFingerprint: FINGERPRINT,
  scopeConfirmed: true,
});
const asked = parse_flat_register(gridOf(FLAT_REGISTER), 'Sheet1', null) as JournalReportFailure;
const flat = parse_flat_register(gridOf(FLAT_REGISTER), 'Sheet1', { ...asked.confirmation!, scopeConfirmed: true });
// The dense batch listing with its third entry posted, so one entry (Open) is left out.
const oneOpen = DENSE_LISTING.map((row) => (row[0] === 'Entry Number' && row[1] === '3' ? ['Entry Number', '3', 'Posting Date', '2024-03-03'] : row));
const batch = parse_batch_listing(gridOf(oneOpen), 'Sheet1');

it('writes the receipt fixtures', () => {
  for (const [name, result] of [['paired', paired], ['flat', flat], ['batch', batch]] as const) {
    writeFileSync(join(__dirname, '..', 'fixtures', `${name}.json`), `${JSON.stringify(receiptOf(result), null, 2)}\n`);
  }
});
