// The shell's Register Health button: a dot in the tone of the result and
// its summary label.

import { healthPanelText, healthSummaryLabel, healthTone, type HealthResult } from '../model/health';

export function HealthBadge({ result, onOpen }: { result: HealthResult; onOpen: () => void }) {
  const summary = healthSummaryLabel(result);
  const tone = healthTone(result);
  return (
    <button type="button" className={`health-badge health-${tone}`} title={healthPanelText.badgeTooltip} aria-label={healthPanelText.badgeName(summary)} onClick={onOpen}>
      <span className={`health-dot health-dot-${tone}`} aria-hidden="true" />
      {summary}
    </button>
  );
}
