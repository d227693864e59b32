// What stage 03 shows of a paired build: the scope headline, the issues both
// sides share, the population dashboard, each side's panel (figures, issues,
// bridge, first selected items) and the notice of the build. The figures are
// the engine's; this module only adds them up exactly and words them.

import { countText } from '@ledvik/ui-shared/display';
import { decimalText, requireDecimal, subtractDecimals, sumDecimalTexts } from '@ledvik/ui-shared/decimal';
import type { JsonObject } from '../../records';
import { accountLabel } from '../accountLabel';

const isObject = (value: unknown): value is JsonObject => typeof value === 'object' && value !== null && !Array.isArray(value);
const objects = (value: unknown): JsonObject[] => (Array.isArray(value) ? value.filter(isObject) : []);
const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));

export type SideName = 'debit' | 'credit';

export interface PairedSide {
  population: JsonObject | null;
  preview: JsonObject | null;
}

export interface PairedResult {
  debit: PairedSide | null;
  credit: PairedSide | null;
  skippedSides: { side: string; reason: string }[];
}

/** The paired build as the command answers it. */
export function pairedResultOf(value: unknown): PairedResult {
  const result = isObject(value) ? value : {};
  const side = (v: unknown): PairedSide | null =>
    isObject(v) ? { population: isObject(v.population) ? v.population : null, preview: isObject(v.preview) ? v.preview : null } : null;
  return {
    debit: side(result.debit),
    credit: side(result.credit),
    skippedSides: objects(result.skippedSides).map((s) => ({ side: text(s.side), reason: text(s.reason) })),
  };
}

// How many units a kept population stood for when its units were let go.
const keptUnitCounts = new WeakMap<JsonObject, number>();

/** A population's units as counted for its side panel: as listed, or as kept when they were let go. */
export function populationUnitCount(population: JsonObject): number {
  return Array.isArray(population.units) ? objects(population.units).length : (keptUnitCounts.get(population) ?? 0);
}

// The kept form of each paired build, so that the preview on show and the
// held review are one object.
const keptResults = new WeakMap<JsonObject, JsonObject>();

/**
 * The paired build as the window keeps it once the built unit ids are taken
 * from it: each side's population without its units, of which the stage
 * shows only their count, and its preview without the risk assessment of
 * every unit, which the stage does not show. A finalisation reads neither
 * (it sends the review's fingerprint and reads its control totals).
 * Everything else is the answer's own; a build given twice gives the same
 * object, and one already kept is given back as it is.
 */
export function keptPairResult(result: JsonObject): JsonObject {
  const known = keptResults.get(result);
  if (known) return known;
  let kept: JsonObject = result;
  for (const name of ['debit', 'credit'] as const) {
    const side = result[name];
    if (!isObject(side)) continue;
    let light: JsonObject = side;
    if (isObject(side.population) && Array.isArray(side.population.units)) {
      const { units, ...population } = side.population;
      keptUnitCounts.set(population, objects(units).length);
      light = { ...light, population };
    }
    const risk = isObject(side.preview) ? side.preview.riskEvaluation : null;
    if (isObject(risk) && 'unitAssessments' in risk) {
      const { unitAssessments: _assessed, ...riskEvaluation } = risk;
      light = { ...light, preview: { ...(side.preview as JsonObject), riskEvaluation } };
    }
    if (light === side) continue;
    if (kept === result) kept = { ...result };
    kept[name] = light;
  }
  keptResults.set(result, kept);
  keptResults.set(kept, kept);
  return kept;
}

/** The unit ids of the debit side's population, then the credit side's. */
export function builtUnitIds(result: PairedResult): string[] {
  return [result.debit, result.credit].flatMap((side) => objects(side?.population?.units).map((u) => text(u.unitId)));
}

export const bothSidesComputed = 'Both sides computed: debits and credits each carry their own interval and size.';

/** The notice of a finished build. */
export function builtNotice(result: PairedResult): string {
  if (result.skippedSides.length === 0) return bothSidesComputed;
  return ['Both sides computed.', ...result.skippedSides.map((s) => s.reason)].join(' ');
}

// ---- Scope -------------------------------------------------------------------------------

export interface ScopeSummary {
  headline: string;
  accounts: string[];
}

