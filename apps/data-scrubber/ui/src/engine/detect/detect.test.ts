import { describe, expect, it } from 'vitest';
import { detect_sensitive_values, type DetectionContext } from './detect';
import type { Confidence, EntityType } from './entityTypes';

type Expected = [rawValue: string, type: EntityType, confidence: Confidence, reason?: string];

const cases: Array<[name: string, text: string, context: DetectionContext, expected: Expected[]]> = [
  ['a two-word name with (Pty) Ltd', 'Acme Trading (Pty) Ltd', {}, [['Acme Trading (Pty) Ltd', 'Company', 'high', 'company legal-form suffix']]],
  ['one word and Ltd', 'Acme Ltd', {}, [['Acme Ltd', 'Company', 'medium']]],
  ['Ltd alone', 'Ltd', {}, []],
  ['two words and Ltd', 'Karoo Traders Ltd', {}, [['Karoo Traders Ltd', 'Company', 'high']]],
  ['a name with CC', 'Bester Vervoer CC,', {}, [['Bester Vervoer CC', 'Company', 'high']]],
  ['a name with Trust is strong', 'Mostert Trust', {}, [['Mostert Trust', 'Company', 'high']]],
  ['an accounting term with Ltd', 'Retained earnings Ltd', {}, []],
  [
    'a capitalised label keeps the longer legal-form candidate',
    'Related Party: Acme Trading (Pty) Ltd',
    {},
    [['Related Party: Acme Trading (Pty) Ltd', 'Company', 'high', 'company legal-form suffix']],
  ],
  [
    'a label in small letters stops the walk back',
    'Related party: Acme Trading (Pty) Ltd',
    {},
    [['Acme Trading (Pty) Ltd', 'Company', 'high', 'company legal-form suffix']],
  ],
  ['a client label takes the company confidence', 'Client: Acme Trading (Pty) Ltd', {}, [['Acme Trading (Pty) Ltd', 'Client', 'high', 'context label "Client"']]],
  ['a van der surname and Boerdery', 'Van der Merwe Boerdery', {}, [['Van der Merwe Boerdery', 'Company', 'medium', 'farming/trading name keyword']]],
  ['left cell Director of', 'Jane Smith', { left: 'Director of' }, [['Jane Smith', 'Company', 'medium', 'neighbouring label "Director of"']]],
  ['left cell Director', 'Jane Smith', { left: 'Director' }, [['Jane Smith', 'Director', 'high', 'neighbouring label "Director"']]],
  ['a contact person with a particle name', 'Jan van Niekerk', { left: 'Contact person' }, [['Jan van Niekerk', 'Person', 'high']]],
  ['a contact person in small letters', 'finance department', { left: 'Contact person' }, []],
  ['a lone identity number', '8001015009087', {}, [['8001015009087', 'IDNumber', 'medium', 'SA ID number']]],
  ['an identity number after ID no', 'ID no: 8001015009087', {}, [['8001015009087', 'IDNumber', 'high']]],
  ['an identity number under Asset code', '8001015009087', { header: 'Asset code' }, []],
  ['a date-plausible number after a label', 'ID number 8001015009088', {}, [['8001015009088', 'IDNumber', 'medium']]],
  ['a date-plausible number alone', '8001015009088', {}, [['8001015009088', 'IDNumber', 'low']]],
  ['an invalid number alone', '8013015009087', {}, []],
  ['a VAT number after VAT no', 'VAT no 4123456789', {}, [['4123456789', 'VATNumber', 'high', 'VAT number with context']]],
  ['a VAT-shaped number alone', '4123456789', {}, []],
  ['a tax number after Tax no', 'Tax no 9123456789', {}, [['9123456789', 'TaxNumber', 'high']]],
  ['a spaced mobile after Tel', 'Tel: 082 123 4567', {}, [['082 123 4567', 'Phone', 'high', 'SA phone format']]],
  ['ten digits alone', '0821234567', {}, [['0821234567', 'Phone', 'medium', 'possible SA phone number']]],
  ['ten digits starting 01 alone', '0121234567', {}, []],
  ['ten digits starting 01 under Phone', '0121234567', { header: 'Phone' }, [['0121234567', 'Phone', 'medium']]],
  ['seven digits after GL account', 'GL account 1234567', {}, []],
  ['eleven digits after a bank name', 'FNB 12345678901', {}, [['12345678901', 'BankAccount', 'medium', 'bank account with context']]],
  ['eleven digits after Account no', 'Account no 12345678901', {}, [['12345678901', 'BankAccount', 'high']]],
  ['eleven digits alone', '12345678901', {}, []],
  ['a bank name after the number', '12345678901 FNB', {}, []],
  ['a bank name in the heading', '12345678901', { header: 'Nedbank' }, [['12345678901', 'BankAccount', 'medium']]],
  // A bank's name is not an account number: under a bank label it has no digits to key it by.
  ['a bank name under a Bank heading', 'Standard Bank', { header: 'Bank' }, []],
  ['a bank name beside a Bank name label', 'First National Bank', { left: 'Bank name:' }, []],
  ['a bank name after an inline Bank label', 'Bank: Capitec Bank', {}, []],
  // The account number beside a bank's name is found by its digits; the name is no part of it.
  ['a bank name with its account under a Bank heading', 'Nedbank Cheque 1234567890', { header: 'Bank' }, [['1234567890', 'BankAccount', 'medium']]],
  ['a bank name with a branch code under a Bank name heading', 'Standard Bank 051001', { header: 'Bank name' }, []],
  ['a ledger word in the heading vetoes a labelled account', 'Account no 12345678901', { header: 'TB' }, []],
  ['a phone word after ten digits', '0121234567 tel', {}, []],
  ['three capitals beside Prepared by', 'ABC', { header: 'Prepared by' }, [['ABC', 'Employee', 'low', 'possible abbreviation or staff initials']]],
  ['initials beside a client heading', 'ABC', { header: 'Initials of client' }, [['ABC', 'Client', 'low']]],
  ['three letters mixing capitals and small ones', 'AbC', { header: 'Reviewed' }, []],
  ['only spaces', '   ', { header: 'Client' }, []],
  ['Revenue under Client', 'Revenue', { header: 'Client' }, []],
  ['an e-mail address', 'Mail J.Smith@Example.co.za now', {}, [['J.Smith@Example.co.za', 'Email', 'high', 'email pattern']]],
  ['a company registration', 'Reg 2001 / 123456 / 07', {}, [['2001 / 123456 / 07', 'CompanyReg', 'high', 'CIPC registration format']]],
  ['a passport number', 'Passport no: a1234567', {}, [['a1234567', 'PassportNumber', 'high', 'labelled passport number']]],
  ['a VIN', 'VIN: 1HGCM82633A004352', {}, [['1HGCM82633A004352', 'VehicleIdentifier', 'high', 'labelled VIN']]],
  ['a VIN with a letter O', 'VIN: 1HGCM82633A0O4352', {}, []],
  ['a vehicle registration', 'Vehicle reg: CA 123-456', {}, [['CA 123-456', 'VehicleIdentifier', 'medium', 'labelled vehicle registration']]],
  ['medical information', 'Medical condition: asthma; other', {}, [['asthma', 'MedicalInfo', 'high', 'labelled medical information']]],
  ['a PO Box', 'PO Box 1234, Paarl', {}, [['PO Box 1234', 'Address', 'high', 'PO Box pattern']]],
  ['a street address', 'at 12 Main Street', {}, [['12 Main Street', 'Address', 'medium', 'street address pattern']]],
  ['a farm name', 'Farm Rietvlei near Paarl', {}, [['Farm Rietvlei', 'Address', 'medium', 'farm name pattern']]],
  ['an address beside its label', 'somewhere', { left: 'Postal address' }, [['somewhere', 'Address', 'high', 'neighbouring label "Postal address"']]],
  ['a label beside a label', 'Supplier', { left: 'Client' }, []],
  [
    'several values in one text, by position',
    'Tel 082 123 4567, mail a@b.co',
    {},
    [
      ['082 123 4567', 'Phone', 'high'],
      ['a@b.co', 'Email', 'high'],
    ],
  ],
  ['a word boundary counts letters beyond A-Z', 'é0821234567', {}, []],
  ['digits joined to a letter are not a whole word', 'x0821234567', {}, []],
];

