// The seven stages down the side: a navigable stage is a button, a locked
// one a disabled button with its reason, the rest plain text.

import { stageIds, stageLabels, type StageId } from './texts';

interface Props {
  current: StageId;
  navigable: readonly StageId[];
  lockedReasons: Partial<Record<StageId, string>>;
  onNavigate: (stage: StageId) => void;
}

export function StageRail({ current, navigable, lockedReasons, onNavigate }: Props) {
  return (
    <nav className="stage-rail" aria-label="Working paper stages">
      <ol>
        {stageIds.map((id, index) => {
          const head = (
            <>
              <span className="stage-number">{index + 1}</span> {stageLabels[id]}
            </>
          );
          const reason = lockedReasons[id];
          if (id === current) {
            return (
              <li key={id} className="stage current" aria-current="step">
                <span>{head}</span>
              </li>
            );
          }
          if (navigable.includes(id)) {
            return (
              <li key={id} className="stage">
                <button type="button" onClick={() => onNavigate(id)}>
                  {head}
                </button>
              </li>
            );
          }
          if (reason) {
            return (
              <li key={id} className="stage">
                <button type="button" className="rr-locked" disabled title={reason}>
                  <span>{head}</span>
                  <span className="stage-reason">{reason}</span>
                </button>
              </li>
            );
          }
          return (
            <li key={id} className="stage plain">
              <span>{head}</span>
            </li>
          );
        })}
      </ol>
    </nav>
  );
}
