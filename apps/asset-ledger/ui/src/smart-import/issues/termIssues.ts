// The issues about depreciation terms: a sheet's rate or life column, a
// residual column in percent, lives that look wrong for their class, land
// with a life, and fully depreciated assets without one.

import { assetClassDepreciates } from '../../model/assetClasses';
import { depreciationTermDescription, depreciationTermSeverity, depreciationTermTitle, lifeBand, readAmount, termUnitOfHeading, type TermUnit } from '../../import/values';
import { looksLikeTotal } from '../../import/vocabulary';
import { residualPercentColumn } from '../completion';
import { fullyDepreciatedCheck, hasDepreciableValue, missingLifeWithBalance, rateActionLabel, readLifeForClass } from '../lives';
import { isZeroValueRow } from '../rows';
import type { ScanRow } from '../scan';
import {
  cellOf,
  classOf,
  depreciates,
  excludeRowsFix,
  groupBy,
  headerOf,
  inLivePair,
  isActiveAsset,
  isCompletionRow,
  isNum,
  issue,
  nonDepreciatingClass,
  plural,
  reviewRowsFix,
  slug,
  smartRow,
  type IssueContext,
  type IssueGroup,
  type SuggestedFix,
} from './model';

// ------------------------------------------------------------ depreciation terms

function termUnit(m: NonNullable<ReturnType<IssueContext['mappingOf']>>): TermUnit {
  if (m.depreciationTermUnit !== 'unknown') return m.depreciationTermUnit;
  const rate = headerOf(m, m.columns.depreciationRate);
  const fromRate = rate !== undefined ? termUnitOfHeading(rate) : 'unknown';
  if (fromRate !== 'unknown') return fromRate;
  const life = headerOf(m, m.columns.usefulLifeYears);
  return life !== undefined ? termUnitOfHeading(life) : 'unknown';
}

function depreciationTerms(ctx: IssueContext, sheet: string, sheetRows: readonly ScanRow[]): IssueGroup[] {
  const m = ctx.mappingOf(sheet);
  if (!m || !ctx.includedSheets.has(sheet) || ctx.treatedSheets.has(sheet)) return [];
  const rateColumn = m.columns.depreciationRate;
  const lifeColumn = m.columns.usefulLifeYears;
  if (rateColumn === undefined && lifeColumn === undefined) return [];
  const rows = sheetRows.filter((r) => {
    const description = (r.values.description ?? '').trim();
    return (
      !isCompletionRow(r) &&
      isActiveAsset(r) &&
      description !== '' &&
      !looksLikeTotal(description) &&
      classOf(r) !== undefined &&
      !inLivePair(ctx, r) &&
      r.disposalEvidence?.band !== 'high' &&
      !isNum(r.values.usefulLife) &&
      hasDepreciableValue(smartRow(r))
    );
  });
  if (rows.length === 0) return [];
  const unit = termUnit(m);
  const blocked = rows.filter((r) => missingLifeWithBalance(smartRow(r)));
  const blocking = blocked.length > 0;
  const n = blocked.length;
  const blankColumn = rateColumn === undefined && rows.every((r) => cellOf(r, m, lifeColumn) === '');
  const withRate = rateColumn !== undefined || unit === 'annual_rate';
  const column = rateColumn ?? lifeColumn;
  const convert: Omit<SuggestedFix, 'id'> = {
    label: 'Convert dep rate to useful life',
    description: 'Convert the detected depreciation rate column to useful life years using straight-line logic.',
    action: 'set_depreciation_treatment',
    depreciationTreatment: 'convert_rate_to_life',
    sheetName: sheet,
    ...(column !== undefined ? { columnIndex: column } : {}),
  };
  const leave: Omit<SuggestedFix, 'id'> = {
    label: 'Leave useful life blank',
    description: blocking ? `Keep Useful Life empty for this sheet. These ${n} assets will not be imported.` : 'Keep Useful Life empty for this sheet and clear this depreciation treatment item.',
    action: 'set_depreciation_treatment',
    depreciationTreatment: 'leave_blank',
    sheetName: sheet,
    ...(column !== undefined ? { columnIndex: column } : {}),
    ...(blocking ? { warning: `These ${n} assets will not be imported.` } : {}),
  };
  const reviewColumn = reviewRowsFix('Open the column review and check the depreciation terms source column.', 'Review column');
  const fixes = withRate ? (blocking ? [convert, leave, reviewColumn] : [leave, convert, reviewColumn]) : [reviewRowsFix('Show rows where useful life may need later completion.', 'Review column')];
  return [
    issue({
      id: `${sheet}-depreciation-terms`,
      issueType: 'depreciation_terms',
      severity: depreciationTermSeverity(unit),
      issueLevel: blocking ? 'blocking' : 'advisory',
      title: blankColumn ? `${sheet} - Useful life column is blank` : depreciationTermTitle(sheet, unit),
      description:
        (blankColumn
          ? 'A useful-life column was found but every included row is blank. Capture lives here or leave them blank and set lives in Ledvik after import.'
          : depreciationTermDescription(unit)) + (blocking ? ` These ${n} assets will not be included if you don't decide.` : ''),
      ...(blocking && withRate ? { recommendedTreatment: 'Convert dep rate to useful life — otherwise these assets will not be imported.' } : {}),
      sheetName: sheet,
      affectedRowIds: rows.map((r) => r.id),
      currentMapping: column !== undefined ? { field: rateColumn !== undefined ? 'depreciationRate' : 'usefulLife', columnIndex: column, label: `Column ${column + 1}` } : { field: 'usefulLife', label: 'Useful life not detected' },
      suggestedFixes: fixes,
    }),
  ];
}

