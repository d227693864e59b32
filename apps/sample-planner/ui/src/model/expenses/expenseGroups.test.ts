import { describe, expect, it } from 'vitest';
import {
  accountsText,
  removeQuestion,
  savedGroupNotice,
  accountMatches,
  expenseMode,
  expenseSteps,
  figuresOf,
  groupNameError,
  groupNameMessage,
  groupProgress,
  groupStates,
  listedGroups,
  nextStep,
  notExactMessage,
  onlyZeroAmounts,
  planWithGroup,
  planWithoutGroup,
  scopeCheckText,
  scopeMessages,
  scopeState,
  storedPlan,
  uniqueGroupName,
  type ExpenseGroup,
  type LedgerAccount,
} from './expenseGroups';
import { customTemplate, findTemplate, generalTemplate, offeredTemplates, proceduresText, standardTemplates, templateCardText, templateGroupName } from './templates';

const travel: ExpenseGroup = { groupId: 't', name: 'Travel', accountCodes: ['6100', '6200'] };
const rent: ExpenseGroup = { groupId: 'r', name: 'Rent', accountCodes: ['6300'] };

describe('group names', () => {
  it.each([
    ['', ['Travel'], groupNameMessage],
    ['   ', [], groupNameMessage],
    ['General expenses', [], groupNameMessage],
    ['general expenses', [], groupNameMessage],
    ['  GENERAL EXPENSES ', [], groupNameMessage],
    [' travel', ['Travel'], groupNameMessage],
    ['Travel 2', ['Travel'], null],
    ['Other general expenses', [], null],
  ])('%j among %j', (name, others, refusal) => {
    expect(groupNameError(name, others)).toBe(refusal);
  });

  it.each([
    ['Donations', [], 'Donations'],
    ['Donations', ['donations'], 'Donations 2'],
    ['Donations', ['Donations', 'Donations 2'], 'Donations 3'],
    ['General expenses', [], 'General expenses 2'],
    ['Other general expenses', ['Other general expenses'], 'Other general expenses 2'],
    ['', ['Travel'], ''],
  ])('a template name %j among %j becomes %j', (base, others, unique) => {
    expect(uniqueGroupName(base, others)).toBe(unique);
  });

  it('takes a template label as the name, the remainder name for general and none for custom', () => {
    const donations = standardTemplates.find((t) => t.id === 'donations')!;
    expect(templateGroupName(donations)).toBe('Donations');
    expect(templateGroupName(generalTemplate)).toBe('Other general expenses');
    expect(templateGroupName(customTemplate)).toBe('');
  });
});

describe('templates', () => {
  it('offers the sixteen built-in templates between general and custom', () => {
    expect(offeredTemplates.map((t) => t.id)).toEqual([
      'general', 'donations', 'repairs', 'management', 'insurance', 'legal', 'rental', 'small-tools', 'fines-penalties',
      'entertainment', 'travel', 'advertising', 'motor-vehicle', 'subscriptions', 'staff-welfare', 'bank-charges',
      'related-party', 'custom',
    ]);
    expect(offeredTemplates.every((t) => t.version === 1)).toBe(true);
    expect(standardTemplates.find((t) => t.id === 'management')!.procedures.map((p) => p.number)).toEqual([
      'MANAGEMENT-1', 'MANAGEMENT-2', 'MANAGEMENT-3',
    ]);
  });

  it.each([
    [{ templateId: 'legal', templateVersion: 1 }, false, 'Legal costs procedures · v1'],
    [{ templateId: 'legal', templateVersion: 2 }, false, 'Existing procedures · no template selected'],
    [undefined, false, 'Existing procedures · no template selected'],
    [undefined, true, 'General procedures · remaining accounts'],
  ])('a card for %j (general %s) reads %j', (reference, general, card) => {
    expect(templateCardText(reference, general)).toBe(card);
  });

  it('counts procedures in words', () => {
    expect(proceduresText(findTemplate({ templateId: 'donations', templateVersion: 1 })!)).toBe('Adds 2 procedures');
    expect(proceduresText(customTemplate)).toBe('No specialised procedures');
  });
});

