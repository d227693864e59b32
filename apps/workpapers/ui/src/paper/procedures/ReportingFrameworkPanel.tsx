// The reporting framework panel of the procedures page: which basis the
// paper's procedures follow, and the form that changes it, always through a
// preview of every procedure change before "Apply to this paper".

import { useEffect } from 'react';
import type { StatementKindTexts } from '../kinds';
import { basisLabel, editionChoices, frameworkLabel, libraryLabel, questionList } from '../procedureRules';
import type { Paper, PresentationStandard } from '../records';
import {
  answerHint,
  basisNotices,
  basisStatement,
  FrameworkPanel,
  periodStartShown,
  presentationAsked,
  shownMode,
  thresholdNote,
  withFramework,
  withPeriodStart,
  type FrameworkPanelState,
} from './frameworkPanel';
import { usePanel, type PanelHost, type ProcedurePanelCalls } from './panelCalls';
import { changeListView } from './procedureChanges';
import { ProcedureChangeList } from './ProcedureChangeList';
import { DateField } from '@ledvik/ui-shared/dates/field';

type Kind = Pick<StatementKindTexts, 'id' | 'asksPresentation' | 'hasSmeProcedures'>;

interface Props {
  calls: ProcedurePanelCalls;
  host: PanelHost;
  kind: Kind;
}

export function ReportingFrameworkPanel({ calls, host, kind }: Props) {
  const [panel, state] = usePanel<FrameworkPanelState, FrameworkPanel>(host, (h) => new FrameworkPanel(calls, h, kind));
  const basis = host.paper().procedureBasis;
  const framework = host.engagement().framework;
  useEffect(() => panel.follow(), [panel, basis, framework]);
  return <FrameworkPanelView panel={panel} state={state} paper={host.paper()} framework={host.engagement().framework} kind={kind} />;
}

const summary = (paper: Paper) => ({
  basis: basisLabel(paper.procedureBasis!),
  library: libraryLabel(paper.procedureBasis!.library),
});

interface ViewProps {
  panel: FrameworkPanel;
  state: FrameworkPanelState;
  paper: Paper;
  /** The engagement's framework. */
  framework: string;
  kind: Kind;
}

export function FrameworkPanelView({ panel, state, paper, framework, kind }: ViewProps) {
  const engagement = { framework };
  const mode = shownMode(state, paper);
  const pending = paper.procedureBasis?.pending ?? [];
  const values = state.values;
  const answer = mode === 'answer';
  const showStart = periodStartShown(kind, values, pending);
  const asked = presentationAsked(kind, values);
  const choices = editionChoices(values.periodStart);
  const plan = state.plan;

  const form = mode !== null && plan === null && (
    <form className="wp-form" onSubmit={(e) => e.preventDefault()}>
      <fieldset>
        <legend>{answer ? 'Before framework-specific procedures can be completed' : 'Framework for this paper'}</legend>
        <p className="wp-hint">{answer ? answerHint(pending) : 'You will see exactly which procedures change before anything is applied.'}</p>
        {!answer && (
          <div role="radiogroup" aria-label="Reporting framework">
            {(['ifrsForSmes', 'ifrs'] as const).map((f) => (
              <label key={f} className="wp-check">
                <input type="radio" name="framework" checked={values.framework === f} onChange={() => panel.edit(withFramework(values, f))} />
                {frameworkLabel(f)}
              </label>
            ))}
          </div>
        )}
        {showStart && (
          <DateField label="Date this financial period begins" value={values.periodStart} onChange={(iso) => panel.edit(withPeriodStart(values, iso))} />
        )}
        {values.framework === 'ifrsForSmes' && (
          <div role="radiogroup" aria-label="IFRS for SMEs edition">
            {choices.length === 0 ? (
              <p className="wp-hint">Enter the date the period begins to see which editions apply.</p>
            ) : (
              choices.map((c) => (
                <label key={c.key} className="wp-check">
                  <input type="radio" name="edition" checked={values.edition === c.key} onChange={() => panel.edit({ ...values, edition: c.key })} />
                  {c.label}
                </label>
              ))
            )}
            <p className="wp-hint">The 2025 edition is required for periods beginning on or after 1 January 2027 and may be applied earlier.</p>
          </div>
        )}
        {asked && (
          <div role="radiogroup" aria-label="Presentation">
            {(['ias1', 'ifrs18'] as PresentationStandard[]).map((p) => (
              <label key={p} className="wp-check">
                <input type="radio" name="presentation" checked={values.presentation === p} onChange={() => panel.edit({ ...values, presentation: p })} />
                {p === 'ias1' ? 'IAS 1' : `IFRS 18${thresholdNote(values.periodStart)}`}
              </label>
            ))}
            <p className="wp-hint">IFRS 18 applies to periods beginning on or after 1 January 2027 and may be applied earlier. The date does not change the choice on its own.</p>
          </div>
        )}
        {state.problem !== null && <p role="alert">{state.problem}</p>}
        <div className="wp-actions">
          <button type="button" className="primary" disabled={state.busy} onClick={() => panel.preview()}>
            Preview the procedures
          </button>
          {state.mode !== null && (
            <button type="button" onClick={() => panel.cancel()}>
              Cancel
            </button>
          )}
        </div>
      </fieldset>
    </form>
  );

  const changes =
    plan !== null && state.planFramework !== null ? (
      <section className="wp-preview" aria-label="Procedure preview">
        <h4>Preview: {plan.reason}</h4>
        {state.planFramework !== framework && <p>Applying also records {frameworkLabel(state.planFramework)} as this engagement's framework.</p>}
        {plan.pending.length > 0 && <p>Still to answer afterwards: {questionList(plan.pending)}.</p>}
        <ProcedureChangeList view={changeListView(plan, 'Leaving this paper', paper)} />
        <div className="wp-actions">
          <button type="button" className="primary" disabled={state.busy} onClick={() => panel.apply()}>
            Apply to this paper
          </button>
          <button type="button" onClick={() => panel.cancel()}>
            Cancel
          </button>
        </div>
      </section>
    ) : null;

  return (
    <section className="wp-panel" aria-label="Reporting framework">
      <h3>Reporting framework</h3>
      <p>{basisStatement(paper, engagement, kind, summary)}</p>
      {basisNotices(paper, engagement, kind).map((n) => (
        <p key={n} className="wp-notice">
          {n}
        </p>
      ))}
      {/* The questions a basis waits for open the form by themselves; the framework can still be changed. */}
      {state.mode === null && plan === null && (
        <button type="button" onClick={() => panel.open(paper.procedureBasis ? 'change' : 'review')}>
          {paper.procedureBasis ? 'Change framework or edition' : "Review procedures for this paper's framework"}
        </button>
      )}
      {form}
      {changes}
    </section>
  );
}
