import { describe, expect, it } from 'vitest';

import {
  catalogueFault,
  customTemplate,
  findTemplate,
  generalTemplate,
  offeredTemplates,
  readCatalogue,
  standardTemplates,
} from './catalogue';

const procedure = (id: string, extra: Record<string, unknown> = {}) => ({
  id, number: 'X-1', source: 'matrix', destination: 'debits', answerMode: 'perTransaction',
  defaultApplicable: true, completeness: false, contentStatus: 'proposed', wording: 'Agree it.', ...extra,
});
const template = (id: string, procedures: unknown[], extra: Record<string, unknown> = {}) => ({ id, version: 1, label: id, procedures, ...extra });
const text = (value: unknown) => JSON.stringify(value);

describe('the expense template catalogue', () => {
  it('is the catalogue the native core embeds: sixteen templates at version 1, offered between General and Custom', () => {
    expect(standardTemplates.map((t) => [t.id, t.version])).toEqual(
      ['donations', 'repairs', 'management', 'insurance', 'legal', 'rental', 'small-tools', 'fines-penalties', 'entertainment',
        'travel', 'advertising', 'motor-vehicle', 'subscriptions', 'staff-welfare', 'bank-charges', 'related-party'].map((id) => [id, 1]),
    );
    const donations = standardTemplates[0]!;
    expect(donations.label).toBe('Donations');
    expect(donations.procedures.map((p) => [p.id, p.number, p.answerMode])).toEqual([
      ['expense-template-donations-nature-v1', 'DONATIONS-1', 'perTransaction'],
      ['expense-template-donations-section18a-v1', 'DONATIONS-2', 'paperLevel'],
    ]);
    expect(offeredTemplates[0]).toBe(generalTemplate);
    expect(offeredTemplates[offeredTemplates.length - 1]).toBe(customTemplate);
    expect([generalTemplate, customTemplate].map((t) => [t.id, t.version, t.procedures])).toEqual([['general', 1, []], ['custom', 1, []]]);
  });

  it('finds a choice by id and version only', () => {
    const cases: [Parameters<typeof findTemplate>[0], string | null][] = [
      [{ templateId: 'legal', templateVersion: 1 }, 'legal'],
      [{ templateId: 'general', templateVersion: 1 }, 'general'],
      [{ templateId: 'custom', templateVersion: 1 }, 'custom'],
      [{ templateId: 'legal', templateVersion: 2 }, null],
      [{ templateId: 'Legal', templateVersion: 1 }, null],
      [{ templateId: 'yachts', templateVersion: 1 }, null],
      [null, null],
      [undefined, null],
    ];
    for (const [choice, found] of cases) expect(findTemplate(choice)?.id ?? null, JSON.stringify(choice)).toBe(found);
  });

  it('reads a well-formed text, with a byte-order mark and CRLF lines, and stops on a faulty one', () => {
    expect(readCatalogue(`\uFEFF${text([template('a', [procedure('expense-template-a-1')])]).replace(/,/g, ',\r\n')}`).map((t) => t.id)).toEqual(['a']);
    const faults: [string, string][] = [
      ['not JSON', '[{"id": "a"'],
      ['not a list', text({ templates: [] })],
      ['a key given twice', '[{"id": "a", "id": "b", "version": 1, "label": "a", "procedures": []}]'],
      ['a template without a label', text([{ id: 'a', version: 1, procedures: [] }])],
      ['a version that is not a whole number', text([template('a', [], { version: 1.5 })])],
      ['a template id given twice', text([template('a', []), template('a', [])])],
      ['a procedure id given twice', text([template('a', [procedure('expense-template-x')]), template('b', [procedure('expense-template-x')])])],
      ['a procedure outside the template ids', text([template('a', [procedure('revenue-1')])])],
      ['a destination no page has', text([template('a', [procedure('expense-template-a-1', { destination: 'cutOff' })])])],
      ['an answer mode of another kind', text([template('a', [procedure('expense-template-a-1', { answerMode: 'checkbox' })])])],
      ['another content status', text([template('a', [procedure('expense-template-a-1', { contentStatus: 'published' })])])],
    ];
    for (const [label, body] of faults) expect(() => readCatalogue(body), label).toThrow(catalogueFault);
  });
});
