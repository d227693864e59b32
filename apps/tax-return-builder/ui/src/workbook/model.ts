// The tax computation workbook as a sheet model: the cover, the one-page
// summary, the detail of every difference, the deferred tax schedule, the
// rate reconciliation, the journals, the two notes, the special worksheets,
// the prior-year review and, when the review register holds any item, the
// warnings. Built from the document and its compiled output only; amounts
// are rounded to cents here, the writer only styles what it is given.

import { MONTH_ABBREVIATIONS } from '@ledvik/ui-shared/dates/months';
import { displayTime } from '@ledvik/ui-shared/display';
import { readAmount } from '../document/amounts';
import type { TaxWorkbookDocument } from '../document/document';
import { exportCents } from '../document/rounding';
import type { CompiledDeferredRow } from '../deferred/deferredTax';
import type { TaxNote } from '../disclosure/disclosure';
import type { CompiledOutput } from '../review/compiledOutput';
import { buildReviewRegister, collectReviewItems, type ReviewRegister } from '../review/register';

/** A cell: a text or a number. */
export type SheetCell = string | number;
/** A row: its cells; an empty list is an empty row. */
export type SheetRow = SheetCell[];

export interface SheetLayout {
  title?: number;
  subtitle?: number;
  sectionRows?: number[];
  headerRows?: number[];
  totalRows?: number[];
  /** 0-based columns whose numbers get the money format; all numbers do when absent. */
  moneyColumns?: number[];
}

export interface Sheet {
  name: string;
  rows: SheetRow[];
  layout: SheetLayout;
}

export type SheetModel = Sheet[];

export interface TaxWorkbookModelOptions {
  /** The time the cover gives as generated (now by default). */
  now?: Date;
  /** The review register the page holds (built from the document and output when absent). */
  register?: ReviewRegister;
}

/** Rand rounded to cents after adding the machine epsilon, so that 1.005 gives 1.01. */
export function workbookAmount(value: number): number {
  return exportCents(value);
}

/** Whether an amount shows: rounded, more than half a cent either side of zero. */
const shown = (value: number) => Math.abs(workbookAmount(value)) > 0.005;

/** A stored year-month-day as "28 Feb 2026"; any other text, or a month outside 01 to 12, as it stands. */
export function workbookDate(value: unknown): string {
  const text = typeof value === 'string' ? value : value === undefined || value === null ? '' : String(value);
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!match) return text;
  const month = Number(match[2]);
  if (month < 1 || month > 12) return text;
  return `${match[3]} ${MONTH_ABBREVIATIONS[month - 1]} ${match[1]}`;
}

/** A rate as stored followed by a percent sign: 27 gives "27%", 27.5 gives "27.5%". */
const percent = (rate: number) => `${rate}%`;

const textOf = (value: unknown) => (typeof value === 'string' ? value : value === undefined || value === null ? '' : String(value));

/** One row of the sheet builder with the style it takes. */
type RowKind = 'title' | 'subtitle' | 'section' | 'header' | 'total' | 'body';

class SheetBuilder {
  readonly rows: SheetRow[] = [];
  private readonly layout: SheetLayout = {};

  constructor(private readonly width: number | null = null) {}

  add(cells: SheetCell[], kind: RowKind = 'body'): this {
    const index = this.rows.length;
    const filled = this.width !== null && cells.length > 0 ? [...cells, ...Array<string>(Math.max(0, this.width - cells.length)).fill('')] : cells;
    this.rows.push(filled);
    const list = (key: 'sectionRows' | 'headerRows' | 'totalRows') => (this.layout[key] ??= []).push(index);
    if (kind === 'title') this.layout.title ??= index;
    else if (kind === 'subtitle') this.layout.subtitle ??= index;
    else if (kind === 'section') list('sectionRows');
    else if (kind === 'header') list('headerRows');
    else if (kind === 'total') list('totalRows');
    return this;
  }

  empty(): this {
    return this.add([]);
  }

  sheet(name: string, moneyColumns?: number[]): Sheet {
    return { name, rows: this.rows, layout: { ...this.layout, ...(moneyColumns ? { moneyColumns } : {}) } };
  }
}

/** A line a worksheet owns on the temporary differences, with its act reference and source. */
interface WorksheetOwnedLine {
  description: string;
  direction: string;
  amount: number;
  actReference: string;
  source: string;
}

const isDisposalReversal = (description: string) =>
  description.includes('Reverse accounting profit on disposal') || description.includes('Reverse accounting loss on disposal');

