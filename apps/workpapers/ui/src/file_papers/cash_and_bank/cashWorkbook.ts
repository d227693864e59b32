// The cash and bank paper's workbook, built from the paper as it stands in
// the window with the review points of that moment: the cover, then the
// lead, the reconciliation, the confirmations, the samples, cut-off, foreign
// currency, the facilities, the work programme and the conclusion. Amounts
// go in as exact rand numbers where they convert, else as their text; a
// blank amount reads "not entered yet", never zero.

import type { Workbook, Worksheet } from 'exceljs';

import { addCoverSheet, type CoverRow } from '@ledvik/ui-shared/workbook/cover';
import { writeFinishedWorkbook } from '@ledvik/ui-shared/workbook/finishing';
import { exactAmount, fitRowHeights, moneyFormat, palette, safeText, setUpSheet, styleBodyRow, styleHeaderRow } from '@ledvik/ui-shared/workbook';

import { sumAmountTexts } from '../../paper/amounts';
import { shortCode } from '../shared/accounts';
import {
  transactionProcedures,
  workProgramme,
  type CashPaper,
  type CashSampleItem,
  type TransactionArea,
  type YesNo,
} from './cashPaper';
import { isMaterialItem, itemsOf, overPerformance, wordingsDiffer, type CashReview } from './cashReview';

export const productName = 'Cash and bank';
export const markedFill = 'FFFFF4D6';
export const notEnteredYet = 'not entered yet';

/** The engagement figures the cover shows. */
export interface CashWorkbookEngagement {
  overall: string;
  performance: string;
  clearlyTrivial: string;
}

/** A cell: text (guarded), or an amount written by the amount rule. */
type SheetCell = string | null | { money: string | null };
interface SheetRow {
  cells: SheetCell[];
  marked?: boolean;
  heading?: boolean;
}

const money = (text: string | null | undefined): SheetCell => ({ money: text ?? null });
const blank = (text: string | null | undefined) => (text ?? '').trim() === '';

/** "{text} (ref {reference})", the reference alone in brackets, or the text alone. */
export function withReference(text: string, reference: string): string {
  const t = text.trim();
  const r = reference.trim();
  if (r === '') return t;
  return t === '' ? `(ref ${r})` : `${t} (ref ${r})`;
}

const yesNo = (answer: YesNo): string => (answer === 'yes' ? 'Yes' : answer === 'no' ? 'No' : 'Not recorded');
const flag = (value: boolean): string => (value ? 'Yes' : 'No');

function writeRow(sheet: Worksheet, at: number, row: SheetRow, columns: number): void {
  const r = sheet.getRow(at);
  row.cells.forEach((value, i) => {
    const cell = r.getCell(i + 1);
    if (value !== null && typeof value === 'object') {
      if (blank(value.money)) cell.value = notEnteredYet;
      else {
        const amount = exactAmount(value.money!.trim());
        cell.value = amount;
        if (typeof amount === 'number') cell.numFmt = moneyFormat;
      }
    } else cell.value = safeText(value);
  });
  if (row.heading) styleHeaderRow(r, columns);
  else styleBodyRow(r, columns);
  if (row.marked) {
    for (let c = 1; c <= columns; c += 1) r.getCell(c).fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: markedFill } };
  }
}

interface SheetPlan {
  name: string;
  title: string;
  titleCells: number;
  headings: string[];
  widths: number[];
  /** Rows before the headings (the procedure rows of the sample sheets). */
  before?: SheetRow[];
  rows: SheetRow[];
}

/** Paper size 8 is A3; the spreadsheet library's list of sizes leaves it out. */
const a3 = 8 as unknown as Worksheet['pageSetup']['paperSize'];

