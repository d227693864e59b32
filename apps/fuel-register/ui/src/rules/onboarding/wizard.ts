// The first-run set-up's rules: the "About you" checks and what they write,
// the tank and machine lines the later steps list, and the finish.

import type { DieselDocument } from '../../document/claimDocument';
import { setupComplete } from '../../document/setup';
import { initialsEntry } from '../companies/profile';
import { accountBalanceMl } from '../ledger/ledger';
import { litresText } from '../ledger/units';
import { createTank, openingAccountId, sortTanks, type Tank, type TankDraft } from '../tanks/tanks';

export const WIZARD_STEPS = ['About you', 'Tanks', 'Machines', 'Ready'] as const;
export type WizardStep = (typeof WIZARD_STEPS)[number];

export const SECTORS = [
  { value: 'Farming', title: 'Agriculture / farming', text: 'On-land farming, the main SARS diesel refund sector for farms.' },
  { value: 'Mining', title: 'Mining', text: 'On-land mining activities under the diesel refund scheme.' },
  { value: 'Forestry', title: 'Forestry', text: 'On-land forestry under the diesel refund scheme.' },
  { value: 'Other', title: 'Something else', text: 'Offshore, rail, or other Schedule 6 activities. Talk to your tax practitioner.' },
] as const;

export interface AboutYou {
  contactName: string;
  name: string;
  vatNumber: string;
  sector: string;
  /** Null until the user chooses. */
  registered: boolean | null;
  /** Stamped on reviews, sign-offs and locks; blank takes the name's initials. */
  reviewerInitials: string;
}

/** What a VAT entry keeps: its digits, at most ten. */
export const vatDigits = (typed: string): string => typed.replace(/\D/g, '').slice(0, 10);

/** The step's starting answers from the stored business. */
export function aboutYouFrom(doc: DieselDocument): AboutYou {
  const b = doc.business;
  const named = typeof b?.name === 'string' && b.name.trim() !== '';
  return {
    contactName: b?.contactName ?? '',
    name: b?.name ?? '',
    vatNumber: vatDigits(b?.vatNumber ?? ''),
    sector: SECTORS.some((s) => s.value === b?.sector) ? b.sector : 'Farming',
    registered: named ? b.dieselRefundRegistered === true : null,
    reviewerInitials: initialsEntry(b?.reviewerInitials ?? ''),
  };
}

/** Every failure of the "About you" answers. */
export function aboutYouErrors(answers: AboutYou): string[] {
  const errors: string[] = [];
  if (answers.contactName.trim() === '') errors.push('Please tell us your name.');
  if (answers.name.trim() === '') errors.push('Please enter the company or farm name.');
  const vat = answers.vatNumber.trim();
  if (vat === '') errors.push('A VAT number is needed for diesel refund claims.');
  else if (!/^\d{10}$/.test(vat)) errors.push('VAT number must be exactly 10 digits.');
  if (answers.registered === null) errors.push('Please confirm whether you are registered with SARS for diesel refunds.');
  return errors;
}

/** The first letter of each word of a name, in capitals ("Ann Bee" gives "AB"). */
export function initialsOf(name: string): string {
  return initialsEntry(
    name
      .trim()
      .split(/\s+/)
      .map((word) => word.match(/\p{L}/u)?.[0] ?? '')
      .join(''),
  );
}

/** The document with the business answers written. */
export function writeAboutYou(doc: DieselDocument, answers: AboutYou, now: Date): DieselDocument {
  return {
    ...doc,
    business: {
      ...doc.business,
      contactName: answers.contactName.trim(),
      name: answers.name.trim(),
      vatNumber: answers.vatNumber.trim(),
      sector: answers.sector,
      dieselRefundRegistered: answers.registered === true,
      reviewerInitials: answers.reviewerInitials.trim() !== '' ? initialsEntry(answers.reviewerInitials.trim()) : initialsOf(answers.contactName),
    },
    updatedAt: now.toISOString(),
  };
}

/** The first word of the contact name, or nothing. */
export const firstName = (contact: string): string => contact.trim().split(/\s+/)[0] ?? '';

export type TankSave = { ok: true; doc: DieselDocument } | { ok: false; errors: string[] };

/** The document with a new tank and its opening dip, checked against the latest tanks, accounts and movements. */
export function saveWizardTank(doc: DieselDocument, draft: TankDraft, now: Date): TankSave {
  const made = createTank(doc.tanks as Tank[], doc.accounts, doc.movements as never, openingAccountId(doc.accounts), draft, { now });
  if (!made.ok) return made;
  return { ok: true, doc: { ...doc, tanks: [...doc.tanks, made.value.tank], accounts: made.value.accounts, movements: made.value.movements, updatedAt: now.toISOString() } };
}

/** "<code>: <name> · <location>" and "Dip <balance> L" of each tank. */
export function tankLines(doc: DieselDocument): { id: string; text: string; dip: string }[] {
  return sortTanks(doc.tanks as Tank[]).map((t) => ({
    id: t.id,
    text: `${t.code}: ${t.name}${t.location ? ` · ${t.location}` : ''}`,
    dip: `Dip ${litresText(accountBalanceMl(t.accountId, doc.movements as never))}`,
  }));
}

export const hasActiveTank = (doc: DieselDocument): boolean => doc.tanks.some((t) => t.active === true);

/** Whether "Open my logbook" may finish: the set-up test without the flag. */
export const canFinish = (doc: DieselDocument): boolean => setupComplete(doc, { ignoreFlag: true });

/** The document with its first run done. */
export const finishWizard = (doc: DieselDocument, now: Date): DieselDocument => ({ ...doc, onboardingComplete: true, updatedAt: now.toISOString() });