function worksheetOwnedLines(output: CompiledOutput): WorksheetOwnedLine[] {
  const t = output.currentTax;
  const line = (l: { description: string; direction: string; calculatedAmount?: number; amount: number }, actReference: string, source: string) => ({
    description: textOf(l.description),
    direction: textOf(l.direction),
    amount: l.calculatedAmount ?? l.amount,
    actReference,
    source,
  });
  return [
    ...t.capitalDevelopment.farmingLimit.generatedLines.map((l) =>
      line(l, 'First Schedule paragraph 12', 'From the farming worksheet. Not edited on this sheet.'),
    ),
    ...t.cgt.generatedLines
      .filter((l) => isDisposalReversal(textOf(l.description)))
      .map((l) => line(l, 'Income Tax Act, Eighth Schedule', 'From the capital gains worksheet. Not edited on this sheet.')),
    ...t.donations.generatedLines.map((l) => line(l, 'Income Tax Act, section 18A', 'From the donations worksheet. Not edited on this sheet.')),
    ...t.doubtfulDebts.generatedLines.map((l) =>
      line(
        l,
        /provision/i.test(textOf(l.description)) ? 'Income Tax Act, section 11(a) read with section 23(g)' : 'Income Tax Act, section 11(j)',
        'From the doubtful debts worksheet. Not edited on this sheet.',
      ),
    ),
  ];
}

/** The amount a difference line enters the computation with: its calculated amount when present. */
const lineAmount = (row: { calculatedAmount?: number; amount: number }) => (typeof row.calculatedAmount === 'number' ? row.calculatedAmount : row.amount);

const signedBalance = (balance: number, side: string | undefined) => (side === 'asset' ? balance : side === 'liability' ? -balance : 0);
const signedOpening = (row: CompiledDeferredRow) => signedBalance(row.openingBalance, row.openingPosition ?? row.position);
const signedClosing = (row: CompiledDeferredRow) => signedBalance(row.closingBalance, row.position);

const contents: readonly (readonly [string, string])[] = [
  [
    'Summary',
    'The whole pack on one page: the computation from profit before tax, the income tax expense note, the rate reconciliation in rand and percent, and the deferred tax note. This is the sheet to send to whoever writes the statements.',
  ],
  ['Permanent Differences', 'Items never deductible or never taxable, with the section relied on.'],
  ['Temporary Differences', 'Items timing-different for tax, including the lines the worksheets own.'],
  ['Deferred Tax Schedule', 'Per item: carrying amount, tax base, the difference and the deferred tax on it.'],
  ['Tax Reconciliation', 'Accounting profit at the statutory rate reconciled to the total tax expense.'],
  ['Tax Note', 'Income tax expense and effective rate, in financial-statement note form.'],
  ['Deferred Tax Note', 'The deferred tax note, with the measurement basis and per-item explanations.'],
  ['Tax Journals', 'The journals to post, each balanced.'],
  ['CGT', 'Capital gains: the disposal reversal and the taxable gain at the inclusion rate.'],
  ['Donations', 'Section 18A donations, the 10% limit and the base it ran on, and the excess carried forward.'],
  ['Farming', 'First Schedule paragraph 12 capital development and its qualifying balance.'],
  ['s6quat', 'Section 6quat rebate for foreign tax, and any unused rebate carried forward.'],
  ['Assessed-loss DTA Review', 'Whether a deferred tax asset is recognised on the assessed loss, and on what.'],
  ['Prior Year DT Review', 'Opening deferred tax agreed to the prior-year statements.'],
];

/** The figures several sheets share. */
interface Figures {
  document: TaxWorkbookDocument;
  output: CompiledOutput;
  register: ReviewRegister;
  company: string;
  yearEnd: string;
  rate: number;
  priorRate: number | undefined;
  currentBeforeRebate: number;
  rebate: number;
  underProvision: number;
  provisionalPaid: number;
  withholding: number;
  openingBalance: number;
  totalCurrentTax: number;
  worksheetLines: WorksheetOwnedLine[];
  worksheetTotal: number;
  otherMovements: number;
  rateChange: number;
  now: Date;
}

