// The trade paper's reviewer workbook: a cover, the lead, the balances by
// review group, the sample, every procedure response, the unrecorded-
// liabilities search, the register of exact amounts and the complete paper
// as JSON text. Built from the saved paper alone; it changes no amount and
// the bytes go out through the export command.

import type { Cell, Workbook, Worksheet } from 'exceljs';

import { addCoverSheet, type CoverRow, type CoverSection } from '@ledvik/ui-shared/workbook/cover';
import { writeFinishedWorkbook } from '@ledvik/ui-shared/workbook/finishing';
import { fitRowHeights, palette, safeText, styleHeaderRow } from '@ledvik/ui-shared/workbook';

import { AmountRegister, isExactDecimal, limitedSentence, writeAmountCell, type AmountUnit } from '../../paper/amountCells';
import { centsText } from '../../paper/amounts';
import { exactCents } from '../../paper/trialBalanceLines';
import { comparisonSheets as priorYearSheets } from '../comparison/comparisonSheets';
import { ageingBuckets, bucketShare, recastAgeing } from '../rules/ageing';
import { checkTradePaperComplete } from '../rules/completion';
import { leadKeys, leadProcedureTexts, type AgeingReport, type ProcedureResponse, type RetainedSource, type TradePaper } from '../rules/document';
import { drawReadiness, drawnIds, namedIds, partyRoute, residualParties, routeCounts, routeSummary, tradeParties, type Party, type TestingRoute } from '../rules/sampleSelection';
import {
  ageingTie,
  controlAmount,
  daysBlankReason,
  displayCurrency,
  leadAmountsUsed,
  leadDifferences,
  reportCurrencyConflicts,
  selectedAccounts,
  tradeDays,
} from '../rules/tieOut';

export type WorkbookBuild = { ok: true; bytes: Uint8Array } | { ok: false; message: string };

export const currencyConflictRefusal =
  'Resolve party identity and row/report currency conflicts in retained ageing data before exporting. No currency conversion or relabelling is permitted.';
export const selectionCaution = 'Selection is not testing completed. Review all unresolved matters.';
export const debtorsNoSearch = 'A debtors paper does not search payments after the year end.';
export const responsePartLength = 8000;
export const recordPartLength = 16000;

export const tabColours = { front: 'FF0F1B2D', balances: 'FF304153', sample: 'FF0C7257', comparison: 'FF5C6B7A', record: 'FF8A8178' } as const;
type Tab = keyof typeof tabColours;

const tints = { opposite: 'FFF1E4DF', material: 'FFE2F1E9', long: 'FFF4E8DB', check: 'FFE8E9E7' } as const;

// ---- Cells and sheets ------------------------------------------------------------------

/** One cell to write: plain text or a number, or an amount the register keeps. */
export type SheetCell = string | number | null | { amount: string; unit: AmountUnit };

export interface SheetPlan {
  name: string;
  tab: Tab;
  headings: readonly string[];
  widths?: readonly number[];
  title?: string;
  note?: string;
  /** A detail sheet prints at full size instead of one page wide. */
  detail?: boolean;
  rows: readonly { cells: readonly SheetCell[]; tint?: string }[];
  /** Columns (1-based) formatted as text. */
  textColumns?: readonly number[];
}

interface Context {
  paper: TradePaper;
  register: AmountRegister;
  currency: AmountUnit;
}

const kindWords = (paper: TradePaper): string => (paper.kind === 'debtors' ? 'Trade debtors' : 'Trade creditors');

function banner(paper: TradePaper, title?: string): string {
  const parts = [kindWords(paper), paper.client, paper.yearEnd, paper.reference.trim() !== '' ? `Reference ${paper.reference}` : '', title ?? ''];
  return parts.filter((p) => p !== '').join(' | ');
}

function writeCell(cell: Cell, value: SheetCell, sheet: string, ctx: Context): void {
  if (value !== null && typeof value === 'object') writeAmountCell(cell, value.amount, value.unit, sheet, ctx.register);
  else if (typeof value === 'number') cell.value = value;
  // A plain decimal (an exact amount kept as evidence) is never read as a formula.
  else if (value !== null && isExactDecimal(value)) cell.value = value;
  else cell.value = safeText(value);
}

