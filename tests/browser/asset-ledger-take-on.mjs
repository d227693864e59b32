// A register taken on from an older system, as the asset ledger's screen
// tests and the screen shots open it: five imported assets whose tax
// positions are still to be confirmed (one sold this year) and one laptop
// added by hand, in a register with a February year end.

import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const identifier = 'com.ledvik.assetledger';
const pad = (n) => String(n).padStart(2, '0');

/** The dates the register is built on: the financial year in progress (February year end), today, its disposal day and take-on date. */
export function takeOnDates(now = new Date()) {
  const year = now.getMonth() + 1 <= 2 ? now.getFullYear() : now.getFullYear() + 1;
  const today = `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
  const yearStart = `${year - 1}-03-01`;
  // A disposal date in the working year, on or before today.
  const disposalDay = today < `${year - 1}-06-30` ? yearStart : `${year - 1}-06-30`;
  const takeOnDate = `${year - 2}-02-28`;
  return { year, today, yearStart, disposalDay, takeOnDate };
}

/**
 * Creates "Karoo Hardware (Pty) Ltd" on the register list (the terms already
 * accepted), writes its take-on assets and opens it on the Dashboard; gives
 * the register's path with the dates it was built on.
 */
export async function openTakeOnRegister(app) {
  const { page } = app;
  const dates = takeOnDates();
  const { year, disposalDay, takeOnDate } = dates;
  const takeOn = (fields) => ({
    origin: 'imported',
    isImported: true,
    takeOnDate,
    takeOnSource: 'imported_opening_balance',
    taxUnconfirmed: true,
    changeHistory: [{ timestamp: `${takeOnDate} 08:00:00`, field: 'created', oldValue: null, newValue: 'created', reason: 'Imported from the take-on register' }],
    ...fields,
  });
  const created = await app.invoke('create_register', { companyName: 'Karoo Hardware (Pty) Ltd' });
  if (!created.ok) throw new Error(`the register was not created: ${JSON.stringify(created)}`);
  const path = join(app.isolation.env.LOCALAPPDATA, identifier, 'clients', 'karoo_hardware_pty_ltd.json');
  const register = JSON.parse(readFileSync(path, 'utf8'));
  register.registerSettings.financialYearEnd = 2;
  register.fyEndMonth = 2;
  register.taxRate = 27;
  register.assets = [
    takeOn({ code: 'MOTO0001', name: 'Toyota Hilux 2.8 GD-6 double cab', assetClass: 'Motor vehicles', cost: 412000, usefulLife: 5, purchaseDate: `${year - 4}-03-01`, takeOnAccDepreciation: 164800, location: 'Beaufort West depot', serial: 'AHTKB3CD702345678' }),
    // Sold this year, before the register's tax positions were looked at.
    takeOn({
      code: 'MOTO0002', name: 'Isuzu D-Max single cab', assetClass: 'Motor vehicles', cost: 298000, usefulLife: 5, purchaseDate: `${year - 3}-03-01`, takeOnAccDepreciation: 59600,
      location: 'Beaufort West depot', disposed: true, disposalDate: disposalDay, disposalType: 'sold', proceeds: 150000, profitLoss: 0, status: 'Disposed',
    }),
    takeOn({ code: 'FURN0001', name: 'Boardroom table and twelve chairs', assetClass: 'Furniture & fittings', cost: 48500, usefulLife: 6, purchaseDate: `${year - 5}-03-01`, takeOnAccDepreciation: 24250 }),
    takeOn({ code: 'COMP0001', name: 'Dell rack server R740', assetClass: 'Computer', cost: 36000, usefulLife: 3, purchaseDate: `${year - 3}-03-01`, takeOnAccDepreciation: 12000 }),
    takeOn({ code: 'MACH0001', name: 'Forklift 2.5 t', assetClass: 'Machinery', cost: 185000, usefulLife: 8, purchaseDate: `${year - 4}-03-01`, takeOnAccDepreciation: 46250 }),
    {
      code: 'COMP0002', name: 'Laptop for the bookkeeper', assetClass: 'Computer', cost: 30000, usefulLife: 5, purchaseDate: `${year - 2}-03-01`,
      taxTreatment: 'Section 11(e) wear-and-tear', taxPeriod: 3, origin: 'manual', isImported: false,
      changeHistory: [{ timestamp: `${year - 2}-03-01 08:00:00`, field: 'created', oldValue: null, newValue: 'created', reason: 'Asset added to register' }],
    },
  ];
  writeFileSync(path, JSON.stringify(register));
  await page.getByRole('button', { name: 'Refresh register list' }).click();
  await page.getByRole('button', { name: /^\d\d\s*Karoo Hardware/ }).click();
  await page.getByRole('heading', { name: 'Dashboard' }).waitFor();
  return { path, ...dates };
}

/** Drops a file on the drop area the selector names (".smart-drop", ".import-drop"), as a user drags one from the desktop. */
export async function dropFile(page, selector, fileName, bytes) {
  await page.evaluate(
    ([where, name, data]) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(data)], name));
      const area = document.querySelector(where);
      area.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      area.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    },
    [selector, fileName, Array.from(bytes)],
  );
}
