// Step 1: create a protected project or unlock an existing one.

import { useRef, useState } from 'react';
import { ModalLayer } from '@ledvik/ui-shared/modal';
import type { FrameState, ScrubberFrame } from '../frame/frame';
import { EMPTY_FORM, cloud_service, cloud_warning, create_form_error, open_form_error, type FormMode, type ProjectForm } from './projectForm';
import { failureText } from '@ledvik/ui-shared/failure';

interface Props {
  frame: ScrubberFrame;
  state: FrameState;
  desktop: boolean;
  /** The form's mode when the step first shows (tests draw each). */
  initialMode?: FormMode;
  initialForm?: ProjectForm;
}

/** On the suite's modal layer: Escape closes it, focus stays inside and the page behind is inert. */
function HowItWorks({ onClose }: { onClose: () => void }) {
  return (
    <ModalLayer onCancel={onClose}>
    <div className="modal-backdrop" onClick={onClose}>
      <div className="modal" role="dialog" aria-modal="true" aria-labelledby="how-title" onClick={(e) => e.stopPropagation()}>
        <h2 id="how-title">A safe round trip for your workbook</h2>
        <p className="round-trip">
          <span>Original workbook</span> → <span>Sanitized copy</span> → <span>External improvement</span> → <span>Restored copy</span>
        </p>
        <ol>
          <li>Choose files. Ledvik scans them locally.</li>
          <li>Review the confidential information it found.</li>
          <li>Export sanitized copies without changing the originals.</li>
          <li>Reopen the protected project later to restore original names into an improved workbook.</li>
        </ol>
        <button type="button" data-initial-focus className="primary" onClick={onClose}>
          Got it
        </button>
      </div>
    </div>
    </ModalLayer>
  );
}

function CreateHelp() {
  const [more, setMore] = useState(false);
  return (
    <aside className="help-box">
      <h3>
        What is a scrubber project?{' '}
        <button type="button" className="help-toggle" title="Explain which folder to choose" aria-expanded={more} onClick={() => setMore(!more)}>
          ?
        </button>
      </h3>
      <ul>
        <li>It is a normal local folder for one sanitizing job, such as one client or audit file set.</li>
        <li>Ledvik creates .ledvik-scrubber for private project data and sanitized-output for exports.</li>
        <li>The encrypted vault remembers which real values map to placeholders like Client-0001. Keep the passphrase safe.</li>
      </ul>
      {more && (
        <div className="help-more">
          <p>
            Choose one normal folder per job, for example "Client ABC Scrubber Project". The original workbooks may sit in an "originals" subfolder
            there, or you can add them from elsewhere later.
          </p>
          <p>"Create project" creates two folders inside it:</p>
          <ul>
            <li>
              <code>.ledvik-scrubber</code>: private encrypted project data and the mapping vault.
            </li>
            <li>
              <code>sanitized-output</code>: the sanitized Excel, CSV, Markdown and safe report files exported later.
            </li>
          </ul>
          <p>You add the workbooks on the next screen. The folder picker is your operating system's own dialog.</p>
        </div>
      )}
    </aside>
  );
}

function OpenHelp() {
  return (
    <aside className="help-box">
      <h3>What folder should I choose?</h3>
      <ul>
        <li>Select the client/engagement folder you used when you clicked Create project.</li>
        <li>Do not select an Excel file. Select the folder that contains .ledvik-scrubber.</li>
        <li>The folder picker is the operating-system dialog (GTK on Linux). Use the folder list — Ledvik does not own Ctrl+L / path paste in that dialog.</li>
        <li>The passphrase unlocks the encrypted mapping vault. If you lost it, Ledvik cannot recover it.</li>
      </ul>
    </aside>
  );
}