function figuresOf(document: TaxWorkbookDocument, output: CompiledOutput, options: TaxWorkbookModelOptions): Figures {
  const t = output.currentTax;
  const balance = t.taxBalance ?? {};
  const worksheetLines = worksheetOwnedLines(output);
  const worksheetTotal = worksheetLines.reduce((s, l) => s + l.amount, 0);
  const underProvision = balance.priorYearUnderProvision ?? 0;
  return {
    document,
    output,
    register: options.register ?? buildReviewRegister(collectReviewItems(document, output), document.reviewAcceptances),
    company: textOf(document.companyName),
    yearEnd: workbookDate(document.financialYearEnd),
    rate: t.rate,
    priorRate: output.deferredTax.priorGlobalRate,
    currentBeforeRebate: t.normalTaxBeforeRebate ?? t.currentTax,
    rebate: t.s6quat?.rebateUsed ?? 0,
    underProvision,
    provisionalPaid: (balance.provisional1 ?? 0) + (balance.provisional2 ?? 0),
    withholding: balance.withholdingTax ?? 0,
    openingBalance: balance.openingTaxBalance ?? 0,
    totalCurrentTax: t.currentTax + underProvision,
    worksheetLines,
    worksheetTotal,
    otherMovements: t.taxableIncomeBeforeLoss - (t.accountingProfit + t.permanentTotal + t.temporaryTotal + worksheetTotal),
    rateChange: output.reconciliation.reconItems.filter((i) => /rate change/i.test(i.label)).reduce((s, i) => s + i.amount, 0),
    now: options.now ?? new Date(),
  };
}

const a = workbookAmount;

function coverSheet(f: Figures): Sheet {
  const t = f.output.currentTax;
  const difference = f.output.reconciliation.reconDifference;
  const b = new SheetBuilder()
    .add(['Ledvik Tax Return Builder'], 'title')
    .add(['Income tax computation and notes'], 'subtitle')
    .empty()
    .add(['Entity and period'], 'section')
    .add(['Entity', f.company])
    .add(['Responsible person', textOf(f.document.responsiblePerson)])
    .add(['Financial year end', f.yearEnd])
    .add(['Statutory tax rate', percent(f.rate)]);
  if (f.priorRate !== undefined) b.add(['Prior-year tax rate', percent(f.priorRate)]);
  b.add(['Generated', displayTime(f.now.toISOString())])
    .empty()
    .add(['Result'], 'section')
    .add(['Taxable income', a(t.taxableIncomeAfterLoss)])
    .add(['Total current tax expense', a(f.totalCurrentTax)])
    .add(['Deferred tax movement (P&L)', a(f.output.deferredTax.totals.plMovement)])
    .add(['Total tax expense', a(f.totalCurrentTax + f.output.deferredTax.totals.plMovement)], 'total')
    .add([
      'Rate reconciliation',
      Math.abs(difference) <= 0.5 ? 'Agrees to total tax expense' : `Open by ${String(a(difference))} — see Tax Reconciliation`,
    ])
    .empty()
    .add(['Contents'], 'section')
    .add(['Sheet', 'What it contains'], 'header');
  for (const [sheet, what] of contents) b.add([sheet, what]);
  return b.sheet('Cover');
}

/** Percentage of profit of an amount: rounded, or an empty text when the profit is nil. */
function percentOfProfit(amount: number, profit: number): SheetCell {
  return Math.abs(profit) > 0.005 ? a((amount / profit) * 100) : '';
}

