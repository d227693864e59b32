// The capital and reserves workbook: the cover, the equity lead, the
// movements, the shareholders, the Companies Act checks, the work programme
// and the conclusion, built from the paper and its review in the workpapers'
// workbook look. The equity evidence stays in the saved paper. A signature
// counts only while the paper has no review point.

import type { PaperSize, Row, Workbook, Worksheet } from 'exceljs';
import { randAmountText } from '@ledvik/ui-shared/decimal';
import { exactAmount, fitRowHeights, moneyFormat, palette, safeText, setUpSheet, styleBodyRow, styleHeaderRow } from '@ledvik/ui-shared/workbook';
import { addCoverSheet } from '@ledvik/ui-shared/workbook/cover';
import { writeFinishedWorkbook } from '@ledvik/ui-shared/workbook/finishing';
import { capitalProgramme, type CapitalPaper, type NoneRecorded, type YesNo } from './document';
import type { CapitalReview } from './review';

export const notEnteredYet = 'not entered yet';
export const attentionFill = 'FFFFF4D6';
const footer = 'Capital and reserves';
// A3 has no member in exceljs's list of paper sizes; 8 is its code in the file format.
const a3 = 8 as PaperSize;

/** The engagement's materiality, as the open command gives it. */
export interface CapitalMateriality {
  overall: string;
  performance: string;
  clearlyTrivial: string;
}

type Value = string | number | null;

/** An amount as a number when it converts exactly, "not entered yet" when blank or unknown, else its text as typed. */
export function amountValue(text: string | null | undefined): Value {
  if (text === null || text === undefined || text.trim() === '') return notEnteredYet;
  return exactAmount(text.trim());
}

export const cannotBeRead = 'cannot be read';

/** A worked figure as `amountValue` gives it, or "cannot be read" when it is absent because an entry it is worked from does not read. */
function figureValue(figure: string | null, unread: boolean): Value {
  return figure === null && unread ? cannotBeRead : amountValue(figure);
}

/** A share count as a whole number while a double holds it exactly, else its text; "not entered yet" when blank or unknown. */
function countValue(text: string | null | undefined): Value {
  const t = (text ?? '').trim();
  if (t === '') return notEnteredYet;
  if (/^\d{1,15}$/.test(t)) return Number(t);
  return safeText(t);
}

const answerWord = (answer: NoneRecorded): string => (answer === 'none' ? 'None' : answer === 'recorded' ? 'Recorded' : 'Not recorded');
const yesNoWord = (answer: YesNo): string => (answer === 'yes' ? 'Yes' : answer === 'no' ? 'No' : 'Not recorded');

interface SheetSpec {
  name: string;
  title: string;
  headings: string[];
  widths: number[];
  /** Columns (from 1) that hold amounts. */
  amountColumns?: number[];
}

function addSheet(book: Workbook, spec: SheetSpec): Worksheet {
  const sheet = book.addWorksheet(spec.name);
  setUpSheet(sheet, footer);
  sheet.pageSetup = { ...sheet.pageSetup, paperSize: a3, printTitlesRow: '1:2' };
  sheet.views = [{ state: 'frozen', ySplit: 2, showGridLines: false }];
  spec.widths.forEach((width, index) => (sheet.getColumn(index + 1).width = width));
  const count = spec.headings.length;
  const title = sheet.getRow(1);
  title.getCell(1).value = safeText(spec.title);
  for (let column = 1; column <= count; column += 1) {
    const cell = title.getCell(column);
    cell.font = { name: 'Calibri', size: 14, bold: true, color: { argb: palette.white } };
    cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: palette.navy } };
    cell.alignment = { vertical: 'middle' };
  }
  title.height = 22;
  sheet.mergeCells(1, 1, 1, count);
  styleHeaderRow(sheet.getRow(2), count);
  spec.headings.forEach((heading, index) => (sheet.getRow(2).getCell(index + 1).value = heading));
  return sheet;
}

