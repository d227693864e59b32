// The statement paper's Excel working paper, built on the page from the open
// paper, its engagement and the window's kind: Cover, Conclusion, Recon, the
// sample sheets (or one sheet per expense group), Procedures, Tick legend,
// System and, for operating expenses, the expense programme; a legacy
// revenue paper's evidence sheets last. Figures come from the page's rule
// modules; the look is the shell's shared workbook look.
//
//   const built = await buildStatementWorkbook(engagement, paper, kind);
//   if (!built.ok) show(built.message);
//   else await api.exportWorkingPaper(built.bytes, statementWorkbookName(engagement, kind), ...);

import type { Workbook, Worksheet } from 'exceljs';

import { brandMarkPng } from '@ledvik/ui-shared/workbook/brand-mark';
import { writeFinishedWorkbook } from '@ledvik/ui-shared/workbook/finishing';
import { fitRowHeights, palette, safeText, setUpSheet, styleBodyRow, styleHeaderRow } from '@ledvik/ui-shared/workbook';

import { accountKey, amountCents, analyticalReview, centsText, displayCents, comparisonRows, comparisonTotals, differencesExportRefusal, openingReadAsNilNote, outcomeLabel, readSignedEntry, reconciliationFigures, reconProcedures } from '../amounts';
import { completenessStatement, confirmationLabels, confirmationState, populationProcedureId, readingDescription } from '../completeness';
import type { StatementKindTexts } from '../kinds';
import { ppeExportRefusal } from '../ppe';
import { basisLabel, expenseProgrammeSummary, libraryLabel, procedureStatus, publisherLabel } from '../procedureRules';
import type { Paper, PaperProcedure, PlannerRunProvenance, SampleTransaction } from '../records';
import type { TickMarkName } from '../tickMarks';
import { bandDescription, draftWarning, entryTypeLabel, expenseGroupSummary, extrapolationTexts, isBlank, paperTickMarks, sampleTotals, systemDescription, systemProcedures, testingStatus, tickLegend, unansweredProcedures } from '../work';
import { displayedSource } from '../procedures/procedureEditing';
import { addLegacySheets, legacyEvidenceRefusal } from './legacySheets';
import { dateValue, factList, labelList, longText, money, note, sectionHeading, selectionMethodCell, table, writeValue, type BlockValue } from './sheetBlocks';
import { tickMarkPng } from './tickPictures';

/** The engagement as the workbook reads it; members the page does not have are left out. */
export interface WorkbookEngagement {
  clientName: string;
  yearEnd: string;
  framework?: 'ifrsForSmes' | 'ifrs' | string;
  accountingSystem?: 'businessCentral' | 'sage' | 'pastel' | 'xero' | 'other' | string;
  materiality?: { overall: string; performance: string; clearlyTrivial: string; workingPaperRef: string };
  preparer?: { initials: string; fullName: string };
  preparedOn?: string;
  revision?: number;
}

export type BuiltWorkbook = { ok: true; bytes: Uint8Array } | { ok: false; message: string };

/** "{client} {year end} {shortName}.xlsx", "Client" and "year-end" standing in for blanks. */
export function statementWorkbookName(engagement: Pick<WorkbookEngagement, 'clientName' | 'yearEnd'>, kind: Pick<StatementKindTexts, 'shortName'>): string {
  const client = engagement.clientName.trim() || 'Client';
  const yearEnd = engagement.yearEnd.trim() || 'year-end';
  return `${client} ${yearEnd} ${kind.shortName}.xlsx`;
}

const contents = ['Cover', 'Conclusion', 'Recon', 'Credits', 'Debits', 'Cut-off', 'Procedures', 'Tick legend', 'System'] as const;
const exceptionSentence =
  'Sampling proceeded with a user-documented GL-to-TB reconciliation exception. The sources did not agree exactly. See the reconciliation exception record.';
const tickClosing =
  'These are the same hand-drawn tick marks as on the working paper. Sample sheets print the doodle in the procedure column; the Tick legend shows each mark next to its number.';
const legendText =
  'These are the same hand-drawn tick marks as on the working paper. Each per-transaction procedure on this paper has a mark of its own, assigned by procedure id.';

const accountingSystems: Readonly<Record<string, string>> = { businessCentral: 'Business Central', sage: 'Sage', pastel: 'Pastel', xero: 'Xero', other: 'Other' };
const answerModes: Readonly<Record<string, string>> = { paperLevel: 'Once on that page', perTransaction: 'On each transaction', checkbox: 'Tick on that page' };
const cents = (value: bigint | null | undefined): BlockValue => (value === null || value === undefined ? 'Missing evidence' : money(centsText(value)));

/** The exception record of a planner reconciliation record, when it carries one. */
function exceptionOf(record: unknown): Record<string, unknown> | null {
  if (typeof record !== 'object' || record === null) return null;
  const exception = (record as Record<string, unknown>)['exception'];
  return typeof exception === 'object' && exception !== null ? (exception as Record<string, unknown>) : null;
}
const textOf = (value: unknown): string => (typeof value === 'string' ? value : value === undefined || value === null ? '' : String(value));

interface Context {
  book: Workbook;
  paper: Paper;
  engagement: WorkbookEngagement;
  kind: StatementKindTexts;
  footer: string;
  marks: Map<string, TickMarkName>;
  pictures: Map<TickMarkName, number>;
}

function addSheet(context: Context, name: string, widths: readonly number[]): Worksheet {
  const sheet = context.book.addWorksheet(name);
  setUpSheet(sheet, context.footer);
  widths.forEach((width, i) => {
    sheet.getColumn(i + 1).width = width;
  });
  return sheet;
}

/** The picture of a mark, added to the workbook the first time it is used. */
function pictureOf(context: Context, mark: TickMarkName): number {
  let id = context.pictures.get(mark);
  if (id === undefined) {
    id = context.book.addImage({ buffer: tickMarkPng(mark) as unknown as ArrayBuffer, extension: 'png' });
    context.pictures.set(mark, id);
  }
  return id;
}

function placeMark(context: Context, sheet: Worksheet, mark: TickMarkName, row: number, column: number, size: number): void {
  sheet.addImage(pictureOf(context, mark), { tl: { col: column - 1 + 0.2, row: row - 1 + 0.15 } as never, ext: { width: size, height: size } });
}

