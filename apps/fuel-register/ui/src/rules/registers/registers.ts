// The company's registers: machines with their usual diesel treatment,
// activities, operators and management fuel observations, and the reviewer
// stamp used when a dip is accepted or a period closed.

import type { DieselDocument, LedgerAccount } from '../../document/claimDocument';
import { wholeMl } from '../ledger/units';

export type AssetType = 'Tractor' | 'Bakkie' | 'Harvester' | 'Pump' | 'Generator' | 'Truck' | 'Other';
export type UsualTreatment = 'eligible' | 'non_eligible' | 'mixed' | 'pending_review';
export type ActivityEligibility = 'qualifying' | 'non_qualifying' | 'review';

export interface Asset {
  id: string;
  code: string;
  name: string;
  assetType: AssetType;
  accountId: string;
  defaultUsage: UsualTreatment;
  tankCapacityLitres?: number;
  active: boolean;
  linkedFixedAssetId?: string;
  [member: string]: unknown;
}

export interface Activity {
  id: string;
  code: string;
  name: string;
  defaultEligibility: ActivityEligibility;
  active: boolean;
  [member: string]: unknown;
}

export interface Operator {
  id: string;
  code: string;
  name: string;
  active: boolean;
  [member: string]: unknown;
}

export interface AssetFuelObservation {
  id: string;
  assetId: string;
  observedAt: string;
  kind: 'marked_empty' | 'manual_estimate';
  estimatedLitresMl: number;
  recordedBy: string;
  note: string;
}

export const ASSET_TYPES: readonly AssetType[] = ['Tractor', 'Bakkie', 'Harvester', 'Pump', 'Generator', 'Truck', 'Other'];

export const assetTypeRules: Record<AssetType, { prefix: string; usage: UsualTreatment }> = {
  Tractor: { prefix: 'TR', usage: 'eligible' },
  Bakkie: { prefix: 'BK', usage: 'mixed' },
  Harvester: { prefix: 'HA', usage: 'eligible' },
  Pump: { prefix: 'PU', usage: 'eligible' },
  Generator: { prefix: 'GE', usage: 'pending_review' },
  Truck: { prefix: 'TK', usage: 'mixed' },
  Other: { prefix: 'AS', usage: 'pending_review' },
};

export const treatmentLabels: Record<UsualTreatment, { label: string; hint: string }> = {
  eligible: { label: 'Dedicated qualifying farming use — suggest 100%', hint: 'Typical dedicated on-land farming plant, subject to the issue facts' },
  non_eligible: { label: 'Normally non-qualifying — suggest 0%', hint: 'Private, road, or other normally non-qualifying use' },
  mixed: { label: 'Mixed use — accountant must apportion or confirm', hint: 'Eligible and non-eligible use may occur; the issue needs judgement' },
  pending_review: { label: 'Always needs review', hint: 'The circumstances must be reviewed before an issue can be final' },
};

export const activityLabels: Record<ActivityEligibility, string> = {
  qualifying: 'Normally qualifying farming activity — suggest 100%',
  non_qualifying: 'Normally non-qualifying activity — suggest 0%',
  review: 'Depends on circumstances — require review',
};

export type RegisterResult<T> = { ok: true; value: T } | { ok: false; errors: string[] };

/** One more than the highest number among codes of the form prefix + digits (any case), at least the given width. */
export function nextPrefixedCode(codes: Iterable<unknown>, prefix: string, width: number): string {
  const pattern = new RegExp(`^${prefix}(\\d+)$`, 'i');
  let highest = 0;
  for (const code of codes) {
    const m = typeof code === 'string' ? pattern.exec(code.trim()) : null;
    if (m) highest = Math.max(highest, Number(m[1]));
  }
  return `${prefix}${String(highest + 1).padStart(width, '0')}`;
}

/** The code the next machine of the type gets: TR01, TR02, … TR10. */
export function nextAssetCode(assets: readonly { code?: unknown }[], assetType: AssetType): string {
  return nextPrefixedCode(
    assets.map((a) => a.code),
    assetTypeRules[assetType].prefix,
    2,
  );
}