// ------------------------------------------------------------ residual percent

function residualPercent(ctx: IssueContext, sheet: string, sheetRows: readonly ScanRow[]): IssueGroup[] {
  const m = ctx.mappingOf(sheet);
  if (!m || !ctx.includedSheets.has(sheet) || ctx.residualDecidedSheets.has(sheet) || m.columns.residualValue === undefined) return [];
  const found = residualPercentColumn(sheetRows, m);
  if (!found.percentLike) return [];
  const column = m.columns.residualValue;
  return [
    issue({
      id: `${sheet}-residual-percent`,
      issueType: 'residual_percent',
      severity: 'medium',
      title: `${sheet} - Residual looks like a percent of cost`,
      description:
        'This residual column has % signs or values between 0 and 1 (for example 0.3). That often means 30% of cost, not R0.30. Ledvik will not convert unless you say so. If these are already rands, keep them — or correct the source workbook and clean again.',
      sheetName: sheet,
      affectedRowIds: found.rowIds,
      currentMapping: { field: 'residualValue', columnIndex: column, label: `Column ${column + 1}` },
      suggestedFixes: [
        reviewRowsFix('Show the affected residual values in the table below.'),
        {
          label: 'Treat residual as % of cost',
          description: 'Values like 0.3 or 30% become residual rands = cost × percent. Zeros stay R0.',
          action: 'set_residual_percent_treatment',
          residualPercentTreatment: 'convert_percent_to_rands',
          sheetName: sheet,
          columnIndex: column,
          resultHint: 'Residual treated as a percent of cost.',
        },
        {
          label: 'Keep as rands',
          description: 'Leave these residual values as amounts. If they are actually percents, update the source workbook before cleaning.',
          action: 'set_residual_percent_treatment',
          residualPercentTreatment: 'keep_as_rands',
          sheetName: sheet,
          columnIndex: column,
          resultHint: 'Residual kept as rands.',
        },
      ],
    }),
  ];
}

// ------------------------------------------------------------ lives by class

/** Carries value still to depreciate; a row without a class counts when it is not fully depreciated. */
function depreciable(r: ScanRow): boolean {
  const s = smartRow(r);
  if (classOf(r) !== undefined) return hasDepreciableValue(s);
  return [r.values.cost, r.values.accDepreciationAtTakeOn, r.values.residualValue, r.values.carryingAmount].some(isNum) && !fullyDepreciatedCheck(s).fullyDepreciated;
}

