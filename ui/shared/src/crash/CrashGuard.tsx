// The crash screen every Ledvik page wraps round its window: a failure while
// drawing replaces the whole page with a fixed explanation, and the failure
// goes to the console for whoever looks into it. It offers no buttons.

import { Component, type ErrorInfo, type ReactNode } from 'react';
import './crash.css';

export interface CrashTexts {
  /** The heading of the crash screen. */
  heading: string;
  /** The sentence under it. */
  text: string;
  /** What the console line starts with. */
  consoleLabel: string;
}

interface Props extends CrashTexts {
  children: ReactNode;
}

interface State {
  crashed: boolean;
}

export class CrashGuard extends Component<Props, State> {
  state: State = { crashed: false };

  static getDerivedStateFromError(): State {
    return { crashed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error(this.props.consoleLabel, error, info.componentStack);
  }

  render() {
    if (!this.state.crashed) return this.props.children;
    return (
      <section className="crash-screen" aria-labelledby="crash-heading">
        <h1 id="crash-heading">{this.props.heading}</h1>
        <p>{this.props.text}</p>
      </section>
    );
  }
}
