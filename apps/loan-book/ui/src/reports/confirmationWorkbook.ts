// The confirmation letter as one Excel sheet, "Loan Confirmation": the
// entity's header, the model's rows, the two responses with lines for the
// differences, two signature blocks and the limitation, set up to print on
// one A4 page.

import type { Alignment, Font, Workbook } from 'exceljs';
import { buildConfirmationModel, type ConfirmationModel, type LoanStore } from '@ledvik/ui-shared/loan-model';
import { excelMoney, fitLoanRowHeights, mergeRange, moneyFormat, palette, programName, safeExcelText, defaultRowHeight } from './excelCells';
import { newLoanWorkbook, placeLogo } from './yearEndPack';

export const confirmationSheetName = 'Loan Confirmation';

/** The sheet of a confirmation model (which a caller may have amended). */
export function confirmationWorkbook(model: ConfirmationModel): Workbook {
  const book = newLoanWorkbook(model.generatedAt);
  const sheet = book.addWorksheet(confirmationSheetName, { views: [{ showGridLines: false }], properties: { defaultRowHeight } });
  [12, 23, 20, 20, 20, 4].forEach((w, i) => { sheet.getColumn(i + 1).width = w; });
  placeLogo(book, sheet);
  const across = (r: number, value: string | number, font: Partial<Font>, alignment?: Partial<Alignment>, fill?: string, bottom = r) => {
    mergeRange(sheet, r, 2, bottom, 5);
    const cell = sheet.getCell(r, 2);
    cell.value = value;
    cell.font = font;
    if (alignment) cell.alignment = alignment;
    if (fill) cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: fill } };
    return cell;
  };
  const labelFont: Partial<Font> = { size: 10, color: { argb: palette.muted } };
  across(1, safeExcelText(model.entityName), { name: 'Aptos Display', bold: true, size: 15, color: { argb: palette.navy } }, { vertical: 'middle' });
  across(2, programName, { size: 10, color: { argb: palette.muted } });
  across(5, 'LOAN BALANCE CONFIRMATION', { bold: true, size: 13, color: { argb: palette.white } }, { vertical: 'middle' }, palette.navy);
  sheet.getRow(5).height = 28;
  across(7, `Reporting date: ${model.reportingDateLabel}`, { bold: true, color: { argb: palette.text } });
  across(9, safeExcelText(model.introduction), { size: 10, color: { argb: palette.text } }, { wrapText: true, vertical: 'top' }, undefined, 12);

  model.rows.forEach((row, i) => {
    const r = 14 + i;
    const label = sheet.getCell(r, 2);
    label.value = safeExcelText(row.label);
    label.font = { bold: true, size: 9, color: { argb: palette.muted } };
    label.alignment = { vertical: 'top' };
    mergeRange(sheet, r, 3, r, 5);
    const value = sheet.getCell(r, 3);
    value.font = { size: 10, color: { argb: palette.text } };
    value.alignment = { vertical: 'top', wrapText: true, horizontal: 'left' };
    if (row.kind === 'money') {
      value.value = excelMoney(row.cents ?? 0n);
      value.numFmt = moneyFormat;
    } else {
      value.value = safeExcelText(row.value);
    }
  });

  const band = (r: number, text: string) =>
    across(r, text, { bold: true, size: 10, color: { argb: palette.navy } }, { vertical: 'middle' }, palette.warm);
  band(26, 'CONFIRMATION RESPONSE');
  across(28, `\u2610 ${safeExcelText(model.agreementResponse)}`, { size: 10, color: { argb: palette.text } }, { vertical: 'top', wrapText: true });
  across(30, `\u2610 ${safeExcelText(model.disagreementResponse)}`, { size: 10, color: { argb: palette.text } }, { vertical: 'top', wrapText: true });
  for (let r = 32; r <= 34; r += 1) {
    mergeRange(sheet, r, 2, r, 5);
    for (let c = 2; c <= 5; c += 1) sheet.getCell(r, c).border = { bottom: { style: 'hair', color: { argb: palette.border } } };
  }
  band(37, 'SIGNATURES');
  model.signatures.forEach((block, i) => {
    const r = 39 + 7 * i;
    across(r, safeExcelText(`${block.heading}: ${block.party}`), { bold: true, size: 10, color: { argb: palette.navy } }, { vertical: 'top', wrapText: true });
    for (const [line, left, right] of [[r + 2, 'Signature', 'Date'], [r + 5, 'Name', 'Capacity']] as const) {
      sheet.getRow(line).height = 44;
      for (const c of [2, 4]) sheet.getCell(line, c).border = { bottom: { style: 'thin', color: { argb: palette.text } } };
      const a = sheet.getCell(line + 1, 2);
      a.value = left;
      a.font = labelFont;
      const b = sheet.getCell(line + 1, 4);
      b.value = right;
      b.font = labelFont;
    }
  });
  across(53, safeExcelText(model.limitation), labelFont, { vertical: 'top', wrapText: true }, undefined, 55);

  sheet.pageSetup = {
    ...sheet.pageSetup,
    orientation: 'portrait', paperSize: 9, fitToPage: true, fitToWidth: 1, fitToHeight: 1,
    margins: { left: 0.45, right: 0.45, top: 0.45, bottom: 0.5, header: 0.2, footer: 0.2 },
    printArea: 'B1:E55',
  };
  sheet.headerFooter = { ...sheet.headerFooter, oddFooter: `&LLoan balance confirmation&CPage &P of &N&R${programName}` };
  fitLoanRowHeights(sheet);
  return book;
}

export function buildLoanConfirmationWorkbook(store: LoanStore, entityId: string, loanId: string, reportingDate: string, generatedAt: string): Workbook {
  return confirmationWorkbook(buildConfirmationModel(store, entityId, loanId, reportingDate, generatedAt));
}
