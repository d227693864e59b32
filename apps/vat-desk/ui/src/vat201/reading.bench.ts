// The box-line reading of a return whose text holds one 10,000-character
// line of digits and spaces against the same return with a 1,000-character
// line, in one run: the ratio shows how the reading grows with a line's length.
// Run with `npx vitest bench --run apps/vat-desk/ui/src/vat201/reading.bench.ts`.
import { bench, describe } from 'vitest';
import { parseVat201Text } from './reading';

const header = 'VAT201 Declaration\nTax Period (CCYYMM) 202506\nVAT Reg No. 4123456789\n13 1 500.00 R Total output tax\n';

function digitsAndSpaces(length: number): string {
  let line = '';
  for (let i = 0; line.length < length; i += 1) line += i % 4 === 3 ? ' ' : String(i % 10);
  return line.slice(0, length);
}

const short = header + digitsAndSpaces(1_000);
const long = header + digitsAndSpaces(10_000);

describe('box-line reading of one long line of digits and spaces', () => {
  bench('1,000 characters', () => {
    parseVat201Text(short);
  });
  bench('10,000 characters', () => {
    parseVat201Text(long);
  });
});