/** Cyrillic capitals that look like Latin ones, with the Latin letter each is read as. */
export const cyrillicLookAlikes: Readonly<Record<string, string>> = {
  'А': 'A',
  'В': 'B',
  'С': 'C',
  'Е': 'E',
  'Н': 'H',
  'К': 'K',
  'М': 'M',
  'О': 'O',
  'Р': 'P',
  'Т': 'T',
  'Х': 'X',
  'У': 'Y',
};

/** The key machine codes are compared by: look-alikes, case, spacing and punctuation do not count. */
export function assetCodeKey(code: string): string {
  return code
    .normalize('NFKC')
    .toUpperCase()
    .replace(/[АВСЕНКМОРТХУ]/g, (c) => cyrillicLookAlikes[c] ?? c)
    .replace(/\s+/g, ' ')
    .trim()
    .replace(/[^A-Z0-9]/g, '');
}

export interface AssetDraft {
  name: string;
  assetType: AssetType;
  code?: string;
  id?: string;
  defaultUsage?: UsualTreatment;
  tankCapacityLitres?: number;
  linkedFixedAssetId?: string;
}

/** A new active machine and its ledger account, or every rule it fails. */
export function createAsset(
  assets: readonly Asset[],
  accounts: readonly LedgerAccount[],
  draft: AssetDraft,
  nowMs: number = Date.now(),
): RegisterResult<{ asset: Asset; account: LedgerAccount }> {
  const errors: string[] = [];
  const name = draft.name.trim();
  if (name === '') errors.push('Asset name is required.');
  const code = (draft.code?.trim() || nextAssetCode(assets, draft.assetType)).toUpperCase();
  const key = assetCodeKey(code);
  const clash = assets.find((a) => assetCodeKey(String(a.code ?? '')) === key);
  if (clash) errors.push(`Asset code ${clash.code} is already in use.`);
  if (errors.length > 0) return { ok: false, errors };
  const id = draft.id ?? `asset-${code.toLowerCase()}-${nowMs}`;
  const accountId = `acc-${id}`;
  if (accounts.some((a) => a.id === accountId)) return { ok: false, errors: [`Asset code ${code} is already in use.`] };
  const asset: Asset = {
    id,
    code,
    name,
    assetType: draft.assetType,
    accountId,
    defaultUsage: draft.defaultUsage ?? assetTypeRules[draft.assetType].usage,
    active: true,
  };
  if (draft.tankCapacityLitres !== undefined) asset.tankCapacityLitres = draft.tankCapacityLitres;
  if (draft.linkedFixedAssetId !== undefined) asset.linkedFixedAssetId = draft.linkedFixedAssetId;
  return { ok: true, value: { asset, account: { id: accountId, kind: 'asset', label: name || code, entityId: id, active: true } } };
}

/** The document with the machine and its account added, or the rules it fails. */
export function addAsset(doc: DieselDocument, draft: AssetDraft, now: Date): RegisterResult<{ doc: DieselDocument; asset: Asset }> {
  const made = createAsset(doc.assets as Asset[], doc.accounts, draft, now.getTime());
  if (!made.ok) return made;
  return {
    ok: true,
    value: {
      asset: made.value.asset,
      doc: { ...doc, assets: [...doc.assets, made.value.asset], accounts: [...doc.accounts, made.value.account], updatedAt: now.toISOString() },
    },
  };
}

/** A capacity entry: blank, or a number of litres above 0. */
export function readCapacityEntry(text: string): RegisterResult<number | undefined> {
  const t = text.trim();
  if (t === '') return { ok: true, value: undefined };
  const n = Number(t);
  if (!Number.isFinite(n) || n <= 0) return { ok: false, errors: ['Capacity must be a positive number of litres.'] };
  return { ok: true, value: n };
}

// ---- Activities -----------------------------------------------------------

const upperTrim = (text: string): string => text.trim().toUpperCase();

/** Whether an effective issue resolves to the activity, by id or else by its code. */
export function activityHasPostedUsage(doc: Pick<DieselDocument, 'movements'>, activity: Pick<Activity, 'id' | 'code'>): boolean {
  const code = upperTrim(activity.code);
  return doc.movements.some((m) => {
    if (m.status !== 'posted' || m.voidedByMovementId) return false;
    if (m.type !== 'tank_issue' && m.type !== 'garage_fill') return false;
    if (typeof m.activityId === 'string' && m.activityId !== '') return m.activityId === activity.id;
    return typeof m.activityCode === 'string' && upperTrim(m.activityCode) === code;
  });
}