const applicable = (paper: Paper, destination?: PaperProcedure['destination']): PaperProcedure[] =>
  paper.procedures.filter((p) => p.applicable && (destination === undefined || p.destination === destination));
const perTransaction = (paper: Paper, destination: PaperProcedure['destination']): PaperProcedure[] =>
  applicable(paper, destination).filter((p) => p.answerMode === 'perTransaction');

// ---- Cover --------------------------------------------------------------------------

function coverSheet(context: Context): void {
  const { paper, engagement, kind } = context;
  const sheet = addSheet(context, 'Cover', [36, 22, 18, 18, 28]);
  const logo = context.book.addImage({ base64: brandMarkPng, extension: 'png' });
  sheet.addImage(logo, { tl: { col: 0, row: 0 } as never, ext: { width: 54, height: 54 } });
  sheet.getCell('B1').value = 'Ledvik';
  sheet.getCell('B1').font = { bold: true, size: 20, color: { argb: palette.navy } };
  sheet.getCell('B2').value = safeText(kind.workProgramme);
  sheet.getCell('B2').font = { size: 11, color: { argb: palette.muted } };
  sheet.getRow(1).height = 26;
  sheet.getRow(2).height = 26;
  const title = sheet.getCell('A4');
  title.value = safeText(`${paper.reference} ${paper.title} — working paper`);
  title.font = { bold: true, size: 14, color: { argb: palette.white } };
  title.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: palette.navy } };
  title.alignment = { vertical: 'middle', indent: 1 };
  sheet.mergeCells('A4:E4');
  sheet.getRow(4).height = 30;
  sheet.getCell('A5').fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: palette.teal } };
  sheet.mergeCells('A5:E5');
  sheet.getRow(5).height = 4;
  sheet.addRow([]);

  const noTrialBalance = (paper.accountEvidence ?? []).length === 0 && paper.trialBalance.length === 0;
  const rows = comparisonRows({ paper, basis: kind.reconciliationBasis });
  const figures = reconciliationFigures(paper, rows, kind.reconciliationBasis);
  const exception = (paper.plannerReconciliation ?? []).some((r) => exceptionOf(r) !== null);
  const unanswered = kind.id === 'costOfSales' && !isBlank(paper.conclusion) && unansweredProcedures(paper).length > 0;
  sectionHeading(sheet, 'Reviewer overview', 5);
  labelList(
    sheet,
    [
      ...(exception ? ([['Reconciliation exception', `${exceptionSentence} The record is on the Recon sheet.`]] as const) : []),
      ['Client / year end', `${engagement.clientName} / ${engagement.yearEnd}`],
      ['Conclusion', unanswered ? 'Draft — relevant procedures have no answer yet' : isBlank(paper.conclusion) ? 'No conclusion written yet' : 'Recorded — see Conclusion'],
      ['Reconciliation', noTrialBalance ? 'No trial balance imported' : figures.agrees ? 'Agrees' : 'Review Recon for differences or missing evidence'],
      ['Testing schedules', `${paper.credits.length} credit lines / ${paper.debits.length} debit lines / ${paper.cutoff.length} cut-off lines`],
      ['Read this pack', 'Conclusion and reconciliation first; sample testing next; procedures, tick legend and system detail follow.'],
    ],
    5,
  );

  const basis = paper.procedureBasis;
  const opex = kind.id === 'operatingExpenses';
  const framework = engagement.framework === undefined ? '' : engagement.framework === 'ifrsForSmes' ? 'IFRS for SMEs' : 'IFRS';
  const entity: [string, BlockValue][] = [
    ['Client', engagement.clientName],
    ['Year end', engagement.yearEnd],
    ['Framework', framework],
    ['Procedures chosen for', basis ? basisLabel(basis) : 'Not recorded (paper started before framework-aware procedures; procedures as saved)'],
    [opex && paper.expenseProgram ? 'Retained procedure library' : 'Procedure library', basis ? `${libraryLabel(basis.library)} — ${basis.libraryTrust}` : 'Not recorded'],
  ];
  if (opex) entity.push(['Expense program / added wording sources', expenseProgrammeSummary(paper.expenseProgram)]);
  entity.push(
    ['Accounting system', accountingSystems[engagement.accountingSystem ?? ''] ?? ''],
    ['Paper', paper.reference],
    ['Title', paper.title],
    ['Preparer', engagement.preparer ? `${engagement.preparer.fullName} (${engagement.preparer.initials})` : ''],
    ['Prepared on', engagement.preparedOn ?? ''],
    ['Paper revision', paper.revision],
  );
  if (!isBlank(paper.plannerUpdateNotice)) entity.push(['Planner update review', paper.plannerUpdateNotice]);
  if (paper.reconReviewRequired) {
    entity.push(['Trial balance review', 'Check these trial-balance figures against the source. Their original import could not be confirmed; your figures have been kept.']);
  }
  entity.push(
    ['ISA 240 (Revised) applied', paper.applyIsa240Revised],
    ['Sampled through Ledvik Sample Planner', paper.sampledThroughPlanner],
    ['Materiality working-paper ref', engagement.materiality?.workingPaperRef ?? ''],
  );
  sectionHeading(sheet, 'Entity and paper', 5);
  labelList(sheet, entity, 5);

  sectionHeading(sheet, 'Materiality', 5);
  labelList(
    sheet,
    [
      ['Overall', money(engagement.materiality?.overall)],
      ['Performance', money(engagement.materiality?.performance)],
      ['Clearly trivial', money(engagement.materiality?.clearlyTrivial)],
    ],
    5,
  );

  const accounts = (paper.accountEvidence ?? []).length > 0 ? (paper.accountEvidence ?? []).length : paper.trialBalance.length;
  const statuses = paper.procedures.map((p) => procedureStatus(p, paper));
  const sample = (lines: readonly SampleTransaction[], none: string): string => (lines.length === 0 ? none : `${lines.length} lines`);
  const snapshot: [string, BlockValue][] = [
    ['Trial balance', noTrialBalance ? 'No trial balance imported' : `${accounts} accounts`],
    ['Recon', figures.agrees ? 'Agrees' : 'Differs'],
    ['Applicable procedures', opex ? statuses.filter((s) => s.applies).length : paper.procedures.filter((p) => p.applicable).length],
    ['Not applicable procedures', opex ? statuses.filter((s) => !s.applies && s.completion !== 'Unresolved').length : paper.procedures.filter((p) => !p.applicable).length],
  ];
  if (opex) snapshot.push(['Unresolved conditional procedures', statuses.filter((s) => s.completion === 'Unresolved').length]);
  snapshot.push(
    ['Credits sample', sample(paper.credits, 'No credits sample imported')],
    ['Debits sample', sample(paper.debits, 'No debits sample imported')],
    ['Cut-off sample', sample(paper.cutoff, 'No cut-off sample imported')],
    ['Notes', paper.notes.length],
  );
  sectionHeading(sheet, 'Snapshot', 5);
  labelList(sheet, snapshot, 5);
  sectionHeading(sheet, 'Contents', 5);
  labelList(sheet, contents.map((name, i) => [`${i + 1}.`, name] as const), 5);
  longText(sheet, tickClosing, 5);
}

