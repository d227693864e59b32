import { describe, expect, it } from 'vitest';
import { fakeProgram } from '../fakeProgram.test-support';
import { add_workbooks, create_project, ingest_detections } from '../project';
import { build_replacer } from './replacer';
import { default_sheet_action, export_blockers, preview_embedded_objects, preview_flattening, resolve_sheet_actions, split_blockers, type ExportBlocker } from './readiness';
import { bookBytes, PIXEL } from './workbooks.test-support';

const replacer = build_replacer([
  { placeholder: 'Company-0001', entityType: 'Company', variants: ['Acme Trading (Pty) Ltd'] },
  { placeholder: 'BankAccount-0001', entityType: 'BankAccount', variants: ['12345678901'] },
]);

describe('export_blockers and split_blockers', () => {
  it('finds sensitive sheet names, formulas, results, external links, defined names and objects', async () => {
    const bytes = await bookBytes((wb) => {
      const ws = wb.addWorksheet('Acme Trading (Pty) Ltd');
      ws.getCell('A1').value = { formula: '"Acme Trading (Pty) Ltd"&B1', result: 'Acme Trading (Pty) Ltd 5' };
      ws.getCell('A2').value = { formula: 'B2', result: 12345678901 };
      ws.getCell('A3').value = { formula: '[Other.xlsx]Sheet1!A1', result: 3 };
      ws.getCell('A4').value = { formula: 'B4', result: 'harmless' };
      wb.definedNames.add("'Acme Trading (Pty) Ltd'!$A$1", 'Acme');
      ws.addImage(wb.addImage({ buffer: PIXEL as never, extension: 'png' }), 'D1:E2');
    });
    const blockers = await export_blockers(bytes, 'B.xlsx', replacer);
    expect(blockers.map((b) => [b.code, b.cell, b.numericShaped])).toEqual([
      ['sensitive-sheet-name', undefined, undefined],
      ['sensitive-formula', 'A1', false],
      ['sensitive-formula-result', 'A1', false],
      ['sensitive-formula-result', 'A2', true],
      ['external-formula', 'A3', undefined],
      ['sensitive-defined-name', undefined, undefined],
      ['embedded-object', undefined, undefined],
    ]);
    expect(blockers.at(-1)!.message).toBe(
      'B.xlsx: 2 embedded image/object/drawings cannot be scanned for PII. Strip them from the safe copy to continue, or remove them from the source workbook.',
    );
    const { hardBlockers, flattenPreview } = split_blockers(blockers, { stripEmbeddedObjects: true });
    expect(hardBlockers.map((b) => b.code)).toEqual(['sensitive-sheet-name', 'external-formula', 'sensitive-defined-name']);
    expect(flattenPreview).toEqual({
      cellCount: 2,
      numberTypeCellCount: 1,
      sheets: [{ fileName: 'B.xlsx', sheet: 'Acme Trading (Pty) Ltd', cellCount: 2, numberTypeCellCount: 1 }],
    });
    expect(split_blockers(blockers).hardBlockers.map((b) => b.code)).toContain('embedded-object');
  });

  it.each([
    [5, 'omit'],
    [4, 'flatten'],
  ] as const)('a sheet with %i numeric-shaped flattened cells defaults to %s', (numeric, action) => {
    const blockers: ExportBlocker[] = Array.from({ length: 6 }, (_, i) => ({
      code: 'sensitive-formula-result',
      file: 'B.xlsx',
      sheet: 'S',
      cell: `A${i + 1}`,
      numericShaped: i < numeric,
      message: '',
    }));
    const [sheet] = split_blockers(blockers).flattenPreview.sheets;
    expect(sheet!.numberTypeCellCount).toBe(numeric);
    expect(default_sheet_action(sheet!)).toBe(action);
    expect(resolve_sheet_actions([sheet!], {})).toEqual({ 'B.xlsx::S': action });
    expect(resolve_sheet_actions([sheet!], { 'B.xlsx::S': 'flatten' })).toEqual({ 'B.xlsx::S': 'flatten' });
  });
});

describe('export previews of a project', () => {
  it('previews flattening with the approved values and lists workbooks with objects, skipping errors', async () => {
    const program = fakeProgram();
    const session = await create_project(program.client, '/c', 'Acme', 'passphrase1');
    program.files.set(
      '/c/a.xlsx',
      await bookBytes((wb) => {
        const ws = wb.addWorksheet('S');
        ws.getCell('A1').value = { formula: 'B1', result: 'Acme Trading (Pty) Ltd' };
        ws.addImage(wb.addImage({ buffer: PIXEL as never, extension: 'png' }), 'D1:E2');
      }),
    );
    add_workbooks(session, ['/c/a.xlsx', '/c/missing.xlsx']);
    session.files[1]!.status = 'error';
    ingest_detections(session.vault, [{ rawValue: 'Acme Trading (Pty) Ltd', entityType: 'Company', confidence: 'high', reason: 'r', location: { file: 'a.xlsx', kind: 'cell' } }], ['a.xlsx']);
    expect((await preview_flattening(program.client, session)).cellCount).toBe(0);
    session.vault.entries[0]!.decision = 'approved';
    expect(await preview_flattening(program.client, session)).toEqual({
      cellCount: 1,
      numberTypeCellCount: 0,
      sheets: [{ fileName: 'a.xlsx', sheet: 'S', cellCount: 1, numberTypeCellCount: 0 }],
    });
    expect(await preview_embedded_objects(program.client, session)).toEqual({ fileCount: 1, imageCount: 2, files: [{ fileName: 'a.xlsx', imageCount: 2 }] });
  });
});
