import { readFileSync, writeFileSync } from 'node:fs';
import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';
import { mappingOf, manual, source } from '../comparison/testSources';
import type { SetupPaper } from '../records';
import { buildOpeningBalanceExportModel, type ExportSource } from './exportModel';
import { retainedZeroSource, savedPaper } from './testPapers';
import { buildOpeningBalanceXlsx, OPENING_BALANCE_EXPORT_SHEETS, provenanceParts } from './workingPaper';

const side = (s: 'p' | 'c', description: string, amount: string): ExportSource =>
  ({
    ...source(s, [
      ['1000', description, amount],
      ['2000', 'Creditors', '-1.005'],
    ]),
    basename: `${s}.xlsx`,
    selection: { sheetName: 'TB', balanceDate: '2024-02-29', reportDate: null, signedBalanceColumn: 3 },
    acceptedTotal: '0',
  }) as unknown as ExportSource;

function fixturePaper(priorClosingDate = '2024-02-28'): SetupPaper {
  const prior = side('p', '=HYPERLINK("x")', '-0.5');
  const client = side('c', 'Bank', '90071992547409.92');
  const mapping = mappingOf(prior as never, client as never, [manual('g1', [prior.rows[0]!.id], [client.rows[0]!.id])]);
  return savedPaper({ revision: 7, priorClosingDate, priorSource: prior, clientSource: client, mapping });
}

async function readBack(paper: SetupPaper): Promise<ExcelJS.Workbook> {
  const bytes = await buildOpeningBalanceXlsx(buildOpeningBalanceExportModel(paper));
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer);
  return book;
}

describe('buildOpeningBalanceXlsx', () => {
  it('writes the sheets in order with their widths, footers, print settings and title rows, and no formula', async () => {
    const book = await readBack(fixturePaper());
    expect(book.worksheets.map((s) => s.name)).toEqual([...OPENING_BALANCE_EXPORT_SHEETS]);
    expect(book.creator).toBe('Ledvik Audit');
    const widths: Record<string, number[]> = {
      'Opening balance test': [18, 44, 21, 21, 21, 48],
      Review: [13, 38, 19, 21, 34, 33, 26, 30],
      Reconciliation: [25, 28, 24, 24, 24, 28, 38, 34],
      'Source rows': [28, 18, 27, 75, 24],
    };
    for (const sheet of book.worksheets) {
      const expected = widths[sheet.name]!;
      expect(expected.map((_, i) => sheet.getColumn(i + 1).width)).toEqual(expected);
      expect(sheet.headerFooter.oddFooter).toBe('&L&9Opening Balance Test&C&9Page &P of &N&R&9Opening Balance Test');
      expect(sheet.pageSetup.printArea).toMatch(new RegExp(`^A1:[A-H]${sheet.rowCount}$`));
      expect(sheet.getCell(1, expected.length).isMerged).toBe(true);
      expect(sheet.getRow(1).height).toBe(34);
      sheet.eachRow((row) =>
        row.eachCell((cell) => {
          expect(cell.formula).toBeUndefined();
          expect(cell.type).not.toBe(ExcelJS.ValueType.Formula);
        }),
      );
    }
    expect(book.getWorksheet('Review')!.pageSetup.printTitlesRow).toBe('1:1');
    expect(book.getWorksheet('Source rows')!.pageSetup.printTitlesRow).toBe('1:2');
  });

  it('keeps money exact: a number in the money format, unsafe amounts as noted text, formula-like descriptions as typed text', async () => {
    const sheet = (await readBack(fixturePaper())).getWorksheet('Opening balance test')!;
    const fields = new Map<string, ExcelJS.CellValue>();
    sheet.eachRow((row) => fields.set(String(row.getCell(1).value), row.getCell(2).value));
    expect(fields.get('Opening position for')).toBe('2024-02-29');
    expect(fields.get('Saved revision')).toBe(7);
    let account: ExcelJS.Row | undefined;
    sheet.eachRow((row) => {
      if (row.getCell(1).value === '1000' && account === undefined) account = row;
    });
    expect(account!.getCell(2).value).toBe('=HYPERLINK("x")');
    expect(account!.getCell(3).value).toBe(-0.5);
    expect(account!.getCell(3).numFmt).toBe('"R "#,##0.00;"R "(#,##0.00);"R "0.00');
    expect(account!.getCell(4).value).toBe('90071992547409.92');

    const rows = (await readBack(fixturePaper())).getWorksheet('Source rows')!;
    const amounts: ExcelJS.Cell[] = [];
    rows.eachRow((row) => {
      if (row.getCell(3).value === '2000') amounts.push(row.getCell(5));
    });
    expect(amounts.map((cell) => cell.value)).toEqual(["-1.005", "-1.005"]);
    expect(amounts.every((cell) => String(cell.note ?? '').includes('numeric conversion was unsafe') || JSON.stringify(cell.note).includes('numeric conversion was unsafe'))).toBe(true);
  });

  it('gives the opening position as the day after the prior close', async () => {
    for (const [close, opening] of [
      ['2023-02-28', '2023-03-01'],
      ['2024-02-28', '2024-02-29'],
    ]) {
      const sheet = (await readBack(fixturePaper(close))).getWorksheet('Opening balance test')!;
      expect(sheet.getRow(5).getCell(2).value).toBe(opening);
    }
  });
});