/** The headline over the ticked accounts, and the accounts: the ledger's known ones in its order, then the unknown ones as ticked. */
export function scopeSummary(ticked: readonly string[], ledgerAccounts: readonly JsonObject[]): ScopeSummary {
  const headline =
    ticked.length === 0
      ? 'No accounts are selected for this section yet. Tick them on Scope & risk.'
      : ticked.length === 1
        ? 'This sample is drawn from 1 account.'
        : `This sample is drawn from ${countText(ticked.length)} accounts.`;
  const chosen = new Set(ticked);
  const known = ledgerAccounts.filter((a) => chosen.has(text(a.accountCode)));
  const knownCodes = new Set(known.map((a) => text(a.accountCode)));
  const accounts = [
    ...known.map((a) => accountLabel(text(a.accountCode), text(a.accountName))),
    ...ticked.filter((code) => !knownCodes.has(code)),
  ];
  return { headline, accounts };
}

// ---- Issues ------------------------------------------------------------------------------

export const sharedIssueCodes = ['blocked_rows_not_admitted', 'full_gl_unbalanced'] as const;
const shared = new Set<string>(sharedIssueCodes);

export interface Issue {
  code: string;
  message: string;
}

const issuesOf = (preview: JsonObject | null | undefined): Issue[] =>
  objects(preview?.issues).map((i) => ({ code: text(i.code), message: text(i.message) }));

/** The shared issues of both sides, each code once, in the order met (debit side first). */
export function sharedIssues(result: PairedResult): Issue[] {
  const seen = new Set<string>();
  const out: Issue[] = [];
  for (const side of [result.debit, result.credit]) {
    for (const issue of issuesOf(side?.preview)) {
      if (shared.has(issue.code) && !seen.has(issue.code)) {
        seen.add(issue.code);
        out.push(issue);
      }
    }
  }
  return out;
}

/** A side's own issues: every code but the shared ones. */
export function ownIssues(preview: JsonObject | null): Issue[] {
  return issuesOf(preview).filter((i) => !shared.has(i.code));
}

export interface IssueLine {
  kind: 'notice' | 'warning';
  text: string;
}

/** The name the engine gives the monetary-unit run's stratum. */
const monetaryUnitStratumName = 'Residual eligible population (monetary-unit sampling)';

/** How an issue reads on screen. */
export function issueLine(issue: Issue, purpose: string): IssueLine {
  switch (issue.code) {
    case 'blocked_rows_not_admitted': {
      const lead = /^\s*(\d[\d,]*)/.exec(issue.message);
      const n = lead ? countText(BigInt(lead[1]!.replace(/,/g, ''))) : 'Some';
      return {
        kind: 'notice',
        text: `${n} ledger lines could not be read (usually a date such as 2025-14-03). They are already shown in the list above as “rows that could not be read”. The sample ran on the remaining lines.`,
      };
    }
    case 'no_positive_residual_exposure':
    case 'full_gl_unbalanced':
      return { kind: 'notice', text: issue.message };
    case 'stratum_shortfall': {
      const m = /requested\s+(\d[\d,]*)\s+but only\s+(\d[\d,]*)\s+were available;\s*shortfall\s+(\d[\d,]*)/i.exec(issue.message);
      if (!m) return { kind: 'notice', text: issue.message };
      const short = m[3] === '1' ? 'one short of the planned size' : `${m[3]} short of the planned size`;
      if (issue.message.startsWith(`Stratum '${monetaryUnitStratumName}'`)) {
        // A monetary-unit run counts its shortfall in hits, and a large item
        // can take more than one hit: the three figures say what happened.
        const whole = (t: string) => BigInt(t.replace(/,/g, ''));
        const planned = whole(m[1]!);
        const hits = planned - whole(m[3]!);
        return {
          kind: 'notice',
          text: `The monetary-unit run planned a sample of ${countText(planned)}, placed ${countText(hits)} monetary-unit hits and selected ${countText(whole(m[2]!))} distinct items (an item can take more than one hit), so the sample is ${short}. That is a planned-size note, not a failed import.`,
        };
      }
      return {
        kind: 'notice',
        text: `The leftover population asked for ${m[1]} items and ${m[2]} were available, so the sample is ${short}. That is a planned-size note, not a failed import.`,
      };
    }
    case 'material_stratum_dominates_population':
      if (purpose === 'operating-expenses') {
        return {
          kind: 'warning',
          text: `${issue.message.replace('is tested in full', 'is selected in full for testing')} Procedure completion is recorded separately.`,
        };
      }
      return { kind: 'warning', text: issue.message };
    default:
      return { kind: 'warning', text: issue.message };
  }
}

