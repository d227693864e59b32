import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';

import { line, paperLedger, readyPaper, source } from '../rules/balanceFixture.test-support';
import type { BalanceItem, BalancePaper } from '../rules/document';
import { ServiceAllocationSection } from './ServiceAllocationSection';

const text = (html: string) => html.replace(/<[^>]+>/g, ' ').replace(/\s+/g, ' ').trim();

function prepaid(): { paper: BalancePaper; item: BalanceItem } {
  const base = readyPaper('prepayments');
  const item: BalanceItem = {
    ...base.items[0]!,
    counterparty: 'Sure Insure',
    opening: '0',
    advances: '12000',
    repayments: '-7989.04',
    otherMovement: '0',
    closing: '4010.96',
    serviceStart: '2024-07-01',
    serviceEnd: '2025-06-30',
    servicePattern: 'Evenly over the policy year',
    prepayment: { method: 'daily', cost: '12000', evidence: 'Policy schedule', allocations: [] },
  };
  const rows = [
    ['Date', 'Account', 'Description', 'Reference', 'Debit', 'Credit'],
    ['2024-06-30', '6100', 'Rent', 'J0', '900.00', ''],
    ['2024-07-01', '8100', 'Insurance premium paid', 'INV1', '12000.00', ''],
    ['2025-02-28', '8100', 'Insurance released', 'J5', '', '7989.04'],
  ];
  const paper: BalancePaper = { ...base, source: source([line('8100', '4010.96', '0')]), items: [item], ledger: paperLedger(rows) };
  return { paper, item };
}

describe('the service allocation section', () => {
  it('links the journey lines whose ledger bucket has lines to the general ledger lines, closed at first', () => {
    const { paper, item } = prepaid();
    const focus: (string | null)[] = [];
    const html = renderToStaticMarkup(
      <ServiceAllocationSection paper={paper} item={item} onEdit={() => {}} ledgerLines={(f) => (focus.push(f), <p>the ledger lines</p>)} />,
    );
    const linked = [...html.matchAll(/<tr class="bp-tint-[a-z]+"><td><strong>(.*?)<\/strong>(.*?)<\/tr>/g)].filter((m) => m[2]!.includes('General ledger lines')).map((m) => m[1]);
    expect(linked).toEqual(['Additions', 'Amounts that reduce the prepayment']);
    expect(text(html)).toContain('the ledger lines');
    expect(focus).toEqual([null]);
  });

  it('offers no link without the ledger lines mounted, and says what the journey still needs', () => {
    const { paper, item } = prepaid();
    expect(text(renderToStaticMarkup(<ServiceAllocationSection paper={paper} item={item} onEdit={() => {}} />))).not.toContain('General ledger lines');
    const unchosen = { ...item, prepayment: { ...item.prepayment!, method: '' as const } };
    expect(text(renderToStaticMarkup(<ServiceAllocationSection paper={paper} item={unchosen} onEdit={() => {}} />))).toContain(
      'Choose how the service is used. Equal days across the period, or the dates the service is delivered. Nothing is assumed.',
    );
  });
});
