// The analytical review's workbook: the cover, each review's lines with
// their notes, the procedures of both reviews and the conclusion, on the
// workpapers' shared workbook look. Built from the paper as it stands in the
// window, with the review points of that moment.

import type { Row, Worksheet } from 'exceljs';

import { exactAmount, fitRowHeights, moneyFormat, palette, safeText, setUpSheet, styleBodyRow, styleHeaderRow } from '@ledvik/ui-shared/workbook';
import { addCoverSheet, notRecorded, type CoverValue } from '@ledvik/ui-shared/workbook/cover';
import { writeFinishedWorkbook } from '@ledvik/ui-shared/workbook/finishing';
import { shortCode } from '../shared/accounts';
import type { FilePaperOpening } from '../shared/filePaperApi';
import { phaseProcedures, type AnalyticalReviewPaper, type Phase, type PhaseWork } from './document';
import { reviewPaper, type ReviewLine } from './review';

export const workbookProduct = 'Analytical review';
export const investigatedFill = 'FFFFF4D6';
export const notEnteredYet = 'not entered yet';

type Materiality = Pick<FilePaperOpening, 'overall' | 'performance' | 'clearlyTrivial'>;

const thresholdText = (work: PhaseWork): string =>
  `more than ${work.thresholds.percentMovement}% of last year and more than ${work.thresholds.percentOfPerformance}% of performance materiality`;

/** "Consistent. {basis}" or "Not consistent. {basis}", trimmed; "Not recorded" while unanswered. */
export function overallConclusion(final: PhaseWork): string {
  if (final.afsConsistent === 'unset') return notRecorded;
  const answer = final.afsConsistent === 'consistent' ? 'Consistent.' : 'Not consistent.';
  return `${answer} ${final.consistencyBasis.trim()}`.trim();
}

/** The sign-off as the workbook states it: dates count only while no review point is open. */
export function signOffText(paper: AnalyticalReviewPaper, open: number): string {
  const preparer = (paper.preparerSignedAt ?? '').trim() !== '';
  const reviewer = (paper.reviewerSignedAt ?? '').trim() !== '';
  if (open > 0 || !preparer) return 'Not signed';
  return reviewer ? 'Preparer and reviewer signed' : 'Preparer signed';
}

const money = (text: string): CoverValue => {
  const value = exactAmount(text);
  return typeof value === 'number' ? { kind: 'number', value, format: moneyFormat } : text;
};

function titleRow(sheet: Worksheet, title: string, span: number): void {
  sheet.mergeCells(1, 1, 1, span);
  const cell = sheet.getCell(1, 1);
  cell.value = title;
  cell.font = { bold: true, size: 14, color: { argb: palette.white } };
  cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: palette.navy } };
  cell.alignment = { vertical: 'middle' };
  sheet.getRow(1).height = 22;
}

function setWidths(sheet: Worksheet, widths: readonly number[]): void {
  widths.forEach((width, i) => (sheet.getColumn(i + 1).width = width));
}

function amountCell(row: Row, column: number, text: string | null): void {
  const cell = row.getCell(column);
  if (text === null) {
    cell.value = notEnteredYet;
    return;
  }
  const value = exactAmount(text);
  cell.value = value;
  if (typeof value === 'number') cell.numFmt = moneyFormat;
}

const reviewWidths = [32, 28, 28, 18, 18, 18, 12, 14, 42, 24] as const;

function reviewSheet(book: import('exceljs').Workbook, paper: AnalyticalReviewPaper, phase: Phase, lines: readonly ReviewLine[]): void {
  const sheet = book.addWorksheet(phase === 'planning' ? 'Starting review' : 'Final review');
  setUpSheet(sheet, workbookProduct);
  titleRow(sheet, phase === 'planning' ? 'Starting analytical review (ISA 315)' : 'Final analytical review (ISA 520)', 12);
  styleHeaderRow(sheet.addRow(['Line', 'Code', 'Section', 'Current', 'Prior', 'Movement', '%', 'Investigate', 'Explanation', 'Evidence']), 10);
  const notes = paper[phase].notes;
  for (const line of lines) {
    const note = notes[line.id];
    const row = sheet.addRow([
      safeText(line.kind === 'section' ? `Section: ${line.name}` : line.name),
      safeText(shortCode(line.code)),
      safeText(line.sectionName),
    ]);
    amountCell(row, 4, line.current);
    amountCell(row, 5, line.prior);
    amountCell(row, 6, line.movement);
    row.getCell(7).value = line.incomplete ? notEnteredYet : (line.percentText ?? 'n/a');
    row.getCell(8).value = line.investigate ? 'Yes' : 'No';
    row.getCell(9).value = safeText(note?.explanation ?? '');
    row.getCell(10).value = safeText(note?.evidenceRef ?? '');
    styleBodyRow(row, 10);
    if (line.investigate) {
      for (let column = 1; column <= 10; column += 1) {
        row.getCell(column).fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: investigatedFill } };
      }
    }
  }
  setWidths(sheet, reviewWidths);
  sheet.views = [{ state: 'frozen', ySplit: 2, showGridLines: false }];
  sheet.pageSetup.printTitlesRow = '1:2';
  fitRowHeights(sheet);
}