function addSheet(book: Workbook, plan: SheetPlan): Worksheet {
  const sheet = book.addWorksheet(plan.name);
  setUpSheet(sheet, productName);
  const columns = Math.max(plan.headings.length, plan.titleCells);
  plan.widths.forEach((width, i) => (sheet.getColumn(i + 1).width = width));
  sheet.mergeCells(1, 1, 1, plan.titleCells);
  const title = sheet.getCell(1, 1);
  title.value = safeText(plan.title);
  title.font = { name: 'Calibri', size: 14, bold: true, color: { argb: palette.white } };
  title.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: palette.navy } };
  title.alignment = { vertical: 'middle' };
  let at = 2;
  for (const row of plan.before ?? []) writeRow(sheet, at++, row, columns);
  writeRow(sheet, at++, { cells: plan.headings, heading: true }, plan.headings.length);
  for (const row of plan.rows) writeRow(sheet, at++, row, columns);
  fitRowHeights(sheet);
  sheet.getRow(1).height = 22;
  sheet.pageSetup = { ...sheet.pageSetup, paperSize: a3, orientation: 'landscape', fitToPage: true, fitToWidth: 1, fitToHeight: 0, printTitlesRow: '1:2' };
  sheet.views = [{ state: 'frozen', ySplit: 2, showGridLines: false }];
  return sheet;
}

// ---- Texts shared by the cover and the conclusion ------------------------------------

export function conclusionText(paper: CashPaper): string {
  if (paper.conclusion === 'fairly-stated') return `Fairly stated. ${paper.conclusionBasis}`.trim();
  if (paper.conclusion === 'not-fairly-stated') return `Not fairly stated. ${paper.conclusionBasis}`.trim();
  return 'Not recorded';
}

export function signOffText(paper: CashPaper, points: readonly string[]): string {
  if (points.length > 0) return 'Not signed';
  const preparer = !blank(paper.preparerSignedAt);
  if (preparer && !blank(paper.reviewerSignedAt)) return 'Preparer and reviewer signed';
  return preparer ? 'Preparer signed' : 'Not signed';
}

const signedOn = (date: string | null, points: readonly string[]): string => (points.length > 0 || blank(date) ? 'Not signed' : date!);

// ---- Sheets -----------------------------------------------------------------------------

function leadRows(paper: CashPaper, review: CashReview): SheetRow[] {
  const lead = review.lead;
  const rows: SheetRow[] = [
    {
      cells: [
        'Cash and cash equivalents',
        '',
        money(lead.sectionCurrent),
        money(lead.sectionPrior),
        money(lead.sectionMovement),
        lead.sectionPercentText ?? notEnteredYet,
        flag(lead.sectionInvestigate),
        withReference(paper.sectionExplanation, paper.sectionEvidence),
      ],
      marked: lead.sectionInvestigate,
    },
  ];
  paper.accounts.forEach((account, i) => {
    const m = review.accounts[i]!;
    rows.push({
      cells: [
        account.name,
        shortCode(account.code),
        money(account.current),
        money(account.prior),
        money(m.movement),
        m.percentText ?? (m.incomplete ? notEnteredYet : 'n/a'),
        flag(m.investigate),
        withReference(account.leadExplanation, account.leadEvidence),
      ],
      marked: m.investigate,
    });
  });
  return rows;
}

function reconRows(paper: CashPaper, review: CashReview): SheetRow[] {
  const total = (amounts: string[]): SheetCell => {
    if (amounts.length === 0) return money(null);
    const sum = sumAmountTexts(amounts.map((a) => a.trim()));
    return sum === null ? amounts.join(' + ') : money(sum);
  };
  const rows: SheetRow[] = paper.accounts.map((account, i) => {
    const m = review.accounts[i]!;
    const items = itemsOf(paper, account.id);
    return {
      cells: [
        account.name,
        money(account.current),
        money(m.statementRand),
        total(items.filter((x) => x.kind === 'deposit').map((x) => x.amount)),
        total(items.filter((x) => x.kind === 'cheque').map((x) => x.amount)),
        money(m.reconDifference),
        withReference(account.reconExplanation, account.reconEvidence),
      ],
      marked: m.reconDifference !== null && m.reconDifference !== '0',
    };
  });
  const deposits = paper.reconciling.filter((x) => x.kind === 'deposit').length;
  const cheques = paper.reconciling.filter((x) => x.kind === 'cheque').length;
  rows.push({
    cells: [
      'Reconciling rows',
      String(paper.reconciling.length),
      `Deposits ${deposits}`,
      `Cheques ${cheques}`,
      '',
      '',
      'Statement plus deposits in transit less outstanding cheques is compared with the cash book.',
    ],
  });
  for (const item of paper.reconciling) {
    const deposit = item.kind === 'deposit';
    const text = [item.reference.trim(), item.description.trim()].filter((t) => t !== '').join(': ');
    rows.push({
      cells: [deposit ? 'Deposit in transit' : 'Outstanding cheque', '', '', deposit ? money(item.amount) : '', deposit ? '' : money(item.amount), '', text],
    });
  }
  return rows;
}

