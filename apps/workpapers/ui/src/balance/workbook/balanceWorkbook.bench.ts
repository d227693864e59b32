// The reviewer workbook of a balance paper with 2,000 items on one account,
// against the baseline of exceljs writing the same item values (id,
// counterparty and the seven roll-forward amounts as numbers) on one sheet
// without styles, notes or formulas. One run of each in the same process,
// baseline first; times, bytes and the ratio are printed.
// Run with `npx vitest bench --run apps/workpapers/ui/src/balance/workbook/balanceWorkbook.bench.ts`.
import { bench, describe } from 'vitest';

import { item, line, readyPaper, source } from '../rules/balanceFixture.test-support';
import { buildBalanceWorkbook } from './balanceWorkbook';

const ITEMS = 2_000;
const ONCE = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };
const fields = ['opening', 'advances', 'repayments', 'interest', 'fees', 'otherMovement', 'closing'] as const;

const big = readyPaper();
big.items = Array.from({ length: ITEMS }, (_, i) =>
  item(`i${i}`, '7100/201', `${1000 + i}.50`, {
    counterparty: `Group company ${i}`,
    opening: `${900 + i}.25`,
    advances: '150.25',
    repayments: '-50.00',
    interest: '0',
    fees: '0',
    otherMovement: '0',
  }),
);
big.source = source([line('7100/201', '3000000.00', '1000.00')]);

describe('balance workbook of 2,000 items', () => {
  bench(
    'styled workbook vs plain exceljs',
    async () => {
      const { default: ExcelJS } = await import('exceljs');
      let start = performance.now();
      const book = new ExcelJS.Workbook();
      const sheet = book.addWorksheet('Items');
      for (const it of big.items) sheet.addRow([it.id, it.counterparty, ...fields.map((f) => Number(it[f]))]);
      const plain = new Uint8Array(await book.xlsx.writeBuffer());
      const baseline = performance.now() - start;
      start = performance.now();
      const built = await buildBalanceWorkbook(big);
      const ours = performance.now() - start;
      if (!built.ok) throw new Error(built.message);
      console.log(
        `plain exceljs ${baseline.toFixed(0)} ms, ${plain.byteLength} bytes; balance workbook ${ours.toFixed(0)} ms, ${built.bytes.byteLength} bytes; ratio ${(ours / baseline).toFixed(2)}`,
      );
    },
    ONCE,
  );
});