const answerText = (status: string): string => (status === 'done' ? 'Done' : status === 'not-applicable' ? 'Not applicable' : 'No answer');

function proceduresSheet(book: import('exceljs').Workbook, paper: AnalyticalReviewPaper): void {
  const sheet = book.addWorksheet('Procedures');
  setUpSheet(sheet, workbookProduct);
  titleRow(sheet, 'Procedures', 5);
  styleHeaderRow(sheet.addRow(['Phase', 'ISA', 'Procedure', 'Answer', 'Evidence or reason']), 5);
  for (const phase of ['planning', 'final'] as const) {
    for (const procedure of phaseProcedures(phase)) {
      const answer = paper[phase].procedures.find((p) => p.id === procedure.id);
      const status = answer?.status ?? 'unset';
      const detail = status === 'done' ? answer?.evidenceRef : status === 'not-applicable' ? answer?.reason : '';
      const row = sheet.addRow([
        phase === 'planning' ? 'Starting (ISA 315)' : 'Final (ISA 520)',
        procedure.isa,
        procedure.text,
        answerText(status),
        safeText(detail ?? ''),
      ]);
      styleBodyRow(row, 5);
    }
  }
  setWidths(sheet, [22, 32, 72, 18, 36]);
  fitRowHeights(sheet);
}

function conclusionSheet(book: import('exceljs').Workbook, paper: AnalyticalReviewPaper, open: number): void {
  const sheet = book.addWorksheet('Conclusion');
  setUpSheet(sheet, workbookProduct);
  titleRow(sheet, 'Conclusion', 2);
  styleHeaderRow(sheet.addRow(['Item', 'Record']), 2);
  const signed = (date: string | null) => (open > 0 || (date ?? '').trim() === '' ? 'Not signed' : date!.trim());
  const consistency = paper.final.afsConsistent === 'unset' ? notRecorded : paper.final.afsConsistent === 'consistent' ? 'Consistent' : 'Not consistent';
  const rows: [string, string][] = [
    ['Risks for the audit plan', paper.planning.planningRisks],
    ['Financial statements consistent with audit understanding', consistency],
    ['Basis', paper.final.consistencyBasis],
    ['Preparer', paper.preparerName],
    ['Preparer signed', signed(paper.preparerSignedAt)],
    ['Reviewer', paper.reviewerName],
    ['Reviewer signed', signed(paper.reviewerSignedAt)],
  ];
  for (const [item, record] of rows) styleBodyRow(sheet.addRow([item, safeText(record)]), 2);
  setWidths(sheet, [62, 72]);
  fitRowHeights(sheet);
}

/** The workbook's bytes. */
export async function buildAnalyticalReviewWorkbook(paper: AnalyticalReviewPaper, materiality: Materiality): Promise<Uint8Array> {
  const { default: ExcelJS } = await import('exceljs');
  const review = reviewPaper(paper, materiality.performance);
  const open = review.blockers.length;
  const book = new ExcelJS.Workbook();
  book.creator = 'Ledvik Tools';
  addCoverSheet(book, {
    product: workbookProduct,
    title: `${paper.reference} Analytical review`,
    sections: [
      {
        heading: 'Engagement',
        rows: [
          { label: 'Client', value: paper.client },
          { label: 'Year end', value: paper.yearEnd },
          { label: 'Overall materiality', value: money(materiality.overall) },
          { label: 'Performance materiality', value: money(materiality.performance) },
          { label: 'Clearly trivial', value: money(materiality.clearlyTrivial) },
          { label: 'Starting thresholds', value: thresholdText(paper.planning) },
          { label: 'Final thresholds', value: thresholdText(paper.final) },
          { label: 'Overall conclusion', value: overallConclusion(paper.final) },
          { label: 'Sign-off', value: signOffText(paper, open) },
          { label: 'Preparer', value: paper.preparerName },
          { label: 'Reviewer', value: paper.reviewerName },
        ],
      },
    ],
    note: 'A line is investigated only when the movement is over both thresholds. The paper does not decide whether the financial statements are consistent with the audit understanding.',
  });
  reviewSheet(book, paper, 'planning', review.lines.planning);
  reviewSheet(book, paper, 'final', review.lines.final);
  proceduresSheet(book, paper);
  conclusionSheet(book, paper, open);
  return writeFinishedWorkbook(book);
}