function addPlannedSheet(book: Workbook, plan: SheetPlan, ctx: Context): Worksheet {
  const columns = plan.headings.length;
  const sheet = book.addWorksheet(plan.name, { properties: { tabColor: { argb: tabColours[plan.tab] } } });
  for (let c = 1; c <= columns; c += 1) sheet.getColumn(c).width = plan.widths?.[c - 1] ?? (c === 1 ? 28 : 36);
  for (const c of plan.textColumns ?? []) sheet.getColumn(c).numFmt = '@';

  sheet.mergeCells(1, 1, 1, columns);
  const top = sheet.getCell(1, 1);
  top.value = safeText(banner(ctx.paper, plan.title));
  top.font = { bold: true, size: 14, color: { argb: palette.navy } };
  sheet.getRow(1).height = 24;
  sheet.mergeCells(2, 1, 2, columns);
  const second = sheet.getCell(2, 1);
  second.alignment = { vertical: 'top', wrapText: true };
  styleHeaderRow(sheet.getRow(3), columns);
  plan.headings.forEach((h, i) => (sheet.getCell(3, i + 1).value = h));

  plan.rows.forEach((row, index) => {
    const r = sheet.getRow(4 + index);
    row.cells.forEach((value, i) => {
      const cell = r.getCell(i + 1);
      writeCell(cell, value, plan.name, ctx);
      cell.alignment = { vertical: 'top', wrapText: true };
      if (row.tint && cell.fill === undefined) cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: row.tint } };
    });
  });

  const limited = ctx.register.limitedOn(plan.name);
  second.value = [selectionCaution, plan.note ?? '', limited > 0 ? limitedSentence(limited) : ''].filter((t) => t !== '').join(' ');

  sheet.views = [{ state: 'frozen', ySplit: 3, showGridLines: true }];
  if (plan.rows.length > 0) sheet.autoFilter = { from: { row: 3, column: 1 }, to: { row: 3 + plan.rows.length, column: columns } };
  sheet.pageSetup = {
    ...sheet.pageSetup,
    orientation: 'landscape',
    paperSize: 9,
    margins: { left: 0.25, right: 0.25, top: 0.4, bottom: 0.4, header: 0.15, footer: 0.15 },
    printTitlesRow: '1:3',
    ...(plan.detail ? { fitToPage: false } : { fitToPage: true, fitToWidth: 1, fitToHeight: 0 }),
  };
  sheet.headerFooter = { ...sheet.headerFooter, oddFooter: '&LTrade balance working paper&CPage &P of &N' };
  fitRowHeights(sheet);
  return sheet;
}

/** The text cut into numbered parts of at most `size` characters; one empty part for an empty text. */
export function textParts(text: string, size: number): string[] {
  if (text.length <= size) return [text];
  const parts: string[] = [];
  for (let at = 0; at < text.length; at += size) parts.push(text.slice(at, at + size));
  return parts;
}

// ---- Words ----------------------------------------------------------------------------

const statusWords: Readonly<Record<string, string>> = {
  not_started: 'Not started',
  in_progress: 'In progress',
  completed: 'Completed',
  not_applicable: 'Not applicable',
};
const statusText = (s: string): string => statusWords[s] ?? s;

const responded = (r: ProcedureResponse): boolean => r.status !== 'not_started' || r.evidence.trim() !== '' || r.finding.trim() !== '';

const routeText: Readonly<Record<TestingRoute, string>> = {
  'Directed review': 'Items selected for review',
  'MUS selected': 'Monetary unit sampling',
  'MUS not selected': 'Not in the sample',
  'Judgement selected': 'Selected on judgement',
  'Review required': 'Review required',
  'Zero balance': 'Zero balance',
};

function markWords(paper: TradePaper, party: Party, route: TestingRoute): string {
  const words: string[] = [];
  for (const flag of party.flags) {
    if (flag === 'Material') words.push('At or above the material amount');
    else if (flag === 'Opposite sign') words.push('Opposite sign');
    else if (flag === 'Long outstanding') words.push(`Older than ${paper.longDays} days`);
    else if (flag === 'Related party') words.push('Related party');
    else if (flag === 'Identity / amount review') words.push('The name or the amount needs a check');
    else if (flag === 'Age uncertainty') words.push('The age of this balance is uncertain');
    else if (flag === 'Zero balance') words.push('Zero balance');
  }
  if (route === 'MUS selected') words.push('Drawn in the random sample');
  else if (route === 'Judgement selected') words.push('Chosen by name');
  else if (route === 'MUS not selected') words.push('Not drawn');
  return words.join('; ');
}

function partyTint(party: Party): string | undefined {
  if (party.flags.includes('Opposite sign')) return tints.opposite;
  if (party.flags.includes('Material')) return tints.material;
  if (party.flags.includes('Long outstanding')) return tints.long;
  if (party.flags.some((f) => f === 'Related party' || f === 'Identity / amount review' || f === 'Age uncertainty')) return tints.check;
  return undefined;
}

// ---- Refusals --------------------------------------------------------------------------

function sourcesOf(paper: TradePaper): RetainedSource[] {
  const sources: (RetainedSource | null)[] = [paper.source, ...paper.history.map((h) => h.source), paper.comparison.prior];
  for (const archive of paper.comparison.archives) sources.push(archive.prior, archive.current);
  return sources.filter((s): s is RetainedSource => s !== null);
}

/** Why the paper cannot be exported, or null. */
export function workbookRefusal(paper: TradePaper): string | null {
  if (sourcesOf(paper).some((s) => reportCurrencyConflicts(s.report))) return currencyConflictRefusal;
  const messages = checkTradePaperComplete(paper);
  return messages.length > 0 ? messages.join(' ') : null;
}

