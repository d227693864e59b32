import { deflateRawSync } from 'node:zlib';
import { describe, expect, it } from 'vitest';
import { zip } from '../zip/zipFixture';
import { readOpeningWorkbook, workbookFailureMessage, workbookMessage, type SourceCell } from './workbook';
import { columnName, row, workbookBytes, workbookParts, type FixtureWorkbook } from './workbookFixture';

const text = (s: string) => new TextEncoder().encode(s);
const plain: FixtureWorkbook = { sheets: [{ name: 'TB', rows: row(1, ['Account', 'Balance']) + row(2, ['1000 Cash', 12.5]) }] };

async function failure(bytes: Uint8Array, signal?: AbortSignal): Promise<string> {
  try {
    await readOpeningWorkbook(bytes, 'priorAuditedClosing', signal);
  } catch (error) {
    return workbookFailureMessage(error);
  }
  throw new Error('the workbook was read');
}

/** The head of a compound document and a directory naming its streams in UTF-16, as Excel writes them. */
function compoundDocument(streams: string[]): Uint8Array {
  const head = [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1, ...new Array(504).fill(0)];
  const names = streams.flatMap((name) => [...[...name].flatMap((c) => [c.charCodeAt(0), 0]), ...new Array(128 - name.length * 2).fill(0)]);
  return new Uint8Array([...head, ...names]);
}

