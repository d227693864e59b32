// The dashboard of the selected claim period: the working context, the
// next action with its button, the getting-started steps, the claim
// position, the nine stages, the attention items, the recent activity and
// the note of what to ask the client. Everything shown comes from the
// period workflow; the page keeps only the copy button's label.

import { countOf } from '@ledvik/ui-shared/display';
import { useEffect, useRef, useState } from 'react';
import type { DieselDocument } from '../../document/claimDocument';
import { litresText, wholeMl } from '../../rules/ledger/units';
import { rand } from '../../pieces/refund/RefundWorking';
import { monthRange, statusText } from '../../pieces/header/headerText';
import { stampText } from '../../rules/dates/stamps';
import { NOT_READY_FOR_FILING, type PeriodWorkflow, type StageStatus, type WorkflowOptions, type WorkflowPage, type WorkflowSeverity } from '../../rules/workflow/periodWorkflow';
import { askTheClient, COPY_LABEL, copyButtonState } from './askTheClient';
import { gettingStarted, type GettingStarted } from './gettingStarted';
import './dashboard.css';
import { periodName } from '../../rules/periods/claimPeriods';

/** Litres of a figure in litres, rounded to a millilitre, with up to the decimals. */
export const litresFigure = (litres: number, decimals: 1 | 3): string => litresText(wholeMl(litres), decimals);
/** A signed figure with a leading "+" when above zero. */
export const signedLitresFigure = (litres: number, decimals: 1 | 3): string => `${wholeMl(litres) > 0 ? '+' : ''}${litresFigure(litres, decimals)}`;

const STATUS_TEXT: Record<StageStatus, string> = {
  complete: 'Complete',
  needs_attention: 'Needs attention',
  not_started: 'Not started',
  stale: 'Stale',
  blocked: 'Blocked',
  not_applicable: 'Not applicable',
};

const SEVERITY_TEXT: Record<WorkflowSeverity, string> = { high: 'High impact', review: 'Review', info: 'Information' };

/** A recent event's time as a medium date and short time; a time that does not read is shown as stored. */
export const activityTime = stampText;

/**
 * A period is ready for filing only when nothing is left before it on the
 * road: its controls are complete and no earlier step, such as a week still
 * without its sheet, is the next action.
 */
export function readyForFiling(workflow: Pick<PeriodWorkflow, 'periodComplete' | 'action'>): boolean {
  return workflow.periodComplete && workflow.action.id === 'period-complete';
}

/** The action's "<n> items" and "<litres> affected", when it has them. */
export function actionFacts(action: { count?: number; litres?: number }): string {
  const parts: string[] = [];
  if (action.count !== undefined && action.count > 0) parts.push(countOf(action.count, 'item'));
  if (action.litres !== undefined && action.litres > 0) parts.push(`${litresFigure(action.litres, 3)} affected`);
  return parts.join(' · ');
}

export type Navigate = (page: WorkflowPage, options?: WorkflowOptions) => void;

export interface GettingStartedPanelProps {
  steps: GettingStarted;
  /** The full form adds the "You are here" box with the current step's button. */
  full: boolean;
  onNavigate: Navigate;
}

export function GettingStartedPanel({ steps, full, onNavigate }: GettingStartedPanelProps) {
  const { current } = steps;
  return (
    <section className="getting-started" aria-labelledby="getting-started-title">
      <header className="getting-started-head">
        <h3 id="getting-started-title">Getting started</h3>
        <span className="getting-started-step">{current ? `Step ${current.n} of 8` : 'All steps done'}</span>
      </header>
      <p>{current ? 'Follow these steps in order. Each one links straight to the right page.' : 'Setup is complete. You can keep capturing weekly sheets and exporting each claim period.'}</p>
      {full && current && (
        <div className="getting-started-here">
          <p className="getting-started-kicker">{`You are here · Step ${current.n}`}</p>
          <strong>{current.title}</strong>
          <p>{current.what}</p>
          <button type="button" onClick={() => onNavigate(current.page)}>
            {current.button}
          </button>
        </div>
      )}
      <ol className="getting-started-steps">
        {steps.steps.map((step) => (
          <li key={step.n} className={step.done ? 'is-done' : step === current ? 'is-current' : undefined}>
            <button type="button" onClick={() => onNavigate(step.page)}>
              <span className="getting-started-mark" aria-label={step.done ? 'Done' : undefined}>
                {step.done ? '✓' : step.n}
              </span>
              <span className="getting-started-title">{step.title}</span>
              {step === current && <span className="getting-started-next">Next</span>}
            </button>
          </li>
        ))}
      </ol>
    </section>
  );
}

export function DashboardIllustration() {
  return (
    <svg className="dashboard-illustration" viewBox="0 0 120 64" width="96" height="52" aria-hidden="true">
      <rect x="8" y="18" width="40" height="36" rx="6" fill="none" stroke="currentColor" strokeWidth="3" />
      <path d="M48 36h22l10-12h20" fill="none" stroke="currentColor" strokeWidth="3" />
      <circle cx="100" cy="24" r="8" fill="none" stroke="currentColor" strokeWidth="3" />
      <path d="M20 40h16" stroke="currentColor" strokeWidth="3" />
    </svg>
  );
}

