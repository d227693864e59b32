// The text the desktop program stores a company's document as, made from
// the document the page holds: what the native side writes for the JSON of
// that document (two spaces a level, one member or element a line, members
// in the byte order of their names, floats in their shortest form with a
// fraction or an exponent, no line break at the end). The page uses it to
// recognise a stored file it already holds, by size and SHA-256, so that
// the file need not cross the bridge again; a file that differs (written
// another way) is simply read.

/** What JSON.stringify makes of a value: undefined where it leaves the value out. */
function jsonOf(value: unknown): unknown {
  if (value !== null && typeof value === 'object' && typeof (value as { toJSON?: unknown }).toJSON === 'function') {
    return (value as { toJSON: () => unknown }).toJSON();
  }
  if (typeof value === 'function' || typeof value === 'symbol') return undefined;
  if (typeof value === 'number' && !Number.isFinite(value)) return null;
  return value;
}

/** Whether JSON.stringify leaves an object member out (or writes null in an array). */
export const leftOut = (value: unknown): boolean => value === undefined;

/** The JSON value JSON.stringify writes for `value` at one level (members not yet followed). */
export const jsonValueOf = jsonOf;

const U64_MAX = 18446744073709551615n;
const I64_MIN = -9223372036854775808n;

/** A float in the native form: shortest digits, a fraction or an exponent. */
function floatText(n: number): string {
  const [mantissa, exp] = n.toExponential().split('e');
  const negative = mantissa.startsWith('-');
  const digits = mantissa.replace('-', '').replace('.', '');
  const exponent = Number(exp);
  const sign = negative ? '-' : '';
  if (exponent < -5 || exponent >= 16) {
    return `${sign}${digits[0]}${digits.length > 1 ? `.${digits.slice(1)}` : ''}e${exponent}`;
  }
  if (exponent >= 0) {
    const whole = exponent + 1;
    if (digits.length <= whole) return `${sign}${digits}${'0'.repeat(whole - digits.length)}.0`;
    return `${sign}${digits.slice(0, whole)}.${digits.slice(whole)}`;
  }
  return `${sign}0.${'0'.repeat(-exponent - 1)}${digits}`;
}

function numberText(n: number): string {
  const sent = JSON.stringify(n);
  // An integer as sent reads back as an integer while it fits 64 bits.
  if (/^-?\d+$/.test(sent)) {
    const big = BigInt(sent);
    if (big >= I64_MIN && big <= U64_MAX) return sent === '-0' ? '0' : sent;
  }
  return floatText(Number(sent));
}

function quoted(text: string): string {
  let out = '"';
  let run = 0;
  for (let i = 0; i < text.length; i += 1) {
    const c = text.charCodeAt(i);
    if (c >= 0x20 && c !== 0x22 && c !== 0x5c) continue;
    out += text.slice(run, i);
    run = i + 1;
    if (c === 0x22) out += '\\"';
    else if (c === 0x5c) out += '\\\\';
    else if (c === 0x08) out += '\\b';
    else if (c === 0x0c) out += '\\f';
    else if (c === 0x0a) out += '\\n';
    else if (c === 0x0d) out += '\\r';
    else if (c === 0x09) out += '\\t';
    else out += `\\u00${c.toString(16).padStart(2, '0')}`;
  }
  return `${out}${text.slice(run)}"`;
}

/** Names in the byte order of their UTF-8, which is their code point order. */
export function byCodePoint(a: string, b: string): number {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i += 1) {
    const x = a.charCodeAt(i);
    const y = b.charCodeAt(i);
    if (x === y) continue;
    // A surrogate (a code point above U+FFFF) sorts after every other unit.
    const xs = x >= 0xd800 && x <= 0xdfff;
    const ys = y >= 0xd800 && y <= 0xdfff;
    if (xs !== ys) return xs ? 1 : -1;
    return x - y;
  }
  return a.length - b.length;
}

