// The balance paper's reviewer workbook: a cover, the summary, the account
// reconciliation, analytics, the selection, the procedure catalogue, one
// sheet per item, the interest schedule, completeness, the numbered review
// points, every exact amount and a hidden machine copy of the paper. Built
// from the paper alone (with the ledger reconciliation when known); it
// changes no amount. The same builder makes the unsaved recovery workbook.

import type { Cell, Workbook, Worksheet } from 'exceljs';

import { addCoverSheet, type CoverSection } from '@ledvik/ui-shared/workbook/cover';
import { writeFinishedWorkbook } from '@ledvik/ui-shared/workbook/finishing';
import { exactAmount, fitRowHeights, palette, safeText, styleBodyRow, styleHeaderRow, styleTotalRow } from '@ledvik/ui-shared/workbook';

import { AmountRegister, writeAmountCell, type AmountUnit } from '../../paper/amountCells';
import { exactCents } from '../../paper/trialBalanceLines';
import { ledgerColumns, reconciliationRows, whichAccountsText, type LedgerReconciliation } from '../rules/accounts';
import { closingAccruedInterest, interestForTheYear } from '../rules/calculation';
import { contractualRollForward, flagText, outcomeLabels, rollForwardStates } from '../rules/contractualRollForward';
import { balanceKindTitles, isPayableKind, type BalanceItem, type BalancePaper, type LoanWork } from '../rules/document';
import { ratePercentText } from '../rules/loan';
import { loanJourney } from '../rules/loanJourney';
import { rollForwardFigures } from '../rules/items';
import { prepaymentJourney, prepaymentLedgerTotals } from '../rules/prepayment';
import { balanceProcedures, currentSelection, reviewBasis, reviewPoints, selectionBasis, signoffBasisWith, smeEditions } from '../rules/working';

export type BalanceWorkbookBuild = { ok: true; bytes: Uint8Array } | { ok: false; message: string };

export const tooLargeMessage = 'This paper is too large for the Complete record sheet. No workbook was exported.';
export const noSheetNameMessage = 'Could not name an item sheet.';
export const blankFormulaNote = 'A blank amount stays unknown. No balancing figure is added.';
export const lastSheetRow = 1_048_576;
export const firstDataRow = 4;
export const recordPieceLength = 36;
export const recordQuotedLength = 80;
export const maxFormulaLength = 8192;

const legend = '✓ Completed    ✗ Exception    — Not started or not applicable';
const dash = '—';
const textPartLines = 7;
const textLineLength = 65;

// ---- Cells ---------------------------------------------------------------------------

/** One cell: text (split over rows when long), an id or exact text kept as text, an integer, a date, an amount or a formula over amounts. */
export type BookCell =
  | string
  | null
  | { id: string }
  | { integer: number }
  | { date: string }
  | { amount: string | null; unit: AmountUnit }
  | { formula: string; result: string | null; unit: AmountUnit };

export interface BookRow {
  cells: readonly BookCell[];
  total?: boolean;
  bold?: boolean;
}

/**
 * A long text as its cell parts: counted in lines of at most 65 characters
 * (a line break starts one, a long line wraps at a blank), at most 7 lines a
 * part. A part keeps the text's own characters; only the blank or line
 * break where one part ends and the next begins is left out.
 */
export function textCellParts(text: string): string[] {
  // Each counted line with the character that joined it to the line before.
  const lines: { text: string; joiner: string }[] = [];
  text.split('\n').forEach((line, index) => {
    let rest = line;
    let joiner = index === 0 ? '' : '\n';
    while (rest.length > textLineLength) {
      const space = rest.lastIndexOf(' ', textLineLength);
      const cut = space > 0 ? space : textLineLength;
      lines.push({ text: rest.slice(0, cut), joiner });
      joiner = space > 0 ? ' ' : '';
      rest = rest.slice(space > 0 ? cut + 1 : cut);
    }
    lines.push({ text: rest, joiner });
  });
  const parts: string[] = [];
  for (let at = 0; at < lines.length; at += textPartLines) {
    parts.push(lines.slice(at, at + textPartLines).map((l, i) => (i === 0 ? l.text : l.joiner + l.text)).join(''));
  }
  return parts;
}

const dateSerial = (iso: string): number | null => {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(iso.trim());
  if (!m) return null;
  const at = Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  const back = new Date(at);
  if (back.getUTCFullYear() !== Number(m[1]) || back.getUTCMonth() !== Number(m[2]) - 1 || back.getUTCDate() !== Number(m[3])) return null;
  return Math.round((at - Date.UTC(1899, 11, 30)) / 86_400_000);
};

interface Context {
  paper: BalancePaper;
  /** The selection basis, worked out once: every response and sign-off compares with it. */
  selection: string;
  register: AmountRegister;
  money: AmountUnit;
}

/** Writes a sheet row by row from row 4; a long text runs on into the rows below in its column. */
class SheetWriter {
  readonly sheet: Worksheet;
  private next = firstDataRow;
  private readonly columns: number;

  constructor(
    book: Workbook,
    readonly name: string,
    private readonly ctx: Context,
    headings: readonly string[],
    widths: readonly number[],
    note: string,
    hidden = false,
  ) {
    this.columns = headings.length;
    // A sheet set out ahead keeps its place in the workbook.
    this.sheet = book.getWorksheet(name) ?? book.addWorksheet(name, hidden ? { state: 'veryHidden' } : {});
    const sheet = this.sheet;
    sheet.properties.defaultRowHeight = 18;
    widths.forEach((w, i) => (sheet.getColumn(i + 1).width = w));
    const title = balanceKindTitles[ctx.paper.kind];
    const shown = (t: string) => (t.trim() === '' ? dash : t);
    sheet.mergeCells(1, 1, 1, this.columns);
    const top = sheet.getCell(1, 1);
    top.value = safeText(`${title} | ${shown(ctx.paper.client)} | Year end ${shown(ctx.paper.yearEnd)} | ${shown(ctx.paper.currency)}`);
    top.font = { bold: true, size: 14, color: { argb: palette.navy } };
    sheet.mergeCells(2, 1, 2, this.columns);
    const second = sheet.getCell(2, 1);
    const reviewer = ctx.paper.reviewer.trim() === '' ? '________' : ctx.paper.reviewer;
    second.value = safeText(`${note} Prepared by: ________    Reviewed by: ${reviewer}    ${legend}`);
    second.font = { italic: true, size: 10, color: { argb: palette.muted } };
    second.alignment = { vertical: 'top', wrapText: true };
    headings.forEach((h, i) => (sheet.getCell(3, i + 1).value = h));
    styleHeaderRow(sheet.getRow(3), this.columns);
    sheet.views = [{ state: 'frozen', ySplit: 3 }];
    sheet.pageSetup = {
      ...sheet.pageSetup,
      orientation: 'landscape',
      fitToPage: true,
      fitToWidth: 1,
      fitToHeight: 0,
      paperSize: 9,
      margins: { left: 0.25, right: 0.25, top: 0.4, bottom: 0.4, header: 0.15, footer: 0.15 },
      printTitlesRow: '1:3',
    };
    sheet.headerFooter = { ...sheet.headerFooter, oddFooter: `&L${title.replace(/&/g, '&&')}&CPage &P of &N` };
  }

