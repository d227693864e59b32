import { describe, expect, it } from 'vitest';
import {
  FORMULA_WITHOUT_VALUE,
  TOO_LARGE,
  choose_csv_delimiter,
  csv_cell,
  explain_read_failure,
  is_empty_row,
  is_ole_compound_file,
  is_raw_biff_stream,
  looks_like_csv,
  native_rows_to_grid,
  parse_csv_amount_text,
  read_csv_grid,
  read_legacy_xls_grid,
  split_csv_records,
  text_only_cell,
  to_report_cell,
} from './reportGrid';

const utf8 = (text: string) => new TextEncoder().encode(text);
const texts = (grid: { text: string }[][]) => grid.map((row) => row.map((cell) => cell.text));

describe('read_csv_grid', () => {
  it('drops one byte-order mark', () => {
    expect(texts(read_csv_grid(utf8('\ufeffDate,Amount\n')))).toEqual([['Date', 'Amount']]);
  });

  it.each<[string, ',' | ';']>([
    ['a;b,c', ';'],
    ['a,b', ','],
    ['a;b;c,d,e,f,g', ','],
    ['"x;y";b', ';'],
  ])('chooses the delimiter of %j', (text, delimiter) => expect(choose_csv_delimiter(text)).toBe(delimiter));

  it.each<[string, string[][]]>([
    ['"say ""hi"""', [['say "hi"']]],
    ['ab"c,d', [['ab"c', 'd']]],
    ['"ab"c,d', [['abc', 'd']]],
    ['"a,b\nc",d', [['a,b\nc', 'd']]],
    ['a,b\n', [['a', 'b']]],
    ['a,b\r\nc\r\n', [['a', 'b'], ['c']]],
    ['a\n\nb', [['a'], [''], ['b']]],
    ['a,\n', [['a', '']]],
    ['a\rb', [['a'], ['b']]],
  ])('splits %j', (text, records) => expect(split_csv_records(text, ',')).toEqual(records));

  it('refuses bytes that are not UTF-8', () => {
    expect(() => read_csv_grid(new Uint8Array([0x61, 0x2c, 0xff, 0x0a]))).toThrow();
  });

  it('stops past 250,000 records or 256 fields with the too-large sentence', () => {
    expect(() => read_csv_grid(utf8('a,b\n'.repeat(250_001)))).toThrow(TOO_LARGE);
    expect(read_csv_grid(utf8('a,b\n'.repeat(250_000)))).toHaveLength(250_000);
    expect(() => read_csv_grid(utf8(`${'x,'.repeat(256)}x\n`))).toThrow(TOO_LARGE);
  });
});

describe('csv_cell', () => {
  it.each<[string, number | null, string | null]>([
    ['(1 234,56)', -123456, null],
    ['R1,234.50', 123450, null],
    ['1,234', 123400, null],
    ['1,23', 123, null],
    ['12.05.2023', null, '2023-05-12'],
    ['45291', 4529100, '2023-12-31'],
    ['-12.5', -1250, null],
    // A plain number is also a serial day, whatever its column turns out to mean.
    ['12.345', null, '1900-01-11'],
    ['1.234,56', 123456, null],
    ['1\u00a0234,56-', -123456, null],
    ['R (12)', -1200, null],
    ['R 100', 10000, null],
    ['Bank', null, null],
    ['', null, null],
    ['r(12)', -1200, null],
    ['(5)', -500, null],
    ['Rent (6100)', null, null],
    ['#19609', null, null],
    ['15 March 2024', null, '2024-03-15'],
  ])('%j reads as %o cents, date %o', (field, number, date) => {
    const cell = csv_cell(`  ${field} `);
    expect(cell).toEqual({ text: field, number, date });
  });

  it.each<[string, string | null]>([
    ['1234', null],
    ['1 234', '1234'],
    ['(5)', '-5'],
    ['--5', null],
    ['1,2,3', null],
    ['abc', null],
  ])('parse_csv_amount_text(%j) is %o', (text, expected) => expect(parse_csv_amount_text(text)).toBe(expected));
});

