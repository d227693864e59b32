// Changes to registered machines, activities and operators after they were
// added: edits that keep codes, and deactivation that keeps history, each
// refused while a locked period or an unposted capture row depends on it.

import type { DieselDocument } from '../../document/claimDocument';
import { editActivity, readCapacityEntry, type Activity, type ActivityDraft, type Asset, type AssetType, type Operator, type RegisterResult, type UsualTreatment } from './registers';
import { activityIssueDates, assetIssueDates, classificationLockedText, lockedPeriodLabels, statusLockedText, unpostedCaptureUses } from './usage';

export type RegisterChange = RegisterResult<{ doc: DieselDocument; message: string }>;

export interface AssetEdit {
  name: string;
  assetType: AssetType;
  defaultUsage: UsualTreatment;
  capacity: string;
}

/** The machine edited: name, type, usual treatment and capacity; the code never changes. */
export function editAsset(doc: DieselDocument, id: string, edit: AssetEdit, now: Date): RegisterChange {
  const assets = doc.assets as Asset[];
  const current = assets.find((a) => a.id === id);
  if (!current) return { ok: false, errors: ['Asset was not found.'] };
  const errors: string[] = [];
  const name = edit.name.trim();
  if (name === '') errors.push('Asset name is required.');
  const capacity = readCapacityEntry(edit.capacity);
  if (!capacity.ok) errors.push(...capacity.errors);
  const classificationChanged = edit.assetType !== current.assetType || edit.defaultUsage !== current.defaultUsage;
  if (classificationChanged) {
    const locked = lockedPeriodLabels(doc, assetIssueDates(doc, current));
    if (locked.length > 0) errors.push(classificationLockedText(locked));
  }
  if (errors.length > 0 || !capacity.ok) return { ok: false, errors };
  const { tankCapacityLitres: _old, ...rest } = current;
  const next: Asset = { ...rest, name, assetType: edit.assetType, defaultUsage: edit.defaultUsage };
  if (capacity.value !== undefined) next.tankCapacityLitres = capacity.value;
  return {
    ok: true,
    value: {
      doc: {
        ...doc,
        assets: assets.map((a) => (a.id === id ? next : a)),
        accounts: doc.accounts.map((a) => (a.id === current.accountId ? { ...a, label: name || current.code } : a)),
        updatedAt: now.toISOString(),
      },
      message: classificationChanged ? 'Asset updated. Existing fingerprints now determine which reviews and sign-offs are stale.' : 'Asset details updated.',
    },
  };
}

/** The machine and its account deactivated or reactivated together. */
export function setAssetActive(doc: DieselDocument, id: string, active: boolean, now: Date): RegisterChange {
  const current = (doc.assets as Asset[]).find((a) => a.id === id);
  if (!current) return { ok: false, errors: ['Asset was not found.'] };
  const errors: string[] = [];
  if (!active && unpostedCaptureUses(doc, 'assetCode', current.code)) {
    errors.push(`${current.code} is used in an unposted capture row. Correct or post that row before deactivating the asset.`);
  }
  const locked = lockedPeriodLabels(doc, assetIssueDates(doc, current));
  if (locked.length > 0) errors.push(statusLockedText(locked, 'asset'));
  if (errors.length > 0) return { ok: false, errors };
  return {
    ok: true,
    value: {
      doc: {
        ...doc,
        assets: doc.assets.map((a) => (a.id === id ? { ...a, active } : a)),
        accounts: doc.accounts.map((a) => (a.id === current.accountId ? { ...a, active } : a)),
        updatedAt: now.toISOString(),
      },
      message: `${current.code} ${active ? 'reactivated' : 'deactivated'}. Posted history and account linkage were preserved.`,
    },
  };
}

/** The activity edited, refusing a changed classification while a locked period holds its issues. */
export function editActivityChecked(doc: DieselDocument, id: string, draft: ActivityDraft, now: Date): RegisterChange {
  const current = (doc.activities as Activity[]).find((a) => a.id === id);
  const edited = editActivity(doc, id, draft, now);
  const errors = edited.ok ? [] : [...edited.errors];
  if (current && draft.defaultEligibility !== current.defaultEligibility) {
    const locked = lockedPeriodLabels(doc, activityIssueDates(doc, current));
    if (locked.length > 0) errors.push(classificationLockedText(locked));
  }
  if (errors.length > 0 || !edited.ok) return { ok: false, errors };
  return edited;
}

/** The activity deactivated or reactivated; its history stays. */
export function setActivityActive(doc: DieselDocument, id: string, active: boolean, now: Date): RegisterChange {
  const current = (doc.activities as Activity[]).find((a) => a.id === id);
  if (!current) return { ok: false, errors: ['Activity was not found.'] };
  const errors: string[] = [];
  if (!active && unpostedCaptureUses(doc, 'activityCode', current.code)) {
    errors.push(`${current.code} is used in an unposted capture row. Correct or post that row before deactivating the activity.`);
  }
  const locked = lockedPeriodLabels(doc, activityIssueDates(doc, current));
  if (locked.length > 0) errors.push(statusLockedText(locked, 'activity'));
  if (errors.length > 0) return { ok: false, errors };
  return {
    ok: true,
    value: {
      doc: { ...doc, activities: doc.activities.map((a) => (a.id === id ? { ...a, active } : a)), updatedAt: now.toISOString() },
      message: `${current.code} ${active ? 'reactivated' : 'deactivated'}. Posted history was preserved.`,
    },
  };
}

/** The operator's name changed; its code stays. */
export function renameOperator(doc: DieselDocument, id: string, name: string, now: Date): RegisterChange {
  const current = (doc.operators as Operator[]).find((o) => o.id === id);
  if (!current) return { ok: false, errors: ['Operator was not found.'] };
  if (name.trim() === '') return { ok: false, errors: ['Operator name is required.'] };
  return {
    ok: true,
    value: {
      doc: { ...doc, operators: doc.operators.map((o) => (o.id === id ? { ...o, name: name.trim() } : o)), updatedAt: now.toISOString() },
      message: `${current.code} operator name updated.`,
    },
  };
}

/** The operator deactivated or reactivated; refused while an unposted capture row names it. */
export function setOperatorActive(doc: DieselDocument, id: string, active: boolean, now: Date): RegisterChange {
  const current = (doc.operators as Operator[]).find((o) => o.id === id);
  if (!current) return { ok: false, errors: ['Operator was not found.'] };
  if (!active && unpostedCaptureUses(doc, 'operatorCode', current.code)) {
    return { ok: false, errors: [`${current.code} is used in an unposted capture row. Correct or post that row before deactivating the operator.`] };
  }
  return {
    ok: true,
    value: {
      doc: { ...doc, operators: doc.operators.map((o) => (o.id === id ? { ...o, active } : o)), updatedAt: now.toISOString() },
      message: `${current.code} ${active ? 'reactivated' : 'deactivated'}. Retained history was preserved.`,
    },
  };
}

/** Active operators first, then by code, and the "<n> active · <m> inactive" count. */
export function operatorList(doc: DieselDocument): { operators: Operator[]; count: string } {
  const operators = [...(doc.operators as Operator[])].sort((a, b) =>
    a.active !== b.active ? (a.active ? -1 : 1) : String(a.code) < String(b.code) ? -1 : String(a.code) > String(b.code) ? 1 : 0,
  );
  const active = operators.filter((o) => o.active).length;
  return { operators, count: `${active} active · ${operators.length - active} inactive` };
}