describe('the plan and General expenses', () => {
  it('lists stored groups in order and the rest as General expenses, last', () => {
    const listed = listedGroups([travel, rent], ['6100', '6200', '6300', '6400', '6500']);
    expect(listed.map((g) => [g.name, g.accountCodes, g.general])).toEqual([
      ['Travel', ['6100', '6200'], false],
      ['Rent', ['6300'], false],
      ['General expenses', ['6400', '6500'], true],
    ]);
    expect(listedGroups([travel, rent], ['6100', '6200', '6300']).at(-1)!.accountCodes).toEqual([]);
  });

  it('moves a saved group’s accounts out of every other group and keeps only selected codes', () => {
    const plan = { version: 1 as const, parentAccountId: 'opex', selectedAccountCodes: ['6100', '6200', '6300'], groups: [travel, rent] };
    const moved = planWithGroup(plan, 'opex', ['6100', '6200', '6300'], { ...rent, accountCodes: ['6300', '6200'] });
    expect(moved.groups.map((g) => [g.groupId, g.accountCodes])).toEqual([
      ['t', ['6100']],
      ['r', ['6300', '6200']],
    ]);
    const added = planWithGroup(null, 'opex', ['6100'], { groupId: 'n', name: ' New ', accountCodes: ['6100', '9999'] });
    expect(added).toEqual({ version: 1, parentAccountId: 'opex', selectedAccountCodes: ['6100'], groups: [{ groupId: 'n', name: 'New', accountCodes: ['6100'] }] });
    expect(planWithoutGroup(plan, 't', ['6100', '6300']).groups).toEqual([rent]);
  });

  it('reads the stored plan of the parent section only', () => {
    const engagement = {
      expensePlans: [
        { version: 1, parentAccountId: 'other', selectedAccountCodes: [], groups: [] },
        { version: 1, parentAccountId: 'opex', selectedAccountCodes: ['6100'], groups: [{ groupId: 'g', name: 'G', accountCodes: ['6100'], procedureTemplate: { templateId: 'legal', templateVersion: 1 } }] },
      ],
    };
    expect(storedPlan(engagement, 'opex')!.groups[0]!.procedureTemplate).toEqual({ templateId: 'legal', templateVersion: 1 });
    expect(storedPlan(engagement, 'nobody')).toBeNull();
  });
});

describe('figures', () => {
  const accounts: LedgerAccount[] = [
    { accountCode: '6100', accountName: 'Rent', rowCount: 2, debitTotal: '1000.10', creditTotal: '0.2', netMovement: '999.9' },
    { accountCode: '6200', accountName: 'Travel', rowCount: 1, debitTotal: '0.20', creditTotal: '0', netMovement: '0.2' },
    { accountCode: '6300', accountName: 'Stationery', rowCount: 3, debitTotal: '300', creditTotal: '0.001', netMovement: '299.999' },
  ];

  it('adds exactly with at least two decimals', () => {
    expect(figuresOf(['6100', '6200'], accounts)).toEqual({ rows: 3, debits: '1000.30', credits: '0.20', net: '1000.10' });
    expect(figuresOf(['6300'], accounts)).toEqual({ rows: 3, debits: '300.00', credits: '0.001', net: '299.999' });
    expect(figuresOf([], accounts)).toEqual({ rows: 0, debits: '0.00', credits: '0.00', net: '0.00' });
    expect(() => figuresOf(['x'], [{ ...accounts[0]!, accountCode: 'x', debitTotal: '1e3' }])).toThrow(notExactMessage);
  });

  it('knows a group of zero amounts only', () => {
    const zeros: LedgerAccount[] = [{ accountCode: '7000', accountName: 'Nil', rowCount: 4, debitTotal: '0.00', creditTotal: '-0', netMovement: '0' }];
    expect(onlyZeroAmounts(figuresOf(['7000'], zeros))).toBe(true);
    expect(onlyZeroAmounts(figuresOf(['6200'], accounts))).toBe(false);
    expect(onlyZeroAmounts(null)).toBe(false);
  });

  it('says whether the populated groups add up to the scope', () => {
    const scope = figuresOf(['6100', '6200', '6300'], accounts);
    const whole = [figuresOf(['6100'], accounts), figuresOf(['6200', '6300'], accounts)];
    expect(scopeCheckText(whole, scope)).toBe('Groups add up to the scope');
    expect(scopeCheckText(whole.slice(1), scope)).toBe('Groups do not add up to the scope: check each account is in exactly one group');
    expect(scopeCheckText(whole, null)).toBe('Ledger figures are still loading');
  });
});

