import { describe, expect, it } from 'vitest';
import { codeOf, failureText, messageOf, problemOf, runtimeUnavailable, unexpectedFailure, unfinishedStep } from './problem';

const issues = [
  { code: 'A', message: 'First.', field: 'yearEnd' },
  { code: 'B', message: 'Second.', field: null },
  { code: 'C', message: 'Third.' },
];

describe('problemOf', () => {
  it('keeps a command error record and turns every other rejection into the unexpected failure', () => {
    const cases: Array<[string, unknown, unknown]> = [
      ['record', { code: 'SOURCE_CHANGED', message: 'Changed.' }, { code: 'SOURCE_CHANGED', message: 'Changed.' }],
      ['record with issues', { code: 'A', message: 'First.', issues }, { code: 'A', message: 'First.', issues }],
      [
        'issues that are not issues are left out',
        { code: 'A', message: 'm', issues: [null, 'text', { code: 'B' }, { code: 'C', message: 'kept', field: 7 }] },
        { code: 'A', message: 'm', issues: [{ code: 'C', message: 'kept' }] },
      ],
      ['issues that are not a list', { code: 'A', message: 'm', issues: 'x' }, { code: 'A', message: 'm' }],
      ['extra members dropped', { code: 'A', message: 'm', detail: 'secret' }, { code: 'A', message: 'm' }],
      ['plain shell text', 'invalid args `offset` for command `review_source_rows`: expected integer', unexpectedFailure],
      ['empty text', '', unexpectedFailure],
      ['code without message', { code: 'X' }, unexpectedFailure],
      ['non-text code', { code: 7, message: 'm' }, unexpectedFailure],
      ['array', ['A', 'm'], unexpectedFailure],
      ['null', null, unexpectedFailure],
      ['undefined', undefined, unexpectedFailure],
      ['an Error', new Error('boom'), unexpectedFailure],
    ];
    for (const [label, rejection, expected] of cases) expect(problemOf(rejection), label).toStrictEqual(expected);
  });

  it('gives a fresh copy of the failure records, never the records themselves', () => {
    const problem = problemOf('text');
    problem.message = 'changed';
    expect(unexpectedFailure.message).toBe('Something went wrong that this app did not expect. Your saved work is untouched.');
  });
});

describe('reading a failure on a screen', () => {
  it('gives the message or the fallback, and the code when there is one', () => {
    const cases: Array<[unknown, string, string | undefined]> = [
      [{ code: 'A', message: 'Shown.' }, 'Shown.', 'A'],
      [{ code: 'A', message: '' }, 'Fallback.', 'A'],
      [runtimeUnavailable, runtimeUnavailable.message, 'RUNTIME_UNAVAILABLE'],
      ['text', 'Fallback.', undefined],
      [null, 'Fallback.', undefined],
    ];
    for (const [error, message, code] of cases) {
      expect(messageOf(error, 'Fallback.')).toBe(message);
      expect(codeOf(error)).toBe(code);
    }
  });
});

describe('the text of a failure', () => {
  it.each([
    ['a plain text', 'The file is locked.', 'The file is locked.'],
    ['an error by its message', new Error('Could not save the paper.'), 'Could not save the paper.'],
    ['a record by its message', { code: 'X', message: 'The sample is empty.' }, 'The sample is empty.'],
    ['a record without a message', { code: 'X' }, unfinishedStep],
    ['a record with an empty message', { code: 'X', message: '  ' }, unfinishedStep],
    ['an error with an empty message', new Error(''), unfinishedStep],
    ['a message that is not text', { message: { detail: 'x' } }, unfinishedStep],
    ['an empty text', '', unfinishedStep],
    ['nothing', undefined, unfinishedStep],
    ['null', null, unfinishedStep],
    ['a number by its digits', 7, '7'],
  ] as const)('reads %s', (_, failure, text) => {
    expect(failureText(failure)).toBe(text);
    expect(failureText(failure)).not.toContain('[object Object]');
  });

  it('words a failure with nothing readable in the caller\'s own sentence when it gives one', () => {
    expect(failureText({ code: 'X' }, 'The save failed.')).toBe('The save failed.');
    expect(failureText(new Error(''), 'The save failed.')).toBe('The save failed.');
    expect(failureText(new Error('Disk full.'), 'The save failed.')).toBe('Disk full.');
  });
});