// ---- Population dashboard ----------------------------------------------------------------

export interface DashboardRow {
  account: string;
  /** The entry that touches several accounts. */
  several: boolean;
  debits: string;
  credits: string;
  materialDebits: string;
  materialCredits: string;
  entries: number;
}

export interface Dashboard {
  intro: string;
  metrics: { label: string; amount: string }[];
  rows: DashboardRow[];
  total: DashboardRow;
}

export const severalAccounts = 'Entries touching several accounts';
export const severalAccountsNote = 'Not split between accounts — one entry, several codes.';

/** Whether either side's preview carries account summaries. */
export function hasAccountSummaries(result: PairedResult): boolean {
  return [result.debit, result.credit].some((side) => objects(side?.preview?.accountSummaries).length > 0);
}

interface Totals {
  debits: string[];
  credits: string[];
  materialDebits: string[];
  materialCredits: string[];
  entries: number;
}

function rowOf(account: string, several: boolean, t: Totals): DashboardRow {
  return {
    account,
    several,
    debits: sumDecimalTexts(t.debits),
    credits: sumDecimalTexts(t.credits),
    materialDebits: sumDecimalTexts(t.materialDebits),
    materialCredits: sumDecimalTexts(t.materialCredits),
    entries: t.entries,
  };
}

/**
 * Both sides' account summaries added up per account code, sorted by code in
 * the given locale with the several-accounts entry last, their sums, the four
 * metrics and the intro. Amounts stay exact decimal text.
 */
export function dashboard(result: PairedResult, purpose: string, format: (amount: string) => string, locale?: string): Dashboard {
  const byCode = new Map<string | null, Totals>();
  const all: Totals = { debits: [], credits: [], materialDebits: [], materialCredits: [], entries: 0 };
  for (const side of [result.debit, result.credit]) {
    for (const s of objects(side?.preview?.accountSummaries)) {
      const code = s.accountCode === null || s.accountCode === undefined ? null : text(s.accountCode);
      let t = byCode.get(code);
      if (!t) {
        t = { debits: [], credits: [], materialDebits: [], materialCredits: [], entries: 0 };
        byCode.set(code, t);
      }
      for (const target of [t, all]) {
        target.debits.push(text(s.grossDebits));
        target.credits.push(text(s.grossCredits));
        target.materialDebits.push(text(s.materialGrossDebits));
        target.materialCredits.push(text(s.materialGrossCredits));
        target.entries += Number(s.unitCount ?? 0);
      }
    }
  }
  const codes = [...byCode.keys()].filter((c): c is string => c !== null).sort((a, b) => a.localeCompare(b, locale));
  const rows = codes.map((code) => rowOf(code, false, byCode.get(code)!));
  if (byCode.has(null)) rows.push(rowOf(severalAccounts, true, byCode.get(null)!));
  const total = rowOf('All accounts', false, all);
  const minus = (a: string, b: string) => decimalText(subtractDecimals(requireDecimal(a), requireDecimal(b)));

  const materiality = [result.debit, result.credit]
    .map((side) => side?.preview?.materialStratum)
    .map((stratum) => (isObject(stratum) ? text(stratum.performanceMateriality).trim() : ''))
    .find((pm) => pm !== '');
  const inFull = purpose === 'operating-expenses' ? 'selected in full for testing' : 'tested in full';
  const intro = materiality
    ? `Material entries reach performance materiality of ${format(materiality)} and are ${inFull}, so they are not in the population the sample was drawn from.`
    : 'No performance materiality is stated on this engagement, so no entry is treated as material in its own right and everything was sampled.';
  return {
    intro,
    metrics: [
      { label: 'Material debits', amount: total.materialDebits },
      { label: 'Material credits', amount: total.materialCredits },
      { label: 'Non-material debits', amount: minus(total.debits, total.materialDebits) },
      { label: 'Non-material credits', amount: minus(total.credits, total.materialCredits) },
    ],
    rows,
    total,
  };
}