  /** The row the next `row` call writes first. */
  get at(): number {
    return this.next;
  }

  /** Writes the row and gives its number. */
  row(row: BookRow): number {
    const at = this.next;
    const target = this.sheet.getRow(at);
    let extra = 0;
    row.cells.forEach((value, i) => {
      const cell = target.getCell(i + 1);
      if (typeof value === 'string') {
        const parts = textCellParts(value);
        cell.value = safeText(parts[0]);
        cell.alignment = { vertical: 'top', wrapText: true };
        for (let k = 1; k < parts.length; k += 1) {
          const below = this.sheet.getCell(at + k, i + 1);
          below.value = safeText(parts[k]);
          below.alignment = { vertical: 'top', wrapText: true };
        }
        extra = Math.max(extra, parts.length - 1);
      } else this.write(cell, value);
    });
    if (row.total) styleTotalRow(target, this.columns);
    else {
      styleBodyRow(target, this.columns);
      if (row.bold) target.getCell(1).font = { bold: true, color: { argb: palette.text }, size: 10 };
    }
    this.next = at + 1 + extra;
    return at;
  }

  private write(cell: Cell, value: BookCell): void {
    if (value === null || typeof value === 'string') return;
    if ('id' in value) {
      cell.value = value.id;
      cell.numFmt = '@';
    } else if ('integer' in value) {
      cell.value = value.integer;
      cell.numFmt = '0';
      cell.alignment = { horizontal: 'right' };
    } else if ('date' in value) {
      const serial = dateSerial(value.date);
      if (serial === null) cell.value = safeText(value.date);
      else {
        cell.value = serial;
        cell.numFmt = 'yyyy-mm-dd';
      }
    } else if ('formula' in value) {
      const result = value.result === null ? null : exactAmount(value.result);
      if (typeof result === 'number') {
        cell.value = { formula: value.formula, result };
        cell.numFmt = amountFormatOf(value.unit);
      } else writeAmountCell(cell, value.result, value.unit, this.name, this.ctx.register);
    } else writeAmountCell(cell, value.amount, value.unit, this.name, this.ctx.register);
  }

  /** The auto-filter over headings and data, widths fitted to the text, row heights to wrapped text. */
  finish(): Worksheet {
    const sheet = this.sheet;
    if (this.next > firstDataRow) sheet.autoFilter = { from: { row: 3, column: 1 }, to: { row: this.next - 1, column: this.columns } };
    for (let c = 1; c <= this.columns; c += 1) {
      let width = sheet.getColumn(c).width ?? 9;
      sheet.getColumn(c).eachCell({ includeEmpty: false }, (cell, rowNumber) => {
        if (rowNumber < 3 || typeof cell.value !== 'string') return;
        const pieces = cell.alignment?.wrapText ? cell.value.split(/\s+/) : cell.value.split('\n');
        for (const p of pieces) width = Math.max(width, Math.min(255, p.length + 2));
      });
      sheet.getColumn(c).width = Math.min(255, width);
    }
    fitRowHeights(sheet);
    return sheet;
  }
}

const amountFormatOf = (unit: AmountUnit): string =>
  'percent' in unit
    ? '#,##0.00"%";(#,##0.00"%");0.00"%"'
    : /^[A-Z]{3}$/.test(unit.currency ?? '')
      ? `"${unit.currency} "#,##0.00;("${unit.currency} "#,##0.00);"${unit.currency} "0.00`
      : '#,##0.00;(#,##0.00);0.00';

// ---- Sheet names --------------------------------------------------------------------

const reservedNames = new Set([
  'cover', 'summary', 'reconciliation', 'analytics', 'selection', 'procedures', 'completeness', 'review points', 'interest schedule', 'exact amounts', 'complete record', 'history',
]);

