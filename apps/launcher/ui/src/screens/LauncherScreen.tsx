// The launcher page: header, update notice, greeting, tiles, footer, the
// VAT chooser and the welcome wizard. Data and callbacks come from the shell.

import { useState, type ReactNode } from 'react';
import { useEscapeCloses } from '@ledvik/ui-shared/modal/escape';
import { tileAvailability, tiles, type AvailabilityMap, type LaunchCommand, type Tile } from '../launcher/tiles';
import { boldRuns, moveStep, stepButtons, supportAddress, wizardSteps } from '../launcher/wizard';
import { ToolMark } from './ToolMark';

interface Props {
  version: string;
  update: { latest: string; url: string } | null;
  onGetUpdate(url: string): void;
  /** What the start did with a restore that was stopped part way, if anything. */
  restoreNotice?: string | null;
  greeting: string;
  alert: string | null;
  busy: string | null;
  availability: AvailabilityMap;
  inFlight: LaunchCommand | null;
  onTile(tile: Tile): void;
  chooserOpen: boolean;
  onChoose(command: 'launch_vat' | 'launch_diesel'): void;
  onCloseChooser(): void;
  auditAvailable: boolean;
  onAudit(): void;
  wizardOpen: boolean;
  onCloseWizard(): void;
  /** The header's backup and restore controls. */
  backupControls?: ReactNode;
}

function BusyLine({ text }: { text: string }) {
  return (
    <div className="busy-line" role="status" aria-live="polite">
      <span className="ring" aria-hidden="true" />
      {text}
    </div>
  );
}

function TileButton({ tile, index, props }: { tile: Tile; index: number; props: Props }) {
  const state = tileAvailability(tile, props.availability);
  const launching =
    props.inFlight !== null &&
    (tile.command === 'vat_chooser'
      ? props.inFlight === 'launch_vat' || props.inFlight === 'launch_diesel'
      : props.inFlight === tile.command);
  const stateLine = launching
    ? 'Opening…'
    : state.status === 'unavailable'
      ? 'Unavailable'
      : state.status === 'checking'
        ? 'Preparing'
        : '';
  const name =
    state.status === 'unavailable' && !launching
      ? `View why ${tile.title} is unavailable`
      : launching
        ? `Opening ${tile.title}`
        : `Open ${tile.title}`;
  return (
    <li>
      <button
        type="button"
        className={`tile tile--${state.status}${launching ? ' tile--launching' : ''}${props.inFlight && !launching ? ' tile--waiting' : ''}`}
        data-command={tile.command === 'vat_chooser' ? 'launch_vat' : tile.command}
        data-availability={state.status}
        aria-label={name}
        disabled={props.inFlight !== null}
        onClick={() => props.onTile(tile)}
      >
        <span className="tile__number">{String(index + 1).padStart(2, '0')}</span>
        <ToolMark toolKey={tile.key} />
        <span className="tile__text">
          <span className="tile__title">{tile.title}</span>
          <span className="tile__description">{tile.description}</span>
          {tile.detail ? <span className="tile__detail">{tile.detail}</span> : null}
        </span>
        <span className="tile__state">
          {stateLine}
          {stateLine === 'Preparing' ? (
            <span className="dots" aria-hidden="true">
              <i>.</i>
              <i>.</i>
              <i>.</i>
            </span>
          ) : null}
        </span>
        <span className="tile__arrow" aria-hidden="true">
          {launching ? <span className="ring" /> : '→'}
        </span>
      </button>
    </li>
  );
}

function VatChooser({ props }: { props: Props }) {
  const options = [
    { command: 'launch_vat' as const, label: 'Normal VAT', line: 'VAT201 vs books reconciliation' },
    { command: 'launch_diesel' as const, label: 'Fuel Register', line: 'SARS diesel refund support pack' },
  ];
  return (
    <div className="backdrop" onClick={props.onCloseChooser}>
      <div
        className="chooser"
        role="dialog"
        aria-modal="true"
        aria-labelledby="chooser-heading"
        onClick={(e) => e.stopPropagation()}
      >
        <p className="eyebrow">VAT Desk</p>
        <h2 id="chooser-heading">What do you need?</h2>
        <p>Choose Normal VAT for VAT201 reconciliations, or Fuel Register for farming diesel refund working papers.</p>
        {props.busy ? <BusyLine text={props.busy} /> : null}
        <div className="chooser__options">
          {options.map((o) => (
            <button
              key={o.command}
              type="button"
              className="chooser__option"
              disabled={props.inFlight !== null}
              onClick={() => props.onChoose(o.command)}
            >
              <strong>{o.label}</strong>
              <span>{props.inFlight === o.command ? 'Opening…' : o.line}</span>
            </button>
          ))}
        </div>
        <button type="button" className="plain" disabled={props.inFlight !== null} onClick={props.onCloseChooser}>
          Cancel
        </button>
      </div>
    </div>
  );
}