// ---- Conclusion ---------------------------------------------------------------------

function conclusionSheet(context: Context): void {
  const { paper, kind } = context;
  const sheet = addSheet(context, 'Conclusion', [22, 18, 36, 18, 18, 18]);
  sectionHeading(sheet, 'Audit conclusion', 6);
  const warning = kind.id === 'costOfSales' ? draftWarning(paper) : null;
  if (warning !== null) longText(sheet, warning, 6);
  if (isBlank(paper.conclusion)) note(sheet, 'No conclusion written yet', 6);
  else longText(sheet, paper.conclusion, 6);

  sectionHeading(sheet, 'Notes', 6);
  if (paper.notes.length === 0) note(sheet, 'No notes', 6);
  else {
    table(
      sheet,
      ['Note', 'Wording', 'Used on'],
      paper.notes.map((n) => {
        const used = (['credits', 'debits', 'cutoff'] as const).flatMap((s) => paper[s].filter((l) => l.noteRef === n.label).map((l) => l.reference || l.id));
        return [n.label, n.body, used.join(', ')];
      }),
      { widths: [10, 64, 40] },
    );
  }

  const status = testingStatus(paper, kind.id);
  const statusTexts = [status.differencesText, status.openText, ...(status.cutoffText === null ? [] : [status.cutoffText])];
  if (status.items > 0 || status.cutoffText !== null) {
    sectionHeading(sheet, 'Testing status', 6);
    for (const text of statusTexts) longText(sheet, text, 6);
  }

  const open = status.openItems.length > 0;
  if (kind.id !== 'operatingExpenses') {
    const lead = amountCents(paper.recon.leadSheetTotal.trim());
    const [credits, debits] = extrapolationTexts(paper, open);
    const side = (lines: readonly SampleTransaction[], label: string, text: string): [string, BlockValue][] => {
      if (lines.length === 0) {
        const none = `No ${label.toLowerCase()} sample imported`;
        return [[`${label} sample`, none], [`${label} difference`, none], [`${label} extrapolated`, none]];
      }
      const totals = sampleTotals({ ...paper, credits: label === 'Credits' ? paper.credits : [], debits: label === 'Debits' ? paper.debits : [], cutoff: [] }, false);
      const total = totals.find((t) => t.label === label)!;
      return [[`${label} sample`, cents(total.selected)], [`${label} difference`, cents(total.difference)], [`${label} extrapolated`, text]];
    };
    sectionHeading(sheet, 'Extrapolation', 6);
    labelList(sheet, [...side(paper.credits, 'Credits', credits!), ...side(paper.debits, 'Debits', debits!), ['Population (lead sheet)', cents(lead)]], 6);
  } else {
    sectionHeading(sheet, 'Identified differences - no automatic projection', 6);
    table(
      sheet,
      ['Work', 'Selected entries', 'Identified difference', 'Basis'],
      sampleTotals(paper, true).map((t) => [t.label, cents(t.selected), t.difference === null || t.selected === null ? 'Correct saved differences' : cents(t.difference), t.basis]),
      { widths: [16, 22, 22, 70] },
    );
  }

  sectionHeading(sheet, 'Sample lines with a difference', 6);
  const differing = [
    ...paper.credits.map((l) => ['Credit', l] as const),
    ...paper.debits.map((l) => ['Debit', l] as const),
  ].filter(([, l]) => !isBlank(l.difference) && amountCents(l.difference.trim()) !== 0n);
  if (differing.length === 0) {
    note(sheet, open ? 'No amount was recorded as a difference. This is not a clean result: see Items not fully tested below.' : 'No sample lines with a difference', 6);
  } else {
    table(sheet, ['Side', 'Date', 'Description', 'Ref', 'Amount', 'Difference'], differing.map(([side, l]) => [side, dateValue(l.date), l.description, l.reference, money(l.amount), money(l.difference)]));
  }

  if (open) {
    sectionHeading(sheet, 'Items not fully tested', 6);
    longText(sheet, status.openText, 6);
    const sideName = { credit: 'Credit', debit: 'Debit', 'cut-off': 'Cut-off' } as const;
    const lines = new Map([...paper.credits, ...paper.debits, ...paper.cutoff].map((l) => [l.reference || l.id, l] as const));
    table(
      sheet,
      ['Side', 'Ref', 'Amount', 'Procedures not ticked', 'Note'],
      status.openItems.map((o) => [sideName[o.side], o.reference, money(lines.get(o.reference)?.amount), `${o.missing.join(', ')}${o.neverWorked ? ' (never worked)' : ''}`, o.noteRef]),
    );
  }

  sectionHeading(sheet, 'Conclusion procedures', 6);
  const procedures = applicable(paper, 'conclusion');
  if (procedures.length === 0) note(sheet, 'No applicable conclusion procedures', 6);
  else table(sheet, ['No.', 'Procedure', 'Done'], procedures.map((p) => [p.number, p.wording, p.ticked]));
}

// ---- Recon --------------------------------------------------------------------------

