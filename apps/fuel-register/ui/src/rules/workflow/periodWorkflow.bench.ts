// The workflow of a busy period (the busy eligibility period padded to
// 20,000 movements) against the claim summary and issue register the frame
// computed on its own before.
// Run with `npx vitest bench --run apps/fuel-register/ui/src/rules/workflow/periodWorkflow.bench.ts`.
import { bench, describe } from 'vitest';
import { busyPeriod } from '../classification/busyPeriod';
import type { ClaimPeriod } from '../../document/claimDocument';
import { buildClaimSummary } from '../refunds/claimSummary';
import { periodRegister } from '../register/periodRegister';
import { buildPeriodWorkflow } from './periodWorkflow';

const MOVEMENTS = 20_000;
const period: ClaimPeriod = { id: 'p-jul', periodType: 'Monthly', startDate: '2026-07-01', endDate: '2026-07-31', label: '2026-07', status: 'Draft', reviewerNotes: '' };
const doc = busyPeriod();
doc.periods = [period];
doc.selectedPeriodId = period.id;
while (doc.movements.length < MOVEMENTS) doc.movements.push({ id: `pad-${doc.movements.length}`, type: 'transfer', status: 'posted', date: '2026-06-15', litresMl: 1000, sourceAccountId: 'acc-supplier', destinationAccountId: 'acc-tank-1' });
const now = new Date('2026-08-01T00:00:00Z');

describe(`${MOVEMENTS} movements`, () => {
  bench('buildPeriodWorkflow', () => {
    buildPeriodWorkflow({ ...doc }, now);
  }, { iterations: 3, time: 0 });
  bench('baseline: the claim summary and the issue register alone', () => {
    const d = { ...doc };
    periodRegister(d, now, buildClaimSummary(d, { now }));
  }, { iterations: 3, time: 0 });
});
