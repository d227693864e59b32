// The expense-group procedure templates a group may take: the built-in
// catalogue the native core compiles in (read here from that same file, so
// the page never holds a second copy), between "General expenses" and the
// custom group, neither of which adds procedures.

import catalogueText from '../../../../../libs/ledvik-core/src/expense_templates/expense_template_catalogue.json?raw';

export interface TemplateProcedure {
  id: string;
  number: string;
  source: string;
  destination: 'debits' | 'credits' | 'recon' | 'crossPaper';
  answerMode: 'perTransaction' | 'paperLevel';
  defaultApplicable: boolean;
  completeness: boolean;
  contentStatus: string;
  wording: string;
}

export interface ExpenseTemplate {
  id: string;
  version: number;
  label: string;
  procedures: TemplateProcedure[];
  /** What a template without procedures says instead. */
  note?: string;
}

export interface TemplateReference {
  templateId: string;
  templateVersion: number;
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

export const standardTemplates: readonly ExpenseTemplate[] = JSON.parse(catalogueText.replace(/^\uFEFF/, '')) as ExpenseTemplate[];

/** Every template offered, in the order the editor lists them. */
export const offeredTemplates: readonly ExpenseTemplate[] = [generalTemplate, ...standardTemplates, customTemplate];

export const unsupportedTemplateMessage = 'Choose a supported expense template and version.';

export function findTemplate(reference: TemplateReference | null | undefined): ExpenseTemplate | null {
  if (!reference) return null;
  return offeredTemplates.find((t) => t.id === reference.templateId && t.version === reference.templateVersion) ?? null;
}

export function referenceOf(template: ExpenseTemplate): TemplateReference {
  return { templateId: template.id, templateVersion: template.version };
}

/** "Adds 3 procedures", "Adds 1 procedure", or "No specialised procedures". */
export function proceduresText(template: ExpenseTemplate): string {
  const n = template.procedures.length;
  if (n === 0) return 'No specialised procedures';
  return `Adds ${n} ${n === 1 ? 'procedure' : 'procedures'}`;
}

/** The text of a template's choice in the editor. */
export function templateOptionText(template: ExpenseTemplate): string {
  if (template.id === customTemplate.id) return `${template.label} — Your own`;
  return `${template.label} — ${proceduresText(template)}`;
}

export const keepExistingOption = 'Keep existing procedures';

/** What a group card says of its procedures. */
export function templateCardText(reference: TemplateReference | null | undefined, generalGroup: boolean): string {
  if (generalGroup) return 'General procedures · remaining accounts';
  const template = findTemplate(reference);
  if (!template) return 'Existing procedures · no template selected';
  return `${template.label} procedures · v${template.version}`;
}

/** The name a new group takes from a template: its label, "Other general expenses" for the general one, none for a custom one. */
export function templateGroupName(template: ExpenseTemplate): string {
  if (template.id === generalTemplate.id) return 'Other general expenses';
  if (template.id === customTemplate.id) return '';
  return template.label;
}
