// The selection working paper as a spreadsheet program reads it: built from
// a finalised project, written to a file and read back with openpyxl.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type ExcelJS from 'exceljs';
import { afterAll, describe, expect, it } from 'vitest';
import type { JsonObject } from '../../records';
import { finalisedPpeProject, finalisedPpeSnapshot, sideModelFixture, singleWorkbookSheets } from './fixture';
import { buildSideModel } from './sideRows';
import { buildPairedWorkbook, buildSelectionWorkbook, magnitudeNote, workbookBytes } from './workbook';

const reader = fileURLToPath(new URL('./testdata/read_selection_workbook.py', import.meta.url));
const folder = mkdtempSync(join(tmpdir(), 'selection-workbook-'));
afterAll(() => rmSync(folder, { recursive: true, force: true }));

interface SeenSheet {
  name: string;
  freeze: string | null;
  filter: string | null;
  printRows: string | null;
  printCols: string | null;
  printArea: string | null;
  orientation: string | null;
  paper: number | null;
  fitWidth: number | null;
  footer: string;
  tab: string | null;
  gridLines: boolean;
  merged: string[];
  formulas: string[];
  cells: Record<string, string | number | boolean>;
  formats: Record<string, string>;
}

interface Seen {
  sheets: SeenSheet[];
  creator: string;
  title: string;
  subject: string;
  description: string;
}

let files = 0;
async function seenByOpenpyxl(book: ExcelJS.Workbook): Promise<Seen> {
  const path = join(folder, `paper-${++files}.xlsx`);
  writeFileSync(path, await workbookBytes(book));
  return JSON.parse(execFileSync('/usr/bin/python3', [reader, path], { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024 })) as Seen;
}

const sheet = (seen: Seen, name: string): SeenSheet => {
  const found = seen.sheets.find((s) => s.name === name);
  if (!found) throw new Error(`No sheet ${name} in ${seen.sheets.map((s) => s.name).join(', ')}`);
  return found;
};
const texts = (s: SeenSheet) => Object.values(s.cells).filter((v): v is string => typeof v === 'string');
/** The value beside a label in column A (Start Here) or in any column (the label's right neighbour). */
const besideLabel = (s: SeenSheet, label: string, column = 'B'): unknown => {
  const at = Object.entries(s.cells).find(([, v]) => v === label);
  if (!at) throw new Error(`No label ${label} on ${s.name}`);
  const row = at[0].replace(/^[A-Z]+/, '');
  return s.cells[`${column}${row}`];
};

const project = finalisedPpeProject();
const side = (which: 'debits' | 'credits', runId: string) => buildSideModel(project, finalisedPpeSnapshot({ side: which, runId }), '2025-03-04T06:00:00Z');
const footer = 'Ledvik Sample Planner | Page &P of &N';
const listSheets = (names: string[]) => names.filter((n) => !['Start Here', 'Paired Run Overview', '_ledvik_legacy_source', 'Legacy Source Evidence'].includes(n));

