// A read VAT201 placed into one VAT period of a client: which period it
// belongs to and whether the user must confirm that, the import itself with
// the record of where the values came from, replacements that keep every
// earlier source, box corrections recorded against the source they
// correct, and the review items the active source's warnings give. Source
// evidence is never overwritten: a replacement or a correction adds
// records and marks older ones superseded.

import {
  createPeriod,
  localUser,
  newRecordId,
  nowStamp,
  sortedPeriods,
  sourceRecord,
  type ReviewAcceptance,
  type Vat201ManualOverride,
  type VatClient,
  type VatPeriod,
} from '../document/document';
import { validatePeriodCode, vatNumbersMatch } from '../periods/periods';
import { boxDefinition, boxValue, emptyVat201Values, type Vat201BoxField, type Vat201Values } from '../vat201/boxes';
import type { Confidence } from '../vat201/reading';

export const importMessages = {
  replacementReason: 'A replacement reason is required before replacing an imported VAT201.',
  overrideWithoutImport: 'Import a VAT201 before recording a manual override.',
  overrideReason: 'A reason is required for every VAT201 manual override.',
  noTaxPeriod: 'VAT201 tax period could not be determined.',
} as const;

export function vatNumberMismatchWarning(returnNumber: string | null | undefined, clientNumber: string | null | undefined): string {
  const shown = (n: string | null | undefined) => (n === null || n === undefined || n.trim() === '' ? '—' : n);
  return `The VAT number on this VAT201 (${shown(returnNumber)}) does not match the active client (${shown(clientNumber)}).`;
}

const present = (text: string | null | undefined): string | null => {
  const trimmed = (text ?? '').trim();
  return trimmed === '' ? null : trimmed;
};

/** The period's active source: its recorded id, else the source marked active, else null. */
export function activeVat201SourceId(period: VatPeriod): string | null {
  if (typeof period.vat201ActiveSourceId === 'string' && period.vat201ActiveSourceId !== '') return period.vat201ActiveSourceId;
  return period.vat201Sources.find((s) => s.active)?.id ?? null;
}

/** The box a "Could not parse box <code> from VAT201." warning concerns (any case), else null. */
export function warningBoxCode(warning: string): string | null {
  const m = /^Could not parse box (\d+A?) from VAT201\.$/i.exec(warning);
  if (!m) return null;
  return boxDefinition(m[1]!)?.code ?? null;
}

/** Whether a return's core figures were read: any of Box 20, 19, 1 or 4. */
export function hasCoreValues(values: Vat201Values): boolean {
  return ['20', '19', '1', '4'].some((code) => boxValue(values, code) !== null);
}

// ---- Where a return goes ---------------------------------------------------------------------

export type ImportReason = 'row_period_mismatch' | 'replace' | 'missing_tax_period' | 'vat_mismatch' | 'missing_period';

export interface ImportDecision {
  action: 'import_now' | 'confirm';
  /** The proposed target; empty when none could be found. */
  periodCode: string;
  detectedPeriodCode: string | null;
  periodMissing: boolean;
  alreadyImported: boolean;
  vatMismatch: boolean;
  reason?: ImportReason;
}

export interface ImportRequest {
  /** The tax period read from the return. */
  taxPeriod: string | null;
  vat201VatNumber: string | null;
  /** The period whose row the user started from, or none from the overview. */
  selectedPeriodCode: string | null;
  hasCoreValues: boolean;
}

function checkedCode(text: string | null | undefined, name: string): string | null {
  const code = present(text);
  if (code === null) return null;
  const check = validatePeriodCode(code);
  if (!check.valid) throw new Error(`${name} is invalid. ${check.error ?? 'Use CCYYMM format.'}`);
  return code;
}

