// The borrowings paper's workbook: the shared cover and ten sheets, each
// with its banner, headings, body rows in the shared look, attention rows
// tinted, frozen and printed titles, landscape A3 one page wide.

import type { PageSetup, Workbook, Worksheet } from 'exceljs';
import { addCoverSheet } from '@ledvik/ui-shared/workbook/cover';
import { writeFinishedWorkbook } from '@ledvik/ui-shared/workbook/finishing';
import { exactAmount, fitRowHeights, moneyFormat, palette, safeText, setUpSheet, styleBodyRow, styleHeaderRow } from '@ledvik/ui-shared/workbook';
import { codeAndName, computeRegister } from './computations';
import { answerLabels, completenessSources, confirmationStateText, frameworkWording, procedures, representationFacts, type Answer, type BorrowingsPaper } from './paper';
import type { BorrowingsReview } from './review';

export const workbookName = (client: string): string => `${client} borrowings and loans.xlsx`;
export const attentionFill = 'FFFFF4D6';
const footer = 'Borrowings and loans';
// The spreadsheet's paper-size code for A3, which the library's list of sizes leaves out.
const a3 = 8 as unknown as PageSetup['paperSize'];
export const coverNote =
  'Interest is agreed to lender documents first. Recalculation is optional. Confirmations are a manual auditor-controlled log. The paper does not send requests, calculate covenant ratios, or decide whether borrowings are fairly stated.';

export interface WorkbookEngagement {
  clientName: string;
  yearEnd: string;
  overall: string;
  performance: string;
  clearlyTrivial: string;
}

type Value = string | number | null;
/** A cell: text through the guard, or an amount in rand ("not entered yet" when blank). */
type Cell = string | null | { amount: string | null };

interface SheetRow {
  cells: Cell[];
  attention?: boolean;
}

interface SheetPlan {
  name: string;
  banner: string;
  bannerCells: number;
  columns: [string, number][];
  rows: SheetRow[];
}

const amount = (text: string | null | undefined): Cell => ({ amount: text ?? null });
const answer = (value: Answer | string): string => answerLabels[value as Answer] ?? 'Not recorded';

function valueOf(cell: Cell): Value {
  if (cell !== null && typeof cell === 'object') {
    const text = (cell.amount ?? '').trim();
    return text === '' ? 'not entered yet' : exactAmount(text);
  }
  return safeText(cell);
}

function addPlannedSheet(book: Workbook, plan: SheetPlan): Worksheet {
  const sheet = book.addWorksheet(plan.name);
  setUpSheet(sheet, footer);
  sheet.pageSetup = { ...sheet.pageSetup, paperSize: a3, printTitlesRow: '1:2' };
  sheet.views = [{ state: 'frozen', ySplit: 2, showGridLines: false }];
  sheet.columns = plan.columns.map(([, width]) => ({ width }));
  const banner = sheet.addRow([safeText(plan.banner)]);
  banner.height = 22;
  for (let column = 1; column <= plan.bannerCells; column += 1) {
    const cell = banner.getCell(column);
    cell.font = { name: 'Calibri', size: 14, bold: true, color: { argb: palette.white } };
    cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: palette.navy } };
  }
  styleHeaderRow(sheet.addRow(plan.columns.map(([heading]) => heading)), plan.columns.length);
  for (const entry of plan.rows) {
    const row = sheet.addRow(entry.cells.map(valueOf));
    styleBodyRow(row, plan.columns.length);
    entry.cells.forEach((cell, index) => {
      if (cell !== null && typeof cell === 'object' && typeof row.getCell(index + 1).value === 'number') row.getCell(index + 1).numFmt = moneyFormat;
    });
    if (entry.attention) {
      for (let column = 1; column <= plan.columns.length; column += 1) {
        row.getCell(column).fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: attentionFill } };
      }
    }
  }
  fitRowHeights(sheet);
  return sheet;
}

const nonZero = (text: string | null): boolean => text !== null && !/^-?0+(\.0+)?$/.test(text.trim());

/** "Fairly stated. {basis}", "Not fairly stated. {basis}", else "Not recorded". */
export function conclusionText(paper: BorrowingsPaper): string {
  if (paper.conclusion === 'fairly-stated') return `Fairly stated. ${paper.conclusionBasis}`.trim();
  if (paper.conclusion === 'not-fairly-stated') return `Not fairly stated. ${paper.conclusionBasis}`.trim();
  return 'Not recorded';
}

function signOffText(paper: BorrowingsPaper, review: BorrowingsReview): string {
  if (review.blockers.length > 0 || (paper.preparerSignedAt ?? '') === '') return 'Not signed';
  return (paper.reviewerSignedAt ?? '') !== '' ? 'Preparer and reviewer signed' : 'Preparer signed';
}

