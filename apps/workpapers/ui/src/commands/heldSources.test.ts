import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';

import { columnValues, forProgram, fromProgram, MalformedColumn } from './heldSources';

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
});
