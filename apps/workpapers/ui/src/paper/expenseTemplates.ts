// The expense templates a group's paper can take on this page: every template
// of the suite's catalogue (with "general" and "custom", which add none of
// their own) and the operating-expenses programme that each application
// brings along, the procedures of the built-in operating-expenses library
// read from the very file the program embeds.

import { offeredTemplates } from '@ledvik/ui-shared/expense-templates';
import { parseStrictJson } from '@ledvik/ui-shared/json';
import libraryText from '../../../src/library/builtin/operating-expenses-procedures.json?raw';
import type { ExpenseTemplate } from './procedureRules';
import type { CatalogueProcedure } from './records';

/** The supported templates with their procedures, and the operating-expenses programme. */
export interface GroupTemplates {
  templates: readonly ExpenseTemplate[];
  programme: readonly CatalogueProcedure[];
}

export interface BuiltinLibrary {
  packageId: string;
  packageVersion: string;
  procedures: CatalogueProcedure[];
}

export const libraryFault = 'the built-in operating-expenses procedure library is valid JSON';

const isProcedure = (p: unknown): p is CatalogueProcedure =>
  typeof p === 'object' && p !== null &&
  typeof (p as CatalogueProcedure).id === 'string' && (p as CatalogueProcedure).id !== '' &&
  typeof (p as CatalogueProcedure).defaultApplicable === 'boolean';

/**
 * A built-in library's package and procedures from its text. The text is part
 * of the program: one without a package, without procedures or with an id
 * given twice (or a key repeated) is a fault of the build and stops the page.
 */
export function readBuiltinLibrary(text: string): BuiltinLibrary {
  const body = text.replace(/^\uFEFF/, '');
  let parsed: { package?: { id?: unknown; version?: unknown }; procedures?: unknown } | undefined;
  try {
    parsed = parseStrictJson(body) as typeof parsed;
  } catch {
    parsed = undefined;
  }
  const procedures = parsed?.procedures;
  const packageId = parsed?.package?.id;
  const packageVersion = parsed?.package?.version;
  if (
    typeof packageId !== 'string' ||
    typeof packageVersion !== 'string' ||
    !Array.isArray(procedures) ||
    procedures.length === 0 ||
    !procedures.every(isProcedure) ||
    new Set(procedures.map((p) => p.id)).size !== procedures.length
  ) {
    throw new Error(libraryFault);
  }
  return { packageId, packageVersion, procedures };
}

export const operatingExpensesLibrary: BuiltinLibrary = readBuiltinLibrary(libraryText);

export const groupTemplates: GroupTemplates = {
  templates: offeredTemplates,
  programme: operatingExpensesLibrary.procedures,
};
