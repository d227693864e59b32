// The step bar of a file paper: one numbered button per stage, the current
// one marked, each with a badge of its open items (a tick when it has none).

export interface Stage {
  id: string;
  label: string;
}

interface Props {
  stages: readonly Stage[];
  current: string;
  counts: Readonly<Record<string, number>>;
  /** Stages absent from the counts show no badge. */
  onlyCounted?: boolean;
  /** The bar's accessible name. */
  label?: string;
  onChoose: (stage: string) => void;
}

/** The button's hint: "{n} open item", "{n} open items" or "No open items". */
export function openItemsHint(n: number): string {
  if (n === 0) return 'No open items';
  return `${n} open ${n === 1 ? 'item' : 'items'}`;
}

export function StepBar({ stages, current, counts, onlyCounted = false, label = 'Steps', onChoose }: Props) {
  return (
    <nav className="file-paper-steps" aria-label={label}>
      {stages.map((stage, index) => {
        const counted = Object.prototype.hasOwnProperty.call(counts, stage.id);
        const n = counts[stage.id] ?? 0;
        const badge = onlyCounted && !counted ? null : n === 0 ? '\u2713' : String(n);
        return (
          <button
            key={stage.id}
            type="button"
            className={stage.id === current ? 'file-paper-step current' : 'file-paper-step'}
            aria-current={stage.id === current ? 'step' : undefined}
            title={badge === null ? undefined : openItemsHint(n)}
            onClick={() => onChoose(stage.id)}
          >
            <span className="file-paper-step-number">{index + 1}</span> {stage.label}
            {badge !== null && (
              <span className="file-paper-step-badge" aria-label={openItemsHint(n)}>
                {badge}
              </span>
            )}
          </button>
        );
      })}
    </nav>
  );
}