function write(value: unknown, indent: string, out: string[]): void {
  const v = jsonOf(value);
  if (v === null || v === undefined) {
    out.push('null');
  } else if (typeof v === 'boolean') {
    out.push(v ? 'true' : 'false');
  } else if (typeof v === 'number') {
    out.push(numberText(v));
  } else if (typeof v === 'string') {
    out.push(quoted(v));
  } else if (typeof v === 'bigint') {
    throw new TypeError('A document holds no big integers.');
  } else if (Array.isArray(v)) {
    if (v.length === 0) {
      out.push('[]');
      return;
    }
    const inner = `${indent}  `;
    out.push('[\n');
    for (let i = 0; i < v.length; i += 1) {
      if (i > 0) out.push(',\n');
      out.push(inner);
      write(v[i], inner, out);
    }
    out.push(`\n${indent}]`);
  } else {
    const record = v as Record<string, unknown>;
    const names = Object.keys(record)
      .filter((k) => !leftOut(jsonOf(record[k])))
      .sort(byCodePoint);
    if (names.length === 0) {
      out.push('{}');
      return;
    }
    const inner = `${indent}  `;
    out.push('{\n');
    names.forEach((name, i) => {
      if (i > 0) out.push(',\n');
      out.push(inner, quoted(name), ': ');
      write(record[name], inner, out);
    });
    out.push(`\n${indent}}`);
  }
}

/**
 * Every member name of the document's objects, or none when a number in it
 * is written otherwise than JSON.stringify writes it (a float the program
 * writes with an exponent, an integer past 64 bits).
 */
function namesWhereNumbersAgree(document: unknown): string[] | null {
  const names = new Set<string>();
  const stack: unknown[] = [document];
  while (stack.length > 0) {
    const v = jsonOf(stack.pop());
    if (typeof v === 'number') {
      // Integers of up to 53 bits are written alike.
      if (!Number.isSafeInteger(v) && numberText(v) !== JSON.stringify(v)) return null;
    } else if (Array.isArray(v)) {
      for (const item of v) stack.push(item);
    } else if (v !== null && typeof v === 'object') {
      for (const name of Object.keys(v)) {
        names.add(name);
        stack.push((v as Record<string, unknown>)[name]);
      }
    }
  }
  return [...names].sort(byCodePoint);
}

/** The text the program stores `document` as. */
export function storedDocumentText(document: unknown): string {
  // JSON.stringify's two-space form is the program's, its escapes are too,
  // and given every name in byte order it writes each object's members in
  // that order: where the numbers agree, it writes the whole text.
  const names = namesWhereNumbersAgree(document);
  if (names !== null) return JSON.stringify(document, names, 2) ?? 'null';
  const out: string[] = [];
  write(document, '', out);
  return out.join('');
}

const pauseBriefly = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/**
 * The same text made a piece at a time (each member of the document, and
 * its long lists `chunk` elements at a time), the window answering between
 * the pieces.
 */
export async function storedDocumentTextInSteps(document: unknown, chunk = 2000, pause: () => Promise<void> = pauseBriefly): Promise<string> {
  const names = namesWhereNumbersAgree(document);
  const root = jsonOf(document);
  if (names === null || root === null || typeof root !== 'object' || Array.isArray(root)) return storedDocumentText(document);
  const record = root as Record<string, unknown>;
  const members: string[] = [];
  for (const name of names) {
    if (!Object.prototype.hasOwnProperty.call(record, name)) continue;
    const value = record[name];
    let text: string | undefined;
    if (Array.isArray(value) && value.length > chunk) {
      const pieces: string[] = [];
      for (let at = 0; at < value.length; at += chunk) {
        // "[\n  a,\n  b\n]": the elements between the brackets.
        pieces.push(JSON.stringify(value.slice(at, at + chunk), names, 2).slice(2, -2));
        await pause();
      }
      text = `[\n${pieces.join(',\n')}\n]`;
    } else {
      text = JSON.stringify(value, names, 2);
    }
    if (text === undefined) continue;
    members.push(`  ${JSON.stringify(name)}: ${text.replaceAll('\n', '\n  ')}`);
    await pause();
  }
  return members.length === 0 ? '{}' : `{\n${members.join(',\n')}\n}`;
}
