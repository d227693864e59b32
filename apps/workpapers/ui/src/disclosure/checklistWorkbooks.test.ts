import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';
import { buildChecklistWorkbook, buildFindingsWorkbook } from './checklistWorkbooks';
import { fullView, noFindingView } from './viewFixture.test-support';

const now = new Date(2025, 3, 2, 10, 0, 0);

async function read(bytes: Uint8Array) {
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer);
  return book;
}

function values(sheet: ExcelJS.Worksheet): unknown[][] {
  const rows: unknown[][] = [];
  sheet.eachRow({ includeEmpty: true }, (row) => {
    const cells: unknown[] = [];
    for (let c = 1; c <= sheet.columnCount; c += 1) cells.push(row.getCell(c).value ?? '');
    rows.push(cells);
  });
  return rows;
}

/** The cover's label and value pairs (column A and B from row 8). */
function coverPairs(sheet: ExcelJS.Worksheet): [string, unknown][] {
  const pairs: [string, unknown][] = [];
  for (let r = 8; r <= sheet.rowCount; r += 1) {
    const label = sheet.getCell(r, 1).value;
    if (typeof label !== 'string' || label === '') break;
    pairs.push([label, sheet.getCell(r, 2).value]);
  }
  return pairs;
}

const layouts: Record<string, { headers: string[]; widths: number[]; wrap: number[] }> = {
  Checklist: {
    headers: ['Section', 'Paragraph', 'Requirement', 'Answer', 'AFS note or page', 'Reason or comment', 'Counts'],
    widths: [28, 28, 64, 18, 22, 36, 28],
    wrap: [3, 6],
  },
  'Hidden sections': { headers: ['Section', 'Question that hid it', 'Answer'], widths: [36, 72, 16], wrap: [2] },
  Findings: { headers: ['Requirement', 'Proposed correction', 'Client corrected', 'Cleared by'], widths: [72, 36, 18, 24], wrap: [1, 2] },
  'ISA 450': {
    headers: ['Item', 'What is missing or wrong', 'Proposed correction', 'Client corrected', 'Cleared by', 'Carry to the summary of misstatements'],
    widths: [42, 48, 36, 18, 18, 42],
    wrap: [1, 2, 3, 6],
  },
  'Issues list': {
    headers: ['Client', 'Year end', 'Index', 'Issue', 'Proposed correction', 'Status', 'Owner'],
    widths: [24, 14, 14, 64, 36, 22, 18],
    wrap: [4, 5],
  },
};