function summarySheet(f: Figures): Sheet {
  const t = f.output.currentTax;
  const u = f.output.reconciliation;
  const n = f.output.deferredTax;
  const b = new SheetBuilder(4);
  const c = percent(f.rate);
  b.add([`${f.company || 'Entity'} - income tax computation and notes`], 'title')
    .add([`For the year ended ${f.yearEnd}`], 'subtitle')
    .empty()
    .add(['Prepared by', textOf(f.document.responsiblePerson)])
    .add(['Statutory tax rate', c]);
  if (f.priorRate !== undefined) b.add(['Prior-year tax rate', percent(f.priorRate)]);
  b.empty();

  b.add(['1 - Income tax computation'], 'section').add(['Net profit / (loss) before tax', a(t.accountingProfit)]).empty();
  b.add(['Permanent differences'], 'section');
  for (const row of t.permanentDifferences) {
    if (shown(lineAmount(row))) b.add([textOf(row.description) || 'Permanent difference', a(lineAmount(row)), '', textOf(row.actReference)]);
  }
  b.add(['Total permanent differences', a(t.permanentTotal)], 'total').empty();
  b.add(['Temporary differences'], 'section');
  for (const row of t.temporaryDifferences) {
    if (shown(lineAmount(row))) b.add([textOf(row.description) || 'Temporary difference', a(lineAmount(row)), '', textOf(row.actReference)]);
  }
  b.add(['Total temporary differences', a(t.temporaryTotal)], 'total');
  if (f.worksheetLines.length > 0) {
    b.empty().add(['Worksheet adjustments'], 'section');
    for (const line of f.worksheetLines) if (shown(line.amount)) b.add([line.description, a(line.amount), '', line.actReference]);
    b.add(['Total worksheet adjustments', a(f.worksheetTotal)], 'total');
  }
  if (shown(f.otherMovements)) b.add(['Other movements per the computation', a(f.otherMovements)]);
  b.empty().add(['Taxable income before assessed loss', a(t.taxableIncomeBeforeLoss)], 'total');
  if (shown(t.assessedLossUtilised)) b.add(['Assessed loss utilised', a(-t.assessedLossUtilised)]);
  b.add(['Taxable income', a(t.taxableIncomeAfterLoss)], 'total').empty();

  b.add([`Current tax at ${c}`, a(f.currentBeforeRebate)]);
  if (shown(f.rebate)) b.add(['Less: section 6quat rebate', a(-f.rebate)]);
  if (shown(f.underProvision)) b.add(['Prior year under/(over) provision', a(f.underProvision)]);
  b.add(['Total current tax expense', a(f.totalCurrentTax)], 'total');
  if (shown(f.openingBalance)) b.add(['Opening SARS normal-tax balance', a(f.openingBalance)]);
  b.add(['Provisional tax paid (first and second)', a(-f.provisionalPaid)])
    .add(['Withholding / foreign tax paid', a(-f.withholding)])
    .add(['Closing tax payable / (refundable)', a(t.closingTaxBalance)], 'total')
    .empty();

  b.add(['2 - Income tax expense'], 'section')
    .add(['Note to the annual financial statements - major components'])
    .add(['Current tax'], 'section')
    .add(['Current year charge', a(t.currentTax)]);
  if (shown(f.underProvision)) b.add(['Prior year under/(over) provision', a(f.underProvision)]);
  b.add(['Deferred tax'], 'section').add(['Originating and reversing temporary differences', a(n.totals.plMovement - f.rateChange)]);
  if (shown(f.rateChange)) b.add(['Effect of the change in the tax rate', a(f.rateChange)]);
  b.add(['Total income tax expense', a(u.actualTaxExpense)], 'total').empty();

  b.add(['3 - Tax rate reconciliation'], 'section')
    .add(['Reconciling item', 'R', '%'], 'header')
    .add(['Profit / (loss) before tax', a(u.accountingProfit)])
    .add([`Tax at the statutory rate of ${c}`, a(u.expectedTax), f.rate]);
  for (const item of u.reconItems) {
    if (!shown(item.amount)) continue;
    b.add([`${item.label}${item.preparerEntered ? ' (preparer-entered)' : ''}`, a(item.amount), percentOfProfit(item.amount, u.accountingProfit)]);
  }
  b.add(['Income tax expense', a(u.actualTaxExpense), a(u.effectiveTaxRate)], 'total');
  if (Math.abs(u.reconDifference) > 0.5) b.add(['Unreconciled difference - review before use', a(u.reconDifference)]);
  b.empty();

  b.add(['4 - Deferred tax'], 'section')
    .add(['Note to the annual financial statements'])
    .add(['Movement for the year'], 'section')
    .add(['Opening deferred tax asset / (liability)', a(n.totals.openingDeferredTax)])
    .add(['Recognised in profit or loss', a(-n.totals.plMovement)])
    .add(['Closing deferred tax asset / (liability)', a(n.totals.closingDeferredTax)], 'total')
    .empty()
    .add(['Analysis by temporary difference', 'Opening', 'Movement', 'Closing'], 'header');
  for (const row of n.items) {
    if (row.position === 'nil' && !shown(row.openingBalance)) continue;
    const opening = signedOpening(row);
    const closing = signedClosing(row);
    b.add([textOf(row.description) || 'Deferred tax item', a(opening), a(closing - opening), a(closing)]);
  }
  b.add(
    ['Total deferred tax', a(n.totals.openingDeferredTax), a(n.totals.closingDeferredTax - n.totals.openingDeferredTax), a(n.totals.closingDeferredTax)],
    'total',
  ).empty();

  b.add(['Presented in the statement of financial position'], 'section')
    .add(['Deferred tax assets', a(n.totals.totalAsset)])
    .add(['Deferred tax liabilities', a(-n.totals.totalLiability)])
    .add(['Net deferred tax asset / (liability)', a(n.totals.netBalance)], 'total');
  const loss = t.assessedLossDeferredTax;
  if (shown(loss.unrecognisedDta)) {
    b.add([
      'Unrecognised deferred tax asset on the assessed loss',
      a(loss.unrecognisedDta),
      '',
      textOf(loss.preparerNote) || 'No deferred tax asset is recognised on this portion of the loss.',
    ]);
  }
  b.empty();

  const r = f.register;
  b.add(['5 - Review status'], 'section')
    .add(['Open review warnings', String(r.open.length)])
    .add(['Of those, items that must be fixed', String(r.blocking.length)])
    .add(['Accepted review warnings', String(r.accepted.length)])
    .add([
      r.open.length > 0
        ? 'Open items are listed on the Warnings sheet. Resolve them before the figures are used.'
        : 'No open review warnings on the compiled output.',
    ]);
  return b.sheet('Summary', [1, 3]);
}