function confirmationRows(paper: CashPaper): SheetRow[] {
  return paper.accounts.map((account) => {
    if (account.kind === 'cash') {
      const count = paper.cashCounts.find((c) => c.accountId === account.id);
      return {
        cells: [account.name, 'Cash count', count?.countDate ?? '', '', money(count?.amount), 'n/a', 'n/a', count?.evidence ?? '', count?.differenceExplanation ?? ''],
      };
    }
    const c = paper.confirmations.find((x) => x.accountId === account.id);
    return {
      cells: [
        account.name,
        c?.bankName ?? '',
        c?.sentDate ?? '',
        c?.receivedDate ?? '',
        money(c?.confirmedBalance),
        yesNo(c?.facilitiesConfirmed ?? 'unset'),
        yesNo(c?.securitiesConfirmed ?? 'unset'),
        c?.evidence ?? '',
        c?.differenceExplanation ?? '',
      ],
      marked: c === undefined,
    };
  });
}

const procedureRows = (areas: TransactionArea[]): SheetRow[] =>
  transactionProcedures.filter((p) => areas.includes(p.area)).map((p) => ({ cells: [`Procedure ${p.number}`, p.wording] }));

function tickedText(area: TransactionArea, ticks: readonly string[]): string {
  const numbers = transactionProcedures.filter((p) => p.area === area && ticks.includes(p.id)).map((p) => p.number);
  return numbers.length === 0 ? 'Not ticked' : numbers.join(', ');
}

/** "{label}: {body}" of the note the item refers to; the reference alone when no such note exists. */
export function noteText(paper: CashPaper, noteRef: string): string {
  if (blank(noteRef)) return '';
  const note = paper.notes.find((n) => n.label === noteRef);
  return note ? `${note.label}: ${note.body}` : noteRef;
}

const differenceCell = (difference: string): SheetCell => (blank(difference) || difference.trim() === '0' ? '' : money(difference));

function sampleRows(paper: CashPaper, performance: string): SheetRow[] {
  const rows: SheetRow[] = [];
  if (paper.population.length === 0) {
    rows.push({ cells: ['Population', blank(paper.populationEvidence) ? 'The population has not been read from the ledger.' : paper.populationEvidence] });
  } else {
    const source = blank(paper.populationEvidence) ? '' : `Cash book: ${paper.populationEvidence}`;
    for (const line of paper.population) {
      rows.push({
        cells: ['Population', line.date, line.reference, line.description, money(line.amount), line.kind === 'receipt' ? 'Receipt' : 'Payment', '', '', source],
      });
    }
  }
  const item = (x: CashSampleItem, monetaryUnit: boolean): SheetRow => {
    const area: TransactionArea = x.kind === 'receipt' ? 'receipts' : 'payments';
    const word = x.kind === 'receipt' ? 'receipt' : 'payment';
    const labelled = !blank(x.selectionMethod) && x.selectionMethod === 'material';
    const material = !monetaryUnit && isMaterialItem(x, performance);
    const selected = monetaryUnit
      ? 'Monetary unit sample'
      : labelled
        ? 'Material item'
        : overPerformance(x.amount, performance)
          ? 'Over performance materiality'
          : 'Below performance materiality';
    return {
      cells: [
        monetaryUnit ? `Monetary unit ${word}` : word === 'receipt' ? 'Receipt' : 'Payment',
        x.date,
        x.reference,
        x.description,
        money(x.amount),
        selected,
        tickedText(area, x.ticks),
        differenceCell(x.difference),
        noteText(paper, x.noteRef),
      ],
      marked: material,
    };
  };
  for (const x of [...paper.receipts, ...paper.payments]) rows.push(item(x, false));
  for (const x of [...paper.musReceipts, ...paper.musPayments]) rows.push(item(x, true));
  return rows;
}