export function ProjectPicker({ frame, state, desktop, initialMode = 'none', initialForm = EMPTY_FORM }: Props) {
  const [mode, setMode] = useState<FormMode>(initialMode);
  const [form, setForm] = useState<ProjectForm>(initialForm);
  const [formError, setFormError] = useState<string | null>(null);
  const [howOpen, setHowOpen] = useState(false);
  const formRef = useRef<HTMLElement>(null);
  const busy = state.busy !== null;
  const update = (patch: Partial<ProjectForm>) => setForm((current) => ({ ...current, ...patch }));

  const choose = (next: FormMode) => {
    setMode(next);
    setFormError(null);
    requestAnimationFrame(() => formRef.current?.scrollIntoView({ behavior: 'smooth' }));
  };

  const browse = async () => {
    const title = mode === 'create' ? 'Choose a folder for the new project' : 'Choose the project folder';
    try {
      const folder = await frame.pickFolder(title);
      if (folder !== null) update({ folder });
    } catch (failure) {
      frame.setError(failureText(failure));
    }
  };

  const submit = () => {
    setFormError(null);
    const problem = mode === 'create' ? create_form_error(form) : open_form_error(form);
    if (problem !== null) {
      setFormError(problem);
      return;
    }
    if (mode === 'create') void frame.createProject(form.folder, form.name, form.passphrase);
    else void frame.openProject(form.folder, form.passphrase);
  };

  const service = mode === 'create' ? cloud_service(form.folder) : null;

  return (
    <section className="screen welcome">
      <div className="hero">
        <img src="/illustrations/sanitize-document.svg" width={140} height={140} alt="" />
        <h2>Prepare Excel files for AI</h2>
        <p>Ledvik finds client-identifying information and creates safe copies. Your originals stay unchanged.</p>
        <p className="privacy-line">Local only · Encrypted vault · Human review before upload</p>
      </div>
      {!desktop && (
        <div className="notice error" role="alert">
          The desktop backend is not available. Use the installed Ledvik Data Scrubber desktop program: this browser preview cannot access local files
          or the encrypted vault.
        </div>
      )}
      <div className="choices">
        <button type="button" className="choice" disabled={busy || !desktop} onClick={() => choose('create')}>
          <strong>Choose Excel files</strong>
          <span>Create a protected client project, then add one or more workbooks.</span>
        </button>
        <button type="button" className="choice" disabled={busy || !desktop} onClick={() => choose('open')}>
          <strong>Open a previous project</strong>
          <span>Continue a workspace and reuse its encrypted placeholder mapping.</span>
        </button>
      </div>
      <button type="button" className="text-button" onClick={() => setHowOpen(true)}>
        How does this work?
      </button>
      {howOpen && <HowItWorks onClose={() => setHowOpen(false)} />}
      {mode !== 'none' && (
        <section className="project-form" ref={formRef} aria-labelledby="form-title">
          <h2 id="form-title">{mode === 'create' ? 'Create a new project' : 'Open an existing project'}</h2>
          <p>
            {mode === 'create'
              ? 'Choose where this client or engagement workspace should live. Ledvik will keep the sensitive mapping vault encrypted inside that folder.'
              : 'Choose the same folder you originally selected when you created the project. Ledvik will unlock the encrypted mapping vault from there.'}
          </p>
          {mode === 'create' ? <CreateHelp /> : <OpenHelp />}
          <label className="field">
            <span>Project folder</span>
            <span className="folder-row">
              <input readOnly value={form.folder} placeholder="No folder selected" aria-label="Project folder" />
              <button type="button" disabled={busy} onClick={() => void browse()}>
                Browse…
              </button>
            </span>
          </label>
          {service !== null && (
            <div className="notice warning">
              <p>{cloud_warning(service)}</p>
              <label className="check">
                <input type="checkbox" checked={form.cloudAcknowledged} onChange={(e) => update({ cloudAcknowledged: e.target.checked })} /> I understand
                and want to continue with this folder.
              </label>
            </div>
          )}
          {mode === 'create' && (
            <label className="field">
              <span>Project name (e.g. client code - never use it to store the real client name if you prefer)</span>
              <input value={form.name} onChange={(e) => update({ name: e.target.value })} />
            </label>
          )}
          <label className="field">
            <span>{mode === 'create' ? 'Vault passphrase (min 8 characters - it cannot be recovered if lost)' : 'Vault passphrase'}</span>
            <input type="password" value={form.passphrase} onChange={(e) => update({ passphrase: e.target.value })} />
          </label>
          {mode === 'create' && (
            <label className="field">
              <span>Confirm passphrase</span>
              <input type="password" value={form.confirmation} onChange={(e) => update({ confirmation: e.target.value })} />
            </label>
          )}
          {formError !== null && (
            <p className="form-error" role="alert">
              {formError}
            </p>
          )}
          <div className="buttons">
            <button type="button" className="primary" disabled={busy} onClick={submit}>
              {mode === 'create' ? 'Create project' : 'Unlock and open'}
            </button>
            <button type="button" disabled={busy} onClick={() => setMode('none')}>
              Cancel
            </button>
          </div>
        </section>
      )}
    </section>
  );
}
