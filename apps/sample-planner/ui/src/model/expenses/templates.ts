// The expense-group procedure templates a group may take (the suite's one
// catalogue, between "General expenses" and the custom group) and what the
// planner's editor says of them.

import {
  customTemplate,
  findTemplate,
  generalTemplate,
  type ExpenseTemplate,
  type TemplateReference,
} from '@ledvik/ui-shared/expense-templates';

export {
  customTemplate,
  findTemplate,
  generalTemplate,
  offeredTemplates,
  referenceOf,
  standardTemplates,
  type ExpenseTemplate,
  type TemplateProcedure,
  type TemplateReference,
} from '@ledvik/ui-shared/expense-templates';

export const unsupportedTemplateMessage = 'Choose a supported expense template and version.';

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