// ---- Sheets ---------------------------------------------------------------------------

const hasAgeingColumns = (report: AgeingReport | undefined): boolean => report !== undefined && ageingBuckets(report).length > 0;

function leadPlan(ctx: Context): SheetPlan {
  const { paper } = ctx;
  const used = leadAmountsUsed(paper);
  const chosen = selectedAccounts(paper);
  const rows: SheetPlan['rows'][number][] = [];
  const amountRow = (label: string, text: string, fromTrialBalance: boolean) => {
    const exact = /^-?[0-9]+(\.[0-9]{1,2})?$/.test(text.trim());
    let evidence = 'Entered on this paper.';
    if (text.trim() === '') evidence = 'This figure has not been entered.';
    else if (!exact) evidence = 'This figure is not an exact amount, so the cell is blank.';
    else if (fromTrialBalance && paper.tbLead)
      evidence = `Accounts ${paper.tbLead.accounts.join(', ')} from ${paper.tbLead.source.name}. Last year's figure uses the same amount-owed rule. The amounts on the file are unchanged.`;
    rows.push({ cells: [label, exact ? { amount: text.trim(), unit: ctx.currency } : null, evidence] });
  };
  amountRow('Prior-year trial balance', used.priorTB, true);
  amountRow('Prior-year signed lead', used.priorLead, false);
  amountRow('Current-year trial balance', used.currentTB, true);
  amountRow('Current-year adjustments', used.adjustments, false);
  const differences = leadDifferences(paper);
  for (const [label, value] of Object.entries(differences)) {
    const percent = label.includes('%');
    rows.push({
      cells: [
        label,
        value === null ? null : { amount: percent ? centsText(BigInt(value)) : value, unit: percent ? { percent: true } : ctx.currency },
        value === null ? 'Left blank until both figures are on the paper.' : 'Calculated from the figures above. A percentage is shown to two decimals.',
      ],
    });
  }
  const tie = ageingTie(paper);
  rows.push({ cells: ['Scope', paper.scope.description, paper.scope.evidence] });
  rows.push({ cells: ['Control balance', { amount: controlAmount(paper), unit: ctx.currency }, displayCurrency(paper) ?? 'Currency still to choose'] });
  rows.push({ cells: ['Ageing net', paper.source ? { amount: String(paper.source.report.net_total ?? ''), unit: ctx.currency } : null, tie.label] });
  rows.push({ cells: ['Reconciling items', { amount: paper.scope.reconciling, unit: ctx.currency }, paper.scope.explanation] });
  rows.push({
    cells: [
      'Amount owed',
      chosen ? { amount: controlAmount(paper), unit: ctx.currency } : 'Not taken from a trial balance yet',
      'The tie, the days and the comparison use this amount. The trial-balance file is unchanged.',
    ],
  });
  rows.push({
    cells: [
      'Age analysis',
      paper.scope.ageingSign === '-1' ? 'This age analysis shows amounts owing as negative.' : 'Amounts owing are positive.',
      'Amounts owing are read as positive unless this age analysis is unusual.',
    ],
  });
  const days = tradeDays(paper);
  rows.push({ cells: ['Days', days?.days ?? '', days ? `${days.formula} ${days.note}` : (daysBlankReason(paper) ?? '')] });
  for (const key of leadKeys) {
    const r = paper.lead[key];
    const answer = [r.evidence, r.finding].filter((t) => t.trim() !== '').join(' — ');
    rows.push({ cells: [leadProcedureTexts[key], statusText(r.status), answer === '' ? 'No response written yet.' : answer] });
  }
  const readiness = drawReadiness(paper).map((l) => l.replace(/RMM/g, 'risk'));
  rows.push({ cells: ['Sampling readiness', readiness.length === 0 ? 'Ready for selection' : readiness.join('\n'), 'This line is readiness only. It is not the audit conclusion.'] });
  const status = paper.source?.report.status;
  rows.push({
    cells: [
      'Age analysis file',
      paper.source === null ? 'The age analysis file has not been read' : status === 'reconciled' ? 'The age analysis file adds up' : `The age analysis file needs a check (${String(status ?? 'unknown')})`,
      'This line is whether the file adds up. It is separate from the tie to the control account.',
    ],
  });
  return { name: 'Lead', tab: 'front', widths: [46, 28, 72], headings: ['Item', 'Value', 'Evidence / finding'], rows };
}

