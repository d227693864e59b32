// The saved entities: open one, delete one, or create a new one.

import { useEffect, useState } from 'react';
import { messageOf, failureText } from '@ledvik/ui-shared/failure';
import { ControlDialog } from '../controls/ControlDialog';
import { QuietDeleteButton } from '../controls/QuietDeleteButton';
import type { DamagedTaxWorkbook, TaxWorkbookSummary } from '../records';
import { useTaxWorkbook } from '../store/TaxWorkbookProvider';
import { damagedLine, deleteEntityTitle, greetingAt, greetingKey, nextGreetingIndex, skippedLine, startRowMeta, untilNextMinute } from './entryRules';
import { readStored, showMessage, writeStored } from './storage';

let greetingIndex: number | undefined;

/** This start's greeting: chosen once per page load. */
function startGreeting(): number {
  if (greetingIndex === undefined) {
    greetingIndex = nextGreetingIndex(readStored(greetingKey));
    writeStored(greetingKey, String(greetingIndex));
  }
  return greetingIndex;
}

function useMinuteClock(): Date {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout>;
    const tick = () => {
      setNow(new Date());
      timer = setTimeout(tick, untilNextMinute(new Date()));
    };
    timer = setTimeout(tick, untilNextMinute(new Date()));
    const reread = () => setNow(new Date());
    const visible = () => {
      if (document.visibilityState === 'visible') reread();
    };
    window.addEventListener('focus', reread);
    document.addEventListener('visibilitychange', visible);
    return () => {
      clearTimeout(timer);
      window.removeEventListener('focus', reread);
      document.removeEventListener('visibilitychange', visible);
    };
  }, []);
  return now;
}

export function StartScreen({ onCreate, onOpened }: { onCreate: () => void; onOpened: () => void }) {
  const { workbookList, skippedWorkbookCount, damagedWorkbooks, isLoading, isSaving, loadWorkbook, openBackupOf, deleteWorkbook } = useTaxWorkbook();
  const [busyId, setBusyId] = useState<string | null>(null);
  const [restored, setRestored] = useState('');
  const [toDelete, setToDelete] = useState<TaxWorkbookSummary | null>(null);
  const [index] = useState(startGreeting);
  const now = useMinuteClock();
  const { headline, subline } = greetingAt(index, now);
  const disabled = isLoading || isSaving || busyId !== null;

  const open = async (summary: TaxWorkbookSummary) => {
    if (disabled) return;
    setBusyId(summary.id);
    try {
      await loadWorkbook(summary.id);
      onOpened();
    } catch (error) {
      showMessage(`Could not open workbook: ${messageOf(error, failureText(error))}`);
    } finally {
      setBusyId(null);
    }
  };

  const openBackup = async (damaged: DamagedTaxWorkbook) => {
    if (disabled) return;
    setBusyId(damaged.id);
    try {
      const line = await openBackupOf(damaged);
      if (line !== null) {
        setRestored(line);
        onOpened();
      }
    } catch (error) {
      showMessage(`Could not open the backup: ${messageOf(error, failureText(error))}`);
    } finally {
      setBusyId(null);
    }
  };

  const confirmDelete = async () => {
    if (!toDelete || busyId !== null) return;
    const summary = toDelete;
    setBusyId(summary.id);
    try {
      await deleteWorkbook(summary.id);
    } catch (error) {
      showMessage(`Could not delete workbook: ${messageOf(error, failureText(error))}`);
    } finally {
      setBusyId(null);
      setToDelete(null);
    }
  };

  return (
    <section className="tax-panel" data-guide-target="tax-startup" aria-labelledby="tax-startup-title">
      <div className="tax-greeting">
        <div>
          <h2 id="tax-startup-title">{headline}</h2>
          <p className="tax-lead">{subline}</p>
        </div>
        <img src="/illustrations/tax-workpaper.svg" width={96} height={96} alt="" />
      </div>
      {skippedWorkbookCount > 0 && (
        <div role="alert" className="tax-alert" data-guide-target="tax-startup-unreadable">
          <p>{skippedLine(skippedWorkbookCount)}</p>
          <ul className="tax-damaged-list" aria-label="Saved workbooks that could not be read">
            {damagedWorkbooks.map((damaged) => (
              <li key={damaged.file}>
                <p>{damagedLine(damaged)}</p>
                {damaged.backup !== null ? (
                  <button type="button" onClick={() => void openBackup(damaged)} disabled={disabled}>
                    {busyId === damaged.id ? 'Opening…' : `Open the backup of ${damaged.backup.entityName || 'this entity'}`}
                  </button>
                ) : null}
              </li>
            ))}
          </ul>
        </div>
      )}
      {restored !== '' && (
        <p role="status" className="tax-meta">
          {restored}
        </p>
      )}
      <div data-guide-target="tax-startup-workbooks">
        {workbookList.length === 0 && damagedWorkbooks.length > 0 ? null : workbookList.length === 0 ? (
          <p>No saved entities yet. Create one when you are ready for this year&apos;s return.</p>
        ) : (
          <ul className="tax-saved-list" aria-label="Saved entities">
            {workbookList.map((summary) => (
              <li key={summary.id} className="tax-saved-list__row">
                <button type="button" className="tax-saved-list__text" onClick={() => void open(summary)} disabled={disabled}>
                  <span className="tax-saved-list__name">{summary.entityName || 'Untitled entity'}</span>
                  <span className="tax-meta">{startRowMeta(summary)}</span>
                </button>
                <button type="button" onClick={() => void open(summary)} disabled={disabled}>
                  {busyId === summary.id && toDelete === null ? 'Opening…' : 'Open'}
                </button>
                <QuietDeleteButton name={`Delete ${summary.entityName || 'this entity'}`} onClick={() => setToDelete(summary)} disabled={disabled} />
              </li>
            ))}
          </ul>
        )}
      </div>
      <button type="button" className="tax-button--primary" data-guide-target="tax-startup-create" onClick={onCreate}>
        Create new entity
      </button>
      <p className="tax-meta">On successful save, Setup creates a separate workbook. Save later changes when you are done.</p>
      {toDelete && (
        <ControlDialog
          title={deleteEntityTitle(toDelete.entityName)}
          confirmLabel="Delete workbook"
          target="tax-delete-confirmation"
          onCancel={() => setToDelete(null)}
          onConfirm={() => void confirmDelete()}
        >
          <p>This permanently removes the selected saved workbook.</p>
          <p>
            <strong>This cannot be undone.</strong>
          </p>
        </ControlDialog>
      )}
    </section>
  );
}
