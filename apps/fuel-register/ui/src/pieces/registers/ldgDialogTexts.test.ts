import { describe, expect, it } from 'vitest';
import { addButtonText, hiddenSelectionText, LDG_STATUS_TEXT, searchRows } from '../../rules/registers/ldgImport';

const rows = [
  { code: 'TR01', name: 'John Deere trekker', assetClass: 'Plant', disposed: false },
  { code: 'hx1', name: 'Hilux double cab', assetClass: 'Motor vehicles', disposed: false },
];

describe('the import dialog texts', () => {
  it.each([
    ['looking', 'Looking for Asset Ledger registers…'],
    ['ldgNotFound', "Couldn't find Ledvik Asset Ledger data on this computer. If your registers live somewhere else, browse for the register file."],
    ['noRegisters', "No registers found in the Asset Ledger's clients folder. If your registers live somewhere else, browse for the register file."],
    ['browseFailed', "Couldn't open that file. Try again or pick a listed register above."],
    ['reading', 'Reading register…'],
    ['unreadable', "That file doesn't look like a Ledvik Asset Ledger register. Pick another register or browse for a different file."],
    ['noSearchMatch', 'No assets match your search.'],
    ['noRows', 'No matching assets. Land, buildings and disposed assets are not shown.'],
  ] as const)('%s reads as given', (status, text) => {
    expect(LDG_STATUS_TEXT[status]).toBe(text);
  });

  it.each([
    [1, 'Add 1 machine', '1 selected machine hidden by your search.'],
    [3, 'Add 3 machines', '3 selected machines hidden by your search.'],
  ])('counts %i machine(s)', (n, add, hidden) => {
    expect([addButtonText(n), hiddenSelectionText(n)]).toEqual([add, hidden]);
  });

  it.each([
    ['', ['TR01', 'hx1']],
    ['HILUX', ['hx1']],
    ['tr0', ['TR01']],
    ['  hx1 ', ['hx1']],
    ['pump', []],
  ])('searching "%s" keeps the rows whose name or code holds it', (search, codes) => {
    expect(searchRows(rows, search).map((r) => r.code)).toEqual(codes);
  });
});
