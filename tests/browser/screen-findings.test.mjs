// The shots walk's checks: each kind of figure in one form on a screen, and
// what a person meets on a page drawn in a real browser.

import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { launchChromium } from './harness.mjs';
import { numberFindings, numberForm, numberSign, screenFindings } from './screen-findings.mjs';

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

describe('the screen as the eye meets it', () => {
  // A program's window: a menu beside a main area that scrolls on its own.
  const windowWith = (main) => `<!doctype html><body style="margin:0;display:flex;height:100vh">
    <nav style="width:200px">Menu</nav><main style="flex:1;overflow:auto">${main}</main></body>`;

  it('finds a stored date left in a field, a main area that scrolls sideways and a negative in two forms, and passes their mended forms and a figure in an aside', async () => {
    const browser = await launchChromium();
    try {
      const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
      const cases = [
        ['a stored date in a field', '<label>Row 1 date <input value="2026-07-14"></label>', ['a stored date or time stamp: "2026-07-14"']],
        ['the date in the suite form', '<label>Row 1 date <input value="14/07/2026"></label>', []],
        ['a table wider than the main area', '<table style="width:1500px"><tr><td>Wide</td></tr></table>', ['the page scrolls 500 px sideways']],
        ['the table in its own scroll box', '<div style="overflow-x:auto"><table style="width:1500px"><tr><td>Wide</td></tr></table></div>', []],
        ['a shortage in brackets beside one with a minus', '<table><tr><td>(1,650 L)</td><td>-30 L</td></tr></table>', ['litres in two sign forms: brackets "(1,650 L)", minus "-30 L"']],
        ['litres named in an aside beside a shortage', '<p>Posted 1 row (60 L). Capture rows are read-only.</p><p>-30 L</p>', []],
        ['money in an aside beside a negative in brackets', '<p>Paid in full (R 1,200.00).</p><p>-R 50.00</p>', []],
      ];
      const found = [];
      for (const [what, main] of cases) {
        await page.setContent(windowWith(main));
        found.push([what, await screenFindings(page)]);
      }
      assert.deepEqual(found, cases.map(([what, , findings]) => [what, findings]));
    } finally {
      await browser.close();
    }
  });
});