/** Which period a read return goes to and whether the user must confirm it; throws on an invalid code. */
export function planVat201Import(client: VatClient, request: ImportRequest): ImportDecision {
  const detected = checkedCode(request.taxPeriod, 'VAT201 source period');
  const selected = checkedCode(request.selectedPeriodCode, 'selected VAT period');
  const vatMismatch = !vatNumbersMatch(request.vat201VatNumber, client.vatNumber);
  const decision = (action: ImportDecision['action'], periodCode: string, reason?: ImportReason): ImportDecision => {
    const period = client.periods.find((p) => p.periodCode === periodCode);
    return {
      action,
      periodCode,
      detectedPeriodCode: detected,
      periodMissing: period === undefined,
      alreadyImported: period?.vat201Imported === true,
      vatMismatch,
      ...(reason ? { reason } : {}),
    };
  };
  const imported = (code: string) => client.periods.some((p) => p.periodCode === code && p.vat201Imported);

  if (selected !== null && detected !== null && selected !== detected) return decision('confirm', detected, 'row_period_mismatch');
  if (selected !== null && detected === null) {
    return decision('confirm', selected, request.hasCoreValues && imported(selected) ? 'replace' : 'missing_tax_period');
  }
  const target = detected ?? selected;
  if (target === null) return decision('confirm', '', 'missing_tax_period');
  if (!client.periods.some((p) => p.periodCode === target)) return decision('confirm', target, 'missing_period');
  if (imported(target)) return decision('confirm', target, 'replace');
  if (vatMismatch) return decision('confirm', target, 'vat_mismatch');
  return decision('import_now', target);
}

// ---- Recording a source --------------------------------------------------------------------

export interface SourceOptions {
  sourceFileName: string;
  warnings: readonly string[];
  replace?: boolean;
  parserConfidence?: Confidence;
  acceptedVatNumberMismatch?: boolean;
  acceptedPeriodMismatch?: boolean;
  replacementReason?: string | null;
  actionBy?: string | null;
  importedAt?: string;
}

/**
 * The period with the return recorded as its active source. A period that
 * already holds a VAT201 is answered unchanged unless `replace` is given,
 * and a replacement needs a reason; the sources it supersedes keep their
 * values and point to the new one.
 */
export function recordVat201Source(period: VatPeriod, values: Partial<Vat201Values>, options: SourceOptions): VatPeriod {
  if (period.vat201Imported && options.replace !== true) return period;
  const reason = present(options.replacementReason);
  if (period.vat201Imported && reason === null) throw new Error(importMessages.replacementReason);
  const importedAt = options.importedAt ?? nowStamp();
  const id = newRecordId();
  const warnings = [...options.warnings];
  const parsedValues = { ...emptyVat201Values(), ...values };
  const superseded = period.vat201Sources.map((s) =>
    s.active ? { ...s, active: false, supersededAt: importedAt, supersededBySourceId: id, replacementReason: reason } : s,
  );
  const source = sourceRecord({
    id,
    sourceFileName: options.sourceFileName,
    sourceVatNumber: parsedValues.vatNumber ?? null,
    sourcePeriod: parsedValues.taxPeriod ?? null,
    importedAt,
    parsedValues,
    parserWarnings: warnings,
    parserConfidence: options.parserConfidence ?? (warnings.length > 0 ? 'low' : 'high'),
    actionBy: options.actionBy ?? null,
    acceptedVatNumberMismatch: options.acceptedVatNumberMismatch ?? false,
    acceptedPeriodMismatch: options.acceptedPeriodMismatch ?? false,
    acceptedWarnings: [...warnings],
    acceptedAt: warnings.length > 0 ? importedAt : null,
  });
  return {
    ...period,
    vat201Imported: true,
    vat201SourceFileName: options.sourceFileName,
    vat201ImportWarnings: [...warnings],
    vat201ManuallyEdited: false,
    vat201ActiveSourceId: id,
    vat201Sources: [...superseded, source],
    vat201: { ...parsedValues },
    status: warnings.length > 0 ? 'Review required' : 'Incomplete',
  };
}

// ---- The import into a client's period -----------------------------------------------------

export interface ImportOptions {
  sourceFileName: string;
  parseWarnings: readonly string[];
  /** The user confirmed replacing the period's VAT201. */
  replace?: boolean;
  vatMismatch?: boolean;
  targetPeriodCode?: string | null;
  parserConfidence?: Confidence;
  replacementReason?: string | null;
  actionBy?: string | null;
}

export interface ImportResult {
  client: VatClient;
  periodId: string;
  periodCode: string;
  addedPeriod: boolean;
  /** The period had no VAT201 before: the caller resets the annual preparation with the scope changed. */
  annualCoverageChanged: boolean;
  /**
   * False when the period already held a VAT201 and the import was not a
   * replacement: the client comes back unchanged and nothing was imported.
   */
  imported: boolean;
}

