// What the finalise stage shows and sends, apart from drawing it: the latest
// run's figures, the snapshot table, which forms are shown and when their
// buttons are off, the definitions and override a finalisation sends, and
// the messages after it.

import type { JsonObject } from '../../records';
import { finalisedSnapshots } from '../handoff/finalisedRun';
import { finalisedNotice as skippedSidesNotice, type SkippedSide } from '../workflow/notices';
import { firmPolicyOverride, pairedDefinitions } from '../workflow/sides';

export type { SkippedSide };

export const stageEyebrow = 'Stage 04 · immutable run evidence';
export const stageTitle = 'Finalise or reopen the paired run';
export const immutableNote = 'This snapshot is immutable. Reopening preserves it and starts mutable revision work.';
export const revisionNote = 'This creates a new immutable revision linked to the prior run; it never rewrites that snapshot.';
export const unresolvedControlTotalNote = 'Unresolved control-total difference requires a documented firm-policy override.';
export const finalisingLabel = 'Finalising both sides…';
export const finalisedMessage = 'Both sides finalised as immutable evidence. Later changes require a reopened revision.';
export const reopenedMessage = 'Project reopened. The finalised snapshot remains unchanged; new work creates a revision.';
export const methodMissingMessage = 'Save the method on Method & rules before finalising both sides.';

export interface FinaliseForm {
  runId: string;
  actor: string;
  overrideReason: string;
  policyReference: string;
  reopenReason: string;
}

export const emptyFinaliseForm: FinaliseForm = { runId: '', actor: '', overrideReason: '', policyReference: '', reopenReason: '' };

const isObject = (value: unknown): value is JsonObject => typeof value === 'object' && value !== null && !Array.isArray(value);
const obj = (value: unknown): JsonObject => (isObject(value) ? value : {});
const text = (value: unknown): string => (typeof value === 'string' ? value : value == null ? '' : String(value));

/** The first 16 characters of a fingerprint. */
export function shortFingerprint(value: unknown): string {
  return text(value).slice(0, 16);
}

export interface LatestRunFigures {
  runId: string;
  revision: string;
  finalisedBy: string;
  recordFingerprint: string;
}

export function latestRunFigures(snapshot: JsonObject): LatestRunFigures {
  const run = obj(snapshot.sampleRun);
  return {
    runId: text(run.runId),
    revision: text(run.revision),
    finalisedBy: text(snapshot.finalisedBy),
    recordFingerprint: shortFingerprint(run.recordFingerprint),
  };
}

export const snapshotColumns = ['Snapshot', 'Run', 'Revision', 'Finalised', 'Population fingerprint'] as const;

/** One row per snapshot, in stored order, cells in the order of `snapshotColumns`. */
export function snapshotRows(project: JsonObject | null): string[][] {
  return finalisedSnapshots(project).map((s) => {
    const run = obj(s.sampleRun);
    return [text(s.snapshotId), text(run.runId), text(run.revision), text(s.finalisedAt), shortFingerprint(obj(s.population).populationFingerprint)];
  });
}

/**
 * The population of the held review that carries an unresolved control-total
 * difference, or none. A paired finalisation rebuilds each side's population
 * from the reviewed definitions and finalises those, so the override belongs
 * to them: the project's own earlier population does not reach the run, and
 * an override the finalised sides do not call for is refused.
 */
export function unresolvedPopulation(review: JsonObject | null): JsonObject | null {
  if (!review) return null;
  for (const side of [review.debit, review.credit]) {
    const population = obj(side).population;
    if (isObject(population) && obj(population.controlTotal).status === 'difference_unresolved') return population;
  }
  return null;
}

export interface FinaliseView {
  /** The finalise form (the project is not finalised). */
  finaliseForm: boolean;
  /** The note that a new revision follows the prior run. */
  revisionNote: boolean;
  overrideCard: boolean;
  /** The reopen form (a finalised project with a latest snapshot). */
  reopenForm: boolean;
  snapshotTable: boolean;
}

export function finaliseView(project: JsonObject | null, review: JsonObject | null): FinaliseView {
  const snapshots = finalisedSnapshots(project).length;
  const finalised = project?.status === 'finalised';
  return {
    finaliseForm: project !== null && !finalised,
    revisionNote: !finalised && snapshots > 0,
    overrideCard: !finalised && unresolvedPopulation(review) !== null,
    reopenForm: finalised && snapshots > 0,
    snapshotTable: snapshots > 0,
  };
}