function suspiciousLives(rows: readonly ScanRow[]): { issues: IssueGroup[]; listed: Set<string> } {
  const candidates = rows.filter((r) => {
    const c = classOf(r);
    const life = r.values.usefulLife;
    if (!isActiveAsset(r) || c === undefined || !assetClassDepreciates(c) || !isNum(life) || !(life > 0) || !depreciable(r)) return false;
    const reading = readLifeForClass(c, life);
    return reading.suspicious || reading.movableBand !== 'ok';
  });
  const issues: IssueGroup[] = [];
  for (const [cls, group] of groupBy(candidates, (r) => classOf(r)!)) {
    const readings = group.map((r) => readLifeForClass(cls, r.values.usefulLife!));
    const notes = [...new Set(readings.map((x) => x.note).filter((t) => t !== ''))].slice(0, 2);
    const rates = [...new Set(readings.flatMap((x) => (x.alternativeRateReading && x.alternativeRateReading.impliedLifeYears > 0 ? [rateActionLabel(x.alternativeRateReading.ratePercent, x.alternativeRateReading.impliedLifeYears)] : [])))];
    issues.push(
      issue({
        id: `suspicious-useful-life-${slug(cls)}`,
        issueType: 'suspicious_useful_life',
        severity: 'high',
        title: `${cls}: check the useful life unit`,
        description: [
          'The source values are kept exactly as found. Ledvik does not know whether they are years, months or depreciation rates; the review panel shows each available reading and its result.',
          ...notes,
        ].join(' '),
        affectedRowIds: group.map((r) => r.id),
        suggestedFixes: [
          {
            label: rates.length === 1 ? rates[0]! : `Convert ${cls} rate-like values`,
            description: `Convert the values for ${cls} only, using the reading you choose on the review panel. Other classes are not changed.`,
            action: 'review_rows',
          },
          {
            label: `Keep ${cls} values as stated in the source`,
            description: "Import the useful life values exactly as the client's register states them. Nothing is converted or excluded.",
            action: 'accept_warning',
            resultHint: `Accepted — ${cls} useful lives imported as stated; rows remain export eligible.`,
          },
        ],
      }),
    );
  }
  return { issues, listed: new Set(candidates.map((r) => r.id)) };
}

function lifeThresholds(rows: readonly ScanRow[], listed: ReadonlySet<string>): IssueGroup[] {
  const found = rows
    .filter((r) => isActiveAsset(r) && !listed.has(r.id) && typeof r.values.usefulLife === 'number' && depreciable(r))
    .map((r) => ({ r, cls: classOf(r) ?? 'Unclassified', life: r.values.usefulLife! }))
    .filter((x) => lifeBand(x.cls, x.life) !== 'ok');
  const groups = new Map<string, { cls: string; blocking: boolean; rows: ScanRow[] }>();
  for (const x of found) {
    const blocking = !(Number.isFinite(x.life) && x.life > 0);
    const key = `${x.cls}\u0000${blocking}`;
    const g = groups.get(key) ?? { cls: x.cls, blocking, rows: [] };
    g.rows.push(x.r);
    groups.set(key, g);
  }
  return [...groups.values()].map(({ cls, blocking, rows: group }) =>
    blocking
      ? issue({
          id: `useful-life-threshold-${slug(cls)}-blocking`,
          issueType: 'useful_life_threshold',
          severity: 'high',
          issueLevel: 'blocking',
          title: `${cls}: useful life is missing or unusable — depreciation cannot be calculated`,
          description:
            "These rows have a zero, negative or unreadable useful life, so there is nothing to depreciate over — Ledvik's engine needs a usable useful life to calculate depreciation. Enter a useful life, or exclude the row deliberately.",
          recommendedTreatment: 'Review or exclude these rows — they are not safe to accept as-is.',
          affectedRowIds: group.map((r) => r.id),
          suggestedFixes: [reviewRowsFix('Show rows with invalid or extreme useful life values.'), excludeRowsFix()],
        })
      : issue({
          id: `useful-life-threshold-${slug(cls)}-advisory`,
          issueType: 'useful_life_threshold',
          severity: 'medium',
          issueLevel: 'advisory',
          title: `${cls}: useful life is outside the usual range`,
          description: `These ${cls} useful lives are outside the class's usual range. They are the client's numbers and import exactly as stated unless you choose another action.`,
          recommendedTreatment: 'Keep these useful lives as calculated when they match the source rate or explicit years.',
          affectedRowIds: group.map((r) => r.id),
          suggestedFixes: [
            {
              label: 'Keep these useful lives as calculated',
              description: 'Accept the converted useful lives and include these assets in the clean template.',
              action: 'keep_useful_lives',
              resultHint: 'Accepted — useful lives kept; rows remain export eligible.',
            },
            reviewRowsFix('Show rows with long useful life values.'),
            excludeRowsFix(),
          ],
        }),
  );
}

