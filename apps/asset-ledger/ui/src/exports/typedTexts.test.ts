// Texts that begin like a formula ("=A1", "+27 82", "-5", "@home") in every
// workbook the asset ledger writes, and in the suite's streaming writer: read
// back, each is a text cell holding exactly what was typed, never a formula
// and never behind an apostrophe, and LibreOffice shows it as typed.

import ExcelJS from 'exceljs';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { unzipSync, strFromU8 } from 'fflate';
import { describe, expect, it } from 'vitest';
import { libreOfficeSheets } from '@ledvik/ui-shared/workbook/libreoffice';
import { WorkbookWriter } from '@ledvik/ui-shared/workbook/writer';
import type { Asset, RegisterDocument } from '../model';
import { buildAuditPack } from '../pack/model';
import { auditPackBytes } from '../pack/workbook';
import { consistentRegister, fixtureYear } from '../pack/packFixture.test-support';
import { registerExportBytes } from './registerExport';

const typed = ['=A1', '+27 82', '-5', '@home'] as const;

/** The register with one computer per text, coded and named by it. */
function typedRegister(): RegisterDocument {
  const register = consistentRegister();
  const more: Asset[] = typed.map((text, k) => ({
    code: text,
    name: text,
    assetClass: 'Computer',
    purchaseDate: '2024-04-01',
    cost: 100 + k,
    usefulLife: 4,
    location: text,
  }));
  return { ...register, assets: [...register.assets, ...more] };
}

function streamed(): Uint8Array {
  const book = new WorkbookWriter({ creator: 'Ledvik' });
  const bold = book.style({ font: { bold: true } });
  const sheet = book.addSheet('Typed', { widths: [20, 20] });
  sheet.row(['Text', 'Styled'], bold);
  for (const text of typed) sheet.row([text, text], [0, bold]);
  sheet.end();
  return book.finish();
}

const writers: ReadonlyArray<readonly [string, () => Promise<Uint8Array>]> = [
  ['the streaming workbook writer', async () => streamed()],
  ['the audit pack', () => auditPackBytes(buildAuditPack(typedRegister(), fixtureYear, { generatedAt: '2026-03-01T10:00:00.000Z' }))],
  ['the register export', () => registerExportBytes(typedRegister(), { now: new Date('2026-03-01T10:00:00Z') })],
];

async function readBack(bytes: Uint8Array): Promise<ExcelJS.Workbook> {
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer);
  return book;
}