export interface ButtonFacts {
  desktop: boolean;
  busy: boolean;
  reviewHeld: boolean;
  gate: string | null;
}

export function finaliseDisabled(facts: ButtonFacts): boolean {
  return !facts.desktop || facts.busy || !facts.reviewHeld || (facts.gate !== null && facts.gate !== '');
}

export function reopenDisabled(facts: Pick<ButtonFacts, 'desktop' | 'busy'>): boolean {
  return !facts.desktop || facts.busy;
}

/** The project's own population definition when the open section is a group of an expense plan, else none. */
export function expenseGroupDefinition(engagement: JsonObject | null, accountId: string | null, project: JsonObject | null): JsonObject | null {
  if (!engagement || !accountId || !project) return null;
  const plans = Array.isArray(engagement.expensePlans) ? engagement.expensePlans.filter(isObject) : [];
  const inPlan = plans.some((plan) => {
    const groups = Array.isArray(plan.groups) ? plan.groups.filter(isObject) : [];
    const prefix = `${text(plan.parentAccountId)}::expenses::`;
    return accountId === `${prefix}general` || groups.some((g) => accountId === `${prefix}${text(g.groupId)}`);
  });
  return inPlan && isObject(project.populationDefinition) ? project.populationDefinition : null;
}

/** The risk configuration and plan to finalise with: the method form's, else the project's stored or drafted ones. */
export function methodInputs(
  drafts: { riskConfig: JsonObject | null; samplingPlan: JsonObject | null },
  project: JsonObject,
): { riskConfig: JsonObject; samplingPlan: JsonObject } | null {
  if (drafts.riskConfig && drafts.samplingPlan) return { riskConfig: drafts.riskConfig, samplingPlan: drafts.samplingPlan };
  if (isObject(project.riskConfig) && isObject(project.samplingPlan)) return { riskConfig: project.riskConfig, samplingPlan: project.samplingPlan };
  const draft = obj(project.methodDraft);
  if (isObject(draft.riskConfig) && isObject(draft.samplingPlan)) return { riskConfig: draft.riskConfig, samplingPlan: draft.samplingPlan };
  return null;
}

export interface FinaliseRequest {
  debitDefinition: JsonObject;
  creditDefinition: JsonObject;
  runId: string;
  actor: string;
  firmPolicyOverride: { reason: string; policyReference: string } | null;
  expectedReviewFingerprint: string;
}

/** What "Finalise both sides" sends besides the project and the method. */
export function finaliseRequest(
  samplingCodes: readonly string[],
  groupDefinition: JsonObject | null,
  form: FinaliseForm,
  review: JsonObject,
): FinaliseRequest {
  const { debit, credit } = pairedDefinitions(samplingCodes, groupDefinition);
  return {
    debitDefinition: debit,
    creditDefinition: credit,
    runId: form.runId.trim(),
    actor: form.actor.trim(),
    firmPolicyOverride: firmPolicyOverride(unresolvedPopulation(review), form),
    expectedReviewFingerprint: text(review.reviewFingerprint),
  };
}

/** The skipped sides of a finalisation result. */
export function skippedSidesOf(result: unknown): SkippedSide[] {
  const outcome = obj(obj(result).outcome);
  const list = Array.isArray(outcome.skippedSides) ? outcome.skippedSides : Array.isArray(obj(result).skippedSides) ? (obj(result).skippedSides as unknown[]) : [];
  return list.filter(isObject).map((s) => ({ side: text(s.side), reason: text(s.reason) }));
}

/** The notice after a finalisation: "Run finalised. " and the reasons when a side was skipped, else the finalised message. */
export function finalisedNotice(skipped: readonly SkippedSide[]): string {
  return skippedSidesNotice(skipped) ?? finalisedMessage;
}

export interface ProjectResult {
  project: JsonObject;
  validationIssues: JsonObject[];
  notice: string;
}

/** A project command's result (`{project, validationIssues, notice}`), also under the member `workspace`. */
export function projectResult(value: unknown): ProjectResult {
  const result = isObject(value) && isObject(value.workspace) ? value.workspace : value;
  if (!isObject(result) || !isObject(result.project)) throw new Error('The Sample Planner operation could not be completed.');
  const issues = Array.isArray(result.validationIssues) ? result.validationIssues.filter(isObject) : [];
  return { project: result.project, validationIssues: issues, notice: text(result.notice) };
}
