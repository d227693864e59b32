// The audit pack as an xlsx workbook: the cover with its counts, movement,
// tie-outs and contents, the register summary, one sheet per class, the held
// assets, the depreciation working, both PPE notes, the five schedules, the
// reversed acquisitions and both audit logs. It reads the pack only, so it
// runs the same in the background worker and on the page.
//
//   const bytes = await auditPackBytes(buildAuditPack(register, 2026));

import ExcelJS, { type Worksheet } from 'exceljs';
import { brandMarkPng } from '@ledvik/ui-shared/workbook/brand-mark';
import { writeCoverTitleBand } from '@ledvik/ui-shared/workbook/cover';
import { writeFinishedWorkbook } from '@ledvik/ui-shared/workbook/finishing';
import { displayTime } from '@ledvik/ui-shared/display';
import { deflatePool } from './deflatePool';
import type { AuditPack, CalculationRow, ClassSection } from './model';
import {
  packFormats,
  packPalette,
  setUpSheet,
  writeCallout,
  writeKeyValues,
  writeSectionHeading,
  writeSheetTitle,
  writeTable,
  type PackCell,
  type TableOptions,
} from './layout';
import { excludedAtTakeOnExplanation, noAllowanceExplanation, sumOf, unconfirmedExplanation } from '../reports';

export const packTag = 'ldg-register-audit-pack-v1';
export const programName = 'Ledvik Asset Ledger';

const money = packFormats.money;
const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;
const formatsOn = (columns: readonly number[], format: string = money) => Object.fromEntries(columns.map((c) => [c, format]));
const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, k) => from + k);
const withDisclaimer = (text: string, pack: AuditPack) => (pack.projectionDisclaimer ? `${text} ${pack.projectionDisclaimer}` : text);

/** The class sheets' names: characters a sheet name may not hold made blanks, 31 at most, unique among themselves. */
export function classSheetNames(classNames: readonly string[]): string[] {
  const taken = new Set<string>();
  return classNames.map((className, k) => {
    let base = className.replace(/[\\/?*[\]:]/g, ' ').replace(/ {2,}/g, ' ').trim().slice(0, 31).trim();
    if (base === '') base = `Class ${k + 1}`;
    let name = base;
    for (let n = 2; taken.has(name.toLowerCase()); n += 1) {
      const suffix = ` (${n})`;
      name = `${base.slice(0, 31 - suffix.length)}${suffix}`;
    }
    taken.add(name.toLowerCase());
    return name;
  });
}

function newSheet(book: ExcelJS.Workbook, name: string, footer: string): Worksheet {
  const sheet = book.addWorksheet(name);
  setUpSheet(sheet, footer);
  return sheet;
}

/** A sheet that is its title and one table. */
interface TableSheet {
  name: string;
  footer?: string;
  title: string;
  subtitle: string;
  headers: readonly string[];
  rows: readonly (readonly PackCell[])[];
  options: TableOptions;
}

function tableSheet(book: ExcelJS.Workbook, footer: string, table: TableSheet): void {
  const sheet = newSheet(book, table.name, table.footer ?? footer);
  writeTable(sheet, writeSheetTitle(sheet, table.title, table.subtitle), table.headers, table.rows, table.options);
}

// ---- Cover

const contentsOf = (pack: AuditPack, sheetNames: readonly string[]): [string, string][] => [
  ['Register Summary', 'One row per asset class — cost, accumulated depreciation and carrying amount, with the register total.'],
  ...pack.classSections.map((s, k): [string, string] => [
    sheetNames[k]!,
    `Full asset listing for ${s.className} (${plural(s.assetCount, 'asset')}), with a class subtotal.`,
  ]),
  ...(pack.heldAssets
    ? [['Assets Pending Review', 'Captured assets held outside the schedule, with known cost and blank uncomputed amounts.'] as [string, string]]
    : []),
  [
    'Depreciation Calculations',
    `Per-asset depreciation inputs and the current-year working, on a ${pack.convention.toLowerCase()} convention, with the basis for each charge.`,
  ],
  ['PPE Note', 'Movement reconciliation per class as presented in the annual financial statements.'],
  ['AFS PPE Note', 'Property, plant and equipment in annual-financial-statement format, with prior-year comparatives.'],
  ['Disposals', 'Every disposal in the year with book and tax outcomes.'],
  ['Tax Rundown', 'Capital allowances by Income Tax Act section.'],
  ['Deferred Tax', 'Temporary differences and the deferred tax balance.'],
  ['Leased Assets', 'Assets held under lease at year end.'],
  ['IAS 8 Disclosure', 'Changes in accounting estimate applied during the year.'],
  ['Reversed Acquisitions', 'Assets declared captured in error, with the signed declaration.'],
  ['Register Audit Log', 'Register-level changes, with reason and category.'],
  ['Asset Change Log', 'Per-asset field changes, with reason.'],
];

