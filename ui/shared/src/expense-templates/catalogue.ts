// The expense-group procedure templates: the built-in catalogue the native
// core compiles in, read here from that same file so that no page holds a
// copy of its own, with the two choices that have no catalogue entry
// ("General expenses" and the custom group, neither adding procedures).

import catalogueText from '../../../../libs/ledvik-core/src/expense_templates/expense_template_catalogue.json?raw';
import { parseStrictJson } from '../json/repeatedKeys';

/** One procedure a template proposes, as the catalogue holds it. */
export interface TemplateProcedure {
  id: string;
  number: string;
  source: string;
  destination: 'debits' | 'credits' | 'recon' | 'crossPaper';
  answerMode: 'perTransaction' | 'paperLevel';
  defaultApplicable: boolean;
  completeness: boolean;
  contentStatus?: 'proposed';
  wording: string;
}

export interface ExpenseTemplate {
  id: string;
  version: number;
  label: string;
  procedures: readonly TemplateProcedure[];
  /** What a template without procedures says instead. */
  note?: string;
}

/** A group's template choice: `{templateId, templateVersion}`. */
export interface TemplateReference {
  templateId: string;
  templateVersion: number;
}

export const catalogueFault = 'the built-in expense template catalogue is valid JSON';

const destinations = new Set(['debits', 'credits', 'recon', 'crossPaper']);
const answerModes = new Set(['perTransaction', 'paperLevel']);

const isText = (v: unknown): v is string => typeof v === 'string';

function isProcedure(v: unknown): v is TemplateProcedure {
  if (typeof v !== 'object' || v === null || Array.isArray(v)) return false;
  const p = v as Record<string, unknown>;
  return (
    isText(p.id) && p.id.startsWith('expense-template-') &&
    isText(p.number) && isText(p.source) && isText(p.wording) &&
    destinations.has(p.destination as string) && answerModes.has(p.answerMode as string) &&
    typeof p.defaultApplicable === 'boolean' && typeof p.completeness === 'boolean' &&
    (p.contentStatus === undefined || p.contentStatus === 'proposed')
  );
}

function isTemplate(v: unknown): v is ExpenseTemplate {
  if (typeof v !== 'object' || v === null || Array.isArray(v)) return false;
  const t = v as Record<string, unknown>;
  return (
    isText(t.id) && t.id !== '' && Number.isSafeInteger(t.version) && (t.version as number) >= 1 &&
    isText(t.label) && Array.isArray(t.procedures) && t.procedures.every(isProcedure)
  );
}

/**
 * The catalogue's templates from its text. The text is part of the program:
 * one that does not read as a list of templates, or that repeats a key or a
 * template or procedure id, is a fault of the build and stops the page.
 */
export function readCatalogue(text: string): ExpenseTemplate[] {
  const body = text.replace(/^\uFEFF/, '');
  let parsed: unknown;
  try {
    parsed = parseStrictJson(body);
  } catch {
    parsed = undefined;
  }
  if (!Array.isArray(parsed) || !parsed.every(isTemplate)) throw new Error(catalogueFault);
  const templates = parsed as ExpenseTemplate[];
  const ids = new Set<string>();
  for (const id of [...templates.map((t) => `template:${t.id}`), ...templates.flatMap((t) => t.procedures.map((p) => `procedure:${p.id}`))]) {
    if (ids.has(id)) throw new Error(catalogueFault);
    ids.add(id);
  }
  return templates;
}

export const generalTemplate: ExpenseTemplate = {
  id: 'general',
  version: 1,
  label: 'General expenses',
  procedures: [],
  note: 'The Expenses program only',
};

export const customTemplate: ExpenseTemplate = {
  id: 'custom',
  version: 1,
  label: 'Custom group',
  procedures: [],
  note: 'No specialised procedures. Add your own in the working paper.',
};

/** The catalogue's own templates, in its order. */
export const standardTemplates: readonly ExpenseTemplate[] = readCatalogue(catalogueText);

/** Every template a group may take, in the order they are offered. */
export const offeredTemplates: readonly ExpenseTemplate[] = [generalTemplate, ...standardTemplates, customTemplate];

/** The offered template a choice names (id and version), or null. */
export function findTemplate(reference: TemplateReference | null | undefined): ExpenseTemplate | null {
  if (!reference) return null;
  return offeredTemplates.find((t) => t.id === reference.templateId && t.version === reference.templateVersion) ?? null;
}

export function referenceOf(template: ExpenseTemplate): TemplateReference {
  return { templateId: template.id, templateVersion: template.version };
}
