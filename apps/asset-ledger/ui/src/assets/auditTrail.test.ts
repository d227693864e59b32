import { describe, expect, it } from 'vitest';
import { auditLabel, auditValue, changeRecordCount, newestFirst, showsValues } from './auditTrail';

describe('the audit trail', () => {
  const labels: Array<[string, string]> = [
    ['created', 'Asset Created'],
    ['location', 'Location'],
    ['serial', 'Serial / Asset Tag'],
    ['wip_transfer_reversed', 'WIP Transfer Reversed'],
    ['takeOnAccTaxAllowances', 'Take-on Acc. Tax Allowances'],
    ['smart_rededer_decision', 'Smart Rededer Decision'],
    ['disposalReason', 'DisposalReason'],
  ];
  it.each(labels)('%s reads %j', (name, label) => expect(auditLabel(name)).toBe(label));

  const values: Array<[string, unknown, string]> = [
    ['location', null, '—'],
    ['location', '', '—'],
    ['location', 'Plant', 'Plant'],
    ['cost', 1234.5, 'R1 234.50'],
    ['takeOnCarryingAmount', -5, '-R5.00'],
    ['purchaseDate', '2024-04-03', '03/04/2024'],
    ['isLeased', true, 'Yes'],
    ['taxUnconfirmed', false, 'No'],
    ['usefulLife', 1, '1 yr'],
    ['taxPeriod', 5, '5 yrs'],
    ['name', ['a', 'b'], 'a, b'],
    ['wip_transfer', { Event: 'WIPTransfer', TransferDate: '2024-09-01', DestinationClass: 'Buildings' }, 'Event: WIPTransfer; Transfer date: 01/09/2024; Destination class: Buildings'],
  ];
  it.each(values)('%s %j reads %j', (field, value, text) => expect(auditValue(field, value)).toBe(text));

  it('shows values except for event entries, newest first, and counts the records', () => {
    const entry = (field: string) => ({ timestamp: 't', field, oldValue: null, newValue: null, reason: '' });
    expect(['created', 'tax_attestation', 'estimate_change', 'location'].map((f) => showsValues(entry(f)))).toEqual([false, false, false, true]);
    expect(newestFirst([entry('created'), entry('location')]).map((e) => e.field)).toEqual(['location', 'created']);
    expect([changeRecordCount(1), changeRecordCount(3)]).toEqual(['1 change record', '3 change records']);
  });
});