const differenceHeader = ['Description', 'Act Reference', 'Treatment', 'Amount (R)', 'Notes'];

function permanentSheet(f: Figures): Sheet {
  const b = new SheetBuilder().add(differenceHeader, 'header');
  for (const row of f.output.currentTax.permanentDifferences) {
    b.add([textOf(row.description), textOf(row.actReference), textOf(row.treatment), a(lineAmount(row)), textOf(row.notes)]);
  }
  return b.sheet('Permanent Differences');
}

function temporarySheet(f: Figures): Sheet {
  const t = f.output.currentTax;
  const b = new SheetBuilder().add(differenceHeader, 'header');
  for (const row of t.temporaryDifferences) {
    b.add([textOf(row.description), textOf(row.actReference), textOf(row.treatment), a(lineAmount(row)), textOf(row.notes)]);
  }
  if (f.worksheetLines.length > 0) {
    b.add(['Worksheet-owned lines'], 'section');
    for (const line of f.worksheetLines) b.add([line.description, line.actReference, line.direction, a(line.amount), line.source]);
  }
  const generatedReversals = t.cgt.generatedLines.filter((l) => isDisposalReversal(textOf(l.description))).reduce((s, l) => s + lineAmount(l), 0);
  const total =
    t.temporaryTotal +
    t.capitalDevelopment.farmingLimit.adjustmentTotal +
    t.doubtfulDebts.adjustmentTotal +
    t.donations.adjustmentTotal +
    t.donations.addBackTotal +
    generatedReversals;
  b.add(['Total temporary differences', '', '', a(total), ''], 'total');
  return b.sheet('Temporary Differences');
}

function sideText(row: CompiledDeferredRow): string {
  return row.openingPosition !== undefined && row.openingPosition !== row.position ? `${row.openingPosition} → ${row.position}` : row.position;
}

function scheduleSheet(f: Figures): Sheet {
  const items = f.output.deferredTax.items;
  const wide = items.some((r) => r.measurement !== undefined || textOf(r.explanation) !== '' || r.needsClassification || (r as { itemKind?: unknown }).itemKind !== undefined);
  const header = ['Description', 'Opening Balance (R)', 'Movement (R)', 'Closing Balance (R)', 'Position'];
  if (wide) header.push('Item kind', 'Classification status', 'CA open (R)', 'CA close (R)', 'TB open (R)', 'TB close (R)', 'TD close (R)', 'Explanation');
  const b = new SheetBuilder().add(header, 'header');
  for (const row of items) {
    const cells: SheetRow = [textOf(row.description), a(row.openingBalance), a(row.movement), a(row.closingBalance), sideText(row)];
    if (wide) {
      const m = row.measurement;
      const status = m?.classificationStatus ?? (row.needsClassification ? 'needs_classification' : '');
      cells.push(textOf(m?.itemKind), status);
      if (m) cells.push(a(m.openingCarryingAmount), a(m.closingCarryingAmount), a(m.openingTaxBase), a(m.closingTaxBase), a(m.closingTemporaryDifference));
      else cells.push('', '', '', '', '');
      cells.push(textOf(row.explanation));
    }
    b.add(cells);
  }
  return b.sheet('Deferred Tax Schedule');
}