function coverSheet(book: ExcelJS.Workbook, pack: AuditPack, footer: string, sheetNames: readonly string[]): void {
  const sheet = newSheet(book, 'Cover', footer);
  sheet.views = [{ showGridLines: false }];
  [46, 26, 26, 22, 28].forEach((w, k) => (sheet.getColumn(k + 1).width = w));
  // The mark sits in column A across the first two rows, moving with its cell.
  const mark = book.addImage({ base64: brandMarkPng, extension: 'png' });
  sheet.addImage(mark, { tl: { col: 0.12, row: 0.15 }, ext: { width: 54, height: 54 }, editAs: 'oneCell' } as never);
  sheet.getRow(1).height = 26;
  sheet.getRow(2).height = 26;
  // The mark's cells, empty, so that its two rows span from column A.
  sheet.getCell('A1');
  sheet.getCell('A2');
  const brand = sheet.getCell('B1');
  brand.value = 'Ledvik';
  brand.font = { bold: true, size: 20, color: { argb: packPalette.navy } };
  brand.alignment = { vertical: 'middle' };
  const product = sheet.getCell('B2');
  product.value = 'Asset Ledger';
  product.font = { size: 11, color: { argb: packPalette.muted } };
  product.alignment = { vertical: 'middle' };

  writeCoverTitleBand(sheet, 'Full Asset Ledger — Audit Pack', 30);

  let at = 7;
  if (pack.projectionDisclaimer) at = writeCallout(sheet, at, 'PROJECTION', pack.projectionDisclaimer, packPalette.amber, 5);
  at = writeSectionHeading(sheet, at, 'Entity and reporting period');
  const orNotRecorded = (text: string) => (text.trim() === '' ? 'Not recorded' : text);
  const version = pack.appVersion ? ` ${pack.appVersion}` : '';
  at = writeKeyValues(
    sheet,
    at,
    [
      ['Entity', orNotRecorded(pack.companyName)],
      ['Responsible person', orNotRecorded(pack.responsiblePerson)],
      ['Financial year', `${pack.fyStartLabel} to ${pack.fyEndLabel}`],
      ['Prior year end', pack.priorFyEndLabel],
      ['Depreciation convention', pack.convention],
      ['Default depreciation method', pack.defaultMethod],
      ['Corporate tax rate applied', pack.taxRatePercent === null ? 'Not recorded' : `${pack.taxRatePercent}%`],
      ['Farming entity', pack.isFarmingEntity ? 'Yes' : 'No'],
      ['Assets in register', pack.counts.assetsInRegister],
      ["Assets on this year's schedule", pack.counts.onScheduleThisYear],
      ['Disposed during the year', pack.counts.disposedThisYear],
      ['Work in progress — excluded from the schedule', pack.counts.wipExcluded],
      ['Generated', displayTime(pack.generatedAt)],
      ['Produced by', `${programName}${version} — ${packTag}`],
    ],
    5,
  );

  at = writeSectionHeading(sheet, at, 'Movement for the year');
  const sum = (pick: (r: AuditPack['ppeNote'][number]) => number) => sumOf(pack.ppeNote, pick);
  const negate = (n: number) => (n === 0 ? 0 : -n);
  const charge = sum((r) => r.depCharge);
  at = writeTable(
    sheet,
    at,
    ['', 'Gross carrying amount', 'Accumulated depreciation', 'Carrying amount'],
    [
      [`Opening — ${pack.priorFyEndLabel}`, sum((r) => r.openGross), sum((r) => r.openAccum), sum((r) => r.openNBV)],
      ['Additions at cost', sum((r) => r.adds), null, sum((r) => r.adds)],
      ['Disposals at net book value', null, null, negate(sum((r) => r.dispNBV))],
      ['Depreciation charge for the year', null, charge, negate(charge)],
      [`Closing — ${pack.fyEndLabel}`, sum((r) => r.closeGross), sum((r) => r.closeAccum), sum((r) => r.closeNBV)],
    ],
    { filter: false, formats: formatsOn([2, 3, 4]), widths: [46, 26, 26, 22] },
  );

  at = writeSectionHeading(sheet, at, 'Arithmetic tie-outs performed on this pack');
  const firstCheck = at + 1;
  at = writeTable(
    sheet,
    at,
    ['Check', 'Schedule', 'Compared to', 'Difference', 'Result'],
    pack.tieOuts.map((t) => [t.label, t.scheduleValue, t.comparedValue, t.difference, t.agrees ? 'Agrees' : 'DIFFERENCE — INVESTIGATE']),
    { filter: false, formats: formatsOn([2, 3, 4]), widths: [46, 26, 26, 22, 28] },
  );
  pack.tieOuts.forEach((t, k) => {
    const result = sheet.getCell(firstCheck + k, 5);
    // The table's cells share their styles: this one gets a style of its own.
    const fill = { type: 'pattern' as const, pattern: 'solid' as const, fgColor: { argb: t.agrees ? packPalette.green : packPalette.red } };
    result.style = { ...result.style, fill, ...(t.agrees ? {} : { font: { ...result.font, bold: true } }) };
  });

  at = writeSectionHeading(sheet, at, 'Contents');
  writeTable(sheet, at, ['Sheet', 'What it contains'], contentsOf(pack, sheetNames), {
    filter: false,
    widths: [46, 26],
    merge: { from: 2, to: 5 },
  });
  sheet.pageSetup.fitToHeight = 1;
}

