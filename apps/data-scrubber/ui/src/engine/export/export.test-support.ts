// A project in the stand-in program with workbooks on its disk and values
// already approved, ready for an export or a restore.

import type { EntityType } from '../detect';
import { fakeProgram, type FakeProgram } from '../fakeProgram.test-support';
import { add_manual_value, add_workbooks, create_project, type ScrubSession } from '../project';
import type { ExportOptions } from './records';

export const ROOT = '/clients/acme';
export const PASS = 'correct horse';
/** A fixed start: 2 January 2027, 09:05:07 local time. */
export const AT = new Date(2027, 0, 2, 9, 5, 7);
export const SETTINGS = { now: () => AT };

export interface TestProject {
  program: FakeProgram;
  session: ScrubSession;
}

export async function testProject(books: Record<string, Uint8Array>, values: [string, EntityType][], name = 'Acme audit'): Promise<TestProject> {
  const program = fakeProgram();
  const session = await create_project(program.client, ROOT, name, PASS);
  for (const [file, bytes] of Object.entries(books)) program.files.set(`${ROOT}/${file}`, bytes);
  add_workbooks(session, Object.keys(books).map((file) => `${ROOT}/${file}`));
  for (const [value, type] of values) add_manual_value(session.vault, value, type);
  return { program, session };
}

export const options = (changes: Partial<ExportOptions> = {}): ExportOptions => ({
  xlsx: true,
  csv: false,
  markdown: false,
  report: false,
  collisionPolicy: 'version',
  sheetActions: {},
  ...changes,
});

/** The paths written under the output folder, in name order. */
export function outputs(program: FakeProgram): string[] {
  return [...program.files.keys()].filter((path) => path.includes('/sanitized-output/')).sort();
}

export function textFile(program: FakeProgram, path: string): string {
  const value = program.files.get(path);
  if (typeof value !== 'string') throw new Error(`no text file ${path}`);
  return value;
}
