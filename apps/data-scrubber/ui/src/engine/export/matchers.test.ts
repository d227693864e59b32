// The replacer and the verification find values through an index (one sweep
// over each text for every rule or canary); these tests hold them to running
// every rule's and every canary's own pattern over every text, over texts
// made of the values in their many spellings, run together, broken by soft
// hyphens and spaces, escaped for XML, beside placeholders and other words.

import { describe, expect, it } from 'vitest';
import type { ReplacementRule } from '../project';
import { build_replacer, compiled_rules } from '../scan/replacer';
import type { Canary } from './records';
import { canaries_present, canary_patterns, fold } from './verify';

const rules: ReplacementRule[] = [
  { placeholder: 'Company-0001', entityType: 'Company', variants: ['Acme Trading (Pty) Ltd', 'ACME TRADING PTY LTD', 'Acme'] },
  { placeholder: 'Client-0001', entityType: 'Client', variants: ['Smith & Sons CC', "O'Brien Farms"] },
  { placeholder: 'Person-0001', entityType: 'Person', variants: ['Thabo Mokoena', 'T. Mokoena'] },
  { placeholder: 'Person-0002', entityType: 'Person', variants: ['Anne-Marie van der Merwe'] },
  { placeholder: 'Employee-0001', entityType: 'Employee', variants: ['Kass Smit'] },
  { placeholder: 'BankAccount-0001', entityType: 'BankAccount', variants: ['62789900123'] },
  { placeholder: 'BankAccount-0002', entityType: 'BankAccount', variants: ['1234 5678 901'] },
  { placeholder: 'BankAccount-0003', entityType: 'BankAccount', variants: ['GB82 WEST 1234 5698 7654 32'] },
  { placeholder: 'IDNumber-0001', entityType: 'IDNumber', variants: ['8001015009087'] },
  { placeholder: 'Phone-0001', entityType: 'Phone', variants: ['082 123 4567', '+27 82 123 4567'] },
  { placeholder: 'Email-0001', entityType: 'Email', variants: ['thabo@mokoenalogistics.co.za'] },
  { placeholder: 'Address-0001', entityType: 'Address', variants: ['PO Box 1234'] },
  { placeholder: 'Sensitive-0001', entityType: 'Sensitive', variants: ['Client'] },
  { placeholder: 'Supplier-0001', entityType: 'Supplier', variants: ['Ünal Straße GmbH'] },
];

const canaries: Canary[] = [
  ...rules.flatMap((rule) => rule.variants.map((value) => ({ value, entityType: rule.entityType }))),
  { value: '   ', entityType: 'Sensitive' },
  { value: 'a < b > "c"', entityType: 'Sensitive' },
];

const pieces = [
  'Acme Trading (Pty) Ltd', 'acme  trading pty. ltd.', 'Ac\u00ADme Tra\u00ADding (Pty) Ltd', 'Acmeco', 'xAcme', 'ACME',
  'Smith & Sons CC', 'Smith &amp; Sons CC', 'Smith &#38;Sons', "O'Brien Farms", 'O&apos;Brien Farms', 'o&#x27;brien farms',
  'Thabo Mokoena', 'THABO\u00A0MOKOENA', 'Thabo\u00ADMokoena', 'T. Mokoena', 'mokoenalogistics', 'Thabo Mokoenas',
  'Anne-Marie van der Merwe', 'ANNE-MARIE  VAN DER MERWE', '\u212Aa\u017F\u017F Smit', 'Kass Smit',
  '62789900123', '6278 9900 123', '627-899-001-23', '962789900123', '12345678901', '1234 5678 901',
  'GB82 WEST 1234 5698 7654 32', 'GB82WEST12345698765432', 'gb82-west-1234-5698-7654-32', 'XGB82WEST12345698765432', 'GB82 WEST 1234 5698 7654 321',
  '8001015009087', '0821234567', '+27 82 123 4567', '0027821234567', '082-123-4567',
  'thabo@mokoenalogistics.co.za', 'THABO@MOKOENALOGISTICS.CO.ZA', 'xthabo@mokoenalogistics.co.za',
  'PO Box 1234', 'P O Box 1234', 'Client-0001', 'Client', 'client', 'Person-0001', 'Ünal Straße GmbH', 'ÜNAL STRASSE GMBH',
  'a &lt; b &gt; &quot;c&quot;', 'a < b > "c"', '<c r="A1" t="s"><v>0</v></c>', '<t xml:space="preserve">', '</t>',
  'Invoice 2041 paid', 'diesel, seed and transport', '\u00AD', ' ', '  ', '\n', '\t', '-', '.', '',
];

/** A deterministic run of texts of two to seven pieces, joined with or without a space. */
function texts(count: number): string[] {
  let seed = 20250917;
  const next = (n: number) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const out: string[] = [...pieces];
  for (let i = 0; i < count; i += 1) {
    const parts: string[] = [];
    const length = 2 + next(6);
    for (let k = 0; k < length; k += 1) parts.push(pieces[next(pieces.length)]!, [' ', '', '\u00AD', ', '][next(4)]!);
    out.push(parts.join(''));
  }
  return out;
}

const table = texts(3000);

describe('the replacer against every rule run in turn', () => {
  const replacer = build_replacer(rules);
  const compiled = compiled_rules(rules);
  const everyRule = (text: string) => {
    let out = text;
    let count = 0;
    for (const rule of compiled) {
      if (!rule.pattern) continue;
      rule.pattern.lastIndex = 0;
      out = out.replace(rule.pattern, () => {
        count += 1;
        return rule.placeholder;
      });
    }
    return { text: out, count };
  };
  const someRule = (text: string, numberOnly: boolean) =>
    compiled.some((rule) => {
      if (!rule.pattern || (numberOnly && !rule.numberType)) return false;
      rule.pattern.lastIndex = 0;
      return rule.pattern.test(text);
    });

  it('replaces, finds and tells numbers as every rule would, over the whole table', () => {
    let replaced = 0;
    for (const text of table) {
      const expected = everyRule(text);
      expect(replacer.apply(text), text).toEqual(expected);
      expect(replacer.containsSensitive(text), text).toBe(someRule(text, false));
      expect(replacer.matchesNumberType(text), text).toBe(someRule(text, true));
      if (expected.count > 0) replaced += 1;
    }
    // The table is no table of misses: most of its texts hold a value.
    expect(replaced).toBeGreaterThan(table.length / 2);
  });
});

describe('the verification against every canary pattern run over the whole text', () => {
  it.each([false, true])('with escaped forms %s, finds exactly what each pattern finds', (xml) => {
    const patterns = canary_patterns(canaries, xml);
    let found = 0;
    for (const text of table) {
      const folded = fold(text);
      const expected = patterns.flatMap((pattern, index) => (pattern !== null && pattern.test(folded) ? [index] : []));
      expect(canaries_present(text, canaries, xml), text).toEqual(expected);
      found += expected.length;
    }
    expect(found).toBeGreaterThan(table.length);
  });

  it.each([
    ['words broken by a soft hyphen between them', 'thabo\u00ADmokoena', [canaries.findIndex((c) => c.value === 'Thabo Mokoena')]],
    ['an escaped ampersand', 'SMITH &AMP; SONS CC', [canaries.findIndex((c) => c.value === 'Smith & Sons CC')]],
    ['a sharp s folded', 'ünal strasse gmbh', [canaries.findIndex((c) => c.value === 'Ünal Straße GmbH')]],
    ['words run together', 'thabomokoena', []],
  ] as Array<[string, string, number[]]>)('%s', (_name, text, expected) => {
    expect(canaries_present(text, canaries, true)).toEqual(expected);
  });
});