// ---- Register summary and the class sheets

const totalsCells = (t: AuditPack['grandTotals']): number[] => [
  t.originalCost,
  t.openingAccumDep,
  t.openingCarryingValue,
  t.additions,
  t.currentYearDepreciation,
  t.closingAccumDep,
  t.closingCarryingValue,
];

function summarySheet(book: ExcelJS.Workbook, pack: AuditPack, footer: string): void {
  const sheet = newSheet(book, 'Register Summary', footer);
  const scope = pack.heldAssets
    ? 'Scheduled assets are listed by class; held assets are in Assets Pending Review.'
    : 'Each class is listed in full on its own sheet.';
  let at = writeSheetTitle(
    sheet,
    'Register Summary by Asset Class',
    withDisclaimer(`${pack.companyName} — financial year ended ${pack.fyEndLabel}. ${scope}`, pack),
  );
  at = writeTable(
    sheet,
    at,
    [
      'Asset class',
      'Assets',
      'Cost',
      'Opening accumulated depreciation',
      'Opening carrying amount',
      'Additions',
      'Depreciation charge',
      'Closing accumulated depreciation',
      'Closing carrying amount',
    ],
    pack.classSections.map((s) => [s.className, s.assetCount, ...totalsCells(s.subtotals)]),
    {
      formats: formatsOn(range(3, 9)),
      widths: [34, 10, 18, 24, 22, 16, 20, 24, 22],
      total: ['Total', pack.counts.onScheduleThisYear, ...totalsCells(pack.grandTotals)],
      emptyMessage: 'No assets on the register for this financial year.',
    },
  );
  at = writeCallout(
    sheet,
    at,
    'Scope',
    'Cost is the cost of every asset on the register during this financial year, so it includes assets disposed of during the year — those carry their charge to the date of disposal and a nil closing balance. The PPE Note sheet removes them and is the schedule to read for the closing gross carrying amount. Work in progress is excluded until it is available for use.',
    packPalette.warm,
    9,
  );
  const held = pack.heldAssets;
  if (!held) return;
  at = writeSectionHeading(sheet, at, 'Captured register scope — calculation holds disclosed');
  at = writeTable(
    sheet,
    at,
    ['Scope', 'Assets', 'Known captured cost'],
    [
      ['Selected-year schedule', pack.counts.onScheduleThisYear, pack.grandTotals.originalCost],
      ['Held outside schedule — review required', held.rows.length, held.heldKnownCost],
      ...(held.otherAssetCount !== 0
        ? [['Other captured assets outside selected schedule', held.otherAssetCount, held.otherKnownCost] as PackCell[]]
        : []),
      ['All captured register assets', held.capturedAssetCount, held.capturedKnownCost],
    ],
    { filter: false, formats: { 3: money }, widths: [48, 12, 24] },
  );
  const unknown =
    held.unknownCostCount > 0 ? ` ${held.unknownCostCount} captured asset(s) also have unknown cost; known-cost totals are incomplete.` : '';
  writeCallout(
    sheet,
    at,
    'Calculation holds',
    `Captured cost is an inventory fact, not a computed carrying amount. Held assets remain in Assets Pending Review; uncomputed depreciation and carrying amounts are blank.${unknown}`,
    packPalette.amber,
    9,
  );
}

const classColumns: readonly (readonly [string, number])[] = [
  ['Asset code', 16],
  ['Description', 34],
  ['Serial number', 18],
  ['Registration / number plate', 20],
  ['VIN', 20],
  ['Engine number', 18],
  ['Location', 18],
  ['Supplier', 20],
  ['Origin', 14],
  ['Status', 16],
  ['Purchase date', 14],
  ['Available for use', 16],
  ['Cost', 16],
  ['Residual value', 15],
  ['Useful life', 12],
  ['Opening accumulated depreciation', 10],
  ['Opening carrying amount', 18],
  ['Additions', 14],
  ['Depreciation charge', 16],
  ['Closing accumulated depreciation', 18],
  ['Closing carrying amount', 18],
  ['Tax treatment', 26],
  ['Tax status', 18],
];