// Account numbers under the headings and labels people write above them.
const accountLabels: Array<[label: string, text: string, context: DetectionContext]> = [
  ['heading Bank account', '62789900123', { header: 'Bank account' }],
  ['heading Bank acc no', '62789900123', { header: 'Bank acc no' }],
  ['heading Bank a/c', '62789900123', { header: 'Bank a/c' }],
  ['heading Bank account number', '62789900123', { header: 'Bank account number' }],
  ['heading Bank details', '62789900123', { header: 'Bank details' }],
  ['heading Banking details', '62789900123', { header: 'Banking details' }],
  ['heading Bankrekening', '62789900123', { header: 'Bankrekening' }],
  ['heading Bankrekeningnommer', '62789900123', { header: 'Bankrekeningnommer' }],
  ['heading Rekeningnommer', '62789900123', { header: 'Rekeningnommer' }],
  ['left cell Bank account:', '62789900123', { left: 'Bank account:' }],
  ['inline a/c no:', 'a/c no: 62789900123', {}],
  ['inline Bank account no', 'Bank account no 62789900123', {}],
  ['inline Banking details:', 'Banking details: 62789900123', {}],
  ['inline Bankrekeningnommer', 'Bankrekeningnommer 62789900123', {}],
];

describe('account-number labels', () => {
  it.each(accountLabels)('%s finds the account', (_label, text, context) => {
    expect(detect_sensitive_values(text, context).map((d) => [d.rawValue, d.entityType, d.confidence])).toEqual([['62789900123', 'BankAccount', 'high']]);
  });

  it.each([
    ['a bank account heading over a ledger code', '62789900123', { header: 'Bank account GL' }],
    ['digits before the label', '62789900123 bank account', {}],
    ['a word that only starts like the label', 'Bankaccountant 62789900123', {}],
  ] as Array<[string, string, DetectionContext]>)('%s finds nothing', (_name, text, context) => {
    expect(detect_sensitive_values(text, context)).toEqual([]);
  });
});

