import { describe, expect, it } from 'vitest';
import ExcelJS from 'exceljs';
import { deflateSync, unzipSync } from 'fflate';
import { readZipDirectory } from '@ledvik/ui-shared/zip';
import { completeHeadings, sheetNameForClass } from '../../import/templates';
import { classDisplayOrder } from '../../model/assetClasses';
import { context, gateRow } from '../gate.fixtures';
import type { GateRow } from '../gate';
import type { IssueGroup } from '../issues/model';
import { buildCleanTemplate, cleanTemplateBytes, customSheetNames, mendDefinedNames, mendSheetFormat, styleCleanTemplate, type BuildOptions } from './workbook';

const options = (over: Partial<BuildOptions> = {}): BuildOptions => ({
  context: context(),
  confirmedTakeOnDate: '2024-02-29',
  sourceWorkbook: 'register.xlsx',
  ...over,
});
const asset = (id: string, values: GateRow['values'], over: Partial<GateRow> = {}) =>
  gateRow(id, over, { description: 'Toyota Hilux', purchaseDate: '2020-01-01', usefulLife: 5, residualValue: 0, ...values });

interface Written {
  parts: Record<string, Uint8Array>;
  text: (name: string) => string;
  sheetNames: string[];
  /** A sheet's part by its name. */
  sheet: (name: string) => string;
  strings: string[];
}

async function written(rows: GateRow[], over: Partial<BuildOptions> = {}): Promise<Written & { bytes: Uint8Array }> {
  const result = buildCleanTemplate(rows, options(over));
  const bytes = await cleanTemplateBytes(result.workbook);
  const parts = unzipSync(bytes);
  const text = (name: string) => new TextDecoder().decode(parts[name]!);
  const workbook = text('xl/workbook.xml');
  const unescape = (t: string) => t.replace(/&quot;/g, '"').replace(/&apos;/g, "'").replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');
  const sheets = [...workbook.matchAll(/<sheet [^>]*?name="([^"]*)"[^>]*r:id="(rId\d+)"/g)].map((m) => ({ name: unescape(m[1]!), rid: m[2]! }));
  const rels = text('xl/_rels/workbook.xml.rels');
  const target = (rid: string) => new RegExp(`Id="${rid}"[^>]*Target="([^"]+)"|Target="([^"]+)"[^>]*Id="${rid}"`).exec(rels)!;
  const sheet = (name: string) => {
    const t = target(sheets.find((s) => s.name === name)!.rid);
    return text(`xl/${(t[1] ?? t[2])!.replace(/^\/?xl\//, '')}`);
  };
  const strings = parts['xl/sharedStrings.xml']
    ? [...text('xl/sharedStrings.xml').matchAll(/<si>(.*?)<\/si>/gs)].map((m) => unescape([...m[1]!.matchAll(/<t[^>]*>(.*?)<\/t>/gs)].map((x) => x[1]).join('')))
    : [];
  return { parts, text, sheetNames: sheets.map((s) => s.name), sheet, strings, bytes };
}

/** The text of a cell in a sheet's XML. */
function cellText(w: Written, sheetXml: string, ref: string): string | undefined {
  const m = new RegExp(`<c r="${ref}"([^>]*?)(?:/>|>(.*?)</c>)`, 's').exec(sheetXml);
  if (!m) return undefined;
  const v = /<v>(.*?)<\/v>/s.exec(m[2] ?? '')?.[1];
  if (v === undefined) return undefined;
  return /t="s"/.test(m[1]!) ? w.strings[Number(v)] : v;
}

const styleOf = (sheetXml: string, ref: string): number => Number(new RegExp(`<c r="${ref}"[^>]*? s="(\\d+)"`).exec(sheetXml)?.[1] ?? 0);

function cellXf(w: Written, index: number): { fill: string; font: string; numFmt: string } {
  const styles = w.text('xl/styles.xml');
  const xfs = [.../<cellXfs[^>]*>(.*?)<\/cellXfs>/s.exec(styles)![1]!.matchAll(/<xf [^>]*?(?:\/>|>.*?<\/xf>)/gs)].map((m) => m[0]);
  const fills = [.../<fills[^>]*>(.*?)<\/fills>/s.exec(styles)![1]!.matchAll(/<fill>.*?<\/fill>/gs)].map((m) => m[0]);
  const fonts = [.../<fonts[^>]*>(.*?)<\/fonts>/s.exec(styles)![1]!.matchAll(/<font>.*?<\/font>/gs)].map((m) => m[0]);
  const xf = xfs[index]!;
  const attr = (name: string) => Number(new RegExp(`${name}="(\\d+)"`).exec(xf)?.[1] ?? 0);
  const numFmtId = attr('numFmtId');
  const fmt = new RegExp(`<numFmt numFmtId="${numFmtId}" formatCode="([^"]*)"`).exec(styles)?.[1] ?? '';
  return { fill: fills[attr('fillId')] ?? '', font: fonts[attr('fontId')] ?? '', numFmt: fmt.replace(/&quot;/g, '"') };
}

