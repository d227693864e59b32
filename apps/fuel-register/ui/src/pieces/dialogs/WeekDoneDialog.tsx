// The week-done dialog: once a checked-in week has nothing left to review,
// the next week's sheet or the next claim period, the recommended one as
// the primary button.

import type { DieselDocument } from '../../document/claimDocument';
import { HelpDialog } from '../help/HelpDialog';
import type { WeekDoneModel } from '../../rules/posting/weekDone';
import { startNextClaimPeriod, type NextPeriodResult } from '../../rules/close/periodClose';

export type WeekDoneProposal = Extract<WeekDoneModel, { kind: 'proposal' }>;

export const WEEK_DONE_TITLE = 'Well done with surviving another week in accounting!';

export const generateWeekLabel = (p: Pick<WeekDoneProposal, 'nextWeek'>): string => (p.nextWeek ? `Generate next week (W${p.nextWeek.slice(-2)})` : 'Generate another week');
export const startNextLabel = (p: Pick<WeekDoneProposal, 'followingPeriodLabel'>): string =>
  p.followingPeriodLabel ? `Start next claim period (${p.followingPeriodLabel})` : 'Start next claim period';

/**
 * Starts the period after the selected one on the shown document and, when
 * that succeeds, again on the latest one inside the document update, so a
 * change queued in between is judged on current facts.
 */
export function startNextPeriodThrough(doc: DieselDocument, updateDoc: (change: (latest: DieselDocument) => DieselDocument) => void, now: Date): NextPeriodResult {
  const started = startNextClaimPeriod(doc, { now });
  if (started.ok) {
    updateDoc((latest) => {
      const again = startNextClaimPeriod(latest, { now });
      return again.ok ? again.doc : latest;
    });
  }
  return started;
}

export interface WeekDoneDialogProps {
  proposal: WeekDoneProposal;
  open: boolean;
  onGenerateWeek: () => void;
  onStartNextPeriod: () => void;
  onDismiss: () => void;
}

export function WeekDoneDialog({ proposal, open, onGenerateWeek, onStartNextPeriod, onDismiss }: WeekDoneDialogProps) {
  return (
    <HelpDialog open={open} title={WEEK_DONE_TITLE} onClose={onDismiss}>
      <h3>What now?</h3>
      <p>{proposal.hint}</p>
      {proposal.nextWeek === null && <p>Every week of this period already has a sheet.</p>}
      <button type="button" className={proposal.recommendation === 'next_week' ? 'is-primary' : undefined} onClick={onGenerateWeek}>
        {generateWeekLabel(proposal)}
      </button>
      <button type="button" className={proposal.recommendation === 'next_period' ? 'is-primary' : undefined} onClick={onStartNextPeriod}>
        {startNextLabel(proposal)}
      </button>
      <button type="button" onClick={onDismiss}>
        Not now
      </button>
    </HelpDialog>
  );
}