function Figure({ label, value, note, alert = false }: { label: string; value: string; note?: string; alert?: boolean }) {
  return (
    <div className={`dashboard-figure${alert ? ' is-alert' : ''}`}>
      <dt>{label}</dt>
      <dd>
        <strong>{value}</strong>
        {note && <span>{note}</span>}
      </dd>
    </div>
  );
}

function AskTheClient({ doc, workflow }: { doc: DieselDocument; workflow: PeriodWorkflow }) {
  const note = askTheClient(doc, workflow);
  const [label, setLabel] = useState(COPY_LABEL);
  const state = useRef<ReturnType<typeof copyButtonState> | null>(null);
  useEffect(() => {
    const s = copyButtonState(setLabel, { set: (run, ms) => window.setTimeout(run, ms), clear: (h) => window.clearTimeout(h as number) });
    state.current = s;
    return () => s.dispose();
  }, []);
  const write = (text: string): Promise<void> => {
    const clipboard = typeof navigator !== 'undefined' ? navigator.clipboard : undefined;
    return clipboard ? clipboard.writeText(text) : Promise.reject(new Error('no clipboard'));
  };
  return (
    <section className="dashboard-card dashboard-ask" aria-labelledby="dashboard-ask-title">
      <header className="dashboard-card-head">
        <div>
          <h3 id="dashboard-ask-title">Ask the client</h3>
          <p>Copy a short note of the selected-period information still outstanding.</p>
        </div>
        <button type="button" disabled={note.items.length === 0} onClick={() => void state.current?.copy(note.message, write)}>
          {label}
        </button>
      </header>
      <pre className="dashboard-note">{note.message}</pre>
    </section>
  );
}

export interface DashboardPageProps {
  doc: DieselDocument;
  workflow: PeriodWorkflow;
  isSampleDemo: boolean;
  onNavigate: Navigate;
  /** Recent activity times in this zone; the computer's own when none. */
  timeZone?: string;
}

