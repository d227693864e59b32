import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';
import { mappingOf, manual, source } from '../comparison/testSources';
import type { SetupPaper } from '../records';
import type { ExportSource } from './exportModel';
import { buildPrecisionComparisonWorkbook } from './precisionWorkbook';
import { retainedZeroSource, savedPaper } from './testPapers';

const precise = (side: 'p' | 'c', rows: [string | null, string, string][], acceptedTotal: string): ExportSource =>
  ({ ...source(side, rows), basename: `${side}.xlsx`, precisionVersion: 1, acceptedTotal }) as unknown as ExportSource;

async function sheets(paper: SetupPaper): Promise<Record<string, unknown[][]>> {
  const bytes = await buildPrecisionComparisonWorkbook(paper);
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer);
  const out: Record<string, unknown[][]> = {};
  for (const sheet of book.worksheets) {
    const rows: unknown[][] = [];
    sheet.eachRow((row) => rows.push((row.values as unknown[]).slice(1)));
    out[sheet.name] = rows;
  }
  return out;
}

describe('buildPrecisionComparisonWorkbook', () => {
  it('pairs only equal unique codes, whatever the saved mapping pairs by hand, and keeps every value as text', async () => {
    const prior = precise('p', [
      ['1000', 'Bank', '10.123456'],
      ['2000', 'Loan', '-5'],
    ], '5.123456');
    const client = precise('c', [
      ['1000', 'Bank', '10.12'],
      ['2100', '=Loan', '-5'],
    ], '5.12');
    const byHand = mappingOf(prior as never, client as never, [manual('m1', [prior.rows[1]!.id], [client.rows[1]!.id])]);
    const book = await sheets(savedPaper({ revision: 5, priorSource: prior, clientSource: client, mapping: byHand }));
    expect(Object.keys(book)).toEqual(['Precision review', 'Exact source evidence', 'Exact comparison']);
    expect(book['Precision review']![2]).toEqual(['Saved revision', '5']);
    expect(book['Precision review']![3]!.slice(0, 3)).toEqual(['priorAuditedClosing', '5.123456', '1']);
    expect(book['Precision review']![4]).toEqual(['Observed workbook display total', 'Unavailable', 'Display less exact', 'Unavailable', 'No journal conversion applied']);
    expect(book['Exact comparison']).toEqual([
      ['Pair identity', 'Audited exact', 'Client exact', 'Client less audited exact'],
      ['exact:1000', '10.123456', '10.12', "-0.003456"],
      ['2000', "-5", 'Not matched', 'Review required'],
      ['2100', 'Not matched', "-5", 'Review required'],
      ['All accepted source rows', '5.123456', '5.12', "-0.003456"],
    ]);
    expect(book['Exact source evidence']![4]!.slice(0, 6)).toEqual(['clientOpeningComparative', '3', '2100', "=Loan", "-5", 'accepted']);
  });

  it('has no comparison sheet with one source', async () => {
    const prior = precise('p', [['1000', 'Bank', '1']], '1');
    expect(Object.keys(await sheets(savedPaper({ priorSource: prior })))).toEqual(['Precision review', 'Exact source evidence']);
  });

  it("lists a source's unclassified zero rows after its rows, with the retained source contract", async () => {
    const prior = await retainedZeroSource();
    const evidence = (await sheets(savedPaper({ priorClosingDate: '2023-02-28', priorSource: prior })))['Exact source evidence']!;
    const start = 1 + prior.rows.length;
    expect(evidence[start - 1]![0]).toBe('priorAuditedClosing');
    expect(evidence.slice(start, start + 3)).toEqual([
      ['Unclassified zero rows \u2014 membership unconfirmed'],
      ['Role', 'Physical row', 'Literal source label', 'Reported period', 'Header address and text', 'Cell address', 'Explicit raw zero', 'Disposition', 'Reason'],
      [
        'priorAuditedClosing',
        '10',
        '1.3 Other reserves',
        '2023-02',
        'E3: Rep',
        'E10',
        '0.00',
        'Unclassified zero row',
        'Every reported balance is explicitly zero. Membership is unconfirmed; no automatic matching or journal authority.',
      ],
    ]);
    const contract = evidence[start + 3]!;
    expect(contract[0]).toBe('Retained source contract');
    expect(JSON.parse(contract[1] as string)).toEqual({ casewarePrecisionContext: prior.casewarePrecisionContext, headerCells: prior.headerCells });
    expect(evidence).toHaveLength(start + 4);
  });

  it('stops on retained zero evidence that no longer holds', async () => {
    const prior = await retainedZeroSource();
    prior.casewarePrecisionContext = null;
    await expect(buildPrecisionComparisonWorkbook(savedPaper({ priorClosingDate: '2023-02-28', priorSource: prior }))).rejects.toThrow('RETAINED_ZERO_EVIDENCE_INVALID');
  });
});
