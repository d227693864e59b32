// The statement workbook of a revenue paper with 20,000 credit lines (each
// ticked for one of two per-transaction procedures, so a picture per line),
// against the baseline of exceljs writing the same lines' cells (date text,
// description, reference, amount as the number, account) on one sheet
// without styles, pictures or packaging. One run of each in the same
// process, baseline first; times, bytes and the ratio are printed.
// Run with `npx vitest bench --run apps/workpapers/ui/src/paper/workbook/statementWorkbook.bench.ts`.
import { bench, describe } from 'vitest';

import { emptyPaper, line, procedure } from '../paperFixture.test-support';
import { statementKindTable } from '../kinds';
import { buildStatementWorkbook } from './statementWorkbook';

const LINES = 20_000;
const ONCE = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };

const credits = Array.from({ length: LINES }, (_, i) =>
  line(`c${i}`, {
    side: 'credits',
    date: `2025-0${1 + (i % 9)}-${String(1 + (i % 28)).padStart(2, '0')}`,
    description: `Invoice ${i} to customer`,
    reference: `INV${i}`,
    amount: `${1000 + i}.${String(i % 100).padStart(2, '0')}`,
    account: '4000',
    ticks: [i % 2 === 0 ? 'p1' : 'p2'],
  }),
);
const paper = emptyPaper({ procedures: [procedure('p1', { number: '1' }), procedure('p2', { number: '2' })], credits });

describe('statement workbook of 20,000 lines', () => {
  bench(
    'statement workbook vs plain exceljs',
    async () => {
      const { default: ExcelJS } = await import('exceljs');
      let start = performance.now();
      const book = new ExcelJS.Workbook();
      const sheet = book.addWorksheet('Credits');
      for (const l of credits) sheet.addRow([l.date, l.description, l.reference, Number(l.amount), l.account]);
      const plain = new Uint8Array(await book.xlsx.writeBuffer());
      const baseline = performance.now() - start;
      start = performance.now();
      const built = await buildStatementWorkbook({ clientName: 'Acme', yearEnd: '2025-02-28' }, paper, statementKindTable.revenue);
      const ours = performance.now() - start;
      if (!built.ok) throw new Error(built.message);
      console.log(
        `plain exceljs ${baseline.toFixed(0)} ms, ${plain.byteLength} bytes; statement workbook ${ours.toFixed(0)} ms, ${built.bytes.byteLength} bytes; ratio ${(ours / baseline).toFixed(2)}`,
      );
    },
    ONCE,
  );
});
