// Whether a company is set up enough for the working screens: named, with a
// VAT number and an active tank, and past the first-run set-up.

import type { DieselDocument } from './claimDocument';

const filled = (value: unknown): boolean => typeof value === 'string' && value.trim() !== '';

/** The set-up test; the first-run set-up's last step asks it without the flag. */
export function setupComplete(doc: DieselDocument, options: { ignoreFlag?: boolean } = {}): boolean {
  return (
    filled(doc.business?.name) &&
    filled(doc.business?.vatNumber) &&
    doc.tanks.some((t) => t.active === true) &&
    (options.ignoreFlag === true || doc.onboardingComplete !== false)
  );
}