describe('the comparison sheet by what the paper holds', () => {
  const fieldsOf = (sheet: ExcelJS.Worksheet) => {
    const out = new Map<string, ExcelJS.CellValue>();
    sheet.eachRow((row) => out.set(String(row.getCell(1).value), row.getCell(2).value));
    return out;
  };

  it('reads "Not imported" and offers no bridge for an audited-only paper', async () => {
    const sheet = (await readBack({ ...fixturePaper(), clientSource: null, mapping: null })).getWorksheet('Opening balance test')!;
    const fields = fieldsOf(sheet);
    expect(fields.get('Client comparative balances')).toBe('Not imported');
    expect(fields.get('Bridge')).toBe('Available once both files are imported');
    expect(fields.has('Bridge status')).toBe(false);
    let clientCell: ExcelJS.CellValue = null;
    sheet.eachRow((row) => {
      if (row.getCell(1).value === '1000' && clientCell === null) clientCell = row.getCell(4).value;
    });
    expect(clientCell).toBe('Not imported');
  });

  it('shows the bridge lines and their status once both files are in', async () => {
    const fields = fieldsOf((await readBack(fixturePaper())).getWorksheet('Opening balance test')!);
    expect(fields.has('Bridge')).toBe(false);
    expect(String(fields.get('Bridge status'))).toMatch(/^Audited file: .* · Client file: /);
    expect(fields.get('Audited classification checks')).toBe('2024-02-29');
    expect(fields.get('Client classification checks')).toBe('2024-02-29');
  });
});

describe('the source-row trace of unclassified zero rows', () => {
  const valuesOf = (sheet: ExcelJS.Worksheet) => {
    const out: unknown[][] = [];
    sheet.eachRow((row) => out.push((row.values as unknown[]).slice(1)));
    return out;
  };

  it('lists them between the accepted rows and the provenance, and only when a source retains some', async () => {
    const prior = await retainedZeroSource();
    const paper = savedPaper({ revision: 3, priorClosingDate: '2023-02-28', yearEnd: '2024-02-29', priorSource: prior });
    const rows = valuesOf((await readBack(paper)).getWorksheet('Source rows')!);
    const first = (label: string) => rows.findIndex((r) => r[0] === label);
    const section = first('Unclassified zero rows · membership unconfirmed');
    expect(section).toBeGreaterThan(first('priorAuditedClosing'));
    expect(rows[section + 3]![0]).toBe('Saved provenance and explicit unknowns · original source cells retained');
    expect(rows.slice(section + 1, section + 3)).toEqual([
      ['Source / physical row', 'Literal source label', 'Reported period / header', 'Original cell / explicit zero', 'Disposition and reason'],
      [
        'priorAuditedClosing · row 10',
        '1.3 Other reserves',
        '2023-02 · E3: Rep',
        'E10: 0.00',
        'Unclassified zero row. Every reported balance is explicitly zero. Membership is unconfirmed; no automatic matching or journal authority.',
      ],
    ]);
    // The zero row is not among the accepted rows above the section.
    expect(rows.slice(0, section).some((r) => r[1] === 10)).toBe(false);

    const plain = valuesOf((await readBack(fixturePaper())).getWorksheet('Source rows')!);
    expect(plain.some((r) => r[0] === 'Unclassified zero rows · membership unconfirmed')).toBe(false);
  });
});

// Every cell of the papers below as the writer lays it out, read back from
// the workbook: checked in, so that a change to the writer that alters a
// cell's value or number format shows here. Rewrite it with
// LEDVIK_WRITE_GENERATED=1 after a deliberate change.
const CELLS_FILE = new URL('./fixtures/working-paper-cells.txt', import.meta.url);

// A sheet as lines: its size and merges, then each cell that is not the
// hidden part of a merge as its address, value and number format (and its
// note, where it has one), one cell a line.
function linesOf(sheet: ExcelJS.Worksheet): string[] {
  const merges = [...((sheet.model as { merges?: string[] }).merges ?? [])].sort();
  const lines = [JSON.stringify({ sheet: sheet.name, rows: sheet.rowCount, columns: sheet.columnCount, merges })];
  sheet.eachRow({ includeEmpty: true }, (row) =>
    row.eachCell({ includeEmpty: true }, (cell) => {
      if (cell.isMerged && cell.master !== cell) return;
      const line: unknown[] = [cell.address, cell.value ?? null, cell.numFmt ?? null];
      if (cell.note !== undefined) line.push(cell.note);
      lines.push(JSON.stringify(line));
    }),
  );
  return lines;
}

describe('the working paper cell by cell', () => {
  it('is the checked-in layout of every sheet, cell value and number format', async () => {
    const papers: [string, SetupPaper][] = [
      ['both files with a bridge', fixturePaper()],
      ['audited file only', { ...fixturePaper(), clientSource: null, mapping: null }],
      ['a retained zero row', savedPaper({ revision: 3, priorClosingDate: '2023-02-28', yearEnd: '2024-02-29', priorSource: await retainedZeroSource() })],
    ];
    const lines: string[] = [];
    for (const [name, paper] of papers) {
      lines.push(`# ${name}`);
      for (const sheet of (await readBack(paper)).worksheets) lines.push(...linesOf(sheet));
    }
    const text = `${lines.join('\n')}\n`;
    if (process.env.LEDVIK_WRITE_GENERATED === '1') writeFileSync(CELLS_FILE, text);
    expect(readFileSync(CELLS_FILE, 'utf8')).toBe(text);
  });
});

describe('provenanceParts', () => {
  it.each([
    [0, [0]],
    [30_000, [30_000]],
    [65_000, [30_000, 30_000, 5_000]],
  ])('cuts %i characters into parts of %j', (size, parts) => {
    expect(provenanceParts('x'.repeat(size)).map((p) => p.length)).toEqual(parts);
  });
});
