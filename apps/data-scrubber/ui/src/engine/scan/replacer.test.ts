import { describe, expect, it } from 'vitest';
import { build_replacer } from './replacer';

describe('build_replacer', () => {
  const company = build_replacer([{ placeholder: 'Company-0001', entityType: 'Company', variants: ['Acme Trading (Pty) Ltd'] }]);
  it.each([
    ['Acme Trading (Pty) Ltd', 'Company-0001', 1],
    ['Due by ACME TRADING PTY LTD today', 'Due by Company-0001 today', 1],
    ['Acme Trading Pty. Ltd.', 'Company-0001', 1],
    ['Acme  Trading (Pty) Ltd', 'Company-0001', 1],
    ['Acmeco Trading (Pty) Ltd', 'Acmeco Trading (Pty) Ltd', 0],
    ['xAcme Trading (Pty) Ltd', 'xAcme Trading (Pty) Ltd', 0],
    ['Ac\u00ADme Tra\u00ADding\u00A0(Pty) Ltd', 'Company-0001', 1],
    ['\u212Acme Trading (Pty) Ltd'.replace('\u212A', 'A'), 'Company-0001', 1],
  ])('replaces the company in %j', (text, expected, count) => {
    expect(company.apply(text)).toEqual({ text: expected, count });
  });

  // An account of digits, and an IBAN, replaced by its letters and digits.
  const accounts = {
    digits: build_replacer([{ placeholder: 'BankAccount-0001', entityType: 'BankAccount', variants: ['12345678901'] }]),
    iban: build_replacer([{ placeholder: 'BankAccount-0001', entityType: 'BankAccount', variants: ['GB82 WEST 1234 5698 7654 32'] }]),
  };
  it.each([
    ['digits', 'Acc 12345678901', 'Acc BankAccount-0001', 1],
    ['digits', 'Acc 1234 5678 901', 'Acc BankAccount-0001', 1],
    ['digits', 'Acc 123-456-789-01', 'Acc BankAccount-0001', 1],
    ['digits', 'Acc 912345678901', 'Acc 912345678901', 0],
    ['digits', 'Acc 123456789012', 'Acc 123456789012', 0],
    ['iban', 'IBAN GB82 WEST 1234 5698 7654 32', 'IBAN BankAccount-0001', 1],
    ['iban', 'IBAN GB82WEST12345698765432.', 'IBAN BankAccount-0001.', 1],
    ['iban', 'iban gb82-west-1234-5698-7654-32', 'iban BankAccount-0001', 1],
    // Its digits alone are not the account, nor is it with more written on either side.
    ['iban', 'Acc 8212345698765432', 'Acc 8212345698765432', 0],
    ['iban', 'XGB82WEST12345698765432', 'XGB82WEST12345698765432', 0],
    ['iban', 'GB82 WEST 1234 5698 7654 321', 'GB82 WEST 1234 5698 7654 321', 0],
  ] as const)('replaces the %s account in %j', (kind, text, expected, count) => {
    expect(accounts[kind].apply(text)).toEqual({ text: expected, count });
    expect(accounts[kind].matchesNumberType(text)).toBe(count > 0);
  });

  it.each([
    ['Phone', '082 123 4567', 'Call +27 82 123 4567 or 0027821234567 or 0821234567.', 'Call Phone-0001 or Phone-0001 or Phone-0001.', 3],
    ['Email', 'jan@acme.co.za', 'mailto:jan@acme.co.za; xjan@acme.co.za', 'mailto:Email-0001; xjan@acme.co.za', 1],
    ['Person', 'Jan van Niekerk', 'By JAN VAN\u00A0NIEKERK and Jan van Niekerks', 'By Person-0001 and Jan van Niekerks', 1],
  ] as const)('a %s rule', (entityType, variant, text, expected, count) => {
    const replacer = build_replacer([{ placeholder: `${entityType}-0001`, entityType, variants: [variant] }]);
    expect(replacer.apply(text)).toEqual({ text: expected, count });
    expect(replacer.containsSensitive(text)).toBe(true);
    expect(replacer.matchesNumberType(text)).toBe(false);
  });

  it.each([
    ['Person', 'Anne-Marie Smit', 'By ANNE-MARIE  SMIT and XAnne-Marie Smit', 'By Person-0001 and XAnne-Marie Smit', 1],
    ['Email', 'jan-smit@acme.co.za', 'To JAN-SMIT@ACME.CO.ZA, not xjan-smit@acme.co.za', 'To Email-0001, not xjan-smit@acme.co.za', 1],
  ] as const)('keeps the boundaries of a %s spelling with a hyphen', (entityType, variant, text, expected, count) => {
    const replacer = build_replacer([{ placeholder: `${entityType}-0001`, entityType, variants: [variant] }]);
    expect(replacer.apply(text)).toEqual({ text: expected, count });
  });

  it('finds a spelling whose letters fold onto the ones written', () => {
    const replacer = build_replacer([{ placeholder: 'Person-0001', entityType: 'Person', variants: ['Kass Smit'] }]);
    expect(replacer.apply('By \u212Aa\u017F\u017F Smit')).toEqual({ text: 'By Person-0001', count: 1 });
  });

  it('runs the longest spelling first and gives an empty text for none', () => {
    const replacer = build_replacer([
      { placeholder: 'Company-0001', entityType: 'Company', variants: ['Acme'] },
      { placeholder: 'Company-0002', entityType: 'Company', variants: ['Acme Holdings'] },
    ]);
    expect(replacer.apply('Acme Holdings and Acme')).toEqual({ text: 'Company-0002 and Company-0001', count: 2 });
    expect(replacer.apply(undefined)).toEqual({ text: '', count: 0 });
    expect(replacer.ruleCount).toBe(2);
  });
});
