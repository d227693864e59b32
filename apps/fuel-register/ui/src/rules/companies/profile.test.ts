import { describe, expect, it } from 'vitest';
import { newClaimDocument } from '../../document/claimDocument';
import { initialsEntry, profileErrors, profileFrom, saveProfile } from './profile';

const now = new Date('2026-07-10T08:00:00.000Z');

describe('the company profile', () => {
  it.each([
    { name: 'blank name and VAT number', change: { name: ' ', vatNumber: '' }, errors: ['Company name is required.', 'VAT number is required.'] },
    { name: 'a short VAT number', change: { vatNumber: '12345' }, errors: ['VAT number must be exactly 10 digits.'] },
    { name: 'a complete entry', change: {}, errors: [] },
  ])('checks $name', ({ change, errors }) => {
    const entry = { ...profileFrom(newClaimDocument(now).business), name: 'Karoo Farms', vatNumber: '4123456789', ...change };
    expect(profileErrors(entry)).toEqual(errors);
  });

  it('types initials in upper case, at most six, and saves the entry trimmed', () => {
    expect(initialsEntry('abcdefgh')).toBe('ABCDEF');
    const doc = newClaimDocument(now);
    const saved = saveProfile(doc, { ...profileFrom(doc.business), contactName: ' Anna Smit ', reviewerInitials: ' as ', name: ' Karoo ', vatNumber: '4123456789', sector: 'Mining' }, now);
    if (!saved.ok) throw new Error();
    expect(saved.doc.business).toMatchObject({ id: 'biz-1', contactName: 'Anna Smit', reviewerInitials: 'AS', name: 'Karoo', vatNumber: '4123456789', sector: 'Mining' });
    expect(saveProfile(doc, profileFrom(doc.business), now)).toEqual({ ok: false, errors: ['Company name is required.', 'VAT number is required.'] });
  });
});
