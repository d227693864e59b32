// The kinds of confidential value the scrubber knows, with the key group that
// decides which spellings are one value, how a value is normalised and which
// kind wins when two candidates cover the same text.

export const ENTITY_TYPES = [
  'Client',
  'Company',
  'Person',
  'Employee',
  'Director',
  'Supplier',
  'Customer',
  'BankAccount',
  'Email',
  'Phone',
  'Address',
  'VATNumber',
  'TaxNumber',
  'IDNumber',
  'CompanyReg',
  'PassportNumber',
  'VehicleIdentifier',
  'MedicalInfo',
  'Sensitive',
] as const;

/** A type name; it is also the placeholder prefix (`Client-0001`). */
export type EntityType = (typeof ENTITY_TYPES)[number];

export type Normalisation = 'organisation' | 'plain' | 'digits' | 'email' | 'phone' | 'registration';

export interface EntityTypeRule {
  keyGroup: string;
  normalisation: Normalisation;
  priority: number;
}

export const ENTITY_TYPE_RULES: Readonly<Record<EntityType, EntityTypeRule>> = {
  Client: { keyGroup: 'org', normalisation: 'organisation', priority: 62 },
  Company: { keyGroup: 'org', normalisation: 'organisation', priority: 60 },
  Person: { keyGroup: 'person', normalisation: 'plain', priority: 50 },
  Employee: { keyGroup: 'person', normalisation: 'plain', priority: 50 },
  Director: { keyGroup: 'person', normalisation: 'plain', priority: 50 },
  Supplier: { keyGroup: 'org', normalisation: 'organisation', priority: 62 },
  Customer: { keyGroup: 'org', normalisation: 'organisation', priority: 62 },
  BankAccount: { keyGroup: 'bankaccount', normalisation: 'digits', priority: 70 },
  Email: { keyGroup: 'email', normalisation: 'email', priority: 100 },
  Phone: { keyGroup: 'phone', normalisation: 'phone', priority: 75 },
  Address: { keyGroup: 'address', normalisation: 'plain', priority: 40 },
  VATNumber: { keyGroup: 'vatnumber', normalisation: 'digits', priority: 90 },
  TaxNumber: { keyGroup: 'taxnumber', normalisation: 'digits', priority: 85 },
  IDNumber: { keyGroup: 'idnumber', normalisation: 'digits', priority: 80 },
  CompanyReg: { keyGroup: 'companyreg', normalisation: 'registration', priority: 95 },
  PassportNumber: { keyGroup: 'passportnumber', normalisation: 'plain', priority: 79 },
  VehicleIdentifier: { keyGroup: 'vehicleidentifier', normalisation: 'plain', priority: 78 },
  MedicalInfo: { keyGroup: 'medicalinfo', normalisation: 'plain', priority: 77 },
  Sensitive: { keyGroup: 'sensitive', normalisation: 'plain', priority: 10 },
};

const TYPE_WORDS: Readonly<Record<EntityType, string>> = {
  Client: 'Client',
  Company: 'Company',
  Person: 'Person',
  Employee: 'Employee',
  Director: 'Director',
  Supplier: 'Supplier',
  Customer: 'Customer',
  BankAccount: 'Bank account',
  Email: 'Email',
  Phone: 'Phone',
  Address: 'Address',
  VATNumber: 'VAT number',
  TaxNumber: 'Tax number',
  IDNumber: 'ID number',
  CompanyReg: 'Company registration',
  PassportNumber: 'Passport number',
  VehicleIdentifier: 'Vehicle identifier',
  MedicalInfo: 'Medical information',
  Sensitive: 'Sensitive',
};

/** The type as a user reads it ("Bank account" for `BankAccount`); the placeholder keeps the type name. */
export function entity_type_words(type: EntityType): string {
  return TYPE_WORDS[type];
}

export const PERSON_TYPES: readonly EntityType[] = ['Person', 'Director', 'Employee'];
export const ORGANISATION_TYPES: readonly EntityType[] = ['Client', 'Company', 'Supplier', 'Customer'];

export function is_entity_type(name: string): name is EntityType {
  return (ENTITY_TYPES as readonly string[]).includes(name);
}

export type Confidence = 'high' | 'medium' | 'low';

const confidenceRanks: Readonly<Record<Confidence, number>> = { high: 3, medium: 2, low: 1 };

export function confidence_rank(confidence: Confidence): number {
  return confidenceRanks[confidence];
}
