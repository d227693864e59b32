import { describe, expect, it } from 'vitest';
import { newClaimDocument, type DieselDocument } from './claimDocument';
import { setupComplete } from './setup';

const base = newClaimDocument(new Date('2027-01-02T08:00:00.000Z'));
const ready: DieselDocument = {
  ...base,
  onboardingComplete: true,
  business: { ...base.business, name: 'Karoo Farms', vatNumber: '4123456789' },
  tanks: [{ id: 'tank-a', active: false }, { id: 'tank-b', active: true }],
};

describe('setupComplete', () => {
  it.each([
    { name: 'all set', doc: ready, expected: true },
    { name: 'a blank name', doc: { ...ready, business: { ...ready.business, name: '  ' } }, expected: false },
    { name: 'no VAT number', doc: { ...ready, business: { ...ready.business, vatNumber: '' } }, expected: false },
    { name: 'only an inactive tank', doc: { ...ready, tanks: [{ id: 't', active: false }] }, expected: false },
    { name: 'the first run not finished', doc: { ...ready, onboardingComplete: false }, expected: false },
  ])('$name', ({ doc, expected }) => expect(setupComplete(doc)).toBe(expected));

  it('the last set-up step asks without the flag', () => {
    expect(setupComplete({ ...ready, onboardingComplete: false }, { ignoreFlag: true })).toBe(true);
  });
});
