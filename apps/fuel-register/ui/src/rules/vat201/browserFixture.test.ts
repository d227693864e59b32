import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { browserFixture, vat201Of } from './testClaim';

const FILE = new URL('../../../../../../tests/browser/fixtures/fuel-register-close-document.json', import.meta.url);

describe('the close journey fixture', () => {
  it('is the ready claim written out, ready for its VAT201 review', () => {
    expect(JSON.parse(readFileSync(FILE, 'utf8'))).toEqual(JSON.parse(JSON.stringify(browserFixture())));
    expect(vat201Of(browserFixture()).status).toBe('ready_to_review');
  });
});
