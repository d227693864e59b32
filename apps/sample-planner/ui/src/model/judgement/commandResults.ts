// What the section screens read of the engagement and of a project command's
// answer: the preparer who acts, and the changed project with its checks and
// notice.

import type { AuditProject, Engagement, JsonObject } from '../../records';

const isObject = (value: unknown): value is JsonObject => typeof value === 'object' && value !== null && !Array.isArray(value);

/** The engagement's preparer, who is the actor of every command these screens send. */
export function preparerOf(engagement: Engagement | null): string {
  const details = engagement && isObject(engagement.details) ? engagement.details : {};
  return typeof details.preparer === 'string' ? details.preparer : '';
}

/** A project command's result: the project, its validation issues and its notice. */
export function projectResult(value: unknown): { project: AuditProject; validationIssues: JsonObject[]; notice: string } {
  const result = isObject(value) ? value : {};
  if (!isObject(result.project)) throw new Error('The Sample Planner operation could not be completed.');
  return {
    project: result.project,
    validationIssues: Array.isArray(result.validationIssues) ? result.validationIssues.filter(isObject) : [],
    notice: typeof result.notice === 'string' ? result.notice : '',
  };
}
