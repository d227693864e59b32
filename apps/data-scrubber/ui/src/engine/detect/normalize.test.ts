import { describe, expect, it } from 'vitest';
import type { EntityType } from './entityTypes';
import { normalize_value, org_base_name, value_key } from './normalize';

describe('normalize_value', () => {
  const cases: Array<[EntityType, string, string]> = [
    ['Company', '  Acme   Trading (Pty) Ltd. ', 'acme trading pty ltd'],
    ['Client', 'Acme Trading ( PTY ) LTD', 'acme trading pty ltd'],
    ['Supplier', 'Acme Trading (Pty).Ltd', 'acme trading pty ltd'],
    ['Customer', 'Acme Trading (Proprietary) Limited', 'acme trading pty ltd'],
    ['Company', 'Acme Trading Proprietary Limited', 'acme trading pty ltd'],
    ['Company', 'Acme Trading Pty. Ltd.', 'acme trading pty ltd'],
    ['Company', 'Acme Trading Pty Ltd', 'acme trading pty ltd'],
    ['Company', 'Bester Close Corporation', 'bester cc'],
    ['Company', 'Widgets Incorporated', 'widgets inc'],
    ['Company', 'Widgets Inc. South', 'widgets inc south'],
    ['Company', 'Karoo Limited', 'karoo ltd'],
    ['Company', 'Karoo Ltd. Holdings', 'karoo ltd holdings'],
    ['Company', 'Unlimited Ltdx', 'unlimited ltdx'],
    ['Company', "O'Brien’s Bakery;:", 'obriens bakery'],
    ['Company', 'Smith&Sons "Wholesale"', 'smith & sons wholesale'],
    ['Email', '  John.SMITH@Example.CO.ZA ', 'john.smith@example.co.za'],
    ['Phone', '+27 82 123 4567', '0821234567'],
    ['Phone', '0027821234567', '0821234567'],
    ['Phone', '082-123-4567', '0821234567'],
    ['Phone', '(021) 555 1234', '0215551234'],
    ['BankAccount', '1234 5678-901', '12345678901'],
    ['CompanyReg', '2001 / 123456 / 07', '2001/123456/07'],
    ['CompanyReg', 'AB 12', 'ab12'],
    ['Person', '  Jan   van Niekerk.. ', 'jan van niekerk'],
    ['Address', 'PO Box 12, Paarl,', 'po box 12, paarl'],
  ];
  it.each(cases)('%s %j → %j', (type, value, expected) => {
    expect(normalize_value(type, value)).toBe(expected);
  });
});

describe('value_key', () => {
  it('prefixes the key group, so a Client and a Supplier of one name share a key', () => {
    expect(value_key('Client', 'Acme (Pty) Ltd')).toBe('org:acme pty ltd');
    expect(value_key('Supplier', 'ACME PTY LTD')).toBe('org:acme pty ltd');
    expect(value_key('Email', 'A@B.CO')).toBe(value_key('Email', 'a@b.co'));
    expect(value_key('Email', 'A@B.CO')).toBe('email:a@b.co');
    expect(value_key('Director', 'Jane Smith')).toBe('person:jane smith');
    expect(['+27 82 123 4567', '0027821234567', '082-123-4567'].map((v) => value_key('Phone', v))).toEqual([
      'phone:0821234567',
      'phone:0821234567',
      'phone:0821234567',
    ]);
  });
});

describe('org_base_name', () => {
  const cases: Array<[string, string]> = [
    ['acme trading pty ltd', 'acme trading'],
    ['acme holdings group services', 'acme'],
    ['holdings', 'holdings'],
    ['pty ltd', 'pty'],
    ['acme pty ltd north', 'acme pty ltd north'],
    ['', ''],
  ];
  it.each(cases)('%j → %j', (value, expected) => {
    expect(org_base_name(value)).toBe(expected);
  });
});
