import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import type { Asset } from '../model/asset';
import { book, sheet, stageBook } from './gridFixtures';
import { RowEditor, TemplatesTable, fieldName, formOf, parseWarningsHeading, parsedFromForm, registerOwnClasses, taxTemplateNote } from './ImportScreen';
import { takeOnFirstDayWarning } from './rows';

const target = { choosePath: async () => null, write: async () => undefined };
const supplied: Asset = { code: 'C-1', name: 'Laptop', assetClass: 'Computer', cost: 10, taxTreatment: 'Section 11(e) wear-and-tear' };
const open: Asset = { code: 'C-2', name: 'Server', assetClass: 'Computer', cost: 20 };

describe('the templates table', () => {
  it.each<[string, Asset[], boolean, string | null]>([
    ['no assets', [], false, 'Available once this register has assets.'],
    ['no assets, ticked', [], true, 'Available once this register has assets.'],
    ['every asset resolved', [supplied], false, 'Every asset already has a tax position. Tick the box below to export them anyway.'],
    ['every asset resolved, ticked', [supplied], true, null],
    ['an asset needing tax data', [supplied, open], false, null],
  ])('with %s gives the tax template note', (_what, assets, ticked, note) => {
    expect(taxTemplateNote(assets, ticked)).toBe(note);
  });

  it('disables only the tax template, with its note, when every asset is resolved', () => {
    const html = renderToStaticMarkup(<TemplatesTable saveTarget={target} assets={[supplied]} deferralElectionDate={null} onOpenSmartImport={() => undefined} />);
    expect(html).toContain('Every asset already has a tax position. Tick the box below to export them anyway.');
    expect(html.match(/<button type="button" disabled="">Generate tax template<\/button>/g)).toHaveLength(1);
    expect(html).toContain('<button type="button">Download sample template</button>');
    expect(html).toContain('Include assets that already have tax data');
  });
});

describe('the row editor', () => {
  const heads = ['Reference/Code', 'Description', 'Purchase Date (YYYY-MM-DD)', 'Cost', 'Useful Life (years)', 'Take-on Date'];
  const rowTakenOn = (takeOn: string) => stageBook(book(sheet('Computer', [heads, ['C-1', 'Laptop', '2020-01-01', 900, 3, takeOn]]))).rows[0]!;
  const editor = (takeOn: string, fyEndMonth: number | undefined) =>
    renderToStaticMarkup(
      <RowEditor row={rowTakenOn(takeOn)} register={[]} isFarmingEntity={false} fyEndMonth={fyEndMonth} onCancel={() => undefined} onDiscard={() => undefined} onSave={() => undefined} />,
    );
  const warning = takeOnFirstDayWarning('2024-03-01', 2)!;

  it.each<[string, string, number | undefined, boolean]>([
    ['the first day of a February year-end year', '2024-03-01', 2, true],
    ['the last day of the old year', '2024-02-29', 2, false],
    ['the first day of a December year-end year', '2024-01-01', 12, true],
    ['1 March under a December year-end', '2024-03-01', 12, false],
    ['a date without a register year-end', '2024-03-01', undefined, false],
  ])('warns under the take-on date on %s only when it starts a year', (_what, takeOn, fyEndMonth, shown) => {
    const html = editor(takeOn, fyEndMonth);
    expect(html).toContain('Take-on Date');
    expect(html.includes(warning.replace(/'/g, '&#x27;'))).toBe(shown);
  });

  it('explains the take-on date, and says when the class offers no tax allowance', () => {
    const row = (sheetName: string) => stageBook(book(sheet(sheetName, [heads, ['X-1', 'Item', '2020-01-01', 900, 3, '2024-02-29']]))).rows[0]!;
    const html = (sheetName: string) =>
      renderToStaticMarkup(
        <RowEditor row={row(sheetName)} register={[]} isFarmingEntity={false} fyEndMonth={2} onCancel={() => undefined} onDiscard={() => undefined} onSave={() => undefined} />,
      );
    const noAllowance = (c: string) =>
      `No automatic tax allowance is available for ${c}. Leave the tax position unconfirmed and resolve it on the register, or declare that no allowance applies.`;
    expect(html('Computer')).toContain('The date at which the historical balances below were recorded (typically year-end of the migration period).');
    expect(html('Computer')).not.toContain(noAllowance('Computer'));
    expect(html('Land')).toContain(noAllowance('Land'));
  });
});

describe('the row editor and the register\'s own classes', () => {
  const heads = ['Reference/Code', 'Description', 'Purchase Date (YYYY-MM-DD)', 'Cost', 'Useful Life (years)'];
  const staged = stageBook(book(sheet('Computer', [heads, ['B-1', 'Rubber duck', '2020-01-01', 900, 3]]))).rows[0]!;
  const boat = { ...staged, parsed: { ...staged.parsed, assetClass: 'Boats', customAssetClass: 'Boats' } };
  const register: Asset[] = [
    { code: 'BOAT0001', name: 'Skiff', assetClass: 'Boats', customAssetClass: true },
    { code: 'DRON0001', name: 'Drone', assetClass: 'Drones', customAssetClass: true },
    { code: 'COMP0001', name: 'Laptop', assetClass: 'Computer' },
  ];

  it('lists the standard classes, then the register\'s custom classes and the row\'s own, each once', () => {
    expect(registerOwnClasses(register, 'Boats')).toEqual(['Boats', 'Drones']);
    expect(registerOwnClasses([], 'Jetties')).toEqual(['Jetties']);
    expect(registerOwnClasses(register, undefined)).toEqual(['Boats', 'Drones']);
    const html = renderToStaticMarkup(
      <RowEditor row={boat} register={register} isFarmingEntity={false} fyEndMonth={2} onCancel={() => undefined} onDiscard={() => undefined} onSave={() => undefined} />,
    );
    const options = [...html.matchAll(/<option value="([^"]*)"/g)].map((m) => m[1]);
    expect(options).toContain('Computer');
    expect(options.filter((o) => o === 'Drones')).toHaveLength(1);
    expect(options.filter((o) => o === 'Boats')).toHaveLength(1);
  });

  it.each<[string, string, string | undefined]>([
    ['kept with its class', 'Boats', 'Boats'],
    ['cleared for a standard class', 'Computer', undefined],
    ['moved to another of the register\'s custom classes', 'Drones', 'Drones'],
  ])('the custom class is %s', (_, chosen, custom) => {
    const parsed = parsedFromForm(boat, { ...formOf(boat.parsed), assetClass: chosen }, registerOwnClasses(register, 'Boats'));
    expect([parsed.assetClass, parsed.customAssetClass]).toEqual([chosen, custom]);
  });

  it.each([
    ['residualValue', 'Residual Value'],
    ['takeOnAccDepreciation', 'Take-on Accumulated Depreciation'],
    ['someNewField', 'Some new field'],
  ])('names the field %s as %s', (field, name) => {
    expect(fieldName(field)).toBe(name);
  });
});

describe('the parse warnings heading', () => {
  it.each([
    ['Register.XLSX', 'Excel workbook (.xlsx) warnings:'],
    ['assets.csv', 'CSV parse warnings:'],
    ['assets.txt', 'CSV parse warnings:'],
    [null, 'The file could not be imported:'],
    ['', 'The file could not be imported:'],
    ['old register.xls', 'The file could not be imported:'],
  ])('for %s reads %s', (name, heading) => {
    expect(parseWarningsHeading(name)).toBe(heading);
  });
});