function classRowCells(r: CalculationRow): PackCell[] {
  return [
    r.code,
    r.name,
    r.serial,
    r.numberPlate,
    r.vin,
    r.engineNumber,
    r.location,
    r.supplier,
    r.origin,
    r.disposedInFy ? `Disposed ${r.disposalDate ?? ''}`.trim() : r.status,
    r.purchaseDate,
    r.availableForUseDate,
    r.cost,
    r.residualValue,
    r.usefulLifeYears,
    r.openingAccumDep,
    r.openingCarryingValue,
    r.additions,
    r.currentYearDepreciation,
    r.closingAccumDep,
    r.closingCarryingValue,
    r.taxTreatment,
    r.taxState,
  ];
}

function classSheet(book: ExcelJS.Workbook, pack: AuditPack, section: ClassSection, name: string): void {
  const sheet = newSheet(book, name, `${pack.companyName} — ${section.className} — FY ${pack.reportFyYear}`);
  const apportioned = section.rows.some((r) => r.depreciates)
    ? ` Depreciation is apportioned on a ${pack.convention.toLowerCase()} convention.`
    : '';
  const at = writeSheetTitle(
    sheet,
    section.className,
    withDisclaimer(
      `${pack.companyName} — financial year ended ${pack.fyEndLabel}. ${plural(section.assetCount, 'asset')} in this class.${apportioned}`,
      pack,
    ),
  );
  const s = section.subtotals;
  const total: PackCell[] = new Array<PackCell>(classColumns.length).fill(null);
  total[0] = `${section.className} — total`;
  total[12] = s.originalCost;
  [s.openingAccumDep, s.openingCarryingValue, s.additions, s.currentYearDepreciation, s.closingAccumDep, s.closingCarryingValue].forEach(
    (v, k) => (total[15 + k] = v),
  );
  writeTable(
    sheet,
    at,
    classColumns.map(([h]) => h),
    section.rows.map(classRowCells),
    { formats: { ...formatsOn([13, 14, ...range(16, 21)]), 15: packFormats.years }, widths: classColumns.map(([, w]) => w), total },
  );
}

const pendingReviewSheet = (pack: AuditPack, held: NonNullable<AuditPack['heldAssets']>): TableSheet => ({
  name: 'Assets Pending Review',
  footer: `${pack.companyName} — captured assets pending review`,
  title: 'Assets Pending Review',
  subtitle:
    'Captured register assets with missing calculation dates. Known cost remains visible; uncomputed amounts are blank. These rows are outside the selected-year depreciation schedule and PPE calculation totals.',
  headers: [
    'Asset code',
    'Description',
    'Captured class',
    'Status',
    'Purchase date',
    'Take-on date',
    'Known captured cost',
    'Depreciation charge',
    'Accumulated depreciation',
    'Carrying amount',
    'Review required',
  ],
  rows: held.rows.map((r) => [r.code, r.name, r.assetClass, r.status, r.purchaseDate, r.takeOnDate, r.cost, null, null, null, r.reason]),
  options: { formats: formatsOn(range(7, 10)), widths: [18, 34, 28, 18, 18, 18, 24, 22, 26, 22, 64] },
});

function calculationsSheet(book: ExcelJS.Workbook, pack: AuditPack, footer: string): void {
  const sheet = newSheet(book, 'Depreciation Calculations', footer);
  const convention = pack.convention.toLowerCase();
  const at = writeSheetTitle(
    sheet,
    'Depreciation Calculations',
    `Inputs, the charge for the year, and the basis on which it was calculated. Depreciation is apportioned on a ${convention} convention. Full-year charge is cost less residual value divided by useful life, before any apportionment — compare it with the charge for the year and read the basis column for the difference.`,
  );
  const g = pack.grandTotals;
  writeTable(
    sheet,
    at,
    [
      'Asset class',
      'Asset code',
      'Description',
      'Method',
      'Convention',
      'Depreciation start',
      'Cost',
      'Residual value',
      'Depreciable amount',
      'Useful life',
      'Full-year charge',
      'Opening accumulated depreciation',
      'Charge for the year',
      'Closing accumulated depreciation',
      'Closing carrying amount',
      'Basis for the charge',
    ],
    pack.calculationRows.map((r) => [
      r.assetClass,
      r.code,
      r.name,
      r.method,
      r.depreciates ? pack.convention : null,
      r.depreciationStartDate,
      r.cost,
      r.residualValue,
      r.depreciableAmount,
      r.usefulLifeYears,
      r.fullYearCharge,
      r.openingAccumDep,
      r.currentYearDepreciation,
      r.closingAccumDep,
      r.closingCarryingValue,
      r.basisNotes.length > 0 ? r.basisNotes.join('; ') : 'Full year',
    ]),
    {
      formats: { ...formatsOn([7, 8, 9, ...range(11, 15)]), 10: packFormats.years },
      widths: [26, 16, 32, 20, 14, 16, 16, 15, 18, 12, 16, 22, 18, 24, 20, 52],
      total: ['Total', null, null, null, null, null, g.originalCost, null, null, null, null, g.openingAccumDep, g.currentYearDepreciation, g.closingAccumDep, g.closingCarryingValue, null],
      emptyMessage: 'No depreciable assets on the register for this financial year.',
    },
  );
}