function reconSheet(context: Context): void {
  const { paper, kind } = context;
  const sheet = addSheet(context, 'Recon', [20, 32, 19, 19, 20, 32]);
  const basis = kind.reconciliationBasis;
  const rows = comparisonRows({ paper, basis });
  const figures = reconciliationFigures(paper, rows, basis);

  sectionHeading(sheet, 'Population against the trial balance', 6);
  const header = sheet.addRow(['Population band', null, 'Population total', 'Selection method', null, null]);
  sheet.mergeCells(header.number, 1, header.number, 2);
  sheet.mergeCells(header.number, 4, header.number, 6);
  const bands: [string, bigint | null, string, boolean][] = [
    ['Material debits', figures.materialDebits, 'debits', true],
    ['Material credits', figures.materialCredits, 'credits', true],
    ['Non-material debits', figures.nonMaterialDebits, 'debits', false],
    ['Non-material credits', figures.nonMaterialCredits, 'credits', false],
  ];
  styleHeaderRow(header, 6);
  for (const [label, amount, side, material] of bands) {
    const row = sheet.addRow([label, null, null, bandDescription(paper, side, material, kind.id)]);
    writeValue(row.getCell(3), cents(amount));
    sheet.mergeCells(row.number, 1, row.number, 2);
    sheet.mergeCells(row.number, 4, row.number, 6);
    styleBodyRow(row, 6);
    selectionMethodCell(row.getCell(4));
    row.height = 30;
  }
  sheet.addRow([]);
  factList(sheet, [
    ['Lead sheet', cents(figures.leadSheetTotal)],
    ['Difference', cents(figures.difference)],
    ['Agrees', figures.agrees ? 'Agrees' : 'Differs'],
  ]);

  sectionHeading(sheet, 'Account reconciliation', 6);
  if (paper.trialBalance.length === 0 && (paper.accountEvidence ?? []).length === 0) note(sheet, 'No trial balance imported', 6);
  else if (rows.length === 0) note(sheet, 'No accounts in this split', 6);
  else {
    const outcome = (r: (typeof rows)[number]): string => outcomeLabel(r.outcome) + (r.openingBlankReadAsNil ? ` · ${openingReadAsNilNote}` : '');
    const totals = comparisonTotals(rows, basis);
    if (basis === 'opening_plus_movement') {
      table(
        sheet,
        ['Account', 'Name', 'Closing balance (trial balance)', 'Opening balance', 'Ledger moved', 'Expected closing (opening + moved)', 'Difference', 'Outcome'],
        rows.map((r) => [r.accountCode, r.accountName, cents(r.trialBalance), cents(r.opening), cents(r.ledgerMoved), cents(r.expectedClosing), cents(r.difference), outcome(r)]),
        { total: ['Total', null, cents(totals.trialBalance), cents(totals.opening), cents(totals.ledgerMoved), cents(totals.expectedClosing), cents(totals.difference), null] },
      );
    } else {
      table(
        sheet,
        ['Account', 'Name', 'Trial balance', 'Ledger moved', 'Difference', 'Outcome'],
        rows.map((r) => [r.accountCode, r.accountName, cents(r.trialBalance), cents(r.ledgerMoved), cents(r.difference), outcome(r)]),
        { total: ['Total', null, cents(totals.trialBalance), cents(totals.ledgerMoved), cents(totals.difference), null] },
      );
    }
  }
  if (paper.ledgerSource === 'pending' || paper.ledgerSource === 'unavailable') {
    factList(sheet, [
      ['Current cleaned general ledger', paper.ledgerSource === 'pending' ? 'Freshness check pending; saved figures are historical only.' : 'Unavailable or unsupported; saved figures are historical only.'],
    ]);
    if (paper.ledgerMoved.length > 0) {
      table(sheet, ['Account', 'Previous saved movement (historical only)'], paper.ledgerMoved.map((l) => [l.accountCode, money(l.ledgerMoved)]));
    }
  }

  sectionHeading(sheet, 'Entry population split', 6);
  const evidence = paper.accountEvidence ?? [];
  if (evidence.length === 0) note(sheet, 'Entry split unavailable in this sample; confirm entry totals separately.', 6);
  else {
    table(
      sheet,
      ['Account', 'Name', 'Material debits', 'Material credits', 'Non-material debits', 'Non-material credits'],
      evidence.map((e) => [e.accountCode, e.accountName, money(e.materialDebits), money(e.materialCredits), money(e.nonMaterialDebits), money(e.nonMaterialCredits)]),
    );
  }

  const records = (paper.plannerReconciliation ?? []).map((r) => (typeof r === 'object' && r !== null ? (r as Record<string, unknown>) : {}));
  const statement = completenessStatement(paper, rows);
  if (records.length > 0) {
    sectionHeading(sheet, 'Saved reconciliation sources', 6);
    const facts: [string, BlockValue][] = [];
    const reading = paper.trialBalanceProvenance?.readings[0];
    if (reading) facts.push(['Accepted trial-balance reading', readingDescription(reading)]);
    if (!isBlank(paper.trialBalanceUnavailableReason ?? '')) facts.push(['Trial-balance review', paper.trialBalanceUnavailableReason!]);
    const measure = paper.reconSource === 'manual' ? paper.manualTrialBalanceEvidence?.selection : undefined;
    if (measure) facts.push(['Selected trial-balance measure', [measure.sheetName, measure.currentMeasureId, measure.currentRole].filter((t) => typeof t === 'string' && t !== '').join(' · ')]);
    for (const r of records) {
      facts.push(
        ['Source workbook', textOf(r['sourceFile']).split(/[\\/]/).pop() ?? ''],
        ['Worksheet', textOf(r['sheetName'])],
        ['Reconciled at', textOf(r['reconciledAt'])],
        ['Prepared by', textOf(r['actor'])],
      );
    }
    factList(sheet, facts);
    for (const r of records) {
      const exception = exceptionOf(r);
      if (exception === null) continue;
      const residuals = Array.isArray(exception['residuals']) ? (exception['residuals'] as Record<string, unknown>[]) : [];
      const byKey = new Map(rows.map((row) => [accountKey(row.accountCode), row] as const));
      const accountsText = residuals
        .map((residual) => {
          const code = textOf(residual['accountCode']);
          const row = byKey.get(accountKey(code));
          const shown = (own: unknown, v: bigint | null | undefined) =>
            typeof own === 'string' ? own : v === null || v === undefined ? 'missing' : displayCents(v);
          const openingOwn = residual['opening'];
          const known = typeof openingOwn === 'string' || (row?.opening !== undefined && row.opening !== null);
          const opening = known ? `, opening ${shown(openingOwn, row?.opening)}` : '';
          return `${code}: trial balance ${shown(residual['trialBalance'], row?.trialBalance)}${opening}, ledger ${shown(residual['ledgerMovement'], row?.ledgerMoved)}, difference ${textOf(residual['difference'])}`;
        })
        .join('; ');
      sectionHeading(sheet, 'Reconciliation exception record', 6);
      factList(sheet, [
        ['Notice', exceptionSentence],
        ['Accepted by (recorded name, not a verified identity)', textOf(exception['acceptedBy'])],
        ['Accepted at', textOf(exception['acceptedAt'])],
        ['Clearly-trivial threshold at acceptance', money(textOf(exception['clearlyTrivial']))],
        ['Absolute unresolved differences', exception['absoluteGuard'] !== undefined ? money(textOf(exception['absoluteGuard'])) : cents(statement.absolute)],
        ['Signed net difference', exception['netResidual'] !== undefined ? money(textOf(exception['netResidual'])) : cents(statement.net)],
        ['Sign convention', textOf(exception['signConvention'])],
        ['Accounts and differences', accountsText],
        ['What was investigated', textOf(exception['investigation'])],
        ['Cause, if established', isBlank(textOf(exception['cause'])) ? 'Not established' : textOf(exception['cause'])],
        ['What remains unknown', textOf(exception['unresolved'])],
        ['Supporting evidence reference', textOf(exception['evidenceReference'])],
        ['Why the population remains suitable', textOf(exception['suitability'])],
        ['Policy version', textOf(exception['policyVersion'])],
      ]);
    }
  }

  const population = paper.procedures.find((p) => p.id === populationProcedureId && p.applicable);
  if (population) {
    sectionHeading(sheet, `Procedure ${population.number} — population completeness and accuracy`, 6);
    factList(sheet, [
      ['System evidence', `${statement.label}. ${statement.text}`],
      ['Sources and scope', statement.references.join('; ')],
      ['Auditor response', isBlank(population.response) ? 'No response written' : population.response],
      ['Auditor confirmation', confirmationLabels[confirmationState(population, statement.fingerprint)]],
    ]);
  }

  sectionHeading(sheet, 'Reconciling items', 6);
  if (paper.recon.items.length === 0) note(sheet, 'No reconciling items', 6);
  else table(sheet, ['Description', 'Amount'], paper.recon.items.map((i) => [i.description, money(i.amount)]));

  const exclusions = paper.exclusions ?? [];
  if (exclusions.length > 0) {
    sectionHeading(sheet, 'Excluded from this sample', 6);
    table(
      sheet,
      ['Name', 'Amount', 'Amount basis', 'Reference', 'Evidence'],
      exclusions.map((e) => [e.name, money(e.amount), e.amountBasis, e.ownerReference, e.evidenceStatus === 'verifiedExternal' ? 'Verified on the other working paper' : 'Reference only — not verified']),
    );
  }

  sectionHeading(sheet, 'Analytical review', 6);
  factList(sheet, [
    ['Significant movement: prior-year threshold', `${paper.movementPercent}%`],
    ['And performance-materiality threshold', `${paper.movementOfPmPercent}%`],
  ]);
  if (paper.trialBalance.length === 0) note(sheet, 'No trial balance imported', 6);
  else {
    const review = analyticalReview(paper, '');
    table(
      sheet,
      ['Account', 'Name', 'Current', 'Prior', 'Significant', 'Comment'],
      review.lines.map((l) => [l.line.accountCode, l.line.accountName, money(l.line.current), money(l.line.prior), l.state === 'Prior balance unavailable' ? 'Prior balance unavailable' : l.line.significant, l.line.comment]),
    );
  }

  sectionHeading(sheet, 'Recon procedures', 6);
  const procedures = reconProcedures(paper);
  if (procedures.length === 0) note(sheet, 'No applicable recon procedures', 6);
  else {
    const written = table(sheet, ['No.', 'Procedure', '', '', 'Done', 'Response'], procedures.map((p) => [p.number, p.wording, null, null, p.ticked, p.response]));
    for (const row of [written.header, ...written.body]) sheet.mergeCells(row, 2, row, 4);
  }

  sheet.eachRow({ includeEmpty: true }, (row) => {
    row.height = Math.max(row.height ?? 0, 30);
    row.eachCell((cell) => {
      cell.alignment = { ...cell.alignment, vertical: 'middle' };
    });
  });
  sheet.pageSetup.printTitlesRow = '1:1';
  sheet.views = [{ state: 'frozen', ySplit: 1, showGridLines: false }];

  const groups = paper.expenseGroups ?? [];
  if (groups.length > 0) {
    sheet.addRow([]);
    sheet.addRow([]);
    sectionHeading(sheet, 'Expense group reconciliation', 6);
    const summary = expenseGroupSummary(groups, rows, basis);
    for (const group of summary.groups) {
      sectionHeading(sheet, group.group.name, 6);
      table(
        sheet,
        ['Account', 'Trial balance', 'Ledger moved', 'Difference', 'Outcome'],
        group.rows.map((r) => [r.accountCode, cents(r.trialBalance), cents(r.ledgerMoved), cents(r.difference), r.difference === null ? 'Missing evidence' : outcomeLabel(r.outcome)]),
        { total: ['Group subtotal', cents(group.totals.trialBalance), cents(group.totals.ledgerMoved), cents(group.totals.difference), group.agrees ? 'Agrees' : 'Review account differences / missing evidence'] },
      );
    }
    const totals = comparisonTotals(rows, basis);
    table(sheet, ['Selected Expenses total', 'Trial balance', 'Ledger moved', 'Difference', 'Membership'], [
      ['All selected accounts', cents(totals.trialBalance), cents(totals.ledgerMoved), cents(totals.difference), summary.complete ? 'Groups sum back to selected accounts' : 'Group membership incomplete'],
    ]);
  }
}

