// The first steps of a claim period's guidance: whether the company is set
// up (its details, an active tank, machine and activity), the selected
// period, and whether it has purchases or the operator declared it has none.
// The period workflow builds its next action and its first two stages on
// these.

import { countOf } from '@ledvik/ui-shared/display';
import { selectedPeriod, type ClaimPeriod, type DieselDocument, type StoredRecord } from '../../document/claimDocument';
import { litresText } from '../ledger/units';
import { periodDatesText } from '../periods/claimPeriods';

export type WorkflowSeverity = 'high' | 'review' | 'info';

/** The pages the workflow sends the user to. */
export type WorkflowPage =
  | 'welcome'
  | 'dashboard'
  | 'company'
  | 'client'
  | 'setup'
  | 'tanks'
  | 'assets'
  | 'activities'
  | 'sheets'
  | 'capture'
  | 'eligibility'
  | 'eligible'
  | 'exceptions'
  | 'vat201'
  | 'audit'
  | 'exports';

/** The record a page opens on. */
export interface WorkflowOptions {
  sheetId?: string;
  exceptionId?: string;
  movementId?: string;
  assetId?: string;
}
export type StageStatus = 'complete' | 'needs_attention' | 'not_started' | 'blocked' | 'stale' | 'not_applicable';

export interface WorkflowAction {
  id: string;
  kind: string;
  stage: string;
  title: string;
  reason: string;
  hint: string;
  page: WorkflowPage;
  severity: WorkflowSeverity;
  buttonLabel: string;
  label: string;
  options: WorkflowOptions;
  count?: number;
  /** The litres the action concerns. */
  litres?: number;
  relatedId?: string;
  sheetId?: string;
  exceptionId?: string;
}

export interface WorkflowStage {
  id: string;
  label: string;
  status: StageStatus;
  fact: string;
  page: WorkflowPage;
  options: WorkflowOptions;
}

const filled = (value: unknown): boolean => typeof value === 'string' && value.trim() !== '';
const active = (records: readonly StoredRecord[] | undefined): StoredRecord[] => (records ?? []).filter((r) => r.active === true);

export interface CompanySetup {
  detailsComplete: boolean;
  tanks: number;
  assets: number;
  activities: number;
  complete: boolean;
}

/** The company's name, VAT number and refund registration, and its active registers. */
export function companySetup(doc: DieselDocument): CompanySetup {
  const detailsComplete = filled(doc.business?.name) && filled(doc.business?.vatNumber) && doc.business?.dieselRefundRegistered === true;
  const tanks = active(doc.tanks).length;
  const assets = active(doc.assets).length;
  const activities = active(doc.activities).length;
  return { detailsComplete, tanks, assets, activities, complete: detailsComplete && tanks > 0 && assets > 0 && activities > 0 };
}

/** An action of the workflow, its hint the reason, its label the button, the sheet and exception copied out of its options. */
export function workflowAction(
  id: string,
  kind: string,
  stage: string,
  title: string,
  reason: string,
  page: WorkflowPage,
  severity: WorkflowSeverity,
  button: string,
  more: { count?: number; litres?: number; relatedId?: string; options?: WorkflowOptions } = {},
): WorkflowAction {
  const options = more.options ?? {};
  const action: WorkflowAction = { id, kind, stage, title, reason, hint: reason, page, severity, buttonLabel: button, label: button, options };
  if (more.count !== undefined) action.count = more.count;
  if (more.litres !== undefined) action.litres = more.litres;
  if (more.relatedId !== undefined) action.relatedId = more.relatedId;
  if (options.sheetId !== undefined) action.sheetId = options.sheetId;
  if (options.exceptionId !== undefined) action.exceptionId = options.exceptionId;
  return action;
}

/** Purchases of the document dated inside the period. */
export function periodPurchases(doc: DieselDocument, period: ClaimPeriod): StoredRecord[] {
  return (doc.purchases ?? []).filter((p) => typeof p.date === 'string' && p.date >= period.startDate && p.date <= period.endDate);
}

/**
 * The next action while set-up, the period choice or the period's purchases
 * are outstanding; null once those are done.
 */
export function setupAction(doc: DieselDocument): WorkflowAction | null {
  const setup = companySetup(doc);
  if (!setup.detailsComplete) {
    return workflowAction('company', 'setup', 'setup', 'Complete company details', 'Capture the company name, VAT number, and confirmed diesel-refund registration.', 'company', 'high', 'Continue: Company details');
  }
  if (setup.tanks === 0) return workflowAction('first-tank', 'setup', 'setup', 'Add first tank', 'Register the controlled storage tank before recording tank movements.', 'tanks', 'info', 'Add first tank');
  if (setup.assets === 0) return workflowAction('first-asset', 'setup', 'setup', 'Add first asset', 'Register the machine or vehicle that receives diesel from the tank.', 'assets', 'info', 'Add first asset');
  if (setup.activities === 0) {
    return workflowAction('first-activity', 'setup', 'setup', 'Add first activity', 'Create the work code used to describe what each issued litre did.', 'activities', 'info', 'Add first activity');
  }
  const period = selectedPeriod(doc);
  if (!period) {
    return workflowAction('select-period', 'period', 'period', 'Select a claim period', 'Create or select a VAT/diesel claim period before reviewing claim figures.', 'client', 'high', 'Continue: Select claim period');
  }
  if (periodPurchases(doc, period).length === 0 && !filled(period.noPurchasesDeclaredAt)) {
    return workflowAction(
      'record-purchase',
      'purchases',
      'purchases',
      'Record purchase',
      `No supplier purchase falls inside ${periodDatesText(period)}. If none was bought, say so on the Purchases page and the workflow moves on.`,
      'setup',
      'review',
      'Record purchase',
      { count: 0 },
    );
  }
  return null;
}

/** The setup stage: its counts, and the page of the first thing missing. */
export function setupStage(doc: DieselDocument): WorkflowStage {
  const setup = companySetup(doc);
  const page: WorkflowPage = !setup.detailsComplete ? 'company' : setup.tanks === 0 ? 'tanks' : setup.assets === 0 ? 'assets' : setup.activities === 0 ? 'activities' : 'company';
  return {
    id: 'setup',
    label: 'Setup',
    status: setup.complete ? 'complete' : 'needs_attention',
    fact: `${countOf(setup.tanks, 'active tank')} · ${countOf(setup.assets, 'asset')} · ${countOf(setup.activities, 'activity code')}`,
    page,
    options: {},
  };
}

/** The purchases stage of the selected period. */
export function purchasesStage(doc: DieselDocument): WorkflowStage {
  const period = selectedPeriod(doc);
  const stage = (status: StageStatus, fact: string): WorkflowStage => ({ id: 'purchases', label: 'Purchases', status, fact, page: 'setup', options: {} });
  if (!period) return stage('blocked', 'Select a period before assessing purchases.');
  const purchases = periodPurchases(doc, period);
  if (purchases.length === 0 && filled(period.noPurchasesDeclaredAt)) return stage('complete', 'No diesel bought in this period, recorded by the operator.');
  const ml = purchases.reduce((sum, p) => sum + (typeof p.litresMl === 'number' ? p.litresMl : 0), 0);
  return stage(purchases.length > 0 ? 'complete' : 'not_started', `${countOf(purchases.length, 'purchase')} · ${litresText(ml, 3)}`);
}
