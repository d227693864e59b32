import ExcelJS from 'exceljs';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { sideModelFixture } from './fixture';
import { keepLaterRows, withEveryRowInLibrary, type RowCell } from './listRows';
import type { SideModel } from './sideModel';
import { buildPairedWorkbook, buildSelectionWorkbook } from './workbook';
import { quotedLibraryPackage, workbookPackageBytes } from './workbookPackage';

type Issue = SideModel['mappingAndImportIssues'][number];

const source = (row: number) => ({ workbookName: 'ledger.xlsx', worksheetName: 'GL', rowNumber: row, sourceRowId: `row-${row}` });

/** Issues whose severities, types and statuses repeat, with cells left empty and messages of their own. */
function repeating(count: number): Issue[] {
  return Array.from({ length: count }, (_, i) => ({
    issueId: `row-${i + 2}-issue-${(i % 3) + 1}`,
    severity: i % 7 === 0 ? 'Warning' : 'Information',
    issueType: i % 2 === 0 ? 'Duplicate reference' : 'Blank description',
    sourceHeading: i % 5 === 0 ? 'Reference' : null,
    mappedField: i % 4 === 0 ? null : 'reference',
    userDecision: null,
    resolutionStatus: 'Included',
    message: `Reference REF-${i % 9} appears on more than one posting.`,
    ...(i % 6 === 5 ? {} : { source: source(i + 2) }),
  }));
}

/** Issues whose texts the sheets before and after them hold too, each first met in another place. */
function sharingTexts(): Issue[] {
  const texts = ['ledger.xlsx', 'GL', 'Selection finalised', 'history-1', 'Audit project', 'A. Auditor', 'Finalised', 'Cash sale', 'R7', 'brand new'];
  return texts.map((text, i) => ({
    issueId: texts[(i + 3) % texts.length],
    severity: text,
    issueType: texts[(i + 7) % texts.length],
    message: text,
    source: source(i + 2),
  }));
}

/** Every UTF-16 code unit inside a text, the blanks and marks at a text's ends, formula starts and pairs cut in half. */
function awkwardTexts(): Issue[] {
  const messages: string[] = [];
  for (let from = 0; from < 0x10000; from += 256) {
    let text = 'x';
    for (let code = from; code < from + 256; code++) if (code < 0xd800 || code >= 0xe000) text += String.fromCharCode(code);
    messages.push(`${text}y`);
  }
  const ends = [' ', '\t', '\n', '\r', '\u000b', '\u000c', '\u00a0', '\u1680', '\u2000', '\u2028', '\u3000', '\ufeff', '\u0001', '\u007f', '&', '<', '"', "'", '😀'];
  for (const end of ends) messages.push(`${end}text`, `text${end}`, `te${end}xt`, end);
  messages.push('=SUM(A1)', ' +1', '-', '@x', 'x\ud800y', 'x\udc00', '\ud83d', 'a\r\nb', '', 'plain');
  return messages.map((message, i) => ({ issueId: `awkward-${i}`, severity: 'Information', message, sourceHeading: messages[(i + 1) % messages.length] }));
}

/** Rows with every column written, one of them as long as a cell holds. */
function widest(): Issue[] {
  return Array.from({ length: 5 }, (_, i) => ({
    issueId: `wide-${i}`,
    severity: 'Warning',
    issueType: 'Long message',
    sourceHeading: `Heading ${i}`,
    mappedField: 'description',
    userDecision: 'Accepted by the auditor',
    resolutionStatus: 'Retained',
    message: i === 2 ? 'm'.repeat(32767) : `message ${i}`,
    source: { workbookName: 'ledger.xlsx', worksheetName: 'GL', rowNumber: 9007199254740991 - i, sourceRowId: `row-${i}` },
  }));
}

