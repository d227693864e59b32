// The loan reports the Prepare loan reports dialog writes, each built, its
// bytes finished and handed to the save helper. The dialog loads this module
// on first use, so the workbook and PDF writers load only then.

import type { Workbook } from 'exceljs';
import {
  buildConfirmationModel, buildSingleLoanReportModel, buildYearEndReportModel, confirmationFileName, connectedReviewers, reportFileSlug,
  type LoanStore,
} from '@ledvik/ui-shared/loan-model';
import { buildLoanConfirmationPdf } from '@ledvik/ui-shared/loan-model/confirmation-pdf';
import { writeFinishedWorkbook } from '@ledvik/ui-shared/workbook/finishing';
import type { Deliver, SaveExportResult } from './delivery';
import { confirmationWorkbook } from './confirmationWorkbook';
import { xlsxContentType } from './excelCells';
import { packWorkbook } from './yearEndPack';

export { buildYearEndLoanWorkbook, buildSingleLoanWorkbook } from './yearEndPack';
export { buildLoanConfirmationWorkbook } from './confirmationWorkbook';
export { excelMoney, safeExcelText } from './excelCells';

export type { Deliver } from './delivery';

export interface ReportDelivery {
  filename: string;
  delivery: SaveExportResult;
}

/** The workbook as xlsx bytes, finished for Excel. */
export async function workbookBytes(book: Workbook): Promise<Uint8Array> {
  return writeFinishedWorkbook(book);
}

const cancelled: SaveExportResult = { kind: 'cancelled' };

async function deliverWorkbook(book: Workbook, filename: string, abortSignal: AbortSignal | undefined, deliver: Deliver): Promise<ReportDelivery> {
  const bytes = await workbookBytes(book);
  if (abortSignal?.aborted) return { filename, delivery: cancelled };
  return { filename, delivery: await deliver(bytes, filename, xlsxContentType, abortSignal) };
}

export async function downloadYearEndLoanPack(
  store: LoanStore, entityId: string, reportingDate: string, generatedAt: string, abortSignal: AbortSignal | undefined, deliver: Deliver,
): Promise<ReportDelivery> {
  const model = buildYearEndReportModel(store, entityId, reportingDate, generatedAt, connectedReviewers);
  const book = packWorkbook(model);
  const filename = `${reportFileSlug(model.entity.name || 'entity')}-loan-year-end-pack-${model.reportingDate}.xlsx`;
  return deliverWorkbook(book, filename, abortSignal, deliver);
}

export async function downloadSingleLoanWorkbook(
  store: LoanStore, entityId: string, loanId: string, reportingDate: string, generatedAt: string, abortSignal: AbortSignal | undefined, deliver: Deliver,
): Promise<ReportDelivery> {
  const model = buildSingleLoanReportModel(store, entityId, loanId, reportingDate, generatedAt, connectedReviewers);
  const book = packWorkbook(model);
  const filename = `${reportFileSlug(model.loans[0]?.loan.name || 'loan')}-working-paper-${model.reportingDate}.xlsx`;
  return deliverWorkbook(book, filename, abortSignal, deliver);
}

export async function downloadLoanConfirmation(
  store: LoanStore, entityId: string, loanId: string, reportingDate: string, generatedAt: string, abortSignal: AbortSignal | undefined, deliver: Deliver,
): Promise<ReportDelivery> {
  const model = buildConfirmationModel(store, entityId, loanId, reportingDate, generatedAt);
  return deliverWorkbook(confirmationWorkbook(model), confirmationFileName(model, 'xlsx'), abortSignal, deliver);
}

export async function downloadLoanConfirmationPdf(
  store: LoanStore, entityId: string, loanId: string, reportingDate: string, generatedAt: string, abortSignal: AbortSignal | undefined, deliver: Deliver,
): Promise<ReportDelivery> {
  const model = buildConfirmationModel(store, entityId, loanId, reportingDate, generatedAt);
  const bytes = await buildLoanConfirmationPdf(model);
  const filename = confirmationFileName(model, 'pdf');
  if (abortSignal?.aborted) return { filename, delivery: cancelled };
  return { filename, delivery: await deliver(bytes, filename, 'application/pdf', abortSignal) };
}
