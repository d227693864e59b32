// The export run over a 200,000-cell workbook with 500 active entries, all
// four outputs and both verifications, against the safe copy of the same
// workbook alone; each runs exactly once, baseline first (the printed lines
// are the figures). Files live in the stand-in program's memory. Run with
// `npx vitest bench --run apps/data-scrubber/ui/src/engine/export/export.bench.ts`
// from the program's page folder.
import { bench, describe } from 'vitest';
import { COLUMNS, ledgerWorkbookBytes, ONCE, ROWS, stopwatch } from '../bench.test-support';
import { add_manual_value } from '../project';
import { make_safe_copy } from '../scan';
import { options, ROOT, SETTINGS, testProject } from './export.test-support';
import { export_replacer } from './replacer';
import { run_export } from './run';

const ENTRIES = 500;
const { seconds, timed } = stopwatch();

const workbookBytes = () =>
  ledgerWorkbookBytes({
    amount: (i) => Math.round(((i * 13.37) % 10_000) * 100) / 100,
    contact: (i) => `08${String(i % 1_000).padStart(8, '0')}`,
    note: (i) => (i % 11 === 0 ? `Call jan${i % 500}@farm.co.za` : ''),
  });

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
