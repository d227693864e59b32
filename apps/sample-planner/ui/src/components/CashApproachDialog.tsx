// The cash-and-bank approach: every material entry alone, or beside
// monetary-unit sampling of the rest of the cash book. Opened when the
// working paper is chosen and from the method's "Change".

import { ChoiceDialog, type DialogChoice } from './PlannerDialog';
import { cashThresholdText, type CashApproach } from '../model/sections/cashApproach';

interface Props {
  /** The approach chosen now, preselected. */
  current: CashApproach | null;
  performanceMateriality: string | null;
  onContinue(approach: CashApproach): void;
  onCancel(): void;
}

const choices: DialogChoice<CashApproach>[] = [
  {
    value: 'material_entries_only',
    label: 'Only transactions above performance materiality',
    detail: 'Only the entries at or above performance materiality are tested. The rest of the cash book is not sampled.',
  },
  {
    value: 'mus',
    label: 'Normal process: material entries plus monetary-unit sampling on the rest',
    detail:
      'The material entries are tested, and monetary-unit sampling picks further entries from the rest of the cash book. This is the usual process.',
  },
];

export function CashApproachDialog({ current, performanceMateriality, onContinue, onCancel }: Props) {
  return (
    <ChoiceDialog
      kicker="Cash and bank"
      title="How should the receipts and payments be selected?"
      groupLabel="Cash and bank approach"
      choices={choices}
      initial={current}
      lead={
        <p>
          Every entry at or above {cashThresholdText(performanceMateriality)} is selected in either case. Choose whether the rest of
          the cash book is sampled as well.
        </p>
      }
      note={
        <p className="planner-hint">
          You can change this later on the Method step, until the sample is finalised. Ledvik does not decide whether the approach is
          sufficient.
        </p>
      }
      onContinue={onContinue}
      onCancel={onCancel}
    />
  );
}
