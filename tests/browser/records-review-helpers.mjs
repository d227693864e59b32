// Fixtures the records review's browser tests share: a paper record and a
// scratch papers root with the preparer and clients.

import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { engagementOf, isolatedEnvironment } from './harness.mjs';

export const paper = (over = {}) => ({
  reference: '10.70',
  title: 'Records review',
  auditRisk: '',
  assertions: '',
  performedOn: '2025-03-01',
  system: {
    listingStatus: 'obtained',
    posters: [],
    discussedWith: '',
    discussedCapacity: '',
    routineTypes: [],
    documentedPolicy: false,
    narrativeOverride: '',
  },
  procedures: [],
  journals: null,
  revision: 1,
  ...over,
});

/**
 * A scratch papers root with the preparer (unless `preparer` is false) and
 * the given clients: each with its engagement, and its paper as a record,
 * as text (a damaged one) or none; `backup` is kept as paper.json.bak.
 */
export function scratch({ preparer = true, clients = [] } = {}) {
  const iso = isolatedEnvironment();
  const papers = join(iso.root, 'papers');
  mkdirSync(join(papers, 'engagements'), { recursive: true });
  if (preparer) writeFileSync(join(papers, 'preparer.json'), JSON.stringify({ initials: 'AB', fullName: 'Ann Bee' }));
  const folders = {};
  for (const c of clients) {
    const folder = join(papers, 'engagements', `${c.clientName}-${c.yearEnd}`);
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, 'engagement.json'), JSON.stringify(engagementOf(c.clientName, c.yearEnd)));
    if (c.paper !== undefined) {
      writeFileSync(join(folder, 'paper.json'), typeof c.paper === 'string' ? c.paper : JSON.stringify(c.paper));
    }
    if (c.backup) writeFileSync(join(folder, 'paper.json.bak'), JSON.stringify(c.backup));
    folders[c.clientName] = folder;
  }
  return { iso, papers, folders };
}