function ageingSummaryPlan(ctx: Context, report: AgeingReport): SheetPlan {
  const buckets = ageingBuckets(report);
  const known = buckets.every((b) => b.amount !== null);
  const total = known ? buckets.reduce((s, b) => s + b.amount!, 0n) : null;
  const rows: SheetPlan['rows'][number][] = buckets.map((b) => ({
    cells: [
      b.label,
      b.amount === null ? null : { amount: centsText(b.amount), unit: ctx.currency },
      bucketShare(b.amount, total) === null ? '' : `${bucketShare(b.amount, total)}%`,
      b.amount === null ? 'An amount in this column is missing.' : '',
    ],
  }));
  rows.push({ cells: ['Bucket total', total === null ? null : { amount: centsText(total), unit: ctx.currency }, '', total === null ? 'Uncertain. A missing column amount is not treated as zero.' : ''] });
  const recast = recastAgeing(report);
  const yes = (b: boolean) => (b ? 'Yes' : 'No');
  rows.push({ cells: ['Each row’s buckets add to its Total', yes(recast.rowsAddUp), '', recast.evidence] });
  rows.push({ cells: ['The column totals add to the grand total', yes(recast.columnsAddUp), '', ''] });
  rows.push({ cells: ['The grand total agrees to the file’s Total row', yes(recast.totalRowAgrees), '', ''] });
  for (const b of recast.breaks) rows.push({ cells: [b.where, '', '', b.detail] });
  return { name: 'Ageing summary', tab: 'balances', widths: [28, 24, 28, 72], title: 'Ageing buckets', headings: ['Bucket', 'Amount', 'Share of the ageing total', 'Note'], rows };
}

const partyHeadings = ['Party ID', 'Code', 'Name', 'Signed balance', 'Review groups', 'Review route', 'In the sample', 'Testing status', 'Currency'];
const partyWidths = [22, 14, 28, 22, 56, 32, 16, 18, 12];
const tintNote =
  'Row colour matches the mark: rose is negative, green is material, amber is long outstanding, and grey is related or needs a check. The words stay in Review groups.';

function partyPlan(ctx: Context, name: string, tab: Tab, parties: readonly Party[]): SheetPlan {
  const { paper } = ctx;
  const drawn = new Set(drawnIds(paper));
  const named = new Set(namedIds(paper));
  const currency = displayCurrency(paper) ?? '';
  const rows = parties.map((party) => {
    const route = partyRoute(party, drawn, named);
    const inSample = route === 'Directed review' || route === 'MUS selected' || route === 'Judgement selected';
    return {
      cells: [
        party.id,
        party.code,
        party.name,
        { amount: party.total, unit: ctx.currency },
        markWords(paper, party, route),
        routeText[route],
        inSample ? 'Yes' : 'No',
        statusText(paper.work[party.id]?.response.status ?? 'not_started'),
        currency,
      ] as SheetCell[],
      tint: partyTint(party),
    };
  });
  return { name, tab, widths: partyWidths, headings: partyHeadings, note: tintNote, rows };
}

function sourceRowsPlan(ctx: Context, report: AgeingReport): SheetPlan {
  const labels = report.buckets ?? {};
  const rows = report.records.map((r) => {
    const ages = Object.entries(r.buckets ?? {})
      .map(([key, value]) => `${String(labels[key]?.label ?? key)} ${value === null || value === undefined ? '' : String(value)}`.trim())
      .join('; ');
    const evidence = (r.age_analysis?.bucket_evidence ?? [])
      .map((e) => (typeof e.label === 'string' ? e.label : ''))
      .concat(typeof r.age_analysis?.straddle_note === 'string' ? [r.age_analysis.straddle_note] : [])
      .filter((t) => t !== '')
      .join('. ');
    return {
      cells: [
        r.id,
        r.account_id ?? '',
        r.name ?? '',
        typeof r.group === 'string' ? r.group : '',
        typeof r.sheet === 'string' ? r.sheet : '',
        r.row,
        typeof r.total === 'string' ? { amount: r.total, unit: ctx.currency } : null,
        ages,
        evidence,
      ] as SheetCell[],
    };
  });
  return {
    name: 'Source rows',
    tab: 'balances',
    widths: [68, 14, 28, 18, 16, 10, 22, 42, 42],
    headings: ['Record ID', 'Party code', 'Name', 'Group', 'Sheet', 'Row', 'Total', 'Age columns', 'Age evidence'],
    rows,
  };
}

function samplePlan(paper: TradePaper): SheetPlan {
  const selection = paper.selection;
  const ids = selection?.result.selection.selectedUnitIds ?? [];
  const rows: SheetPlan['rows'][number][] = [
    { cells: ['Seed', paper.seed] },
    { cells: ['This draw is the one in use', selection !== null && ids.length > 0 ? 'Yes' : 'No'] },
    { cells: ['Balances in this draw', ids.join('\n')] },
    { cells: ['Sample size', String(ids.length)] },
    { cells: ['Selected on judgement', (selection?.judgement?.ids ?? []).join('\n')] },
    { cells: ['Reason for those names', selection?.judgement?.reason ?? ''] },
  ];
  for (const j of paper.judgements) {
    rows.push({ cells: ['Risk recorded', `${j.assertion.replace(/_/g, ' ')}: risk of material misstatement ${j.rmm || 'still to assess'}; assurance ${j.assuranceObtained || 'still to assess'}`] });
  }
  (selection?.superseded ?? []).forEach((s, i) => {
    const drawnThen = ((s.result as { selection?: { selectedUnitIds?: unknown } } | null)?.selection?.selectedUnitIds ?? []) as unknown[];
    rows.push({
      cells: [
        `Earlier draw ${i + 1} (replaced ${preparedTime(s.replacedAt)})`,
        `Seed: ${s.seed === '' ? 'none kept' : s.seed}\nSelection: ${drawnThen.map(String).join(', ')}\nWork had started on: ${s.startedUnitIds.join(', ')}`,
      ],
    });
  });
  return {
    name: 'Sample selection',
    tab: 'sample',
    widths: [42, 72],
    headings: ['Field', 'Value'],
    note: 'The full draw, including any draw this one replaced, is in the complete audit record.',
    rows,
  };
}