/**
 * The client with the return imported into its target period, which is
 * created in order when the client lacks it. A period that already holds a
 * VAT201 is left as it is unless `replace` is given (`imported` false, the
 * client unchanged). Throws on an invalid period, and on a replacement
 * without a reason.
 */
export function importVat201(client: VatClient, values: Partial<Vat201Values>, options: ImportOptions): ImportResult {
  const stated = present(values.taxPeriod);
  const target = present(options.targetPeriodCode) ?? stated;
  if (target === null) throw new Error(importMessages.noTaxPeriod);
  const targetCheck = validatePeriodCode(target);
  if (!targetCheck.valid) throw new Error(targetCheck.error ?? importMessages.noTaxPeriod);
  if (stated !== null) {
    const statedCheck = validatePeriodCode(stated);
    if (!statedCheck.valid) throw new Error(`The VAT201 source period is invalid. ${statedCheck.error ?? 'Review the return.'}`);
  }

  const existing = client.periods.find((p) => p.periodCode === target);
  const period = existing ?? createPeriod(target, client.periodType);
  if (period.vat201Imported && options.replace !== true) {
    return { client, periodId: period.id, periodCode: target, addedPeriod: false, annualCoverageChanged: false, imported: false };
  }
  const warnings = [...options.parseWarnings];
  if (options.vatMismatch) warnings.push(vatNumberMismatchWarning(values.vatNumber, client.vatNumber));
  const imported = recordVat201Source(period, { ...values, taxPeriod: stated ?? target }, {
    sourceFileName: options.sourceFileName,
    warnings,
    replace: options.replace === true || !period.vat201Imported,
    parserConfidence: options.parserConfidence,
    acceptedVatNumberMismatch: options.vatMismatch === true,
    acceptedPeriodMismatch: stated !== null && stated !== target,
    replacementReason: options.replacementReason,
    actionBy: options.actionBy,
  });
  const periods = existing ? client.periods.map((p) => (p === existing ? imported : p)) : sortedPeriods([...client.periods, imported]);
  return {
    client: { ...client, periods, updatedAt: nowStamp() },
    periodId: imported.id,
    periodCode: target,
    addedPeriod: existing === undefined,
    annualCoverageChanged: !period.vat201Imported,
    imported: true,
  };
}

// ---- Corrections ---------------------------------------------------------------------------

/** The period with one box corrected by hand, recorded against the active source; its parsed values never change. */
export function recordVat201Override(
  period: VatPeriod,
  field: Vat201BoxField,
  value: number | null,
  reason: string,
  actionBy: string | null,
): VatPeriod {
  if (!period.vat201Imported) throw new Error(importMessages.overrideWithoutImport);
  const why = reason.trim();
  if (why === '') throw new Error(importMessages.overrideReason);
  const sourceId = activeVat201SourceId(period);
  const source = period.vat201Sources.find((s) => s.id === sourceId);
  const override: Vat201ManualOverride = {
    id: newRecordId(),
    sourceId,
    field,
    originalValue: source?.parsedValues[field] ?? period.vat201[field] ?? null,
    currentValue: value,
    reason: why,
    changedAt: nowStamp(),
    actionBy,
  };
  return {
    ...period,
    vat201ManualOverrides: [...period.vat201ManualOverrides, override],
    vat201: { ...period.vat201, [field]: value },
    vat201ManuallyEdited: true,
    status: 'Review required',
  };
}

// ---- Review items --------------------------------------------------------------------------

export type ReviewSeverity = 'gating' | 'note';

export interface ReviewItem {
  id: string;
  warning: string;
  sourceId: string | null;
  boxCode: string | null;
  field: Vat201BoxField | null;
  resolved: boolean;
  resolution: Vat201ManualOverride | null;
  severity: ReviewSeverity;
  accepted: boolean;
}

const gatingBoxes: readonly string[] = ['13', '19', '20'];

/**
 * The correction that settles a box warning of one source: the latest
 * override of that source and box to a number. For the active source it
 * counts only while the period still shows the corrected value; a
 * superseded source keeps the corrections recorded against it.
 */