describe('cells from values', () => {
  it.each<[unknown, ReturnType<typeof to_report_cell>]>([
    [{ error: '#N/A' }, text_only_cell('#N/A')],
    [{ formula: 'A1' }, text_only_cell(FORMULA_WITHOUT_VALUE)],
    [{ formula: 'A1', result: ' Bank ' }, { text: 'Bank', number: null, date: null }],
    [{ sharedFormula: 'A1', result: { error: '#REF!' } }, text_only_cell('#REF!')],
    [' 15/03/2024 ', { text: '15/03/2024', number: null, date: '2024-03-15' }],
    [45366, { text: '45366', number: 4536600, date: '2024-03-15' }],
    [null, { text: '', number: null, date: null }],
  ])('%o', (value, cell) => expect(to_report_cell(value)).toEqual(cell));

  it('reads native texts with cents from the text and no serial day', () => {
    expect(native_rows_to_grid([['45291', '2023-12-31', '#REF!']])).toEqual([
      [
        { text: '45291', number: 4529100, date: null },
        { text: '2023-12-31', number: null, date: '2023-12-31' },
        { text: '#REF!', number: null, date: null },
      ],
    ]);
  });

  it('calls a row empty when it is absent or all its texts are', () => {
    expect(is_empty_row(undefined)).toBe(true);
    expect(is_empty_row([text_only_cell(''), text_only_cell('')])).toBe(true);
    expect(is_empty_row([text_only_cell(''), text_only_cell('x')])).toBe(false);
  });
});

describe('kinds of file', () => {
  const ole = new Uint8Array([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]);
  it.each<[string, Uint8Array, boolean, boolean, boolean]>([
    ['a raw legacy stream', new Uint8Array([0x09, 0x04, 6, 0, 0, 6, 0x10, 0]), true, false, false],
    ['two bytes of a raw stream', new Uint8Array([0x09, 0x04]), false, false, false],
    ['an OLE file', ole, false, true, false],
    ['a zip', utf8('PK\u0003\u0004,;'), false, false, false],
    ['text with a comma', utf8('a,b'), false, false, true],
    ['text without a delimiter', utf8('a b'), false, false, false],
    ['a zero byte', new Uint8Array([0x61, 0x2c, 0x00]), false, false, false],
    ['bad UTF-8', new Uint8Array([0x61, 0x2c, 0xc3]), false, false, false],
    ['empty', new Uint8Array(), false, false, false],
  ])('%s', (_name, bytes, raw, compound, csv) => {
    expect([is_raw_biff_stream(bytes), is_ole_compound_file(bytes), looks_like_csv(bytes)]).toEqual([raw, compound, csv]);
  });

  it('lets a character cut by the 4,096-byte boundary count as text', () => {
    const bytes = utf8(`${'a,'.repeat(2047)}aé tail`);
    expect(bytes[4095]).toBe(0xc3);
    expect(looks_like_csv(bytes)).toBe(true);
  });
});

describe('explain_read_failure', () => {
  const damaged =
    'The file is damaged, password protected, or not an Excel workbook. Open it in Excel and save it again as .xlsx, or export the report as CSV.';
  it.each<[unknown, string]>([
    [new Error('WORKBOOK_MALFORMED'), damaged],
    [new Error('  ZIP1  '), damaged],
    [new Error('Failed: WORKBOOK_ROW_LIMIT here'), damaged],
    [new Error(TOO_LARGE), TOO_LARGE],
    [new Error('The workbook has no worksheets.'), 'The workbook has no worksheets.'],
    ['plain text thrown', 'plain text thrown'],
    [new Error('Bad A1 cell'), 'Bad A1 cell'],
  ])('%o', (error, line) => expect(explain_read_failure(error)).toBe(line));
});

describe('read_legacy_xls_grid', () => {
  const bytes = new Uint8Array([0xd0, 0xcf, 0x11, 0xe0]);
  it('needs the desktop window', async () => {
    expect(await read_legacy_xls_grid(bytes, 'old.xls', undefined)).toEqual({
      ok: false,
      reason: 'This is an older Excel .xls file.',
      detail: ['File: old.xls', 'Open it in the desktop Journal Picker, or save the report as .xlsx and import that.'],
    });
  });

  it('turns the command answer into a grid and its refusal into a failure', async () => {
    const grid = await read_legacy_xls_grid(bytes, 'old.xls', async () => ({ name: 'GL', rows: [['J1', '12.50']] }));
    expect(grid).toEqual({
      ok: true,
      name: 'GL',
      grid: [[{ text: 'J1', number: null, date: null }, { text: '12.50', number: 1250, date: null }]],
    });
    const refused = await read_legacy_xls_grid(bytes, 'old.xls', () =>
      Promise.reject({ code: 'WORKBOOK_ENCRYPTED', message: 'This workbook is encrypted.' }),
    );
    expect(refused).toEqual({ ok: false, reason: 'This workbook is encrypted.', detail: ['File: old.xls'] });
    await expect(read_legacy_xls_grid(bytes, 'old.xls', () => Promise.reject(new Error('')))).rejects.toThrow();
  });
});
