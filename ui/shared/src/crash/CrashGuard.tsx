// The crash screen every Ledvik page wraps round its window: a failure while
// drawing replaces the whole page with an explanation that saved data is
// safe, a reload, and the technical details to copy for support. The failure
// also goes to the console. A program may instead give its own short texts,
// shown without buttons.

import { Component, type ErrorInfo, type ReactNode } from 'react';
import { copyDiagnosticText, crashDiagnosticText } from './diagnostics';
import './crash.css';

export interface CrashTexts {
  /** The heading of the crash screen. */
  heading: string;
  /** The sentence under it. */
  text: string;
  /** What the console line starts with. */
  consoleLabel: string;
}

export interface SecondaryAction {
  label: string;
  run?: () => void;
}

interface Props {
  /** Written into the diagnostic text and the console line. */
  toolName: string;
  secondaryAction?: SecondaryAction;
  /** Default: reload the page. */
  reload?: () => void;
  /** A program's own short crash screen instead of the standard one. */
  texts?: CrashTexts;
  children: ReactNode;
}

type CopyStatus = 'idle' | 'copied' | 'failed';

interface State {
  error: unknown;
  crashed: boolean;
  componentStack: string;
  copyStatus: CopyStatus;
}

const initial: State = { error: null, crashed: false, componentStack: '', copyStatus: 'idle' };

const ownStyle = `
.ledvik-crash{--c-paper:var(--paper,#f5f2ea);--c-panel:var(--panel,#fffdf8);--c-ink:var(--ink,#17212b);
--c-muted:var(--muted,#5e6871);--c-border:var(--border,#c9c4b8);--c-signal:var(--signal,#1d7f78);
min-height:100vh;background:var(--c-paper);color:var(--c-ink);font-family:'Source Sans 3',sans-serif;
display:flex;align-items:flex-start;justify-content:center;padding:10vh 1rem 2rem;box-sizing:border-box}
.ledvik-crash__panel{max-width:680px;width:100%;background:var(--c-panel);border:1px solid var(--c-border);
border-radius:10px;padding:2rem 2.25rem}
.ledvik-crash__eyebrow{font-size:.75rem;letter-spacing:.12em;text-transform:uppercase;color:var(--c-signal);margin:0}
.ledvik-crash__title{font-family:'Source Serif 4',serif;font-weight:800;font-size:1.9rem;margin:.4rem 0 1rem}
.ledvik-crash__muted{color:var(--c-muted)}
.ledvik-crash__buttons{display:flex;gap:.75rem;flex-wrap:wrap;margin:1.25rem 0}
.ledvik-crash__buttons button{font:inherit;padding:.55rem 1.1rem;border-radius:6px;border:1px solid var(--c-border);
background:var(--c-panel);color:var(--c-ink);cursor:pointer}
.ledvik-crash__buttons .ledvik-crash__primary{background:var(--c-signal);border-color:var(--c-signal);color:#fff}
.ledvik-crash__details pre{font-family:'IBM Plex Mono',monospace;font-size:.8rem;max-height:240px;overflow:auto;
white-space:pre-wrap;overflow-wrap:anywhere;user-select:text;background:var(--c-paper);padding:.75rem;
border:1px solid var(--c-border);border-radius:6px}
@media (max-width:520px){.ledvik-crash__buttons button{width:100%}}
`;

export class CrashGuard extends Component<Props, State> {
  state: State = initial;

  static getDerivedStateFromError(error: unknown): Partial<State> {
    return { error, crashed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    this.setState({ componentStack: info.componentStack ?? '' });
    const label = this.props.texts?.consoleLabel ?? `[${this.props.toolName}] application render failed`;
    console.error(label, error, info);
  }

  private copy = () => {
    if (!this.state.crashed) return;
    const text = crashDiagnosticText(this.props.toolName, this.state.error, this.state.componentStack);
    const host = { clipboard: globalThis.navigator?.clipboard, document: globalThis.document };
    copyDiagnosticText(text, host).then(
      () => this.setState({ copyStatus: 'copied' }),
      () => this.setState({ copyStatus: 'failed' }),
    );
  };

  private secondary = () => {
    this.props.secondaryAction?.run?.();
    this.setState(initial);
  };

  render() {
    if (!this.state.crashed) return this.props.children;
    const { texts } = this.props;
    if (texts) {
      return (
        <section className="crash-screen" aria-labelledby="crash-heading">
          <h1 id="crash-heading">{texts.heading}</h1>
          <p>{texts.text}</p>
        </section>
      );
    }
    const { copyStatus } = this.state;
    const status =
      copyStatus === 'copied'
        ? 'Error details copied.'
        : copyStatus === 'failed'
          ? 'Copy failed. Select the details above and copy them manually.'
          : '';
    return (
      <div className="ledvik-crash">
        <style>{ownStyle}</style>
        <section className="ledvik-crash__panel" aria-labelledby="ledvik-crash-title">
          <p className="ledvik-crash__eyebrow">Ledvik Tools</p>
          <h1 id="ledvik-crash-title" className="ledvik-crash__title">Something went wrong</h1>
          <p>This screen stopped unexpectedly, so Ledvik Tools did not continue with a partial display.</p>
          <p className="ledvik-crash__muted">
            Saved data on disk remains available. Work that had not yet been saved may need to be entered again after
            reloading.
          </p>
          <div className="ledvik-crash__buttons">
            <button
              type="button"
              className="ledvik-crash__primary"
              onClick={() => (this.props.reload ?? (() => globalThis.location.reload()))()}
            >
              Reload Ledvik Tools
            </button>
            {this.props.secondaryAction ? (
              <button type="button" onClick={this.secondary}>
                {this.props.secondaryAction.label}
              </button>
            ) : null}
          </div>
          <details className="ledvik-crash__details">
            <summary>Technical details</summary>
            <pre aria-label="Error details">
              {crashDiagnosticText(this.props.toolName, this.state.error, this.state.componentStack)}
            </pre>
            <button type="button" onClick={this.copy}>
              Copy error details
            </button>
            <p role="status">{status}</p>
          </details>
        </section>
      </div>
    );
  }
}
