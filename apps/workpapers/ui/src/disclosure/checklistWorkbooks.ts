// The two workbooks of the disclosure checklist, built from the view on
// screen: the full working paper (cover, checklist, hidden sections,
// findings, ISA 450 and the issues list) and the findings workbook for the
// issues list and the summary of misstatements (cover, ISA 450, issues list).
//
//   const bytes = await buildChecklistWorkbook(view);
//   const bytes = await buildFindingsWorkbook(view);

import type { Workbook } from 'exceljs';
import { addCoverSheet, type CoverRow } from '@ledvik/ui-shared/workbook/cover';
import { writeFinishedWorkbook } from '@ledvik/ui-shared/workbook/finishing';
import { displayDate, todayDisplayDate } from '@ledvik/ui-shared/display';
import { addListSheet, setCoverPage, type ListSheet, type PageHeading } from '../shared/workbook/listSheet';
import { complianceLabels, type ChecklistView, type ViewFinding, type ViewItem } from './checklistView';

export const productName = 'Disclosure Checklist WP';
export const checklistTitle = 'Disclosure Checklist WP';
export const findingsTitle = 'Disclosure findings';

export const checklistNote =
  'Tick what the statements tell the reader. A requirement that is not complied with is a finding for the summary of misstatements.';
export const findingsNote =
  'These findings are for the issues list and ISA 450. They are the not-complied answers on the Disclosure Checklist WP.';

export const emptyLines = {
  hidden: 'No section is hidden.',
  findings: 'No finding is open. A not-complied answer is listed here for the summary of misstatements.',
  isa450: 'No uncorrected disclosure finding is open.',
  carry: 'Nothing to carry.',
  issues: 'No issue from this checklist.',
} as const;

/** The file names the exports offer. */
export const checklistWorkbookName = (clientName: string) => `Disclosure checklist ${clientName}.xlsx`;
export const findingsWorkbookName = (clientName: string) => `Disclosure findings ${clientName}.xlsx`;

const blank = (text: string | null | undefined) => (text ?? '').trim() === '';
const yesNo = (value: boolean) => (value ? 'Yes' : 'No');

// ---- Cell texts ---------------------------------------------------------------------

/** "Complied", "Not complied" or "Not applicable"; empty without an answer. */
export function answerLabel(item: ViewItem): string {
  return item.answer ? complianceLabels[item.answer.compliance] ?? complianceLabels.notApplicable : '';
}

/** The answer's reason and comment, the empty ones left out, joined by " — ". */
export function reasonAndComment(item: ViewItem): string {
  if (!item.answer) return '';
  return [item.answer.reason, item.answer.comment].filter((text) => text !== '').join(' — ');
}

export function countsText(item: ViewItem): string {
  if (item.countsAsAnswered) return 'Yes';
  if (item.changed) return 'Wording changed — confirm again';
  if (item.answer?.carried) return 'Carried — confirm again';
  return '';
}

/** The paragraph and the words, or the words alone when the paragraph is blank or only repeats the id. */
export function findingRequirement(finding: ViewFinding): string {
  const paragraph = finding.paragraph.trim();
  return paragraph !== '' && paragraph !== finding.itemId ? `${paragraph} — ${finding.words}` : finding.words;
}

export function carryText(finding: ViewFinding): string {
  return finding.clientCorrected ? 'Corrected — do not carry as uncorrected' : 'Yes — omitted or wrong disclosure is a misstatement';
}

export function findingStatus(finding: ViewFinding): string {
  if (finding.clientCorrected) return 'Client corrected';
  return blank(finding.clearedBy) ? 'Open' : `Open — ${finding.clearedBy}`;
}

// ---- Sheets -------------------------------------------------------------------------

function checklistSheet(view: ChecklistView): ListSheet {
  return {
    name: 'Checklist',
    headers: ['Section', 'Paragraph', 'Requirement', 'Answer', 'AFS note or page', 'Reason or comment', 'Counts'],
    widths: [28, 28, 64, 18, 22, 36, 28],
    wrap: [3, 6],
    rows: view.sections.flatMap((section) =>
      section.items.map((item) => [
        section.name,
        item.paragraph,
        item.words,
        answerLabel(item),
        item.noteReference,
        reasonAndComment(item),
        countsText(item),
      ]),
    ),
  };
}

function hiddenSheet(view: ChecklistView): ListSheet {
  return {
    name: 'Hidden sections',
    headers: ['Section', 'Question that hid it', 'Answer'],
    widths: [36, 72, 16],
    wrap: [2],
    rows: view.hidden.length > 0 ? view.hidden.map((h) => [h.section, h.question, h.answer]) : [[emptyLines.hidden]],
  };
}

