// Stage three: overall materiality, performance materiality and the clearly
// trivial threshold under the firm's policy, and the engagement record saved.

import { useRef, useState, type KeyboardEvent } from 'react';
import { clientMaterialityNote } from '@ledvik/ui-shared/engagement';
import type { CommandClient } from '../app/clientTypes';
import type { Engagement, Preparer } from '../records';
import type { ClientDraft, MaterialityDraft } from '../app/texts';
import { ProblemLine } from '../app/ProblemLine';
import { PercentNudge } from '../fields/PercentNudge';
import { formatRand, parseAmount } from '../fields/fields';
import {
  MaterialityActions,
  enterFigure,
  materialityTexts,
  nudgePercent,
  typeFigure,
  type Figure,
  type MaterialityHooks,
  type MaterialityProblem,
} from './materiality';

interface Props {
  api: CommandClient;
  client: ClientDraft;
  preparer: Preparer;
  existing: Engagement | null;
  draft: MaterialityDraft;
  onDraft: (draft: MaterialityDraft) => void;
  now: () => Date;
  onSaved: (engagement: Engagement) => void;
  onContinue: () => void;
  onProblem: (text: string | null) => void;
}

const labels: Record<Figure, string> = {
  overall: 'Overall materiality',
  performance: 'Performance materiality',
  clearlyTrivial: 'Clearly trivial',
};

export function MaterialityStage({ api, client, preparer, existing, draft, onDraft, now, onSaved, onContinue, onProblem }: Props) {
  const [problem, setProblem] = useState<MaterialityProblem | null>(null);
  const [saving, setSaving] = useState(false);
  const [savedLine, setSavedLine] = useState<string | null>(null);
  const hooks: MaterialityHooks = { api, setProblem, setSaving, setSavedLine, onSaved, onContinue, onProblem };
  const actions = useRef<MaterialityActions | null>(null);
  actions.current ??= new MaterialityActions(hooks);
  actions.current.use(hooks);
  const act = actions.current;

  const hint = (figure: Figure) => {
    if (figure === 'overall') {
      const value = parseAmount(draft.overall).value;
      return value === null ? null : formatRand(value);
    }
    const follows = draft.followsPolicy[figure];
    const nudge = (
      <PercentNudge
        label={figure === 'performance' ? 'Performance materiality percentage' : 'Clearly trivial percentage'}
        percent={figure === 'performance' ? draft.performancePercent : draft.trivialPercent}
        onChange={(percent) => onDraft(nudgePercent(draft, figure, percent))}
      />
    );
    return follows ? (
      <>
        Firm policy: {nudge} of overall materiality.
      </>
    ) : (
      <>
        Firm policy is {nudge} of overall materiality. You have entered your own figure.
      </>
    );
  };

  const figureField = (figure: Figure) => {
    const id = `rr-materiality-${figure}`;
    const own = problem?.field === figure ? problem.text : null;
    const shownHint = hint(figure);
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Enter') return;
      event.preventDefault();
      onDraft(enterFigure(draft, figure));
    };
    return (
      <div className="rr-field rr-figure">
        <label htmlFor={id}>{labels[figure]}</label>
        <input
          id={id}
          value={draft[figure]}
          inputMode="decimal"
          autoComplete="off"
          className="rr-mono"
          aria-invalid={own !== null}
          aria-describedby={own !== null ? `${id}-problem` : undefined}
          onChange={(event) => onDraft(typeFigure(draft, figure, event.target.value))}
          onKeyDown={onKeyDown}
        />
        {own !== null && (
          <p className="rr-field-problem" id={`${id}-problem`} role="alert">
            {own}
          </p>
        )}
        {shownHint !== null && <p className="rr-hint">{shownHint}</p>}
      </div>
    );
  };

  const state = () => ({ client, preparer, existing, draft, at: now() });

  return (
    <section className="screen rr-stage" aria-labelledby="rr-materiality-heading">
      <p className="eyebrow">Stage three</p>
      <h1 id="rr-materiality-heading">What are the materiality figures?</h1>
      <p className="rr-hint">{clientMaterialityNote}</p>
      <div className="rr-figures">
        {figureField('overall')}
        {figureField('performance')}
        {figureField('clearlyTrivial')}
      </div>
      <div className="rr-field">
        <label htmlFor="rr-working-paper-ref">Working paper reference</label>
        <input
          id="rr-working-paper-ref"
          value={draft.workingPaperRef}
          autoComplete="off"
          onChange={(event) => onDraft({ ...draft, workingPaperRef: event.target.value })}
        />
      </div>
      {problem !== null && problem.field === null && <ProblemLine text={problem.text} />}
      <p className="rr-saved-line" role="status">
        {savedLine ?? ''}
      </p>
      {!api.available && <p className="message warning">{materialityTexts.browser}</p>}
      <div className="rr-actions">
        <button
          type="button"
          className="primary"
          disabled={!api.available || saving}
          onClick={() => void act.save(state())}
        >
          {saving ? 'Saving' : 'Save this paper'}
        </button>
        <button type="button" className="quiet" onClick={() => act.continueWith(draft)}>
          Continue
        </button>
      </div>
    </section>
  );
}
