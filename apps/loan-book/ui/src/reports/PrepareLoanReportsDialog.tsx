// The Prepare loan reports dialog: the as-at / year-end date and the reports
// that can be written at it (the year-end pack always; with a loan, its
// working paper and its confirmation as Excel or PDF). The loan overview
// opens it with no loan, a loan's workspace with that loan.

import { useEffect, useId, useRef, useState } from 'react';
import type { LoanStore } from '@ledvik/ui-shared/loan-model';
import { DateField } from '@ledvik/ui-shared/dates/field';
import { useDateRefusals } from '@ledvik/ui-shared/dates/refusals';
import type { Deliver } from './delivery';
import { idleState, ReportRunner, type ReportChoice, type ReportModule, type RunnerState } from './reportRunner';

export const dialogTexts = {
  eyebrow: 'Excel and PDF reporting',
  title: 'Prepare loan reports',
  intro: 'Choose the as-at / year-end date. Every balance is recalculated from its verified anchor before a report is written. Ledvik will not write a workbook if a loan cannot calculate.',
  dateLabel: 'As-at / year-end date',
  packHeading: 'Year-end loan pack',
  packText: 'The full suite at this date: particulars, financial statement note, register, movement and interest working papers, classification, health, related parties and confirmation status in one workbook.',
  workbookHeading: 'Loan working paper',
  workbookText: (loan: string) => `LDG-style Excel for ${loan}: particulars, movements, interest working paper with prime and SARS splits, classification and health.`,
  confirmationHeading: 'Loan confirmation',
  confirmationText: (loan: string) => `A print-ready bilateral confirmation for ${loan}, with disagreement space and two signature blocks.`,
};

const buttonTexts: Record<ReportChoice, { idle: string; running: string }> = {
  'year-end-pack': { idle: 'Download year-end pack', running: 'Preparing\u2026' },
  'loan-workbook': { idle: 'Download loan working paper', running: 'Preparing Excel\u2026' },
  'confirmation-excel': { idle: 'Download confirmation Excel', running: 'Preparing Excel\u2026' },
  'confirmation-pdf': { idle: 'Download confirmation PDF', running: 'Preparing PDF\u2026' },
};

export interface ReportsViewProps {
  loanName: string | null;
  dateText: string;
  state: RunnerState;
  onDateChange: (text: string) => void;
  onChoose: (choice: ReportChoice) => void;
  onClose: () => void;
}

/** The dialog as drawn from its state: every button disabled while a report runs. */
export function PrepareLoanReportsView({ loanName, dateText, state, onDateChange, onChoose, onClose }: ReportsViewProps) {
  const dateId = useId();
  const busy = state.running !== null;
  // A date the box refused holds every report: none is written at the date it held before.
  const refusals = useDateRefusals();
  const held = refusals.hold !== null;
  const button = (choice: ReportChoice, primary: boolean) => (
    <button type="button" className={primary ? 'primary' : 'secondary'} disabled={busy || held} onClick={() => onChoose(choice)} data-report={choice}>
      {state.running === choice ? buttonTexts[choice].running : buttonTexts[choice].idle}
    </button>
  );
  return (
    <div className="modal-backdrop">
      <div className="modal loan-reports" role="dialog" aria-modal="true" aria-labelledby={`${dateId}-title`}>
        <p className="eyebrow">{dialogTexts.eyebrow}</p>
        <h2 id={`${dateId}-title`}>{dialogTexts.title}</h2>
        <p>{dialogTexts.intro}</p>
        <DateField id={dateId} label={dialogTexts.dateLabel} value={dateText} liveEntry disabled={busy} onChange={onDateChange} onProblemChange={refusals.report(dialogTexts.dateLabel)} />
        {held && <p className="field-error" role="alert">{refusals.hold}</p>}
        {loanName !== null && (
          <>
            <section>
              <h3>{dialogTexts.workbookHeading}</h3>
              <p>{dialogTexts.workbookText(loanName)}</p>
              {button('loan-workbook', true)}
            </section>
            <section>
              <h3>{dialogTexts.confirmationHeading}</h3>
              <p>{dialogTexts.confirmationText(loanName)}</p>
              {button('confirmation-excel', false)}
              {button('confirmation-pdf', false)}
            </section>
          </>
        )}
        <section>
          <h3>{dialogTexts.packHeading}</h3>
          <p>{dialogTexts.packText}</p>
          {button('year-end-pack', loanName === null)}
        </section>
        {state.outcome !== null && (
          <p className={state.failed ? 'error' : 'status'} role={state.failed ? 'alert' : 'status'}>{state.outcome}</p>
        )}
        <div className="actions">
          <button type="button" className="secondary" onClick={onClose}>Close</button>
        </div>
      </div>
    </div>
  );
}

export interface PrepareLoanReportsProps {
  store: LoanStore;
  entityId: string;
  loanId: string | null;
  /** The workspace's reporting date: the date field's first value. */
  reportingDate: string;
  onClose: () => void;
  /** Where the bytes go: the host passes the commands module's `deliverReport`. */
  deliver: Deliver;
  /** The report module; loaded on first use unless a test gives its own. */
  load?: () => Promise<ReportModule>;
}

const loadReports = (): Promise<ReportModule> => import('./loanReports');

export function PrepareLoanReportsDialog({ store, entityId, loanId, reportingDate, onClose, deliver, load }: PrepareLoanReportsProps) {
  const [dateText, setDateText] = useState(reportingDate);
  const [state, setState] = useState<RunnerState>(idleState);
  const runner = useRef<ReportRunner | null>(null);
  // One runner per mounting: unmounting (or closing) aborts whatever it runs.
  useEffect(() => {
    const mine = new ReportRunner({ load: load ?? loadReports, deliver, onChange: setState });
    runner.current = mine;
    return () => mine.close();
  }, [load, deliver]);
  const loanName = loanId === null ? null : store.loans.find((l) => l.id === loanId)?.name ?? null;
  const close = () => {
    runner.current?.close();
    onClose();
  };
  return (
    <PrepareLoanReportsView
      loanName={loanName}
      dateText={dateText}
      state={state}
      onDateChange={setDateText}
      onChoose={(choice) => void runner.current?.choose(choice, { store, entityId, loanId, dateText })}
      onClose={close}
    />
  );
}
