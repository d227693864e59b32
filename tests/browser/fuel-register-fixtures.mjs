// The fuel register's scratch data folder as the browser journeys seed and
// read it: a set-up company's claim document and a workspace of such
// companies written before the program starts.

import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

export const dataFolder = (iso) => join(iso.env.APPDATA ?? iso.env.LOCALAPPDATA, 'com.ledvik.fuelregister');
export const documentPath = (iso, id) => join(dataFolder(iso), 'entities', id, 'document.json');
export const workspacePath = (iso) => join(dataFolder(iso), 'workspace.json');
export const readJson = (path) => JSON.parse(readFileSync(path, 'utf8'));

export const setUpCompany = (name) => ({
  schemaVersion: 5,
  onboardingComplete: true,
  business: { id: 'biz-1', name, vatNumber: '4123456789', sector: 'Farming', contactName: 'Anna Smit', reviewerInitials: '', notes: '', dieselRefundRegistered: true },
  tanks: [{ id: 'tank-ta1', code: 'TA1', name: 'Bulk tank', location: 'Yard', capacityLitres: 5000, accountId: 'acc-tank-ta1', active: true }],
  assets: [{ id: 'asset-pu01', code: 'PU01', name: 'Borehole pump', assetType: 'Pump', accountId: 'acc-asset-pu01', defaultUsage: 'eligible', active: true }],
  accounts: [
    { id: 'acc-supplier', kind: 'supplier', label: 'Supplier', active: true },
    { id: 'acc-unexplained', kind: 'unexplained_variance', label: 'Unexplained variance', active: true },
    { id: 'acc-loss', kind: 'recorded_loss', label: 'Recorded loss', active: true },
    { id: 'acc-tank-ta1', kind: 'tank', label: 'Bulk tank', entityId: 'tank-ta1', active: true },
    { id: 'acc-asset-pu01', kind: 'asset', label: 'Borehole pump', entityId: 'asset-pu01', active: true },
  ],
  movements: [
    {
      id: 'm-open-tank-ta1',
      type: 'opening',
      status: 'posted',
      date: '2026-07-01',
      litresMl: 1000000,
      sourceAccountId: 'acc-unexplained',
      destinationAccountId: 'acc-tank-ta1',
      memo: 'Opening dip for TA1',
      createdAt: '2026-07-01T08:00:00.000Z',
      postedAt: '2026-07-01T08:00:00.000Z',
    },
  ],
});

export function seed(iso, companies) {
  const folder = dataFolder(iso);
  const entities = companies.map(([id, doc]) => ({ id, name: doc.business.name, createdAt: '2026-07-01T08:00:00.000Z', updatedAt: '2026-07-01T08:00:00.000Z', kind: 'client' }));
  mkdirSync(folder, { recursive: true });
  writeFileSync(workspacePath(iso), JSON.stringify({ schemaVersion: 2, revision: 1, activeEntityId: companies[0][0], entities, demoSession: null }));
  for (const [id, doc] of companies) {
    mkdirSync(join(folder, 'entities', id), { recursive: true });
    writeFileSync(documentPath(iso, id), JSON.stringify(doc));
  }
}
