import { describe, expect, it } from 'vitest';
import { checkExceptionForm, confirmationMessage, doubtMessage, emptyExceptionForm, type ExceptionForm } from './exception';

const filled: ExceptionForm = {
  investigation: 'Traced the difference to a late journal.',
  cause: '',
  unresolved: 'Nothing',
  evidenceReference: 'WP 4.2',
  suitability: 'Every other account agrees exactly.',
  doubt: 'no',
  confirmed: true,
};

describe('documenting an exception', () => {
  it.each([
    [
      'an empty form',
      emptyExceptionForm,
      'Still needed: what you investigated (at least 20 characters); what remains unknown; the supporting evidence reference; why the population remains suitable (at least 20 characters); whether anything casts doubt on the population.',
    ],
    ['19 characters plus spaces', { ...filled, investigation: `   ${'x'.repeat(19)}   ` }, 'Still needed: what you investigated (at least 20 characters).'],
    ['blank unknowns', { ...filled, unresolved: '  ', evidenceReference: ' ' }, 'Still needed: what remains unknown; the supporting evidence reference.'],
    ['doubt "yes", even with the box ticked', { ...filled, doubt: 'yes' as const }, doubtMessage],
    ['the box unticked', { ...filled, confirmed: false }, confirmationMessage],
  ])('%s', (_name, form, message) => {
    expect(checkExceptionForm(form)).toEqual({ message });
  });

  it('sends a complete form with no doubt', () => {
    expect(checkExceptionForm(filled)).toEqual({
      input: {
        investigation: filled.investigation,
        cause: '',
        unresolved: 'Nothing',
        evidenceReference: 'WP 4.2',
        suitability: filled.suitability,
        confirmsNotMoreThanTrivial: true,
        reliabilityDoubt: false,
      },
    });
  });
});
