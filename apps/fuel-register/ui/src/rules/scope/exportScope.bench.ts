// The export context of a busy period (20,000 movements, 5,000 evidence
// records linked by sheet, ISO week or movement), and its scope rule alone,
// against indexing the movements by evidence id in the same run.
// Run with `npx vitest bench --run apps/fuel-register/ui/src/rules/scope/exportScope.bench.ts`.
import { bench, describe } from 'vitest';
import { busyPeriod } from '../classification/busyPeriod';
import type { ClaimPeriod } from '../../document/claimDocument';
import { buildExportContext, classifyExportScope } from './exportScope';

type Rec = Record<string, unknown>;
const EVIDENCE = 5_000;
const MOVEMENTS = 20_000;
const period: ClaimPeriod = { id: 'p-jul', periodType: 'Monthly', startDate: '2026-07-01', endDate: '2026-07-31', label: '2026-07', status: 'Draft', reviewerNotes: '' };
const june: ClaimPeriod = { ...period, id: 'p-jun', startDate: '2026-06-01', endDate: '2026-06-30', label: '2026-06' };
const doc = busyPeriod();
doc.periods = [june, period];
doc.selectedPeriodId = period.id;
while (doc.movements.length < MOVEMENTS) doc.movements.push({ id: `pad-${doc.movements.length}`, type: 'transfer', status: 'posted', date: '2026-06-15', litresMl: 1000, sourceAccountId: 'acc-supplier', destinationAccountId: 'acc-tank-1' });
const movements = doc.movements.slice(0, MOVEMENTS).map((m, i) => (i < EVIDENCE * 2 ? { ...m, evidenceId: `ev-${i % EVIDENCE}` } : m));
doc.movements = movements;
const sheetIds = doc.sheets.map((s) => s.id as string);
doc.evidence = Array.from({ length: EVIDENCE }, (_, i): Rec =>
  i % 3 === 0 ? { id: `ev-${i}`, sheetId: sheetIds[i % sheetIds.length] } : i % 3 === 1 ? { id: `ev-${i}`, isoWeek: '2026-W28' } : { id: `ev-${i}` },
);

describe(`${MOVEMENTS} movements and ${EVIDENCE} evidence records`, () => {
  bench('buildExportContext', () => {
    buildExportContext({ ...doc }, new Date('2026-08-01T00:00:00Z'));
  }, { iterations: 3, time: 0 });
  bench('classifyExportScope', () => {
    classifyExportScope(period.startDate, period.endDate, doc.periods, doc.sheets as Rec[], doc.exceptions as Rec[], doc.evidence as Rec[], doc.movements as Rec[], doc.tankWeeks as Rec[]);
  }, { iterations: 5, time: 0 });
  bench('baseline: the movements indexed by evidence id', () => {
    const index = new Map<string, Rec[]>();
    for (const m of doc.movements as Rec[]) {
      const id = typeof m.evidenceId === 'string' ? m.evidenceId.trim() : '';
      if (id === '') continue;
      const list = index.get(id);
      if (list) list.push(m);
      else index.set(id, [m]);
    }
  }, { iterations: 5, time: 0 });
});