function landWithTerms(ctx: IssueContext, rows: readonly ScanRow[]): IssueGroup[] {
  const found = rows.filter((r) => {
    if (!isActiveAsset(r) || !nonDepreciatingClass(r)) return false;
    if (isNum(r.values.usefulLife) && r.values.usefulLife > 0) return true;
    const m = ctx.mappingOf(r.sourceSheet);
    const rate = readAmount(cellOf(r, m, m?.columns.depreciationRate).replace(/%/g, ''));
    return rate !== undefined && rate > 0;
  });
  if (found.length === 0) return [];
  return [
    issue({
      id: 'land-has-depreciation-terms',
      issueType: 'land_has_depreciation_terms',
      severity: 'high',
      title: 'Land has depreciation terms',
      description: 'Land is not depreciated, but some land rows carry a useful life or depreciation rate. Please review these rows.',
      affectedRowIds: found.map((r) => r.id),
      suggestedFixes: [reviewRowsFix('Show land rows that carry a useful life or depreciation rate.', 'Review these rows')],
    }),
  ];
}

function fullyDepreciatedBlankLife(ctx: IssueContext, rows: readonly ScanRow[]): IssueGroup[] {
  const found = rows.filter((r) => {
    if (!isActiveAsset(r) || !depreciates(r) || isCompletionRow(r) || isNum(r.values.usefulLife)) return false;
    const m = ctx.mappingOf(r.sourceSheet);
    if (isZeroValueRow(r.values, { carryingAmountMapped: m?.columns.carryingAmount !== undefined })) return false;
    return fullyDepreciatedCheck(smartRow(r)).fullyDepreciated;
  });
  if (found.length === 0) return [];
  const n = found.length;
  return [
    issue({
      id: 'fully-depreciated-blank-life',
      issueType: 'fully_depreciated_blank_life',
      severity: 'info',
      title: `${n} fully depreciated ${plural(n, 'asset')} have no useful life`,
      description:
        'This is normally acceptable because their carrying amount is zero or equal to residual value. No action is required unless you expect them to still be depreciating.',
      affectedRowIds: found.map((r) => r.id),
      suggestedFixes: [reviewRowsFix('Show fully depreciated rows with a blank useful life.', 'Review these rows')],
    }),
  ];
}

/** Steps five to ten: per sheet, then per class, then for the workbook. */
export function termIssues(ctx: IssueContext, bySheet: ReadonlyMap<string, readonly ScanRow[]>): IssueGroup[] {
  const rows = ctx.sheets.flatMap((s) => bySheet.get(s) ?? []);
  const out: IssueGroup[] = [];
  for (const sheet of ctx.sheets) out.push(...depreciationTerms(ctx, sheet, bySheet.get(sheet) ?? []));
  for (const sheet of ctx.sheets) out.push(...residualPercent(ctx, sheet, bySheet.get(sheet) ?? []));
  const suspicious = suspiciousLives(rows);
  out.push(...suspicious.issues, ...lifeThresholds(rows, suspicious.listed), ...landWithTerms(ctx, rows), ...fullyDepreciatedBlankLife(ctx, rows));
  return out;
}
