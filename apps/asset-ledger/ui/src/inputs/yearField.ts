// The year fields of the asset forms (useful life, write-off period, lease
// term) are tidied when they lose focus.

/**
 * A leading "R" and blanks go, comma grouping is taken only in the form
 * 1,234,567 (with optional decimals) and leading zeros are dropped; any other
 * text is left as it was typed.
 */
export function tidyYearText(typed: string): string {
  const text = typed.replace(/^\s*[Rr]/, '').replace(/\s/g, '');
  let m = /^(\d{1,3}(?:,\d{3})+)(\.\d*)?$/.exec(text);
  if (m) return dropLeadingZeros(m[1]!.replace(/,/g, '')) + (m[2] ?? '');
  m = /^(\d+)(\.\d*)?$/.exec(text);
  if (m) return dropLeadingZeros(m[1]!) + (m[2] ?? '');
  return typed;
}

function dropLeadingZeros(digits: string): string {
  const kept = digits.replace(/^0+/, '');
  return kept === '' ? '0' : kept;
}
