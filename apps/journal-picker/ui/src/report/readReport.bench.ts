// Reading and recognising a 250,000-record, 12-column CSV Account
// Transactions listing (41,666 journals of four lines) against its baseline
// in the same run: TextDecoder plus splitting the text into records alone.
// Each runs exactly once, the baseline first (the bench runner's own repeats
// and warm-up calls return at once, so its table says nothing; the printed
// lines are the figures): its time, and the process's peak resident memory
// after it beside the resident memory before the first run. Run with
// `npx vitest bench --run apps/journal-picker/ui/src/report/readReport.bench.ts`.
import { bench, describe } from 'vitest';
import { read_journal_report } from './readReport';
import { choose_csv_delimiter, split_csv_records } from './reportGrid';
import { BenchFigures, ONCE } from './benchFigures';

const JOURNALS = 41_666;
const COLUMNS = 12;

function listing(): Uint8Array {
  const pad = (fields: string[]) => [...fields, ...Array<string>(COLUMNS - fields.length).fill('')].join(',');
  const lines = [
    pad(['Account Transactions']),
    pad(['For the period 1 March 2024 to 28 February 2025']),
    pad([]),
    pad(['Date', 'Source', 'Description', 'Debit (ZAR)', 'Credit (ZAR)', 'Account', 'Reference', 'Posted by', 'Branch', 'Project', 'Tax', 'Memo']),
  ];
  for (let j = 1; j <= JOURNALS; j += 1) {
    const day = String((j % 28) + 1).padStart(2, '0');
    const date = `${day}/03/2024`;
    const amount = `"${(1000 + (j % 9000)).toLocaleString('en-US')}.${String(j % 100).padStart(2, '0')}"`;
    const half = `${500 + (j % 4500)}.00`;
    lines.push(pad([`#${j}`]));
    for (const [debit, credit, account] of [
      [amount, '', 'Accrued expenses (2100)'],
      ['', amount, 'Bank (1000)'],
      [half, '', 'Rent (6100)'],
      ['', half, 'Sundry creditors (2200)'],
    ]) {
      lines.push([date, 'Manual Journal', `Journal ${j}`, debit, credit, account, `REF${j}`, 'kim', 'JHB', 'P1', 'S', 'memo'].join(','));
    }
    lines.push(pad([`Total #${j}`]));
  }
  return new TextEncoder().encode(`${lines.join('\n')}\n`);
}

const bytes = listing();
const figures = new BenchFigures();

describe(`${bytes.length.toLocaleString('en-US')} bytes of CSV`, () => {
  bench(
    'baseline: TextDecoder and records alone',
    () => {
      if (!figures.first('baseline')) return;
      const started = performance.now();
      const text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
      const records = split_csv_records(text, choose_csv_delimiter(text));
      if (records.length !== 250_000) throw new Error(`expected 250,000 records, got ${records.length}`);
      figures.report('baseline', started, records);
    },
    ONCE,
  );

  bench(
    'read_journal_report: read and recognise',
    async () => {
      if (!figures.first('read')) return;
      const started = performance.now();
      const result = await read_journal_report(bytes, 'bench.csv');
      if (!result.ok || result.journals.length !== JOURNALS) throw new Error(`the listing did not read: ${JSON.stringify(result).slice(0, 300)}`);
      figures.report('read and recognise', started, result);
      figures.ratio('read and recognise', 'baseline', 'the baseline');
    },
    ONCE,
  );
});
