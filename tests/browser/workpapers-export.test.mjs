// The statement paper's Excel working paper exported from the workpapers page
// in Chromium: the page builds the workbook of a plain and of a legacy revenue
// paper and the real program's export command checks and saves each where the
// scripted save dialog says; the saved files pass the same check again.

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, mkdirSync, readFileSync, renameSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { build } from 'vite';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const program = 'ledvik_workpapers';
const fixtures = resolve(import.meta.dirname, 'fixtures', 'workpapers');

/** The page-side entry bundled into one script to evaluate in the page. */
async function pageScript() {
  const out = await build({
    configFile: false,
    logLevel: 'silent',
    root: resolve(import.meta.dirname, '..', '..'),
    resolve: { conditions: ['browser'] },
    build: {
      write: false,
      minify: false,
      lib: { entry: resolve(import.meta.dirname, 'workpapers-export-page.ts'), formats: ['iife'], name: 'statementExportEntry' },
    },
  });
  const outputs = Array.isArray(out) ? out : [out];
  return outputs.flatMap((o) => o.output).find((chunk) => chunk.type === 'chunk').code;
}

const paperOf = (extra) => ({
  reference: '700', title: 'Revenue occurrence', procedures: [], trialBalance: [], reconReviewRequired: false, reconSource: '',
  ledgerMoved: [], ledgerSource: '', plannerUpdateNotice: '', plannerReplacementPending: false,
  recon: { materialDebits: '0', materialCredits: '0', nonMaterialDebits: '0', nonMaterialCredits: '0', leadSheetTotal: '0', difference: '0', items: [], agrees: false },
  credits: [], debits: [], cutoff: [], notes: [],
  system: { whoResponsible: '', whatTheySell: '', recognition: '', controls: '' },
  conclusion: '', sampledThroughPlanner: true, movementPercent: '10', movementOfPmPercent: '10', applyIsa240Revised: true, revision: 3,
  ...extra,
});

const procedure = { id: 'rev-occurrence', number: '4', wording: 'Agree each sale to its invoice.', source: 'ISA 500', destination: 'credits', answerMode: 'perTransaction', applicable: true, custom: false, completeness: false, response: '', naReason: '', ticked: false };

/** The revenue paper sampled from the legacy ledger copied to `ledgerPath`: the credit of 30 and the debit of 50. */
function legacyPaper(ledgerPath) {
  const population = JSON.parse(readFileSync(join(fixtures, 'legacy-population.json'), 'utf8'));
  population.sourcePath = ledgerPath;
  const block = population.proof.blocks[0];
  const item = (posting, list, amount) => ({
    id: `L${posting.row}`, side: list, material: false, date: posting.date, entryType: 'random', description: posting.description,
    reference: posting.reference, amount, account: block.accountCode, ticks: list === 'credits' ? ['rev-occurrence'] : [], noteRef: '', difference: '',
    sourceLegacyOccurrence: {
      version: 1, sourceFingerprint: population.sourceIdentity.nativeFingerprint, accountCode: block.accountCode, accountName: block.accountName,
      openingRow: block.openingRow, closingRow: block.closingRow, displayedRunningOrientation: block.displayedRunningOrientation, posting,
    },
  });
  const debit = block.postings.find((p) => p.debit !== null);
  const credit = block.postings.find((p) => p.credit !== null);
  return paperOf({
    procedures: [procedure],
    legacyAlignmentPopulation: population,
    credits: [item(credit, 'credits', credit.credit)],
    debits: [item(debit, 'debits', `${debit.debit}.00`)],
  });
}

describe('statement paper Excel export', () => {
  it('exports a plain and a legacy revenue paper through the real program', async () => {
    const iso = isolatedEnvironment({ LEDVIK_STATEMENT_KIND: 'revenue' });
    const ledger = join(iso.root, 'ledgers', 'ledger.xls');
    mkdirSync(join(iso.root, 'ledgers'), { recursive: true });
    copyFileSync(join(fixtures, 'legacy-ledger.xls'), ledger);
    const plainPath = join(iso.root, 'out', 'plain', 'Acme.xlsx');
    const legacyPath = join(iso.root, 'out', 'Legacy.xlsx');
    const script = await pageScript();
    const app = await startProgram({ program, isolation: iso, env: { LEDVIK_STATEMENT_KIND: 'revenue' }, dialogAnswers: [plainPath, legacyPath, null, null] });
    try {
      await app.page.evaluate(script);
      const engagement = { clientName: 'Acme: Ltd', yearEnd: '2025-02-28' };

      const plain = paperOf({
        procedures: [procedure],
        credits: [{ id: 'c1', side: 'credits', material: false, date: '2025-01-31', entryType: 'random', description: '=not a formula', reference: 'INV9', amount: '1500.00', account: '4000', ticks: ['rev-occurrence'], noteRef: '', difference: '' }],
      });
      const first = await app.page.evaluate(([p, e]) => window.__statementExport.exportPaper(p, e), [plain, engagement]);
      assert.equal(first.kind, 'saved', first.message);
      assert.equal(first.path, plainPath);
      assert.match(first.message, new RegExp(`^Exported to ${plainPath.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&')} at \\d\\d:\\d\\d\\.$`));

      const second = await app.page.evaluate(([p, e]) => window.__statementExport.exportPaper(p, e), [legacyPaper(ledger), engagement]);
      assert.equal(second.kind, 'saved', second.message);
      assert.equal(second.path, legacyPath);

      const requests = app.dialogRequests();
      assert.equal(requests.length, 2);
      assert.deepEqual(requests[0], {
        defaultPath: 'Acme Ltd 2025-02-28 Workpapers.xlsx',
        filters: [{ extensions: ['xlsx'], name: 'Excel working paper' }],
        kind: 'save',
        title: 'Export Revenue working paper',
      });

      // The saved files pass the check again (the dialog is then cancelled).
      const recheck = (path, legacyEvidence) =>
        app.invoke('export_revenue_working_paper', {
          bytes: [...readFileSync(path)],
          suggestedName: 'again',
          ...(legacyEvidence === undefined ? {} : { legacyEvidence }),
        });
      assert.deepEqual(await recheck(plainPath), { ok: true, value: null });
      assert.deepEqual(await recheck(legacyPath, legacyPaper(ledger)), { ok: true, value: null });
      // The legacy workbook does not pass as a plain paper's.
      assert.deepEqual(await recheck(legacyPath), {
        ok: false,
        error: { code: 'LEGACY_SOURCE_INVALID', message: 'Legacy paper Excel differs from the saved paper evidence.' },
      });
      assert.ok(existsSync(plainPath) && existsSync(legacyPath));

      // A source moved after sampling: the page shows the command's own sentence and nothing is saved.
      renameSync(ledger, `${ledger}.moved`);
      const moved = await app.page.evaluate(([p, e]) => window.__statementExport.exportPaper(p, e), [legacyPaper(ledger), engagement]);
      assert.deepEqual(moved, { kind: 'refused', message: 'Legacy original source is unavailable.' });
      assert.equal(app.dialogRequests().length, 4, 'two exports and two re-checks asked; the refused ones did not');

      // Every tick mark decodes with the browser's own PNG reader.
      const decoded = await app.page.evaluate(() => window.__statementExport.decodeMarks());
      assert.equal(decoded.length, 28);
      for (const d of decoded) assert.deepEqual([d.width, d.height], [64, 64], d.mark);
    } finally {
      await app.stop();
      iso.cleanup();
    }
  });
});
