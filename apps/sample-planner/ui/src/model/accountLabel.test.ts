import { describe, expect, it } from 'vitest';
import { accountLabel } from './accountLabel';

describe('an account as the planner names it', () => {
  it.each([
    ['40000', 'Sales', '40000 · Sales'],
    ['40000', '', '40000'],
    ['40000', null, '40000'],
    ['40000', '  Sales ', '40000 · Sales'],
    // A trial balance whose name column already carries the code.
    ['40000', '40000 · Sales', '40000 · Sales'],
    // A name that repeats its own words, or the code alone.
    ['40000', 'Sales · Sales', '40000 · Sales'],
    ['40000', '40000', '40000'],
    // A code column that already carries the name.
    ['40000 · Sales', 'Sales', '40000 · Sales'],
    ['40000 · Sales', '40000 · Sales', '40000 · Sales'],
    ['40000 · Sales', null, '40000 · Sales'],
    ['40000 · Sales', 'Sales returns', '40000 · Sales · Sales returns'],
    // Parts that only look alike are all shown.
    ['4000', '40000 · Sales', '4000 · 40000 · Sales'],
    ['40000', 'Sales · Sales returns', '40000 · Sales · Sales returns'],
    ['40000', '40000 Sales', '40000 · 40000 Sales'],
  ])('%s with %j reads %s', (code, name, label) => {
    expect(accountLabel(code, name)).toBe(label);
  });
});
