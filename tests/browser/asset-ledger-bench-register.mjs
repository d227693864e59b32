// The large register the asset ledger's window benchmarks open: `count`
// assets over five classes, a tenth disposed in the year, one in 25 leased,
// written as the client "Big Ltd" in a fresh isolated home with the licence
// accepted. Returns the isolation, ready for startProgram.

import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { isolatedEnvironment } from './harness.mjs';

export function benchRegisterHome(count) {
  const iso = isolatedEnvironment();
  const folder = join(iso.env.LOCALAPPDATA, 'com.ledvik.assetledger');
  mkdirSync(join(folder, 'clients'), { recursive: true });
  writeFileSync(
    join(folder, 'app_config.json'),
    JSON.stringify({ defaultCurrency: 'ZAR', eulaAccepted: true, eulaVersionAccepted: '2027.1', storageDirectory: null, theme: 'light', totalRegistersCreated: 1 }),
  );
  const classes = ['Computer', 'Machinery', 'Motor vehicles', 'Furniture & fittings', 'Office equipment'];
  const pad = (n) => String(n).padStart(2, '0');
  const inProgress = new Date().getMonth() + 1 <= 2 ? new Date().getFullYear() : new Date().getFullYear() + 1;
  const assets = Array.from({ length: count }, (_, i) => ({
    code: `A${String(i + 1).padStart(6, '0')}`,
    name: `Asset ${i + 1}`,
    assetClass: classes[i % classes.length],
    cost: 10000 + (i % 977) * 13.37,
    residualValue: 0,
    usefulLife: 5 + (i % 10),
    purchaseDate: `${inProgress - 1 - (i % 6)}-${pad((i % 12) + 1)}-15`,
    taxTreatment: 'Section 11(e) wear-and-tear',
    taxPeriod: 3 + (i % 5),
    ...(i % 10 === 0 ? { disposed: true, disposalDate: `${inProgress - 1}-11-15`, proceeds: 1000, status: 'Disposed' } : {}),
    ...(i % 25 === 3 ? { isLeased: true } : {}),
    origin: 'manual',
    isImported: false,
    changeHistory: [],
  }));
  writeFileSync(
    join(folder, 'clients', 'big.json'),
    JSON.stringify({ schemaVersion: 1, fyEndMonth: 2, taxRate: 27, registerSettings: { companyName: 'Big Ltd', financialYearEnd: 2, depreciationConvention: 'Monthly' }, assets }),
  );
  return iso;
}
