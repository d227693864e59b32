// Registers for the audit pack's tests and benchmark: a small consistent
// register of financial year 2026 (February year end) with a purchase in the
// year, a disposal, land, leased plant, work in progress, an estimate change,
// a reversed acquisition and both logs; and a large register of any size.

import { defaultRegisterDocument, type Asset, type RegisterDocument } from '../model';

export const fixtureYear = 2026;

const wearAndTear = 'Section 11(e) wear-and-tear';

export const fixtureAssets: Asset[] = [
  {
    code: 'COMP0001', name: 'Laptops', assetClass: 'Computer', purchaseDate: '2023-03-15', cost: 24000, usefulLife: 3,
    serial: 'SN-77', location: 'Head office', supplier: 'Tech (Pty) Ltd', taxTreatment: wearAndTear, origin: 'manual',
    changeHistory: [
      { timestamp: '2025-04-01 09:00:00', field: 'location', oldValue: 'Store', newValue: 'Head office', reason: 'Moved' },
      { timestamp: '2025-05-01 09:00:00', field: 'assetClass', oldValue: 'Office equipment', newValue: 'Computer', reason: 'Wrong class', classification: { mode: 'correction' } },
    ],
  },
  {
    code: 'VEHI0001', name: 'Delivery truck', assetClass: 'Motor vehicles', purchaseDate: '2025-06-10', cost: 450000, residualValue: 50000,
    usefulLife: 5, numberPlate: 'CA 123-456', vin: 'VIN1', engineNumber: 'EN1', isLeased: true, leaseContractNumber: 'LC-9',
    taxTreatment: wearAndTear, isImported: true,
  },
  {
    code: 'MACH0001', name: 'Lathe', assetClass: 'Machinery', purchaseDate: '2021-04-01', cost: 120000, usefulLife: 10,
    taxTreatment: wearAndTear, disposed: true, disposalDate: '2025-09-30', proceeds: 70000, disposalType: 'sold', origin: 'resolved',
  },
  { code: 'LAND0001', name: 'Erf 12', assetClass: 'Land', purchaseDate: '2019-01-01', cost: 800000, origin: 'manual' },
  {
    code: 'OFFI0001', name: 'Copier', assetClass: 'Office equipment', purchaseDate: '2022-03-01', cost: 18000, usefulLife: 6,
    taxTreatment: wearAndTear, estimateChangeDate: '2025-03-01', estimateChangeCarryingAmount: 12000, estimateChangeResidualValue: 0,
    estimateChangeUsefulLifeRemaining: 3, estimateChangeMethod: 'StraightLine',
  },
  {
    code: 'CWIP0001', name: 'New warehouse', assetClass: 'WIP / Capital Work in Progress', status: 'WIP', wipNotInUse: true,
    purchaseDate: '2025-11-01', cost: 30000,
  },
];

export function consistentRegister(): RegisterDocument {
  const register = defaultRegisterDocument('Acme Trading (Pty) Ltd');
  return {
    ...register,
    fyEndMonth: 2,
    taxRate: 27,
    registerSettings: { ...register.registerSettings, financialYearEnd: 2, responsiblePerson: 'Ann Bee', takeOnTaxDeferralElectedOn: null },
    assets: structuredClone(fixtureAssets),
    registerAuditLog: [
      { timestamp: '2025-03-02 08:00:00', field: 'taxRate', oldValue: 28, newValue: 27, reason: 'Rate change', category: 'tax' },
      { timestamp: '2025-03-03 08:00:00', field: 'registerSettings', oldValue: null, newValue: { a: 1 }, reason: 'Set up', category: 'administrative' },
    ],
    reversedAssets: [
      {
        asset: { code: 'FURN0009', name: 'Desk', assetClass: 'Furniture & fittings', purchaseDate: '2024-05-01', cost: 3500 },
        reversedOn: '2025-07-01 10:00:00',
        declaredBy: 'Ann Bee',
        reason: 'Duplicate capture',
        declaration: ['First line.', 'Second line.'],
      },
    ],
  };
}

const classes = ['Computer', 'Machinery', 'Motor vehicles', 'Furniture & fittings', 'Office equipment', 'Buildings'] as const;

/** A register of `count` assets over six classes, a tenth disposed in the year and a twentieth leased. */
export function largeRegister(count: number): RegisterDocument {
  const register = consistentRegister();
  const assets: Asset[] = [];
  for (let i = 0; i < count; i += 1) {
    const assetClass = classes[i % classes.length]!;
    const year = 2015 + (i % 11);
    const month = String((i % 12) + 1).padStart(2, '0');
    const asset: Asset = {
      code: `A${String(i).padStart(6, '0')}`,
      name: `Asset ${i}`,
      assetClass,
      purchaseDate: `${year}-${month}-15`,
      cost: 1000 + ((i * 37) % 50000) + 0.25,
      usefulLife: assetClass === 'Buildings' ? 25 : 3 + (i % 5),
      taxTreatment: assetClass === 'Buildings' ? 'Section 13quin commercial buildings (5% p.a.)' : wearAndTear,
      serial: `S${i}`,
    };
    if (i % 10 === 3) Object.assign(asset, { disposed: true, disposalDate: '2025-10-31', proceeds: 500, disposalType: 'sold' });
    if (i % 20 === 7) Object.assign(asset, { isLeased: true, leaseContractNumber: `L${i}` });
    assets.push(asset);
  }
  return { ...register, assets };
}