describe('the single working paper of a finalised PPE side, read back', async () => {
  const seen = await seenByOpenpyxl(buildSelectionWorkbook(side('debits', 'R1')));

  it('has its sheets in order, with the overview tabs teal and no formula anywhere', () => {
    expect(seen.sheets.map((s) => s.name)).toEqual(singleWorkbookSheets);
    expect(seen.sheets.filter((s) => s.tab !== null).map((s) => [s.name, s.tab])).toEqual([
      ['Start Here', 'FF0F766E'],
      ['Population Completeness', 'FF0F766E'],
    ]);
    expect(seen.sheets.flatMap((s) => s.formulas)).toEqual([]);
    expect(seen).toMatchObject({
      creator: 'Ledvik Sample Planner',
      title: 'Property, plant and equipment selection — Audit selection working paper',
      subject: 'Finalised audit sample R1',
      description: 'Formula-free Sample Planner working paper with source-row traceability.',
    });
  });

  it('frames every list sheet: panes, filter, print titles, landscape A4 and the footer', () => {
    for (const name of listSheets(seen.sheets.map((s) => s.name))) {
      const s = sheet(seen, name);
      const oneColumn = name === 'Selected Items';
      expect([name, s.freeze, s.printRows, s.printCols, s.orientation, s.paper, s.footer, s.gridLines]).toEqual([
        name,
        oneColumn ? 'B5' : 'C5',
        '$1:$4',
        oneColumn ? '$A:$A' : '$A:$B',
        'landscape',
        9,
        footer,
        false,
      ]);
      expect(s.filter, name).toMatch(/^A4:[A-Z]+\d+$/);
      expect(s.cells.B1, name).toBe('Ledvik');
      expect(s.cells.C2 ?? s.cells.B2, name).toMatch(/^(Run R1 \| Finalised 2025-03-03|Sample Planner)$/);
    }
    expect(sheet(seen, 'Selected Items').filter).toBe('A4:AE6');
  });

  it('prints the cover in portrait, one page wide, with the PPE scope and the exception', () => {
    const s = sheet(seen, 'Start Here');
    expect([s.freeze, s.printRows, s.printCols, s.orientation, s.fitWidth, s.footer]).toEqual(['A4', '$1:$3', '$A:$A', 'portrait', 1, footer]);
    expect(s.printArea).toMatch(/^\$A\$1:\$B\$\d+$/);
    const all = texts(s);
    for (const heading of [
      'What this file is',
      'PPE account scope',
      'Reconciliation exception',
      'Whose books, and which part of them',
      'What was in front of us',
      'The big ones, tested in full rather than sampled',
      'The rest, and how the method drew from it',
      'What is being tested',
      'Population completeness conclusion',
      'Control total on the import',
      'Where to check each of these',
      'What this file does not do',
    ]) {
      expect(all, heading).toContain(heading);
    }
    expect(besideLabel(s, 'Full reconciliation accounts')).toBe('1200, 1210');
    expect(besideLabel(s, 'Eligible sampling accounts')).toBe('1200');
    expect(besideLabel(s, 'Reviewed TB-only accounts')).toBe('1210');
    expect(all).toContain(
      'The auditor confirmed that the imported GL covers the reviewed TB-only accounts and financial year (Ana Auditor, 2025-03-01T09:00:00Z). No GL transaction was created.',
    );
    expect(all).toContain(
      'Absolute unresolved differences R 0.003 (signed net R 0.003) were below the clearly-trivial threshold of R 50.00. Accepted by Ana Auditor on 2025-03-02T08:00:00Z. The full record, account by account, is on the Population Completeness sheet.',
    );
    expect(besideLabel(s, 'Agreed to the trial balance?')).toBe('No — sampled under a documented below-CT exception');
    expect(besideLabel(s, 'Selected trial-balance measure')).toBe('closing to 2025-02-28 (sheet TB, measure v1:TB:1:3)');
    expect(besideLabel(s, 'Tied to')).toBe('tb.xlsx (sheet TB)');
    expect(besideLabel(s, 'Financial year end')).toBe('2025-02-28T00:00:00');
    expect(besideLabel(s, 'One entry picked every')).toBe(1554.51);
    expect(all.some((t) => t.includes('no movement on the trial balance, so these accounts agree at nil: 1210.'))).toBe(true);
  });

  it('ties out on the completeness sheet with the exception record and the PPE scope', () => {
    const s = sheet(seen, 'Population Completeness');
    expect(String(s.cells.A3)).toMatch(/^Population completeness conclusion\nPopulation completeness is not established by exact agreement\./);
    expect(s.cells.A4).toBe('Account');
    expect([s.cells.A5, s.cells.A6]).toEqual(['1200', '1210']);
    expect(s.cells.C5).toBe(3055.02);
    expect(s.cells.E5).toBe('3055.017');
    const all = texts(s);
    for (const label of ['Full reconciliation accounts', 'Source coverage', 'Reconciliation exception record', 'Accepted by (recorded name, not a verified identity)', 'Status']) {
      expect(all, label).toContain(label);
    }
    expect(besideLabel(s, 'Cause, if established', 'C')).toBe('Not established');
    expect(besideLabel(s, 'Performance / overall materiality at acceptance', 'C')).toBe('1000.00 / 2000.00');
    expect(besideLabel(s, 'Clearly-trivial threshold at acceptance', 'C')).toBe(50);
    expect(besideLabel(s, 'Absolute unresolved differences (the guard)', 'C')).toBe('0.003');
  });

  it('lists the items and lines as text that is never a formula, with amounts that keep their cents', () => {
    const items = sheet(seen, 'Selected Items');
    expect([items.cells.A5, items.cells.A6]).toEqual(['R1-001', 'R1-002']);
    expect(items.cells.C6).toBe("'+PPE-6");
    expect(items.cells.D6).toBe("'=SUM(A1:A2) looks like a formula");
    expect(items.cells.F5).toBe(1500);
    expect(items.formats.F5).toBe('#,##0.00;(#,##0.00);"-"');
    expect(items.formats.B5).toBe('yyyy-mm-dd');
    const lines = sheet(seen, 'Underlying Lines');
    expect(lines.cells.D6).toBe(320.45);
    const memo = sheet(seen, 'Selection Memo');
    expect(besideLabel(memo, 'Specific materiality for this section', 'C')).toBe(2829.2);
    expect(besideLabel(memo, 'Existence and occurrence — RMM, assurance, net factor', 'C')).toBe('High (2.78) less Low (0.96) = 1.82');
    expect(besideLabel(memo, 'Derived sample size', 'C')).toBe(1);
    expect(besideLabel(memo, 'Formula cells', 'C')).toBe('None generated');
    const exclusions = sheet(seen, 'Exclusions and Blocked Rows');
    expect(exclusions.cells.D5).toBe('Posted twice; reversed in row 9');
  });
});

