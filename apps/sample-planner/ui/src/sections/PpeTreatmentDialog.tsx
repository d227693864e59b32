// Property, plant and equipment: whether accumulated depreciation is left out
// of the sample or sampled with the cost accounts.

import { ChoiceDialog, type DialogChoice } from '../components/PlannerDialog';
import type { PpeTreatment } from '../model/sections/sectionScope';

interface Props {
  onContinue(treatment: PpeTreatment): void;
  onCancel(): void;
}

const choices: DialogChoice<PpeTreatment>[] = [
  { value: 'exclude-accumulated-depreciation', label: 'Exclude accumulated depreciation from the sample' },
  { value: 'include-accumulated-depreciation', label: 'Include accumulated depreciation in the sample' },
];

export function PpeTreatmentDialog({ onContinue, onCancel }: Props) {
  return (
    <ChoiceDialog
      kicker="This sample works a little differently"
      title="Property, plant and equipment"
      groupLabel="Accumulated depreciation"
      choices={choices}
      initial={null}
      onContinue={onContinue}
      onCancel={onCancel}
    />
  );
}