export function DashboardPage({ doc, workflow, isSampleDemo, onNavigate, timeZone }: DashboardPageProps) {
  const { period, summary: s, action } = workflow;
  const steps = gettingStarted(doc, workflow);
  const company = (doc.business?.name ?? '').trim();
  const setupStage = workflow.stages.find((st) => st.id === 'setup');
  const showSteps = setupStage?.status !== 'complete' || (!period && !workflow.hasPeriodActivity);
  const facts = actionFacts(action);
  const L3 = (litres: number) => litresFigure(litres, 3);
  const L1 = (litres: number) => litresFigure(litres, 1);
  return (
    <div className="dashboard-page">
      <section className="dashboard-context" aria-label="Current working context">
        <DashboardIllustration />
        <div>
          <p className="dashboard-kicker">Current working context</p>
          {isSampleDemo && <span className="dashboard-badge">Sample data</span>}
          <h2>{company === '' ? 'Company not set up' : company}</h2>
          <p>{period ? monthRange(period.startDate, period.endDate, period.periodType) : 'No claim period selected'}</p>
          <p>{period ? `Period status: ${statusText(period.status)}${workflow.isLocked ? ' · Read-only until reasoned unlock' : ''}` : 'Select a period before relying on claim figures.'}</p>
        </div>
      </section>

      {readyForFiling(workflow) && (
        <section className="dashboard-complete" role="status">
          <h3>Period controls complete</h3>
          <p>
            <strong>This period is ready for filing / retained evidence</strong>
          </p>
          <p>Current eligibility sign-off, period-specific VAT201 review, and a matching final workbook are retained. This does not claim SARS submission or approval.</p>
        </section>
      )}
      {workflow.periodComplete && !readyForFiling(workflow) && (
        <section className="dashboard-incomplete" role="status">
          <h3>{NOT_READY_FOR_FILING}</h3>
          <p>The eligibility sign-off, the VAT201 review and the final workbook are current, but the period still needs:</p>
          <p>
            <strong>{workflow.action.title}</strong> {workflow.action.reason}
          </p>
        </section>
      )}

      <section className={`dashboard-action is-${action.severity}`} aria-labelledby="dashboard-action-title" data-guide-target="dashboard-next-action">
        <p className="dashboard-kicker">Primary next action</p>
        <h3 id="dashboard-action-title">{action.title}</h3>
        <p>{action.reason}</p>
        {facts !== '' && <p className="dashboard-action-facts">{facts}</p>}
        <button type="button" className="is-primary" onClick={() => onNavigate(action.page, action.options)}>
          {action.buttonLabel}
        </button>
      </section>

      {showSteps && <GettingStartedPanel steps={steps} full onNavigate={onNavigate} />}

      {!period && (
        <section className="dashboard-card">
          <h3>Select a claim period first</h3>
          <p>Claim figures remain intentionally empty until one exact period is selected. Nothing on this Dashboard is aggregated from all history.</p>
        </section>
      )}

      {period && workflow.hasPeriodActivity && (
        <section className="dashboard-card" aria-labelledby="dashboard-position-title" data-guide-target="dashboard-claim-position">
          <h3 id="dashboard-position-title">Claim position</h3>
          <p className="dashboard-subhead">{`Current classified position for ${periodName(period)}`}</p>
          <p>Provisional, unresolved, loss and tank-variance controls remain visibly separate from automatic and manually reviewed issues.</p>
          <dl className="dashboard-figures">
            <Figure label="Classified eligible litres" value={L3(s.eligibleIssueLitres)} note="Current automatic and manual allocations, including eligible mixed portions." />
            <Figure label="Total non-eligible litres" value={L3(s.nonEligibleLitres)} note="Non-eligible issues, known losses, and unexplained shortage." />
            <Figure
              label="Unresolved / stale litres"
              value={L3(s.unresolvedIssueLitres)}
              note={`${L1(s.unreviewedIssueLitres)} unreviewed · ${L1(s.staleReviewIssueLitres)} stale`}
              alert={wholeMl(s.unresolvedIssueLitres) > 0}
            />
            <Figure label="Estimated refund" value={rand(s.estimatedRefundAmount)} note="Classified eligible litres at their applicable dated user-entered rates." />
            <Figure label="Purchased litres" value={L3(s.totalPurchasedLitres)} />
            <Figure label="Allocated issue litres" value={L3(s.allocatedIssueLitres)} />
            <Figure label="Unexplained shortage" value={L3(s.unexplainedShortageLitres)} note="Positive excluded amount; never promoted by review." alert={wholeMl(s.unexplainedShortageLitres) > 0} />
            <Figure label="Controlled-tank outflow" value={L3(s.totalControlledTankOutflowLitres)} note="Controlled issues + known losses + unexplained shortage." />
          </dl>
          <p className="dashboard-small">
            {`Signed tank variance: ${signedLitresFigure(s.signedTankVarianceLitres, 1)} · Known losses: ${L1(s.recordedKnownLossLitres)} · Surplus control: ${L1(s.tankSurplusLitres)}`}
          </p>
        </section>
      )}

      <section className="dashboard-card" aria-labelledby="dashboard-stages-title" data-guide-target="dashboard-workflow">
        <h3 id="dashboard-stages-title">Workflow</h3>
        <p className="dashboard-subhead">Selected-period stages</p>
        <p>Status text is authoritative; colour is only supporting emphasis.</p>
        <ol className="dashboard-stages">
          {workflow.stages.map((stage, i) => (
            <li key={stage.id}>
              <button type="button" className={`dashboard-stage is-${stage.status}`} onClick={() => onNavigate(stage.page, stage.options)}>
                <span className="dashboard-stage-label">{`${i + 1}. ${stage.label}`}</span>
                <span className="dashboard-stage-status">{STATUS_TEXT[stage.status]}</span>
                <span className="dashboard-stage-fact">{stage.fact}</span>
              </button>
            </li>
          ))}
        </ol>
      </section>

      <div className="dashboard-pair">
        <section className="dashboard-card" aria-labelledby="dashboard-attention-title">
          <header className="dashboard-card-head">
            <div>
              <h3 id="dashboard-attention-title">Attention required</h3>
              <p className="dashboard-subhead">Highest-impact unresolved items</p>
            </div>
            <button type="button" onClick={() => onNavigate('audit')}>
              Full audit log
            </button>
          </header>
          {workflow.attention.length === 0 ? (
            <p>No selected-period attention item remains.</p>
          ) : (
            <ul className="dashboard-items">
              {workflow.attention.map((item) => (
                <li key={item.id} className={`is-${item.severity}`}>
                  <span className="dashboard-item-severity">{SEVERITY_TEXT[item.severity]}</span>
                  <strong>{item.title}</strong>
                  <span>{item.detail}</span>
                </li>
              ))}
            </ul>
          )}
        </section>
        <section className="dashboard-card" aria-labelledby="dashboard-recent-title">
          <h3 id="dashboard-recent-title">Recent activity</h3>
          <p className="dashboard-subhead">Existing selected-period records</p>
          {workflow.recentActivity.length === 0 ? (
            <p>No selected-period workflow activity has been recorded yet.</p>
          ) : (
            <ul className="dashboard-items">
              {workflow.recentActivity.map((event) => (
                <li key={event.id}>
                  <strong>{event.title}</strong>
                  <span>{event.detail}</span>
                  <time dateTime={event.timestamp}>{activityTime(event.timestamp, timeZone)}</time>
                </li>
              ))}
            </ul>
          )}
        </section>
      </div>

      {period && !workflow.periodComplete && <AskTheClient doc={doc} workflow={workflow} />}
    </div>
  );
}