describe('the paired working paper of a debit and credit pair, read back', async () => {
  const seen = await seenByOpenpyxl(
    buildPairedWorkbook({
      pairId: 'PAIR-1',
      sides: [
        { side: 'Debits', model: side('debits', 'R1') },
        { side: 'Credits', model: side('credits', 'R2') },
      ],
      skipped: [],
    }),
  );

  it('puts the overview first, then each side and the shared sheets, without a formula', () => {
    const base = ['Selection Memo', 'Population Summary', 'Selected Items', 'Underlying Lines', 'Risk Rules and Matches'];
    expect(seen.sheets.map((s) => s.name)).toEqual([
      'Start Here',
      'Population Completeness',
      'Paired Run Overview',
      ...base.map((b) => `DR — ${b}`),
      ...base.map((b) => `CR — ${b}`),
      'Mapping and Import Issues',
      'Exclusions and Blocked Rows',
      'Selection Run Audit Trail',
    ]);
    expect(seen.sheets.flatMap((s) => s.formulas)).toEqual([]);
    expect(seen.sheets.filter((s) => s.tab).map((s) => s.name)).toEqual(['Start Here', 'Population Completeness', 'Paired Run Overview']);
    expect(seen.subject).toBe('Paired audit sample PAIR-1');
  });

  it('lays the overview out in portrait with its frozen banner', () => {
    const s = sheet(seen, 'Paired Run Overview');
    expect([s.freeze, s.orientation, s.fitWidth, s.footer]).toEqual(['A4', 'portrait', 1, footer]);
    expect(besideLabel(s, 'Paired selection run')).toBe('PAIR-1');
    expect(besideLabel(s, 'Run ID')).toBe('R1');
    expect(besideLabel(s, 'Run ID', 'C')).toBe('R2');
    expect(besideLabel(s, 'Selected items', 'C')).toBe(2);
    const merged = sheet(seen, 'Start Here');
    expect(besideLabel(merged, 'Entries selected in total')).toBe(4);
  });
});

