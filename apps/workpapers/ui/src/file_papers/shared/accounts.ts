// How the file papers name and match accounts: the short code and label an
// account is shown by, when two codes are the same account, the looser match
// used to find an account of one source in another, the trailing digit group
// and whether a name changed. Pure functions over texts.

/** A code of at least three all-digit parts split by "/" shows as its last part (6/42/10/000/000/00/5100 as 5100). */
export function shortCode(code: string): string {
  const parts = code.split('/');
  if (parts.length >= 3 && parts.every((part) => /^\d+$/.test(part))) return parts[parts.length - 1]!;
  return code;
}

/** The short code, then the trimmed name unless it is blank or repeats the short or the full code. */
export function accountLabel(code: string, name: string): string {
  const short = shortCode(code);
  const trimmed = name.trim();
  if (trimmed === '' || trimmed === short || trimmed === code.trim()) return short;
  return `${short} ${trimmed}`;
}

/** A code without "/", "\", "-" and white space, in lower case; the trimmed lower-cased code when nothing is left. */
export function foldCode(code: string): string {
  const folded = code.replace(/[/\\\-\s]/g, '').toLowerCase();
  return folded === '' ? code.trim().toLowerCase() : folded;
}

/** Both codes fold to the same text, and it is not empty. */
export function sameCode(a: string, b: string): boolean {
  const left = foldCode(a);
  return left !== '' && left === foldCode(b);
}

const digitsOf = (code: string): string => code.replace(/\D/g, '');

/** The same code, or else digits on both sides that are equal or of which one ends with the other (1100 and 06/1100). */
export function accountMatch(a: string, b: string): boolean {
  if (sameCode(a, b)) return true;
  const left = digitsOf(a);
  const right = digitsOf(b);
  if (left === '' || right === '') return false;
  return left === right || left.endsWith(right) || right.endsWith(left);
}

/** The last group of digits ("06/1100" gives 1100); the trimmed code when it has none. */
export function trailingDigitGroup(code: string): string {
  const groups = code.replace(/\D+/g, ' ').trim();
  if (groups === '') return code.trim();
  const all = groups.split(' ');
  return all[all.length - 1]!;
}

/** Both names are given and differ once trimmed and lower-cased. */
export function nameChanged(a: string, b: string): boolean {
  const left = a.trim().toLowerCase();
  const right = b.trim().toLowerCase();
  return left !== '' && right !== '' && left !== right;
}
