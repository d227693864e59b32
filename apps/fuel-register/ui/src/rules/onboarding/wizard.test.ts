import { renderToStaticMarkup } from 'react-dom/server';
import { createElement } from 'react';
import { describe, expect, it } from 'vitest';
import { newClaimDocument } from '../../document/claimDocument';
import { setupComplete } from '../../document/setup';
import { FirstRunWizard } from '../../pages/onboarding/FirstRunWizard';
import { aboutYouErrors, aboutYouFrom, canFinish, finishWizard, hasActiveTank, saveWizardTank, tankLines, vatDigits, writeAboutYou } from './wizard';

const now = new Date('2026-07-01T06:00:00.000Z');

describe('about you', () => {
  it('keeps the ten digits of a VAT number pasted with spaces and hyphens', () => {
    expect(vatDigits('41 2345-6789')).toBe('4123456789');
    expect(vatDigits('4123-4567-8912')).toBe('4123456789');
  });

  it('lists the four messages for an empty step at once', () => {
    expect(aboutYouErrors(aboutYouFrom(newClaimDocument(now)))).toEqual([
      'Please tell us your name.',
      'Please enter the company or farm name.',
      'A VAT number is needed for diesel refund claims.',
      'Please confirm whether you are registered with SARS for diesel refunds.',
    ]);
  });

  it.each([
    ['412345678', ['VAT number must be exactly 10 digits.']],
    ['4123456789', []],
  ])('VAT number %s', (vatNumber, errors) => {
    expect(aboutYouErrors({ contactName: 'Anna', name: 'Farm', vatNumber, sector: 'Farming', registered: false, reviewerInitials: '' })).toEqual(errors);
  });

  it('starts the registration unchosen for an unnamed company and as stored for a named one', () => {
    const fresh = newClaimDocument(now);
    expect(aboutYouFrom(fresh)).toMatchObject({ registered: null, sector: 'Farming' });
    expect(aboutYouFrom({ ...fresh, business: { ...fresh.business, name: 'Farm', sector: 'Mining' } })).toMatchObject({ registered: false, sector: 'Mining' });
  });

  it('writes the trimmed answers', () => {
    const doc = writeAboutYou(newClaimDocument(now), { contactName: ' Anna Smit ', name: ' Farm ', vatNumber: '4123456789', sector: 'Forestry', registered: true, reviewerInitials: '' }, now);
    expect(doc.business).toMatchObject({ contactName: 'Anna Smit', name: 'Farm', vatNumber: '4123456789', sector: 'Forestry', dieselRefundRegistered: true, reviewerInitials: 'AS' });
  });

  it.each([
    ['typed initials, kept in capitals', 'Anna Smit', ' ajs ', 'AJS'],
    ['the name\'s initials when none are typed', 'Jan van der Merwe', '', 'JVDM'],
    ['nothing for no name', '  ', '', ''],
  ])('asks the reviewer initials once: %s', (_, contactName, reviewerInitials, stored) => {
    const doc = writeAboutYou(newClaimDocument(now), { contactName, name: 'Farm', vatNumber: '4123456789', sector: 'Farming', registered: true, reviewerInitials }, now);
    expect(doc.business.reviewerInitials).toBe(stored);
    // The answers shown again keep them.
    expect(aboutYouFrom(doc).reviewerInitials).toBe(stored);
  });
});

describe('tanks and finish', () => {
  const named = writeAboutYou(newClaimDocument(now), { contactName: 'Anna', name: 'Farm', vatNumber: '4123456789', sector: 'Farming', registered: true, reviewerInitials: '' }, now);

  it('needs an active tank before the tank step moves on and the logbook opens', () => {
    expect(hasActiveTank(named)).toBe(false);
    expect(canFinish(named)).toBe(false);
    const saved = saveWizardTank(named, { name: 'Bulk', location: 'Yard', capacityLitres: 5000, currentDipLitres: 1200.25 }, now);
    expect(saved.ok).toBe(true);
    if (!saved.ok) return;
    expect(hasActiveTank(saved.doc)).toBe(true);
    expect(tankLines(saved.doc)).toEqual([{ id: expect.any(String), text: 'TA1: Bulk · Yard', dip: 'Dip 1,200.3 L' }]);
    expect(canFinish(saved.doc)).toBe(true);
    expect(setupComplete(saved.doc)).toBe(false);
    expect(setupComplete(finishWizard(saved.doc, now))).toBe(true);
  });

  it('keeps errors on the form', () => {
    expect(saveWizardTank(named, { name: '', location: '', capacityLitres: 0, currentDipLitres: 0 }, now)).toEqual({
      ok: false,
      errors: ['Tank name is required.', 'Capacity is required. Enter the tank size in litres (for example 5000).'],
    });
  });

  it('shows the four steps with the first current', () => {
    const html = renderToStaticMarkup(createElement(FirstRunWizard, { doc: named, updateDoc: () => undefined, onFinished: () => undefined }));
    expect(html).toContain('<li class="current" aria-current="step">About you</li><li>Tanks</li><li>Machines</li><li>Ready</li>');
    expect(html).toContain('Local-only on this computer.');
  });
});