describe('the source-proof sheets, read back', () => {
  it('writes a legacy population as escaped JSON and a text table of its postings', async () => {
    const legacy: JsonObject = {
      version: 1,
      sourcePath: 'C:/Clients/Acme/gl.xls',
      sourceIdentity: { nativeFingerprint: { hex: 'a'.repeat(64) }, sourceDigest: { algorithm: 'sha256', hex: 'b'.repeat(64) } },
      proof: {
        version: 1,
        dayFirst: true,
        headerRows: [1],
        dateColumn: 0,
        referenceColumn: 1,
        descriptionColumn: 2,
        printedAmountColumns: [3, 4, 5],
        physicalAmountColumns: [4, 5, 6],
        blocks: [
          {
            openingRow: 3,
            closingRow: 6,
            accountLabel: '4000 (Sales)',
            accountCode: '4000',
            accountName: 'Ventes à crédit',
            displayedRunningOrientation: -1,
            postings: [
              { row: 4, date: '2024-06-30', reference: 'INV-1', description: 'Sale', debit: null, credit: '100.00', displayedRunning: '100.00', unchangedRunningContinuity: false },
              { row: 5, date: '2024-07-01', reference: 'INV-2', description: 'Note', debit: null, credit: null, displayedRunning: '100.00', unchangedRunningContinuity: true },
            ],
          },
        ],
        furnitureRows: [2],
      },
    };
    const seen = await seenByOpenpyxl(buildSelectionWorkbook(sideModelFixture({ legacyAlignmentPopulation: legacy })));
    expect(seen.sheets.map((s) => s.name).slice(-2)).toEqual(['_ledvik_legacy_source', 'Legacy Source Evidence']);
    const proof = sheet(seen, '_ledvik_legacy_source');
    expect(proof.cells.A1).toBe('ledvik.auditSample.v3-legacy-alignment');
    expect(String(proof.cells.A2)).toContain('Ventes \\u00e0 cr\\u00e9dit');
    expect(JSON.parse(String(proof.cells.A2))).toEqual(legacy);
    const table = sheet(seen, 'Legacy Source Evidence');
    expect(table.freeze).toBe('A7');
    expect(besideLabel(table, 'SHA-256')).toBe('b'.repeat(64));
    expect(besideLabel(table, 'Printed debit / credit / running columns')).toBe('D / E / F');
    expect([table.cells.A7, table.cells.C7, table.cells.G7, table.cells.H7, table.cells.J7, table.cells.K7, table.cells.L7]).toEqual(['4', 'Ventes à crédit', '(absent)', '100.00', "'-1", 'No', '3']);
    expect(table.cells.K8).toBe('Yes');
    expect(table.formats.A7).toBe('@');
    expect(seen.sheets.flatMap((s) => s.formulas)).toEqual([]);
  });

  it('writes a signed source population on its own one-column sheet', async () => {
    const signed: JsonObject = {
      signedAmountBasis: { version: 'v1', convention: { magnitudeDebitCreditIndicator: { indicator: { column: 4, header: 'D/C' } } }, currency: 'ZAR' },
      occurrences: [{ row: 2 }, { row: 3 }],
      sourcePath: 'C:/Clients/Acme/gl.csv',
    };
    const seen = await seenByOpenpyxl(buildSelectionWorkbook(sideModelFixture({ signedSourcePopulation: signed })));
    const s = sheet(seen, '_ledvik_signed_source');
    expect(seen.sheets.at(-1)?.name).toBe('_ledvik_signed_source');
    expect([s.cells.A5, s.cells.A7, s.cells.A8, s.cells.A9, s.cells.A10]).toEqual([
      'ledvik.auditSample.v2-signed-source',
      'C:/Clients/Acme/gl.csv',
      magnitudeNote,
      '{"row":2}',
      '{"row":3}',
    ]);
    expect([s.freeze, s.printCols, s.footer]).toEqual(['B5', '$A:$A', footer]);
  });
});