export function resolvingOverride(period: VatPeriod, sourceId: string | null, field: Vat201BoxField | null): Vat201ManualOverride | null {
  if (field === null || sourceId === null) return null;
  for (let i = period.vat201ManualOverrides.length - 1; i >= 0; i -= 1) {
    const o = period.vat201ManualOverrides[i]!;
    if (o.sourceId !== sourceId || o.field !== field || typeof o.currentValue !== 'number' || !Number.isFinite(o.currentValue)) continue;
    if (sourceId !== activeVat201SourceId(period)) return o;
    // A later change of the box that no override recorded undoes the correction.
    return period.vat201[field] === o.currentValue ? o : null;
  }
  return null;
}

/** One item per warning of the active import, in order. */
export function vat201ReviewItems(period: VatPeriod): ReviewItem[] {
  const sourceId = activeVat201SourceId(period);
  return period.vat201ImportWarnings.map((warning, index) => {
    const boxCode = warningBoxCode(warning);
    const field = boxCode === null ? null : boxDefinition(boxCode)!.field;
    const id = `${sourceId ?? 'no-source'}:${index}:${warning}`;
    const resolution = resolvingOverride(period, sourceId, field);
    return {
      id,
      warning,
      sourceId,
      boxCode,
      field,
      resolved: resolution !== null,
      resolution,
      severity: boxCode !== null && gatingBoxes.includes(boxCode) ? 'gating' : 'note',
      accepted: period.reviewAcceptances.some((a) => a.itemId === id),
    };
  });
}

/** The warnings of the items not resolved. */
export function unresolvedWarnings(items: readonly ReviewItem[]): string[] {
  return items.filter((i) => !i.resolved).map((i) => i.warning);
}

/** Gating items neither resolved nor accepted. */
export function openGatingItems(items: readonly ReviewItem[]): ReviewItem[] {
  return items.filter((i) => !i.resolved && !i.accepted && i.severity === 'gating');
}

export function hasAcceptedUnresolvedItem(items: readonly ReviewItem[]): boolean {
  return items.some((i) => i.accepted && !i.resolved);
}

export type ImportOutcome = 'Not imported' | 'Imported with review items' | 'Imported successfully';

/** An accepted item still counts as unresolved here. */
export function importOutcomeLabel(period: VatPeriod): ImportOutcome {
  if (!period.vat201Imported) return 'Not imported';
  return vat201ReviewItems(period).some((i) => !i.resolved) ? 'Imported with review items' : 'Imported successfully';
}

export interface AcceptanceInput {
  note?: string;
  acceptedAt: string;
  acceptedBy: string;
}

/** The period with the item accepted; an earlier acceptance of the same item is replaced. */
export function acceptReviewItem(period: VatPeriod, item: Pick<ReviewItem, 'id' | 'sourceId'>, input: AcceptanceInput): VatPeriod {
  const acceptance: ReviewAcceptance = {
    id: `acceptance-${item.id}`,
    itemId: item.id,
    sourceId: item.sourceId,
    note: input.note ?? '',
    acceptedAt: input.acceptedAt,
    acceptedBy: input.acceptedBy,
  };
  return { ...period, reviewAcceptances: [...period.reviewAcceptances.filter((a) => a.itemId !== item.id), acceptance] };
}

/** Several notes accepted at once: one acceptance each, with an empty note, by the local user. */
export function acceptReviewNotes(period: VatPeriod, items: readonly Pick<ReviewItem, 'id' | 'sourceId'>[], acceptedAt: string): VatPeriod {
  const ms = Date.parse(acceptedAt);
  const ids = new Set(items.map((i) => i.id));
  const added = items.map((item, position) => ({
    id: `acceptance-${Number.isNaN(ms) ? Date.now() : ms}-${position}-${randomBase36(6)}`,
    itemId: item.id,
    sourceId: item.sourceId,
    note: '',
    acceptedAt,
    acceptedBy: localUser,
  }));
  return { ...period, reviewAcceptances: [...period.reviewAcceptances.filter((a) => !ids.has(a.itemId)), ...added] };
}

function randomBase36(length: number): string {
  let out = '';
  while (out.length < length) out += Math.floor(Math.random() * 36).toString(36);
  return out;
}
