import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { LeaseModificationDialog } from './LeaseModificationDialog';
import { LeaseInputForm } from './LeaseInputForm';
import { defaultLeaseInput } from '../model/form';

const noop = () => undefined;

describe('the modification dialog', () => {
  const dialog = (open: boolean) =>
    renderToStaticMarkup(
      <LeaseModificationDialog
        open={open}
        originalPayment={1500}
        originalRate={10.5}
        leaseStartDate="2024-03-01"
        contractEndDate="2029-02-28"
        rateBasisLabel="Implicit rate stated in the contract"
        onCancel={noop}
        onConfirm={noop}
        onDeriveRate={() => Promise.reject(new Error('unused'))}
      />,
    );

  it('opens on a floating rate change at the start date and the Day 1 payment', () => {
    const html = dialog(true);
    expect(html).toContain('Add lease modification');
    expect(html).toMatch(/<option value="floatingRateChange" selected="">Floating rate change<\/option>/);
    expect(html).toContain('value="01/03/2024"');
    expect(html).toContain('value="R 1,500.00"');
    expect(html).toContain('Day 1 rate: 10.50% p.a.');
    expect(html).toContain('Derive from payment');
    expect(html).toContain('Level payment only — stepped remaining payments are available on structural modifications / term extensions.');
  });

  it('renders nothing while closed', () => {
    expect(dialog(false)).toBe('');
  });
});

describe('the lease form over a new lease', () => {
  it('follows prime, hides the discount rate and asks for entity prime', () => {
    const html = renderToStaticMarkup(
      <LeaseInputForm
        input={defaultLeaseInput()}
        framework="fullIfrs"
        followEntityPrime
        onChange={noop}
        onPeriodEntryModeChange={noop}
        onTermMonthsValueChange={noop}
        onFollowEntityPrimeChange={noop}
        onRequestSetEntityPrime={noop}
      />,
    );
    expect(html).not.toContain('Discount rate (% p.a.)');
    expect(html).toContain('Set entity prime first. Enter the rate and effective date, then this lease can follow it.');
    expect(html).toContain('Set entity prime to fill the applied rate.');
    expect(html).toContain('Required when ownership transfers to the lessee.');
    expect(html).toContain('Show more');
    expect(html).not.toContain('B · Accounting parameters');
  });
});