// Accounts written in groups or as IBANs, under each label people write above them.
const GROUPED_LABELS: DetectionContext[] = [
  { header: 'Bank account' },
  { header: 'Acc No' },
  { header: 'Account Number' },
  { header: 'Bank Acc No.' },
  { header: 'Rekeningnommer' },
  { left: 'Acc No:' },
];
const GROUPED_ACCOUNTS = ['6278 123 4567', '6278-555-0101', '10-12-34-56-78', '6278.123.4567', '62 78 12 34 56'];
const IBANS = ['GB82 WEST 1234 5698 7654 32', 'DE89370400440532013000', 'NL91 ABNA 0417 1643 00'];

describe('accounts written in groups or as IBANs', () => {
  it.each(GROUPED_LABELS.flatMap((context) => GROUPED_ACCOUNTS.map((account) => [JSON.stringify(context), account, context] as const)))(
    'under %s finds %s whole',
    (_label, account, context) => {
      expect(detect_sensitive_values(account, context).map((d) => [d.rawValue, d.entityType, d.confidence, d.normalizedKey])).toEqual([
        [account, 'BankAccount', 'high', account.replace(/\D/gu, '')],
      ]);
    },
  );

  it.each(IBANS)('finds the IBAN %s under "IBAN", keyed by its letters and digits', (account) => {
    for (const context of [{ header: 'IBAN' }, { left: 'IBAN:' }]) {
      expect(detect_sensitive_values(account, context).map((d) => [d.rawValue, d.entityType, d.confidence, d.normalizedKey])).toEqual([
        [account, 'BankAccount', 'high', account.replace(/\s/gu, '')],
      ]);
    }
    expect(detect_sensitive_values(`IBAN ${account}`).map((d) => d.rawValue)).toEqual([account]);
  });

  it.each<[string, string, DetectionContext]>([
    ['an invoice number under an account heading', 'INV-2024-1234', { header: 'Account Number' }],
    ['an invoice number with a full stop under an account heading', 'Inv.2024.123.45', { header: 'Bank account' }],
    ['an invoice number in words', 'Invoice 2024 123 456', {}],
    ['grouped digits with no label', '6278 123 4567', {}],
    ['grouped digits under a ledger code heading', '6278 123 4567', { header: 'GL account' }],
    ['a ledger code under a bank account heading over a ledger word', '4100-000-01', { header: 'Bank account GL' }],
    ['a word that only starts like the label', 'Bankaccountant 6278 123 4567', {}],
    ['a branch code under an account heading', '250 655', { header: 'Bank account' }],
    ['a dashed branch code', '250-655', { header: 'Acc No' }],
    ['a date under an account heading', '2026-03-31', { header: 'Account Number' }],
    ['more digits than an account holds', '6278 123 4567 8901', { header: 'Acc No' }],
    ['an IBAN with no label', 'GB82 WEST 1234 5698 7654 32', {}],
    ['an IBAN-shaped code under a bank name only', 'GB82 WEST 1234 5698 7654 32', { header: 'Nedbank' }],
  ])('%s finds no account', (_name, text, context) => {
    expect(detect_sensitive_values(text, context).filter((d) => d.entityType === 'BankAccount')).toEqual([]);
  });
});

describe('detect_sensitive_values', () => {
  it.each(cases)('%s', (_name, text, context, expected) => {
    const found = detect_sensitive_values(text, context).map((d) => [d.rawValue, d.entityType, d.confidence, d.reason] as const);
    expect(found.map(([raw, type, confidence]) => [raw, type, confidence])).toEqual(expected.map(([raw, type, confidence]) => [raw, type, confidence]));
    expected.forEach(([, , , reason], i) => {
      if (reason !== undefined) expect(found[i]![3]).toBe(reason);
    });
  });

  it('gives each detection the normalised value of its type as its key', () => {
    const phones = detect_sensitive_values('Call +27 82 123 4567 or 0027821234567 or 082-123-4567');
    expect(phones.map((d) => d.normalizedKey)).toEqual(['0821234567', '0821234567', '0821234567']);
    expect(detect_sensitive_values('Client: Acme (Pty) Ltd.').map((d) => d.normalizedKey)).toEqual(['acme pty ltd']);
  });
});
