import { describe, expect, it } from 'vitest';
import { newClaimDocument } from '../../document/claimDocument';
import { saveWizardTank } from '../onboarding/wizard';
import { editTank } from './tanks';

const now = new Date('2026-07-10T08:00:00.000Z');

function withTank() {
  const made = saveWizardTank(newClaimDocument(now), { name: 'Bulk', location: 'Yard', capacityLitres: 5000, currentDipLitres: 1200 }, now);
  if (!made.ok) throw new Error(made.errors.join());
  return made.doc;
}

describe('editing a tank', () => {
  it.each([
    { name: 'a blank name and no capacity', edit: { name: ' ', location: '', capacityLitres: 0 }, errors: ['Tank name is required.', 'Capacity is required. Enter the tank size in litres (for example 5000).'] },
    { name: 'a capacity in millilitres', edit: { name: 'Bulk', location: '', capacityLitres: 20_000_000 }, errors: ['Capacity is unreasonably large. Enter litres, not millilitres.'] },
    { name: 'a capacity below the opening dip', edit: { name: 'Bulk', location: '', capacityLitres: 1199.999 }, errors: ['Capacity cannot be below the recorded opening dip.'] },
  ])('refuses $name', ({ edit, errors }) => {
    const doc = withTank();
    expect(editTank(doc, String(doc.tanks[0]!.id), edit, now)).toEqual({ ok: false, errors });
  });

  it('changes name, location and capacity only, and the account label follows the name', () => {
    const doc = withTank();
    const tank = doc.tanks[0]!;
    const edited = editTank(doc, String(tank.id), { name: ' North tank ', location: ' Hill ', capacityLitres: 1200 }, now);
    if (!edited.ok) throw new Error(edited.errors.join());
    expect(edited.doc.tanks[0]).toMatchObject({ code: 'TA1', name: 'North tank', location: 'Hill', capacityLitres: 1200, accountId: tank.accountId });
    expect(edited.doc.accounts.find((a) => a.id === tank.accountId)?.label).toBe('North tank');
    expect(edited.doc.movements).toEqual(doc.movements);
  });
});