const amountPaths = new Set(['confirmation / difference', 'settlement / amount', 'statement / balance', 'statement / reconciling']);
const isAmountPath = (path: string): boolean => amountPaths.has(path) || /^settlement \/ more \/ [0-9]+ \/ amount$/.test(path);

function leaves(value: unknown, path: string[], out: { path: string; value: string }[]): void {
  if (Array.isArray(value)) value.forEach((v, i) => leaves(v, [...path, String(i + 1)], out));
  else if (value !== null && typeof value === 'object') for (const [k, v] of Object.entries(value)) leaves(v, [...path, k], out);
  else if (value !== null && value !== undefined && value !== '') {
    const key = path[path.length - 1] ?? '';
    const text = String(value);
    out.push({ path: path.join(' / '), value: key === 'status' || key === 'reviewStatus' ? statusText(text) : text });
  }
}

function responsesPlan(ctx: Context): SheetPlan {
  const { paper } = ctx;
  const rows: SheetPlan['rows'][number][] = [];
  const add = (who: string, record: unknown) => {
    const found: { path: string; value: string }[] = [];
    leaves(record, [], found);
    for (const { path, value } of found) {
      if (isAmountPath(path)) rows.push({ cells: [who, path, 1, { amount: value, unit: ctx.currency }] });
      else textParts(value, responsePartLength).forEach((part, i) => rows.push({ cells: [who, path, i + 1, part] }));
    }
  };
  for (const key of leadKeys) if (responded(paper.lead[key])) add(`Lead — ${leadProcedureTexts[key]}`, paper.lead[key]);
  for (const [id, work] of Object.entries(paper.work)) add(id, work);
  for (const [id, review] of Object.entries(paper.comparison.reviews)) add(`Comparison, this year, ${id}`, review);
  for (const [id, group] of Object.entries(paper.comparison.groupProcedures)) if (responded(group.response)) add(`Comparison procedure, ${id}`, group);
  paper.comparison.archives.forEach((archive, i) => {
    for (const [id, review] of Object.entries(archive.reviews)) add(`Comparison, earlier ${i + 1}, ${id}`, review);
    for (const [id, group] of Object.entries(archive.groupProcedures)) if (responded(group.response)) add(`Comparison procedure, earlier ${i + 1}, ${id}`, group);
  });
  return {
    name: 'Procedure responses',
    tab: 'record',
    widths: [36, 32, 10, 72],
    headings: ['Party / procedure', 'Field', 'Part', 'Response (parts retain complete text)'],
    rows,
  };
}

function liabilitiesPlan(ctx: Context): SheetPlan {
  const { liabilities } = ctx.paper;
  const threshold = liabilities.threshold;
  const atOrAbove = (amount: string): boolean => {
    const a = /^-?[0-9]+(\.[0-9]+)?$/.test(amount) ? Number(amount.replace('-', '')) : NaN;
    const t = /^[0-9]+(\.[0-9]+)?$/.test(threshold) ? Number(threshold) : NaN;
    return !Number.isNaN(a) && !Number.isNaN(t) && a >= t;
  };
  const rows = liabilities.rows.map((p) => ({
    cells: [
      p.id,
      p.date,
      p.supplier,
      { amount: p.amount, unit: ctx.currency },
      p.reference,
      atOrAbove(p.amount) ? 'At or above the threshold' : 'Outside the threshold',
      p.selected ? 'Yes' : 'No',
      p.servicePeriod,
      p.recordedAtYearEnd,
      p.liability,
      statusText(p.response.status),
      p.response.evidence,
      p.response.finding,
    ] as SheetCell[],
  }));
  return {
    name: 'Unrecorded liabilities',
    tab: 'balances',
    widths: [16, 14, 28, 18, 22, 28, 12, 20, 22, 16, 16, 36, 36],
    headings: ['ID', 'Date', 'Supplier', 'Amount', 'Bank reference', 'Threshold inclusion', 'Selected', 'Service period', 'Recorded at year end', 'Liability', 'Status', 'Evidence', 'Finding'],
    rows,
  };
}

const emptied = (source: RetainedSource | null): RetainedSource | null => (source === null ? null : { ...source, bytes: '' });