describe('building the clean template', () => {
  it('writes the nineteen class sheets in order with Import Summary first and review sheets only with rows', async () => {
    const w = await written([asset('r1', { cost: 1000, accDepreciationAtTakeOn: 100 })]);
    const classSheets = classDisplayOrder.map(sheetNameForClass);
    expect(classSheets).toHaveLength(19);
    expect(w.sheetNames).toEqual(['Import Summary', ...classSheets, 'Detail — All Rows', 'Detail — Decisions']);
    const vehicles = w.sheet('Motor vehicles');
    expect(completeHeadings.map((_, i) => cellText(w, vehicles, `${String.fromCharCode(65 + i)}1`))).toEqual([...completeHeadings]);
    expect(cellText(w, vehicles, 'B2')).toBe('Toyota Hilux');
    expect(cellText(w, vehicles, 'J2')).toBe('1000');
    expect(cellText(w, vehicles, 'Q2')).toBe('900');
    expect(vehicles).toMatch(/<autoFilter ref="A1:T1"\/>/);
    expect(w.sheet('Computer')).not.toMatch(/<c r="A2"/);
  });

  it('gives two custom classes with one cleaned name the sheets "X" and "X 2" and lists them', async () => {
    const rows = [
      asset('r1', { cost: 100, accDepreciationAtTakeOn: 0 }, { sourceClassLabel: 'A', suggestedClass: undefined }),
      asset('r2', { cost: 100, accDepreciationAtTakeOn: 0 }, { sourceClassLabel: 'B', suggestedClass: undefined }),
    ];
    const w = await written(rows, {
      sourceClassDecisions: [
        { sourceSheet: 'Vehicles', sourceClassLabel: 'A', action: 'create_custom', customClassName: 'Specialised laboratory equipment: wing A' },
        { sourceSheet: 'Vehicles', sourceClassLabel: 'B', action: 'create_custom', customClassName: 'Specialised laboratory equipment: wing B' },
      ],
    });
    const [x, x2] = ['Specialised laboratory equipment', 'Specialised laboratory equipm 2'];
    expect(w.sheetNames.slice(20)).toEqual([x.slice(0, 31), x2, 'Smart Import Custom Classes', 'Detail — All Rows', 'Detail — Decisions']);
    const list = w.sheet('Smart Import Custom Classes');
    expect([cellText(w, list, 'A3'), cellText(w, list, 'B3'), cellText(w, list, 'A4'), cellText(w, list, 'B4')])
      .toEqual([x.slice(0, 31), 'Specialised laboratory equipment: wing A', x2, 'Specialised laboratory equipment: wing B']);
    expect(cellText(w, w.sheet(x2), 'B2')).toBe('Toyota Hilux');
  });

  it('writes a custom class that is a standard class but for case and punctuation on the standard sheet', async () => {
    const rows = [asset('r1', { cost: 100, accDepreciationAtTakeOn: 0 }, { sourceClassLabel: 'MV', suggestedClass: undefined })];
    const result = buildCleanTemplate(rows, options({ sourceClassDecisions: [{ sourceSheet: 'Vehicles', sourceClassLabel: 'MV', action: 'create_custom', customClassName: 'MOTOR  VEHICLES.' }] }));
    expect(result.workbook.worksheets.map((s) => s.name)).not.toContain('Smart Import Custom Classes');
    expect(result.workbook.getWorksheet('Motor vehicles')!.getCell('B2').value).toBe('Toyota Hilux');
  });

  it('reports accepted and blocked rows with the clamp', () => {
    const rows = [
      asset('ok', { cost: 1000, accDepreciationAtTakeOn: 1000.004 }),
      asset('nc', { cost: 100 }, { suggestedClass: undefined }),
    ];
    const result = buildCleanTemplate(rows, options());
    expect([result.acceptedRowIds, result.blockedRowIds, result.exportedRowCount]).toEqual([['ok'], ['nc'], 1]);
    expect(result.accumulatedDepreciationClampRecords.map((c) => [c.rowId, c.sourceValue, c.adoptedValue])).toEqual([['ok', 1000.004, 1000]]);
    expect(result.workbook.getWorksheet('Motor vehicles')!.getCell('O2').value).toBe(1000);
    expect(result.reconciliation.entries.find((e) => e.rowId === 'nc')!.validationErrors).toEqual([{ field: 'assetClass', message: 'Asset class is required for normal import.' }]);
  });

  it('logs the class decisions and applies a row class confirmation', () => {
    const rows = [asset('r1', { cost: 100, accDepreciationAtTakeOn: 0 }, { suggestedClass: undefined, status: 'unclassified', sourceRow: 7 })];
    const result = buildCleanTemplate(rows, options({
      sheetClassDecisions: [{ sheetName: 'Vehicles', action: 'exclude_sheet' }],
      rowClassDecisions: [{ rowId: 'r1', sheetName: 'Vehicles', sourceRow: 7, className: 'Computer', scope: 'bulk' }],
    }));
    expect(result.acceptedRowIds).toEqual(['r1']);
    expect(result.workbook.getWorksheet('Computer')!.getCell('B2').value).toBe('Toyota Hilux');
    const log: string[] = [];
    result.workbook.getWorksheet('Detail — Decisions')!.eachRow((r, n) => {
      if (n > 2) log.push(String(r.getCell(1).value));
    });
    expect(log).toContain('Sheet class decision');
    expect(log).toContain('Row class confirmation');
  });

  it('logs a completion worked out from the mappings, with the row exported', () => {
    const mapping = {
      sheetName: 'Vehicles', headerRow: 1, headerValues: ['Description', 'Cost', 'Acc dep'], columns: { description: 0, cost: 1, accumulatedDepreciation: 2 },
      confidence: 'high' as const, warnings: [], depreciationTermUnit: 'years' as const, periodColumnMeta: { hasMultiYearPeriodHeaders: false },
    };
    const rows = [asset('r1', { cost: 250_000, accDepreciationAtTakeOn: 250_000 }, { rawRow: { Description: 'Toyota Hilux', Cost: '250000', 'Acc dep': '250000' } })];
    const result = buildCleanTemplate(rows, options({ sheetMappings: [mapping] }));
    const log: unknown[][] = [];
    result.workbook.getWorksheet('Detail — Decisions')!.eachRow((r, n) => {
      if (n > 2) log.push([r.getCell(1).value, r.getCell(5).value]);
    });
    expect(log).toContainEqual(['depreciation_complete_at_take_on', 'Marked depreciation complete at take-on because accumulated depreciation equals cost.']);
    expect(result.workbook.getWorksheet('Motor vehicles')!.getCell('P2').value).toBe('TRUE');
  });

  it('holds back a row of a blocking issue group as the review builds it', () => {
    const group: IssueGroup = {
      id: 'g1', issueType: 'transfer_movement', severity: 'high', issueLevel: 'blocking', title: 'Vehicles - Transfers', description: 'Transfer rows.',
      affectedRowIds: ['r1'], affectedRowCount: 1, suggestedFixes: [{ id: 'f1', label: 'Review rows', description: '', action: 'review_rows' }],
    };
    const result = buildCleanTemplate([asset('r1', { cost: 1000, accDepreciationAtTakeOn: 100 })], options({ context: context({ issueGroups: [group] }) }));
    expect(result.acceptedRowIds).toEqual([]);
    expect(result.reconciliation.entries[0]!.issueGroupIds).toEqual(['g1']);
  });

  it.each([
    ['custom names colliding with each other and with reserved names', ['Import Summary', 'Computer', 'computer', 'A'.repeat(40), 'A'.repeat(35), '???'], ['Import Summary 2', 'Computer 2', 'computer 3', 'A'.repeat(31), `${'A'.repeat(29)} 2`, 'Custom class']],
  ])('%s', (_name, classes, names) => {
    expect(customSheetNames(classes, ['Computer'])).toEqual(names);
  });
});