/** A body row: texts pass the formula guard, amount columns take the money format when numeric. */
function addBodyRow(sheet: Worksheet, spec: SheetSpec, values: Value[], highlighted = false): Row {
  const row = sheet.addRow(values.map((v) => (typeof v === 'string' ? safeText(v) : v)));
  styleBodyRow(row, spec.headings.length);
  for (const column of spec.amountColumns ?? []) {
    const cell = row.getCell(column);
    if (typeof cell.value === 'number') cell.numFmt = moneyFormat;
  }
  if (highlighted) {
    for (let column = 1; column <= spec.headings.length; column += 1) {
      row.getCell(column).fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: attentionFill } };
    }
  }
  return row;
}

/** "Preparer and reviewer signed", "Preparer signed" or "Not signed"; a signature counts only without review points. */
export function signOffWords(paper: CapitalPaper, review: CapitalReview): string {
  if (review.points.length > 0 || (paper.preparerSignedAt ?? '') === '') return 'Not signed';
  return (paper.reviewerSignedAt ?? '') !== '' ? 'Preparer and reviewer signed' : 'Preparer signed';
}

function conclusionWords(paper: CapitalPaper): string {
  if (paper.conclusion === 'fairly-stated') return `Fairly stated. ${paper.conclusionBasis}`.trim();
  if (paper.conclusion === 'not-fairly-stated') return `Not fairly stated. ${paper.conclusionBasis}`.trim();
  return 'Not recorded';
}

function signedWords(date: string | null, review: CapitalReview): string {
  const d = (date ?? '').trim();
  return d === '' || review.points.length > 0 ? 'Not signed' : d;
}

function addLead(book: Workbook, paper: CapitalPaper, review: CapitalReview): void {
  const spec: SheetSpec = {
    name: 'Lead',
    title: 'Equity lead (ISA 330.30, ISA 320.11)',
    headings: ['Component', 'Current', 'Prior', 'Movement', '%', 'Investigate', 'Explanation', 'Evidence'],
    widths: [42, 22, 22, 22, 12, 24, 36, 28],
    amountColumns: [2, 3, 4],
  };
  const sheet = addSheet(book, spec);
  const typed: Record<string, [string, string]> = {
    'share-capital': [paper.shareCapitalCurrent, paper.shareCapitalPrior],
    'share-premium': [paper.sharePremiumCurrent, paper.sharePremiumPrior],
    'other-reserves': [paper.otherReservesCurrent, paper.otherReservesPrior],
    'retained-income': [paper.retainedClosing, paper.retainedPrior],
  };
  for (const line of review.lead) {
    const entered = typed[line.id];
    const [current, prior] = entered
      ? entered.map(amountValue)
      : [figureValue(line.current, line.unread.current), figureValue(line.prior, line.unread.prior)];
    const note = paper.notes[line.id];
    addBodyRow(
      sheet,
      spec,
      [line.name, current, prior, figureValue(line.movement, line.unread.current || line.unread.prior), line.percent, line.investigate ? 'Yes' : 'No', note?.explanation ?? '', note?.evidence ?? ''],
      line.investigate,
    );
  }
  const f = review.figures;
  addBodyRow(
    sheet,
    spec,
    [
      'Share capital from issued shares times par',
      figureValue(f.shareCapitalFromPar, f.unread.shareCapitalFromPar),
      null,
      figureValue(f.shareCapitalDifference, f.unread.shareCapitalDifference),
      null,
      f.issuedOverAuthorised ? 'Issued exceeds authorised' : 'Issued within authorised',
      paper.parValue,
      `${paper.issuedShares.trim()} issued of ${paper.authorisedShares.trim()} authorised`,
    ],
    f.shareCapitalDifference !== '0' || f.issuedOverAuthorised,
  );
  fitRowHeights(sheet);
}