// ---- Sample sheets ------------------------------------------------------------------

const sampleSides = [
  { name: 'Credits', lines: 'credits', destination: 'credits', none: 'No credits sample imported' },
  { name: 'Debits', lines: 'debits', destination: 'debits', none: 'No debits sample imported' },
  { name: 'Cut-off', lines: 'cutoff', destination: 'cutOff', none: 'No cut-off sample imported' },
] as const;

function provenanceFacts(record: PlannerRunProvenance): [string, BlockValue][] {
  const entire = record.method === 'entire_population';
  const or = (value: string | undefined): string => (value === undefined || value === '' ? 'Not recorded' : value);
  return [
    ['Run ID', or(record.runId)],
    ['Seed', or(record.seed)],
    ['Run method', entire ? 'Entire population selected' : or(record.method)],
    ['Sampling interval', entire ? 'Not applicable' : or(record.samplingInterval)],
    ['Finalised at', or(record.finalisedAt)],
    ['Finalised by', or(record.finalisedBy)],
    ['Recorded reviewer (not a review sign-off)', or(record.reviewer)],
    ['Snapshot fingerprint', or(record.finalisedSnapshotFingerprint)],
    ['Run record fingerprint', or(record.sampleRunRecordFingerprint)],
    ['Selection fingerprint', or(record.selectionFingerprint)],
  ];
}

