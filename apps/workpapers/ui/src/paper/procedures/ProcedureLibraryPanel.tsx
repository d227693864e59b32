// The procedure library panel of the procedures page: which library new
// papers start from, installing one after its preview, rolling back, and
// updating this paper from the installed or built-in library.

import { libraryLabel, questionList } from '../procedureRules';
import type { Paper } from '../records';
import {
  customKeptText,
  legacyNotice,
  libraryHint,
  LibraryPanel,
  previewFacts,
  statusSummary,
  trustSentence,
  type LibraryPanelState,
} from './libraryPanel';
import { usePanel, type PanelHost, type ProcedurePanelCalls } from './panelCalls';
import { changeListView } from './procedureChanges';
import { ProcedureChangeList } from './ProcedureChangeList';

interface Props {
  calls: ProcedurePanelCalls;
  host: PanelHost;
}

export function ProcedureLibraryPanel({ calls, host }: Props) {
  const [panel, state] = usePanel<LibraryPanelState, LibraryPanel>(host, (h) => new LibraryPanel(calls, h), (p) => p.open());
  return <LibraryPanelView panel={panel} state={state} paper={host.paper()} />;
}

export function LibraryPanelView({ panel, state, paper }: { panel: LibraryPanel; state: LibraryPanelState; paper: Paper }) {
  const { status, busy } = state;
  const open = state.preview;
  const plan = state.plan;
  return (
    <section className="wp-panel" aria-label="Procedure library for new papers">
      <h3>Procedure library for new papers</h3>
      {status !== null && <p>{statusSummary(status)}</p>}
      {status?.problem !== undefined && <p role="alert">{status.problem}</p>}
      <p className="wp-hint">{libraryHint}</p>
      <div className="wp-actions">
        <button type="button" disabled={busy} onClick={() => void panel.installFile()}>
          Install a library file…
        </button>
        <button type="button" disabled={busy} onClick={() => panel.makeFirmDefault()}>
          Make this the firm default
        </button>
        {status?.earlierFirmDefault === true && (
          <button type="button" disabled={busy} onClick={() => panel.reviewEarlierFirmDefault()}>
            Review the firm default an earlier version saved
          </button>
        )}
        {status?.previous !== undefined && (
          <button type="button" disabled={busy} onClick={() => panel.askRollback()}>
            Roll back to the previous library
          </button>
        )}
      </div>
      <div className="wp-actions">
        <button type="button" disabled={busy} onClick={() => panel.planUpdate('installed')}>
          Update this paper from the installed library
        </button>
        <button type="button" disabled={busy} onClick={() => panel.planUpdate('builtIn')}>
          Restore the default procedures
        </button>
      </div>
      {state.message !== null && <p role="status">{state.message}</p>}

      {open !== null && (
        <section className="wp-preview" aria-label="Library preview">
          <h4>Preview: {open.preview.record.title}</h4>
          <dl>
            {previewFacts(open.preview).map(([term, value]) => (
              <div key={term}>
                <dt>{term}</dt>
                <dd>{value}</dd>
              </div>
            ))}
          </dl>
          <p className="wp-hint">{trustSentence(open.preview)}</p>
          {open.preview.legacy && <p className="wp-notice">{legacyNotice}</p>}
          <p>Compared with the installed library: {libraryLabel(open.preview.comparedWith)}.</p>
          <ProcedureChangeList view={changeListView(open.preview, 'Not in this library')} />
          <div className="wp-actions">
            <button type="button" className="primary" disabled={busy || open.preview.alreadyInstalled} onClick={() => panel.install()}>
              Install for future papers
            </button>
            <button type="button" onClick={() => panel.cancel()}>
              Cancel
            </button>
          </div>
          {open.preview.alreadyInstalled && <p>This is already the installed library.</p>}
        </section>
      )}

      {state.confirmingRollback && status?.previous !== undefined && (
        <section className="wp-preview" aria-label="Roll back">
          <p>Go back to {libraryLabel(status.previous)}?</p>
          <p>New papers will start from it. Existing papers, including this one, keep their own procedures. The library you leave is kept, so you can roll forward again.</p>
          <div className="wp-actions">
            <button type="button" className="primary" disabled={busy} onClick={() => panel.rollback()}>
              Roll back
            </button>
            <button type="button" onClick={() => panel.cancel()}>
              Cancel
            </button>
          </div>
        </section>
      )}

      {plan !== null && (
        <section className="wp-preview" aria-label="Paper update preview">
          <h4>{plan.library === 'builtIn' ? 'Preview: restore the default procedures on this paper' : 'Preview: update this paper from the installed library'}</h4>
          {plan.plan.pending.length > 0 && <p>Framework-specific procedures wait for {questionList(plan.plan.pending)}.</p>}
          <ProcedureChangeList view={changeListView(plan.plan, 'Leaving this paper', paper)} />
          {customKeptText(plan.plan.customKept) !== null && <p>Procedures you added on this paper stay: {customKeptText(plan.plan.customKept)}.</p>}
          <div className="wp-actions">
            <button type="button" className="primary" disabled={busy} onClick={() => panel.applyPlan()}>
              Apply to this paper
            </button>
            <button type="button" onClick={() => panel.cancel()}>
              Cancel
            </button>
          </div>
        </section>
      )}
    </section>
  );
}
