// The Excel working paper: nine sheets made from the stored engagement and
// the paper as stored, every cell text except the Debit and Credit columns,
// which hold exact amounts in rand. The last sheet carries the whole
// engagement and paper as JSON in chunks, so the audit file keeps all of it.

import type ExcelJS from 'exceljs';
import type { Worksheet } from 'exceljs';
import { bodyCellStyle, exactCents, fitRowHeights, moneyFormat, safeText, setUpSheet, styleBodyRow, styleHeaderRow } from '@ledvik/ui-shared/workbook';
import { writeFinishedWorkbook } from '@ledvik/ui-shared/workbook/finishing';
import type { Engagement, Paper } from '../records';
import { displayDate, displayTime } from '@ledvik/ui-shared/display';
import { accountingSystemChoices, frameworkChoices } from '../stages/client';

/** A stored choice by its label; a value no choice holds, as stored. */
const choiceLabel = (choices: readonly { label: string; value: string }[], value: string): string => choices.find((c) => c.value === value)?.label ?? value;
import { tickList } from '../stages/journals';
import { managementReportPoint, systemNarrative } from '../stages/narrative';

export const workbookTitle = 'Ledvik Records Review WP';
export const archiveChunkSize = 4000;

/** The file name the save dialog suggests. */
export function paperWorkbookFileName(engagement: Engagement): string {
  return `${engagement.clientName.trim() || 'Client'} ${engagement.yearEnd} Records Review WP.xlsx`;
}

/** A money cell's value: the exact amount as a number, or the text as it stands. */
export const moneyValue = (amount: string | null | undefined): number | string | null =>
  amount === null || amount === undefined ? null : exactCents(amount.trim());

/**
 * The archive text cut into chunks of `size` characters, each code point
 * counting one (a surrogate pair one, a lone surrogate one), walked in place
 * so that a paper of many journals is never held a code point apiece.
 */
export function archiveChunks(text: string, size = archiveChunkSize): string[] {
  const chunks: string[] = [];
  let start = 0;
  let points = 0;
  for (let at = 0; at < text.length; ) {
    const paired = isHighSurrogate(text.charCodeAt(at)) && at + 1 < text.length && isLowSurrogate(text.charCodeAt(at + 1));
    at += paired ? 2 : 1;
    if (++points === size) {
      chunks.push(text.slice(start, at));
      start = at;
      points = 0;
    }
  }
  if (start < text.length) chunks.push(text.slice(start));
  return chunks;
}

const isHighSurrogate = (unit: number) => unit >= 0xd800 && unit <= 0xdbff;
const isLowSurrogate = (unit: number) => unit >= 0xdc00 && unit <= 0xdfff;

type Cell = string | number | boolean | null | undefined;
const yesNo = (flag: boolean) => (flag ? 'Yes' : 'No');
const json = (value: unknown) => (value === undefined || value === null ? '' : JSON.stringify(value));

interface SheetSpec {
  name: string;
  columns: [header: string, width: number][];
  pagesWide?: number;
  moneyColumns?: number[];
}

class Sheet {
  readonly sheet: Worksheet;
  private readonly width: number;
  private readonly money: Set<number>;
  /** Each column's body style, as `styleBodyRow` gives a cell, money columns with their format first. */
  private readonly bodyStyles: Partial<ExcelJS.Style>[];

  constructor(book: ExcelJS.Workbook, spec: SheetSpec) {
    this.sheet = book.addWorksheet(spec.name);
    setUpSheet(this.sheet, workbookTitle);
    if (spec.pagesWide) this.sheet.pageSetup.fitToWidth = spec.pagesWide;
    this.width = spec.columns.length;
    this.money = new Set(spec.moneyColumns ?? []);
    const { font, alignment, border } = bodyCellStyle;
    this.bodyStyles = spec.columns.map((_, index) => ({
      ...(this.money.has(index + 1) ? { numFmt: moneyFormat } : {}),
      font: { ...font },
      alignment: { ...alignment },
      border: { ...border },
    }));
    spec.columns.forEach(([, width], index) => (this.sheet.getColumn(index + 1).width = width));
    styleHeaderRow(this.sheet.addRow(spec.columns.map(([header]) => header)), this.width);
    this.sheet.pageSetup.printTitlesRow = '1:1';
    this.sheet.views = [{ showGridLines: false, state: 'frozen', xSplit: 0, ySplit: 1 }];
  }

  add(values: Cell[]): void {
    const row = this.sheet.addRow(
      values.map((value, index) => (this.money.has(index + 1) ? moneyValue(value as string | null | undefined) : safeText(value))),
    );
    if (values.length > this.width) {
      for (const column of this.money) row.getCell(column).numFmt = moneyFormat;
      styleBodyRow(row, this.width);
      return;
    }
    // The body look, one style object per column for all its rows: the writer looks each up once.
    for (let column = 1; column <= this.width; column += 1) row.getCell(column).style = this.bodyStyles[column - 1]!;
  }