function sampleSheet(context: Context, side: (typeof sampleSides)[number]): void {
  const { paper, kind } = context;
  const procedures = perTransaction(paper, side.destination);
  const widths = [13, 32, 14, 16, 12, 11, 29, 10, 16, ...procedures.map(() => 10)];
  const columns = widths.length;
  const sheet = addSheet(context, side.name, widths);
  const title = sheet.getCell(1, 1);
  title.value = `${side.name} sample`;
  title.font = { bold: true, size: 11, color: { argb: palette.text } };
  sheet.mergeCells(1, 1, 1, columns);
  // The table's header is row 2: rows 1 and 2 repeat on every printed page.
  const lines = paper[side.lines];
  if (lines.length === 0) {
    note(sheet, side.none, columns);
  } else {
    const totalOf = (pick: (l: SampleTransaction) => string): BlockValue => {
      let total = 0n;
      for (const l of lines) {
        const value = amountCents(pick(l).trim() || '0');
        if (value === null) return null;
        total += value;
      }
      return money(centsText(total));
    };
    const written = table(
      sheet,
      ['Date', 'Description', 'Ref', 'Amount', 'Account', 'Material', 'Selection method', 'Note', 'Difference', ...procedures.map((p) => p.number)],
      lines.map((l) => [dateValue(l.date), l.description, l.reference, money(l.amount), l.account, l.material, isBlank(l.entryType) ? 'Not recorded' : entryTypeLabel(l.entryType, kind.id), l.noteRef, money(l.difference), ...procedures.map(() => null)]),
      { total: [null, 'Total', null, totalOf((l) => l.amount), null, null, null, null, totalOf((l) => l.difference)], autoFilter: true, selectionColumn: 6, rowHeight: 34 },
    );
    lines.forEach((line, i) => {
      procedures.forEach((procedure, p) => {
        const mark = context.marks.get(procedure.id);
        if (mark !== undefined && line.ticks.includes(procedure.id)) placeMark(context, sheet, mark, written.body[i]!, 10 + p, 16);
      });
    });
    sheet.views = [{ state: 'frozen', xSplit: 3, ySplit: 2, showGridLines: false }];
  }
  for (const record of (paper.sampleProvenance ?? []).filter((r) => r.side.toLowerCase() === side.name.toLowerCase())) {
    sheet.addRow([]);
    sectionHeading(sheet, 'Frozen sample run evidence', Math.min(6, columns));
    factList(sheet, provenanceFacts(record));
  }
  sheet.pageSetup.printTitlesRow = '1:2';
  sheet.pageSetup.printTitlesColumn = 'A:C';
  sheet.pageSetup.fitToWidth = Math.max(2, Math.ceil(columns / 10));
}

function expenseGroupSheet(context: Context, index: number): void {
  const { kind } = context;
  const group = (context.paper.expenseGroups ?? [])[index]!;
  const paper = group.paper;
  const sheet = addSheet(context, `Expense ${index + 1}`, [12, 13, 12, 30, 14, 16, 24, 14, 20]);
  sectionHeading(sheet, group.name, 9);
  note(sheet, `Accounts: ${group.accountCodes.join(', ')}`, 9);
  const status = testingStatus(paper, kind.id);
  note(sheet, status.openItems.length === 0 && status.items > 0 ? 'Testing complete' : 'Selection finalised; testing in progress', 9);
  const methods = [...new Set((paper.sampleProvenance ?? []).map((r) => (r.method === 'entire_population' ? 'Entire population selected' : r.method ?? '')).filter((m) => m !== ''))];
  note(sheet, `Selection: ${methods.length === 0 ? 'Not recorded' : methods.join('; ')}. Saving this paper does not imply testing is complete.`, 9);
  sectionHeading(sheet, 'Sample testing — debits and credits', 9);
  const procedures = paper.procedures.filter((p) => p.applicable && p.answerMode === 'perTransaction');
  const lines = [
    ...paper.debits.map((l) => ['Debit', l] as const),
    ...paper.credits.map((l) => ['Credit', l] as const),
    ...paper.cutoff.map((l) => ['Cut-off', l] as const),
  ];
  table(
    sheet,
    ['Side', 'Date', 'Account', 'Description', 'Reference', 'Amount', 'Selection method', 'Difference', 'Note', ...procedures.map((p) => p.number)],
    lines.map(([side, l]) => [side, dateValue(l.date), l.account, l.description, l.reference, money(l.amount), side === 'Cut-off' ? 'Not inferred for cut-off work' : isBlank(l.entryType) ? 'Not recorded' : entryTypeLabel(l.entryType, kind.id), money(l.difference), l.noteRef, ...procedures.map((p) => (l.ticks.includes(p.id) ? 'Done' : null))]),
  );
  sectionHeading(sheet, 'Group system answers', 9);
  table(sheet, ['Question', 'Answer'], [
    [kind.system.who, paper.system.whoResponsible],
    [kind.system.streams, paper.system.whatTheySell],
    [kind.system.recognition, paper.system.recognition],
    [kind.system.controls, paper.system.controls],
  ]);
  note(sheet, expenseProgrammeSummary(paper.expenseProgram), 9);
  sectionHeading(sheet, 'Group procedures and responses', 9);
  table(sheet, ['No.', 'Procedure', 'Applicable', 'Response', 'N/A reason', 'Done'], paper.procedures.map((p) => {
    const s = procedureStatus(p, paper);
    return [p.number, p.wording, s.applicability, p.response, p.naReason, s.completion];
  }));
  for (const sideName of ['Debits', 'Credits']) {
    for (const record of (paper.sampleProvenance ?? []).filter((r) => r.side.toLowerCase() === sideName.toLowerCase())) {
      sectionHeading(sheet, 'Frozen sample run evidence', 9);
      factList(sheet, provenanceFacts(record));
    }
  }
  sectionHeading(sheet, 'Group audit notes', 9);
  if (paper.notes.length === 0) note(sheet, 'No group audit notes recorded', 9);
  else longText(sheet, paper.notes.map((n) => [n.label, n.body].filter((t) => t !== '').join(' — ')).join('\n'), 9);
  table(sheet, ['Work', 'Selected entries', 'Identified difference', 'Basis'], sampleTotals(paper, false).map((t) => [t.label, cents(t.selected), cents(t.difference), t.basis]));
  sectionHeading(sheet, 'Group conclusion', 9);
  if (isBlank(paper.conclusion)) note(sheet, 'Conclusion not recorded — draft', 9);
  else longText(sheet, paper.conclusion, 9);
}