function cutoffRows(paper: CashPaper): SheetRow[] {
  const answer = paper.cutoffMode === 'none' ? 'None identified' : paper.cutoffMode === 'items' ? 'Items selected' : 'Not recorded';
  const rows: SheetRow[] = [{ cells: ['Answer', answer, '', paper.cutoffReason, '', '', '', paper.cutoffEvidence] }];
  for (const x of paper.cutoff) {
    rows.push({
      cells: [
        x.side === 'before' ? 'Before year end' : 'After year end',
        x.date,
        x.reference,
        x.description,
        money(x.amount),
        tickedText('cutoff', x.ticks),
        differenceCell(x.difference),
        noteText(paper, x.noteRef),
      ],
    });
  }
  return rows;
}

function fxRows(paper: CashPaper, review: CashReview): SheetRow[] {
  const rows: SheetRow[] = [];
  paper.accounts.forEach((account, i) => {
    if (account.kind !== 'fx') return;
    const m = review.accounts[i]!;
    rows.push({
      cells: [
        account.name,
        account.foreignAmount ?? '',
        account.rateUsed ?? '',
        account.narrativeRate ?? '',
        money(m.translated),
        money(account.current),
        flag(m.ratesDiffer),
        withReference(account.fxExplanation, account.fxEvidence),
      ],
      marked: m.ratesDiffer,
    });
  });
  return rows;
}

function facilityRows(paper: CashPaper): SheetRow[] {
  const answer = paper.facilitiesMode === 'none' ? 'None' : paper.facilitiesMode === 'recorded' ? 'Recorded' : 'Not recorded';
  const rows: SheetRow[] = [{ cells: ['Answer', answer, paper.facilitiesEvidence] }];
  for (const f of paper.facilities) {
    const securityDiffers = wordingsDiffer(f.securityPledged, f.afsSecurity);
    const covenantsDiffer = wordingsDiffer(f.covenants, f.afsCovenants);
    rows.push(
      { cells: ['Facility', f.facility] },
      { cells: ['Limit', f.limit] },
      { cells: ['Rate', f.rate] },
      { cells: ['Utilised', f.utilised] },
      { cells: ['Security pledged', f.securityPledged, f.afsSecurity, securityDiffers ? 'Differs' : 'Same wording'], marked: securityDiffers },
      { cells: ['Covenants', f.covenants, f.afsCovenants, covenantsDiffer ? 'Differs' : 'Same wording'], marked: covenantsDiffer },
      { cells: ['Compliant', yesNo(f.compliant), f.complianceEvidence, f.differenceExplanation] },
    );
  }
  return rows;
}

function procedureAnswerRows(paper: CashPaper): SheetRow[] {
  return workProgramme.map((p) => {
    const answer = paper.procedures.find((a) => a.id === p.id);
    const status = answer?.status ?? 'unset';
    const shown = status === 'done' ? 'Done' : status === 'not-applicable' ? 'Not applicable' : 'No answer';
    const detail = status === 'not-applicable' ? (answer?.reason ?? '') : (answer?.evidenceRef ?? '');
    return { cells: [p.isa, p.text, shown, detail] };
  });
}

function coverRows(paper: CashPaper, engagement: CashWorkbookEngagement, points: readonly string[]): CoverRow[] {
  const { percentMovement, percentOfPerformance } = paper.thresholds;
  return [
    { label: 'Client', value: paper.client },
    { label: 'Year end', value: paper.yearEnd },
    { label: 'Overall materiality', value: { amount: engagement.overall, currency: 'ZAR' } },
    { label: 'Performance materiality', value: { amount: engagement.performance, currency: 'ZAR' } },
    { label: 'Clearly trivial', value: { amount: engagement.clearlyTrivial, currency: 'ZAR' } },
    {
      label: 'Investigate when',
      value: `more than ${percentMovement}% of last year and more than ${percentOfPerformance}% of performance materiality`,
    },
    { label: 'Conclusion', value: conclusionText(paper) },
    { label: 'Sign-off', value: signOffText(paper, points) },
    { label: 'Preparer', value: paper.preparerName },
    { label: 'Reviewer', value: paper.reviewerName },
  ];
}

export const coverNote =
  'A bank confirmation is required for every bank account. A rate in the evidence that differs from the rate used in the calculation blocks sign-off until the clerk resolves it. The paper does not decide whether cash is fairly stated.';

