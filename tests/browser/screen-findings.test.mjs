// The shots walk's number check: each kind of figure in one form on a screen.

import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { numberFindings, numberForm, numberSign } from './screen-findings.mjs';

describe('the form of a figure as written', () => {
  it('tells grouping and sign apart', () => {
    const cases = [
      ['12000 L', 'ungrouped', null],
      ['12,000 L', 'comma', null],
      ['(1,650 L)', 'comma', 'brackets'],
      ['-30 L', null, 'minus'],
      ['R 2 450 000', 'space', null],
      ['R\u00a02\u00a0450\u00a0000', 'space', null],
      ['R 2,450,000.00', 'comma', null],
      ['R 250 000,00', 'decimal comma', null],
      ['R 50.00', null, null],
      ['-R 1,234.50', 'comma', 'minus'],
    ];
    assert.deepEqual(
      cases.map(([text]) => [text, numberForm(text), numberSign(text)]),
      cases,
    );
  });

  it('finds a kind written two ways, unless the screen is allowed both', () => {
    const litres = [
      { kind: 'litres', text: '12000 L' },
      { kind: 'litres', text: '12,000 L' },
      { kind: 'litres', text: '-30 L' },
      { kind: 'litres', text: '(1,650 L)' },
    ];
    assert.deepEqual(numberFindings(litres), [
      'litres in two grouping forms: ungrouped "12000 L", comma "12,000 L"',
      'litres in two sign forms: minus "-30 L", brackets "(1,650 L)"',
    ]);
    const money = [
      { kind: 'money', text: 'R 2 450 000' },
      { kind: 'money', text: 'R 2,450,000.00' },
      { kind: 'money', text: 'R 50.00' },
    ];
    assert.deepEqual(numberFindings(money), ['money in two grouping forms: space "R 2 450 000", comma "R 2,450,000.00"']);
    assert.deepEqual(numberFindings(money, ['money: comma+space']), []);
    assert.deepEqual(numberFindings([{ kind: 'money', text: 'R 1,000.00' }, { kind: 'litres', text: '1000 L' }]), []);
  });
});