// ---- Procedures, tick legend, system ------------------------------------------------

const pendingWords = { periodStart: 'the date this financial period begins', smeEdition: 'which IFRS for SMEs edition applies', presentation: 'whether full IFRS presentation follows IAS 1 or IFRS 18' } as const;

function pageLabel(kind: StatementKindTexts, destination: PaperProcedure['destination']): string {
  if (kind.id === 'ppe' && destination === 'debits') return 'Acquisitions';
  if (kind.id === 'ppe' && destination === 'credits') return 'Disposals';
  const labels: Record<string, string> = {
    system: 'System', recon: 'Recon', credits: kind.sideTitles?.credits ?? 'Credits', debits: kind.sideTitles?.debits ?? 'Debits', cutOff: 'Cut-off',
    depreciation: 'Depreciation', register: 'Kick the tyres', crossPaper: 'Audit grid', conclusion: 'Conclusion',
  };
  return labels[destination] ?? destination;
}

function proceduresSheet(context: Context): void {
  const { paper, kind } = context;
  const sheet = addSheet(context, 'Procedures', [12, 10, 48, 22, 22, 20, 20, 36, 28, 12, 14, 24]);
  const opex = kind.id === 'operatingExpenses';
  sectionHeading(sheet, 'Procedure basis', 12);
  const basis = paper.procedureBasis;
  if (!basis) {
    labelList(sheet, [['Procedure basis', 'Not recorded. This paper was started before procedures followed the reporting framework; its procedures are shown exactly as saved.']], 12);
  } else {
    const entries: [string, BlockValue][] = [
      ['Framework and edition', basisLabel(basis)],
      ['Period begins', basis.periodStart ?? 'Not recorded'],
      ['Year end', basis.yearEnd],
      ['Library used', opex && paper.expenseProgram ? 'Retained library used' : libraryLabel(basis.library)],
      ['Library trust', basis.libraryTrust],
      ['Library declared publisher', publisherLabel(basis.library)],
      ['Library format / SHA-256', `${basis.library.schemaVersion} / ${basis.library.sha256}`],
    ];
    if (basis.libraryProblem !== undefined) entries.push(['Library problem', basis.libraryProblem]);
    entries.push(
      ['Open questions', basis.pending.length === 0 ? 'None' : `Still to answer: ${basis.pending.map((p) => pendingWords[p]).join(' and ')}`],
      ['History', basis.history.length === 0 ? 'None' : basis.history.map((h) => `${h.on}: ${h.summary}`).join('\n')],
    );
    if (opex) entries.push(['Expense program', expenseProgrammeSummary(paper.expenseProgram)]);
    labelList(sheet, entries, 12);
  }
  const fingerprint = completenessStatement(paper, comparisonRows({ paper, basis: kind.reconciliationBasis })).fingerprint;
  sectionHeading(sheet, 'Procedures on this paper', 12);
  if (paper.procedures.length === 0) note(sheet, 'No procedures on this paper', 12);
  else {
    table(
      sheet,
      ['Applicable', 'No.', 'Procedure', 'Source', 'Where it is done', 'Answer mode', 'Done', 'Response', 'N/A reason', 'Custom', 'Completeness', 'Wording status'],
      paper.procedures.map((p) => {
        const status = procedureStatus(p, paper);
        const done =
          p.answerMode === 'perTransaction' ? 'On each transaction'
          : p.id === populationProcedureId ? confirmationLabels[confirmationState(p, fingerprint)]
          : opex ? status.completion : p.ticked;
        return [
          opex ? status.applicability : p.applicable, p.number, p.wording, displayedSource(p.source, paper.applyIsa240Revised), pageLabel(kind, p.destination),
          answerModes[p.answerMode] ?? p.answerMode, done, p.response, p.naReason, p.custom, p.completeness,
          p.contentStatus === 'proposed' ? 'Proposed — pending methodology review' : p.custom ? 'Written on this paper' : 'As issued in the library',
        ];
      }),
      { widths: [12, 10, 48, 22, 22, 20, 20, 36, 28, 12, 14, 24], autoFilter: true },
    );
  }
  const retired = paper.retiredProcedures ?? [];
  if (retired.length > 0) {
    sectionHeading(sheet, 'Procedures that left this paper (history)', 12);
    table(sheet, ['Left on', 'No.', 'Procedure', 'Source', 'Why', 'Was confirmed', 'Ticked on', 'Response'], retired.map((r) => [
      r.retiredOn, r.procedure.number, r.procedure.wording, r.procedure.source, r.reason,
      r.procedure.answerMode === 'perTransaction' ? 'On each transaction' : r.procedure.ticked, r.tickedOn.length === 0 ? 'None' : r.tickedOn.join('; '), r.procedure.response,
    ]));
  }
}

function tickLegendSheet(context: Context): void {
  const { paper, kind } = context;
  const sheet = addSheet(context, 'Tick legend', [10, 10, 48, 22, 16]);
  sectionHeading(sheet, 'Tick marks on this paper', 5);
  longText(sheet, legendText, 5);
  const legend = tickLegend(paper, kind.id);
  if (legend.length === 0) {
    note(sheet, 'No applicable per-transaction procedures', 5);
    return;
  }
  const destinations = new Map(paper.procedures.map((p) => [p.number, p.destination] as const));
  const written = table(sheet, ['Mark', 'No.', 'Procedure', 'Where it is done', 'Named mark'], legend.map((l) => [null, l.number, l.wording, pageLabel(kind, destinations.get(l.number) ?? 'credits'), l.mark]), {
    widths: [10, 10, 48, 22, 16],
    autoFilter: true,
    rowHeight: 24,
  });
  legend.forEach((l, i) => placeMark(context, sheet, l.mark, written.body[i]!, 1, 18));
}

