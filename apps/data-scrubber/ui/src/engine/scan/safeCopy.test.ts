import JSZip from 'jszip';
import { describe, expect, it } from 'vitest';
import type { EntityType } from '../detect';
import { count_embedded_objects, object_count } from './embedded';
import { build_replacer } from './replacer';
import { make_safe_copy } from './safeCopy';
import { scan_workbook } from './scan';
import { bookBytes, editPart, PIXEL, readBook, repackage } from './workbooks.test-support';

const rules = (...list: [string, EntityType, string[]][]) =>
  build_replacer(list.map(([placeholder, entityType, variants]) => ({ placeholder, entityType, variants })));

const approved = rules(
  ['Company-0001', 'Company', ['Acme Trading (Pty) Ltd']],
  ['BankAccount-0001', 'BankAccount', ['12345678901']],
  ['Email-0001', 'Email', ['jan@acme.co.za']],
  ['TaxNumber-0001', 'TaxNumber', ['1234567']],
);

describe('make_safe_copy', () => {
  it('replaces names, accounts, comments and links; flattens only formulas that carry a value', async () => {
    const bytes = await bookBytes((wb) => {
      wb.title = 'Acme audit';
      wb.company = 'Acme Trading (Pty) Ltd';
      const ws = wb.addWorksheet('S');
      ws.getCell('A1').value = 'ACME TRADING PTY LTD owes';
      ws.getCell('A2').value = 'Acme Trading Pty. Ltd.';
      ws.getCell('A3').value = 'Acme  Trading (Pty) Ltd';
      ws.getCell('A4').value = 'Acmeco Trading (Pty) Ltd';
      ws.getCell('B1').value = 'Acc 1234 5678 901';
      ws.getCell('B2').value = 'Acc 123-456-789-01';
      ws.getCell('B3').value = 'Acc 912345678901';
      ws.getCell('C1').value = 12345678901;
      ws.getCell('C2').value = 9123456789012;
      ws.getCell('C3').value = 1234567.5;
      ws.getCell('D1').value = { formula: 'A2', result: 'Acme Trading (Pty) Ltd' };
      ws.getCell('D2').value = { formula: 'C2*2', result: 18246913578024 };
      ws.getCell('E1').value = { text: 'mail us', hyperlink: 'mailto:jan@acme.co.za' };
      ws.getCell('E2').value = 'note here';
      ws.getCell('E2').note = 'Ask jan@acme.co.za';
    });
    const before = await scan_workbook(bytes, 'S.xlsx');
    expect(before.cells.filter((c) => c.kind === 'note').map((c) => c.text)).toEqual(['Ask jan@acme.co.za']);
    expect(before.warnings.map((w) => w.code)).toContain('notes-present');

    const copy = await make_safe_copy(bytes, 'S.xlsx', approved);
    const ws = (await readBook(copy.data)).getWorksheet('S')!;
    const value = (address: string) => ws.getCell(address).value;
    expect(['A1', 'A2', 'A3', 'A4', 'B1', 'B2', 'B3', 'C1', 'C2', 'C3'].map(value)).toEqual([
      'Company-0001 owes',
      'Company-0001',
      'Company-0001',
      'Acmeco Trading (Pty) Ltd',
      'Acc BankAccount-0001',
      'Acc BankAccount-0001',
      'Acc 912345678901',
      'BankAccount-0001',
      9123456789012,
      1234567.5,
    ]);
    expect(value('D1')).toBe('Company-0001');
    expect(value('D2')).toEqual({ formula: 'C2*2', result: 18246913578024 });
    expect(value('E1')).toBe('mailto:Email-0001');
    expect(ws.getCell('E2').note).toBe('Ask Email-0001');
    expect(copy.replaced).toBe(9);
    expect(copy.warnings.map((w) => [w.code, w.cell])).toEqual([
      ['numeric-cell-replaced', 'C1'],
      ['formula-flattened', 'D1'],
    ]);
    expect(copy.warnings[0]!.message).toBe(
      'Numeric cell S!C1 was replaced with BankAccount-0001. Formulas that referenced this number will no longer calculate from it.',
    );
    const book = await readBook(copy.data);
    expect([book.creator, book.lastModifiedBy, book.title ?? '', book.company ?? '']).toEqual(['Ledvik Data Scrubber', 'Ledvik Data Scrubber', '', '']);
  });

  it('drops omitted sheets and warns about a sensitive sheet name without renaming it', async () => {
    const bytes = await bookBytes((wb) => {
      wb.addWorksheet('Acme Trading (Pty) Ltd').addRow(['x']);
      wb.addWorksheet('PII').addRow(['y']);
    });
    const copy = await make_safe_copy(bytes, 'S.xlsx', approved, { omitSheets: ['PII'] });
    expect((await readBook(copy.data)).worksheets.map((s) => s.name)).toEqual(['Acme Trading (Pty) Ltd']);
    expect(copy.warnings.map((w) => [w.code, w.sheet])).toEqual([
      ['sheet-name-sensitive', 'Acme Trading (Pty) Ltd'],
      ['sheet-omitted', 'PII'],
    ]);
  });

  it('counts two pictures as 3 objects and strips them, keeping the comment', async () => {
    const bytes = await bookBytes((wb) => {
      const ws = wb.addWorksheet('S');
      ws.addImage(wb.addImage({ buffer: PIXEL as never, extension: 'png' }), 'B2:C3');
      ws.addImage(wb.addImage({ buffer: Uint8Array.from(PIXEL) as never, extension: 'png' }), 'E2:F3');
      ws.getCell('A1').value = 'Total';
      ws.getCell('A1').note = 'Checked by jan@acme.co.za';
    });
    const counted = await count_embedded_objects(bytes);
    expect(counted).toEqual({ mediaCount: 2, drawingPartCount: 1, orphanVmlCount: 0, commentPartCount: 1 });
    expect(object_count(counted)).toBe(3);
    const copy = await make_safe_copy(bytes, 'Pics.xlsx', approved, { stripEmbeddedObjects: true });
    expect(copy.warnings.map((w) => w.message)).toEqual([
      'Pics.xlsx: removed 3 embedded image/object/drawings from the safe copy. Pixels and shape text are not scanned for PII — review the source if those objects carried sensitive content.',
    ]);
    expect(object_count(await count_embedded_objects(copy.data))).toBe(0);
    const names = Object.keys((await JSZip.loadAsync(copy.data)).files);
    expect(names.some((n) => /vmlDrawing/i.test(n))).toBe(true);
    expect((await readBook(copy.data)).getWorksheet('S')!.getCell('A1').note).toBe('Checked by Email-0001');
  });

  it('never stops at a broken shared formula: flattened when it carries a value, kept as a plain value otherwise', async () => {
    const good = await bookBytes((wb) => {
      const ws = wb.addWorksheet('S');
      ws.getCell('A1').value = { formula: 'B1', result: 'x' };
      ws.getCell('A2').value = { formula: 'B2', result: 'y' };
    });
    const bytes = await repackage(good, (zip) =>
      editPart(zip, 'xl/worksheets/sheet1.xml', (xml) =>
        xml
          .replace(/<c r="A1"[^>]*>.*?<\/c>/u, '<c r="A1" t="str"><f t="shared" si="4"/><v>Acme Trading (Pty) Ltd</v></c>')
          .replace(/<c r="A2"[^>]*>.*?<\/c>/u, '<c r="A2" t="str"><f t="shared" si="5"/><v>Plain</v></c>'),
      ),
    );
    const copy = await make_safe_copy(bytes, 'B.xlsx', approved);
    const ws = (await readBook(copy.data)).getWorksheet('S')!;
    expect([ws.getCell('A1').value, ws.getCell('A2').value]).toEqual(['Company-0001', 'Plain']);
    expect(copy.warnings.map((w) => [w.code, w.cell])).toEqual([
      ['shared-formula-broken', 'A1'],
      ['formula-flattened', 'A1'],
      ['shared-formula-broken', 'A2'],
    ]);
    expect(copy.replaced).toBe(1);
  });

  it('gives the cells sharing a flattened formula their own formula', async () => {
    const bytes = await bookBytes((wb) => {
      const ws = wb.addWorksheet('S');
      ws.getCell('B1').value = 'Acme Trading (Pty) Ltd';
      ws.getCell('B2').value = 'Other';
      ws.getCell('A1').value = { formula: 'B1', result: 'Acme Trading (Pty) Ltd', shareType: 'shared', ref: 'A1:A2' } as never;
      ws.getCell('A2').value = { sharedFormula: 'A1', result: 'Other' } as never;
    });
    const copy = await make_safe_copy(bytes, 'S.xlsx', approved);
    const ws = (await readBook(copy.data)).getWorksheet('S')!;
    expect(ws.getCell('A1').value).toBe('Company-0001');
    expect(ws.getCell('A2').value).toEqual({ formula: 'B2', result: 'Other' });
  });
});
