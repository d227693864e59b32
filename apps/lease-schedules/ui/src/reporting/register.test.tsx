import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import type { LeaseCommands } from '../leaseCall';
import { RegisterScreen, type RegisterLease } from './RegisterScreen';

const commands: LeaseCommands = { available: false, call: (() => Promise.reject(new Error('no'))) as LeaseCommands['call'] };

const leases = (count: number): RegisterLease[] =>
  Array.from({ length: count }, (_, i) => ({
    id: `lease-${i + 1}`,
    input: { contract: { leaseNumber: `L-${i + 1}`, provider: 'Lessor', startDate: '2026-01-01', contractEndDate: '2030-12-31' } },
  }));

const screen = (count: number) =>
  renderToStaticMarkup(
    <RegisterScreen
      commands={commands}
      companies={[]}
      activeCompany={null}
      isDesktop={false}
      leases={leases(count)}
      today={() => new Date(2026, 2, 15)}
      onSelectCompany={async () => undefined}
      onDeleteEntity={async () => undefined}
      onDeleteLease={async () => undefined}
      onOpenLease={() => undefined}
      onAddLease={() => undefined}
    />,
  );

describe('register list', () => {
  it('is one table of every lease up to 200 leases', () => {
    const html = screen(200);
    expect(html).toContain('<table class="lease-table lease-register__table"');
    expect(html.match(/>Open</g)?.length).toBe(200);
  });

  it('draws only the rows in view of a longer register, in a grid with the same columns', () => {
    const html = screen(2000);
    expect(html).not.toContain('<table class="lease-table lease-register__table"');
    expect(html).toContain('role="table" aria-label="Lease register" aria-rowcount="2001"');
    expect(html).toContain('<span role="columnheader">Lessor / provider</span>');
    const drawn = html.match(/>Open</g)?.length ?? 0;
    expect(drawn).toBeGreaterThan(0);
    expect(drawn).toBeLessThan(60);
    expect(html).toContain('>L-1<');
    expect(html).not.toContain('>L-2000<');
  });

  it('shows the start and end dates as the date fields take them', () => {
    for (const count of [2, 2000]) {
      const html = screen(count);
      expect(html).toContain('>01/01/2026<');
      expect(html).toContain('>31/12/2030<');
      expect(html).not.toContain('2026-01-01');
    }
  });
});
