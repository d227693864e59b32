import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import ExcelJS from 'exceljs';
import { afterAll, describe, expect, it } from 'vitest';
import { buildGlTemplateWorkbook, downloadGlTemplate, glTemplateHeadings, glTemplateNote } from './glTemplate';

const reader = fileURLToPath(new URL('./testdata/read_gl_template.py', import.meta.url));
const folder = mkdtempSync(join(tmpdir(), 'gl-template-'));
afterAll(() => rmSync(folder, { recursive: true, force: true }));

interface Seen {
  sheets: string[];
  creator: string;
  headings: { value: string; bold: boolean; font: string; fill: string; fillColour: string; border: string; borderColour: string }[];
  note: { value: string; italic: boolean; size: number };
  merged: string[];
  widths: number[];
  formats: Record<string, string>;
  pale: (string | null)[][];
  formulas: string[];
}

function seenByOpenpyxl(path: string): Seen {
  return JSON.parse(execFileSync('/usr/bin/python3', [reader, path], { encoding: 'utf8' })) as Seen;
}

describe('buildGlTemplateWorkbook', () => {
  it('is a zip package that exceljs reads back as the GL sheet', async () => {
    const bytes = await buildGlTemplateWorkbook();
    expect([bytes[0], bytes[1]]).toEqual([0x50, 0x4b]);
    const book = new ExcelJS.Workbook();
    await book.xlsx.load(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer);
    expect(book.worksheets.map((s) => s.name)).toEqual(['GL']);
    const sheet = book.getWorksheet('GL')!;
    expect((sheet.getRow(1).values as unknown[]).slice(1)).toEqual([...glTemplateHeadings]);
    expect(sheet.getCell('A2').value).toBe(glTemplateNote);
    expect(sheet.getCell('G2').isMerged).toBe(true);
    expect(sheet.rowCount).toBe(12);
  });

  it('opens in LibreOffice and shows openpyxl the headings, note, widths, formats and paste rows', async () => {
    const original = join(folder, 'Ledvik GL Template.xlsx');
    writeFileSync(original, await buildGlTemplateWorkbook());

    const seen = seenByOpenpyxl(original);
    expect(seen.sheets).toEqual(['GL']);
    expect(seen.creator).toBe('Ledvik Sample Planner');
    expect(seen.headings).toEqual(
      glTemplateHeadings.map((value) => ({
        value,
        bold: true,
        font: 'FFFFFFFF',
        fill: 'solid',
        fillColour: 'FF10243E',
        border: 'thin',
        borderColour: 'FFCBD5E1',
      })),
    );
    expect(seen.note).toEqual({ value: glTemplateNote, italic: true, size: 9 });
    expect(seen.merged).toEqual(['A2:G2']);
    expect(seen.widths).toEqual([14, 14, 28, 40, 16, 14, 14]);
    expect(seen.formats).toEqual({ A3: 'yyyy-mm-dd', F3: '#,##0.00', G12: '#,##0.00' });
    const pale = Array(7).fill('FFFFF7D6');
    expect(seen.pale).toEqual([...Array(10).fill(pale), Array(7).fill(null)]);
    expect(seen.formulas).toEqual([]);

    // LibreOffice converts it; what it writes back still holds the sheet.
    const converted = join(folder, 'converted');
    execFileSync(
      'soffice',
      [`-env:UserInstallation=file://${join(folder, 'profile')}`, '--headless', '--convert-to', 'xlsx', '--outdir', converted, original],
      { stdio: 'ignore', timeout: 120_000 },
    );
    expect(readdirSync(converted)).toEqual(['Ledvik GL Template.xlsx']);
    const again = seenByOpenpyxl(join(converted, 'Ledvik GL Template.xlsx'));
    expect(again.sheets).toEqual(['GL']);
    expect(again.headings.map((h) => [h.value, h.fillColour])).toEqual(glTemplateHeadings.map((h) => [h, 'FF10243E']));
    expect(again.merged).toEqual(['A2:G2']);
  }, 180_000);
});

describe('downloadGlTemplate', () => {
  it.each([
    ['/clients/Acme/Ledvik GL Template.xlsx', 'Template saved to /clients/Acme/Ledvik GL Template.xlsx. Paste the ledger into it \u2014 a template import can never fail.'],
    [null, 'Template save cancelled.'],
  ])('answers %s with the line to show', async (saved, line) => {
    const sent: Uint8Array[] = [];
    const said = await downloadGlTemplate({
      saveGlTemplate: async (bytes) => {
        sent.push(bytes);
        return saved;
      },
    });
    expect(said).toBe(line);
    expect(sent).toHaveLength(1);
    expect([sent[0]![0], sent[0]![1]]).toEqual([0x50, 0x4b]);
  });

  it('passes a refusal on as it came', async () => {
    const refused = new Error('The selected template path is invalid.');
    await expect(
      downloadGlTemplate({
        saveGlTemplate: async () => {
          throw refused;
        },
      }),
    ).rejects.toBe(refused);
  });
});
