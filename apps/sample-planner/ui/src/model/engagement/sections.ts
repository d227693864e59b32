// The engagement's sections as the sections list shows and changes them: the
// id and defaults of a new section, its specific materiality in words, and
// whether it holds finalised evidence.

import { randAmountText } from '@ledvik/ui-shared/decimal';
import type { EngagementAccount, JsonObject } from '../../records';

const isObject = (value: unknown): value is JsonObject => typeof value === 'object' && value !== null && !Array.isArray(value);

/** "acc-" and the name in lower case, every run of characters other than a-z and 0-9 turned into "-". */
export function sectionIdOf(name: string): string {
  return `acc-${name.toLowerCase().replace(/[^a-z0-9]+/g, '-')}`;
}

/** A new section: one GL line as the unit, inherited materiality, nothing graded; none for a blank name. */
export function newSection(name: string, auditObjective: string): EngagementAccount | null {
  const accountName = name.trim();
  if (accountName === '') return null;
  return {
    accountId: sectionIdOf(accountName),
    accountName,
    auditObjective: auditObjective.trim(),
    samplingUnitDescription: 'One general ledger line.',
    completenessConsideration: '',
    misstatementDefinition: '',
    specificMateriality: { source: 'inherited' },
    judgements: [],
  };
}

export interface SpecificMaterialityText {
  amount: string;
  note: string;
}

/** The performance materiality "inherited", or the override amount with "override — " and its reason. */
export function specificMaterialityText(account: EngagementAccount, performanceMateriality: string): SpecificMaterialityText {
  const source = account.specificMateriality;
  if (isObject(source) && source.source === 'override') {
    return { amount: randAmountText(String(source.amount ?? '')), note: `override — ${String(source.reason ?? '')}` };
  }
  return { amount: randAmountText(performanceMateriality), note: 'inherited' };
}

/** Whether the section's project holds finalised snapshots. */
export function holdsFinalisedSnapshots(account: EngagementAccount): boolean {
  const project = account.project;
  return isObject(project) && Array.isArray(project.finalisedSnapshots) && project.finalisedSnapshots.length > 0;
}

/** The names of the sections holding finalised snapshots, in list order. */
export function retainedSectionNames(accounts: readonly EngagementAccount[]): string[] {
  return accounts.filter(holdsFinalisedSnapshots).map((a) => String(a.accountName ?? ''));
}

/** How many sections inherit the engagement's performance materiality. */
export function inheritingCount(accounts: readonly EngagementAccount[]): number {
  return accounts.filter((a) => !(isObject(a.specificMateriality) && a.specificMateriality.source === 'override')).length;
}

/** The notice after the details were updated. */
export function updatedNotice(accounts: readonly EngagementAccount[]): string {
  const n = inheritingCount(accounts);
  if (n === 0) return 'Engagement updated.';
  return `Engagement updated. ${n} inheriting account${n === 1 ? '' : 's'} now sample against the revised performance materiality.`;
}
