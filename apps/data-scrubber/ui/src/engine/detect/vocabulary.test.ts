import { describe, expect, it } from 'vitest';
import type { EntityType } from './entityTypes';
import { is_accounting_term, is_placeholder_shape, label_type, looks_like_person_name, sa_id_status, type SaIdStatus } from './vocabulary';

describe('label_type', () => {
  const cases: Array<[string, EntityType | null]> = [
    ['Client', 'Client'],
    ['Client name:', 'Client'],
    ['CLIENT -', 'Client'],
    ['Clients', null],
    ['Debtor', 'Customer'],
    ['Vendor –', 'Supplier'],
    ['Creditor', 'Supplier'],
    ['Related party', 'Company'],
    ['Loan from', 'Company'],
    ['Director of', 'Company'],
    ['Director', 'Director'],
    ['Directors', null],
    ['Staff member', 'Employee'],
    ['Payroll', 'Employee'],
    ['Contact person', 'Person'],
    ['Prepared by', 'Person'],
    ['Beneficiary', 'Person'],
    ['Postal address', 'Address'],
    ['Posbus', 'Address'],
    ['Bank', 'BankAccount'],
    ['Bank name:', 'BankAccount'],
    ['Bank charges', null],
    ['Name', 'Person'],
    ['Full name', 'Person'],
    ['Full names:', 'Person'],
    ['Surname', 'Person'],
    ['First name', 'Person'],
    ['Employee name', 'Employee'],
    ['Client name', 'Client'],
    ['Name of supplier', null],
    ['Names of assets', null],
    ['', null],
    [':', null],
    [`Client ${'x'.repeat(40)}`, null],
    ['Revenue', null],
  ];
  it.each(cases)('%j → %s', (label, expected) => {
    expect(label_type(label)).toBe(expected);
  });
});

describe('is_accounting_term', () => {
  const cases: Array<[string, boolean]> = [
    ['Revenue', true],
    ['  Property,  plant and equipment. ', true],
    ['Property plant and equipment', true],
    ['NON-CURRENT ASSETS', true],
    ['Sundry expenses:', true],
    ['Revenue account', false],
    ['Acme', false],
  ];
  it.each(cases)('%j → %s', (value, expected) => {
    expect(is_accounting_term(value)).toBe(expected);
  });
});

describe('looks_like_person_name', () => {
  const cases: Array<[string, boolean]> = [
    ['Jane Smith', true],
    ['Jan van der Merwe', true],
    ['J. Smith', true],
    ["O'Neill-Botha", true],
    ['Étienne du Toit', true],
    ['J Smith de la Rey', true],
    ['J Smith de la Rey Botha', false],
    ['ABC', false],
    ['finance department', false],
    ['Smith 2', false],
    ['Bo\u00ADtha', true],
    ['', false],
  ];
  it.each(cases)('%j → %s', (value, expected) => {
    expect(looks_like_person_name(value)).toBe(expected);
  });
});

describe('sa_id_status', () => {
  const cases: Array<[string, SaIdStatus]> = [
    ['8001015009087', 'valid'],
    ['800101 5009 087', 'valid'],
    ['8001015009088', 'date-plausible'],
    ['8013015009087', 'invalid'],
    ['8000015009087', 'invalid'],
    ['8001325009087', 'invalid'],
    ['8001005009087', 'invalid'],
    ['800101500908', 'invalid'],
  ];
  it.each(cases)('%j → %s', (value, expected) => {
    expect(sa_id_status(value)).toBe(expected);
  });
});

describe('is_placeholder_shape', () => {
  const cases: Array<[string, boolean]> = [
    ['Client-0001', true],
    ['VATNumber-1', true],
    ['Client-123456', true],
    ['Client-1234567', false],
    ['Client_0001', false],
    ['1Client-0001', false],
    [' Client-0001', false],
    ['Client-', false],
  ];
  it.each(cases)('%j → %s', (text, expected) => {
    expect(is_placeholder_shape(text)).toBe(expected);
  });
});
