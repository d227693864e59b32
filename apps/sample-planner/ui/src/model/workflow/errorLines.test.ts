import { describe, expect, it } from 'vitest';
import { errorLines, unfinishedStep } from './errorLines';

describe('error lines', () => {
  const stack = 'TypeError: x is undefined\n    at draw (index.js:10:5)\n    at run (index.js:2:1)';
  const cases: { name: string; failure: unknown; lines: string[] }[] = [
    { name: 'a plain message', failure: new Error('The engagement was not saved. Retry before continuing.'), lines: ['The engagement was not saved. Retry before continuing.'] },
    { name: 'a text value', failure: '  First line \r\n\n Second line  ', lines: ['First line', 'Second line'] },
    { name: 'a folded error record', failure: new Error('Check the codes.\nAccount 4000 is missing.\n'), lines: ['Check the codes.', 'Account 4000 is missing.'] },
    { name: 'an object shown as [object Object]', failure: new Error('[object Object]'), lines: [unfinishedStep] },
    { name: 'an object thrown as it is', failure: { code: 'X' }, lines: [unfinishedStep] },
    { name: 'an object with its own message', failure: { message: 'Document storage is busy.' }, lines: ['Document storage is busy.'] },
    { name: 'only stack frames', failure: '    at draw (index.js:10:5)\n\tat run (index.js:2:1)', lines: [unfinishedStep] },
    { name: 'a message with its stack', failure: stack, lines: ['TypeError: x is undefined'] },
    { name: 'empty words', failure: new Error('undefined\nnull\nUnknown\n   '), lines: [unfinishedStep] },
    { name: 'serialised values', failure: '{"code":"AUDIT_X"}\n["a"]\nThe ledger changed.', lines: ['The ledger changed.'] },
    { name: 'a sentence that starts with "at"', failure: 'at least one assertion must be graded', lines: ['at least one assertion must be graded'] },
    { name: 'a word that only contains a dropped word', failure: 'Unknown account 4000', lines: ['Unknown account 4000'] },
    { name: 'nothing', failure: undefined, lines: [unfinishedStep] },
    { name: 'an empty message', failure: new Error(''), lines: [unfinishedStep] },
  ];
  it.each(cases)('$name', ({ failure, lines }) => {
    expect(errorLines(failure)).toEqual(lines);
  });
});
