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

// The journal picker's packet as it files it in the client's folder. The
// picker's own export screens are not used here: the test writes the packet
// the picker would have written.
export const pickerLine = (account, debit, credit) => ({
  sourceRow: null,
  continuationRows: [],
  companionEvidence: null,
  flatRegisterEvidence: null,
  hierarchicalEvidence: null,
  date: null,
  accountCode: account,
  accountName: `Account ${account}`,
  description: null,
  reference: null,
  debit,
  credit,
});
export const pickerPacket = (
  entityName,
  material = [{ journalId: 'GJ0042', date: '2025-02-27', balances: true, lines: [pickerLine('1000', 1250.5, 0), pickerLine('2000', 0, 1250.5)] }],
) =>
  JSON.stringify({
    schema: 'ledvik.journalSample.v1',
    source: null,
    engagement: { entityName, yearEnd: '2025-02-28', performanceMateriality: '750000' },
    sample: {
      material,
      yearEnd: [{ journalId: 'GJ0099', date: '2025-02-28', balances: true, lines: [pickerLine('3000', 0.1, 0), pickerLine('3100', 0.2, 0), pickerLine('4000', 0, 0.3)] }],
      unusual: [],
      keptFromRoutine: [],
    },
    excludedRoutine: [],
  });
