// The company profile: its entries as typed, the checks of "Save company",
// and what a save writes to the business record.

import type { BusinessEntity, DieselDocument } from '../../document/claimDocument';
import { vatDigits } from '../onboarding/wizard';

export const PROFILE_SECTORS = ['Farming', 'Mining', 'Forestry', 'Other'] as const;

export interface ProfileEntry {
  contactName: string;
  reviewerInitials: string;
  name: string;
  vatNumber: string;
  sector: string;
  dieselRefundRegistered: boolean;
  notes: string;
}

export function profileFrom(business: BusinessEntity): ProfileEntry {
  return {
    contactName: business.contactName ?? '',
    reviewerInitials: business.reviewerInitials ?? '',
    name: business.name ?? '',
    vatNumber: vatDigits(business.vatNumber ?? ''),
    sector: business.sector || 'Farming',
    dieselRefundRegistered: business.dieselRefundRegistered === true,
    notes: business.notes ?? '',
  };
}

/** Initials as typed: upper case, at most six characters. */
export const initialsEntry = (typed: string): string => typed.toUpperCase().slice(0, 6);

/** Every rule the entry fails. */
export function profileErrors(entry: ProfileEntry): string[] {
  const errors: string[] = [];
  if (entry.name.trim() === '') errors.push('Company name is required.');
  const vat = entry.vatNumber.trim();
  if (vat === '') errors.push('VAT number is required.');
  else if (!/^\d{10}$/.test(vat)) errors.push('VAT number must be exactly 10 digits.');
  return errors;
}

export type ProfileSave = { ok: true; doc: DieselDocument } | { ok: false; errors: string[] };

/** The document with the business written, or every rule the entry fails. */
export function saveProfile(doc: DieselDocument, entry: ProfileEntry, now: Date): ProfileSave {
  const errors = profileErrors(entry);
  if (errors.length > 0) return { ok: false, errors };
  return {
    ok: true,
    doc: {
      ...doc,
      business: {
        ...doc.business,
        contactName: entry.contactName.trim(),
        reviewerInitials: entry.reviewerInitials.trim().toUpperCase(),
        name: entry.name.trim(),
        vatNumber: entry.vatNumber.trim(),
        sector: entry.sector,
        dieselRefundRegistered: entry.dieselRefundRegistered,
        notes: entry.notes,
      },
      updatedAt: now.toISOString(),
    },
  };
}