// ---- Side panels -------------------------------------------------------------------------

export interface SideFigures {
  rowsInPlay: number;
  selected: number;
  keyItems: number;
  representative: number;
}

export function sideFigures(side: PairedSide): SideFigures {
  const coverage = isObject(side.preview?.coverage) ? side.preview!.coverage : {};
  const count = (key: string) => {
    const entry = coverage[key];
    return isObject(entry) ? Number(entry.unitCount ?? 0) : 0;
  };
  return {
    rowsInPlay: side.population ? populationUnitCount(side.population) : 0,
    selected: objects(side.preview?.selectedUnits).length,
    keyItems: count('individuallySignificant'),
    representative: count('representativeSelected'),
  };
}

export interface BridgeLine {
  label: string;
  rows: number;
  net: string;
  absolute: string;
}

const bridgeStages: readonly [string, string][] = [
  ['Source rows', 'sourceRows'],
  ['− Heading and balance rows', 'structuralExclusions'],
  ['− Rows excluded by decision', 'userExclusions'],
  ['− Rows that could not be read', 'blockedRowsNotAdmitted'],
  ['− Accounts not tested', 'outOfScopeAccounts'],
  ['− Other side of the ledger', 'oppositeSignUnits'],
  ['= This side\'s rows', 'eligibleRows'],
];

/** The population's bridge from the source rows to this side's rows. */
export function bridgeLines(population: JsonObject | null): BridgeLine[] {
  const bridge = population && isObject(population.bridge) ? population.bridge : null;
  if (!bridge) return [];
  return bridgeStages.map(([label, key]) => {
    const m = isObject(bridge[key]) ? (bridge[key] as JsonObject) : {};
    return { label, rows: Number(m.rowCount ?? 0), net: text(m.netMovement), absolute: text(m.absoluteMonetaryValue) };
  });
}

/** Why a unit was selected, for one reason. */
export function reasonLabel(reason: JsonObject): string {
  switch (reason.reason_type) {
    case 'entire_population':
      return 'Entire population selected';
    case 'risk_rule':
      return text(isObject(reason.matched) ? reason.matched.reason : '');
    case 'risk_score_threshold':
      return `Risk score ${text(reason.score)} met user threshold ${text(reason.userThreshold)}`;
    case 'random_draw':
      return `Random draw ${text(reason.drawIndex)} · ${text(reason.stratumId) === '' ? 'residual' : text(reason.stratumId)}`;
    case 'monetary_unit_hit':
      return `Monetary unit ${text(reason.monetaryUnit)} · interval ${text(reason.intervalNumber)}${reason.certain === true ? ' · certain (at or above the interval)' : ''}`;
    case 'material_entry':
      return `Material · ${text(reason.absoluteExposure)} at or above performance materiality ${text(reason.performanceMateriality)}`;
    case 'monetary_unit_minimum_one':
      return `Minimum-one draw · cent ${text(reason.drawnCent)} of ${text(reason.populationCents)} · residual ${text(reason.populationAmount)} below interval ${text(reason.samplingInterval)}`;
    default:
      return `Manual: ${text(reason.reason)}`;
  }
}

export interface SelectedItem {
  unitId: string;
  why: string;
  amount: string;
  sourceRows: string;
}

export const shownItems = 5;

/** The first selected units, and the line saying how many there are when not all are shown. */
export function selectedItems(preview: JsonObject | null): { items: SelectedItem[]; more: string | null } {
  const units = objects(preview?.selectedUnits);
  const items = units.slice(0, shownItems).map((u) => ({
    unitId: text(u.unitId),
    why: objects(u.reasons).map(reasonLabel).join(' · '),
    amount: text(u.absoluteExposure),
    sourceRows: objects(u.underlyingSourceRows)
      .map((r) => `${text(r.sheetName)}!${text(r.originalRowNumber)}`)
      .join(', '),
  }));
  const more =
    units.length > shownItems
      ? `Showing ${shownItems} of ${countText(units.length)} selected items; the export carries every one.`
      : null;
  return { items, more };
}