// ---- The notes

function ppeNoteSheet(book: ExcelJS.Workbook, pack: AuditPack, footer: string): void {
  const sheet = newSheet(book, 'PPE Note', footer);
  const at = writeSheetTitle(
    sheet,
    'Property, Plant and Equipment — Movement Note',
    `${pack.companyName} — movement for the year ended ${pack.fyEndLabel}, opening balances at ${pack.priorFyEndLabel}.`,
  );
  const rows = pack.ppeNote;
  const withTransfers = rows.some((r) => r.transfers !== 0);
  const withClassTransfers = rows.some((r) => r.classTransferGross !== undefined || r.classTransferAccum !== undefined);
  const withReview = rows.some((r) => r.classificationNote !== undefined && r.classificationNote !== '');
  type Row = (typeof rows)[number];
  const columns: [string, number, ((r: Row) => number) | null][] = [
    [`Gross carrying amount (${pack.priorFyEndLabel})`, 22, (r) => r.openGross],
    ['Accumulated depreciation (opening)', 24, (r) => r.openAccum],
    ['Net book value (opening)', 20, (r) => r.openNBV],
    ['Additions at cost', 18, (r) => r.adds],
    ...(withTransfers ? [['Transfers between classes and work in progress (NBV)', 24, (r: Row) => r.transfers] as [string, number, (r: Row) => number]] : []),
    ...(withClassTransfers
      ? [
          ['Class transfers - gross cost', 24, (r: Row) => r.classTransferGross ?? 0] as [string, number, (r: Row) => number],
          ['Class transfers - accumulated depreciation', 24, (r: Row) => r.classTransferAccum ?? 0] as [string, number, (r: Row) => number],
        ]
      : []),
    ['Disposals at net book value', 22, (r) => r.dispNBV],
    ['Depreciation charge for the year', 24, (r) => r.depCharge],
    [`Gross carrying amount (${pack.fyEndLabel})`, 22, (r) => r.closeGross],
    ['Accumulated depreciation (closing)', 24, (r) => r.closeAccum],
    ['Net book value (closing)', 20, (r) => r.closeNBV],
  ];
  const amounts = columns.map(([, , pick]) => pick!);
  const sums = amounts.map((pick) => sumOf(rows, pick));
  writeTable(
    sheet,
    at,
    ['Asset class', ...columns.map(([h]) => h), ...(withReview ? ['Classification review'] : [])],
    rows.map((r) => [r.className, ...amounts.map((pick) => pick(r)), ...(withReview ? [r.classificationNote ?? null] : [])]),
    {
      formats: formatsOn(range(2, amounts.length + 1)),
      widths: [30, ...columns.map(([, w]) => w), ...(withReview ? [60] : [])],
      total: ['Total', ...sums, ...(withReview ? [''] : [])],
      emptyMessage: 'No property, plant and equipment movements for this financial year.',
    },
  );
}

function afsNoteSheet(book: ExcelJS.Workbook, pack: AuditPack, footer: string): void {
  const sheet = newSheet(book, 'AFS PPE Note', footer);
  const note = pack.afsPpeNote;
  const cur = note.currentYearLabel;
  const prior = note.priorYearLabel;
  let at = writeSheetTitle(
    sheet,
    'Property, plant and equipment',
    `${pack.companyName} — annual-financial-statement format for the year ended ${pack.fyEndLabel}, with ${prior} comparatives.`,
  );
  at = writeSectionHeading(sheet, at, `Carrying value — ${cur} and ${prior}`);
  const negate = (n: number) => (n === 0 ? 0 : -n);
  const t = note.totals;
  at = writeTable(
    sheet,
    at,
    [
      '',
      `Cost or revaluation (${cur})`,
      `Accumulated depreciation (${cur})`,
      `Carrying value (${cur})`,
      `Cost or revaluation (${prior})`,
      `Accumulated depreciation (${prior})`,
      `Carrying value (${prior})`,
    ],
    note.classes.map((c) => [c.className, c.currentCost, negate(c.currentAccumDep), c.currentCarrying, c.priorCost, negate(c.priorAccumDep), c.priorCarrying]),
    {
      filter: false,
      formats: formatsOn(range(2, 7)),
      widths: [34, 22, 26, 22, 22, 26, 22],
      total: ['Total', t.currentCost, negate(t.currentAccumDep), t.currentCarrying, t.priorCost, negate(t.priorAccumDep), t.priorCarrying],
      emptyMessage: 'This register holds no property, plant and equipment.',
    },
  );
  const years: [string, typeof note.currentReconciliation, typeof note.currentTotals][] = [
    [cur, note.currentReconciliation, note.currentTotals],
    [prior, note.priorReconciliation, note.priorTotals],
  ];
  for (const [label, rows, totals] of years) {
    at = writeSectionHeading(sheet, at, `Reconciliation of property, plant and equipment — ${label}`);
    type R = (typeof rows)[number];
    const picks: ((r: R) => number)[] = [
      (r) => r.opening,
      (r) => r.additions,
      ...(note.hasTransfers ? [(r: R) => r.transfers] : []),
      (r) => r.disposals,
      (r) => r.depreciation,
      (r) => r.closing,
    ];
    const headers = ['', 'Opening balance', 'Additions', ...(note.hasTransfers ? ['Transfers'] : []), 'Disposals', 'Depreciation', 'Closing balance'];
    at = writeTable(
      sheet,
      at,
      headers,
      rows.map((r) => [r.className, ...picks.map((p) => p(r))]),
      {
        filter: false,
        formats: formatsOn(range(2, headers.length)),
        widths: [34, ...picks.map(() => 22)],
        total: ['Total', ...picks.map((p) => p(totals))],
        emptyMessage: 'No movement in this financial year.',
      },
    );
  }
}