export interface ActivityDraft {
  code: string;
  name: string;
  defaultEligibility: ActivityEligibility;
}

function activityErrors(activities: readonly Activity[], draft: ActivityDraft, ignoreId?: string): string[] {
  const errors: string[] = [];
  const code = upperTrim(draft.code);
  if (code === '') errors.push('Activity code is required.');
  if (draft.name.trim() === '') errors.push('Activity name is required.');
  if (code !== '' && activities.some((a) => a.id !== ignoreId && upperTrim(String(a.code ?? '')) === code)) {
    errors.push(`Activity code ${code} is already in use.`);
  }
  return errors;
}

/** The document with the new activity, or every rule the entry fails. */
export function addActivity(doc: DieselDocument, draft: ActivityDraft, id: string, now: Date): RegisterResult<{ doc: DieselDocument; activity: Activity }> {
  const activities = doc.activities as Activity[];
  const errors = activityErrors(activities, draft);
  if (errors.length > 0) return { ok: false, errors };
  const activity: Activity = { id, code: upperTrim(draft.code), name: draft.name.trim(), defaultEligibility: draft.defaultEligibility, active: true };
  return { ok: true, value: { activity, doc: { ...doc, activities: [...activities, activity], updatedAt: now.toISOString() } } };
}

/** The document with an activity's edit, refusing a code change once posted usage exists. */
export function editActivity(doc: DieselDocument, id: string, draft: ActivityDraft, now: Date): RegisterResult<{ doc: DieselDocument; message: string }> {
  const activities = doc.activities as Activity[];
  const current = activities.find((a) => a.id === id);
  if (!current) return { ok: false, errors: ['Activity was not found.'] };
  const errors = activityErrors(activities, draft, id);
  const code = upperTrim(draft.code);
  if (code !== upperTrim(current.code) && activityHasPostedUsage(doc, current)) errors.push('Activity code cannot change after posted usage exists.');
  if (errors.length > 0) return { ok: false, errors };
  const { eligibleUnderRules: _legacy, ...kept } = current;
  const next: Activity = { ...kept, code, name: draft.name.trim(), defaultEligibility: draft.defaultEligibility };
  const classificationChanged = next.defaultEligibility !== current.defaultEligibility;
  return {
    ok: true,
    value: {
      doc: { ...doc, activities: activities.map((a) => (a.id === id ? next : a)), updatedAt: now.toISOString() },
      message: classificationChanged
        ? 'Activity updated. Existing fingerprints now determine which reviews and sign-offs are stale.'
        : 'Activity details updated.',
    },
  };
}

export const COMMON_ACTIVITIES: readonly ActivityDraft[] = [
  { code: 'FIELD', name: 'Field work', defaultEligibility: 'qualifying' },
  { code: 'ORCH', name: 'Orchard work', defaultEligibility: 'qualifying' },
  { code: 'PUMP', name: 'Pump irrigation', defaultEligibility: 'qualifying' },
  { code: 'ROAD', name: 'Public road / bakkie travel', defaultEligibility: 'non_qualifying' },
];

export const COMMON_ACTIVITIES_ADDED = 'Added common farming activities. Review the configured classifications with your accountant.';

/** "Add common farming activities" is offered only while the register is empty. */
export function offersCommonActivities(doc: Pick<DieselDocument, 'activities'>): boolean {
  return doc.activities.length === 0;
}

/** The document with the common farming activities whose codes are not yet present. */
export function addCommonActivities(doc: DieselDocument, makeId: (code: string) => string, now: Date): DieselDocument {
  const taken = new Set(doc.activities.map((a) => upperTrim(String(a.code ?? ''))));
  const added: Activity[] = COMMON_ACTIVITIES.filter((a) => !taken.has(a.code)).map((a) => ({ id: makeId(a.code), ...a, active: true }));
  return { ...doc, activities: [...doc.activities, ...added], updatedAt: now.toISOString() };
}

