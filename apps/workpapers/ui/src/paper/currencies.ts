// The currency list the paper windows offer.

/** The platform's currency codes with their English names, ZAR first, a stored code not in the list before them. */
export function currencyChoices(stored = ''): [string, string][] {
  let codes: string[] = [];
  try {
    codes = Intl.supportedValuesOf('currency');
  } catch {
    codes = ['ZAR', 'USD', 'EUR', 'GBP'];
  }
  let names: Intl.DisplayNames | null = null;
  try {
    names = new Intl.DisplayNames(['en'], { type: 'currency' });
  } catch {
    names = null;
  }
  const label = (code: string) => {
    const name = names?.of(code);
    return name && name !== code ? `${code} — ${name}` : code;
  };
  const ordered = ['ZAR', ...codes.filter((c) => c !== 'ZAR').sort()];
  const out: [string, string][] = ordered.map((c) => [c, label(c)]);
  if (stored !== '' && !ordered.includes(stored)) out.unshift([stored, stored]);
  return out;
}