function Wizard({ onClose }: { onClose(): void }) {
  const [step, setStep] = useState(0);
  const current = wizardSteps[step]!;
  useEscapeCloses(true, onClose);
  return (
    <div className="backdrop backdrop--blur">
      <div className="wizard" role="dialog" aria-modal="true" aria-labelledby="wizard-heading">
        <button type="button" className="wizard__close" aria-label="Close" onClick={onClose}>
          ×
        </button>
        <svg className="wrench" role="img" aria-label="Wrench doodle" viewBox="0 0 64 64" width="64" height="64">
          <path d="M40 8a14 14 0 0 0-12 20L10 46a5 5 0 0 0 8 8l18-18a14 14 0 0 0 20-12l-8 4-6-6 4-8z" fill="none" stroke="currentColor" strokeWidth="3" strokeLinejoin="round" />
        </svg>
        <p className="eyebrow">{current.eyebrow}</p>
        <h2 id="wizard-heading">{current.heading}</h2>
        <p>
          {boldRuns(current.text).map((r, i) => (r.bold ? <strong key={i}>{r.text}</strong> : <span key={i}>{r.text}</span>))}
          {current.withSupportLink ? (
            <>
              {' '}
              <a href={`mailto:${supportAddress}`}>{supportAddress}</a>. We built these tools for you, and we'll keep making
              them better.
            </>
          ) : null}
        </p>
        <div className="wizard__dots" aria-hidden="true">
          {wizardSteps.map((_, i) => (
            <span key={i} className={i === step ? 'dot dot--on' : 'dot'} />
          ))}
        </div>
        <div className="wizard__buttons">
          {stepButtons(step).map((label) => (
            <button
              key={label}
              type="button"
              className={label === 'Back' ? 'plain' : 'primary'}
              onClick={() => (label === 'Back' ? setStep(moveStep(step, -1)) : label === 'Next' ? setStep(moveStep(step, 1)) : onClose())}
            >
              {label}
            </button>
          ))}
        </div>
      </div>
    </div>
  );
}

export function LauncherScreen(props: Props) {
  return (
    <div className="launcher">
      <div className="launcher__column">
        <header className="launcher__header">
          <div className="brand">
            <img src="/brand/ledvik-tools-mark.svg" alt="Ledvik" width="36" height="36" />
            <strong>Ledvik Tools</strong>
          </div>
          <div className="header__end">
            {props.backupControls}
            <span className="version">v{props.version}</span>
          </div>
        </header>
        <main>
          {props.update ? (
            <section className="update" aria-label="Update available">
              <span>Version {props.update.latest} is available.</span>
              <button type="button" className="button button--neutral button--xs" onClick={() => props.onGetUpdate(props.update!.url)}>
                Get the update
              </button>
            </section>
          ) : null}
          {props.restoreNotice ? (
            <section className="restore-notice" role="status" aria-label="Interrupted restore">
              <p>{props.restoreNotice}</p>
            </section>
          ) : null}
          <section className="greeting">
            <h1>{props.greeting}</h1>
            <p>Open the tool you need and get straight to work.</p>
          </section>
          {props.alert ? (
            <div className="alert" role="alert">
              <strong>Tool could not be opened</strong>
              <p>{props.alert}</p>
            </div>
          ) : null}
          {props.busy ? <BusyLine text={props.busy} /> : null}
          <ul className="tiles" aria-label="Ledvik tools" aria-busy={props.inFlight !== null}>
            {tiles.map((tile, i) => (
              <TileButton key={tile.key} tile={tile} index={i} props={props} />
            ))}
          </ul>
        </main>
        <footer className="launcher__footer">
          <div>
            <a href={`mailto:${supportAddress}?subject=Ledvik%20Tools%20Support`}>
              <span className="help-sign" aria-hidden="true">?</span> Help &amp; Support
            </a>
            <a href={`mailto:${supportAddress}?subject=Tool%20Suggestion`}>Suggest a tool</a>
          </div>
          {props.auditAvailable ? (
            <button type="button" className="audit-link" onClick={props.onAudit}>
              Ledvik Audit <span aria-hidden="true">↗</span>
            </button>
          ) : null}
        </footer>
      </div>
      {props.chooserOpen ? <VatChooser props={props} /> : null}
      {props.wizardOpen ? <Wizard onClose={props.onCloseWizard} /> : null}
    </div>
  );
}
