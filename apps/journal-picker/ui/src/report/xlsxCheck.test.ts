import { describe, expect, it } from 'vitest';
import { deflateRawSync } from 'node:zlib';
import { zip } from '@ledvik/ui-shared/zip/fixture';
import { check_xlsx_archive } from './xlsxCheck';
import { explain_read_failure } from './reportGrid';

const text = (s: string) => new TextEncoder().encode(s);
const sheet = (data: string) =>
  `<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>${data}</sheetData></worksheet>`;

type Entry = Parameters<typeof zip>[0][number];

function workbook(worksheet: string, extra: Entry[] = [], sharedStrings?: string): Uint8Array {
  return zip([
    { name: 'xl/workbook.xml', data: text('<workbook><sheets><sheet name="GL" sheetId="1"/></sheets></workbook>'), deflate: true },
    ...(sharedStrings === undefined ? [] : [{ name: 'xl/sharedStrings.xml', data: text(sharedStrings), deflate: true }]),
    { name: 'xl/worksheets/sheet1.xml', data: text(worksheet), deflate: true },
    ...extra,
  ]);
}

const rows = (n: number) => Array.from({ length: n }, (_, i) => `<row r="${i + 1}"><c r="A${i + 1}"><v>1</v></c></row>`).join('');

// A deflated entry that inflates to 301 MiB of zeros while its header declares 1 KiB.
function bomb(): Entry {
  const zeros = new Uint8Array(301 * 1024 * 1024);
  return { name: 'xl/media/blob.bin', data: new Uint8Array(deflateRawSync(zeros)), declared: 1024, raw: true };
}

describe('check_xlsx_archive', () => {
  it('passes a small workbook back unchanged', async () => {
    const bytes = workbook(sheet('<row r="1"><c r="A1"><v>1</v></c><c r=\'B1\'><v>2</v></c></row>'));
    expect(await check_xlsx_archive(bytes)).toBe(bytes);
  });

  it.each<[string, () => Uint8Array, string]>([
    ['a macro project', () => workbook(sheet(''), [{ name: 'xl/vbaProject.bin', data: text('x') }]), 'WORKBOOK_UNSUPPORTED_CONTENT'],
    [
      '4,097 file entries',
      () => workbook(sheet(''), Array.from({ length: 4095 }, (_, i) => ({ name: `xl/media/f${i}`, data: text('x') }))),
      'WORKBOOK_EXPANSION_LIMIT',
    ],
    ['A1 beside A01', () => workbook(sheet('<row r="1"><c r="A1"/><c r="A01"/></row>')), 'WORKBOOK_DUPLICATE_CELL'],
    ['a lower-case reference', () => workbook(sheet('<row r="1"><c r="a1"/></row>')), 'WORKBOOK_MALFORMED'],
    ['a row number past the sheet', () => workbook(sheet('<c r="A1048577"/>')), 'WORKBOOK_MALFORMED'],
    ['a row reference that is not a number', () => workbook(sheet('<row r="x"/>')), 'WORKBOOK_MALFORMED'],
    ['250,001 rows', () => workbook(sheet(rows(250_001))), 'WORKBOOK_ROW_LIMIT'],
    ['one row numbered 250,001', () => workbook(sheet('<row r="250001"/>')), 'WORKBOOK_ROW_LIMIT'],
    ['257 cells in a row', () => workbook(sheet(`<row>${'<c/>'.repeat(257)}</row>`)), 'WORKBOOK_COLUMN_LIMIT'],
    ['column 257', () => workbook(sheet('<row r="1"><c r="IW1"/></row>')), 'WORKBOOK_COLUMN_LIMIT'],
    ['more cells than the grid allows', () => workbook(sheet('<c r="IV20000"/>')), 'WORKBOOK_CELL_LIMIT'],
    ['a document type in a worksheet', () => workbook(`<!DOCTYPE x [<!ENTITY a "b">]>${sheet('')}`), 'WORKBOOK_MALFORMED'],
    ['a document type in the shared strings', () => workbook(sheet(''), [], '<!doctype sst><sst/>'), 'WORKBOOK_MALFORMED'],
    ['a worksheet that is not UTF-8', () => zip([{ name: 'xl/workbook.xml', data: text('<w/>') }, { name: 'xl/worksheets/s.xml', data: new Uint8Array([0x3c, 0xff]) }]), 'WORKBOOK_MALFORMED'],
    ['no workbook part', () => zip([{ name: 'xl/worksheets/sheet1.xml', data: text(sheet('')) }]), 'WORKBOOK_MALFORMED'],
    ['no worksheet', () => zip([{ name: 'xl/workbook.xml', data: text('<w/>') }]), 'WORKBOOK_MALFORMED'],
    ['not a zip', () => text('Date,Amount'), 'WORKBOOK_MALFORMED'],
    ['a declared size past the limit', () => workbook(sheet(''), [{ name: 'xl/media/big', data: text('x'), declared: 314_572_801 }]), 'WORKBOOK_EXPANSION_LIMIT'],
  ])('refuses %s', async (_name, build, code) => {
    await expect(check_xlsx_archive(build())).rejects.toThrow(new Error(code));
  });

  it('ignores rows and references inside comments and CDATA', async () => {
    const bytes = workbook(sheet('<!-- <c r="A1"/> --><row r="1"><c r="A1"><v><![CDATA[<c r="A1"/>]]></v></c></row>'));
    expect(await check_xlsx_archive(bytes)).toBe(bytes);
  });

  it('refuses 50 MiB and one byte before reading anything', async () => {
    await expect(check_xlsx_archive(new Uint8Array(52_428_801))).rejects.toThrow(new Error('WORKBOOK_TOO_LARGE'));
  });

  it('stops an entry that inflates past 300 MiB while declaring less', async () => {
    await expect(check_xlsx_archive(workbook(sheet(''), [bomb()]))).rejects.toThrow(new Error('WORKBOOK_EXPANSION_LIMIT'));
  }, 60_000);

  it('shows the user the damaged-file sentence, never a code', async () => {
    const failure = await check_xlsx_archive(workbook(sheet(''), [{ name: 'xl/vbaProject.bin', data: text('x') }])).catch((e: unknown) => e);
    expect(explain_read_failure(failure)).toBe(
      'The file is damaged, password protected, or not an Excel workbook. Open it in Excel and save it again as .xlsx, or export the report as CSV.',
    );
  });
});
