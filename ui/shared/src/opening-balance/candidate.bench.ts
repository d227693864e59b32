// Building the candidate of a 100,000-row client trial balance (code,
// description, balance) against reading the same file with
// readOpeningWorkbook in the same run, and one row decision on its draft
// against building the candidate. Each runs exactly once (the bench
// runner's repeats return at once; the printed lines are the figures).
// Run with `npx vitest bench --run ui/shared/src/opening-balance/candidate.bench.ts`.
import { bench, describe } from 'vitest';
import { zip } from '../zip/zipFixture';
import { buildClientCandidate, type Candidate } from './candidate';
import { decideRow } from './review';
import type { ImportSelection } from './selection';
import { readOpeningWorkbook, type OpeningWorkbook } from './workbook';
import { workbookParts } from './workbookFixture';

const ROWS = 100_000;

function workbook(): Uint8Array {
  const shared = ['Account', 'Description', 'Balance 28 Feb 2023', ...Array.from({ length: 5000 }, (_, i) => `Account name ${i}`)];
  const lines: string[] = ['<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c></row>'];
  for (let r = 2; r <= ROWS; r += 1) {
    // Row 2 has no code: the one row left to decide.
    const code = r === 2 ? '' : `<c r="A${r}"><v>${1000 + r}</v></c>`;
    lines.push(`<row r="${r}">${code}<c r="B${r}" t="s"><v>${3 + (r % 5000)}</v></c><c r="C${r}"><v>${((r * 7) % 100_000) / 100}</v></c></row>`);
  }
  return zip(workbookParts({ sheets: [{ name: 'TB', rows: lines.join('') }], shared }));
}

const SELECTION: ImportSelection = {
  role: 'clientOpeningComparative',
  provider: 'client',
  sheetName: 'TB',
  balanceDate: '2023-02-28',
  reportDate: null,
  headerRow: 1,
  firstDataRow: 2,
  codeColumn: 1,
  descriptionColumn: 2,
  combinedColumn: null,
  signedBalanceColumn: 3,
  debitColumn: null,
  creditColumn: null,
  blankAsZero: false,
  dashAsZero: false,
  confirmed: true,
};
const CHOICES = { basename: 'tb.xlsx', scope: 'unknown', profitRepresentation: 'unknown', closingBasis: 'uncertain' } as const;

const bytes = workbook();
const seconds: Record<string, number> = {};
const ran = new Set<string>();
const first = (name: string) => !ran.has(name) && Boolean(ran.add(name));
let book: OpeningWorkbook | null = null;
let candidate: Candidate | null = null;

function report(name: string, started: number, detail: string) {
  seconds[name] = (performance.now() - started) / 1000;
  console.log(`${name}: ${seconds[name].toFixed(3)} s; ${detail}`);
}

const once = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };

describe(`a ${ROWS.toLocaleString('en')}-row client trial balance`, () => {
  bench(
    'baseline: readOpeningWorkbook',
    async () => {
      if (!first('read')) return;
      const started = performance.now();
      book = await readOpeningWorkbook(bytes, 'clientOpeningComparative');
      report('readOpeningWorkbook', started, `${book.sheets[0].cells.length} cells`);
    },
    once,
  );
  bench(
    'buildClientCandidate',
    async () => {
      if (!first('build') || !book) return;
      const started = performance.now();
      candidate = await buildClientCandidate(book, SELECTION, '2023-02-28', CHOICES, 1);
      report('buildClientCandidate', started, `${candidate.rows.length} rows, issues ${candidate.issues.join(', ')}`);
      console.log(`candidate to reading: ${(seconds.buildClientCandidate / seconds.readOpeningWorkbook).toFixed(2)}x`);
    },
    once,
  );
  bench(
    'decideRow',
    () => {
      if (!first('decide') || !candidate?.draft) return;
      const started = performance.now();
      const result = decideRow(candidate.draft, candidate.draft.rows[0].id, { disposition: 'accepted', accountCode: '1001', reason: 'Code per ledger' });
      report('decideRow', started, result.draft ? `review revision ${result.draft.reviewRevision}` : String(result.error));
      console.log(`decision to candidate: ${(seconds.decideRow / seconds.buildClientCandidate).toFixed(3)}x`);
    },
    once,
  );
});