describe('the account filter', () => {
  it.each([
    ['6100/01', 'Rent', '610001', true],
    ['6100-01', 'Rent', '6100 01', true],
    ['6100', 'Office rent', 'RENT', true],
    ['6100', 'Rent', '62', false],
    ['6100', 'Rent', '  ', true],
  ])('%j %j with %j', (code, name, query, kept) => {
    expect(accountMatches({ accountCode: code, accountName: name }, query)).toBe(kept);
  });
});

describe('group progress', () => {
  const parent = {
    acceptedImport: { fullImportFingerprint: 'f1' },
    trialBalanceReconciliation: { measureEvidence: { m: 1 } },
    populationDefinition: { samplingUnit: 'line', sourceScope: 'account_or_filtered_extract', requestFullGlBalanceCheck: false, accountCodes: ['6100', '6200'], signScope: 'all' },
  };
  const finalised = {
    status: 'finalised',
    finalisedSnapshots: [{}],
    acceptedImport: { fullImportFingerprint: 'f1' },
    trialBalanceReconciliation: { measureEvidence: { m: 1 } },
    populationDefinition: { samplingUnit: 'line', sourceScope: 'account_or_filtered_extract', requestFullGlBalanceCheck: false, accountCodes: ['6200', '6100'], signScope: 'debits', controlTotal: { availability: 'unavailable' } },
  };
  it.each([
    ['no project', null, 'not_started'],
    ['a draft', { status: 'in_progress', finalisedSnapshots: [] }, 'in_progress'],
    ['a reopened run', { status: 'reopened', finalisedSnapshots: [{}] }, 'needs_review'],
    ['a current finalised run', finalised, 'finalised'],
    ['another import', { ...finalised, acceptedImport: { fullImportFingerprint: 'f2' } }, 'needs_review'],
    ['another measure', { ...finalised, trialBalanceReconciliation: { measureEvidence: { m: 2 } } }, 'needs_review'],
    ['another unit', { ...finalised, populationDefinition: { ...finalised.populationDefinition, samplingUnit: 'journal' } }, 'needs_review'],
    ['a control total', { ...finalised, populationDefinition: { ...finalised.populationDefinition, controlTotal: { availability: 'compare', expectedNet: '1' } } }, 'needs_review'],
    ['other accounts', { ...finalised, populationDefinition: { ...finalised.populationDefinition, accountCodes: ['6100'] } }, 'needs_review'],
  ])('%s', (_label, project, progress) => {
    expect(groupProgress(['6100', '6200'], project, parent)).toBe(progress);
  });

  it('takes the shared definition from the parent’s import when the parent has none', () => {
    const bare = { ...parent, populationDefinition: null, acceptedImport: { fullImportFingerprint: 'f1', import: { requirements: { samplingUnit: 'line' } } } };
    expect(groupProgress(['6100', '6200'], finalised, bare)).toBe('finalised');
    const journals = { ...bare, acceptedImport: { fullImportFingerprint: 'f1', import: { requirements: { samplingUnit: 'journal' } } } };
    expect(groupProgress(['6100', '6200'], finalised, journals)).toBe('needs_review');
  });

  it('numbers populated groups, names the next one and lists empty ones without progress', () => {
    const engagement = {
      accounts: [
        { accountId: 'opex', project: parent },
        { accountId: 'opex::expenses::t', project: finalised },
        { accountId: 'opex::expenses::r', project: { status: 'in_progress', finalisedSnapshots: [] } },
      ],
    };
    const states = groupStates(listedGroups([travel, { ...rent, accountCodes: ['6300'] }, { groupId: 'e', name: 'Empty', accountCodes: [] }], ['6100', '6200', '6300', '6400']), engagement, 'opex', null);
    expect(states.map((s) => [s.group.name, s.position, s.progress])).toEqual([
      ['Travel', 1, 'finalised'],
      ['Rent', 2, 'in_progress'],
      ['Empty', 0, null],
      ['General expenses', 3, 'not_started'],
    ]);
    expect(nextStep(states)).toMatchObject({ heading: 'Next: Rent — group 2 of 3', action: 'Continue Rent' });
  });
});

