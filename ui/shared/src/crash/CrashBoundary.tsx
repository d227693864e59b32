// The crash boundary a program wraps round its whole interface: a failure
// while drawing replaces the page with a centred panel that says saved data
// is safe, offers a reload (and a program's optional second action) and keeps
// the technical details, collapsed, for copying to support. The failure also
// goes to the console. The panel carries its own styles, so it draws even
// when the program's style sheet is what failed; it takes the program's
// colour tokens where they exist.

import { Component, type ErrorInfo, type ReactNode } from 'react';
import { buildCrashReport, copyOutcome } from './diagnostics';

export interface CrashSecondaryAction {
  label: string;
  onSelect?: () => void;
}

export interface CrashBoundaryProps {
  /** The program's display name, written into the report and the console line. */
  toolName: string;
  /** What the reload button does; by default the page reloads itself. */
  reloadApplication?: () => void;
  secondaryAction?: CrashSecondaryAction;
  children: ReactNode;
}

export type CopyStatus = 'idle' | 'copied' | 'failed';

interface State {
  error: unknown;
  failed: boolean;
  componentStack: string;
  copyStatus: CopyStatus;
}

const initial: State = { error: null, failed: false, componentStack: '', copyStatus: 'idle' };

export const copyStatusText: Record<CopyStatus, string> = {
  idle: '',
  copied: 'Error details copied.',
  failed: 'Copy failed. Select the details above and copy them manually.',
};

const ownStyle = `
.ledvik-crash{--lc-paper:var(--paper,var(--bg,#f5f2ea));--lc-panel:var(--surface,#fffdf8);--lc-ink:var(--ink,#17212b);
--lc-muted:var(--muted,#5e6871);--lc-border:var(--border,#c9c4b8);--lc-accent:var(--signal,#1d7f78);
box-sizing:border-box;min-height:100vh;width:100%;display:flex;align-items:center;justify-content:center;
padding:24px 16px;background:var(--lc-paper);color:var(--lc-ink);
font-family:'Source Sans 3',system-ui,sans-serif;font-size:.9375rem;line-height:1.5}
.ledvik-crash *,.ledvik-crash *::before,.ledvik-crash *::after{box-sizing:border-box}
.ledvik-crash__panel{width:100%;max-width:680px;padding:32px;background:var(--lc-panel);border:1px solid var(--lc-border);
border-radius:18px;box-shadow:0 18px 48px rgba(15,27,45,.12)}
.ledvik-crash__eyebrow{margin:0 0 8px;color:var(--lc-muted);font-size:.8125rem;font-weight:600;letter-spacing:.08em;text-transform:uppercase}
.ledvik-crash__title{margin:0 0 12px;font-family:'Source Serif 4',Georgia,serif;font-weight:800;font-size:2rem;line-height:1.2}
.ledvik-crash__lead{margin:0 0 8px;font-size:1rem}
.ledvik-crash__work-note{margin:0;color:var(--lc-muted)}
.ledvik-crash__actions{display:flex;flex-wrap:wrap;gap:12px;margin:24px 0}
.ledvik-crash__button{min-height:42px;padding:8px 20px;border:1px solid var(--lc-ink);border-radius:999px;
background:transparent;color:var(--lc-ink);font:inherit;font-weight:600;cursor:pointer}
.ledvik-crash__button--primary{background:var(--lc-ink);color:var(--lc-panel)}
.ledvik-crash__button:focus-visible,.ledvik-crash__details-summary:focus-visible,.ledvik-crash__diagnostic:focus-visible{
outline:3px solid var(--lc-accent);outline-offset:2px}
.ledvik-crash__details{border-top:1px solid var(--lc-border);padding-top:12px}
.ledvik-crash__details-summary{cursor:pointer;font-weight:600}
.ledvik-crash__diagnostic{margin:12px 0;max-height:240px;overflow:auto;padding:12px;white-space:pre-wrap;
overflow-wrap:anywhere;word-break:break-all;user-select:text;font-family:'IBM Plex Mono',ui-monospace,Consolas,monospace;
font-size:.8125rem;background:var(--lc-paper);border:1px solid var(--lc-border);border-radius:8px}
.ledvik-crash__copy-row{display:flex;flex-wrap:wrap;align-items:center;gap:12px}
.ledvik-crash__copy-status{margin:0;color:var(--lc-muted)}
@media (max-width:520px){.ledvik-crash__panel{padding:24px 16px}.ledvik-crash__actions{flex-direction:column}
.ledvik-crash__button{width:100%}.ledvik-crash__copy-row{flex-direction:column;align-items:stretch}}
`;

export class CrashBoundary extends Component<CrashBoundaryProps, State> {
  state: State = initial;

  static getDerivedStateFromError(error: unknown): Partial<State> {
    return { error, failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    this.setState({ componentStack: info.componentStack ?? '' });
    console.error(`[${this.props.toolName}] application render failed`, error, info);
  }

  private reload = () => {
    if (this.props.reloadApplication) this.props.reloadApplication();
    else globalThis.location.reload();
  };

  private secondary = () => {
    this.props.secondaryAction?.onSelect?.();
    this.setState(initial);
  };

  private copy = () => {
    if (!this.state.failed) return;
    const report = buildCrashReport(this.props.toolName, this.state.error, this.state.componentStack);
    const host = { clipboard: globalThis.navigator?.clipboard, document: globalThis.document };
    void copyOutcome(report, host).then((copyStatus) => this.setState({ copyStatus }));
  };

  render() {
    if (!this.state.failed) return this.props.children;
    const { secondaryAction, toolName } = this.props;
    return (
      <div className="ledvik-crash">
        <style>{ownStyle}</style>
        <section className="ledvik-crash__panel" aria-labelledby="ledvik-crash-title">
          <p className="ledvik-crash__eyebrow">Ledvik Tools</p>
          <h1 id="ledvik-crash-title" className="ledvik-crash__title">
            Something went wrong
          </h1>
          <p className="ledvik-crash__lead">
            This screen stopped unexpectedly, so Ledvik Tools did not continue with a partial display.
          </p>
          <p className="ledvik-crash__work-note">
            Saved data on disk remains available. Work that had not yet been saved may need to be entered again after
            reloading.
          </p>
          <div className="ledvik-crash__actions">
            <button type="button" className="ledvik-crash__button ledvik-crash__button--primary" onClick={this.reload}>
              Reload Ledvik Tools
            </button>
            {secondaryAction ? (
              <button type="button" className="ledvik-crash__button" onClick={this.secondary}>
                {secondaryAction.label}
              </button>
            ) : null}
          </div>
          <details className="ledvik-crash__details">
            <summary className="ledvik-crash__details-summary">Technical details</summary>
            <pre className="ledvik-crash__diagnostic" aria-label="Error details" tabIndex={0}>
              {buildCrashReport(toolName, this.state.error, this.state.componentStack)}
            </pre>
            <div className="ledvik-crash__copy-row">
              <button type="button" className="ledvik-crash__button" onClick={this.copy}>
                Copy error details
              </button>
              <p className="ledvik-crash__copy-status" role="status" aria-live="polite">
                {copyStatusText[this.state.copyStatus]}
              </p>
            </div>
          </details>
        </section>
      </div>
    );
  }
}