function systemSheet(context: Context): void {
  const { paper, kind } = context;
  const sheet = addSheet(context, 'System', [24, 40, 40, 24]);
  sectionHeading(sheet, kind.systemHeading, 4);
  const answers: [string, string][] = [
    [kind.system.who, paper.system.whoResponsible],
    [kind.system.streams, paper.system.whatTheySell],
    [kind.system.recognition, paper.system.recognition],
    [kind.system.controls, paper.system.controls],
  ].filter(([, answer]) => !isBlank(answer)) as [string, string][];
  for (const [question, answer] of answers) {
    sectionHeading(sheet, question, 4);
    longText(sheet, answer, 4);
  }
  const procedures = systemProcedures(paper);
  sectionHeading(sheet, 'System procedures', 4);
  table(sheet, ['No.', 'Procedure', 'Response'], procedures.map((p) => [p.number, p.wording, p.response]));
  const description = systemDescription(paper, kind);
  sectionHeading(sheet, 'Description for the file', 4);
  if (description === '') note(sheet, 'No system description yet', 4);
  else longText(sheet, description, 4);
}

function expenseProgramSheet(context: Context): void {
  const { paper } = context;
  const sheet = addSheet(context, 'Expense program', [22, 12, 40, 16, 12, 30, 20, 10, 20]);
  const scopes: [string, string, Paper][] = [
    ['Selected expense scope', 'paper', paper],
    ...(paper.expenseGroups ?? []).map((g) => [g.name, g.groupId, g.paper] as [string, string, Paper]),
    ...(paper.retiredExpenseGroups ?? []).map((g) => [`Retired: ${g.name}`, g.groupId, g.paper] as [string, string, Paper]),
  ];
  for (const [name, groupId, scope] of scopes) {
    sectionHeading(sheet, `${name} [${groupId}]`, 9);
    note(sheet, expenseProgrammeSummary(scope.expenseProgram), 9);
    const status = testingStatus(scope, 'operatingExpenses');
    note(sheet, status.openItems.length === 0 ? 'Testing complete for the recorded applicable procedures' : 'Testing incomplete — selection coverage does not complete procedures', 9);
    table(sheet, ['Added wording package', 'Version', 'Added procedure IDs'], (scope.expenseProgram?.additions ?? []).map((a) => [a.packageId, a.packageVersion, a.procedureIds.join('; ')]));
    table(sheet, ['Stable procedure ID', 'No.', 'Procedure', 'Destination', 'Applicable', 'Response / evidence', 'N/A reason', 'Done', 'Confirmed evidence'], scope.procedures.map((p) => {
      const s = procedureStatus(p, scope);
      return [p.id, p.number, p.wording, p.destination, s.applicability, p.response, p.naReason, s.completion, p.confirmedEvidence ?? ''];
    }));
    const lines = [...scope.debits.map((l) => ['Debit', l] as const), ...scope.credits.map((l) => ['Credit', l] as const), ...scope.cutoff.map((l) => ['Cut-off', l] as const)];
    table(sheet, ['Stable sample ID', 'Side', 'Account', 'Ticked procedure IDs', 'Evidence note'], lines.map(([side, l]) => [l.id, side, l.account, l.ticks.join('; '), l.noteRef]));
  }
}

// ---- The whole workbook -------------------------------------------------------------

function lastUsedColumn(sheet: Worksheet): number {
  let last = 1;
  sheet.eachRow({ includeEmpty: false }, (row) => {
    last = Math.max(last, row.cellCount);
  });
  return last;
}

/** The refusal that stops the workbook before it is built, or null. */
export function workbookRefusal(paper: Paper, kind: StatementKindTexts): string | null {
  const differences = differencesExportRefusal(paper);
  if (differences !== null) return differences;
  const legacy = legacyEvidenceRefusal(paper, kind);
  if (legacy !== null) return legacy;
  if (kind.id === 'ppe') return ppeExportRefusal(paper);
  return null;
}

/** The lead total of a PPE paper read as a PPE amount ("" when it does not read). */
function ppeLead(paper: Paper): Paper {
  const entry = readSignedEntry(paper.recon.leadSheetTotal);
  return { ...paper, recon: { ...paper.recon, leadSheetTotal: entry.kind === 'amount' ? entry.text : '' } };
}

export async function buildStatementWorkbook(engagement: WorkbookEngagement, paper: Paper, kind: StatementKindTexts): Promise<BuiltWorkbook> {
  const refused = workbookRefusal(paper, kind);
  if (refused !== null) return { ok: false, message: refused };
  const shown = kind.id === 'ppe' ? ppeLead(paper) : paper;
  const { default: ExcelJS } = await import('exceljs');
  const book = new ExcelJS.Workbook();
  book.creator = kind.productName;
  book.company = 'Ledvik';
  book.calcProperties = { fullCalcOnLoad: false };
  const context: Context = {
    book,
    paper: shown,
    engagement,
    kind,
    footer: kind.productName,
    marks: paperTickMarks(shown, kind.id),
    pictures: new Map(),
  };
  coverSheet(context);
  conclusionSheet(context);
  reconSheet(context);
  const groups = shown.expenseGroups ?? [];
  if (groups.length > 0) groups.forEach((_, i) => expenseGroupSheet(context, i));
  else for (const side of sampleSides) sampleSheet(context, side);
  proceduresSheet(context);
  tickLegendSheet(context);
  systemSheet(context);
  if (kind.id === 'operatingExpenses') expenseProgramSheet(context);
  for (const sheet of book.worksheets) {
    fitRowHeights(sheet);
    const last = lastUsedColumn(sheet);
    sheet.pageSetup.printArea = `A1:${sheet.getColumn(last).letter}${Math.max(1, sheet.rowCount)}`;
  }
  // The evidence is the paper as saved, never the shown copy.
  if (paper.legacyAlignmentPopulation !== undefined) addLegacySheets(book, paper);
  return { ok: true, bytes: await writeFinishedWorkbook(book) };
}

