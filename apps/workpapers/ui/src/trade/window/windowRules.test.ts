import { describe, expect, it } from 'vitest';

import { newTradePaper } from '../rules/document';
import { noImportOptions, partyMarks, readerOptions, reconfirmRefusal } from '../stages/AgeingStage';
import { statusLine } from './TradeWindow';
import { failureText, previewText, unfinishedText } from '../../windowApi';

describe('the trade window’s failure words', () => {
  it.each([
    [{ code: 'RUNTIME_UNAVAILABLE', message: 'This page is running in a browser' }, previewText],
    [new TypeError("Cannot read properties of undefined (reading 'invoke')"), previewText],
    [new TypeError('Cannot read properties of undefined (READING "INVOKE")'), previewText],
    [{ code: 'PAPER_COMMAND_FAILED', message: 'Enter the client name.' }, 'Enter the client name.'],
    [new Error(''), unfinishedText],
    [undefined, unfinishedText],
  ])('shows %o as %j', (failure, text) => {
    expect(failureText(failure)).toBe(text);
  });
});

describe('the status line', () => {
  const paper = newTradePaper('debtors', 'Acme', '2025-02-28');
  it.each([
    [true, true, 'Saved and read back.', 'Working… · 0 balances · 0 marked completed'],
    [false, true, 'Reopened saved paper.', 'Unsaved changes. Reopened saved paper · 0 balances · 0 marked completed'],
    [false, true, '', 'Unsaved changes · 0 balances · 0 marked completed'],
    [false, false, 'Saved and read back.', 'Saved and read back · 0 balances · 0 marked completed'],
    [false, false, '', 'Saved paper · 0 balances · 0 marked completed'],
  ])('busy %s, unsaved %s, message %j', (busy, unsaved, message, line) => {
    expect(statusLine(paper, busy, unsaved, message)).toBe(line);
  });
});

describe('the ageing import options', () => {
  it('refuses an override without the reconfirmation tick, before any file is chosen', () => {
    for (const o of [{ scale: '1000' }, { asOf: '2025-02-28' }, { dateOrder: 'DMY' }]) {
      expect(readerOptions({ ...noImportOptions, ...o }, 90)).toEqual({ ok: false, message: reconfirmRefusal });
    }
  });

  it('sends the non-empty confirmations, the scale as a number', () => {
    const read = readerOptions({ ...noImportOptions, scale: '1000', currency: 'ZAR', side: 'receivables', reconfirmed: true }, 120);
    expect(read).toEqual({ ok: true, value: { sheet: '', thresholdDays: 120, dateOrder: 'strict', reviewed: { currency: 'ZAR', side: 'receivables', scale: 1000 } } });
  });
});

describe('the marks of a party', () => {
  const party = (flags: string[]) => ({ id: 'x', code: 'C1', name: 'A', total: '1', rows: [], flags }) as unknown as Parameters<typeof partyMarks>[0];
  it.each([
    [[], ['Remaining']],
    [['Zero balance'], ['Zero']],
    [['Zero balance', 'Age uncertainty'], ['Needs review']],
    [['Material', 'Opposite sign'], ['Material', 'Negative']],
    [['Related-party review'], ['Related']],
  ])('%j shows %j', (flags, marks) => {
    expect(partyMarks(party(flags))).toEqual(marks);
  });
});