describe('the full working paper', () => {
  it('has the cover and the five sheets in order, each in the list look', async () => {
    const book = await read(await buildChecklistWorkbook(fullView(), now));
    expect(book.creator).toBe('Ledvik Tools');
    expect(book.worksheets.map((s) => s.name)).toEqual(['Cover', 'Checklist', 'Hidden sections', 'Findings', 'ISA 450', 'Issues list']);
    const header = '&LAcme && Sons&CDisclosure Checklist WP&RYear end 28/02/2025';
    for (const sheet of book.worksheets) {
      expect(sheet.headerFooter).toMatchObject({
        oddHeader: header, evenHeader: header, firstHeader: header,
        oddFooter: '&CPage &P of &N', evenFooter: '&CPage &P of &N', firstFooter: '&CPage &P of &N',
      });
      expect(sheet.pageSetup).toMatchObject({ orientation: 'landscape', fitToPage: true, fitToWidth: 1 });
      if (sheet.name === 'Cover') {
        expect(sheet.pageSetup.fitToHeight).toBe(1);
        continue;
      }
      const layout = layouts[sheet.name]!;
      expect(sheet.pageSetup).toMatchObject({ paperSize: 9, fitToHeight: 0, horizontalCentered: true, printTitlesRow: '1:1' });
      expect(sheet.views[0]).toMatchObject({ state: 'frozen', ySplit: 1 });
      expect(values(sheet)[0]).toEqual(layout.headers);
      expect(layout.widths.map((_, c) => sheet.getColumn(c + 1).width)).toEqual(layout.widths);
      const top = sheet.getRow(1);
      expect(top.height).toBe(22);
      top.eachCell((cell) => {
        expect(cell.font).toMatchObject({ name: 'Calibri', size: 11, bold: true, color: { argb: 'FFFFFFFF' } });
        expect(cell.fill).toMatchObject({ type: 'pattern', pattern: 'solid', fgColor: { argb: 'FF1BA47E' } });
        expect(cell.alignment).toMatchObject({ vertical: 'middle', wrapText: true });
      });
      const body = sheet.getRow(2);
      for (let c = 1; c <= layout.headers.length; c += 1) {
        const cell = body.getCell(c);
        expect(cell.font).toMatchObject({ name: 'Calibri', size: 11, color: { argb: 'FF1C2B2A' } });
        expect(cell.alignment?.vertical).toBe('top');
        expect(!!cell.alignment?.wrapText, `${sheet.name} column ${c}`).toBe(layout.wrap.includes(c));
      }
    }
  });

  it('writes every item, the hidden section and the findings with their texts', async () => {
    const book = await read(await buildChecklistWorkbook(fullView(), now));
    expect(values(book.getWorksheet('Checklist')!).slice(1)).toEqual([
      ['Accounting policies', 'IFRS for SMEs (2015) s8', 'The basis of measurement is disclosed.', 'Not applicable', 'Note 1', 'Immaterial — Checked with the partner', 'Yes'],
      ['Accounting policies', 'IFRS for SMEs (2015) s8', 'Judgements are disclosed.', '', '', '', ''],
      ['Inventories', 'IFRS for SMEs (2015) s13', 'The cost formula is disclosed.', 'Complied', 'Note 4', '', 'Carried — confirm again'],
    ]);
    expect(values(book.getWorksheet('Hidden sections')!).slice(1)).toEqual([['Leases', 'Does the entity lease assets?', 'No']]);
    expect(values(book.getWorksheet('Findings')!).slice(1)).toEqual([
      ['IFRS for SMEs (2015) s8 — Judgements are disclosed.', 'Add a note', 'No', 'C. Dee'],
      ['The cost formula is disclosed.', '', 'Yes', ''],
    ]);
    expect(values(book.getWorksheet('ISA 450')!).slice(1)).toEqual([
      ['IFRS for SMEs (2015) s8 — Judgements are disclosed.', 'Not complied', 'Add a note', 'No', 'C. Dee', 'Yes — omitted or wrong disclosure is a misstatement'],
      ['The cost formula is disclosed.', 'Formula missing', '', 'Yes', '', 'Corrected — do not carry as uncorrected'],
    ]);
    expect(values(book.getWorksheet('Issues list')!).slice(1)).toEqual([
      ['Acme & Sons', '28/02/2025', 'B7', 'Judgements are disclosed.', 'Add a note', 'Open — C. Dee', 'C. Dee'],
      ['Acme & Sons', '28/02/2025', 'B7', 'The cost formula is disclosed.', '', 'Client corrected', ''],
    ]);
  });

  it('leaves blank rows off the cover and writes the signed dates', async () => {
    const signed = await read(await buildChecklistWorkbook(fullView(), now));
    expect(coverPairs(signed.getWorksheet('Cover')!)).toEqual([
      ['Client', 'Acme & Sons'],
      ['Year end', '28/02/2025'],
      ['Period starts', '01/03/2024'],
      ['Index reference', 'B7'],
      ['Exported on', '02/04/2025'],
      ['Preparer', 'Ann Bee'],
      ['Preparer signed', '10/03/2025'],
      ['Conclusion', 'This conclusion is a draft. 2 requirements that apply are still unanswered.'],
    ]);
    const blank = await read(await buildChecklistWorkbook({ ...noFindingView(), periodStart: null, preparerName: ' ' }, now));
    const labels = coverPairs(blank.getWorksheet('Cover')!).map(([label]) => label);
    expect(labels).toEqual(['Client', 'Year end', 'Exported on', 'Conclusion']);
  });

  it('writes the line of each empty list', async () => {
    const book = await read(await buildChecklistWorkbook(noFindingView(), now));
    expect(values(book.getWorksheet('Hidden sections')!).slice(1)).toEqual([['No section is hidden.', '', '']]);
    expect(values(book.getWorksheet('Findings')!).slice(1)).toEqual([
      ['No finding is open. A not-complied answer is listed here for the summary of misstatements.', '', '', ''],
    ]);
    expect(values(book.getWorksheet('ISA 450')!).slice(1)).toEqual([['', 'No uncorrected disclosure finding is open.', '', '', '', 'Nothing to carry.']]);
    expect(values(book.getWorksheet('Issues list')!).slice(1)).toEqual([['Acme & Sons', '28/02/2025', '', 'No issue from this checklist.', '', '', '']]);
  });
});

describe('the findings workbook', () => {
  it('has the cover and the two sheets, titled "Disclosure findings"', async () => {
    const book = await read(await buildFindingsWorkbook(fullView(), now));
    expect(book.worksheets.map((s) => s.name)).toEqual(['Cover', 'ISA 450', 'Issues list']);
    const cover = book.getWorksheet('Cover')!;
    expect(cover.getCell('A4').value).toBe('Disclosure findings');
    expect(cover.getCell('B2').value).toBe('Disclosure Checklist WP');
    expect(coverPairs(cover).map(([label]) => label)).toEqual(['Client', 'Year end', 'Period starts', 'Index reference', 'Exported on', 'Conclusion']);
    expect(book.getWorksheet('ISA 450')!.headerFooter.oddHeader).toBe('&LAcme && Sons&CDisclosure findings&RYear end 28/02/2025');
    expect(values(book.getWorksheet('Issues list')!)).toHaveLength(3);
  });
});