/** Every text cell of the workbook whose text, without one leading apostrophe, is one of the typed texts. */
async function typedCells(bytes: Uint8Array) {
  const found: { text: string; type: ExcelJS.ValueType; value: unknown }[] = [];
  for (const sheet of (await readBack(bytes)).worksheets) {
    sheet.eachRow((row) =>
      row.eachCell((cell) => {
        const value = cell.value;
        const formula = typeof value === 'object' && value !== null && 'formula' in value ? `=${String(value.formula)}` : null;
        const text = typeof value === 'string' ? value.replace(/^'/, '') : formula;
        if (text !== null && (typed as readonly string[]).includes(text)) found.push({ text, type: cell.type, value });
      }),
    );
  }
  return found;
}

describe('texts that begin like a formula, written by each writer', () => {
  it.each(writers)('%s keeps each as a text cell exactly as typed', async (_, write) => {
    const bytes = await write();
    const cells = await typedCells(bytes);
    for (const text of typed) expect(cells.some((c) => c.value === text), text).toBe(true);
    for (const cell of cells) {
      expect(cell.type, cell.text).toBe(ExcelJS.ValueType.String);
      expect(cell.value, cell.text).not.toMatch(/^'/);
    }
    // In the package itself: no formula element anywhere holds them.
    const parts = unzipSync(bytes);
    for (const [name, data] of Object.entries(parts)) {
      if (!name.startsWith('xl/worksheets/')) continue;
      expect(strFromU8(data), name).not.toMatch(/<f>(A1|27 82|5|home)<\/f>/);
    }
  });

  it('the streaming writer marks them to stay text when edited, and them only', async () => {
    const parts = unzipSync(streamed());
    const sheet = strFromU8(parts['xl/worksheets/sheet1.xml']!);
    const styles = strFromU8(parts['xl/styles.xml']!);
    const xfs = [...styles.slice(styles.indexOf('<cellXfs')).matchAll(/<xf [^>]*?(\/>|>)/g)].map((m) => m[0]);
    const styleOf = (ref: string) => Number(new RegExp(`<c r="${ref}"(?: s="(\\d+)")?`).exec(sheet)?.[1] ?? 0);
    expect(xfs[styleOf('A1')]).not.toContain('quotePrefix');
    for (const row of [2, 3, 4, 5]) {
      expect(xfs[styleOf(`A${row}`)], `A${row}`).toContain('quotePrefix="1"');
      expect(xfs[styleOf(`B${row}`)], `B${row}`).toContain('quotePrefix="1"');
      expect(xfs[styleOf(`B${row}`)], `B${row}`).toContain('applyFont="1"');
    }
  });

  /** Each text cell of the package as [text, whether its style carries the quote prefix]. */
  function textCells(bytes: Uint8Array): [string, boolean][] {
    const parts = unzipSync(bytes);
    const read = (t: string) => t.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&');
    const runs = (xml: string) => [...xml.matchAll(/<t(?:\s[^>]*)?>([\s\S]*?)<\/t>/g)].map((m) => read(m[1]!)).join('');
    const strings = parts['xl/sharedStrings.xml'] ? [...strFromU8(parts['xl/sharedStrings.xml']).matchAll(/<si>([\s\S]*?)<\/si>/g)].map((m) => runs(m[1]!)) : [];
    const styles = strFromU8(parts['xl/styles.xml']!);
    const xfs = [...styles.slice(styles.indexOf('<cellXfs')).matchAll(/<xf\b[^>]*?(\/>|>)/g)].map((m) => m[0]);
    const cells: [string, boolean][] = [];
    for (const [name, data] of Object.entries(parts)) {
      if (!/^xl\/worksheets\/[^/]+\.xml$/.test(name)) continue;
      for (const cell of strFromU8(data).matchAll(/<c\b([^>]*?)(?:\/>|>([\s\S]*?)<\/c>)/g)) {
        const type = /\st="([^"]*)"/.exec(cell[1]!)?.[1];
        const body = cell[2] ?? '';
        const text = type === 's' ? strings[Number(/<v>([0-9]+)<\/v>/.exec(body)?.[1])] : type === 'inlineStr' ? runs(body) : undefined;
        if (text === undefined) continue;
        const style = Number(/\ss="([0-9]+)"/.exec(cell[1]!)?.[1] ?? 0);
        cells.push([text, (xfs[style] ?? '').includes('quotePrefix="1"')]);
      }
    }
    return cells;
  }

  it.each(writers)('%s marks each to stay text when edited, and other texts not', async (_, write) => {
    const cells = textCells(await write());
    for (const text of typed) expect(cells.some(([t]) => t === text), text).toBe(true);
    for (const [text, quoted] of cells) expect(quoted, text).toBe((typed as readonly string[]).includes(text) || /^\s*[=+\-@]/.test(text));
    expect(cells.some(([, quoted]) => !quoted)).toBe(true);
  });

  it('LibreOffice shows each as typed in every writer\'s workbook', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'typed-texts-'));
    try {
      const inputs: string[] = [];
      for (const [k, [, write]] of writers.entries()) {
        const file = join(folder, `book${k}.xlsx`);
        writeFileSync(file, await write());
        inputs.push(file);
      }
      const shown = libreOfficeSheets(inputs);
      for (const [k, [name]] of writers.entries()) {
        const fields = [...shown.get(inputs[k]!)!.values()]
          .join('\n')
          .split(/[\n,]/)
          .map((f) => f.replace(/^"|"$/g, ''));
        for (const text of typed) {
          expect(fields, `${name}: ${text}`).toContain(text);
          expect(fields, `${name}: ${text}`).not.toContain(`'${text}`);
        }
      }
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  }, 300_000);
});
