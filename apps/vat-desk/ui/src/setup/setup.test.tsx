import { describe, expect, it } from 'vitest';
import { renderToStaticMarkup } from 'react-dom/server';
import { createClient, createEmptyWorkbook, type VatClient } from '../document/document';
import { AddPeriodControl } from './AddPeriodControl';
import { SetupScreen } from './SetupScreen';
import { acceptYear, addPeriodByHand, createClientFromSetup, defaultSetupForm, setupPreview, stepYear, yearTyping, type SetupForm } from './setupForm';

const reopened: { client: VatClient; scopeChanged: boolean }[] = [];
const reset = (client: VatClient, scopeChanged: boolean, at: string): VatClient => {
  reopened.push({ client, scopeChanged });
  return { ...client, annualReconciliation: { ...client.annualReconciliation, preparationComplete: false, preparedAt: null, periodScopeConfirmed: false, updatedAt: at } };
};

const customClient = () =>
  createClient({ clientName: 'Acme', periodType: 'custom', annualReconciliation: { ...createClient().annualReconciliation, preparationComplete: true, periodScopeConfirmed: true, preparedAt: '2025-01-01T00:00:00.000Z' } });

describe('the set-up form', () => {
  it('starts with the defaults', () => {
    expect(defaultSetupForm(new Date(2026, 5, 1))).toEqual({ clientName: '', vatNumber: '', financialYearEndMonth: 2, financialYear: 2026, periodType: 'monthly' });
  });

  it.each([
    ['monthly', 2024, 2, 'VAT Desk will create the 12 monthly VAT periods from March 2023 to February 2024.'],
    ['bi-monthly', 2024, 2, 'VAT Desk will create the 6 bi-monthly VAT periods from March 2023 to February 2024.'],
    ['monthly', 2025, 12, 'VAT Desk will create the 12 monthly VAT periods from January 2025 to December 2025.'],
    ['custom', 2025, 6, 'No periods are generated for a custom VAT cycle — you add each period yourself after setup.'],
  ] as const)('previews a %s cycle ending %i/%i', (periodType, financialYear, financialYearEndMonth, sentence) => {
    expect(setupPreview({ periodType, financialYear, financialYearEndMonth })).toBe(sentence);
  });

  it.each([
    ['2025', 2024, 2025],
    ['202', 2024, 2024],
    ['1899', 2024, 2024],
    ['1900', 2024, 1900],
    ['', 2024, 2024],
  ])('accepts the typed year %j over %i as %i on leaving the field', (typed, last, accepted) => {
    expect(acceptYear(typed, last)).toBe(accepted);
  });

  it('keeps typed year digits only, at most four, and steps within 1900-9999', () => {
    expect(yearTyping('2a0-2 5 6')).toBe('2025');
    expect([stepYear(2025, 1), stepYear(1900, -1), stepYear(9999, 1)]).toEqual([2026, 1900, 9999]);
  });

  it('creates the client with its periods, trimmed name and VAT number digits, and makes it active', () => {
    const form: SetupForm = { clientName: '  Acme (Pty) Ltd ', vatNumber: '12-345 678 90123', financialYearEndMonth: 2, financialYear: 2024, periodType: 'bi-monthly' };
    const before = createEmptyWorkbook();
    const { workbook, client } = createClientFromSetup(before, form);
    expect(workbook.clients).toEqual([client]);
    expect(workbook.activeClientId).toBe(client.id);
    expect(client).toMatchObject({ clientName: 'Acme (Pty) Ltd', vatNumber: '1234567890', financialYearEndMonth: 2, financialYear: 2024, periodType: 'bi-monthly', workingMode: 'monthly_and_annual' });
    expect(client.periods.map((p) => p.periodCode)).toEqual(['202304', '202306', '202308', '202310', '202312', '202402']);
    expect(client.annualReconciliation.updatedAt).toBeNull();
    expect(client.sarsAccountEvidence).toEqual({ schemaVersion: 1, activeStatementId: null, statements: [], yearEndControls: [] });
    expect(before.clients).toEqual([]);
  });
});

