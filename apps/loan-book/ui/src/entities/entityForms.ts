// The entity forms' texts and their logic: the first-run and "Add entity"
// set-up, "Correct entity details" and the manager's lines.

import {
  entityTypes, makeEntityRecord, maximumEntitiesInUse, monthNames, newEntityForm, textLimits,
  type Entity, type EntityForm, type EntityType, type LoanStore,
} from '@ledvik/ui-shared/loan-model';
import { cutText } from '@ledvik/ui-shared/fields/cut-text';

export const entityTypeLabels: Record<EntityType, string> = {
  company: 'Company (Pty) Ltd / Ltd', 'close-corporation': 'Close corporation', trust: 'Trust',
  'natural-person': 'Natural person / sole proprietor', partnership: 'Partnership', other: 'Other',
};

export const fiveInUseTooltip = 'Five entities are in use. Archive one first.';
export const fiveInUseRestore = 'Five entities are already in use.';
export const lastEntityInUse = 'The workspace needs one entity in use.';
export const entitySaveFallback = 'Check the entity details and try again.';

/** The limit each entity field is cut to while typing; the day keeps digits only, at most two. */
export function cutEntityField(field: keyof EntityForm, value: string): string {
  switch (field) {
    case 'name': return value.slice(0, textLimits.entityName);
    case 'registrationNumber': return value.slice(0, textLimits.registrationNumber);
    case 'taxReferenceNumber': return value.slice(0, textLimits.taxReferenceNumber);
    case 'reportingContact': return value.slice(0, textLimits.reportingContact);
    case 'address': return value.slice(0, textLimits.address);
    case 'financialYearEndDay': return value.replace(/\D/g, '').slice(0, 2);
    default: return value;
  }
}

/** What the field says when a typed text was cut to its limit; null when nothing was cut (the day's letters are simply dropped). */
export function cutEntityNotice(field: keyof EntityForm, typed: string): string | null {
  if (field === 'financialYearEndDay' || field === 'entityType' || field === 'financialYearEndMonth') return null;
  return cutText(cutEntityField(field, typed).length, typed).notice;
}

export const inUse = (store: LoanStore): Entity[] => store.entities.filter((e) => e.archived === null);
export const atEntityLimit = (store: LoanStore): boolean => inUse(store).length >= maximumEntitiesInUse;

/** The form of a recorded entity, for "Correct entity details". */
export function formOfEntity(entity: Entity): EntityForm {
  return {
    ...newEntityForm(),
    name: entity.name, entityType: entity.entityType ?? '', registrationNumber: entity.registrationNumber ?? '',
    taxReferenceNumber: entity.taxReferenceNumber ?? '', financialYearEndMonth: String(entity.financialYearEnd.month),
    financialYearEndDay: String(entity.financialYearEnd.day), reportingContact: entity.reportingContact ?? '',
    address: entity.addressLines.join('\n'),
  };
}

/**
 * The corrected entity: the set-up checks apply except the day, which is
 * taken when it is a whole number from 1 to 31, else the recorded day stays.
 */
export function correctedEntity(entity: Entity, form: EntityForm): Entity {
  const typed = /^\d{1,2}$/.test(form.financialYearEndDay.trim()) ? Number(form.financialYearEndDay.trim()) : NaN;
  const day = typed >= 1 && typed <= 31 ? typed : entity.financialYearEnd.day;
  const record = makeEntityRecord({ ...form, financialYearEndDay: String(day) }, entity.id);
  return { ...record, archived: entity.archived };
}

export const loanCountText = (n: number): string => (n === 1 ? '1 loan' : `${n} loans`);
export const yearEndText = (entity: Entity): string =>
  `Year end ${entity.financialYearEnd.day} ${monthNames[entity.financialYearEnd.month - 1]}`;
export const typeText = (entity: Entity): string =>
  entity.entityType === null ? 'Type not recorded' : entityTypeLabels[entity.entityType];

export const entityTypeOptions = entityTypes.map((t) => ({ value: t, label: entityTypeLabels[t] }));
