import { describe, expect, it } from 'vitest';
import { zip } from '@ledvik/ui-shared/zip/fixture';
import { FORMULA_WITHOUT_VALUE } from './reportGrid';
import { read_sheet_xml } from './sheetXml';

const text = (s: string) => new TextEncoder().encode(s);

function book(sheet: string): Uint8Array {
  return zip([
    {
      name: 'xl/workbook.xml',
      data: text('<workbook xmlns:r="r"><sheets><sheet name="G&amp;L" sheetId="1" r:id="rId1"/><sheet name="Gone" r:id="rId9"/></sheets></workbook>'),
    },
    { name: 'xl/_rels/workbook.xml.rels', data: text('<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>') },
    { name: 'xl/sharedStrings.xml', data: text('<sst><si><t>Journal</t></si><si><r><t>Bank </t></r><r><t>fees</t></r></si></sst>'), deflate: true },
    { name: 'xl/worksheets/sheet1.xml', data: text(`<worksheet><sheetData>${sheet}</sheetData></worksheet>`), deflate: true },
  ]);
}

describe('read_sheet_xml', () => {
  it('reads shared and inline strings, numbers, booleans, errors and stub formula cells', async () => {
    const sheets = await read_sheet_xml(
      book(
        '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="inlineStr"><is><t>x &lt; y</t></is></c></row>' +
          '<row r="3"><c r="A3"><v>12.5</v></c><c r="B3" t="b"><v>1</v></c><c r="C3" t="e"><v>#DIV/0!</v></c>' +
          '<c r="D3"><f>SUM(A1:A2)</f></c><c r="E3" t="e"/><c r="F3" t="str"><f>A1</f><v>done</v></c></row>',
      ),
    );
    expect(sheets.map((s) => s.name)).toEqual(['G&L']);
    const grid = sheets[0].grid;
    expect([grid.length, grid[0].length]).toEqual([3, 12]);
    expect(grid[0].slice(0, 3).map((c) => c.text)).toEqual(['Journal', 'Bank fees', 'x < y']);
    expect(grid[1].every((c) => c.text === '')).toBe(true);
    expect(grid[2].slice(0, 6)).toEqual([
      { text: '12.5', number: 1250, date: '1900-01-11' },
      { text: 'true', number: null, date: null },
      { text: '#DIV/0!', number: null, date: null },
      { text: FORMULA_WITHOUT_VALUE, number: null, date: null },
      { text: '#ERROR!', number: null, date: null },
      { text: 'done', number: null, date: null },
    ]);
  });

  it('lists only the sheets the package holds', async () => {
    const bytes = zip([
      { name: 'xl/workbook.xml', data: text('<workbook><sheets><sheet name="Gone" r:id="rId9"/></sheets></workbook>') },
      { name: 'xl/worksheets/sheet1.xml', data: text('<worksheet/>') },
    ]);
    expect(await read_sheet_xml(bytes)).toEqual([]);
  });
});
