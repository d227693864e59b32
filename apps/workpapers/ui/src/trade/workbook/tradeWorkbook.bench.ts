// The reviewer workbook of a debtors paper with 20,000 parties, against the
// baseline of exceljs writing the same party values (code, name, total as
// the number) on one sheet without styles or notes. One run of each in the
// same process, baseline first; times, bytes and the ratio are printed.
// Run with `npx vitest bench --run apps/workpapers/ui/src/trade/workbook/tradeWorkbook.bench.ts`.
import { bench, describe } from 'vitest';

import { paper, report, source } from '../rules/tradeFixture.test-support';
import type { AgeingRecord } from '../rules/document';
import { buildTradeWorkbook } from './tradeWorkbook';

const PARTIES = 20_000;
const ONCE = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };

const records: AgeingRecord[] = Array.from({ length: PARTIES }, (_, i) => ({
  id: `ageing.xlsx:Sheet1:${i + 2}`,
  kind: 'party_summary',
  row: i + 2,
  account_id: `C${String(i).padStart(6, '0')}`,
  name: `Customer ${i}`,
  total: `${150 + (i % 900)}.${String(i % 100).padStart(2, '0')}`,
  buckets: { C: `${100 + (i % 900)}.${String(i % 100).padStart(2, '0')}`, D: '50' },
  age_analysis: { threshold_met: false, uncertain_bucket_count: 0 },
}));
const big = paper('debtors', (p) => {
  p.scope.currency = 'ZAR';
  p.source = source(report(records, { currency: 'ZAR', buckets: { C: { label: 'Current' }, D: { label: '30 days' } } }));
});

describe('trade workbook of 20,000 parties', () => {
  bench(
    'styled workbook vs plain exceljs',
    async () => {
      const { default: ExcelJS } = await import('exceljs');
      let start = performance.now();
      const book = new ExcelJS.Workbook();
      const sheet = book.addWorksheet('Parties');
      for (const r of records) sheet.addRow([r.account_id, r.name, Number(r.total)]);
      const plain = new Uint8Array(await book.xlsx.writeBuffer());
      const baseline = performance.now() - start;
      start = performance.now();
      const built = await buildTradeWorkbook(big);
      const ours = performance.now() - start;
      if (!built.ok) throw new Error(built.message);
      console.log(
        `plain exceljs ${baseline.toFixed(0)} ms, ${plain.byteLength} bytes; trade workbook ${ours.toFixed(0)} ms, ${built.bytes.byteLength} bytes; ratio ${(ours / baseline).toFixed(2)}`,
      );
    },
    ONCE,
  );
});
