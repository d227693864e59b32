// Writes the saved engagement the engagement-import benchmark reads: a G/L
// batch listing at the receipt's limit of 250,000 report rows (100 batches
// of 113 entries, each an entry row, a posting heading and 20 posting
// lines, so 226,000 lines; the last entry of each batch left Open) read by
// the journal picker's own batch-listing reader and saved as the picker
// saves it, with every 50th entry material and every 7th a routine "Wages"
// entry.
//
// Not part of any test run; from the repository root:
//   LEDVIK_BENCH_ENGAGEMENT=/tmp/batch-250k.journal-picker.json \
//     npx vitest run --config apps/records-review/src/journal_sample/fixture-writer/bench.vitest.config.ts
//   build/bin/engagement_import_bench /tmp/batch-250k.journal-picker.json
import { writeFileSync } from 'node:fs';
import { it } from 'vitest';
import { gridOf } from '../../../../journal-picker/ui/src/report/testGrid';
import { parse_batch_listing } from '../../../../journal-picker/ui/src/report/grammars/batchListing';
import { HEADING } from '../../../../journal-picker/ui/src/report/grammars/fixtures';

const BATCHES = 100;
const ENTRIES = 113;
const LINES = 20;
const FINGERPRINT = 'cd'.repeat(32);

function listing(): string[][] {
  const rows: string[][] = [['Company A'], ['G/L Batch Listing']];
  for (let b = 1; b <= BATCHES; b++) {
    rows.push(['Batch Number', String(b), 'Creation Date', '2024-03-01', 'Status', 'Posted']);
    for (let e = 1; e <= ENTRIES; e++) {
      const n = (b - 1) * ENTRIES + e;
      const amount = ((n % 50 === 0 ? 2_000_000 : 10_000 + (n % 97)) / 100).toFixed(2);
      const open = e === ENTRIES ? ['Entry Status', 'Open'] : [];
      rows.push(['Entry Number', String(e), 'Posting Date', `2024-0${1 + (n % 3)}-1${n % 10}`, ...open]);
      rows.push(HEADING);
      for (let l = 0; l < LINES; l++) {
        const name = l === 0 && n % 7 === 0 ? 'Wages' : 'Bank';
        rows.push([String(1000 + l), name, l < LINES / 2 ? amount : '', l < LINES / 2 ? '' : amount, 'GL']);
      }
    }
  }
  if (rows.length > 250_000) throw new Error(`${rows.length} rows`);
  return rows;
}

it('writes the benchmark engagement', () => {
  const out = process.env.LEDVIK_BENCH_ENGAGEMENT;
  if (!out) throw new Error('name the file in LEDVIK_BENCH_ENGAGEMENT');
  const result = parse_batch_listing(gridOf(listing()), 'Sheet1');
  if (result === null || !result.ok) throw new Error(`the listing was not read: ${JSON.stringify(result && !result.ok ? result.detail : null)}`);
  const engagement = {
    kind: 'ledvik.journalPicker.engagement.v2',
    version: 2,
    savedAt: '2024-03-10T09:30:00.000Z',
    settings: {
      entityName: 'Acme',
      yearEnd: '2024-02-29',
      performanceMaterialityCents: 1_000_000,
      unusualKeywords: ['fraud'],
      routineKeywords: ['wages', 'depreciation', 'inventory adjustment'],
    },
    fileName: 'listing.xlsx',
    parsed: { ...result, importEvidence: { ...result.importEvidence!, sourceFingerprint: FINGERPRINT } },
    sourceFailure: null,
    keptFromRoutine: [],
    unusualTicks: [],
    noDateReasons: {},
    clerkGlJournalCount: null,
    preparerInitials: '',
    stage: 'sample',
  };
  writeFileSync(out, `${JSON.stringify(engagement, null, 2)}\n`);
});
