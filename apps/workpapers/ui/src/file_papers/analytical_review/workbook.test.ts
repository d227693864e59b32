import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';

import { newAnalyticalReview, type AnalyticalReviewPaper } from './document';
import { buildAnalyticalReviewWorkbook, investigatedFill } from './workbook';

const materiality = { overall: '250000', performance: '10000', clearlyTrivial: '500.5' };

function paper(change: Partial<AnalyticalReviewPaper> = {}): AnalyticalReviewPaper {
  const base = newAnalyticalReview({ clientName: 'Acme', yearEnd: '2025-02-28', preparerName: 'P. Preparer' });
  return {
    ...base,
    accounts: [
      { id: 'a', code: '6/42/10/000/000/00/4000', name: '=A1', sectionId: 'revenue', sectionName: 'Revenue', current: '150000', prior: '100000' },
      { id: 'b', code: '1000', name: 'Bank', sectionId: 'cash', sectionName: 'Cash', current: '10', prior: null },
    ],
    planning: { ...base.planning, notes: { a: { explanation: '+grew', evidenceRef: 'R1' } }, planningRisks: 'None.' },
    ...change,
  };
}

async function read(p: AnalyticalReviewPaper) {
  const bytes = await buildAnalyticalReviewWorkbook(p, materiality);
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer);
  return book;
}

const valuesOf = (sheet: ExcelJS.Worksheet) => {
  const rows: unknown[][] = [];
  sheet.eachRow((row) => rows.push((row.values as unknown[]).slice(1)));
  return rows;
};

const coverValue = (sheet: ExcelJS.Worksheet, label: string) => {
  let found: unknown;
  sheet.eachRow((row) => {
    if (row.getCell(1).value === label) found = row.getCell(2).value;
  });
  return found;
};

