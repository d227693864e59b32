// The window's close while a screen holds unsaved work: the suite's close
// guard holds it and this asks what to do.

import { useEffect, useState } from 'react';
import { closeWindow, installCloseGuard } from '@ledvik/ui-shared/close';
import { ModalDialog } from './ModalDialog';
import { windowHeldWork, type HeldWorkRegister } from './heldWork';

const NOT_SAVED = 'Not everything could be saved, so the window stays open. Your changes are still on screen.';

export function CloseGuard({ register = windowHeldWork }: { register?: HeldWorkRegister }) {
  const [asking, setAsking] = useState(false);
  const [saving, setSaving] = useState(false);
  const [problem, setProblem] = useState('');
  useEffect(() => {
    const guard = installCloseGuard({
      holdsWork: () => register.holdsWork,
      onCloseRequested: () => {
        setProblem('');
        setAsking(true);
      },
    });
    return () => guard.dispose();
  }, [register]);
  if (!asking) return null;
  const keepWorking = () => {
    if (!saving) setAsking(false);
  };
  const saveAndClose = async () => {
    setSaving(true);
    setProblem('');
    const saved = await register.saveAll();
    setSaving(false);
    if (saved) closeWindow();
    else setProblem(NOT_SAVED);
  };
  return (
    <ModalDialog label="Close Ledvik Audit?" onEscape={keepWorking}>
      <h3>Close Ledvik Audit?</h3>
      <p>Some changes on screen are not saved yet.</p>
      {problem ? <p role="alert">{problem}</p> : null}
      {saving ? <p role="status">Saving…</p> : null}
      <div className="form-buttons">
        <button type="button" disabled={saving} onClick={() => void saveAndClose()}>
          Save and close
        </button>
        <button type="button" disabled={saving} onClick={() => closeWindow()}>
          Close without saving
        </button>
        <button type="button" data-initial-focus disabled={saving} onClick={keepWorking}>
          Keep working
        </button>
      </div>
    </ModalDialog>
  );
}