const cleanName = (text: string): string => text.replace(/[[\]*/\\:?']/g, ' ').replace(/\s+/g, ' ').trim();

/** The items' sheet names in item order, or the refusal when one cannot be named. */
export function itemSheetNames(items: readonly Pick<BalanceItem, 'id' | 'counterparty'>[]): { ok: true; names: string[] } | { ok: false; message: string } {
  const used = new Set<string>();
  const names: string[] = [];
  const free = (name: string) => name.length >= 1 && name.length <= 31 && !used.has(name.toLowerCase()) && !reservedNames.has(name.toLowerCase());
  for (const [index, item] of items.entries()) {
    const name = cleanName(item.counterparty.trim() !== '' ? item.counterparty : item.id);
    let chosen: string | null = free(name) ? name : null;
    if (chosen === null) {
      const base = (name === '' ? `Item ${index + 1}` : `Item ${index + 1} - ${name}`).slice(0, 31).trimEnd();
      if (free(base)) chosen = base;
      for (let n = 2; chosen === null && n <= 999; n += 1) {
        const suffix = ` ${n}`;
        const candidate = base.slice(0, 31 - suffix.length) + suffix;
        if (free(candidate)) chosen = candidate;
      }
    }
    if (chosen === null) return { ok: false, message: noSheetNameMessage };
    used.add(chosen.toLowerCase());
    names.push(chosen);
  }
  return { ok: true, names };
}

// ---- The complete record ------------------------------------------------------------

/** The compact JSON text in pieces of at most 36 characters, each shortened until its quoted form is at most 80. */
export function recordPieces(json: string): string[] {
  const pieces: string[] = [];
  let at = 0;
  while (at < json.length) {
    let size = Math.min(recordPieceLength, json.length - at);
    while (size > 1 && JSON.stringify(json.slice(at, at + size)).length > recordQuotedLength) size -= 1;
    // A surrogate pair stays whole.
    const last = json.charCodeAt(at + size - 1);
    if (size > 1 && last >= 0xd800 && last <= 0xdbff) size -= 1;
    pieces.push(json.slice(at, at + size));
    at += size;
  }
  return pieces;
}

// ---- Words ---------------------------------------------------------------------------

const statusWords: Readonly<Record<string, string>> = { 'not-started': 'Not started', 'in-progress': 'In progress', completed: 'Completed', 'not-applicable': 'Not applicable' };
const methodLabels: Readonly<Record<string, string>> = { full: 'All listed items', targeted: 'Targeted judgemental selection', statistical: 'Directed items plus residual MUS' };
const capitalised = (t: string): string => (t === '' ? t : t[0]!.toUpperCase() + t.slice(1));
const orDash = (t: string): string => (t.trim() === '' ? dash : t);

function movementLabels(paper: BalancePaper): [keyof BalanceItem & string, string][] {
  const prepaid = paper.kind === 'prepayments';
  return [
    ['opening', 'Book opening'],
    ['advances', prepaid ? 'Service paid this year' : 'Advances / additions'],
    ['repayments', prepaid ? 'Released or consumed' : 'Repayments'],
    ['interest', 'Interest'],
    ['fees', 'Fees'],
    ['otherMovement', 'Other movement'],
  ];
}

// ---- Sheets --------------------------------------------------------------------------

interface ItemCells {
  sheet: string;
  closingRow: number;
  closingExact: boolean;
  calculatedDifferenceRow: number | null;
}

const quoted = (sheet: string): string => `'${sheet.replace(/'/g, "''")}'`;

function itemSheet(book: Workbook, ctx: Context, item: BalanceItem, name: string): ItemCells {
  const { paper, money } = ctx;
  const w = new SheetWriter(book, name, ctx, ['Line', 'Amount', 'Detail', 'Work performed', 'Result', 'Evidence', 'Reference'], [36, 22, 36, 28, 28, 28, 24], `${orDash(item.counterparty || item.id)}.`);
  const amount = (text: string): BookCell => ({ amount: text.trim() === '' ? null : text, unit: money });
  w.row({ cells: ['Counterparty', null, item.counterparty || item.id] });
  w.row({ cells: ['Item id', null, { id: item.id }] });
  w.row({ cells: ['Account', null, { id: item.accountCode }] });
  const optional: [keyof BalanceItem, string][] = [
    ['relationship', 'Relationship'], ['purpose', 'Purpose'], ['selectionReason', 'Selection reason'], ['agreement', 'Agreement'], ['terms', 'Terms'], ['security', 'Security'],
  ];
  for (const [field, label] of optional) {
    const v = item[field];
    if (typeof v === 'string' && v.trim() !== '') w.row({ cells: [label, null, v] });
  }

  if (item.loan) contractualTermsRows(w, ctx, item.loan);
  w.row({ cells: ['Book roll-forward', null, 'Blank amounts stay unknown. No balancing figure is added.'], bold: true });
  const first = w.at;
  for (const [field, label] of movementLabels(paper)) w.row({ cells: [label, amount(item[field] as string)] });
  const last = w.at - 1;
  const figures = rollForwardFigures(item);
  const movementRow =
    figures.movementClosing === null
      ? w.row({ cells: ['Movement closing', null, blankFormulaNote] })
      : w.row({ cells: ['Movement closing', { formula: `SUM(B${first}:B${last})`, result: figures.movementClosing, unit: money }, 'Opening plus the signed book movements.'] });
  const closingRow = w.row({ cells: ['Book closing', amount(item.closing)] });
  if (figures.bookDifference === null) w.row({ cells: ['Book difference', null, 'Book difference stays unknown while a movement amount is blank.'] });
  else w.row({ cells: ['Book difference', { formula: `B${closingRow}-B${movementRow}`, result: figures.bookDifference, unit: money }, 'Book closing less movement closing.'] });
  const suggestion = item.movementSuggestion;
  if (suggestion) {
    w.row({
      cells: [
        'Movements confirmed',
        null,
        suggestion.confirmedBy !== ''
          ? `Confirmed by ${suggestion.confirmedBy} at ${suggestion.confirmedAt}.`
          : 'Not confirmed. These general-ledger movements are a suggestion and do not count as a performed procedure.',
      ],
    });
    for (const q of suggestion.questions) w.row({ cells: ['General ledger question', null, q] });
  }

  let calculatedDifferenceRow: number | null = null;
  if (item.loan) calculatedDifferenceRow = loanRows(w, ctx, item, closingRow);
  else if (paper.kind !== 'prepayments') w.row({ cells: ['Contractual roll-forward', null, rollForwardStates.none] });

  if (paper.kind === 'prepayments' || item.prepayment || item.serviceStart !== '' || item.serviceEnd !== '') {
    w.row({ cells: ['Service start', { date: item.serviceStart }] });
    w.row({ cells: ['Service end', { date: item.serviceEnd }] });
    w.row({ cells: ['Service pattern', null, item.servicePattern] });
    w.row({ cells: ['Amendments', null, item.amendments] });
    const method = item.prepayment?.method ?? '';
    w.row({
      cells: [
        'Allocation method',
        null,
        method === 'daily' ? 'Agreement supports equal daily service' : method === 'dated' ? 'Dated service deliveries / milestones' : dash,
        null,
        null,
        item.prepayment?.evidence ?? '',
      ],
    });
    const journey = prepaymentJourney(paper, item, prepaymentLedgerTotals(paper, item));
    if (journey.state === 'needs') w.row({ cells: ['Service allocation', null, `Review required: ${journey.detail}`] });
    else {
      w.row({ cells: ['Allocation basis', null, journey.basis] });
      for (const line of journey.lines) w.row({ cells: [line.label, amount(line.amount ?? ''), `${line.mark}. ${line.detail}`] });
    }
    for (const d of item.prepayment?.allocations ?? []) w.row({ cells: ['Service delivery', amount(d.amount), d.date, null, null, d.evidence] });
  }

  if (item.externalBalance.trim() === '' && item.externalDate.trim() === '') w.row({ cells: ['External balance', null, 'No external balance recorded.'] });
  else {
    w.row({ cells: ['External date', { date: item.externalDate }] });
    const externalFirst = w.row({ cells: ['External balance', amount(item.externalBalance), null, null, null, item.externalEvidence] });
    for (const r of item.reconcilingItems) w.row({ cells: ['Reconciling item', amount(r.amount), r.explanation, null, null, r.evidence] });
    if (figures.externalAdjusted !== null) {
      const adjusted = w.row({ cells: ['External adjusted', { formula: `SUM(B${externalFirst}:B${w.at - 1})`, result: figures.externalAdjusted, unit: money }] });
      if (figures.externalDifference !== null)
        w.row({ cells: ['External difference', { formula: `B${closingRow}-B${adjusted}`, result: figures.externalDifference, unit: money }, 'Book closing less the adjusted external balance.'] });
    }
  }

  w.row({ cells: ['Procedures', null, 'The instruction for each procedure is on the Procedures sheet.'], bold: true });
  for (const proc of balanceProcedures(paper)) {
    const r = item.responses[proc.id];
    const status = r === undefined || r.status === 'not-started' ? 'Not started' : `${statusWords[r.status] ?? r.status}${(r.basis !== '' && r.basis === ctx.selection) ? '' : ' — inputs changed'}`;
    w.row({ cells: [proc.title, null, status, r?.work ?? '', r?.result ?? '', r?.evidence ?? '', proc.reference] });
  }
  w.row({ cells: ['Conclusion', null, item.conclusion.trim() === '' ? 'No conclusion written yet.' : item.conclusion] });
  w.row({ cells: ['Signed by', null, item.signoff] });
  const signed = item.signoffBasis !== '' && item.signoffBasis === signoffBasisWith(ctx.selection, item);
  w.row({ cells: ['Sign-off', null, signed ? 'Sign-off relates to current inputs.' : 'Sign-off is not current. Record it again after the latest changes.'] });
  w.finish();
  return { sheet: name, closingRow, closingExact: exactCents(item.closing) !== null, calculatedDifferenceRow };
}

const centsOf = (cents: bigint): string => {
  const negative = cents < 0n;
  const size = negative ? -cents : cents;
  return `${negative ? '-' : ''}${size / 100n}.${(size % 100n).toString().padStart(2, '0')}`;
};

interface ReconciliationCells {
  rows: { code: string; name: string; tbRow: number; tbExact: boolean; listingExact: boolean; listed: boolean }[];
}

function reconciliationSheet(book: Workbook, ctx: Context, items: ItemCells[], ledger: LedgerReconciliation | null): ReconciliationCells {
  const { paper, money } = ctx;
  const w = new SheetWriter(
    book,
    'Reconciliation',
    ctx,
    ['Account', 'Description', 'Prior TB', 'Cleaned ledger movement', 'Opening plus ledger', 'TB closing', 'Ledger difference', 'Item listing', 'Item difference', 'Note'],
    [18, 28, 22, 22, 22, 22, 22, 22, 22, 36],
    'Listing amounts are the book closings on the item sheets. A blank amount stays unknown.',
  );
  const out: ReconciliationCells = { rows: [] };
  const rows = reconciliationRows(paper);
  if (rows.length === 0) {
    w.row({ cells: ['No accounts selected.'] });
    w.finish();
    return out;
  }
  // Each amount column keeps its exact sum while every row's figure is exact.
  const sums = new Map<number, bigint | null>([3, 4, 5, 6, 7, 8, 9].map((c) => [c, 0n]));
  const add = (column: number, cents: bigint | null) => {
    const sum = sums.get(column) ?? null;
    sums.set(column, sum === null || cents === null ? null : sum + cents);
  };
  const first = w.at;
  for (const row of rows) {
    const columns = ledgerColumns(row, ledger);
    const notes: string[] = [];
    const asAmount = (text: string): { cell: BookCell; cents: bigint | null } => {
      const cents = exactCents(text);
      if (cents !== null) return { cell: { amount: text, unit: money }, cents };
      notes.push(text);
      if (text === 'Opening blank on the trial balance — read as nil' || text === 'No postings — no movement') return { cell: { amount: '0', unit: money }, cents: 0n };
      return { cell: null, cents: null };
    };
    const at = w.at;
    const prior = asAmount(columns.priorText);
    const movement = asAmount(columns.movementText);
    const tb = exactCents(row.tb);
    const accountItems = paper.items.map((item, i) => ({ item, cells: items[i]! })).filter((x) => x.item.accountCode === row.code);
    const listingExact = accountItems.length > 0 && accountItems.every((x) => x.cells.closingExact);
    if (accountItems.length === 0) notes.push('None listed');
    else if (!listingExact) notes.push('Unknown');
    const expected = prior.cents !== null && movement.cents !== null ? prior.cents + movement.cents : null;
    const listed = listingExact ? exactCents(row.listed) : null;
    const listing = accountItems.map((x) => `${quoted(x.cells.sheet)}!B${x.cells.closingRow}`).join('+');
    const formula = (text: string, cents: bigint | null): BookCell => (cents === null ? null : { formula: text, result: centsOf(cents), unit: money });
    const ledgerDifference = tb !== null && expected !== null ? tb - expected : null;
    const itemDifference = tb !== null && listed !== null ? tb - listed : null;
    w.row({
      cells: [
        { id: row.code },
        row.name,
        prior.cell,
        movement.cell,
        formula(`C${at}+D${at}`, expected),
        tb === null ? null : { amount: row.tb, unit: money },
        formula(`F${at}-E${at}`, ledgerDifference),
        // Excel refuses a formula past 8,192 characters: a long listing keeps its exact sum instead.
        listing.length <= maxFormulaLength ? formula(listing, listed) : listed === null ? null : { amount: centsOf(listed), unit: money },
        formula(`F${at}-H${at}`, itemDifference),
        notes.join(' '),
      ],
    });
    [prior.cents, movement.cents, expected, tb, ledgerDifference, listed, itemDifference].forEach((c, i) => add(i + 3, c));
    out.rows.push({ code: row.code, name: row.name, tbRow: at, tbExact: tb !== null, listingExact: listed !== null, listed: accountItems.length > 0 });
  }
  const last = w.at - 1;
  const totals = [3, 4, 5, 6, 7, 8, 9].map((c): BookCell => {
    const sum = sums.get(c) ?? null;
    const letter = String.fromCharCode(64 + c);
    return sum === null ? null : { formula: `SUM(${letter}${first}:${letter}${last})`, result: centsOf(sum), unit: money };
  });
  w.row({ cells: ['Totals', null, ...totals, 'A total is shown only where every amount in that column is exact.'], total: true });
  w.finish();
  return out;
}

function analyticsSheet(book: Workbook, ctx: Context): void {
  const { paper, money } = ctx;
  const w = new SheetWriter(book, 'Analytics', ctx, ['Account', 'Description', 'Current', 'Prior', 'Movement', 'Note'], [18, 28, 22, 22, 22, 36], 'Current and prior from the trial balance.');
  const rows = reconciliationRows(paper);
  if (rows.length === 0) {
    w.row({ cells: ['No accounts selected.'] });
    w.finish();
    return;
  }
  const first = w.at;
  let current = 0n;
  let prior = 0n;
  let allCurrent = true;
  let allPrior = true;
  for (const row of rows) {
    const c = exactCents(row.tb);
    const p = exactCents(row.prior);
    allCurrent &&= c !== null;
    allPrior &&= p !== null;
    current += c ?? 0n;
    prior += p ?? 0n;
    const at = w.at;
    w.row({
      cells: [
        { id: row.code },
        row.name,
        c === null ? null : { amount: row.tb, unit: money },
        p === null ? null : { amount: row.prior, unit: money },
        c !== null && p !== null ? { formula: `C${at}-D${at}`, result: centsOf(c - p), unit: money } : null,
        c === null || p === null ? blankFormulaNote : '',
      ],
    });
  }
  const last = w.at - 1;
  w.row({
    cells: [
      'Totals',
      null,
      allCurrent ? { formula: `SUM(C${first}:C${last})`, result: centsOf(current), unit: money } : null,
      allPrior ? { formula: `SUM(D${first}:D${last})`, result: centsOf(prior), unit: money } : null,
      allCurrent && allPrior ? { formula: `SUM(E${first}:E${last})`, result: centsOf(current - prior), unit: money } : null,
      'A total is shown only where every amount in that column is exact.',
    ],
    total: true,
  });
  w.finish();
}

function selectionSheet(book: Workbook, ctx: Context): void {
  const { paper } = ctx;
  const selection = currentSelection(paper);
  let note: string;
  if (selection !== null) {
    note = `Method: ${methodLabels[selection.method] ?? selection.method} Reason: ${orDash(selection.reason)} Population: ${paper.items.length}. Selected: ${selection.ids.length}. Seed: ${orDash(selection.seed)} Targeted selection gives no statistical extrapolation. Full selection means every listed item, and it is not proof that the population is complete.`;
  } else if (paper.selection !== null) note = `Previous selection is stale; retained in the paper. Previous method: ${methodLabels[paper.selection.method] ?? paper.selection.method}.`;
  else note = 'No selection recorded.';
  const w = new SheetWriter(book, 'Selection', ctx, ['Item', 'Account', 'Counterparty', 'In selection', 'Selection reason'], [22, 16, 32, 28, 36], note);
  const chosen = new Set(selection?.ids ?? []);
  if (paper.items.length === 0) w.row({ cells: ['No items on this paper.'] });
  for (const item of paper.items) w.row({ cells: [{ id: item.id }, { id: item.accountCode }, item.counterparty, chosen.has(item.id) ? 'Selected' : 'Not currently selected', item.selectionReason] });
  w.finish();
}

function proceduresSheet(book: Workbook, ctx: Context): void {
  const w = new SheetWriter(book, 'Procedures', ctx, ['Procedure', 'Instruction', 'Reference'], [36, 72, 32], 'The procedure catalogue of this paper.');
  for (const proc of balanceProcedures(ctx.paper)) w.row({ cells: [proc.title, proc.instruction, proc.reference], bold: true });
  w.finish();
}

// ---- A loan item's contractual rows ---------------------------------------------------

const pick = (options: Readonly<Record<string, string>>, value: string): string => options[value] ?? (value === '' ? dash : value);
const interestKinds: Readonly<Record<string, string>> = { no: 'Explicitly interest-free', yes: 'Fixed effective-dated rate', official: 'Official rate', prime: 'Prime-linked rate' };
const repaymentKinds: Readonly<Record<string, string>> = {
  'on-demand': 'On demand', 'fixed-maturity': 'Fixed maturity', 'fixed-instalment': 'Fixed instalment', 'no-plan': 'No supported plan \u2014 classification review',
};
const classificationWords: Readonly<Record<string, string>> = {
  'group-company': 'Group company', bank: 'Bank', 'unrelated-company': 'Unrelated company', 'other-third-party': 'Other third party', 'other-related-party': 'Other related party',
};
const boundaryWords: Readonly<Record<string, string>> = { 'loan-anniversary': 'Loan anniversary', 'entity-year-end': 'Entity year end', 'explicit-date': 'Explicit date' };

function contractualTermsRows(w: SheetWriter, ctx: Context, loan: LoanWork): void {
  const d = loan.draft;
  const percent: AmountUnit = { percent: true };
  w.row({ cells: ['Counterparty classification', null, pick(classificationWords, d.classification)] });
  w.row({ cells: ['Direction', null, d.direction === 'payable' ? 'Payable' : 'Receivable'] });
  w.row({ cells: ['Security', null, d.secured ? 'Secured' : 'Unsecured', null, null, null, d.securityDetails] });
  w.row({ cells: ['Supported opening date', { date: d.verifiedDate }] });
  w.row({ cells: ['Supported opening principal (unsigned)', { amount: exactCents(d.verifiedBalance) === null ? null : d.verifiedBalance, unit: ctx.money }, null, null, null, null, d.evidence] });
  w.row({ cells: ['Contractual interest', null, pick(interestKinds, d.bearsInterest)] });
  if (d.bearsInterest !== '' && d.bearsInterest !== 'no') {
    const rate = /^-?\d+(\.\d{1,2})?$/.test(d.ratePercent.trim()) ? d.ratePercent.trim() : null;
    w.row({ cells: ['Annual rate', rate === null ? d.ratePercent : { amount: rate, unit: percent }, 'Percent per year.'] });
    w.row({ cells: ['Rate effective date', { date: d.rateEffectiveDate }] });
    w.row({ cells: ['Day-count basis', null, d.accrualBasis] });
    w.row({ cells: ['Accrual frequency', null, d.accrualFrequency] });
    w.row({ cells: ['Capitalisation frequency', null, d.capitalizationFrequency] });
    w.row({ cells: ['Capitalisation boundary', null, pick(boundaryWords, d.capitalizationBoundary)] });
  }
  w.row({ cells: ['Repayment terms', null, pick(repaymentKinds, d.repaymentChoice), null, null, null, d.noPlanNote] });
  w.row({ cells: ['Maturity date', { date: d.maturityDate }] });
}

/** The contractual roll-forward and what goes with it; the row of "Book closing less calculated total", when written. */
function loanRows(w: SheetWriter, ctx: Context, item: BalanceItem, closingRow: number): number | null {
  const { paper, money } = ctx;
  const loan = item.loan!;
  const result = loan.result;
  const payable = isPayableKind(paper.kind);
  const cents = (c: bigint | null): BookCell => (c === null ? null : { amount: centsOf(c), unit: money });
  const amount = (text: string | null): BookCell => ({ amount: text === null || exactCents(text) === null ? null : text, unit: money });
  const roll = contractualRollForward(paper, item);
  const side = payable
    ? 'The lines in this section keep the signed figure, the same way the calculation stored it. The amount owed section below negates it: a credit is a positive amount still owed, and a debit is a negative amount owed, an overpayment / debit balance.'
    : 'Contractual principal is a debit (positive) on this paper.';
  w.row({ cells: ['Contractual roll-forward', null, roll.note === '' ? side : `${side} ${roll.note}`], bold: true });
  let differenceRow: number | null = null;
  if (result !== null) {
    const f = roll.state === 'tied' ? roll.figures : null;
    let closingPrincipalRow: number;
    if (f) {
      const first = w.row({ cells: ['Opening principal', cents(f.opening)] });
      w.row({ cells: ['Advances', cents(f.advances)] });
      w.row({ cells: ['Repayments', cents(f.repayments)] });
      const last = w.row({ cells: ['Interest capitalised into principal', cents(f.capitalised)] });
      const sumRow = w.row({ cells: ['Principal roll-forward', { formula: `SUM(B${first}:B${last})`, result: centsOf(f.opening + f.advances + f.repayments + f.capitalised), unit: money }] });
      closingPrincipalRow = w.row({ cells: ['Closing principal', amount(result.principal), `Calculation reference ${result.reference}. Calculated ${result.calculatedAt}.`] });
      w.row({ cells: ['Roll-forward difference', { formula: `B${closingPrincipalRow}-B${sumRow}`, result: centsOf(f.closing - (f.opening + f.advances + f.repayments + f.capitalised)), unit: money }] });
      w.row({ cells: ['Interest charged', cents(f.interestCharged)] });
    } else {
      closingPrincipalRow = w.row({ cells: ['Closing principal', amount(result.principal), `Calculation reference ${result.reference}. Calculated ${result.calculatedAt}.`] });
    }
    const accrued = f ? closingAccruedInterest(paper, item) : null;
    w.row({
      cells: accrued?.state === 'ready'
        ? ['Interest paid', cents(payable ? -accrued.paid : accrued.paid), accrued.detail]
        : ['Interest paid', null, 'Cash interest paid is not held as its own figure. Closing accrued interest is on its own line.'],
    });
    const ifNothingRow = w.row({
      cells: ['Interest if nothing was settled', amount(result.accruedInterest), 'Reference only. This is the interest the calculation charges if nothing was settled. It is not the closing accrual.'],
    });
    w.row({ cells: ['Closing accrued interest', accrued?.state === 'ready' ? cents(payable ? -accrued.accrued : accrued.accrued) : null, accrued?.state === 'ready' ? accrued.detail : accrued?.detail ?? ''] });
    const p = exactCents(result.principal);
    const a = exactCents(result.accruedInterest);
    const t = exactCents(result.total);
    const totalRow = w.row({
      cells: ['Calculated total', p !== null && a !== null && t !== null && p + a === t ? { formula: `B${closingPrincipalRow}+B${ifNothingRow}`, result: result.total, unit: money } : amount(result.total)],
    });
    if (f) {
      const cur = w.row({ cells: ['Current principal', cents(f.current)] });
      const non = w.row({ cells: ['Non-current principal', cents(f.nonCurrent)] });
      w.row({
        cells: ['Current plus non-current less closing principal', f.current !== null && f.nonCurrent !== null ? { formula: `B${cur}+B${non}-B${closingPrincipalRow}`, result: centsOf(f.current + f.nonCurrent - f.closing), unit: money } : null],
      });
      const words = [outcomeLabels[f.outcome] ?? f.outcome, f.reviewReason ?? '', ...f.flags.map(flagText), 'Accrued interest is classified separately from principal.'].filter((x) => x !== '');
      w.row({ cells: ['Classification', null, words.join(' ')] });
    } else w.row({ cells: ['Classification', null, result.classification] });
    const closing = exactCents(item.closing);
    differenceRow =
      closing !== null && t !== null
        ? w.row({ cells: ['Book closing less calculated total', { formula: `B${closingRow}-B${totalRow}`, result: centsOf(closing - t), unit: money }] })
        : w.row({ cells: ['Book closing less calculated total', null, blankFormulaNote] });
    if (f) {
      const recorded = exactCents(item.interest);
      w.row({ cells: ['Recorded interest less interest charged', recorded === null ? null : cents(recorded - f.interestCharged), recorded === null ? blankFormulaNote : ''] });
      for (const source of loan.imports) {
        const sample = source.txSample;
        if (!sample) continue;
        const k = sample.rows.length;
        w.row({
          cells: [
            'Transactions chosen for testing',
            null,
            sample.method === 'random'
              ? `${k} of ${sample.population} ledger movements, random draw. Seed ${sample.seed}. Simple random sample: a seeded shuffle of the ledger lines in order, first ${sample.size} kept.`
              : `${k} of ${sample.population} ledger movements, chosen by hand.`,
          ],
        });
        for (const r of sample.rows) w.row({ cells: ['Transaction to test', amount(r.amount), `${r.date} \u00b7 ${r.description} \u00b7 ${r.reference}`, null, null, null, `Source row ${r.sourceRow}`] });
      }
      const year = interestForTheYear(paper, item);
      if (year && !('problem' in year)) {
        w.row({ cells: ['Interest for the year, recalculated from the terms', cents(year.recalculated), `${year.from} to ${year.to}`] });
        w.row({ cells: ['Interest the books carry for the year', cents(year.compared), year.comparedWith === 'ledger' ? 'Agreed ledger interest lines.' : year.comparedWith === 'books' ? 'The Interest figure in the book roll-forward.' : 'Nothing to compare yet.'] });
        w.row({ cells: ['Interest in the books less recalculated interest', cents(year.difference)] });
      }
      if (payable) {
        w.row({ cells: ['Amount owed', null, 'Each figure above negated: a credit is a positive amount still owed.'], bold: true });
        w.row({ cells: ['Amount still owed', cents(-f.closing)] });
        w.row({ cells: ['Total still owed', cents(-f.total)] });
        w.row({ cells: ['Trial balance, as an amount owed', closing === null ? null : cents(-closing)] });
        w.row({ cells: ['Trial balance less the amount still owed', closing === null ? null : cents(f.closing - closing)] });
      }
      for (const line of loanJourney(paper, item)) w.row({ cells: [line.label, amount(line.amount), `${line.mark}. ${line.detail}`] });
      w.row({ cells: ['Movements outside the window', { integer: f.excludedCount }, 'Those movements are not in the principal roll-forward.'] });
      for (const m of f.included) {
        const origin = m.reversed ? 'Reversed' : m.origin === 'gl-import' ? 'General ledger' : 'Manual movement';
        const words = [m.description ?? '', m.sourceReference ?? ''].filter((x) => x.trim() !== '').join('; ');
        w.row({ cells: ['Movement', cents(payable ? -m.deltaCents : m.deltaCents), `${origin}${words === '' ? '' : `. ${words}`}`, null, null, null, m.date] });
      }
    }
  }
  const d = loan.draft;
  if (d.bearsInterest === 'yes') w.row({ cells: ['Opening rate', /^\d+(\.\d{1,2})?$/.test(d.ratePercent.trim()) ? { amount: d.ratePercent.trim(), unit: { percent: true } } : d.ratePercent, 'Fixed effective-dated rate'] });
  for (const r of loan.rates) {
    w.row({ cells: ['Rate change', /^\d+(\.\d{1,2})?$/.test(r.percent.trim()) ? { amount: r.percent.trim(), unit: { percent: true } } : r.percent, 'Later contractual rate', null, null, r.reference, r.date] });
  }
  for (const o of loan.primeOverrides ?? []) {
    const detail = [o.date !== undefined ? `Effective date ${o.date}. The table date was ${o.stepDate}.` : '', o.loanRate !== undefined ? `Loan rate ${o.loanRate}%.` : ''].filter((x) => x !== '').join(' ');
    w.row({ cells: ['Prime rate override', null, 'Edited on the prime table.', null, null, detail] });
  }
  return differenceRow;
}

function interestSheet(book: Workbook, ctx: Context): void {
  const { paper } = ctx;
  const prepaid = paper.kind === 'prepayments';
  const w = new SheetWriter(
    book,
    'Interest schedule',
    ctx,
    ['Loan or Service', 'From', 'To', 'Days', 'Rate', 'Interest', 'Capitalised', 'Closing principal'],
    [28, 16, 16, 12, 18, 18, 18, 22],
    prepaid
      ? 'A prepayment is a service already paid for. This sheet does not work out interest.'
      : 'Daily accrual is summed by calendar month from the same cents the calculation stored. Monthly accrual is one row per month and rounds each rate segment. A mid-month rate change can be one cent away from rounding that month once.',
  );
  if (prepaid) w.row({ cells: ['No interest is worked out on a prepayment.'] });
  else if (paper.items.length === 0) w.row({ cells: ['No loans on this paper.'] });
  else
    for (const item of paper.items) {
      const name = item.counterparty.trim() === '' ? 'Loan' : item.counterparty;
      const roll = contractualRollForward(paper, item);
      if (roll.state !== 'tied') {
        w.row({ cells: [name, roll.note] });
        continue;
      }
      const sign = isPayableKind(paper.kind) ? -1n : 1n;
      const money = ctx.money;
      if (roll.figures.months.length === 0) w.row({ cells: [name, 'No interest days in this period.'] });
      let total = 0n;
      for (const m of roll.figures.months) {
        const rates = [...new Set(m.rates.map((r) => ratePercentText(r)))].map((r) => `${r}%`);
        total += m.interestCents * sign;
        w.row({
          cells: [
            name, { date: m.coveredStart }, { date: m.coveredEnd }, { integer: m.dayCount }, rates.length <= 1 ? (rates[0] ?? '') : `${rates.slice(0, -1).join(', ')} and ${rates.at(-1)!}`,
            { amount: centsOf(m.interestCents * sign), unit: money }, { amount: centsOf(m.capitalizedCents * sign), unit: money }, { amount: centsOf(m.closingBalanceCents * sign), unit: money },
          ],
        });
      }
      if (roll.figures.months.length > 0) w.row({ cells: ['Interest charged', null, null, null, null, { amount: centsOf(total), unit: money }], total: true });
    }
  w.finish();
}

function summarySheet(book: Workbook, ctx: Context, recon: ReconciliationCells, items: ItemCells[], points: string[]): void {
  const { paper, money } = ctx;
  const w = new SheetWriter(book, 'Summary', ctx, ['Line', 'Amount', 'Detail', 'Reference'], [36, 22, 56, 36], 'Read this sheet first.');
  w.row({ cells: ['Trial balance and listing', null, 'Amounts below are formulas to Reconciliation, where that sheet has an exact figure.'], bold: true });
  const rows = reconciliationRows(paper);
  recon.rows.forEach((r, i) => {
    const row = rows[i]!;
    const label = `${r.code} ${r.name}`.trim();
    w.row({ cells: ['TB closing', r.tbExact ? { formula: `Reconciliation!F${r.tbRow}`, result: row.tb, unit: money } : null, label, 'Reconciliation'] });
    if (!r.listed) w.row({ cells: ['Item listing', null, `${label}. None listed.`, 'Reconciliation'] });
    else {
      w.row({ cells: ['Item listing', r.listingExact ? { formula: `Reconciliation!H${r.tbRow}`, result: row.listed, unit: money } : null, label, 'Reconciliation'] });
      w.row({ cells: ['TB less listing', r.listingExact && r.tbExact ? { formula: `Reconciliation!I${r.tbRow}`, result: row.difference, unit: money } : null, label, 'Reconciliation'] });
    }
  });
  const selection = currentSelection(paper);
  w.row({ cells: ['Selection method', null, selection ? (methodLabels[selection.method] ?? selection.method) : 'No selection recorded.'] });
  w.row({ cells: ['Population count', { integer: paper.items.length }] });
  w.row({ cells: ['Selected count', { integer: selection?.ids.length ?? 0 }] });
  w.row({ cells: ['Selection limitation', null, 'Targeted selection gives no statistical extrapolation. Full selection means every listed item, and it is not proof that the population is complete.'] });
  w.row({ cells: ['Exceptions'], bold: true });
  if (points.length === 0) w.row({ cells: ['Exception', null, 'No outstanding review point.'] });
  for (const p of points) w.row({ cells: ['Exception', null, p] });
  paper.items.forEach((item, i) => {
    const cells = items[i]!;
    const result = item.loan?.result;
    if (!result || cells.calculatedDifferenceRow === null) return;
    const closing = exactCents(item.closing);
    const total = exactCents(result.total);
    w.row({
      cells: [
        'Book closing less calculated total',
        closing !== null && total !== null ? { formula: `${quoted(cells.sheet)}!B${cells.calculatedDifferenceRow}`, result: centsOf(closing - total), unit: money } : null,
        item.counterparty,
        cells.sheet,
      ],
    });
  });
  const conclusion = conclusionRows(paper, points);
  for (const [label, value] of conclusion) w.row({ cells: [label, null, value] });
  w.finish();
}

function conclusionRows(paper: BalancePaper, points: string[]): [string, string][] {
  return [
    ['Status', points.length > 0 ? 'INCOMPLETE / REVIEW REQUIRED' : 'Procedures recorded; reviewer judgement remains'],
    ['Written conclusion', paper.conclusion.trim() === '' ? 'No conclusion written yet.' : paper.conclusion],
    ['Reviewer', paper.reviewer],
    ['Reviewer basis', paper.reviewedBasis !== '' && paper.reviewedBasis === reviewBasis(paper) ? 'Current' : 'Review again after the latest changes.'],
    ['Prepared by', '________'],
    ['Reviewed by', paper.reviewer.trim() === '' ? '________' : paper.reviewer],
  ];
}

function completenessSheet(book: Workbook, ctx: Context): void {
  const r = ctx.paper.completeness;
  const w = new SheetWriter(book, 'Completeness', ctx, ['Work performed', 'Result', 'Evidence', 'Status'], [42, 42, 42, 32], 'Work beyond the selected trial-balance accounts.');
  w.row({ cells: [r.work, r.result, r.evidence, `${statusWords[r.status] ?? r.status}${r.status !== 'not-started' && !(r.basis !== '' && r.basis === ctx.selection) ? ' — inputs changed' : ''}`] });
  w.finish();
}

function reviewPointsSheet(book: Workbook, ctx: Context, points: string[]): void {
  const w = new SheetWriter(book, 'Review points', ctx, ['#', 'Outstanding review'], [10, 110], 'Outstanding points to clear before sign-off.');
  if (points.length === 0) w.row({ cells: [null, 'No outstanding review point.'] });
  points.forEach((p, i) => w.row({ cells: [{ integer: i + 1 }, p] }));
  w.finish();
}

function exactAmountsSheet(book: Workbook, ctx: Context): void {
  const entries = [...ctx.register.entries];
  const w = new SheetWriter(
    book,
    'Exact amounts',
    ctx,
    ['Sheet', 'Cell', 'Exact original decimal', 'Currency / unit', 'Representation'],
    [28, 14, 36, 24, 56],
    'Audit evidence, not a second numeric population. Original decimals remain text.',
  );
  if (entries.length === 0) w.row({ cells: ['No exact amounts on this paper.'] });
  for (const e of entries) w.row({ cells: [e.sheet, { id: e.cell }, { id: e.exact }, e.unit, e.representation] });
  w.finish();
}

function recordSheet(book: Workbook, ctx: Context, pieces: string[]): void {
  const w = new SheetWriter(
    book,
    'Complete record',
    ctx,
    ['Part', 'JSON text'],
    [16, 42],
    'Machine copy of the saved paper. Parse each JSON text cell with JSON.parse, then concatenate those strings in row order. The working paper is saved as its own JSON file; this sheet is not a restore path.',
    true,
  );
  // Written straight to the cells: nearly a million rows do not go through the row styling.
  const sheet = w.sheet;
  sheet.getColumn(2).numFmt = '@';
  pieces.forEach((piece, i) => {
    const row = sheet.getRow(firstDataRow + i);
    row.getCell(1).value = i + 1;
    row.getCell(2).value = JSON.stringify(piece);
  });
  if (pieces.length > 0) sheet.autoFilter = { from: { row: 3, column: 1 }, to: { row: 3 + pieces.length, column: 2 } };
}

// ---- The cover -----------------------------------------------------------------------

function coverSections(ctx: Context, points: string[]): CoverSection[] {
  const { paper } = ctx;
  const code = /^[A-Z]{3}$/.test(paper.currency) ? paper.currency : '';
  const money = (text: string) => (text.trim() === '' ? dash : { amount: text, currency: code });
  const accounts = paper.accounts.map((c) => `${c} ${paper.source?.lines.find((l) => l.accountCode === c)?.accountName ?? ''}`.trim());
  const edition =
    paper.framework === 'ifrs'
      ? 'Not applicable'
      : (smeEditions(paper.periodStart).find((e) => e.edition === paper.edition && e.earlyAdoption === paper.earlyAdoption)?.label ?? (paper.edition !== '' ? `${paper.edition} edition` : dash));
  const s = paper.sampling;
  const assertion = s.assertion === '' ? '' : capitalised(s.assertion as string);
  return [
    {
      heading: 'Engagement',
      rows: [
        { label: 'Client', value: orDash(paper.client) },
        { label: 'Year end', value: orDash(paper.yearEnd) },
        { label: 'Period start', value: orDash(paper.periodStart) },
        { label: 'Working paper', value: balanceKindTitles[paper.kind] },
        { label: 'Which accounts', value: whichAccountsText[paper.kind] },
        { label: 'Accounts on this paper', value: accounts.length === 0 ? 'No trial-balance account is selected on this paper yet.' : accounts.join('; ') },
        { label: 'Framework', value: paper.framework === 'ifrsForSmes' ? 'IFRS for SMEs' : paper.framework === 'ifrs' ? 'Full IFRS' : dash },
        { label: 'SME edition', value: edition },
        { label: 'Currency', value: orDash(paper.currency) },
        { label: 'Normal sign', value: s.normalSign === '1' ? 'Debit positive' : s.normalSign === '-1' ? 'Credit negative' : 'Sign still to choose' },
        { label: 'Source', value: paper.source?.name ?? dash },
        { label: 'Source origin', value: paper.source === null ? dash : paper.source.origin === 'reviewed-import' ? 'Reviewed import' : 'Engagement trial balance' },
      ],
    },
    {
      heading: 'Materiality',
      rows: [
        { label: 'Materiality', value: money(paper.overallMateriality) },
        { label: 'Performance materiality', value: money(paper.performanceMateriality) },
        { label: 'Specific materiality', value: money(s.specificMateriality) },
      ],
    },
    {
      heading: 'Risk recorded on this paper',
      rows: [
        {
          label: 'Recorded assessment',
          value: assertion === '' ? 'No assertion recorded on this paper.' : `${assertion}: risk of material misstatement ${capitalised(orDash(s.rmm))}; assurance ${capitalised(orDash(s.assurance))}`,
        },
      ],
    },
    { heading: 'Scope', rows: [{ label: 'Scope', value: orDash(paper.scope) }] },
    {
      heading: 'Procedures and where',
      rows: [
        { label: 'Procedures', value: balanceProcedures(paper).map((p) => p.title).join('; ') },
        {
          label: 'Where',
          value:
            'Summary is the sheet to read first. Reconciliation compares the trial balance with the item listing. Each item has its own sheet. Interest schedule shows the retained interest by month, from the same cents. The procedure catalogue is on Procedures, and the answers are on the item. Outstanding points are numbered on Review points.',
        },
      ],
    },
    {
      heading: 'Conclusion',
      rows: [...conclusionRows(paper, points).map(([label, value]) => ({ label, value: orDash(value) })), { label: 'Tick legend', value: legend }],
    },
  ];
}

// ---- The workbook --------------------------------------------------------------------

/**
 * The workbook's bytes, or the refusal to show. Nothing is built when the
 * machine copy would pass the sheet's last row or an item sheet cannot be named.
 */
export async function buildBalanceWorkbook(paper: BalancePaper, ledger: LedgerReconciliation | null = null): Promise<BalanceWorkbookBuild> {
  const pieces = recordPieces(JSON.stringify(paper));
  if (firstDataRow - 1 + pieces.length > lastSheetRow) return { ok: false, message: tooLargeMessage };
  const named = itemSheetNames(paper.items);
  if (!named.ok) return named;

  const { default: ExcelJS } = await import('exceljs');
  const book = new ExcelJS.Workbook();
  book.creator = 'Ledvik Audit';
  book.calcProperties = { fullCalcOnLoad: true };
  const ctx: Context = { paper, selection: selectionBasis(paper), register: new AmountRegister(), money: { currency: /^[A-Z]{3}$/.test(paper.currency) ? paper.currency : null } };
  const points = reviewPoints(paper);

  const cover = addCoverSheet(book, {
    product: 'Ledvik Audit',
    title: `${balanceKindTitles[paper.kind]} — ${paper.client}`,
    sections: coverSections(ctx, points),
    note: 'The sheets after this cover keep the amounts, the items and the procedure responses. This cover does not change them.',
  });
  cover.pageSetup = { ...cover.pageSetup, orientation: 'landscape', fitToPage: true, fitToWidth: 1, fitToHeight: 0, printTitlesRow: '4:5' };
  cover.headerFooter = { ...cover.headerFooter, oddFooter: `&L${balanceKindTitles[paper.kind].replace(/&/g, '&&')}&CPage &P of &N` };

  // The sheets before the items point at the item sheets' cells: they are set out first and written after.
  for (const name of ['Summary', 'Reconciliation', 'Analytics', 'Selection', 'Procedures']) book.addWorksheet(name);
  const itemCells = paper.items.map((item, i) => itemSheet(book, ctx, item, named.names[i]!));
  const recon = reconciliationSheet(book, ctx, itemCells, ledger);
  summarySheet(book, ctx, recon, itemCells, points);
  analyticsSheet(book, ctx);
  selectionSheet(book, ctx);
  proceduresSheet(book, ctx);
  interestSheet(book, ctx);
  completenessSheet(book, ctx);
  reviewPointsSheet(book, ctx, points);
  exactAmountsSheet(book, ctx);
  recordSheet(book, ctx, pieces);

  const bytes = await writeFinishedWorkbook(book);
  return { ok: true, bytes };
}
