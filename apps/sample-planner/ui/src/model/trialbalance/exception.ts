// The documentation of a below-clearly-trivial reconciliation exception:
// what the form collects, and the checks it passes before anything is sent.

export type DoubtAnswer = '' | 'yes' | 'no';

export interface ExceptionForm {
  investigation: string;
  cause: string;
  unresolved: string;
  evidenceReference: string;
  suitability: string;
  doubt: DoubtAnswer;
  confirmed: boolean;
}

export const emptyExceptionForm: ExceptionForm = {
  investigation: '',
  cause: '',
  unresolved: '',
  evidenceReference: '',
  suitability: '',
  doubt: '',
  confirmed: false,
};

/** The exception input as the accepting command takes it. */
export interface ExceptionInput {
  investigation: string;
  cause: string;
  unresolved: string;
  evidenceReference: string;
  suitability: string;
  confirmsNotMoreThanTrivial: boolean;
  reliabilityDoubt: false;
}

export const doubtMessage =
  'You recorded doubt about whether this population is complete and accurate. Resolve that before sampling; an exception cannot be accepted.';
export const confirmationMessage =
  'Confirm that the nature and circumstances do not make the difference more than clearly trivial or undermine the population.';

/** The first reason the form may not be sent, or the input to send. */
export function checkExceptionForm(form: ExceptionForm): { message: string } | { input: ExceptionInput } {
  const missing: string[] = [];
  if (form.investigation.trim().length < 20) missing.push('what you investigated (at least 20 characters)');
  if (form.unresolved.trim() === '') missing.push('what remains unknown');
  if (form.evidenceReference.trim() === '') missing.push('the supporting evidence reference');
  if (form.suitability.trim().length < 20) missing.push('why the population remains suitable (at least 20 characters)');
  if (form.doubt === '') missing.push('whether anything casts doubt on the population');
  if (missing.length > 0) return { message: `Still needed: ${missing.join('; ')}.` };
  if (form.doubt === 'yes') return { message: doubtMessage };
  if (!form.confirmed) return { message: confirmationMessage };
  return {
    input: {
      investigation: form.investigation,
      cause: form.cause,
      unresolved: form.unresolved,
      evidenceReference: form.evidenceReference,
      suitability: form.suitability,
      confirmsNotMoreThanTrivial: true,
      reliabilityDoubt: false,
    },
  };
}
