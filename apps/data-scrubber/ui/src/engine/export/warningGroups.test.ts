import { describe, expect, it } from 'vitest';
import type { WorkbookWarning } from '../project';
import { build_replacer } from '../scan';
import type { WorkbookExportResult } from './records';
import { summary_warning_lines } from './warningGroups';

const replacer = build_replacer([{ placeholder: 'Client-0001', entityType: 'Client', variants: ['Karoo Traders'] }]);

const numeric = (sheet: string, cell: string): WorkbookWarning => ({
  code: 'numeric-cell-replaced',
  message: `Numeric cell ${sheet}!${cell} was replaced with BankAccount-0001. Formulas that referenced this number will no longer calculate from it.`,
  file: 'Ledger.xlsx',
  sheet,
  cell,
});
const flattened = (cell: string): WorkbookWarning => ({ code: 'formula-flattened', message: `Formula in Karoo Traders!${cell} was flattened.`, file: 'Ledger.xlsx', sheet: 'Karoo Traders', cell });
const result = (warnings: WorkbookWarning[], sanitizedFileName = 'Ledger.sanitized.xlsx'): WorkbookExportResult => ({ originalFileName: 'Ledger.xlsx', sanitizedFileName, replacements: 0, warnings });

describe('summary_warning_lines', () => {
  it.each<[string, WorkbookExportResult[], [string | null, number[]][]]>([
    ['a warning with no cell stands alone', [result([{ code: 'metadata-present', message: 'Workbook properties (creator) contain text.', file: 'Ledger.xlsx' }])], [[null, [2]]]],
    ['one warning of its kind in a column stands alone', [result([numeric('Creditors', 'E2')])], [[null, [2]]]],
    [
      'warnings of one kind in one column stand together, whatever lies between',
      [result([numeric('Creditors', 'E2'), numeric('Creditors', 'F2'), numeric('Creditors', 'E3'), numeric('Creditors', 'E10')])],
      [
        ['3 numeric cells replaced with their placeholders in column E of Creditors (Ledger.sanitized.xlsx)', [2, 4, 5]],
        [null, [3]],
      ],
    ],
    [
      'another sheet, another kind and another workbook each group apart',
      [result([numeric('Creditors', 'E2'), numeric('Debtors', 'E2'), numeric('Creditors', 'E3'), numeric('Debtors', 'E3')]), result([numeric('Creditors', 'E2'), numeric('Creditors', 'E3')], 'Other.sanitized.xlsx')],
      [
        ['2 numeric cells replaced with their placeholders in column E of Creditors (Ledger.sanitized.xlsx)', [2, 4]],
        ['2 numeric cells replaced with their placeholders in column E of Debtors (Ledger.sanitized.xlsx)', [3, 5]],
        ['2 numeric cells replaced with their placeholders in column E of Creditors (Other.sanitized.xlsx)', [6, 7]],
      ],
    ],
    // A sheet's name that holds an approved value is named by its placeholder.
    ['a sheet named after a client', [result([flattened('AA7'), flattened('AA8')])], [['2 formulas flattened to plain values in column AA of Client-0001 (Ledger.sanitized.xlsx)', [2, 3]]]],
  ])('%s', (_name, results, expected) => {
    const { lines, groups } = summary_warning_lines(results, replacer, 2);
    expect(groups.map((group) => [group.title, group.lines])).toEqual(expected);
    expect(lines).toEqual(results.flatMap((r) => r.warnings.map((w) => replacer.apply(w.message).text)));
    // Every line is in one group, once.
    expect(groups.flatMap((group) => group.lines).sort((a, b) => a - b)).toEqual(lines.map((_, at) => at + 2));
  });
});
