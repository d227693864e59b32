// Building the candidate of a CaseWare working trial balance report of 99,024
// rows, near the reader's limit (20 top groups of 99 subgroups of 49 accounts, bold captions,
// every group a reconciled subtotal) against reading the same file with
// readOpeningWorkbook in the same run, and one row decision on its draft
// (which rechecks every report group) against building the candidate. Each
// runs exactly once (the bench runner's repeats return at once; the printed
// lines are the figures).
// Run with `npx vitest bench --run ui/shared/src/opening-balance/caseware.bench.ts`.
import { bench, describe } from 'vitest';
import { zip } from '../zip/zipFixture';
import { buildPriorCandidate, type Candidate } from './candidate';
import { casewareSelection } from './casewareFixture';
import { decideRow } from './review';
import { readOpeningWorkbook, type OpeningWorkbook } from './workbook';
import { workbookParts } from './workbookFixture';

const TOPS = 20;
const SUBS = 99;
const ACCOUNTS = 49;

function workbook(): { bytes: Uint8Array; rows: number } {
  const lines: string[] = [];
  const text = (r: number, column: string, t: string, bold = false) => `<c r="${column}${r}"${bold ? ' s="1"' : ''} t="inlineStr"><is><t>${t}</t></is></c>`;
  const number = (r: number, column: string, v: number) => `<c r="${column}${r}"><v>${v}</v></c>`;
  lines.push(`<row r="1">${text(1, 'A', 'Final Trial Balance - Acme')}</row>`);
  lines.push(`<row r="2">${text(2, 'A', 'Year end: February 28, 2023')}</row>`);
  lines.push(`<row r="3">${['Account', 'Prelim', "Adj's", 'Reclass', 'Rep'].map((h, i) => text(3, 'ABCDE'[i], h)).join('')}</row>`);
  let r = 4;
  let total = 0;
  for (let top = 1; top <= TOPS; top += 1) {
    const topRow = r++;
    const topLine: string[] = [];
    let topSum = 0;
    for (let sub = 1; sub <= SUBS; sub += 1) {
      const subRow = r++;
      let subSum = 0;
      const accounts: string[] = [];
      for (let a = 0; a < ACCOUNTS; a += 1) {
        const cents = ((r * 37) % 20_000) - 10_000;
        subSum += cents;
        // The first account of all has no code: the one row left to decide.
        const caption = top === 1 && sub === 1 && a === 0 ? 'Unnamed account' : `${top * 10_000 + sub * 100 + a} Account ${r}`;
        accounts.push(`<row r="${r}">${text(r, 'A', caption)}${number(r, 'B', cents / 100)}${number(r, 'E', cents / 100)}</row>`);
        r += 1;
      }
      topSum += subSum;
      topLine.push(`<row r="${subRow}">${text(subRow, 'A', `${top}.${sub} Subgroup`, true)}${number(subRow, 'E', subSum / 100)}</row>`, ...accounts);
    }
    total += topSum;
    lines.push(`<row r="${topRow}">${text(topRow, 'A', `${top} Group`, true)}${number(topRow, 'E', topSum / 100)}</row>`, ...topLine);
  }
  lines.push(`<row r="${r}">${text(r, 'A', 'Net Income (Loss)')}${number(r, 'E', total / 100)}</row>`);
  const styles = '<fonts count="2"><font/><font><b/></font></fonts><cellXfs count="2"><xf fontId="0"/><xf fontId="1"/></cellXfs>';
  return { bytes: zip(workbookParts({ sheets: [{ name: 'WTB', rows: lines.join('') }], styles })), rows: r };
}

const { bytes, rows } = workbook();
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

describe(`a ${rows.toLocaleString('en')}-row CaseWare report`, () => {
  bench(
    'baseline: readOpeningWorkbook',
    async () => {
      if (!first('read')) return;
      const started = performance.now();
      book = await readOpeningWorkbook(bytes, 'priorAuditedClosing');
      report('readOpeningWorkbook', started, `${book.sheets[0].cells.length} cells`);
    },
    once,
  );
  bench(
    'buildPriorCandidate',
    async () => {
      if (!first('build') || !book) return;
      const started = performance.now();
      candidate = await buildPriorCandidate(book, casewareSelection('2023-02-28'), '2023-02-28', { basename: 'wtb.xlsx', scope: 'unknown', profitRepresentation: 'unknown', closingBasis: 'uncertain' }, 1);
      report('buildPriorCandidate', started, `${candidate.rows.length} rows, issues ${candidate.issues.join(', ')}`);
      console.log(`candidate to reading: ${(seconds.buildPriorCandidate / seconds.readOpeningWorkbook).toFixed(2)}x`);
    },
    once,
  );
  bench(
    'decideRow',
    () => {
      if (!first('decide') || !candidate?.draft) return;
      const draft = candidate.draft;
      const open = draft.rows.find((row) => row.description === '' && row.disposition === 'unresolved' && !row.issues.some((i) => i.startsWith('CASEWARE_GROUP_')))!;
      const started = performance.now();
      const result = decideRow(draft, open.id, { disposition: 'accepted', accountCode: '10100', description: 'Unnamed account', reason: 'Code per ledger' });
      const settled = result.draft ? result.draft.rows.filter((row) => row.issues.includes('CASEWARE_GROUP_CONTROL')).length : 0;
      report('decideRow', started, result.draft ? `review revision ${result.draft.reviewRevision}, ${settled} group controls` : String(result.error));
      console.log(`decision to candidate: ${(seconds.decideRow / seconds.buildPriorCandidate).toFixed(3)}x`);
    },
    once,
  );
});