function findingsSheet(view: ChecklistView): ListSheet {
  return {
    name: 'Findings',
    headers: ['Requirement', 'Proposed correction', 'Client corrected', 'Cleared by'],
    widths: [72, 36, 18, 24],
    wrap: [1, 2],
    rows:
      view.findings.length > 0
        ? view.findings.map((f) => [findingRequirement(f), f.proposedCorrection, yesNo(f.clientCorrected), f.clearedBy])
        : [[emptyLines.findings]],
  };
}

function isa450Sheet(view: ChecklistView): ListSheet {
  return {
    name: 'ISA 450',
    headers: ['Item', 'What is missing or wrong', 'Proposed correction', 'Client corrected', 'Cleared by', 'Carry to the summary of misstatements'],
    widths: [42, 48, 36, 18, 18, 42],
    wrap: [1, 2, 3, 6],
    rows:
      view.findings.length > 0
        ? view.findings.map((f) => [
            findingRequirement(f),
            blank(f.comment) ? 'Not complied' : f.comment.trim(),
            f.proposedCorrection,
            yesNo(f.clientCorrected),
            f.clearedBy,
            carryText(f),
          ])
        : [['', emptyLines.isa450, '', '', '', emptyLines.carry]],
  };
}

function issuesSheet(view: ChecklistView): ListSheet {
  const yearEnd = displayDate(view.yearEnd);
  return {
    name: 'Issues list',
    headers: ['Client', 'Year end', 'Index', 'Issue', 'Proposed correction', 'Status', 'Owner'],
    widths: [24, 14, 14, 64, 36, 22, 18],
    wrap: [4, 5],
    rows:
      view.findings.length > 0
        ? view.findings.map((f) => [view.clientName, yearEnd, view.indexReference, f.words, f.proposedCorrection, findingStatus(f), f.clearedBy])
        : [[view.clientName, yearEnd, view.indexReference, emptyLines.issues, '', '', '']],
  };
}

// ---- Workbooks ------------------------------------------------------------------------

/** The cover's engagement rows and the workbook's own, those whose value is blank left out. */
export function coverRows(view: ChecklistView, more: readonly CoverRow[], now: Date): CoverRow[] {
  const rows: CoverRow[] = [
    { label: 'Client', value: view.clientName },
    { label: 'Year end', value: displayDate(view.yearEnd) },
    { label: 'Period starts', value: view.periodStart ? displayDate(view.periodStart) : '' },
    { label: 'Index reference', value: view.indexReference },
    { label: 'Exported on', value: todayDisplayDate(now) },
    ...more,
  ];
  return rows.filter((row) => typeof row.value !== 'string' || row.value.trim() !== '');
}

async function build(
  view: ChecklistView,
  title: string,
  note: string,
  more: readonly CoverRow[],
  sheets: readonly ListSheet[],
  now: Date,
): Promise<Uint8Array> {
  const { default: ExcelJS } = await import('exceljs');
  const book: Workbook = new ExcelJS.Workbook();
  book.creator = 'Ledvik Tools';
  book.title = title;
  const heading: PageHeading = { clientName: view.clientName, title, yearEnd: view.yearEnd };
  const cover = addCoverSheet(book, {
    product: productName,
    title,
    sections: [{ heading: 'Engagement', rows: coverRows(view, more, now) }],
    note,
  });
  setCoverPage(cover, heading);
  for (const sheet of sheets) addListSheet(book, sheet, heading);
  return writeFinishedWorkbook(book);
}

/** The full working paper. */
export function buildChecklistWorkbook(view: ChecklistView, now: Date = new Date()): Promise<Uint8Array> {
  const signed = (at: string | null) => (at ? displayDate(at) : '');
  return build(
    view,
    checklistTitle,
    checklistNote,
    [
      { label: 'Preparer', value: view.preparerName },
      { label: 'Preparer signed', value: signed(view.preparerSignedAt) },
      { label: 'Reviewer', value: view.reviewerName },
      { label: 'Reviewer signed', value: signed(view.reviewerSignedAt) },
      { label: 'Conclusion', value: view.conclusion.words },
    ],
    [checklistSheet(view), hiddenSheet(view), findingsSheet(view), isa450Sheet(view), issuesSheet(view)],
    now,
  );
}

/** The findings workbook for the issues list and ISA 450. */
export function buildFindingsWorkbook(view: ChecklistView, now: Date = new Date()): Promise<Uint8Array> {
  return build(view, findingsTitle, findingsNote, [{ label: 'Conclusion', value: view.conclusion.words }], [isa450Sheet(view), issuesSheet(view)], now);
}