describe('reading an opening-balance workbook', () => {
  it('reads sheets, cells, the fingerprint and the used range', async () => {
    const bytes = workbookBytes(plain);
    const book = await readOpeningWorkbook(bytes, 'clientOpeningComparative');
    expect(book.role).toBe('clientOpeningComparative');
    expect(book.byteFingerprint).toMatch(/^[0-9a-f]{64}$/);
    const { createHash } = await import('node:crypto');
    expect(book.byteFingerprint).toBe(createHash('sha256').update(bytes).digest('hex'));
    expect(book.sheets).toHaveLength(1);
    const [sheet] = book.sheets;
    expect(sheet.sheetName).toBe('TB');
    expect(sheet.usedRange).toBe('A1:B2');
    expect(sheet.cells.map((c) => [c.address, c.cellType, c.raw, c.formatted, c.hasCachedValue])).toEqual([
      ['A1', 's', 'Account', 'Account', true],
      ['B1', 's', 'Balance', 'Balance', true],
      ['A2', 's', '1000 Cash', '1000 Cash', true],
      ['B2', 'n', 12.5, '12.5', true],
    ]);
    expect(sheet.visibility).toEqual({ hiddenRows: [], hiddenColumnRanges: [], hiddenSheet: false });
  });

  it.each([
    ['25 MiB and one byte, before opening', () => new Uint8Array(25 * 1024 * 1024 + 1), 'That workbook exceeds the 25 MiB file limit.'],
    [
      'a legacy binary workbook named .xlsx',
      () => new Uint8Array([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1, ...new Array(600).fill(0)]),
      'That workbook could not be read as an Excel workbook.',
    ],
    [
      'a macro project at the top',
      () => workbookBytes({ ...plain, extra: [{ name: 'xl/vbaProject.bin', data: text('x') }] }),
      'That workbook contains unsupported active content.',
    ],
    [
      'a macro project in another folder, upper case',
      () => workbookBytes({ ...plain, extra: [{ name: 'custom/deep/VBAPROJECT.BIN', data: text('x') }] }),
      'That workbook contains unsupported active content.',
    ],
    [
      '257 cells in one row',
      () => workbookBytes({ sheets: [{ name: 'S', rows: `<row r="1">${'<c><v>1</v></c>'.repeat(257)}</row>` }] }),
      'That workbook has more columns than this import supports.',
    ],
    [
      'a cell in column IW',
      () => workbookBytes({ sheets: [{ name: 'S', rows: `<row r="1"><c r="${columnName(257)}1"><v>1</v></c></row>` }] }),
      'That workbook has more columns than this import supports.',
    ],
    [
      'B07 beside B7',
      () => workbookBytes({ sheets: [{ name: 'S', rows: '<row r="7"><c r="B07"><v>1</v></c><c r="B7"><v>2</v></c></row>' }] }),
      'The workbook could not be opened. Choose it again.',
    ],
    [
      '4,097 file entries',
      () => workbookBytes({ ...plain, extra: Array.from({ length: 4097 - 4 }, (_, i) => ({ name: `xl/media/f${i}.bin`, data: text('x') })) }),
      'That workbook expands beyond the supported size.',
    ],
    [
      'declared sizes above 100 MiB',
      () => workbookBytes({ ...plain, extra: [{ name: 'xl/media/big.bin', data: text('x'), declared: 100 * 1024 * 1024 }] }),
      'That workbook expands beyond the supported size.',
    ],
    [
      'a document type declaration in the shared strings',
      () =>
        workbookBytes({
          ...plain,
          replace: { 'xl/sharedStrings.xml': '<?xml version="1.0"?><!DOCTYPE sst [<!ENTITY a "aaaa">]><sst><si><t>&a;</t></si></sst>' },
        }),
      'That workbook could not be read as an Excel workbook.',
    ],
    [
      'a document type declaration in the styles',
      () => workbookBytes({ ...plain, replace: { 'xl/styles.xml': '<!DOCTYPE s><styleSheet/>' } }),
      'That workbook could not be read as an Excel workbook.',
    ],
    [
      'a document type declaration in the relationships',
      () => workbookBytes({ ...plain, replace: { 'xl/_rels/workbook.xml.rels': '<!DOCTYPE r><Relationships/>' } }),
      'That workbook could not be read as an Excel workbook.',
    ],
    [
      'a password-protected workbook (a compound document holding the encrypted package)',
      () => compoundDocument(['EncryptionInfo', 'EncryptedPackage']),
      'That workbook is protected with a password, so it cannot be read. Open it in Excel, remove the password (File, Info, Protect Workbook, Encrypt with Password, then clear the password), save it and choose it again.',
    ],
    [
      'an older .xls workbook (a compound document without an encrypted package)',
      () => compoundDocument(['Workbook', 'SummaryInformation']),
      'That workbook could not be read as an Excel workbook.',
    ],
    [
      'no workbook part',
      () => zip(workbookParts(plain).filter((p) => p.name !== 'xl/workbook.xml')),
      'That workbook could not be read as an Excel workbook.',
    ],
    [
      '100,001 populated rows over two sheets',
      () =>
        workbookBytes({
          sheets: [
            { name: 'A', rows: Array.from({ length: 50_000 }, (_, i) => `<row r="${i + 1}"><c r="A${i + 1}"><v>1</v></c></row>`).join('') },
            { name: 'B', rows: Array.from({ length: 50_001 }, (_, i) => `<row r="${i + 1}"><c r="A${i + 1}"><v>1</v></c></row>`).join('') },
          ],
        }),
      'That workbook has more rows than this import supports.',
    ],
  ])('refuses %s', async (_name, build, message) => {
    expect(await failure(build())).toBe(message);
  });

  it('stops a package whose small declared sizes inflate past 100 MiB, during inflation', async () => {
    // One entry of 110 MiB of zeros declared as 1 KiB; and an honest 60 MiB entry beside a second
    // 60 MiB one declared as 1 KiB, which only the count across entries stops.
    const zeros = (mib: number) => new Uint8Array(deflateRawSync(new Uint8Array(mib * 1024 * 1024)));
    const alone = workbookBytes({ ...plain, extra: [{ name: 'xl/media/a.bin', data: zeros(110), raw: true, declared: 1024 }] });
    const sixty = zeros(60);
    const across = workbookBytes({
      ...plain,
      extra: [
        { name: 'xl/media/a.bin', data: sixty, raw: true, declared: 60 * 1024 * 1024 },
        { name: 'xl/media/b.bin', data: sixty, raw: true, declared: 1024 },
      ],
    });
    for (const bytes of [alone, across]) {
      expect(bytes.byteLength).toBeLessThan(1024 * 1024);
      expect(await failure(bytes)).toBe('That workbook expands beyond the supported size.');
    }
  });

  it('ends with the cancelled sentence when the signal fires during inflation, and before it starts', async () => {
    const zeros = new Uint8Array(deflateRawSync(new Uint8Array(40 * 1024 * 1024)));
    const bytes = workbookBytes({ ...plain, extra: [{ name: 'xl/media/a.bin', data: zeros, raw: true, declared: 40 * 1024 * 1024 }] });
    const controller = new AbortController();
    const read = failure(bytes, controller.signal);
    await new Promise((resolve) => setTimeout(resolve, 5));
    controller.abort();
    expect(await read).toBe('Workbook import cancelled.');
    expect(await failure(workbookBytes(plain), AbortSignal.abort())).toBe('Workbook import cancelled.');
  });

  it('reads dates, stubs, formulas, booleans, errors and number formats', async () => {
    const styles =
      '<numFmts count="1"><numFmt numFmtId="164" formatCode="#,##0.00;(#,##0.00)"/></numFmts>' +
      '<fonts count="2"><font><sz val="11"/></font><font><b/></font></fonts>' +
      '<cellXfs count="4"><xf numFmtId="0" fontId="0"/><xf numFmtId="14" fontId="0"/><xf numFmtId="164" fontId="0"/><xf numFmtId="0" fontId="1"/></cellXfs>';
    const book = await readOpeningWorkbook(
      workbookBytes({
        styles,
        shared: ['Cash'],
        sheets: [
          {
            name: 'S',
            rows:
              '<row r="1"><c r="A1" s="1"><v>45351</v></c><c r="B1" s="2"/><c r="C1" s="2"><f>SUM(D1:E1)</f><v>1234.5</v></c>' +
              '<c r="D1" t="b"><v>1</v></c><c r="E1" t="e"><v>#DIV/0!</v></c><c r="F1" t="s"><v>0</v></c><c r="G1" t="str"><f>A1&amp;"x"</f><v>45351x</v></c></row>',
          },
        ],
      }),
      'priorAuditedClosing',
    );
    const byAddress = Object.fromEntries(book.sheets[0].cells.map((c) => [c.address, c])) as Record<string, SourceCell>;
    // 45351 is 29 February 2024; the raw date is its UTC calendar date and the formatted text the local one.
    expect(byAddress.A1).toMatchObject({ cellType: 'd', raw: '2024-02-29', numberFormat: 'mm-dd-yy', hasCachedValue: true });
    const local = new Date(Date.UTC(2024, 1, 29));
    expect(byAddress.A1.formatted).toBe(`${local.getFullYear()}-${String(local.getMonth() + 1).padStart(2, '0')}-${String(local.getDate()).padStart(2, '0')}`);
    expect(byAddress.B1).toEqual({ address: 'B1', rowNumber: 1, columnNumber: 2, formatted: '', cellType: 'z', hasCachedValue: false, numberFormat: '#,##0.00;(#,##0.00)' });
    expect(byAddress.C1).toMatchObject({ cellType: 'n', raw: 1234.5, formula: 'SUM(D1:E1)', numberFormat: '#,##0.00;(#,##0.00)' });
    expect(byAddress.D1).toMatchObject({ cellType: 'b', raw: true });
    expect(byAddress.E1).toMatchObject({ cellType: 'e', raw: '#DIV/0!', formatted: '#DIV/0!' });
    expect(byAddress.F1).toMatchObject({ cellType: 's', raw: 'Cash' });
    expect(byAddress.G1).toMatchObject({ cellType: 's', raw: '45351x', formula: 'A1&"x"' });
    for (const cell of Object.values(byAddress)) expect('bold' in cell).toBe(false);
  });

  it('finds bold cells through their own style, a custom row format and a column style, and hidden rows, columns and sheets', async () => {
    const styles = '<fonts count="3"><font/><font><b/></font><font><b val="0"/></font></fonts><cellXfs count="3"><xf fontId="0"/><xf fontId="1"/><xf fontId="2"/></cellXfs>';
    const book = await readOpeningWorkbook(
      workbookBytes({
        styles,
        sheets: [
          {
            name: 'Visible',
            before: '<cols><col min="3" max="3" style="1"/><col min="5" max="7" hidden="1"/><col min="0" max="2" hidden="1"/></cols>',
            rows:
              '<row r="1"><c r="A1" s="1"><v>1</v></c><c r="B1" s="2"><v>2</v></c><c r="C1"><v>3</v></c></row>' +
              '<row r="2" s="1" customFormat="1"><c r="A2"><v>4</v></c><c r="C2" s="0"><v>5</v></c></row>' +
              '<row r="3" s="1" hidden="1"><c r="A3"><v>6</v></c></row><row r="4" hidden="true"/>',
            after: '<mergeCells count="1"><mergeCell ref="A1:B1"/></mergeCells>',
          },
          { name: 'Hidden', state: 'hidden', rows: row(1, ['x']) },
          { name: 'Very hidden', state: 'veryHidden', rows: row(1, ['y']) },
        ],
      }),
      'priorAuditedClosing',
    );
    const [visible, hidden, veryHidden] = book.sheets;
    expect(visible.cells.filter((c) => c.bold).map((c) => c.address)).toEqual(['A1', 'C1', 'A2']);
    expect(visible.visibility).toEqual({ hiddenRows: [3, 4], hiddenColumnRanges: [{ first: 5, last: 7 }], hiddenSheet: false });
    expect(visible.merges).toEqual(['A1:B1']);
    expect([hidden.visibility.hiddenSheet, veryHidden.visibility.hiddenSheet]).toEqual([true, true]);
  });

  it('gives every code its sentence, and the generic one to anything else', () => {
    expect(
      [
        'WORKBOOK_UNSUPPORTED_TYPE',
        'WORKBOOK_TOO_LARGE',
        'WORKBOOK_MALFORMED',
        'WORKBOOK_READ_FAILED',
        'WORKBOOK_SELECTION_EXPIRED',
        'WORKBOOK_EXPANSION_LIMIT',
        'WORKBOOK_ROW_LIMIT',
        'WORKBOOK_COLUMN_LIMIT',
        'WORKBOOK_UNSUPPORTED_CONTENT',
        'WORKBOOK_CANCELLED',
        'WORKBOOK_DUPLICATE_CELL',
        'WORKBOOK_CELL_LIMIT',
        'toString',
        'SOMETHING_ELSE',
      ].map(workbookMessage),
    ).toEqual([
      'Choose an .xlsx workbook.',
      'That workbook exceeds the 25 MiB file limit.',
      'That workbook could not be read as an Excel workbook.',
      'The selected workbook could not be read.',
      'The selected workbook is no longer available. Choose it again.',
      'That workbook expands beyond the supported size.',
      'That workbook has more rows than this import supports.',
      'That workbook has more columns than this import supports.',
      'That workbook contains unsupported active content.',
      'Workbook import cancelled.',
      'The workbook could not be opened. Choose it again.',
      'The workbook could not be opened. Choose it again.',
      'The workbook could not be opened. Choose it again.',
      'The workbook could not be opened. Choose it again.',
    ]);
  });
});
