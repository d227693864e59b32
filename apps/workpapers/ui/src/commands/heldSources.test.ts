import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';

import { columnValues, forProgram, fromProgram, MalformedColumn, paperFromProgram } from './heldSources';

const held = `held:${'c'.repeat(64)}`;

describe('the held sources on the command bridge', () => {
  it('reads the columns the program writes back into the same records, member order and all', () => {
    // Written by the program's own test from the same records (held_sources_test.cpp).
    const written = JSON.parse(readFileSync(new URL('../generated/heldColumns.json', import.meta.url), 'utf8'));
    const records = columnValues(written.column, written.count);
    expect(JSON.stringify(records)).toBe(JSON.stringify(written.records));
  });

  it.each([
    ['a column of no form', { other: [] }, 1],
    ['two forms', { same: 1, values: [1] }, 1],
    ['values of another count', { values: [1, 2] }, 1],
    ['a repeated object', { same: {} }, 1],
    ['a negative list length', { lists: { lengths: { values: [-1] }, items: { values: [] } } }, 1],
    ['an object of no member list', { rows: { keys: [['a']], shape: { same: 1 }, columns: { a: { same: 1 } } } }, 1],
    ['a member without its column', { rows: { keys: [['a']], shape: { same: 0 }, columns: {} } }, 1],
    ['too few items', { lists: { lengths: { same: 2 }, items: { values: [1] } } }, 1],
  ])('refuses %s', (_name, column, count) => {
    expect(() => columnValues(column, count)).toThrow(MalformedColumn);
  });

  it('reads every held source of a paper back, wherever it stands, and sends each back as its marker alone', () => {
    const records = [{ id: 'r1', row: 2 }, { id: 'r2', row: 3 }];
    const crossed = {
      bytes: held,
      name: 'a.csv',
      report: { status: 'reconciled', records: { count: 2, column: { rows: { keys: [['id', 'row']], shape: { same: 0 }, columns: { id: { values: ['r1', 'r2'] }, row: { values: [2, 3] } } } } } },
    };
    const shown = { ...crossed, report: { ...crossed.report, records } };
    const base64 = { bytes: 'aGk=', name: 'b.csv', report: { records: [] } };
    const paper = { source: crossed, history: [{ source: crossed, liabilities: { sourceBytes: 'aGk=' } }], comparison: { prior: base64, archives: [{ current: crossed, prior: null }] } };
    const read = fromProgram(paper);
    expect(read).toEqual({ source: shown, history: [{ source: shown, liabilities: { sourceBytes: 'aGk=' } }], comparison: { prior: base64, archives: [{ current: shown, prior: null }] } });
    expect(forProgram(read)).toEqual({
      source: { bytes: held },
      history: [{ source: { bytes: held }, liabilities: { sourceBytes: 'aGk=' } }],
      comparison: { prior: base64, archives: [{ current: { bytes: held }, prior: null }] },
    });
    // What was read is not changed.
    expect(paper.source.report.records).toEqual(crossed.report.records);
  });

  it('puts the one source sent under its marker wherever a paper refers to it, its records read back once', () => {
    const other = `held:${'d'.repeat(64)}`;
    const crossed = {
      bytes: held,
      name: 'a.csv',
      report: { status: 'reconciled', records: { count: 2, column: { rows: { keys: [['id', 'row']], shape: { same: 0 }, columns: { id: { values: ['r1', 'r2'] }, row: { values: [2, 3] } } } } } },
    };
    const paper = {
      source: { bytes: held },
      history: [{ source: { bytes: held }, comparison: { prior: { bytes: other }, archives: [{ current: { bytes: held }, prior: { bytes: other } }] } }],
      comparison: { prior: { bytes: other }, archives: [] },
    };
    const read = paperFromProgram(paper, { [held]: crossed }) as typeof paper;
    const shown = { ...crossed, report: { ...crossed.report, records: [{ id: 'r1', row: 2 }, { id: 'r2', row: 3 }] } };
    expect(read.source).toEqual(shown);
    expect(read.history[0]!.source).toBe(read.source);
    expect(read.history[0]!.comparison.archives[0]!.current).toBe(read.source);
    // A marker with no source sent stays as it came, for the paper's check to refuse.
    expect(read.comparison.prior).toEqual({ bytes: other });
    expect(forProgram(read)).toEqual(paper);
    expect(() => paperFromProgram(paper, { [held]: { ...crossed, report: { records: { count: 1, column: { other: [] } } } } })).toThrow(MalformedColumn);
  });
});
