// The warnings the scan and the safe copy report, with their exact texts.

import type { WorkbookWarning } from '../project';

export const LARGE_WORKBOOK_CELLS = 200_000;

/** The most cells one workbook's scan walks; a workbook past it is refused by name, with nothing of it kept. */
export const SCAN_CELL_BUDGET = 2_000_000;

const grouped = (n: number) => String(n).replace(/\B(?=(\d{3})+(?!\d))/gu, ',');
const plural = (n: number) => (n === 1 ? '' : 's');

/** What the project screen says of the scan's budget. */
export const SCAN_BUDGET_NOTE = `Each workbook's scan reads up to ${grouped(SCAN_CELL_BUDGET)} cells; a larger one is not scanned and is marked with the reason. Split it into smaller workbooks.`;

/** Why a workbook past the scan's budget was not scanned. */
export const scanBudgetExceeded = (file: string, budget = SCAN_CELL_BUDGET) =>
  `${file} has more than ${grouped(budget)} cells, more than one scan reads. Nothing of it was scanned. Split it into smaller workbooks and add those.`;

export const messages = {
  hiddenSheet: (sheet: string) => `Sheet "${sheet}" is hidden. It was scanned and will be sanitized in the output, but review it carefully.`,
  sharedFormulaScan: (sheet: string, addr: string) =>
    `Formula in ${sheet}!${addr} is a broken shared formula and could not be read. The cached result was still scanned; export will keep or flatten that value without crashing.`,
  formulaLiteral: (sheet: string, addr: string, literal: string) =>
    `Formula in ${sheet}!${addr} contains the text "${literal}". If this cell is exported, a formula that carries approved PII is flattened to a plain value — review it.`,
  notesPresent: (sheet: string) =>
    `Sheet "${sheet}" contains cell comments/notes. Their text was scanned and will be sanitized where possible - review them in the output.`,
  metadataPresent: (names: string[]) => `Workbook properties (${names.join(', ')}) contain text. They are scrubbed in the sanitized output.`,
  largeWorkbook: (cells: number) => `This workbook has ${grouped(cells)} cells. Scanning and exporting may be slow.`,
  sheetOmitted: (sheet: string) =>
    `Sheet "${sheet}" was not exported — the clerk chose Don’t export this sheet because it carried formula PII.`,
  sheetNameSensitive: (sheet: string) =>
    `Sheet name "${sheet}" matches an approved sensitive value. Sheet names are NOT renamed inside the workbook (renaming can break formulas) - rename it manually if needed. Exports use a sanitized display name.`,
  invalidDate: (sheet: string, addr: string) =>
    `${sheet}!${addr} held a date or number that is not a real value. It was left blank in the safe copy rather than written out as NaN. Fix it in the source workbook.`,
  invalidFormulaResult: (sheet: string, addr: string) =>
    `${sheet}!${addr} had a formula cached result that is not a real value (NaN or Infinity). It was left blank in the safe copy rather than written out as NaN. Fix it in the source workbook.`,
  sharedFormulaFlattened: (sheet: string, addr: string) =>
    `${sheet}!${addr} had a broken shared formula that could not be read. It was flattened to a plain value because the cached result carried an approved sensitive value.`,
  sharedFormulaKept: (sheet: string, addr: string) =>
    `${sheet}!${addr} had a broken shared formula that could not be read. The cached value was kept as a plain cell so export could continue.`,
  formulaFlattenedNumeric: (sheet: string, addr: string, value: string) =>
    `Formula in ${sheet}!${addr} was flattened to a plain value ("${value}") because it carried an approved numeric-shaped value (BankAccount/VATNumber/TaxNumber/IDNumber). The formula was removed - ANY OTHER formula that does arithmetic on this cell (SUM, totals, checksums) will show #VALUE! after this change and must be fixed manually.`,
  formulaFlattened: (sheet: string, addr: string, value: string) =>
    `Formula in ${sheet}!${addr} was flattened to a plain value ("${value}") because it carried an approved sensitive value. The formula was removed - any other formula that referenced this cell will use the new plain value on its next recalculation.`,
  numericCellReplaced: (sheet: string, addr: string, placeholder: string) =>
    `Numeric cell ${sheet}!${addr} was replaced with ${placeholder}. Formulas that referenced this number will no longer calculate from it.`,
  embeddedStripped: (file: string, n: number) =>
    `${file}: removed ${n} embedded image/object/drawing${plural(n)} from the safe copy. Pixels and shape text are not scanned for PII — review the source if those objects carried sensitive content.`,
};

export const blockerMessages = {
  sensitiveSheetName: (file: string, sheet: string) =>
    `${file}: sheet name "${sheet}" contains an approved sensitive value. Rename the source sheet and re-scan before export.`,
  sensitiveFormula: (file: string, sheet: string, addr: string) =>
    `${file} · ${sheet}!${addr}: formula text contains an approved sensitive value. It will be flattened (formula removed, replaced with the sanitized value) at export.`,
  sensitiveFormulaResult: (file: string, sheet: string, addr: string) =>
    `${file} · ${sheet}!${addr}: cached formula result contains an approved sensitive value. It will be flattened (formula removed, replaced with the sanitized value) at export.`,
  externalFormula: (file: string, sheet: string, addr: string) =>
    `${file} · ${sheet}!${addr}: external-workbook formula cannot be verified safely. Remove the external link or export a values-only source workbook.`,
  sensitiveDefinedName: (file: string) =>
    `${file}: a defined name or named range contains an approved sensitive value. Remove or rename it in the source workbook and re-scan.`,
  embeddedObject: (file: string, n: number) =>
    `${file}: ${n} embedded image/object/drawing${plural(n)} cannot be scanned for PII. Strip them from the safe copy to continue, or remove them from the source workbook.`,
};

export function warning(code: string, message: string, file: string, sheet?: string, cell?: string): WorkbookWarning {
  const out: WorkbookWarning = { code, message, file };
  if (sheet !== undefined) out.sheet = sheet;
  if (cell !== undefined) out.cell = cell;
  return out;
}
