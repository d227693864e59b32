import { standardTemplates } from '@ledvik/ui-shared/expense-templates';
import { describe, expect, it } from 'vitest';

import { groupTemplates, libraryFault, operatingExpensesLibrary, readBuiltinLibrary } from './expenseTemplates';
import { emptyPaper, line, procedure } from './paperFixture.test-support';
import { operatingExpensesPackage, unsupportedTemplateText } from './procedureRules';
import type { ExpenseTemplateChoice } from './records';
import { handoffTemplateRefusal, mergeHandoff, replaceSample, type HandoffGroup, type SampleHandoff } from './sampleHandoff';

const programmeIds = operatingExpensesLibrary.procedures.map((p) => p.id);
const templateIds = (id: string) => standardTemplates.find((t) => t.id === id)!.procedures.map((p) => p.id);
const handoff = (extra: Partial<SampleHandoff> = {}): SampleHandoff => ({ credits: [], debits: [], ...extra });
const choice = (templateId: string, templateVersion = 1): ExpenseTemplateChoice => ({ templateId, templateVersion });
const incoming = (template: ExpenseTemplateChoice | null, debits = [line('d1', { amount: '100', reference: 'R1' })]): HandoffGroup => ({
  groupId: 'g1', name: 'Legal', accountCodes: ['6000'], procedureTemplate: template, handoff: handoff({ debits }),
});
// The parent holds one ordinary procedure of its own library, one custom one and one a template added.
const parent = emptyPaper({
  procedures: [procedure(programmeIds[0]!, { response: 'Done', ticked: true }), procedure('custom-1', { custom: true }), procedure('expense-template-legal-nature-v1')],
});

describe('the built-in operating-expenses library on the page', () => {
  it('is the package the expense programme records its additions under', () => {
    expect({ packageId: operatingExpensesLibrary.packageId, packageVersion: operatingExpensesLibrary.packageVersion }).toEqual(operatingExpensesPackage);
    expect(groupTemplates.programme).toBe(operatingExpensesLibrary.procedures);
  });

  it('stops on a faulty library text', () => {
    const good = { package: { id: 'p', version: '1' }, procedures: [{ id: 'a', defaultApplicable: true }] };
    expect(readBuiltinLibrary(`\uFEFF${JSON.stringify(good)}`).procedures.map((p) => p.id)).toEqual(['a']);
    const faults: [string, string][] = [
      ['not JSON', '{"procedures": ['],
      ['no package', JSON.stringify({ ...good, package: undefined })],
      ['a package without its version', JSON.stringify({ ...good, package: { id: 'p' } })],
      ['no procedures', JSON.stringify({ ...good, procedures: [] })],
      ['a procedure without an id', JSON.stringify({ ...good, procedures: [{ defaultApplicable: true }] })],
      ['an id given twice', JSON.stringify({ ...good, procedures: [good.procedures[0], good.procedures[0]] })],
      ['a key given twice', '{"package": {"id": "p", "version": "1"}, "procedures": [{"id": "a", "id": "b", "defaultApplicable": true}]}'],
    ];
    for (const [label, text] of faults) expect(() => readBuiltinLibrary(text), label).toThrow(libraryFault);
  });
});