function addMovements(book: Workbook, paper: CapitalPaper, review: CapitalReview): void {
  const spec: SheetSpec = {
    name: 'Movements',
    title: 'Movements (ISA 330.30, Companies Act 2008 s38 to s40, s46, s48)',
    headings: ['Item', 'Amount', 'Note'],
    widths: [48, 22, 36],
    amountColumns: [2],
  };
  const sheet = addSheet(book, spec);
  const f = review.figures;
  const row = (item: string, amount: Value, note: string = '', highlighted = false) => addBodyRow(sheet, spec, [item, amount, note], highlighted);
  row('Shares issued', amountValue(paper.issues), paper.issuesCheck);
  row('Buybacks', amountValue(paper.buybacks), paper.buybackCheck);
  const shareCapital = review.lead.find((l) => l.id === 'share-capital')!.unread;
  const movementUnread = f.unread.issueMovement || shareCapital.current || shareCapital.prior;
  const agreement = f.shareCapitalMovementAgrees === null ? (movementUnread ? cannotBeRead : notEnteredYet) : f.shareCapitalMovementAgrees ? 'Agrees' : 'Does not agree';
  row('Share capital movement agrees', null, agreement);
  row('Retained income opening', amountValue(paper.retainedOpening));
  row('Profit for the year', amountValue(paper.profit));
  row('Dividends', amountValue(paper.dividends), paper.distribution);
  for (const realised of f.realisedDirect) {
    row(`Realised from ${realised.name.trim() === '' ? 'a reserve' : realised.name.trim()} to retained earnings`, amountValue(realised.amount), realised.evidence);
  }
  row('Opening plus profit and reserves realised, less dividends', figureValue(f.expectedRetained, f.unread.expectedRetained));
  row('Retained income closing', amountValue(paper.retainedClosing));
  row('Difference', figureValue(f.retainedDifference, f.unread.retainedDifference), '', f.retainedDifference !== '0');
  fitRowHeights(sheet);
}

function addShareholders(book: Workbook, paper: CapitalPaper, review: CapitalReview): void {
  const spec: SheetSpec = {
    name: 'Shareholders',
    title: 'Shareholders (Companies Act 2008 s50, ISA 330.30)',
    headings: ['Holder', 'Shares', '%', 'Director', 'Evidence'],
    widths: [32, 18, 12, 28, 36],
  };
  const sheet = addSheet(book, spec);
  const f = review.figures;
  const countCell = (r: Row) => {
    if (typeof r.getCell(2).value === 'number') r.getCell(2).numFmt = '#,##0';
    if (typeof r.getCell(4).value === 'number') r.getCell(4).numFmt = '#,##0';
  };
  paper.shareholders.forEach((holder, index) => {
    const r = addBodyRow(sheet, spec, [holder.name, countValue(holder.shares), f.holders[index]?.percent ?? 'n/a', yesNoWord(holder.director), holder.evidence]);
    countCell(r);
  });
  const total = addBodyRow(
    sheet,
    spec,
    [
      'Total held',
      f.totalHeld === null && f.unread.totalHeld ? cannotBeRead : countValue(f.totalHeld),
      'Difference from issued',
      f.heldDifference === null && f.unread.heldDifference ? cannotBeRead : countValue(f.heldDifference),
      null,
    ],
    f.heldDifference !== '0',
  );
  countCell(total);
  fitRowHeights(sheet);
}

function addCompaniesAct(book: Workbook, paper: CapitalPaper): void {
  const spec: SheetSpec = {
    name: 'Companies Act',
    title: 'Companies Act checks (s4, s36, s38 to s40, s46, s48, s50, s65, s69, s73, s75)',
    headings: ['Check', 'Answer', 'Evidence or difference'],
    widths: [48, 24, 64],
  };
  const sheet = addSheet(book, spec);
  const row = (check: string, answer: Value, evidence: string) => addBodyRow(sheet, spec, [check, answer, evidence]);
  const difference = (text: string) => (text.trim() === '' ? 'None recorded' : text);
  row('Authorised shares on the lead', countValue(paper.authorisedShares), '');
  row('Authorised shares in the MOI', countValue(paper.moiAuthorised), paper.moiEvidence);
  row('MOI difference', null, difference(paper.moiDifference));
  row('Issued shares on the lead', countValue(paper.issuedShares), '');
  row('Issued shares on the register', countValue(paper.registerIssued), paper.registerEvidence);
  row('Register difference', null, difference(paper.registerDifference));
  row('Shares issued', answerWord(paper.issuesCheck), paper.issuesEvidence);
  row('Buyback', answerWord(paper.buybackCheck), paper.buybackEvidence);
  row('Distribution', answerWord(paper.distribution), paper.solvencyEvidence);
  row('Resolutions', answerWord(paper.resolutions), [paper.resolutionFinding, paper.resolutionEvidence].filter((t) => t.trim() !== '').join('; '));
  row('Solvency and liquidity', yesNoWord(paper.solvency), paper.solvencyBasis);
  row('Director ineligible', yesNoWord(paper.directorsEligible), paper.directorsEvidence);
  row('Personal financial interests declared', yesNoWord(paper.interestsDeclared), paper.interestsEvidence);
  sheet.eachRow((r, n) => {
    if (n > 2 && typeof r.getCell(2).value === 'number') r.getCell(2).numFmt = '#,##0';
  });
  fitRowHeights(sheet);
}

