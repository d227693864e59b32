import { describe, expect, it } from 'vitest';
import { allocate_placeholder, type PlaceholderVault } from './placeholders';

describe('allocate_placeholder', () => {
  it('starts at 1 for a type without a counter', () => {
    const vault: PlaceholderVault = { counters: {}, entries: [] };
    expect(allocate_placeholder(vault, 'Client')).toBe('Client-0001');
    expect(allocate_placeholder(vault, 'Client')).toBe('Client-0002');
    expect(allocate_placeholder(vault, 'Supplier')).toBe('Supplier-0001');
    expect(vault.counters).toEqual({ Client: 2, Supplier: 1 });
  });

  it('skips a number an edited entry already uses', () => {
    const vault: PlaceholderVault = { counters: { Client: 3 }, entries: [{ placeholder: 'Client-0004' }] };
    expect(allocate_placeholder(vault, 'Client')).toBe('Client-0005');
    expect(vault.counters.Client).toBe(5);
  });

  it('writes five or more digits in full', () => {
    const vault: PlaceholderVault = { counters: { Phone: 9999 }, entries: [] };
    expect(allocate_placeholder(vault, 'Phone')).toBe('Phone-10000');
    expect(allocate_placeholder(vault, 'Phone')).toBe('Phone-10001');
  });

  it('never goes back below the counter', () => {
    const vault: PlaceholderVault = { counters: { Email: 7 }, entries: [] };
    expect(allocate_placeholder(vault, 'Email')).toBe('Email-0008');
  });
});