/**
 * Texts long enough that the shared strings take several pieces, so that
 * items of each kind land where one piece ends: printable ASCII, ASCII the
 * XML escapes (six bytes a character at most), characters of two and of
 * three bytes, and ASCII beside them. (Pairs of surrogates stay in short
 * texts: the library writes a long text's XML in chunks, and a pair a chunk
 * ends in is not written as the pair.)
 */
function longTexts(): Issue[] {
  const kinds = [
    (n: number) => `${'a'.repeat(n)} plain`,
    (n: number) => `'${'"<&>'.repeat(n / 4)}'`,
    (n: number) => `${'é'.repeat(n)}x`,
    (n: number) => ` ${'a&b'.repeat(n / 3)} `,
    (n: number) => `x${'€'.repeat(n)}`,
    (n: number) => `${'<'.repeat(n)}`,
  ];
  return Array.from({ length: 120 }, (_, i) => ({
    issueId: `long-${i} 😀`,
    severity: 'Information',
    message: kinds[i % kinds.length](8000 + 97 * i),
  }));
}

/** Risk-rule matches, many naming the same rules, some with the issues' texts. */
function matches(count: number): SideModel['riskRulesAndMatches'] {
  return Array.from({ length: count }, (_, i) => ({
    ruleId: `rule-${i % 4}`,
    ruleName: i % 3 === 0 ? 'Duplicate reference' : 'Round amount',
    category: 'Risk',
    riskLevel: i % 2 === 0 ? 'High' : 'Low',
    ruleType: 'keyword',
    matchReason: `Matched on row ${i + 2}`,
    populationItemId: `U${i}`,
    selected: i % 5 === 0,
    overlappingRuleIds: i % 4 === 0 ? ['rule-1', 'rule-2'] : [],
    ...(i % 6 === 5 ? {} : { source: source(i + 2) }),
  }));
}

/** A signed source population of `count` occurrences. */
const signed = (count: number) => ({
  signedAmountBasis: { version: 'v1', convention: { magnitudeDebitCreditIndicator: { indicator: { column: 4, header: 'D/C' } } }, currency: 'ZAR' },
  occurrences: Array.from({ length: count }, (_, i) => ({ row: i + 2, text: i % 3 === 0 ? 'Information' : `occurrence ${i}` })),
  sourcePath: 'C:/Clients/Acme/gl.csv',
});

const single = (issues: Issue[], more: Partial<SideModel> = {}) => () => buildSelectionWorkbook(sideModelFixture({ mappingAndImportIssues: issues, ...more }));
const paired = (issues: Issue[], more: Partial<SideModel> = {}) => () =>
  buildPairedWorkbook({
    pairId: 'PAIR-1',
    sides: [
      { side: 'Debits', model: sideModelFixture({ mappingAndImportIssues: issues, ...more }) },
      { side: 'Credits', model: sideModelFixture({ mappingAndImportIssues: issues, selectionRunAuditTrail: [], ...more }) },
    ],
    skipped: [],
  });

/** A sheet of two held rows and kept ones in the library's list layout, its cells written as the builder writes them. */
function keptSheet(held: RowCell[][], later: RowCell[][], keep: boolean, libraryHolds = held): ExcelJS.Workbook {
  const book = new ExcelJS.Workbook();
  book.addWorksheet('Before').getCell('A1').value = 'before';
  const sheet = book.addWorksheet('List');
  sheet.getCell('A1').value = 'List';
  const styles: Partial<ExcelJS.Style>[] = [{ font: { size: 10 } }, { font: { size: 10 }, fill: { type: 'pattern', pattern: 'solid', fgColor: { argb: 'FFF8FAFC' } } }];
  const write = (r: number, cells: RowCell[]) =>
    cells.forEach((value, i) => {
      const cell = sheet.getRow(5 + r).getCell(i + 1);
      cell.style = styles[r % 2];
      if (value !== null) cell.value = value;
    });
  libraryHolds.forEach((cells, r) => write(r, cells));
  const fill = () => later.forEach((cells, r) => write(2 + r, cells));
  if (keep) keepLaterRows(sheet, { first: 7, held, rows: later, fill });
  else fill();
  book.addWorksheet('After').getCell('A1').value = 'after';
  return book;
}