function reconciliationSheet(f: Figures): Sheet {
  const u = f.output.reconciliation;
  const c = f.rate;
  const b = new SheetBuilder()
    .add(['Description', 'Full amount (R)', 'Tax effect (R)'], 'header')
    .add(['Accounting profit/(loss) before tax', a(u.accountingProfit), a(u.expectedTax)]);
  for (const item of u.reconItems) {
    if (!shown(item.amount)) continue;
    const full: SheetCell = item.preparerEntered ? '' : c === 0 ? 0 : a(item.amount / (c / 100));
    b.add([item.label, full, a(item.amount)]);
  }
  b.add(['Total tax expense per workbook', '', a(u.actualTaxExpense)], 'total').add(['Difference', '', a(u.reconDifference)], 'total');
  return b.sheet('Tax Reconciliation');
}

function journalsSheet(f: Figures): Sheet {
  const b = new SheetBuilder().add(['Title', 'Period', 'Account', 'Debit (R)', 'Credit (R)', 'Narration'], 'header');
  let lines = 0;
  for (const journal of f.output.journals) {
    for (const line of journal.lines) {
      b.add([textOf(journal.title), textOf(journal.periodLabel), textOf(line.account), a(line.debit), a(line.credit), textOf(line.narration)]);
      lines += 1;
    }
  }
  if (lines === 0) b.add(['No tax journals for the current computation.']);
  return b.sheet('Tax Journals');
}

function noteBlock(b: SheetBuilder, note: TaxNote | undefined, title: string, totalPrefix: string): void {
  b.add([note?.title || title], 'section');
  if (note) {
    for (const paragraph of note.paragraphs) b.add([paragraph]);
    if (note.rows.length > 0) {
      b.empty();
      for (const row of note.rows) {
        const label = `${row.label}${row.preparerEntered ? ' (preparer-entered)' : ''}`;
        b.add([label, a(row.amount)], row.label.startsWith(totalPrefix) ? 'total' : 'body');
      }
    }
  }
  b.empty();
}

function noteSheet(f: Figures, name: string, subtitle: string, notes: readonly string[], totalPrefix: string): Sheet {
  const b = new SheetBuilder()
    .add([`${f.company || 'Entity'} — notes to the financial statements`], 'title')
    .add([`${subtitle}, for the year ended ${f.yearEnd}`], 'subtitle')
    .empty();
  for (const title of notes) noteBlock(b, f.output.disclosure.notes.find((n) => n.title === title), title, totalPrefix);
  return b.sheet(name);
}

function cgtSheet(f: Figures): Sheet {
  const g = f.output.currentTax.cgt;
  const b = new SheetBuilder().add(['Description', 'Amount (R)'], 'header');
  const any = [g.accountingProfitOnDisposal, g.accountingLossOnDisposal, g.netCapitalGain, g.netCapitalLoss].some(shown) || g.generatedLines.length > 0;
  if (!any) return b.add(['No capital gains tax items.']).sheet('CGT');
  b.add(['Accounting profit on disposal (reversed)', a(g.accountingProfitOnDisposal)])
    .add(['Accounting loss on disposal (reversed)', a(g.accountingLossOnDisposal)])
    .add(['Net capital gain', a(g.netCapitalGain)])
    .add(['Net capital loss', a(g.netCapitalLoss)])
    .add(['Inclusion rate', percent(g.inclusionRate)])
    .add(['Taxable capital gain included in income', a(g.taxableCapitalGain)])
    .add(['Net CGT adjustment to taxable income', a(g.adjustmentTotal)])
    .add(['Assessed capital loss carried forward', a(g.assessedCapitalLossCarriedForward)])
    .add([`Company tax effect (at ${percent(f.rate)})`, a((g.taxableCapitalGain * f.rate) / 100)]);
  return b.sheet('CGT');
}