describe('styling and the package', () => {
  it('styles header, body, check and title band, colours PASS and FAIL, and places the mark at 40 by 40 pixels', async () => {
    const w = await written([asset('r1', { cost: 1000, accDepreciationAtTakeOn: 100 })]);
    const vehicles = w.sheet('Motor vehicles');
    const header = cellXf(w, styleOf(vehicles, 'A1'));
    expect(header.fill).toContain('FF0F1B2D');
    expect(header.font).toMatch(/<b\/>.*FFFFFFFF/s);
    expect(vehicles).toMatch(/<row r="1"[^>]*ht="30"/);
    const body = cellXf(w, styleOf(vehicles, 'J2'));
    expect(body.numFmt).toBe('#,##0.00;[Red](#,##0.00);"-"');
    expect(body.font).toContain('FF17202A');
    expect(vehicles).toMatch(/<pane [^>]*ySplit="1"[^>]*state="frozen"/);
    expect(vehicles).toMatch(/showGridLines="0"/);

    const summary = w.sheet('Import Summary');
    expect(summary).toMatch(/<row r="1"[^>]*ht="54"/);
    const band = cellXf(w, styleOf(summary, 'A1'));
    expect(band.fill).toContain('FFFEF3C7');
    const refs = [...summary.matchAll(/<c r="([A-Z]+\d+)"/g)].map((m) => m[1]!);
    const check = refs.find((r) => r.startsWith('A') && cellText(w, summary, r)?.startsWith('CHECK'))!;
    expect(cellXf(w, styleOf(summary, check)).fill).toContain('FFEFF4F7');
    const row = /\d+/.exec(check)![0];
    expect(summary).toMatch(new RegExp(`<row r="${row}"[^>]*ht="20"`));
    expect(cellText(w, summary, `D${row}`)).toMatch(/^PASS/);
    expect(cellXf(w, styleOf(summary, `D${row}`)).fill).toContain('FFDCFCE7');
    const heading = cellXf(w, styleOf(summary, 'A2'));
    expect(heading.fill).toContain('FF0F1B2D');
    const bodyFirst = cellXf(w, styleOf(summary, 'A3'));
    expect(bodyFirst.font).toMatch(/<b\/>/);
    expect(summary).toMatch(/<pane [^>]*ySplit="2"[^>]*state="frozen"/);

    const notice = w.sheet('Detail — Decisions');
    expect(cellXf(w, styleOf(notice, 'A1')).fill).toContain('FFFEF3C7');
    expect(cellXf(w, styleOf(notice, 'A2')).fill).toContain('FF0F1B2D');

    const drawing = Object.keys(w.parts).find((n) => /^xl\/drawings\/[^/]+\.xml$/.test(n))!;
    const anchor = w.text(drawing);
    expect(anchor).toMatch(/<xdr:oneCellAnchor>/);
    expect(anchor).not.toMatch(/editAs/);
    expect(anchor).toMatch(/<xdr:ext cx="381000" cy="381000"\/>/);
  });

  it('fills PASS cells of a check row green and FAIL cells red', () => {
    const book = new ExcelJS.Workbook();
    const sheet = book.addWorksheet('Import Summary');
    sheet.addRow(['title']);
    sheet.addRow(['CHECK — one', null, 'R1.00', 'PASS — fine']);
    sheet.addRow(['CHECK — two', null, 'R1.00', 'FAIL — do not import']);
    styleCleanTemplate(book);
    const fill = (ref: string) => (sheet.getCell(ref).fill as { fgColor: { argb: string } }).fgColor.argb;
    expect([fill('D2'), fill('D3'), fill('A3')]).toEqual(['FFDCFCE7', 'FFFEE2E2', 'FFEFF4F7']);
    expect(sheet.getCell('A1').alignment.indent).toBe(10);
  });

  it('writes defaultRowHeight 15 without customHeight, no workbook-level filter name, every part deflated at level 6', async () => {
    const w = await written([asset('r1', { cost: 1000, accDepreciationAtTakeOn: 100 })]);
    for (const name of Object.keys(w.parts).filter((n) => /^xl\/worksheets\/[^/]+\.xml$/.test(n))) {
      const format = /<sheetFormatPr[^>]*>/.exec(w.text(name))![0];
      expect(format, name).toContain('defaultRowHeight="15"');
      expect(format, name).not.toContain('customHeight');
    }
    expect(w.text('xl/workbook.xml')).not.toMatch(/<definedName(?![^>]*localSheetId)[^>]*_xlnm\._FilterDatabase/);
    for (const entry of readZipDirectory(w.bytes)) {
      if (entry.name.endsWith('/')) continue;
      expect(entry.method, entry.name).toBe(8);
      expect(entry.compressedSize, entry.name).toBe(deflateSync(w.parts[entry.name]!, { level: 6 }).length);
    }
  });

  it.each([
    ['<sheetFormatPr defaultRowHeight="15" customHeight="1" outlineLevelRow="0"/>', '<sheetFormatPr defaultRowHeight="15" outlineLevelRow="0"/>'],
    ['<sheetFormatPr baseColWidth="8"/>', '<sheetFormatPr baseColWidth="8" defaultRowHeight="15"/>'],
  ])('mends %s', (xml, mended) => {
    expect(mendSheetFormat(xml)).toBe(mended);
  });

  it('drops workbook-level filter names and an emptied definedNames, keeping sheet-level ones', () => {
    const only = '<workbook><definedNames><definedName name="_xlnm._FilterDatabase" hidden="1">A!$A$1:$T$1</definedName></definedNames><calcPr/></workbook>';
    expect(mendDefinedNames(only)).toBe('<workbook><calcPr/></workbook>');
    const local = '<definedNames><definedName name="_xlnm._FilterDatabase" localSheetId="0" hidden="1">A!$A$1</definedName></definedNames>';
    expect(mendDefinedNames(local)).toBe(local);
  });
});