function addProcedures(book: Workbook, paper: CapitalPaper): void {
  const spec: SheetSpec = {
    name: 'Procedures',
    title: 'Work programme (ref 805.10)',
    headings: ['ISA', 'Procedure', 'Answer', 'Evidence or reason'],
    widths: [42, 78, 18, 36],
  };
  const sheet = addSheet(book, spec);
  for (const entry of capitalProgramme) {
    const answer = paper.procedures.find((p) => p.id === entry.id);
    const status = answer?.status ?? 'unset';
    const word = status === 'done' ? 'Done' : status === 'not-applicable' ? 'Not applicable' : 'Not recorded';
    addBodyRow(sheet, spec, [entry.reference, entry.procedure, word, status === 'not-applicable' ? (answer?.reason ?? '') : (answer?.evidenceRef ?? '')]);
  }
  fitRowHeights(sheet);
}

function addConclusion(book: Workbook, paper: CapitalPaper, review: CapitalReview): void {
  const spec: SheetSpec = { name: 'Conclusion', title: 'Conclusion', headings: ['Item', 'Record'], widths: [48, 78] };
  const sheet = addSheet(book, spec);
  const fairly = paper.conclusion === 'fairly-stated' ? 'Fairly stated' : paper.conclusion === 'not-fairly-stated' ? 'Not fairly stated' : 'Not recorded';
  const rows: [string, string][] = [
    ['Capital and reserves fairly stated', fairly],
    ['Basis', paper.conclusionBasis],
    ['Preparer', paper.preparerName],
    ['Preparer signed', signedWords(paper.preparerSignedAt, review)],
    ['Reviewer', paper.reviewerName],
    ['Reviewer signed', signedWords(paper.reviewerSignedAt, review)],
  ];
  for (const [item, record] of rows) addBodyRow(sheet, spec, [item, record]);
  fitRowHeights(sheet);
}

/** The seven-sheet workbook of the paper with its current review. */
export async function capitalWorkbook(paper: CapitalPaper, review: CapitalReview, materiality: CapitalMateriality): Promise<Uint8Array> {
  const { default: ExcelJS } = await import('exceljs');
  const book = new ExcelJS.Workbook();
  book.creator = 'Ledvik Tools';
  const t = paper.thresholds;
  addCoverSheet(book, {
    product: 'Capital and reserves',
    title: `${paper.reference} Capital and reserves`,
    sections: [
      {
        heading: 'Engagement',
        rows: [
          { label: 'Client', value: paper.client },
          { label: 'Year end', value: paper.yearEnd },
          { label: 'Overall materiality', value: randAmountText(materiality.overall) },
          { label: 'Performance materiality', value: randAmountText(materiality.performance) },
          { label: 'Clearly trivial', value: randAmountText(materiality.clearlyTrivial) },
          {
            label: 'Investigate when',
            value: `more than ${t.percentMovement}% of last year and more than ${t.percentOfPerformance}% of performance materiality`,
          },
          { label: 'Conclusion', value: conclusionWords(paper) },
          { label: 'Sign-off', value: signOffWords(paper, review) },
          { label: 'Preparer', value: paper.preparerName },
          { label: 'Reviewer', value: paper.reviewerName },
        ],
      },
    ],
    note: 'Share capital is issued shares times the par value. Retained income is opening plus profit less dividends. A one-cent difference stays open until it is explained. The paper does not perform the solvency and liquidity test and does not decide whether capital and reserves are fairly stated.',
  });
  addLead(book, paper, review);
  addMovements(book, paper, review);
  addShareholders(book, paper, review);
  addCompaniesAct(book, paper);
  addProcedures(book, paper);
  addConclusion(book, paper, review);
  return writeFinishedWorkbook(book);
}