describe('the complete scope and the steps', () => {
  it.each([
    [{ selected: 0, sectionSaved: true, graded: true, reconciled: true }, null, 'no_scope'],
    [{ selected: 2, sectionSaved: false, graded: false, reconciled: false }, null, 'assertions'],
    [{ selected: 2, sectionSaved: false, graded: true, reconciled: false }, null, 'unsaved'],
    [{ selected: 2, sectionSaved: true, graded: true, reconciled: false }, null, 'missing'],
    [{ selected: 2, sectionSaved: true, graded: true, reconciled: true }, null, 'checking'],
    [{ selected: 2, sectionSaved: true, graded: true, reconciled: true }, { state: 'ready' as const, message: scopeMessages.ready }, 'ready'],
    [{ selected: 2, sectionSaved: true, graded: true, reconciled: true }, { state: 'stale' as const, message: 'Moved.' }, 'stale'],
  ])('%j with %j', (facts, assessed, state) => {
    expect(scopeState(facts, assessed).state).toBe(state);
  });

  it('words what the section still lacks with the plain apostrophe', () => {
    expect(scopeState({ selected: 2, sectionSaved: false, graded: true, reconciled: false }, null).message).toBe(
      "Save this section's judgement and details once; the reconciliation opens after that.",
    );
    expect(scopeState({ selected: 2, sectionSaved: false, graded: false, reconciled: false }, null).message).toBe(
      "Grade at least one assertion in the grid below, then save the judgement and details. You do this once: every group starts from these assertions and opens straight on its method. Change a group's assertions only if that group is different. The reconciliation opens after this save.",
    );
  });

  it('puts saving last, current only when reconciled and every group is finalised', () => {
    const done = [{ group: { ...travel, general: false }, position: 1, progress: 'finalised' as const, figures: null }];
    const ready = { state: 'ready' as const, message: scopeMessages.ready };
    expect(expenseSteps(ready, true, done).map((s) => s.state)).toEqual(['done', 'done', 'done', 'done', 'current']);
    expect(expenseSteps({ state: 'missing', message: '' }, true, done).map((s) => s.state)).toEqual(['done', 'done', 'current', 'upcoming', 'upcoming']);
    const open = [{ ...done[0]!, progress: 'needs_review' as const }];
    expect(expenseSteps(ready, true, open)[3]).toMatchObject({ state: 'attention', detail: '0 of 1 populated groups finalised' });
  });
});

describe('the approach', () => {
  it.each([
    [{ isGroup: true, hasStoredPlan: true, chosen: null, finalisedSnapshots: 0 }, 'none'],
    [{ isGroup: false, hasStoredPlan: true, chosen: 'single' as const, finalisedSnapshots: 1 }, 'groups'],
    [{ isGroup: false, hasStoredPlan: false, chosen: 'groups' as const, finalisedSnapshots: 1 }, 'groups'],
    [{ isGroup: false, hasStoredPlan: false, chosen: 'single' as const, finalisedSnapshots: 0 }, 'single'],
    [{ isGroup: false, hasStoredPlan: false, chosen: null, finalisedSnapshots: 2 }, 'single'],
    [{ isGroup: false, hasStoredPlan: false, chosen: null, finalisedSnapshots: 0 }, 'groups'],
  ])('%j', (facts, mode) => {
    expect(expenseMode(facts)).toBe(mode);
  });
});

describe('account counts', () => {
  it.each([
    [1, '1 account'],
    [2, '2 accounts'],
    [1200, '1,200 accounts'],
  ])('%i', (n, text) => {
    expect(accountsText(n)).toBe(text);
  });

  it('counts with comma thousands in the saved notice and the remove question', () => {
    expect(savedGroupNotice('Travel', 1, 1200)).toBe(
      'Travel saved with 1 account. General expenses now holds 1,200 accounts. Reconcile the complete scope once, then work through each group.',
    );
    const codes = Array.from({ length: 1001 }, (_, i) => String(i));
    expect(removeQuestion({ groupId: 'g', name: 'Travel', accountCodes: codes })).toBe(
      'Remove Travel? Its 1,001 accounts return to General expenses and require selection review. Previously saved evidence is retained.',
    );
  });
});
