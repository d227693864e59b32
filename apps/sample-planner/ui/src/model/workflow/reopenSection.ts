// Reopening a section that already has a project. The project comes back as
// it was left; only when the engagement's details moved since the project
// last took them (and the project is not finalised) does it take the new
// facts, and only that changed project is stored back into its account. A
// plain reopen writes nothing: the engagement on disk already holds it.

import { isObject } from '../ledger/layoutForm';
import type { AuditProject, Engagement, JsonObject } from '../../records';

/** A project command's answer as the window reads it. */
export interface ProjectResult {
  project: AuditProject;
  validationIssues: JsonObject[];
}

/** The commands a reopen may need, handed in by the window. */
export interface ReopenSteps {
  syncEngagementFacts(project: AuditProject, engagement: Engagement, preparer: string): Promise<ProjectResult>;
  storeProject(project: AuditProject): Promise<void>;
}

/** Whether the engagement's details differ from the copy an unfinalised project carries. */
export function engagementFactsMoved(project: AuditProject, engagement: Engagement): boolean {
  if (project.status === 'finalised') return false;
  const recorded = isObject(project.engagement) ? project.engagement.details : null;
  return JSON.stringify(recorded) !== JSON.stringify(engagement.details);
}

/** The project to show on reopening, with the checks to show beside it. */
export async function reopenedProject(
  project: AuditProject,
  engagement: Engagement,
  preparer: string,
  steps: ReopenSteps,
): Promise<ProjectResult> {
  if (!engagementFactsMoved(project, engagement)) return { project, validationIssues: [] };
  const synced = await steps.syncEngagementFacts(project, engagement, preparer);
  await steps.storeProject(synced.project);
  return synced;
}
