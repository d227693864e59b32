import { describe, expect, it } from 'vitest';
import {
  fileCountText,
  folderProblem,
  friendlyError,
  isNotMonthEnd,
  longDate,
  materialityProblem,
  sizeText,
  tileUnavailableReason,
  toolTiles,
  unfinishedMessage,
} from './homeRules';
import { SetupCommandTableNames } from '../generated/commandTable';

describe('the folder rule', () => {
  const drive = (p: string) =>
    `The folder is ${p}, which is a drive and cannot store a client. Choose a folder you can write.`;
  it.each([
    ['', 'No folder has been chosen, so a client cannot be added.'],
    ['   ', 'No folder has been chosen, so a client cannot be added.'],
    ['/', drive('/')],
    [' // ', drive('//')],
    ['C:\\', drive('C:\\')],
    ['D:', drive('D:')],
    ['/home/ann/Documents/Ledvik', null],
    ['C:\\Audit', null],
  ])('%j', (path, problem) => {
    expect(folderProblem(path)).toBe(problem);
  });
});

describe('the error-text rule', () => {
  it.each([
    ['This engagement is being saved in another window.', 'This engagement is being saved in another window.'],
    [new Error('  Cannot record the current client: denied  '), 'Cannot record the current client: denied'],
    [new TypeError('The desktop bridge is not available.'), 'The desktop bridge is not available.'],
    ['', unfinishedMessage],
    ['undefined', unfinishedMessage],
    ['null', unfinishedMessage],
    ['Unknown', unfinishedMessage],
    ['[object Object]', unfinishedMessage],
    ['{"code":"X"}', unfinishedMessage],
    ['[1,2]', unfinishedMessage],
    ['    at Object.run (main.js:1:2)', unfinishedMessage],
    [{ message: 'an object, not an error' }, unfinishedMessage],
    [42, unfinishedMessage],
    ['attach the file', 'attach the file'],
  ])('%j', (error, shown) => {
    expect(friendlyError(error)).toBe(shown);
  });
});

describe('the form checks', () => {
  it.each([
    ['', '1', '0', 'Overall materiality must be a valid amount greater than zero.'],
    ['0.00', '1', '0', 'Overall materiality must be a valid amount greater than zero.'],
    ['100', 'R 0', '0', 'Performance materiality must be a valid amount greater than zero.'],
    ['100', '12,34', '0', 'Performance materiality must be a valid amount greater than zero.'],
    ['100', '80', '-1', 'Clearly trivial materiality must be a valid non-negative amount.'],
    ['100', '100.01', '1', 'Performance materiality cannot exceed overall materiality.'],
    ['R 5,800,000', '4 640 000', '4640000.01', 'The clearly-trivial threshold cannot exceed performance materiality.'],
    ['100', '100.00', '0', null],
    ['R 5,800,000', 'R 4,640,000', 'R 174,000', null],
  ])('%j %j %j', (overall, performance, trivial, problem) => {
    expect(materialityProblem(overall, performance, trivial)).toBe(problem);
  });

  it('knows a month end and says a date in words', () => {
    expect(isNotMonthEnd('2025-06-15')).toBe(true);
    expect(isNotMonthEnd('2025-06-30')).toBe(false);
    expect(isNotMonthEnd('2024-02-29')).toBe(false);
    expect(isNotMonthEnd('2025-02-28')).toBe(false);
    expect(isNotMonthEnd('2024-02-28')).toBe(true);
    expect(longDate('2025-06-15')).toBe('15 June 2025');
  });
});

describe('the folder problem and sizes of the deletion preview', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [12 * 1024 * 1024, '12 MB'],
    [10 * 1024 - 1, '10.0 KB'],
    [5 * 1024 ** 5, '5120 TB'],
    [-1, ''],
    [Number.NaN, ''],
  ])('%d bytes', (bytes, shown) => {
    expect(sizeText(bytes)).toBe(shown);
  });

  it('counts files', () => {
    expect(fileCountText(1)).toBe('1 file');
    expect(fileCountText(2)).toBe('2 files');
  });
});

describe('the tool tiles', () => {
  it('name every launch command once', () => {
    const launches = SetupCommandTableNames.filter((n) => n.startsWith('launch_'));
    expect(new Set(toolTiles.map((t) => t.command))).toEqual(new Set(launches));
    expect(toolTiles).toHaveLength(25);
  });

  it('give the reason a tool cannot be opened', () => {
    const list = [
      { command: 'launch_ppe_wp', available: true, reason: null },
      { command: 'launch_workpapers', available: false, reason: "Could not find the Workpapers at '/x'." },
      { command: 'launch_gl_analyser', available: false, reason: '  ' },
    ];
    expect(tileUnavailableReason(list, 'launch_ppe_wp')).toBeNull();
    expect(tileUnavailableReason(list, 'launch_workpapers')).toBe("Could not find the Workpapers at '/x'.");
    expect(tileUnavailableReason(list, 'launch_gl_analyser')).toBe(
      'This tool is not installed beside the engagement setup. Install the audit tools, then open it from here.',
    );
    expect(tileUnavailableReason(list, 'launch_ledger_tidy')).toBe(
      'Checking whether this tool is installed. The button stays off until that check finishes.',
    );
  });
});
