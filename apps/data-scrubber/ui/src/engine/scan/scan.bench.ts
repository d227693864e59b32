// The scan of a 200,000-cell workbook against the spreadsheet reader loading
// it alone, and a safe copy with 2,000 active spellings against loading and
// writing the workbook untouched; each runs exactly once, baseline first (the
// printed lines are the figures). Run with
// `npx vitest bench --run apps/data-scrubber/ui/src/engine/scan/scan.bench.ts`
// from the program's page folder.
import ExcelJS from 'exceljs';
import { bench, describe } from 'vitest';
import { COLUMNS, ledgerWorkbookBytes, ONCE, ROWS, stopwatch } from '../bench.test-support';
import type { ReplacementRule } from '../project';
import { build_replacer } from './replacer';
import { make_safe_copy } from './safeCopy';
import { scan_workbook } from './scan';

const VARIANTS = 2_000;
const { seconds, timed } = stopwatch();

const workbookBytes = () =>
  ledgerWorkbookBytes({
    amount: (i) => (i * 13.37) % 10_000,
    contact: (i) => `08${String(i % 100_000_000).padStart(8, '0')}`,
    note: (i) => (i % 11 === 0 ? `Call jan${i % 50}@farm.co.za` : ''),
  });

function rules(): ReplacementRule[] {
  const out: ReplacementRule[] = [];
  for (let i = 0; i < VARIANTS; i += 1) {
    if (i % 4 === 0) out.push({ placeholder: `Supplier-${String(i + 1).padStart(4, '0')}`, entityType: 'Supplier', variants: [`Supplier ${i % 500} Trading (Pty) Ltd`] });
    else if (i % 4 === 1) out.push({ placeholder: `BankAccount-${String(i + 1).padStart(4, '0')}`, entityType: 'BankAccount', variants: [String(10_000_000_000 + (i % 700))] });
    else if (i % 4 === 2) out.push({ placeholder: `Email-${String(i + 1).padStart(4, '0')}`, entityType: 'Email', variants: [`jan${i}@farm.co.za`] });
    else out.push({ placeholder: `Phone-${String(i + 1).padStart(4, '0')}`, entityType: 'Phone', variants: [`08${String(i).padStart(8, '0')}`] });
  }
  return out;
}

describe(`a workbook of ${(ROWS * COLUMNS).toLocaleString('en-US')} cells`, async () => {
  const bytes = await workbookBytes();
  bench('baseline: exceljs loading it', async () => {
    await timed('load', async () => {
      await new ExcelJS.Workbook().xlsx.load(bytes as unknown as ArrayBuffer);
    });
  }, ONCE);
  bench('scan_workbook', async () => {
    await timed('scan', async () => {
      await scan_workbook(bytes, 'Ledger.xlsx');
    });
    console.log(`ratio scan / load: ${(seconds.scan! / seconds.load!).toFixed(2)}`);
  }, ONCE);
  bench('baseline: exceljs loading and writing it untouched', async () => {
    await timed('load and write', async () => {
      const workbook = new ExcelJS.Workbook();
      await workbook.xlsx.load(bytes as unknown as ArrayBuffer);
      await workbook.xlsx.writeBuffer();
    });
  }, ONCE);
  bench(`make_safe_copy with ${VARIANTS.toLocaleString('en-US')} active variants`, async () => {
    const replacer = build_replacer(rules());
    await timed('safe copy', async () => {
      await make_safe_copy(bytes, 'Ledger.xlsx', replacer);
    });
    console.log(`ratio safe copy / load and write: ${(seconds['safe copy']! / seconds['load and write']!).toFixed(2)}`);
  }, ONCE);
});
