// The whole-register export of a large register (20,000 assets with change
// histories) to xlsx bytes, against exceljs writing the same cell values
// unstyled (rows added to sheets of their own, then written), in one run:
// each runs exactly once, baseline first (the runner's repeats return at
// once; the printed lines are the figures). Run with
// `npx vitest bench --run apps/asset-ledger/ui/src/exports/registerExport.bench.ts`.
import ExcelJS from 'exceljs';
import { bench, describe } from 'vitest';
import { defaultRegisterDocument, type Asset, type RegisterDocument } from '../model';
import { columnsOf } from './plainExport';
import { registerExportBytes, registerExportSheets } from './registerExport';

const COUNT = 20_000;
const ONCE = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };
const pad = (n: number) => String(n).padStart(2, '0');

function benchAsset(i: number): Asset {
  return {
    code: `OE-${String(i).padStart(5, '0')}`,
    name: `Desk ${i}`,
    assetClass: i % 3 === 0 ? 'Computer' : 'Furniture & fittings',
    location: `Floor ${i % 9}`,
    supplier: 'Office Supplies (Pty) Ltd',
    purchaseDate: `20${10 + (i % 15)}-${pad((i % 12) + 1)}-${pad((i % 28) + 1)}`,
    cost: 1000 + (i % 977) * 13.37,
    usefulLife: 3 + (i % 10),
    serial: `SN${i}`,
    taxTreatment: 'Section 11(e) wear-and-tear',
    taxPeriod: 3,
    ...(i % 7 === 0 ? { disposed: true, disposalDate: '2025-01-15', proceeds: 100 } : {}),
    changeHistory: [{ timestamp: '2025-01-01T00:00:00.000Z', field: 'cost', oldValue: 1, newValue: 2, reason: 'Fix' }],
  };
}

const register: RegisterDocument = { ...defaultRegisterDocument('Acme'), assets: Array.from({ length: COUNT }, (_, i) => benchAsset(i)) };
const now = new Date(Date.UTC(2025, 0, 1));
const seconds: Record<string, number> = {};

async function timed(name: string, work: () => Promise<number>) {
  const started = performance.now();
  const size = await work();
  const elapsed = (performance.now() - started) / 1000;
  seconds[name] = elapsed;
  console.log(`${name}: ${elapsed.toFixed(3)} s for ${COUNT.toLocaleString('en-US')} assets (${size.toLocaleString('en-US')} bytes)`);
}

describe(`register export of ${COUNT.toLocaleString('en-US')} assets`, () => {
  bench('baseline: exceljs writing the same values unstyled', async () => {
    if ('baseline' in seconds) return;
    const sheets = registerExportSheets(register, { now });
    await timed('baseline', async () => {
      const book = new ExcelJS.Workbook();
      for (const sheet of sheets) {
        const columns = columnsOf(sheet.rows);
        const ws = book.addWorksheet(sheet.sheetName);
        ws.addRow(columns);
        for (const row of sheet.rows) ws.addRow(columns.map((c) => row[c] ?? null));
      }
      return (await book.xlsx.writeBuffer()).byteLength;
    });
  }, ONCE);
  bench('registerExportBytes', async () => {
    if ('export' in seconds) return;
    await timed('export', async () => (await registerExportBytes(register, { now })).byteLength);
    console.log(`ratio export / baseline: ${(seconds.export! / seconds.baseline!).toFixed(2)}`);
  }, ONCE);
});
