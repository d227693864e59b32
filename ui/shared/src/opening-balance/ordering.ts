// The two orderings of the opening-balance sections' texts. Identifiers and
// keys built from an ordering are stored in the setup paper, so the
// locale-aware one is fixed (South African English, default options) rather
// than taken from the machine: the same paper gives the same ids everywhere.

const localeCollator = new Intl.Collator('en-ZA');

/** The locale-aware order of texts, the same on every computer. */
export function compareLocaleText(a: string, b: string): number {
  return localeCollator.compare(a, b);
}

/** Plain UTF-16 code-unit order (byte order for ASCII). */
export function compareCodeUnits(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}