function plans(paper: BorrowingsPaper, review: BorrowingsReview): SheetPlan[] {
  const register = computeRegister(paper);
  const loanLabel = (loanId: string | null) => {
    const loan = paper.loans.find((l) => l.id === loanId);
    const account = loan ? paper.accounts.find((a) => a.id === loan.accountId) : undefined;
    return account ? codeAndName(account) : (loan?.name ?? '');
  };
  const clean = review.blockers.length === 0;
  const statusWords: Record<string, string> = { done: 'Done', 'not-applicable': 'Not applicable' };
  return [
    {
      name: 'Register',
      banner: 'Loan register to trial balance (ISA 500.6). A reconciled trial balance is not proof unrecorded loans are absent.',
      bannerCells: 10,
      columns: [['Account', 32], ['Code', 14], ['TB signed', 18], ['Amount owed', 18], ['Asserted', 18], ['Agreed', 18], ['TB vs asserted', 18], ['Expected closing', 18], ['Roll-forward difference', 22], ['Debit balance', 48]],
      rows: [
        ...register.lines.map((line) => ({
          cells: [
            line.account.name, line.account.code, amount(line.tbSigned), amount(line.tbOwed), amount(line.asserted), amount(line.agreed),
            amount(line.tbVersusAsserted), amount(line.expectedClosing), amount(line.rollforwardVersusClosing), line.debitBalance ? 'Yes' : 'No',
          ],
          attention: nonZero(line.tbVersusAsserted),
        })),
        {
          cells: [
            'Register total', '', amount(register.tbSignedTotal), amount(register.tbOwedTotal), amount(register.registerAssertedTotal),
            amount(register.registerAgreedTotal), amount(register.unreconciledTb), null, null, register.unreconciledNote,
          ],
          attention: nonZero(register.unreconciledTb),
        },
      ],
    },
    {
      name: 'Register trail',
      banner: 'Register change trail. Regenerating after review is not a silent overwrite.',
      bannerCells: 5,
      columns: [['When', 16], ['By', 18], ['Action', 12], ['Reason', 48], ['Summary', 48]],
      rows: paper.registerRevisions.map((r) => ({ cells: [r.at, r.by, r.action, r.reason, r.summary] })),
    },
    {
      name: 'Completeness',
      banner: 'Completeness evidence. A reconciled trial balance is not this work.',
      bannerCells: 8,
      columns: [['Source', 28], ['Inspected', 14], ['Evidence', 28], ['Result', 36], ['Conclusion', 36], ['Preparer', 16], ['Date', 14], ['Reviewer', 16]],
      rows: completenessSources.map(([key, label]) => {
        const s = paper.completeness[key];
        return {
          cells: [label, answer(s.inspected), s.evidence, s.result, s.conclusion, s.preparerName, s.preparerDate, s.reviewerName],
          attention: s.inspected === 'unset',
        };
      }),
    },
    {
      name: 'Confirmations',
      banner: 'Auditor-controlled confirmation log. Balance evidence, and sometimes terms if offered. Not interest expense. The paper does not send requests.',
      bannerCells: 12,
      columns: [['Loan', 28], ['Confirming party', 28], ['Address', 28], ['Sent by', 16], ['Sent date', 14], ['Auditor return address', 28], ['Direct receipt', 16], ['Client mail', 28], ['Confirmed balance', 18], ['State', 16], ['Alternative procedures', 36], ['Unresolved', 24]],
      rows: paper.loans.map((loan) => {
        const c = loan.confirmation;
        return {
          cells: [
            loan.name, c.confirmingParty, c.address, c.sentBy, c.sentDate, c.auditorReturnAddress, answer(c.receivedDirect),
            c.receivedViaClient ? 'Yes — not reliable direct external evidence' : 'No', amount(c.confirmedBalance), confirmationStateText(c.state), c.alternativeProcedures,
            c.unresolvedDifference,
          ],
          attention: c.receivedViaClient || c.state === 'non-response' || c.state === 'unresolved',
        };
      }),
    },
    {
      name: 'Covenants',
      banner: 'Covenant facts. The paper does not calculate the ratio or decide going concern.',
      bannerCells: 10,
      columns: [['Loan', 28], ['Name or ratio', 22], ['Measurement date', 16], ['Required', 16], ['Actual', 16], ['Breach', 12], ['Waiver inspected', 16], ['Waiver evidence', 24], ['Going-concern cross-ref', 24], ['Misstatement cross-ref', 24]],
      rows: paper.loans.flatMap((loan) =>
        loan.covenants.map((c) => ({
          cells: [loan.name, c.name, c.measurementDate, c.required, c.actual, answer(c.breach), answer(c.waiverInspected), c.waiverEvidence, c.goingConcernCrossRef, c.misstatementCrossRef],
          attention: c.breach === 'yes' || c.breach === 'unknown',
        })),
      ),
    },
    {
      name: 'Security',
      banner: 'Security register to bonded assets, notarial cover or suretyships and the disclosure working paper. Evidence, not a legal conclusion.',
      bannerCells: 7,
      columns: [['Loan', 28], ['Description', 36], ['Kind', 16], ['Asset cross-ref', 22], ['Disclosure cross-ref', 24], ['Register agrees', 16], ['Evidence', 24]],
      rows: paper.loans.flatMap((loan) =>
        loan.securityRegister.map((s) => ({ cells: [loan.name, s.description, s.kind, s.assetCrossRef, s.disclosureCrossRef, answer(s.registerAgrees), s.evidence] })),
      ),
    },
    {
      name: 'Representations',
      banner: 'Written-representation facts. This is not a legal letter.',
      bannerCells: 2,
      columns: [['Fact', 36], ['Record', 78]],
      rows: representationFacts.map(([key, label]) => ({ cells: [label, paper.writtenRepresentations[key]] })),
    },
    {
      name: 'Open items',
      banner: 'Unresolved exceptions, open items and the misstatement schedule handoff.',
      bannerCells: 6,
      columns: [['Kind', 16], ['Loan', 28], ['Description', 48], ['Amount', 16], ['Evidence', 24], ['Status', 12]],
      rows: paper.openItems.map((item) => ({
        cells: [item.kind, loanLabel(item.loanId), item.description, amount(item.amount), item.evidence, item.status],
        attention: item.status === 'open',
      })),
    },
    {
      name: 'Procedures',
      banner: 'Procedures',
      bannerCells: 8,
      columns: [['ISA', 28], ['Work', 64], ['Status', 16], ['Evidence', 24], ['Result', 28], ['Conclusion', 28], ['Preparer', 16], ['Reviewer', 16]],
      rows: procedures.map((p) => {
        const r = paper.procedures.find((x) => x.id === p.id);
        const status = r?.status ?? 'unset';
        return {
          cells: [
            p.isa, p.work, statusWords[status] ?? 'Not recorded', status === 'not-applicable' ? (r?.reason ?? '') : (r?.evidenceRef ?? ''),
            r?.result ?? '', r?.conclusion ?? '', r?.preparerName ?? '', r?.reviewerName ?? '',
          ],
        };
      }),
    },
    {
      name: 'Conclusion',
      banner: 'Conclusion',
      bannerCells: 2,
      columns: [['Item', 48], ['Record', 78]],
      rows: [
        { cells: ['Borrowings and loans fairly stated', conclusionText(paper)] },
        { cells: ['Basis', paper.conclusionBasis] },
        { cells: ['Preparer', paper.preparerName] },
        { cells: ['Preparer signed', clean && (paper.preparerSignedAt ?? '') !== '' ? paper.preparerSignedAt : 'Not signed'] },
        { cells: ['Reviewer signed', clean && (paper.reviewerSignedAt ?? '') !== '' ? paper.reviewerSignedAt : 'Not signed'] },
        { cells: ['Reviewer', paper.reviewerName] },
      ],
    },
  ];
}

