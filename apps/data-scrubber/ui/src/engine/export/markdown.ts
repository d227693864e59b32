// The Markdown text of one scrubbed workbook for use with AI services: a
// heading, the run's facts, its warnings, an overview of the sheets and one
// table per sheet.

import type { Replacer } from '../scan';
import type { SheetText } from './records';

export const PLACEHOLDER_NOTE =
  '> Sensitive values have been replaced with coded placeholders such as `Client-0001`, `Person-0002`, `BankAccount-0003`. Placeholders are consistent across this project: the same code always refers to the same underlying party or value. Do not attempt to re-identify them.';
export const TRUNCATION_NOTE = '_This sheet exceeded the supported 20,000-row text-export limit. Export must be reviewed before use._';
export const CLOSING_NOTE =
  '_This export was produced locally. It intentionally excludes the mapping between placeholders and original values. Review before uploading to any cloud AI service._';

/** The warning codes the Markdown repeats: those that change how the sheets read. */
export const MARKDOWN_WARNING_CODES: ReadonlySet<string> = new Set([
  'hidden-sheet',
  'notes-present',
  'invalid-date',
  'invalid-formula-result',
  'shared-formula-broken',
  'formula-flattened',
  'embedded-objects-stripped',
]);

export interface MarkdownModel {
  baseLabel: string;
  projectName: string;
  /** The run's start, as a UTC time stamp. */
  generatedAt: string;
  appVersion: string;
  /** Warning messages, already through the replacer. */
  warnings: readonly string[];
  sheets: readonly SheetText[];
  replacer: Replacer;
}

/** A cell or warning made safe for one table line. */
export function markdown_cell(text: string): string {
  return text.replace(/\r\n|[\r\n]/gu, ' ').replaceAll('|', '\\|');
}

const tableLine = (cells: readonly string[]) => `| ${cells.join(' | ')} |`;

function sheetTable(sheet: SheetText): string[] {
  const width = Math.max(sheet.usedColumns, ...sheet.rows.map((row) => row.length), 1);
  const cells = (row: readonly string[], header: boolean) =>
    Array.from({ length: width }, (_, i) => {
      const text = markdown_cell(row[i] ?? '');
      return header && text === '' ? `(col ${i + 1})` : text;
    });
  const [first = [], ...rest] = sheet.rows;
  return [tableLine(cells(first, true)), tableLine(new Array<string>(width).fill('---')), ...rest.map((row) => tableLine(cells(row, false)))];
}

function overviewSuffix(sheet: SheetText): string {
  const empty = sheet.rows.length === 0;
  if (sheet.hidden && empty) return ' (hidden, empty)';
  if (sheet.hidden) return ' (hidden)';
  return empty ? ' (empty)' : '';
}

export function markdown_export(model: MarkdownModel): string {
  const { replacer } = model;
  const name = (sheet: SheetText) => replacer.apply(sheet.name).text;
  const lines = [
    `# Sanitized workbook: ${model.baseLabel}`,
    '',
    `- Project: ${replacer.apply(model.projectName).text}`,
    `- Generated: ${model.generatedAt} by Ledvik Data Scrubber v${model.appVersion} (local, offline)`,
    '',
    PLACEHOLDER_NOTE,
    '',
  ];
  if (model.warnings.length > 0) {
    lines.push('## Warnings that may affect interpretation', '', ...model.warnings.map((text) => `- ${markdown_cell(text)}`), '');
  }
  lines.push('## Sheets overview', '');
  for (const sheet of model.sheets) lines.push(`- ${name(sheet)}: ${sheet.usedRows} rows${overviewSuffix(sheet)}`);
  lines.push('');
  for (const sheet of model.sheets) {
    if (sheet.rows.length === 0) continue;
    lines.push(`## Sheet: ${name(sheet)}${sheet.hidden ? ' (hidden in the workbook)' : ''}`, '', ...sheetTable(sheet));
    if (sheet.truncated) lines.push('', TRUNCATION_NOTE);
    lines.push('');
  }
  lines.push('---', CLOSING_NOTE, '');
  return lines.join('\n');
}
