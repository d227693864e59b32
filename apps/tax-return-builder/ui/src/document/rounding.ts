// The one rounding of the tax program. The computation keeps full precision;
// figures are rounded only where they are shown, exported or journalised,
// and always the same way: to the nearest step with halves towards positive
// infinity, so −0.015 is −0.01 and −2,500.005 is −2,500.00 while 0.015 is
// 0.02. A figure's size is taken after rounding (a journal of −0.015 is
// 0.01, never 0.02).

const unsigned = (value: number) => (value === 0 ? 0 : value);

/** Rand to cents: x × 100 to the nearest integer, halves towards +∞, ÷ 100. */
export function roundCents(value: number): number {
  return unsigned(Math.floor(value * 100 + 0.5) / 100);
}

/** Rand to whole rand, halves towards +∞. */
export function roundRand(value: number): number {
  return unsigned(Math.floor(value + 0.5));
}

/**
 * Rand to cents for the exported workbook: the machine epsilon (2^−52) is
 * added first, so that an amount stored as 1.005 exports as 1.01.
 */
export function exportCents(value: number): number {
  return Number.isFinite(value) ? roundCents(value + Number.EPSILON) : 0;
}
