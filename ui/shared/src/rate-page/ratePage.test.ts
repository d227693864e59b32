import { describe, expect, it } from 'vitest';
import { contextText, findHeading, isCaptchaPage, listPageElements, tableAfterHeading, tableCellRows } from './ratePage';

const page = `<!doctype html><h1>Rates</h1><div><h2> Prime Lending Rate </h2><p>Published at <b>2026-05-29</b></p></div>
<table><tr><td>Prime</td><td>10.50%</td></tr><tr><td><table><tr><td>nested</td></tr></table></td><td>x</td></tr></table>
<h3>Historical Prime Rates</h3><h4>Note</h4><table><tr><th>Date</th></tr></table>`;

describe('the rate page walk', () => {
  it('lists headings, paragraphs and tables in document order with their text', () => {
    const elements = listPageElements(page);
    expect(elements.map((e) => e.tag)).toEqual(['h1', 'h2', 'p', 'table', 'table', 'h3', 'h4', 'table']);
    const heading = findHeading(elements, 'Prime Lending Rate');
    expect(heading).toBe(1);
    const table = tableAfterHeading(elements, heading);
    expect(table).toBe(3);
    expect(contextText(elements, heading, table)).toBe(' Prime Lending Rate  Published at 2026-05-29');
    // The table's own rows and cells: a nested table adds no row, only its text to the cell holding it.
    expect(tableCellRows(elements[table]!)).toEqual([['Prime', '10.50%'], ['nested', 'x']]);
  });

  it('finds no table when another heading comes first, and no heading by a near name', () => {
    const elements = listPageElements(page);
    expect(tableAfterHeading(elements, findHeading(elements, 'Historical Prime Rates'))).toBe(-1);
    expect(findHeading(elements, 'prime lending rate')).toBe(-1);
    expect(tableAfterHeading(listPageElements('<h2>A</h2><p>no table</p>'), 0)).toBe(-1);
  });

  it('tells a bot-protection page by its markers in any case', () => {
    for (const text of ['<script src="/x/APERTURE.js">', 'Akamai Bot Manager', '<div class="hCaptcha">']) expect(isCaptchaPage(text)).toBe(true);
    expect(isCaptchaPage(page)).toBe(false);
  });
});