function donationsSheet(f: Figures): Sheet {
  const d = f.output.currentTax.donations;
  const base =
    d.limitBase === 'before_assessed_loss'
      ? 'Taxable income before the section 20 assessed-loss set-off'
      : 'Taxable income after the section 20 assessed-loss set-off';
  return new SheetBuilder()
    .add(['Description', 'Amount (R)'], 'header')
    .add(['Section 18A donations paid in the year', a(d.currentYearDonations)])
    .add(['Excess brought forward — deemed paid this year', a(d.broughtForwardExcess)])
    .add(['Total available for deduction', a(d.totalAvailable)])
    .add(['Limit base used', base])
    .add(['Limit base amount', a(d.limitBaseAmount)])
    .add([`Limit at ${percent(d.limitRate)}`, a(d.limit)])
    .add(['Allowed deduction (section 18A)', a(d.allowableDeduction)], 'total')
    .add(['Excess carried forward to the next year', a(d.excessCarriedForward)], 'total')
    .empty()
    .add(['Deferred tax on the excess carried forward'], 'section')
    .add(['Recognition', d.undetermined ? 'Not yet determined' : textOf(d.recognitionOption)])
    .add(['Recognised excess (R)', a(d.recognisedCarriedForward)])
    .add(['Unrecognised excess (R)', a(d.unrecognisedCarriedForward)])
    .add(['Deferred tax asset recognised (R)', a(d.recognisedDta)])
    .add(['Deferred tax asset not recognised (R)', a(d.unrecognisedDta)])
    .add(['Opening deferred tax asset (R)', a(d.openingRecognisedDta)])
    .add(['Preparer note', textOf(d.preparerNote)])
    .sheet('Donations');
}

function farmingSheet(f: Figures): Sheet {
  const g = f.output.currentTax.capitalDevelopment.farmingLimit;
  const b = new SheetBuilder().add(['Description', 'Amount (R)'], 'header');
  const any = [
    g.farmingIncome,
    g.farmingOperatingExpenses,
    g.otherFarmingDeductionsBeforeLimitedCapitalDevelopment,
    g.unlimitedCapitalDevelopmentDeductions,
    g.currentYearLimitedCapitalDevelopmentIncurred,
    g.broughtForwardQualifyingBalance,
    g.nonFarmingTaxableIncome,
    g.taxableIncomeBeforeLimitedCapitalDevelopment,
  ].some(shown);
  if (!any) return b.add(['No farming capital development items.']).sheet('Farming');
  b.add(['Farming income/revenue', a(g.farmingIncome)])
    .add(['Farming operating expenses', a(g.farmingOperatingExpenses)])
    .add(['Other farming deductions before limited capital development', a(g.otherFarmingDeductionsBeforeLimitedCapitalDevelopment)])
    .add(['Unlimited capital development deductions', a(g.unlimitedCapitalDevelopmentDeductions)])
    .add(['Taxable income before limited capital development', a(g.taxableIncomeBeforeLimitedCapitalDevelopment)])
    .add(['Non-farming taxable income', a(g.nonFarmingTaxableIncome)])
    .add(['Farming taxable income before limited capital development', a(g.farmingTaxableIncomeBeforeLimitedCapitalDevelopment)])
    .add(['Current year limited capital development incurred', a(g.currentYearLimitedCapitalDevelopmentIncurred)])
    .add(['Brought forward qualifying balance', a(g.broughtForwardQualifyingBalance)])
    .add(['Limited capital development available', a(g.availableLimitedCapitalDevelopment)])
    .add(['Allowed deduction (First Schedule paragraph 12)', a(g.allowedLimitedCapitalDevelopmentDeduction)], 'total')
    .add(['Qualifying balance carried forward', a(g.capitalDevelopmentQualifyingBalanceCarriedForward)], 'total')
    .add(['Deduction applied to taxable income', a(g.adjustmentTotal)]);
  return b.sheet('Farming');
}

function s6quatSheet(f: Figures): Sheet {
  const s = f.output.currentTax.s6quat;
  const b = new SheetBuilder().add(['Description', 'Amount (R)'], 'header');
  const any = [s.foreignIncomeIncluded, s.foreignTaxPaid, s.unusedRebateBroughtForward, s.rebateUsed, s.unusedRebateCarriedForward].some(shown);
  if (!any) return b.add(['No section 6quat rebate items.']).sheet('s6quat');
  b.add(['Foreign income included in taxable income', a(s.foreignIncomeIncluded)])
    .add(['Foreign tax paid / payable', a(s.foreignTaxPaid)])
    .add(['Unused s6quat rebate brought forward', a(s.unusedRebateBroughtForward)])
    .add(['Limitation (pro-rata South African tax)', a(s.limitation)])
    .add(['Rebate used', a(s.rebateUsed)])
    .add(['Unused rebate carried forward', a(s.unusedRebateCarriedForward)])
    .add(['Section 6quat(1C) deduction election', 'Not applied — rebate route only']);
  return b.sheet('s6quat');
}