describe('analytical review workbook', () => {
  it('has its sheets in order, the banner, the widths and the frozen rows', async () => {
    const book = await read(paper());
    expect(book.creator).toBe('Ledvik Tools');
    expect(book.worksheets.map((s) => s.name)).toEqual(['Cover', 'Starting review', 'Final review', 'Procedures', 'Conclusion']);
    const starting = book.getWorksheet('Starting review')!;
    expect(starting.getCell('A1').value).toBe('Starting analytical review (ISA 315)');
    expect(starting.getCell('L1').isMerged && starting.getCell('L1').master.address).toBe('A1');
    expect(starting.getCell('M1').isMerged).toBe(false);
    expect(starting.getCell('A1').font).toMatchObject({ bold: true, size: 14 });
    expect(starting.getRow(1).height).toBe(22);
    expect(starting.columns.slice(0, 10).map((c) => c.width)).toEqual([32, 28, 28, 18, 18, 18, 12, 14, 42, 24]);
    expect(starting.views[0]).toMatchObject({ state: 'frozen', ySplit: 2 });
    expect(starting.pageSetup.printTitlesRow).toBe('1:2');
    expect(book.getWorksheet('Final review')!.getCell('A1').value).toBe('Final analytical review (ISA 520)');
    expect(book.getWorksheet('Procedures')!.columns.slice(0, 5).map((c) => c.width)).toEqual([22, 32, 72, 18, 36]);
    expect(book.getWorksheet('Conclusion')!.columns.slice(0, 2).map((c) => c.width)).toEqual([62, 72]);
  });

  it('writes each review line, fills investigated rows and guards text cells', async () => {
    const book = await read(paper());
    const rows = valuesOf(book.getWorksheet('Starting review')!);
    expect(rows[1]).toEqual(['Line', 'Code', 'Section', 'Current', 'Prior', 'Movement', '%', 'Investigate', 'Explanation', 'Evidence']);
    expect(rows.slice(2)).toEqual([
      ['Section: Revenue', 'revenue', 'Revenue', 150000, 100000, 50000, '50.00', 'Yes'],
      ['Section: Cash', 'cash', 'Cash', 10, 'not entered yet', 'not entered yet', 'not entered yet', 'No'],
      ["=A1", '4000', 'Revenue', 150000, 100000, 50000, '50.00', 'Yes', "+grew", 'R1'],
      ['Bank', '1000', 'Cash', 10, 'not entered yet', 'not entered yet', 'not entered yet', 'No'],
    ]);
    const sheet = book.getWorksheet('Starting review')!;
    expect(sheet.getCell('D3').numFmt).toBe('"R "#,##0.00;"R "(#,##0.00);"R "0.00');
    const fill = (address: string) => (sheet.getCell(address).fill as ExcelJS.FillPattern | undefined)?.fgColor?.argb;
    expect(fill('A3')).toBe(investigatedFill);
    expect(fill('J5')).toBe(investigatedFill);
    expect(fill('A4')).toBeUndefined();
  });

  it('states the cover, procedures and conclusion, and "Not signed" while a point stands', async () => {
    const signed = paper({ preparerSignedAt: '2025-03-01', reviewerName: 'R. Reviewer' });
    const book = await read(signed);
    const cover = book.getWorksheet('Cover')!;
    expect(cover.getCell('A4').value).toBe('520 Analytical review');
    expect(coverValue(cover, 'Sign-off')).toBe('Not signed');
    expect(coverValue(cover, 'Clearly trivial')).toBe(500.5);
    expect(coverValue(cover, 'Starting thresholds')).toBe('more than 10% of last year and more than 10% of performance materiality');
    expect(coverValue(cover, 'Overall conclusion')).toBe('Not recorded');
    const procedures = valuesOf(book.getWorksheet('Procedures')!);
    expect(procedures[0]![0]).toBe('Procedures');
    expect(procedures.slice(2).map((r) => [r[0], r[3]])).toEqual([
      ...Array(5).fill(['Starting (ISA 315)', 'No answer']),
      ...Array(4).fill(['Final (ISA 520)', 'No answer']),
    ]);
    const conclusion = valuesOf(book.getWorksheet('Conclusion')!);
    expect(conclusion.slice(2)).toEqual([
      ['Risks for the audit plan', 'None.'],
      ['Financial statements consistent with audit understanding', 'Not recorded'],
      ['Basis'],
      ['Preparer', 'P. Preparer'],
      ['Preparer signed', 'Not signed'],
      ['Reviewer', 'R. Reviewer'],
      ['Reviewer signed', 'Not signed'],
    ]);
  });

  it('shows the dates and the conclusion once every point is cleared', async () => {
    const base = paper();
    const note = { explanation: 'ok', evidenceRef: 'E' };
    const answered = (phase: 'planning' | 'final') => ({
      ...base[phase],
      notes: { a: note, b: note, 'section:revenue': note, 'section:cash': note },
      procedures: base[phase].procedures.map((p) => ({ ...p, status: 'not-applicable' as const, reason: 'Small entity' })),
      planningRisks: 'None.',
      afsConsistent: 'not-consistent' as const,
      consistencyBasis: ' Margins fell. ',
    });
    const book = await read({ ...base, planning: answered('planning'), final: answered('final'), preparerSignedAt: '2025-03-01', reviewerSignedAt: '2025-03-02' });
    const cover = book.getWorksheet('Cover')!;
    expect(coverValue(cover, 'Sign-off')).toBe('Preparer and reviewer signed');
    expect(coverValue(cover, 'Overall conclusion')).toBe('Not consistent. Margins fell.');
    expect(valuesOf(book.getWorksheet('Procedures')!)[2]!.slice(3)).toEqual(['Not applicable', 'Small entity']);
    const conclusion = valuesOf(book.getWorksheet('Conclusion')!);
    expect(conclusion[6]).toEqual(['Preparer signed', '2025-03-01']);
    expect(conclusion[8]).toEqual(['Reviewer signed', '2025-03-02']);
  });
});