describe('adding a period by hand', () => {
  it.each([
    ['20255', 'VAT period must be six numeric digits in CCYYMM format, for example 202506.'],
    ['2025-06', 'VAT period must be six numeric digits in CCYYMM format, for example 202506.'],
    ['189912', 'VAT period year is not valid.'],
    ['202513', 'VAT period month must be between 01 and 12.'],
  ])('refuses %j: %s', (typed, message) => {
    expect(addPeriodByHand(customClient(), typed, reset)).toEqual({ kind: 'refused', message });
  });

  it('adds periods in code order, reopens the annual preparation with its scope, and refuses a code twice', () => {
    reopened.length = 0;
    const first = addPeriodByHand(customClient(), ' 202506 ', reset);
    if (first.kind !== 'added') throw new Error(first.message);
    expect(first.message).toBe('Period Jun 2025 (202506) added.');
    const second = addPeriodByHand(first.client, '202503', reset);
    if (second.kind !== 'added') throw new Error(second.message);
    expect(second.client.periods.map((p) => [p.periodCode, p.periodStart, p.periodEnd])).toEqual([
      ['202503', '2025-03-01', '2025-03-31'],
      ['202506', '2025-06-01', '2025-06-30'],
    ]);
    expect(reopened.map((r) => r.scopeChanged)).toEqual([true, true]);
    expect(second.client.annualReconciliation).toMatchObject({ preparationComplete: false, periodScopeConfirmed: false, preparedAt: null });
    expect(addPeriodByHand(second.client, '202506', reset)).toEqual({ kind: 'refused', message: 'Period Jun 2025 (202506) already exists.' });
    expect(reopened).toHaveLength(2);
  });
});

/** Whether the named button is drawn disabled; undefined when it is not drawn. */
function buttonDisabled(html: string, name: string): boolean | undefined {
  const tag = new RegExp(`<button([^>]*)>${name}</button>`).exec(html);
  return tag ? tag[1]!.includes('disabled=""') : undefined;
}

describe('the screens as drawn', () => {
  const none = () => undefined;

  it('draws the set-up steps with the chosen month, year and cycle, and waits for a client name', () => {
    const form: SetupForm = { ...defaultSetupForm(new Date(2025, 0, 1)), financialYearEndMonth: 6, periodType: 'bi-monthly' };
    const html = renderToStaticMarkup(<SetupScreen form={form} onChange={none} onBack={none} onCreate={none} />);
    for (const text of [
      'Guided setup · about one minute',
      'Set up a VAT client',
      'Who is this VAT file for?',
      'Required before the client can be created.',
      'Optional now. Ledvik compares it with every uploaded VAT201.',
      'When does the financial year end?',
      'Selected: June 2025',
      'How often does the client submit VAT?',
      'One VAT return covers two months.',
      'Add the SARS period codes after setup.',
      'What Ledvik will create',
      'VAT Desk will create the 6 bi-monthly VAT periods from July 2024 to June 2025.',
      'Nothing is created until you select “Create client &amp; periods”.',
    ]) {
      expect(html).toContain(text);
    }
    expect(html).toContain('<button type="button" aria-pressed="true">Jun</button>');
    expect(html).toContain('<button type="button" aria-pressed="false">Feb</button>');
    expect(html).toMatch(/role="radio" aria-checked="true"><strong>Every two months<\/strong>/);
    expect(html).toContain('value="2025"');
    expect(buttonDisabled(html, 'Create client &amp; periods')).toBe(true);
    const named = renderToStaticMarkup(<SetupScreen form={{ ...form, clientName: 'Acme' }} onChange={none} onBack={none} onCreate={none} />);
    expect(buttonDisabled(named, 'Create client &amp; periods')).toBe(false);
    expect(buttonDisabled(named, 'Back')).toBe(false);
  });

  it('draws "Add period" for a custom client only, disabled while the field is blank', () => {
    const props = { onTextChange: none, onAdded: none, onMessage: none, resetAnnualPreparation: reset };
    const blank = renderToStaticMarkup(<AddPeriodControl client={customClient()} text="  " {...props} />);
    expect(blank).toContain('Add period (CCYYMM)');
    expect(blank).toContain('placeholder="e.g. 202506"');
    expect(blank).toContain('Custom VAT cycle — add each SARS period this client must file.');
    expect(buttonDisabled(blank, 'Add period')).toBe(true);
    expect(buttonDisabled(renderToStaticMarkup(<AddPeriodControl client={customClient()} text="202506" {...props} />), 'Add period')).toBe(false);
    expect(renderToStaticMarkup(<AddPeriodControl client={createClient({ periodType: 'monthly' })} text="202506" {...props} />)).toBe('');
  });
});