/** The paper as the complete audit record keeps it: no current source, every other source's bytes emptied. */
export function recordedPaper(paper: TradePaper): Omit<TradePaper, 'source'> {
  const copy = structuredClone(paper) as TradePaper;
  const { source: _source, ...rest } = copy;
  rest.history = rest.history.map((h) => ({ ...h, source: emptied(h.source), liabilities: { ...h.liabilities, sourceBytes: '' } }));
  rest.liabilities = { ...rest.liabilities, sourceBytes: '' };
  rest.comparison = {
    ...rest.comparison,
    prior: emptied(rest.comparison.prior),
    archives: rest.comparison.archives.map((a) => ({ ...a, prior: emptied(a.prior), current: emptied(a.current) })),
  };
  return rest;
}

export const sourceBytesText =
  'Original import bytes are retained in the saved paper; this workbook records source hashes, all parser metadata, groups and responses. Safe amounts are numeric; Exact amounts retains every original decimal. Precision-limited values stay explicitly marked text and are excluded from SUM.';

function recordPlan(paper: TradePaper): SheetPlan {
  const rows: SheetPlan['rows'][number][] = [];
  const section = (name: string, value: unknown) =>
    textParts(JSON.stringify(value), recordPartLength).forEach((part, i) => rows.push({ cells: [name, i + 1, part] }));
  section('paper', recordedPaper(paper));
  section('source', emptied(paper.source));
  rows.push({ cells: ['Source bytes', null, sourceBytesText] });
  return { name: 'Complete audit record', tab: 'record', detail: true, widths: [18, 12, 72], headings: ['Section', 'Part', 'Exact JSON (join the parts in order)'], textColumns: [3], rows };
}

function exactAmountsPlan(register: AmountRegister): SheetPlan {
  return {
    name: 'Exact amounts',
    tab: 'record',
    detail: true,
    widths: [28, 12, 30, 22, 56],
    headings: ['Sheet', 'Cell', 'Exact original decimal', 'Currency / unit', 'Representation'],
    note: 'Audit evidence, not a second numeric population. Original decimals remain text.',
    textColumns: [3],
    rows: register.entries.map((e) => ({ cells: [e.sheet, e.cell, e.exact, e.unit, e.representation] })),
  };
}

// ---- Times ----------------------------------------------------------------------------

const isoWithZone = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d+)?)?(Z|[+-]\d{2}:\d{2})$/;
export const timeNeedsReview = 'Date/time needs review';

/** A recorded time for a reader: day, short month, year and the time with seconds and zone; a text not in that form needs review. */
export function preparedTime(text: string, timeZone?: string): string {
  if (!isoWithZone.test(text)) return timeNeedsReview;
  const when = new Date(text);
  if (Number.isNaN(when.getTime())) return timeNeedsReview;
  return new Intl.DateTimeFormat('en-GB', {
    day: 'numeric',
    month: 'short',
    year: 'numeric',
    hour: '2-digit',
    minute: '2-digit',
    second: '2-digit',
    timeZoneName: 'short',
    ...(timeZone ? { timeZone } : {}),
  }).format(when);
}

// ---- The cover ------------------------------------------------------------------------