function assessedLossSheet(f: Figures): Sheet {
  const t = f.output.currentTax;
  const l = t.assessedLossDeferredTax;
  const b = new SheetBuilder().add(['Field', 'Value'], 'header');
  const perAfs = l.openingAssessedLossPerPriorYearAfs as number | null | undefined;
  if (perAfs !== undefined && perAfs !== null) {
    b.add(['Assessed loss brought forward — per latest assessment (R)', a(t.assessedLossOpeningBalance)])
      .add(['Assessed loss brought forward — per signed prior-year AFS (R)', a(perAfs)])
      .add(['Change in the prior-year assessed loss (R)', a(t.assessedLossOpeningBalance - perAfs)])
      .add(['Tax effect of the change — reconciling item (R)', a(l.priorYearAssessedLossAdjustment ?? 0)]);
  }
  b.add(['Opening recognition option', textOf(l.openingRecognitionOption)])
    .add(['Opening recognised assessed loss (R)', a(l.openingRecognisedAssessedLossAmount)])
    .add(['Opening unrecognised assessed loss (R)', a(l.openingUnrecognisedAssessedLossAmount)])
    .add(['Recognition option', textOf(l.recognitionOption)])
    .add(['Recognised DTA (R)', a(l.recognisedDta)])
    .add(['Unrecognised DTA (R)', a(l.unrecognisedDta)])
    .add(['Reconciliation effect of unrecognised DTA (R)', a(l.reconEffectOfUnrecognisedDta)])
    .add(['Assessed loss utilised — not previously recognised (R)', a(l.utilisationEffect ?? 0)])
    .add([textOf(l.statusChangeLabel) || 'Recognition status change (R)', a(l.statusChangeEffect ?? 0)])
    .add(['Preparer note', textOf(l.preparerNote)]);
  return b.sheet('Assessed-loss DTA Review');
}

function priorYearSheet(f: Figures): Sheet {
  const b = new SheetBuilder().add(
    ['Item', 'Prior per DT Schedule (R)', 'Prior per FS/TB (R)', 'Source', 'Variance (R)', 'Status'],
    'header',
  );
  const rows = Array.isArray(f.document.deferredTax?.priorYearReview) ? f.document.deferredTax.priorYearReview : [];
  for (const row of rows) {
    const schedule = readAmount(row.priorPerSchedule);
    const statements = readAmount(row.priorPerFS);
    const variance = schedule - statements;
    b.add([textOf(row.item), a(schedule), a(statements), textOf(row.source), a(variance), Math.abs(variance) > 0.005 ? 'Investigate' : 'Agreed']);
  }
  if (rows.length === 0) b.add(['No prior-year review items.']);
  return b.sheet('Prior Year DT Review');
}

function warningsSheet(f: Figures): Sheet {
  const b = new SheetBuilder().add(
    ['Sheet', 'Description', 'Detail', 'Severity', 'Status', 'Accepted by', 'Accepted at', 'Acceptance reason', 'How to resolve'],
    'header',
  );
  for (const item of f.register.items) {
    const acceptance = f.register.accepted.find((x) => x.id === item.id)?.acceptance;
    b.add([
      item.sourceLabel,
      item.description || item.sourceLabel,
      item.message,
      item.severity,
      acceptance ? 'Accepted' : 'Open',
      textOf(acceptance?.acceptedBy),
      textOf(acceptance?.acceptedAt),
      textOf(acceptance?.reason),
      item.howToFix,
    ]);
  }
  return b.sheet('Warnings');
}

/** The sheet model of the whole pack: fifteen sheets, and "Warnings" when the review register has an item. */
export function buildTaxWorkbookModel(document: TaxWorkbookDocument, output: CompiledOutput, options: TaxWorkbookModelOptions = {}): SheetModel {
  const f = figuresOf(document, output, options);
  const sheets = [
    coverSheet(f),
    summarySheet(f),
    permanentSheet(f),
    temporarySheet(f),
    scheduleSheet(f),
    reconciliationSheet(f),
    journalsSheet(f),
    noteSheet(f, 'Tax Note', 'Income tax', ['Income tax expense', 'Effective tax rate'], 'Total income tax expense'),
    noteSheet(f, 'Deferred Tax Note', 'Deferred tax', ['Deferred tax'], 'Closing net deferred tax'),
    cgtSheet(f),
    donationsSheet(f),
    farmingSheet(f),
    s6quatSheet(f),
    assessedLossSheet(f),
    priorYearSheet(f),
  ];
  if (f.register.items.length > 0) sheets.push(warningsSheet(f));
  return sheets;
}