// ---- The schedules

function disposalsSheet(pack: AuditPack): TableSheet {
  const t = pack.disposals.totals;
  const total: PackCell[] = new Array<PackCell>(20).fill(null);
  total[0] = 'Total';
  total[8] = t.originalCostDisposed;
  total[10] = t.carryingAmountDisposed;
  total[11] = t.proceeds;
  total[12] = t.grossGains;
  total[13] = t.grossLosses;
  total[16] = t.recoupments;
  total[17] = t.scrappingAllowances;
  total[18] = `${t.unresolvedTaxCases} unresolved`;
  return {
    name: 'Disposals',
    title: 'Disposals',
    subtitle: `${pack.companyName} — assets disposed of during the year ended ${pack.fyEndLabel}, with book and tax outcomes.`,
    headers: [
      'Asset code',
      'Description',
      'Asset class',
      'Purchase date',
      'Disposal date',
      'Disposal type',
      'Reason',
      'Buyer / reference',
      'Cost',
      'Accumulated depreciation to disposal',
      'Carrying amount at disposal',
      'Proceeds',
      'Gain',
      'Loss',
      'Tax treatment',
      'Tax value at disposal',
      'Recoupment',
      'Scrapping allowance',
      'Tax status',
      'Journal reference',
    ],
    rows: pack.disposals.rows.map((r) => [
      r.assetReference,
      r.description,
      r.assetClass,
      r.purchaseDate,
      r.disposalDate,
      r.disposalType,
      r.disposalReason,
      r.buyerReference,
      r.originalCost,
      r.accumulatedDepreciationBeforeDisposal,
      r.carryingAmountBeforeDisposal,
      r.proceeds,
      r.bookGain,
      r.bookLoss,
      r.taxTreatment,
      r.taxValueBeforeDisposal,
      r.recoupment,
      r.scrappingAllowance,
      r.taxStatus === 'confirmed' ? 'Confirmed' : 'Unconfirmed',
      r.journalReference,
    ]),
    options: {
      formats: formatsOn([...range(9, 14), ...range(16, 18)]),
      widths: [16, 32, 24, 14, 14, 16, 30, 22, 16, 24, 22, 16, 16, 16, 26, 20, 16, 20, 14, 22],
      total,
      emptyMessage: 'No assets were disposed of during this financial year.',
    },
  };
}

function taxRundownSheet(book: ExcelJS.Workbook, pack: AuditPack, footer: string): void {
  const sheet = newSheet(book, 'Tax Rundown', footer);
  let at = writeSheetTitle(
    sheet,
    'Tax Rundown — Capital Allowances',
    `${pack.companyName} — allowances claimed for the year ended ${pack.fyEndLabel}, grouped by Income Tax Act section.`,
  );
  const rundown = pack.taxRundown;
  const g = rundown.grandTotals;
  at = writeTable(
    sheet,
    at,
    [
      'Section',
      'Asset code',
      'Description',
      'Cost',
      'Opening accumulated tax allowance',
      'Allowance for the year',
      'Closing tax value',
      'Recoupment',
      'Scrapping allowance',
      'Disposed in year',
    ],
    rundown.groups.flatMap((group) =>
      group.rows.map((r) => [
        group.sectionLabel,
        r.code,
        r.name,
        r.cost,
        r.openingAccumTax,
        r.currentYearAllowance,
        r.closingTaxValue,
        r.recoupment,
        r.scrappingAllowance,
        r.disposedInFy ? 'Yes' : 'No',
      ]),
    ),
    {
      formats: formatsOn(range(4, 9)),
      widths: [40, 16, 32, 18, 20, 22, 20, 18, 20, 16],
      total: ['Total', null, null, g.cost, g.openingAccumTax, g.currentYearAllowance, g.closingTaxValue, null, null, null],
      emptyMessage: 'No assets carry a capital allowance for this financial year.',
    },
  );
  if (rundown.unconfirmedRows.length === 0) return;
  at = writeSectionHeading(sheet, at, 'Not computed — tax position unconfirmed');
  at = writeCallout(sheet, at, 'Note', unconfirmedExplanation, packPalette.amber, 8);
  writeTable(
    sheet,
    at,
    ['Asset code', 'Description', 'Asset class', 'Cost', 'Reason'],
    rundown.unconfirmedRows.map((r) => [r.code, r.name, r.assetClass, r.cost, r.reason]),
    { filter: false, formats: { 4: money }, widths: [16, 32, 26, 18, 60] },
  );
}