/** The workbook of the paper with the review of this moment, as xlsx bytes. */
export async function buildCashWorkbook(paper: CashPaper, review: CashReview, engagement: CashWorkbookEngagement): Promise<Uint8Array> {
  const { default: ExcelJS } = await import('exceljs');
  const book: Workbook = new ExcelJS.Workbook();
  book.creator = 'Ledvik Tools';
  const points = review.blockers;
  addCoverSheet(book, {
    product: productName,
    title: `${paper.reference} Cash and bank`,
    sections: [{ heading: 'Engagement', rows: coverRows(paper, engagement, points) }],
    note: coverNote,
  });
  addSheet(book, {
    name: 'Lead',
    title: 'Cash and cash equivalents lead (ISA 520.6, ISA 320.11)',
    titleCells: 8,
    headings: ['Account', 'Code', 'Current', 'Prior', 'Movement', '%', 'Investigate', 'Explanation'],
    widths: [32, 30, 22, 22, 24, 12, 14, 48],
    rows: leadRows(paper, review),
  });
  addSheet(book, {
    name: 'Reconciliation',
    title: 'Bank reconciliation (ISA 330.30)',
    titleCells: 7,
    headings: ['Account', 'Trial balance', 'Statement in rand', 'Deposits in transit', 'Outstanding cheques', 'Difference', 'Explanation'],
    widths: [28, 22, 22, 22, 22, 22, 56],
    rows: reconRows(paper, review),
  });
  addSheet(book, {
    name: 'Confirmations',
    title: 'Bank confirmations and cash counts (ISA 505.7)',
    titleCells: 10,
    headings: ['Account', 'Bank or count', 'Sent', 'Received', 'Confirmed or counted', 'Facilities', 'Securities', 'Evidence', 'Difference explanation'],
    widths: [24, 28, 14, 14, 22, 14, 14, 28, 36],
    rows: confirmationRows(paper),
  });
  addSheet(book, {
    name: 'Samples',
    title: 'Receipts and payments (ISA 330.30, ISA 500.9)',
    titleCells: 9,
    headings: ['Kind', 'Date', 'Reference', 'Description', 'Amount', 'Selected as', 'Procedures ticked', 'Difference', 'Note'],
    widths: [24, 14, 16, 42, 22, 28, 18, 16, 40],
    before: procedureRows(['receipts', 'payments']),
    rows: sampleRows(paper, engagement.performance),
  });
  addSheet(book, {
    name: 'Cut-off',
    title: 'Cut-off (ISA 330.30)',
    titleCells: 8,
    headings: ['Side', 'Date', 'Reference', 'Description', 'Amount', 'Procedures ticked', 'Difference', 'Note'],
    widths: [18, 14, 16, 42, 22, 18, 16, 40],
    before: procedureRows(['cutoff']),
    rows: cutoffRows(paper),
  });
  addSheet(book, {
    name: 'Foreign currency',
    title: 'Foreign currency (ISA 330.30, IAS 21.23)',
    titleCells: 8,
    headings: ['Account', 'Foreign amount', 'Rate used', 'Rate in the evidence', 'Translated', 'Trial balance', 'Rates differ', 'Explanation'],
    widths: [18, 16, 14, 22, 20, 20, 16, 48],
    rows: fxRows(paper, review),
  });
  addSheet(book, {
    name: 'Facilities',
    title: 'Facilities and securities (ISA 330.30, IFRS 7.14)',
    titleCells: 4,
    headings: ['Field', 'Facility letter', 'Financial statements', 'Difference'],
    widths: [22, 72, 72, 36],
    rows: facilityRows(paper),
  });
  addSheet(book, {
    name: 'Procedures',
    title: 'Work programme',
    titleCells: 5,
    headings: ['Reference', 'Procedure', 'Answer', 'Evidence or reason'],
    widths: [28, 78, 18, 36],
    rows: procedureAnswerRows(paper),
  });
  addSheet(book, {
    name: 'Conclusion',
    title: 'Conclusion',
    titleCells: 2,
    headings: ['Item', 'Record'],
    widths: [48, 78],
    rows: [
      { cells: ['Cash and cash equivalents fairly stated', conclusionText(paper)] },
      { cells: ['Basis', paper.conclusionBasis] },
      { cells: ['Preparer', paper.preparerName] },
      { cells: ['Preparer signed', signedOn(paper.preparerSignedAt, points)] },
      { cells: ['Reviewer', paper.reviewerName] },
      { cells: ['Reviewer signed', signedOn(paper.reviewerSignedAt, points)] },
    ],
  });
  return writeFinishedWorkbook(book);
}
