// One CSV file per sheet: cells guarded against formula injection, quoted
// where needed, rows joined by CR LF, a byte-order mark first and no final
// line break.

import type { Replacer } from '../scan';
import { fold } from './verify';
import { safe_file_name } from './names';
import type { CsvFile, SheetText } from './records';

const PLAIN_SIGNED_NUMBER = /^[+-][0-9 .,]*$/u;

/** A single quote in front of a text a spreadsheet would read as a formula. */
export function guard_csv_cell(text: string): string {
  const start = text.trimStart();
  if (start.startsWith('=') || start.startsWith('@')) return `'${text}`;
  if ((start.startsWith('+') || start.startsWith('-')) && !PLAIN_SIGNED_NUMBER.test(start)) return `'${text}`;
  return text;
}

export function csv_cell(text: string): string {
  const guarded = guard_csv_cell(text);
  return /[",;\r\n]/u.test(guarded) ? `"${guarded.replaceAll('"', '""')}"` : guarded;
}

export function csv_text(rows: readonly (readonly string[])[]): string {
  return `\uFEFF${rows.map((row) => row.map(csv_cell).join(',')).join('\r\n')}`;
}

/** The CSV files of one workbook's sheets; a name used before (ignoring case) gets " (2)", " (3)", … */
export function csv_files(sheets: readonly SheetText[], baseLabel: string, replacer: Replacer): CsvFile[] {
  const used = new Set<string>();
  const files: CsvFile[] = [];
  for (const sheet of sheets) {
    if (sheet.rows.length === 0) continue;
    const stem = `${baseLabel} - ${safe_file_name(replacer.apply(sheet.name).text)}`;
    let fileName = `${stem}.csv`;
    for (let n = 2; used.has(fold(fileName)); n += 1) fileName = `${stem} (${n}).csv`;
    used.add(fold(fileName));
    files.push({ sheet: sheet.name, fileName, text: csv_text(sheet.rows), truncated: sheet.truncated });
  }
  return files;
}
