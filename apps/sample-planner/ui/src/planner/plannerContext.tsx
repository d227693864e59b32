// What the window shares with the screens of its views and stages: the open
// engagement and project, the section being worked on, the busy runner and
// the message areas. A screen reads and changes them only through this
// context; the window owns the state.

import { createContext, useContext } from 'react';
import type { CommandApi } from '../plannerApi';
import type { AuditProject, Engagement, JsonObject } from '../records';
import type { SideModels } from '../model/handoff/exportBuild';
import type { PpePlan } from '../model/sections/sectionScope';
import type { SkippedSide } from '../model/workflow/notices';
import type { StageId } from '../model/workflow/stages';
import type { MethodDraft, MethodDrafts } from '../model/method/methodInputs';
import type { ExpenseScopeState } from '../model/expenses/expenseGroups';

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

export interface PlannerContextValue {
  api: CommandApi;
  /** The desktop commands are there. */
  desktop: boolean;
  busy: boolean;
  busyLabel: string | null;
  /** Runs one action: busy while it runs (the whole window, or only the screen), its failure as error lines; ignored while another runs. */
  run(label: string | null, work: () => Promise<void>, mode?: BusyMode): Promise<void>;
  /** Changes the progress label of the running action. */
  setBusyLabel?(label: string | null): void;
  setErrors(lines: string[]): void;
  /** With the tone "warning" the line is drawn as a warning, never in the success style. */
  setNotice(text: string | null, tone?: 'warning'): void;

  view: PlannerView;
  setView(view: PlannerView): void;
  stage: StageId;
  goToStage(stage: StageId): void;

  engagement: Engagement | null;
  engagementPath: string | null;
  setEngagement(engagement: Engagement): void;
  setEngagementPath(path: string | null): void;
  /** Makes the engagement current and saves it (asking where when it has no file yet); gives its path. */
  saveEngagement(engagement: Engagement, readingId?: string | null): Promise<string>;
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
  /** The side models built from the evidence of the run on show: taken again by whatever builds a side of it. */
  sideModels: SideModels;
  /** The evidence fetched for a snapshot of the run on show; undefined until it has come. */
  runEvidence(snapshot: JsonObject): unknown;
  /**
   * Every snapshot's evidence now: as fetched, else the request under way,
   * else asked for; `onEach` hears each one (by its place) as it comes.
   */
  awaitRunEvidence(project: AuditProject, snapshots: readonly JsonObject[], onEach?: (at: number, evidence: unknown) => void): Promise<unknown[]>;
  /** Keeps `now` in the place of the evidence `was` fetched for a snapshot of the run on show, if that is still what is kept. */
  replaceRunEvidence(snapshot: JsonObject, was: unknown, now: unknown): void;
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
  /** Puts method inputs (a drawn seed, a chosen approach) into the method form: what they hold replaces what the form holds. */
  setDrafts(drafts: MethodDrafts): void;
  /** The method form of the open section, every box as typed. */
  methodForm: MethodDraft;
  setMethodForm(form: MethodDraft): void;
  /** Why the method form makes no plan now (the text to show); null when it does. */
  methodRefusal: string | null;
  /** The built populations and paired preview on show in stage 03, kept without the populations' units. */
  preview: JsonObject | null;
  /** Takes the paired build's answer as it came: its unit ids are taken from it before it is kept. */
  setPreview(preview: JsonObject | null): void;
  /** The unit ids of the last built debit and credit populations while the section's scope is unchanged; null before a build. */
  builtUnitIds(): Set<string> | null;
  /** The held paired review the finalise stage needs. */
  heldReview: JsonObject | null;
  setHeldReview(review: JsonObject | null): void;
  /** The sides the section's last finalisation skipped, with their reasons, as it returned them; null before one. */
  finalisedSkippedSides: SkippedSide[] | null;
  setFinalisedSkippedSides(sides: SkippedSide[] | null): void;

  /** Why sampling may not go ahead yet (the trial-balance gate); null when it may. */
  samplingGate: string | null;
  setSamplingGate(message: string | null): void;
  expenseScope: ExpenseScopeState | null;
  setExpenseScope(state: ExpenseScopeState | null): void;
  /** How the user chose to test an Operating Expenses section: one population or groups. */
  expenseApproach: { accountId: string; approach: 'single' | 'groups' } | null;
  setExpenseApproach(choice: { accountId: string; approach: 'single' | 'groups' } | null): void;
}

const PlannerContext = createContext<PlannerContextValue | null>(null);

export const PlannerProvider = PlannerContext.Provider;

export function usePlanner(): PlannerContextValue {
  const value = useContext(PlannerContext);
  if (!value) throw new Error('A planner screen was shown outside the planner window.');
  return value;
}