function coverSections(ctx: Context, included: readonly string[], leftOut: readonly string[]): CoverSection[] {
  const { paper } = ctx;
  const currency = paper.scope.currency.trim();
  const code = /^[A-Z]{3}$/.test(currency) ? currency : '';
  const amount = (text: string) => ({ amount: text, currency: code });
  const report = paper.source?.report;
  const tie = ageingTie(paper);
  const sections: CoverSection[] = [
    {
      heading: 'Engagement',
      rows: [
        { label: 'Client', value: paper.client },
        { label: 'Year end', value: paper.yearEnd },
        { label: 'Working paper', value: kindWords(paper) },
        { label: 'Reference', value: paper.reference.trim() === '' ? 'No reference on this paper' : paper.reference },
        { label: 'Currency', value: currency === '' || currency.toLowerCase() === 'unknown' ? 'Still to choose' : currency },
        { label: 'Age analysis', value: paper.scope.ageingSign === '-1' ? 'This age analysis shows amounts owing as negative.' : 'Amounts owing are positive.' },
        { label: 'Source ageing', value: paper.source?.name ?? 'No age analysis imported yet' },
      ],
    },
    {
      heading: 'Materiality',
      rows: [
        { label: 'Materiality', value: amount(paper.material) },
        { label: 'Specific materiality', value: amount(paper.specificMateriality) },
      ],
    },
    {
      heading: 'Risk recorded on this paper',
      rows: [
        {
          label: 'Assertions',
          value:
            paper.judgements.length === 0
              ? 'Not assessed on this paper.'
              : paper.judgements
                  .map((j) => `${j.assertion.replace(/_/g, ' ')}: risk of material misstatement ${j.rmm || 'still to assess'}; assurance ${j.assuranceObtained || 'still to assess'}`)
                  .join('\n'),
        },
      ],
    },
    {
      heading: 'Scope and control',
      rows: [
        { label: 'Scope', value: paper.scope.description },
        { label: 'Control', value: amount(controlAmount(paper)) },
        { label: 'Reconciling items', value: amount(paper.scope.reconciling) },
        { label: 'Ageing plus reconciling items less control', value: tie.label === 'Difference still open' ? `${tie.label} (${tie.difference})` : tie.label },
      ],
    },
    {
      heading: 'Sample',
      rows: [
        { label: 'Where each balance sits', value: routeSummary(routeCounts(paper)) },
        {
          label: 'How to read the sample',
          value:
            'Items you must test are negative, long outstanding, material or related party. Items you chose were named on this paper. Items drawn at random came from the balances that were left. A zero balance is not tested.',
        },
      ],
    },
  ];
  if (report && hasAgeingColumns(report)) {
    const buckets = ageingBuckets(report);
    const known = buckets.every((b) => b.amount !== null);
    const total = known ? buckets.reduce((s, b) => s + b.amount!, 0n) : null;
    const rows: CoverRow[] = buckets.map((b) => ({
      label: `${b.label} — ${bucketShare(b.amount, total) ?? '—'}% of the ageing total`,
      value: b.amount === null ? 'An amount in this column is missing.' : amount(centsText(b.amount)),
    }));
    rows.push({ label: 'Bucket total', value: total === null ? 'Uncertain. A missing column amount is not treated as zero.' : amount(centsText(total)) });
    const net = exactCents(report.net_total);
    rows.push({ label: 'Agrees to the ageing total', value: total !== null && net !== null && total === net ? 'Yes' : 'No' });
    sections.push({ heading: 'Ageing buckets', rows });
  }
  if (report) {
    const recast = recastAgeing(report);
    if (recast.evidence !== '') {
      const yes = (b: boolean) => (b ? 'Yes' : 'No');
      sections.push({
        heading: 'Recast',
        rows: [
          { label: 'Each row’s buckets add to its Total', value: yes(recast.rowsAddUp) },
          { label: 'The column totals add to the grand total', value: yes(recast.columnsAddUp) },
          { label: 'The grand total agrees to the file’s Total row', value: yes(recast.totalRowAgrees) },
          ...recast.breaks.map((b) => ({ label: b.where, value: b.detail })),
          { label: 'Result', value: recast.headline },
        ],
      });
    }
  }
  sections.push({
    heading: 'Procedures and where',
    rows: [
      {
        label: 'Where',
        value:
          paper.kind === 'debtors'
            ? 'Each balance to test is on Testing: confirmation, later receipts, impairment, and the conclusion.'
            : 'Each balance to test is on Testing: supplier statement, later payments, classification, and the conclusion. Payments after the year end are on Unrecorded liabilities when a search was imported.',
      },
    ],
  });
  sections.push({
    heading: 'Sheets in this file',
    rows: [
      { label: 'Included', value: included.join('\n') },
      { label: 'Left out', value: leftOut.length === 0 ? 'Every prepared sheet is in this file.' : leftOut.join('\n') },
    ],
  });
  const conclusion = paper.lead.conclusion;
  const written = [conclusion.finding, conclusion.evidence].filter((t) => t.trim() !== '').join(' — ');
  sections.push({
    heading: 'Conclusion',
    rows: [
      { label: 'Status', value: statusText(conclusion.status) },
      { label: 'Written conclusion', value: written === '' ? 'No conclusion written yet.' : written },
    ],
  });
  return sections;
}

export const coverNote =
  'The sheets after this cover keep the amounts, the sample, and the procedure responses. A sheet that does not apply to this engagement is left out, and the list above says why. This cover does not change an amount.';

// ---- The workbook ---------------------------------------------------------------------

/** A sheet the workbook may hold: its plan, or the reason it is left out. */
export type PlannedSheet = { name: string; plan: SheetPlan } | { name: string; reason: string };

/** The comparison sheets, or the reasons they are left out. */
export type ComparisonSheets = (paper: TradePaper, ctx: { register: AmountRegister; currency: AmountUnit }) => PlannedSheet[];