// ---- Operators ------------------------------------------------------------

/** The document with the new operator, or every rule the entry fails. */
export function addOperator(doc: DieselDocument, entry: { code: string; name: string }, id: string, now: Date): RegisterResult<{ doc: DieselDocument; message: string }> {
  const operators = doc.operators as Operator[];
  const code = upperTrim(entry.code);
  const errors: string[] = [];
  if (code === '') errors.push('Operator code is required.');
  if (entry.name.trim() === '') errors.push('Operator name is required.');
  if (code !== '' && operators.some((o) => upperTrim(String(o.code ?? '')) === code)) errors.push(`Operator code ${code} is already in use.`);
  if (errors.length > 0) return { ok: false, errors };
  const operator: Operator = { id, code, name: entry.name.trim(), active: true };
  return { ok: true, value: { doc: { ...doc, operators: [...operators, operator], updatedAt: now.toISOString() }, message: `Added operator ${code}.` } };
}

// ---- Management fuel observations -----------------------------------------

export interface ObservationDraft {
  kind: 'marked_empty' | 'manual_estimate';
  observedAt: string;
  recordedBy: string;
  /** Litres as entered; not a finite non-negative number is refused. */
  estimatedLitres: number;
  note: string;
}

export const OBSERVATION_RECORDED = 'Management observation recorded. Ledger, review and claim figures were unchanged.';

/** Every rule a management fuel observation fails for the machine. */
export function observationErrors(asset: Pick<Asset, 'tankCapacityLitres'>, draft: ObservationDraft): string[] {
  const errors: string[] = [];
  if (draft.observedAt.trim() === '') errors.push('Observation date and time are required.');
  if (draft.recordedBy.trim() === '') errors.push('Reviewer initials are required.');
  const litres = draft.estimatedLitres;
  const valid = Number.isFinite(litres) && litres >= 0;
  if (!valid) errors.push('Estimated litres must be a valid non-negative amount.');
  if (valid && draft.kind === 'marked_empty' && litres !== 0) errors.push('A marked-empty observation must record 0 litres.');
  if (valid && draft.kind === 'manual_estimate' && litres <= 0) errors.push('A manual estimate must be greater than 0 litres.');
  if (draft.kind === 'manual_estimate' && draft.note.trim() === '') errors.push('A note is required for a manual estimate.');
  const capacity = asset.tankCapacityLitres;
  if (valid && typeof capacity === 'number' && Number.isFinite(capacity) && capacity > 0 && litres > capacity) {
    errors.push(`Estimate cannot exceed the known ${capacity} L capacity.`);
  }
  return errors;
}

/** The document with the observation appended; nothing else changes. */
export function recordObservation(doc: DieselDocument, asset: Asset, draft: ObservationDraft, id: string): RegisterResult<DieselDocument> {
  const errors = observationErrors(asset, draft);
  if (errors.length > 0) return { ok: false, errors };
  const observation: AssetFuelObservation = {
    id,
    assetId: asset.id,
    observedAt: draft.observedAt,
    kind: draft.kind,
    estimatedLitresMl: wholeMl(draft.estimatedLitres),
    recordedBy: upperTrim(draft.recordedBy),
    note: draft.note.trim(),
  };
  return { ok: true, value: { ...doc, assetFuelObservations: [...doc.assetFuelObservations, observation] } };
}

// ---- Reviewer stamp --------------------------------------------------------

/** The initials a reviewer signs with: the business's own, else drawn from the contact name. */
export function reviewerStamp(business: { reviewerInitials?: unknown; contactName?: unknown } | undefined): string {
  const initials = typeof business?.reviewerInitials === 'string' ? business.reviewerInitials.trim() : '';
  if (initials !== '') return initials.toUpperCase();
  const contact = typeof business?.contactName === 'string' ? business.contactName.trim() : '';
  const words = contact.split(/\s+/).filter((w) => w !== '');
  if (words.length === 0) return '';
  if (words.length === 1) return words[0]!.slice(0, 3).toUpperCase();
  return `${words[0]![0]}${words[words.length - 1]![0]}`.toUpperCase();
}