function deferredTaxSheet(book: ExcelJS.Workbook, pack: AuditPack, footer: string): void {
  const sheet = newSheet(book, 'Deferred Tax', footer);
  const d = pack.deferredTax;
  let at = writeSheetTitle(
    sheet,
    'Deferred Tax on Property, Plant and Equipment',
    `${pack.companyName} — temporary differences at ${pack.fyEndLabel}, measured at ${d.taxRate}%.`,
  );
  if (d.gate.blocked) {
    at = writeCallout(
      sheet,
      at,
      'BLOCKED',
      'Deferred tax output is blocked in the app because assets carry unconfirmed tax positions. The figures below are therefore incomplete — resolve the tax positions in Ledvik and re-export.',
      packPalette.red,
      6,
    );
  }
  at = writeTable(
    sheet,
    at,
    ['Asset code', 'Description', 'Carrying amount', 'Tax base', 'Temporary difference', 'Deferred tax balance'],
    d.rows.map((r) => [r.code, r.name, r.accountingNbv, r.taxBase, r.temporaryDifference, r.deferredTaxBalance]),
    {
      formats: formatsOn(range(3, 6)),
      widths: [16, 34, 20, 20, 24, 24],
      total: ['Total', null, d.totals.accountingNbv, d.totals.taxBase, d.totals.temporaryDifference, d.totals.deferredTaxBalance],
      emptyMessage: 'No assets give rise to deferred tax for this financial year.',
    },
  );
  if (d.noAllowanceRows.length > 0) {
    at = writeSectionHeading(sheet, at, 'No allowance applies');
    at = writeCallout(sheet, at, 'Note', noAllowanceExplanation, packPalette.warm, 6);
    at = writeTable(
      sheet,
      at,
      ['Asset code', 'Description', 'Asset class', 'Carrying amount'],
      d.noAllowanceRows.map((r) => [r.code, r.name, r.assetClass, r.accountingNbv]),
      { filter: false, formats: { 4: money }, widths: [16, 34, 26, 20] },
    );
  }
  if (d.excludedAtTakeOnRows.length > 0) {
    at = writeSectionHeading(sheet, at, 'Excluded at take-on — reconcile to your legacy wear-and-tear schedule');
    at = writeCallout(sheet, at, 'Note', excludedAtTakeOnExplanation, packPalette.amber, 6);
    writeTable(
      sheet,
      at,
      ['Asset code', 'Description', 'Asset class', 'Cost', 'Carrying amount', 'Take-on date'],
      d.excludedAtTakeOnRows.map((r) => [r.code, r.name, r.assetClass, r.cost, r.accountingNbv, r.takeOnDate]),
      { filter: false, formats: formatsOn([4, 5]), widths: [16, 34, 26, 18, 20, 16] },
    );
  }
}

function leasedSheet(pack: AuditPack): TableSheet {
  const t = pack.leased.totals;
  return {
    name: 'Leased Assets',
    title: 'Leased Assets',
    subtitle: `${pack.companyName} — assets held under lease at ${pack.fyEndLabel}.`,
    headers: ['Asset code', 'Description', 'Cost', 'Accumulated depreciation', 'Carrying amount'],
    rows: pack.leased.rows.map((r) => [r.code, r.name, r.cost, r.accumDepreciation, r.carryingValue]),
    options: {
      formats: formatsOn(range(3, 5)),
      widths: [16, 36, 20, 26, 22],
      total: ['Total', null, t.cost, t.accumDepreciation, t.carryingValue],
      emptyMessage: 'No assets are held under lease at this reporting date.',
    },
  };
}