/** The conditional sheets in their order, each planned or with its reason. */
function conditionalSheets(ctx: Context): (() => PlannedSheet)[] {
  const { paper } = ctx;
  const report = paper.source?.report;
  const parties = tradeParties(paper);
  const group = (name: string, flag: string, reason: string) => () => {
    const members = parties.filter((p) => p.flags.includes(flag as Party['flags'][number]));
    return members.length > 0 ? { name, plan: partyPlan(ctx, name, 'sample', members) } : { name, reason };
  };
  const anyResponse = (): boolean =>
    leadKeys.some((k) => responded(paper.lead[k])) ||
    Object.keys(paper.work).length > 0 ||
    Object.keys(paper.comparison.reviews).length > 0 ||
    Object.values(paper.comparison.groupProcedures).some((g) => responded(g.response)) ||
    paper.comparison.archives.some((a) => Object.keys(a.reviews).length > 0 || Object.values(a.groupProcedures).some((g) => responded(g.response)));
  return [
    () => (report && hasAgeingColumns(report) ? { name: 'Ageing summary', plan: ageingSummaryPlan(ctx, report) } : { name: 'Ageing summary', reason: 'The age analysis has no ageing columns.' }),
    () => (parties.length > 0 ? { name: 'Testing', plan: partyPlan(ctx, 'Testing', 'balances', parties) } : { name: 'Testing', reason: 'No age analysis has been imported.' }),
    () => (report && report.records.length > 0 ? { name: 'Source rows', plan: sourceRowsPlan(ctx, report) } : { name: 'Source rows', reason: 'No age analysis has been imported.' }),
    group('Material', 'Material', 'No balance is at or above the material amount.'),
    group('Opposite signs', 'Opposite sign', 'No balance has the opposite sign.'),
    group('Long outstanding', 'Long outstanding', 'No balance is long outstanding.'),
    group('Related parties', 'Related party', 'No balance was marked as a related party.'),
    group('Uncertain ages', 'Age uncertainty', 'No balance has an uncertain age.'),
    group('Identity review', 'Identity / amount review', 'No balance needs an identity or amount check.'),
    group('Zero balances', 'Zero balance', 'No balance is zero.'),
    group('Related review', 'Related-party review', 'No balance is waiting on a related-party check.'),
    () => {
      const left = residualParties(paper);
      return left.length > 0 ? { name: 'Left for the sample', plan: partyPlan(ctx, 'Left for the sample', 'sample', left) } : { name: 'Left for the sample', reason: 'Every balance is already in a review group.' };
    },
    () =>
      paper.seed !== '' || paper.selection !== null || paper.judgements.length > 0
        ? { name: 'Sample selection', plan: samplePlan(paper) }
        : { name: 'Sample selection', reason: 'No sample has been drawn.' },
    () => (anyResponse() ? { name: 'Procedure responses', plan: responsesPlan(ctx) } : { name: 'Procedure responses', reason: 'No procedure response has been recorded.' }),
  ];
}

/** The workbook's bytes, or the refusal to show; nothing is built when the paper is refused. */
export async function buildTradeWorkbook(paper: TradePaper, comparisonSheets: ComparisonSheets = priorYearSheets): Promise<WorkbookBuild> {
  const refusal = workbookRefusal(paper);
  if (refusal !== null) return { ok: false, message: refusal };

  const { default: ExcelJS } = await import('exceljs');
  const book = new ExcelJS.Workbook();
  book.creator = 'Ledvik Tools';
  const code = displayCurrency(paper);
  const ctx: Context = { paper, register: new AmountRegister(), currency: { currency: code } };

  const planned: PlannedSheet[] = [{ name: 'Lead', plan: leadPlan(ctx) }];
  for (const next of conditionalSheets(ctx)) planned.push(next());
  planned.push(...comparisonSheets(paper, { register: ctx.register, currency: ctx.currency }));
  if (paper.kind === 'debtors') planned.push({ name: 'Unrecorded liabilities', reason: debtorsNoSearch });
  else if (paper.liabilities.rows.length > 0) planned.push({ name: 'Unrecorded liabilities', plan: liabilitiesPlan(ctx) });
  else planned.push({ name: 'Unrecorded liabilities', reason: 'No payments after the year end were imported.' });

  const included = ['Cover', ...planned.filter((s) => 'plan' in s).map((s) => s.name), 'Exact amounts', 'Complete audit record'];
  const leftOut = planned.flatMap((s) => ('reason' in s ? [`${s.name} — ${s.reason}`] : []));
  const cover = addCoverSheet(book, {
    product: 'Ledvik Audit',
    title: `${kindWords(paper)} — ${paper.client}`,
    sections: coverSections(ctx, included, leftOut),
    note: coverNote,
  });
  cover.properties.tabColor = { argb: tabColours.front };
  cover.getColumn(1).width = 46;
  for (let c = 2; c <= 5; c += 1) cover.getColumn(c).width = 24;
  cover.views = [{ state: 'frozen', ySplit: 6, showGridLines: false }];
  cover.pageSetup = { ...cover.pageSetup, orientation: 'landscape', paperSize: 9, fitToPage: true, fitToWidth: 1, fitToHeight: 0, printTitlesRow: '1:6' };
  fitRowHeights(cover);

  for (const sheet of planned) if ('plan' in sheet) addPlannedSheet(book, sheet.plan, ctx);
  // The register is complete once every amount sheet is written; its own sheet adds no amount cell.
  addPlannedSheet(book, exactAmountsPlan(ctx.register), ctx);
  addPlannedSheet(book, recordPlan(paper), ctx);

  const bytes = await writeFinishedWorkbook(book);
  return { ok: true, bytes };
}
