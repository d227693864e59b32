// How each workpapers screen shows an amount. Cash and bank, borrowings and
// the file papers' shared pieces use the suite's money form ("R 5,000.00",
// "-R 5,000.00"); capital and reserves keeps its own bracketed form; a
// prepayment item shows every amount field in the form of its roll-forward.

import type { ReactElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';

import { item } from '../balance/rules/balanceFixture.test-support';
import { shownItemAmount, shownRollForward } from '../balance/rules/items';
import { Amount, money } from '../file_papers/borrowings/fields';
import { showAmount } from '../file_papers/capital_and_reserves/fields';
import { RandText, shown } from '../file_papers/cash_and_bank/CashSteps';
import { AccountPicker } from '../file_papers/shared/AccountPicker';
import { ThresholdControl } from '../file_papers/shared/ThresholdControl';
import { accountText } from '../paper/trialBalanceLines';

const noop = () => {};
const text = (html: string) => html.replace(/<[^>]+>/g, ' ').replace(/\s+/g, ' ').trim();
const inputValue = (element: ReactElement): string => /<input[^>]* value="([^"]*)"/.exec(renderToStaticMarkup(element))?.[1] ?? '(no input)';

describe('amounts on the workpapers screens', () => {
  it.each([
    // screen, stored text, what the screen shows
    ['cash figure', '1234.56', 'R 1,234.56'],
    ['cash figure', '-5000', '-R 5,000.00'],
    ['cash figure', '-5000.00', '-R 5,000.00'],
    ['cash figure', '0', 'R 0.00'],
    ['cash figure', '', 'not entered yet'],
    ['cash figure', 'about 5k', 'about 5k'],
    ['cash amount field', '1234.56', 'R 1,234.56'],
    ['cash amount field', '-5000', '-R 5,000.00'],
    ['cash amount field', '', ''],
    ['borrowings figure', '-5000', '-R 5,000.00'],
    ['borrowings figure', '1800000', 'R 1,800,000.00'],
    ['borrowings figure', '', 'not entered yet'],
    ['borrowings figure', 'about 5k', 'cannot be read'],
    ['borrowings amount field', '-5000', '-R 5,000.00'],
    ['capital figure', '-5000', 'R (5,000.00)'],
    ['capital figure', '5000', 'R 5,000.00'],
    ['prepayment amount field', '-5000.00', '-5,000'],
    ['prepayment amount field', '-5000', '-5,000'],
    ['prepayment amount field', '1234.5', '1,234.50'],
    ['prepayment amount field', 'about 5k', 'about 5k'],
  ])('%s: %j shows as %j', (screen, stored, expected) => {
    const displays: Record<string, (stored: string) => string> = {
      'cash figure': (s) => shown(s),
      'cash amount field': (s) => inputValue(<RandText label="Amount" value={s} onChange={noop} />),
      'borrowings figure': money,
      'borrowings amount field': (s) => inputValue(<Amount label="Principal" value={s} onChange={noop} />),
      'capital figure': showAmount,
      'prepayment amount field': shownItemAmount,
    };
    expect(displays[screen]!(stored)).toBe(expected);
  });

  it('a prepayment item shows its external balance in the same form as its book closing', () => {
    const prepaid = item('i1', '8100', '-5000', { externalBalance: '-5000.00' }, 'prepayments');
    expect(shownItemAmount(prepaid.externalBalance)).toBe(shownRollForward('prepayments', 'closing', prepaid.closing));
  });

  it('the shared picker and threshold sentence show the money form, or the paper’s own form when it gives one', () => {
    const lines = [{ code: '9100', name: 'Share capital', current: '-5000', prior: '1234.5' }];
    const plain = text(renderToStaticMarkup(<AccountPicker lines={lines} isTicked={() => true} onTick={noop} />));
    expect(plain).toContain('9100 Share capital -R 5,000.00 R 1,234.50');
    const capital = text(renderToStaticMarkup(<AccountPicker lines={lines} isTicked={() => true} onTick={noop} money={showAmount} />));
    expect(capital).toContain('9100 Share capital R (5,000.00) R 1,234.50');
    const thresholds = { percentMovement: 10, percentOfPerformance: 25 };
    expect(text(renderToStaticMarkup(<ThresholdControl thresholds={thresholds} performanceMateriality="-5000" onChange={noop} />))).toContain('(-R 5,000.00)');
    expect(text(renderToStaticMarkup(<ThresholdControl thresholds={thresholds} performanceMateriality="-5000" onChange={noop} money={showAmount} />))).toContain(
      '(R (5,000.00))',
    );
  });
});

describe('an account named on a page', () => {
  it.each([
    ['40000 · Sales', 'Sales', '40000 · Sales'],
    ['40000', 'Sales', '40000 Sales'],
    ['4000', '', '4000'],
    ['4000', '4000', '4000'],
    ['', 'Sales', 'Sales'],
    ['40000 · Sales', 'Sales returns', '40000 · Sales Sales returns'],
  ])('code %j and name %j read %j', (code, name, expected) => {
    expect(accountText(code, name)).toBe(expected);
  });
});