function ias8Sheet(pack: AuditPack): TableSheet {
  const t = pack.ias8.totals;
  return {
    name: 'IAS 8 Disclosure',
    title: 'IAS 8 — Changes in Accounting Estimate',
    subtitle: `${pack.companyName} — estimate changes applied during the year ended ${pack.fyEndLabel}, accounted for prospectively.`,
    headers: [
      'Asset code',
      'Description',
      'Change applied',
      'Depreciation on previous estimate',
      'Depreciation on revised estimate',
      'Effect on the current year',
      'Effect on future periods',
    ],
    rows: pack.ias8.rows.map((r) => [r.code, r.name, r.changeDescription, r.oldDepreciation, r.newDepreciation, r.currentYearImpact, r.futurePeriodsImpact]),
    options: {
      formats: formatsOn(range(4, 7)),
      widths: [16, 32, 46, 26, 26, 24, 24],
      total: ['Total', null, null, t.oldDepreciation, t.newDepreciation, t.currentYearImpact, t.futurePeriodsImpact],
      emptyMessage: 'No changes in accounting estimate were applied during this financial year.',
    },
  };
}

// ---- The trail

const trailSheets = (pack: AuditPack): TableSheet[] => [
  {
    name: 'Reversed Acquisitions',
    title: 'Reversed Acquisitions — captured in error',
    subtitle:
      'Assets declared never to have been acquired. They are excluded from every other sheet in this pack and from every figure Ledvik reports, in this and all prior years. Their asset codes are retired permanently. The full history is included regardless of reporting year.',
    headers: ['Asset code', 'Description', 'Class', 'Cost', 'Reversed on', 'Declared by', 'Reason', 'Declaration signed'],
    rows: pack.reversedAcquisitions.map((r) => [r.code, r.name, r.assetClass, r.cost, r.reversedOn, r.declaredBy, r.reason, r.declaration]),
    options: { formats: { 4: money }, widths: [16, 32, 24, 18, 22, 26, 52, 96], emptyMessage: 'No acquisition has been reversed on this register.' },
  },
  {
    name: 'Register Audit Log',
    title: 'Register Audit Log',
    subtitle: 'Register-level changes recorded by Ledvik, in the order they were made. The full log is included regardless of reporting year.',
    headers: ['Timestamp', 'Field', 'Previous value', 'New value', 'Reason', 'Category'],
    rows: pack.registerAuditLog.map((r) => [r.timestamp, r.field, r.oldValue, r.newValue, r.reason, r.category]),
    options: { widths: [24, 30, 32, 32, 52, 28], emptyMessage: 'No register-level changes have been recorded.' },
  },
  {
    name: 'Asset Change Log',
    title: 'Asset Change Log',
    subtitle: 'Per-asset field changes recorded by Ledvik, with the reason captured at the time. The full log is included regardless of reporting year.',
    headers: ['Asset code', 'Description', 'Timestamp', 'Field', 'Previous value', 'New value', 'Reason'],
    rows: pack.assetChangeLog.map((r) => [r.assetCode, r.assetName, r.timestamp, r.field, r.oldValue, r.newValue, r.reason]),
    options: { widths: [16, 30, 24, 28, 30, 30, 52], emptyMessage: 'No asset-level changes have been recorded.' },
  },
];

// ---- The workbook

/** The pack's workbook; a class sheet name the writer refuses (a fixed sheet's name, an apostrophe at an end) throws its message. */
export function buildAuditPackWorkbook(pack: AuditPack): ExcelJS.Workbook {
  const book = new ExcelJS.Workbook();
  const stamp = new Date(pack.generatedAt);
  book.creator = programName;
  book.lastModifiedBy = programName;
  book.title = `${pack.companyName} — Asset Ledger FY ${pack.reportFyYear}`;
  book.description = `Full asset ledger audit pack (${packTag}).`;
  if (!Number.isNaN(stamp.getTime())) {
    book.created = stamp;
    book.modified = stamp;
  }
  const footer = `${pack.companyName} — FY ${pack.reportFyYear}`;
  const names = classSheetNames(pack.classSections.map((s) => s.className));
  coverSheet(book, pack, footer, names);
  summarySheet(book, pack, footer);
  pack.classSections.forEach((section, k) => classSheet(book, pack, section, names[k]!));
  if (pack.heldAssets) tableSheet(book, footer, pendingReviewSheet(pack, pack.heldAssets));
  calculationsSheet(book, pack, footer);
  ppeNoteSheet(book, pack, footer);
  afsNoteSheet(book, pack, footer);
  tableSheet(book, footer, disposalsSheet(pack));
  taxRundownSheet(book, pack, footer);
  deferredTaxSheet(book, pack, footer);
  tableSheet(book, footer, leasedSheet(pack));
  tableSheet(book, footer, ias8Sheet(pack));
  for (const table of trailSheets(pack)) tableSheet(book, footer, table);
  return book;
}

/** The finished bytes: the workbook written, its drawings mended and its parts deflated side by side where helpers can be had. */
export async function auditPackBytes(pack: AuditPack): Promise<Uint8Array> {
  const pool = deflatePool();
  try {
    return await writeFinishedWorkbook(buildAuditPackWorkbook(pack), {}, pool ? { deflater: pool.deflate } : {});
  } finally {
    pool?.close();
  }
}