  finish(): void {
    const lastRow = Math.max(1, this.sheet.rowCount);
    const lastColumn = this.sheet.getColumn(this.width).letter;
    this.sheet.autoFilter = `A1:${lastColumn}${lastRow}`;
    fitRowHeights(this.sheet);
    this.sheet.pageSetup.printArea = `A1:${lastColumn}${lastRow}`;
  }
}

const receiptKeys = [
  'version',
  'grammar',
  'sourceFingerprint',
  'grouping',
  'groupingFields',
  'scopeConfirmed',
  'selectedColumns',
  'selectedColumnRoles',
] as const;

/** The working paper's xlsx bytes. */
export async function buildPaperWorkbook(engagement: Engagement, paper: Paper): Promise<Uint8Array> {
  const { default: Excel } = await import('exceljs');
  const book = new Excel.Workbook();
  book.creator = workbookTitle;
  book.subject = 'Saved records review working paper';
  const journals = paper.journals;
  const m = engagement.materiality;

  const cover = new Sheet(book, { name: 'Cover', columns: [['Field', 31], ['Saved value', 88]] });
  const coverRows: [string, Cell][] = [
    ['Client', engagement.clientName],
    ['Financial year end', displayDate(engagement.yearEnd)],
    ['Paper reference', paper.reference],
    ['Paper title', paper.title],
    ['Preparer', `${engagement.preparer.fullName} (${engagement.preparer.initials})`],
    ['Prepared on', displayDate(engagement.preparedOn)],
    ['Framework', choiceLabel(frameworkChoices, engagement.framework)],
    ['Accounting system', choiceLabel(accountingSystemChoices, engagement.accountingSystem)],
    ['Overall materiality', m.overall],
    ['Performance materiality', m.performance],
    ['Clearly trivial', m.clearlyTrivial],
    ['Materiality paper reference', m.workingPaperRef],
    ['Audit risk', paper.auditRisk],
    ['Assertions', paper.assertions],
    ['Work performed on', displayDate(paper.performedOn)],
    ['Journal source file', journals?.sourceFileName ?? ''],
    ['Journal imported at', displayTime(journals?.importedAt ?? '')],
    ['Routine journals excluded', journals?.routineCount ?? 0],
    ['Source receipt present', yesNo(journals?.sourceReceipt !== undefined && journals?.sourceReceipt !== null)],
  ];
  coverRows.forEach((row) => cover.add(row));
  cover.finish();

  const procedures = new Sheet(book, {
    name: 'Procedures',
    columns: [['ID', 18], ['Procedure', 70], ['Source', 24], ['Scope', 18], ['Response', 78], ['Custom', 10], ['Tick hint', 42]],
  });
  for (const p of paper.procedures) procedures.add([p.id, p.wording, p.source, p.scope, p.response, yesNo(p.custom), p.hint]);
  procedures.finish();

  const lines = new Sheet(book, {
    name: 'Journals',
    pagesWide: 3,
    moneyColumns: [15, 16],
    columns: [
      ['Bucket', 17],
      ['Journal ID', 21],
      ['Document', 24],
      ['Posting date', 17],
      ['User', 20],
      ['Balanced', 12],
      ['Ticks', 30],
      ['Audit note', 58],
      ['Journal source detail', 65],
      ['Line', 8],
      ['Line date', 17],
      ['Source code', 18],
      ['Account', 20],
      ['Description', 52],
      ['Debit', 19],
      ['Credit', 19],
      ['Line provenance', 75],
    ],
  });
  const buckets = journals?.buckets ?? [];
  for (const bucket of buckets) {
    for (const j of bucket.journals) {
      const head: Cell[] = [
        bucket.bucket,
        j.id,
        j.documentNo,
        j.postingDate,
        j.userId,
        yesNo(j.balanced),
        j.ticks.join(', '),
        j.comment,
        json(j.sourceProvenance),
      ];
      if (j.lines.length === 0) lines.add([...head, '1']);
      j.lines.forEach((l, index) =>
        lines.add([
          ...head,
          String(index + 1),
          l.postingDate,
          l.sourceCode,
          l.accountNo,
          l.description,
          l.debit,
          l.credit,
          json(l.sourceProvenance),
        ]),
      );
    }
  }
  lines.finish();

  const ticks = new Sheet(book, {
    name: 'Ticks and notes',
    columns: [['Bucket', 17], ['Journal ID', 22], ['Procedure ID', 20], ['Procedure', 76], ['Ticked', 12], ['Audit note', 72]],
  });
  const perDocument = paper.procedures.filter((p) => p.scope === 'perDocument');
  const marks = tickList(paper);
  const markKeys = new Set(marks.map((t) => t.key));
  // A per-document procedure that is not itself a tick mark is answered by the marks set on each journal.
  const byTicks = (id: string) => !markKeys.has(id);
  const answering = (j: { ticks: string[] }) => marks.filter((t) => t.key !== 'query' && j.ticks.includes(t.key));
  const sampled = new Map<string, { ticks: string[] }>();
  for (const bucket of buckets) for (const j of bucket.journals) if (!sampled.has(j.id)) sampled.set(j.id, j);
  const holding = [...sampled.values()].filter((j) => answering(j).length > 0).length;
  if (sampled.size > 0) {
    for (const p of perDocument.filter((p) => byTicks(p.id))) {
      ticks.add([
        'All journals',
        '',
        p.id,
        p.wording,
        `${holding} of ${sampled.size}`,
        `Answered by the journals' ticks: ${holding} of ${sampled.size} sampled ${sampled.size === 1 ? 'journal holds' : 'journals hold'} a tick.`,
      ]);
    }
  }
  const tickedCell = (j: { ticks: string[] }, id: string): string => {
    if (j.ticks.includes(id)) return 'Yes';
    if (!byTicks(id)) return 'No';
    const held = answering(j);
    return held.length === 0 ? 'No tick' : `By ticks: ${held.map((t) => t.label).join(', ')}`;
  };
  for (const bucket of buckets) {
    for (const j of bucket.journals) {
      if (perDocument.length === 0) ticks.add([bucket.bucket, j.id, '', 'No per-document procedures', '', j.comment]);
      for (const p of perDocument) ticks.add([bucket.bucket, j.id, p.id, p.wording, tickedCell(j, p.id), j.comment]);
    }
  }
  ticks.finish();

  const s = paper.system;
  const point = managementReportPoint(s) ?? '';
  const system = new Sheet(book, { name: 'System', columns: [['Field', 36], ['Saved value', 104]] });
  const systemRows: [string, Cell][] = [
    ['Listing status', s.listingStatus],
    ['Discussed with', s.discussedWith],
    ['Capacity', s.discussedCapacity],
    ['Routine types', s.routineTypes.join(', ')],
    ['Documented policy', yesNo(s.documentedPolicy)],
    ['Saved narrative override', s.narrativeOverride],
    ['Narrative shown', systemNarrative(s)],
    ['Management report point', point],
  ];
  systemRows.forEach((row) => system.add(row));
  system.finish();

  const posters = new Sheet(book, {
    name: 'Journal posters',
    columns: [['Name', 28], ['Role', 32], ['May post', 14], ['Approves others', 18], ['Own journals approved by', 42]],
  });
  for (const p of s.posters) posters.add([p.name, p.role, yesNo(p.mayPost), yesNo(p.approvesOthers), p.ownApprovedBy]);
  posters.finish();

  const conclusion = new Sheet(book, { name: 'Conclusion', columns: [['Field', 36], ['Saved value', 104]] });
  conclusion.add(['Conclusion response', paper.procedures.find((p) => p.id === 'conclude')?.response ?? '']);
  conclusion.add(['Management report point', point]);
  conclusion.add(['Work performed on', paper.performedOn]);
  conclusion.finish();

  const evidence = new Sheet(book, { name: 'Source evidence', columns: [['Field', 38], ['Saved value', 104]] });
  evidence.add(['Source file', journals?.sourceFileName ?? '']);
  evidence.add(['Imported at', journals?.importedAt ?? '']);
  evidence.add(['Routine count', journals?.routineCount ?? 0]);
  const receipt = journals?.sourceReceipt;
  if (receipt !== undefined && receipt !== null) {
    const held = typeof receipt === 'object' ? (receipt as Record<string, unknown>) : {};
    for (const key of receiptKeys) if (key in held) evidence.add([key, JSON.stringify(held[key])]);
    const excluded = held.excludedSourceJournals;
    if (Array.isArray(excluded)) excluded.forEach((entry, index) => evidence.add([`Excluded source entry ${index + 1}`, JSON.stringify(entry)]));
  }
  evidence.add(['Full source evidence', 'Saved archive retains the complete receipt, physical-row dispositions, exclusions and scope.']);
  evidence.finish();

  const archive = new Sheet(book, { name: 'Saved archive', columns: [['Part', 21], ['JSON string chunk', 105]] });
  archiveChunks(JSON.stringify({ engagement, paper })).forEach((chunk, index) => archive.add([String(index + 1), JSON.stringify(chunk)]));
  archive.finish();

  // Stored, not deflated: the finishing step deflates every part itself.
  return writeFinishedWorkbook(book);
}
