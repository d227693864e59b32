// What the window shares with the screens of its views and stages: the open
// engagement and project, the section being worked on, the busy runner and
// the message areas. A screen reads and changes them only through this
// context; the window owns the state.

import { createContext, useContext } from 'react';
import type { CommandApi } from '../commands';
import type { AuditProject, Engagement, JsonObject, RiskConfig, SamplingPlan } from '../records';
import type { PpePlan } from '../sections/sectionScope';
import type { StageId } from '../workflow/stages';

export type BusyMode = 'window' | 'local';
export type PlannerView = 'welcome' | 'engagement' | 'stages';

/** An engagement account as the engagement lists it. */
export interface AccountEntry {
  accountId: string;
  accountName: string;
  auditObjective?: string;
  glAccountCodes?: string[];
  ppePlan?: unknown;
  project?: AuditProject;
}

/** The state of the complete expense scope for the grouped expense panel. */
export interface ExpenseScopeState {
  state: 'no_scope' | 'ready' | 'assertions' | 'unsaved' | 'stale' | 'checking' | 'blocked' | 'missing';
  message: string;
}

/** The method inputs being edited: the risk configuration and sampling plan of the open project. */
export interface MethodDrafts {
  riskConfig: RiskConfig | null;
  samplingPlan: SamplingPlan | null;
}

export interface PlannerContextValue {
  api: CommandApi;
  /** The desktop commands are there. */
  desktop: boolean;
  busy: boolean;
  busyLabel: string | null;
  /** Runs one action: busy while it runs (the whole window, or only the screen), its failure as error lines; ignored while another runs. */
  run(label: string | null, work: () => Promise<void>, mode?: BusyMode): Promise<void>;
  setErrors(lines: string[]): void;
  setNotice(text: string | null): void;

  view: PlannerView;
  setView(view: PlannerView): void;
  stage: StageId;
  goToStage(stage: StageId): void;

  engagement: Engagement | null;
  engagementPath: string | null;
  setEngagement(engagement: Engagement): void;
  setEngagementPath(path: string | null): void;
  /** The latest engagement, also between renders inside one action. */
  currentEngagement(): Engagement | null;
  /** The engagement ledger's view (accounts, row summary, disclosure), once read. */
  ledgerView: JsonObject | null;
  /** Opens an engagement the page got from a command (new, opened or from the launch client). */
  takeOpened(opened: { engagement: Engagement; path: string; recoveryNotice?: string | null }, fallbackNotice: string): void;
  openEngagementFile(): Promise<void>;
  openLaunchClient(): Promise<void>;
  openAccount(account: AccountEntry): Promise<void>;

  /** The engagement account whose section is open. */
  accountId: string | null;
  project: AuditProject | null;
  /** The latest project, also between renders inside one action. */
  currentProject(): AuditProject | null;
  setProject(project: AuditProject): void;
  setValidationIssues(issues: JsonObject[]): void;
  /** The evidence fetched for a snapshot of the run on show; undefined until it has come. */
  runEvidence(snapshot: JsonObject): unknown;
  /** Stores the project in its engagement account and saves the engagement. */
  storeProject(accountId: string, project: AuditProject): Promise<void>;

  /** The working paper chosen for the section, and whether it is saved. */
  purpose: string;
  setPurpose(purpose: string): void;
  sectionSaved: boolean;
  setSectionSaved(saved: boolean): void;
  /** The section's ticked account codes and its PPE plan. */
  tickedCodes: string[];
  setTickedCodes(codes: string[]): void;
  ppePlan: PpePlan | null;
  setPpePlan(plan: PpePlan | null): void;
  /** Codes reconciled to the trial balance and codes sampled. */
  reconciliationCodes: string[];
  samplingCodes: string[];

  drafts: MethodDrafts;
  setDrafts(drafts: MethodDrafts): void;
  /** The built populations and paired preview on show in stage 03. */
  preview: JsonObject | null;
  setPreview(preview: JsonObject | null): void;
  /** The held paired review the finalise stage needs. */
  heldReview: JsonObject | null;
  setHeldReview(review: JsonObject | null): void;

  /** Why sampling may not go ahead yet (the trial-balance gate); null when it may. */
  samplingGate: string | null;
  setSamplingGate(message: string | null): void;
  expenseScope: ExpenseScopeState | null;
  setExpenseScope(state: ExpenseScopeState | null): void;
}

const PlannerContext = createContext<PlannerContextValue | null>(null);

export const PlannerProvider = PlannerContext.Provider;

export function usePlanner(): PlannerContextValue {
  const value = useContext(PlannerContext);
  if (!value) throw new Error('A planner screen was shown outside the planner window.');
  return value;
}
