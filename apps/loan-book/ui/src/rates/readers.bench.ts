// A pasted history of 200 lines at the 30,000-character cap read whole
// against only splitting the same text into its lines, in one run: the
// ratio shows what the reading costs over the split it starts with.
// Run with `npx vitest bench --run apps/loan-book/ui/src/rates/readers.bench.ts`.
import { bench, describe } from 'vitest';
import { addDays } from '@ledvik/ui-shared/loan-model';
import { pastedHistoryCharacterLimit, parsePastedRateHistory } from './readers';

const lineLength = pastedHistoryCharacterLimit / 200 - 1;
const lines = Array.from({ length: 200 }, (_, i) => {
  const date = addDays('2010-01-01', i * 17);
  const rate = `${7 + (i % 8)}.${String(i % 100).padStart(2, '0')}%`;
  return `${date}${' '.repeat(lineLength - date.length - rate.length - 2)}| ${rate}`;
});
const text = lines.join('\n') + '\n';
if (text.length !== pastedHistoryCharacterLimit) throw new Error(`the text is ${text.length} characters`);
if (parsePastedRateHistory(text).length !== 200) throw new Error('the history is not read whole');

describe('a pasted history of 200 lines at the 30,000-character cap', () => {
  bench('splitting into lines', () => {
    text.split('\n').map((l) => l.replace(/\r$/, '').trim());
  });
  bench('parsePastedRateHistory', () => {
    parsePastedRateHistory(text);
  });
});
