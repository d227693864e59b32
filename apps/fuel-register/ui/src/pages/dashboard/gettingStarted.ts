// The eight getting-started steps of a company and its selected period,
// each done from the workflow's stages; the current step is the first one
// not done.

import type { DieselDocument } from '../../document/claimDocument';
import { companySetup } from '../../rules/workflow/setupGuidance';
import { stageDone, type PeriodWorkflow, type WorkflowPage } from '../../rules/workflow/periodWorkflow';

export interface GettingStartedStep {
  n: number;
  title: string;
  what: string;
  page: WorkflowPage;
  button: string;
  done: boolean;
}

export interface GettingStarted {
  steps: GettingStartedStep[];
  /** The first step not done; null when all are. */
  current: GettingStartedStep | null;
}

export function gettingStarted(doc: DieselDocument, workflow: PeriodWorkflow): GettingStarted {
  const setup = companySetup(doc);
  const done = (...ids: string[]) => ids.every((id) => stageDone(workflow.stages.find((s) => s.id === id)));
  const allocated = workflow.period !== null && workflow.summary.allocatedIssueLitres > 0;
  const rows: [string, string, WorkflowPage, string, boolean][] = [
    ['Company details', 'Capture the farm or company name, VAT number and diesel refund registration.', 'company', 'Open Company', setup.detailsComplete],
    ['Add your tanks', 'Register each storage tank with a short code (TA1, TA2) and its current dip.', 'tanks', 'Open Tanks', setup.tanks > 0],
    ['Add your assets', 'Register the machines and equipment that receive diesel.', 'assets', 'Open Assets', setup.assets > 0],
    ['Set up activities', 'Create the short work codes used on weekly issue sheets.', 'activities', 'Open Activities', setup.activities > 0],
    ['Record a purchase', 'Capture a supplier invoice and route the diesel into the litre ledger.', 'setup', 'Open Purchases', done('purchases')],
    [
      'Generate and capture weekly sheets',
      "Generate each tank's weekly sheet, review returned rows, post valid issues and capture the dip.",
      'sheets',
      'Open Weekly sheets',
      done('weekly_sheets', 'capture_dips'),
    ],
    [
      'Reconcile and review eligibility',
      'Accept tank closes, resolve controls, review every issue and sign off the period.',
      'exceptions',
      'Open Exceptions / close',
      allocated && done('tank_reconciliation', 'eligibility_review', 'period_signoff'),
    ],
    [
      'Review VAT201 and export workbook',
      'Complete the period-specific VAT201 review, then export the final accountant evidence workbook.',
      'vat201',
      'Open VAT201 summary',
      done('vat201_review', 'evidence_workbook'),
    ],
  ];
  const steps = rows.map(([title, what, page, button, isDone], i) => ({ n: i + 1, title, what, page, button, done: isDone }));
  return { steps, current: steps.find((s) => !s.done) ?? null };
}