/** The workbook's bytes from the paper, its review and the engagement's figures. */
export async function buildWorkbook(paper: BorrowingsPaper, engagement: WorkbookEngagement, review: BorrowingsReview): Promise<Uint8Array> {
  const { default: ExcelJS } = await import('exceljs');
  const book = new ExcelJS.Workbook();
  book.creator = 'Ledvik Tools';
  const money = (text: string) => {
    const value = exactAmount(text.trim());
    return typeof value === 'number' ? { kind: 'number' as const, value, format: moneyFormat } : (value ?? 'not entered yet');
  };
  addCoverSheet(book, {
    product: 'Borrowings and loans',
    title: `${paper.reference} Borrowings and loans`,
    sections: [
      {
        heading: 'Engagement',
        rows: [
          { label: 'Client', value: engagement.clientName },
          { label: 'Year end', value: engagement.yearEnd },
          { label: 'Overall materiality', value: money(engagement.overall) },
          { label: 'Performance materiality', value: money(engagement.performance) },
          { label: 'Clearly trivial', value: money(engagement.clearlyTrivial) },
          { label: 'Framework', value: frameworkWording(paper.framework) },
          { label: 'Conclusion', value: conclusionText(paper) },
          { label: 'Sign-off', value: signOffText(paper, review) },
          { label: 'Preparer', value: paper.preparerName },
          { label: 'Reviewer', value: paper.reviewerName },
        ],
      },
    ],
    note: coverNote,
  });
  for (const plan of plans(paper, review)) addPlannedSheet(book, plan);
  return writeFinishedWorkbook(book);
}
