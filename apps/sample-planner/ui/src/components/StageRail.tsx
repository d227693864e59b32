// The stage rail: the five stages in order, each current, open or waiting.
// Choosing one is the controller's decision (it may return to Scope & risk);
// the rail only reports which entry was chosen.

import { railState, stages, type StageFacts, type StageId } from '../model/workflow/stages';

interface Props {
  current: StageId;
  facts: StageFacts;
  busy: boolean;
  onChoose: (stage: StageId) => void;
}

export function StageRail({ current, facts, busy, onChoose }: Props) {
  return (
    <nav className="planner-rail" aria-label="Sample Planner stages">
      <p className="planner-rail__title">Workflow</p>
      <ol>
        {stages.map((stage) => {
          const state = railState(stage.id, current, facts);
          return (
            <li key={stage.id} className={`planner-rail__stage planner-rail__stage--${state}`} data-state={state}>
              <button
                type="button"
                aria-current={state === 'current' ? 'step' : undefined}
                aria-disabled={busy || undefined}
                onClick={() => onChoose(stage.id)}
              >
                <span className="planner-rail__number">{stage.number}</span>
                <span className="planner-rail__text">
                  <span className="planner-rail__label">{stage.label}</span>
                  <span className="planner-rail__description">{stage.description}</span>
                  {state === 'waiting' && <span className="visually-hidden"> Not ready yet</span>}
                </span>
              </button>
            </li>
          );
        })}
      </ol>
    </nav>
  );
}