describe('a grouped hand-off with the page\u2019s own catalogue', () => {
  it('gives a new group paper the parent\u2019s ordinary procedures, then the programme and the named template\u2019s, each once', () => {
    const cases: { label: string; template: ExpenseTemplateChoice; added: string[]; additions: [string, string][] }[] = [
      {
        label: 'a catalogue template',
        template: choice('legal'),
        added: [...programmeIds.slice(1), ...templateIds('legal')],
        additions: [['ledvik-operating-expenses-procedures', '2026.10.2'], ['expense-template-legal', '1']],
      },
      {
        label: 'general adds the programme only',
        template: choice('general'),
        added: programmeIds.slice(1),
        additions: [['ledvik-operating-expenses-procedures', '2026.10.2']],
      },
      {
        label: 'custom adds the programme only',
        template: choice('custom'),
        added: programmeIds.slice(1),
        additions: [['ledvik-operating-expenses-procedures', '2026.10.2']],
      },
    ];
    for (const c of cases) {
      const group = mergeHandoff(parent, handoff({ expenseGroups: [incoming(c.template)] }), '1000').expenseGroups![0]!;
      const paper = group.paper;
      expect(group.procedureTemplate, c.label).toEqual(c.template);
      expect(paper.title, c.label).toBe('Operating Expenses');
      expect(paper.procedures.map((p) => p.id), c.label).toEqual([programmeIds[0], ...c.added]);
      expect(paper.procedures.every((p) => !p.ticked && p.response === '' && !p.custom), c.label).toBe(true);
      expect(paper.expenseProgram, c.label).toMatchObject({
        version: 2, templateId: c.template.templateId, templateVersion: 1, appliedTemplates: [c.template.templateId], section18a: 'unknown', section18aReason: '',
      });
      expect(paper.expenseProgram!.additions!.map((a) => [a.packageId, a.packageVersion]), c.label).toEqual(c.additions);
      expect(paper.expenseProgram!.additions!.flatMap((a) => a.procedureIds), c.label).toEqual(c.added);
    }
  });

  it('a framework-specific library procedure keeps its applicability on the group paper', () => {
    const restricted = operatingExpensesLibrary.procedures.find((p) => p.applicability != null)!;
    const paper = mergeHandoff(parent, handoff({ expenseGroups: [incoming(choice('legal'))] }), '1000').expenseGroups![0]!.paper;
    expect(paper.procedures.find((p) => p.id === restricted.id)?.applicability).toEqual(restricted.applicability);
  });

  it('a changed choice adds only the new template\u2019s procedures and keeps the answers; the same one adds nothing', () => {
    const first = replaceSample(parent, handoff({ expenseGroups: [incoming(choice('donations'))] }), '1000');
    const answered = {
      ...first,
      expenseGroups: first.expenseGroups!.map((g) => ({ ...g, paper: { ...g.paper, procedures: g.paper.procedures.map((p) => ({ ...p, response: 'Seen' })) } })),
    };
    const resample = [line('d2', { amount: '200', reference: 'R2' })];
    const changed = replaceSample(answered, handoff({ expenseGroups: [incoming(choice('travel'), resample)] }), '1000').expenseGroups![0]!.paper;
    const before = answered.expenseGroups[0]!.paper.procedures.map((p) => p.id);
    expect(changed.procedures.map((p) => p.id)).toEqual([...before, ...templateIds('travel')]);
    expect(changed.procedures.filter((p) => p.response === 'Seen').map((p) => p.id)).toEqual(before);
    expect(changed.expenseProgram!.appliedTemplates).toEqual(['donations', 'travel']);
    expect(changed.expenseProgram!.additions!.map((a) => a.packageId)).toEqual(['ledvik-operating-expenses-procedures', 'expense-template-donations', 'expense-template-travel']);
    const same = replaceSample(answered, handoff({ expenseGroups: [incoming(choice('donations'), resample)] }), '1000').expenseGroups![0]!.paper;
    expect([same.procedures.map((p) => p.id), same.expenseProgram]).toEqual([before, answered.expenseGroups[0]!.paper.expenseProgram]);
  });

  it('refuses a choice the catalogue does not hold, at any depth', () => {
    const cases: [string, SampleHandoff, string | null][] = [
      ['a catalogue template', handoff({ expenseGroups: [incoming(choice('legal'))] }), null],
      ['general', handoff({ expenseGroups: [incoming(choice('general'))] }), null],
      ['custom', handoff({ expenseGroups: [incoming(choice('custom'))] }), null],
      ['no choice', handoff({ expenseGroups: [incoming(null)] }), null],
      ['an unknown id', handoff({ expenseGroups: [incoming(choice('yachts'))] }), unsupportedTemplateText],
      ['another version', handoff({ expenseGroups: [incoming(choice('legal', 2))] }), unsupportedTemplateText],
      ['general at another version', handoff({ expenseGroups: [incoming(choice('general', 2))] }), unsupportedTemplateText],
      ['an id in other letter case', handoff({ expenseGroups: [incoming(choice('Legal'))] }), unsupportedTemplateText],
      ['a second group', handoff({ expenseGroups: [incoming(choice('legal')), { ...incoming(choice('yachts')), groupId: 'g2' }] }), unsupportedTemplateText],
    ];
    for (const [label, h, refusal] of cases) expect(handoffTemplateRefusal(h), label).toBe(refusal);
  });
});
