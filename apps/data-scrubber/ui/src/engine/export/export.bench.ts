// The export run over a 200,000-cell workbook with 500 active entries, all
// four outputs and both verifications, against the safe copy of the same
// workbook alone; each runs exactly once, baseline first (the printed lines
// are the figures). Files live in the stand-in program's memory. Run with
// `npx vitest bench --run apps/data-scrubber/ui/src/engine/export/export.bench.ts`
// from the program's page folder.
import ExcelJS from 'exceljs';
import { bench, describe } from 'vitest';
import { add_manual_value } from '../project';
import { make_safe_copy } from '../scan';
import { options, ROOT, SETTINGS, testProject } from './export.test-support';
import { export_replacer } from './replacer';
import { run_export } from './run';

const ROWS = 25_000;
const COLUMNS = 8;
const ENTRIES = 500;
const ONCE = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };
const seconds: Record<string, number> = {};

async function workbookBytes(): Promise<Uint8Array> {
  const workbook = new ExcelJS.Workbook();
  const sheet = workbook.addWorksheet('Ledger');
  sheet.addRow(['Supplier', 'Reference', 'Description', 'Account number', 'Date', 'Amount', 'Contact', 'Notes']);
  for (let i = 1; i < ROWS; i += 1) {
    sheet.addRow([
      `Supplier ${i % 500} Trading (Pty) Ltd`,
      `INV-${i}`,
      i % 3 === 0 ? 'Diesel for tractors' : 'Fertiliser and seed',
      10_000_000_000 + (i % 700),
      new Date(Date.UTC(2026, i % 12, (i % 28) + 1)),
      Math.round(((i * 13.37) % 10_000) * 100) / 100,
      `08${String(i % 1_000).padStart(8, '0')}`,
      i % 11 === 0 ? `Call jan${i % 500}@farm.co.za` : '',
    ]);
  }
  return new Uint8Array(await workbook.xlsx.writeBuffer());
}

async function timed(name: string, run: () => Promise<void>): Promise<void> {
  const started = performance.now();
  await run();
  seconds[name] = (performance.now() - started) / 1000;
  console.log(`${name}: ${seconds[name]!.toFixed(3)} s`);
}

describe(`a workbook of ${(ROWS * COLUMNS).toLocaleString('en-US')} cells with ${ENTRIES} active entries`, async () => {
  const bytes = await workbookBytes();
  const { program, session } = await testProject({ 'Ledger.xlsx': bytes }, []);
  for (let i = 0; i < ENTRIES; i += 1) {
    const n = Math.floor(i / 4);
    if (i % 4 === 0) add_manual_value(session.vault, `Supplier ${n * 4} Trading (Pty) Ltd`, 'Supplier');
    else if (i % 4 === 1) add_manual_value(session.vault, String(10_000_000_000 + n * 5), 'BankAccount');
    else if (i % 4 === 2) add_manual_value(session.vault, `jan${n * 3}@farm.co.za`, 'Email');
    else add_manual_value(session.vault, `08${String(n * 7).padStart(8, '0')}`, 'Phone');
  }

  bench('baseline: make_safe_copy alone', async () => {
    const replacer = export_replacer(session.vault);
    await timed('safe copy', async () => {
      await make_safe_copy(bytes, 'Ledger.xlsx', replacer);
    });
  }, ONCE);
  bench('run_export with all four outputs', async () => {
    await timed('export run', async () => {
      const summary = await run_export(program.client, session, options({ csv: true, markdown: true, report: true }), SETTINGS);
      console.log(`replacements ${summary.totalReplacements}, outputs checked ${summary.verification.outputsChecked}, canaries ${summary.verification.canariesChecked}`);
    });
    console.log(`ratio export run / safe copy: ${(seconds['export run']! / seconds['safe copy']!).toFixed(2)}`);
    console.log(`files under ${ROOT}: ${program.files.size}`);
  }, ONCE);
});