describe('the rows a list sheet keeps out of the library', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-03-05T07:08:09Z'));
  });
  afterEach(() => vi.useRealTimers());

  it.each([
    ['issues repeating their texts, with empty cells and source rows', single(repeating(41))],
    ['an even number of issues', single(repeating(40))],
    ['three issues: one row kept', single(repeating(3))],
    ['two issues: no row kept', single(repeating(2))],
    ['issues holding texts first met before them, or after them', single(sharingTexts())],
    ['texts the XML escapes, leaves characters out of or keeps the blanks of', single(awkwardTexts())],
    ['the widest rows, one as long as a cell holds and the largest source rows', single(widest())],
    ['texts that fill the shared strings\' pieces past their ends', single(longTexts())],
    ['a paired workbook with both sides sharing the issues', paired(repeating(25))],
    ['a paired workbook whose issues hold texts of the sheets after them', paired(sharingTexts())],
    ['risk-rule matches kept before the issues', single(repeating(9), { riskRulesAndMatches: matches(33) })],
    ['a signed source population kept after the issues', single(repeating(9), { signedSourcePopulation: signed(30) })],
    ['a paired workbook keeping its sides\' matches, the signed source and the issues', paired(repeating(12), { riskRulesAndMatches: matches(8), signedSourcePopulation: signed(21) })],
  ])('are written as the library writes every row: %s', async (_, build) => {
    const reference = withEveryRowInLibrary(build);
    const expected = quotedLibraryPackage(new Uint8Array((await reference.xlsx.writeBuffer()) as ArrayBuffer));
    const book = build();
    const bytes = await workbookPackageBytes(book, null);
    expect(bytes.length).toBe(expected.length);
    expect(Buffer.from(bytes).equals(Buffer.from(expected))).toBe(true);
    // Written here, not by the library: its sheet still ends at the second issue.
    const issues = 'Mapping and Import Issues';
    expect(book.getWorksheet(issues)!.rowCount).toBe(Math.min(6, reference.getWorksheet(issues)!.rowCount));
  }, 60000);

  it.each([
    ['rows this writes', [['a', 1], ['b', null]], [['c', 2], ['a', 3], [null, 4]], undefined, 6],
    ['a kept fraction, which this does not write', [['a', 1], ['b', 2]], [['c', 2.5]], undefined, 7],
    ['held cells other than what the library holds', [['a', 1], ['b', 2]], [['c', 3]], [['a', 1], ['z', 2]], 7],
    [
      'whole numbers at the edges of their digits, of 31 bits and of a safe integer',
      [['a', 1], ['b', 2]],
      [0, 9, 10, 99, 100, 999999999, 1000000000, 2147483647, 2147483648, 4294967296, 1e15, 9007199254740991, -1, -10, -2147483647, -2147483648, -2147483649, -9007199254740991].map((n) => ['c', n]),
      undefined,
      6,
    ],
  ] as [string, RowCell[][], RowCell[][], RowCell[][] | undefined, number][])(
    'make the package the library writes with every row in it: %s',
    async (_, held, later, libraryHolds, libraryRows) => {
      const expected = quotedLibraryPackage(new Uint8Array((await keptSheet(held, later, false, libraryHolds).xlsx.writeBuffer()) as ArrayBuffer));
      const book = keptSheet(held, later, true, libraryHolds);
      const bytes = await workbookPackageBytes(book, null);
      expect(Buffer.from(bytes).equals(Buffer.from(expected))).toBe(true);
      // Where this cannot write the rows, the library holds them all and writes the package.
      expect(book.getWorksheet('List')!.rowCount).toBe(libraryRows);
    },
  );
});
