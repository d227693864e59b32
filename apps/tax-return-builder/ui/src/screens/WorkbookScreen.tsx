// The open workbook: the toolbar with its status, Save, the export and the
// workbook menu, the action blocker, the stale-figures banner and the five
// tabs. The window shell hands in the export of the workbook file.

import { useEffect, useState } from 'react';
import { messageOf, failureText } from '@ledvik/ui-shared/failure';
import { ControlDialog } from '../controls/ControlDialog';
import { QuietDeleteButton } from '../controls/QuietDeleteButton';
import { LoaderAccent } from '../controls/LoaderAccent';
import type { GuideTopic } from '../pages/CurrentTaxPage';
import { TabPage } from '../pages/TabPage';
import type { WorksheetName } from '../pages/worksheets';
import { workbookTabs, type WorkbookTab } from '../pages/workbookTabs';
import type { TaxWorkbookDocument } from '../document/document';
import type { CompiledOutput } from '../review/compiledOutput';
import type { ReviewRegister } from '../review/register';
import { useTaxWorkbook } from '../store/TaxWorkbookProvider';
import { ProgramMark } from './EntryFrame';
import {
  deleteWorkbookQuestion,
  exportDialogLines,
  exportDialogTitle,
  reviewWarningCount,
  rollTitle,
  rolledMessage,
  savedAtLabel,
  skippedWorkbookCount,
  toolbarParts,
} from './shellRules';
import { ask, showMessage } from './storage';
import { displayDate } from '@ledvik/ui-shared/display';

const savedListTime = (at: string) => {
  const d = new Date(at);
  return Number.isNaN(d.getTime()) ? at : d.toLocaleString('en-ZA', { dateStyle: 'medium', timeStyle: 'short' });
};

/**
 * Saves the workbook file of the document, that compiled output and the
 * store's review register: cancelled when the user closed the save dialog,
 * else the failure's text when it failed.
 */
export type ExportWorkbook = (document: TaxWorkbookDocument, compiled: CompiledOutput, register: ReviewRegister) => Promise<{ cancelled: boolean; error?: string }>;

export interface WorkbookScreenProps {
  onSetup: () => void;
  exportWorkbook: ExportWorkbook;
  /** Where the screen opens: the tab, a Current Tax worksheet or the Deferred Tax workspace, and whether the first compile is skipped. */
  initialTab?: WorkbookTab;
  initialWorksheet?: WorksheetName;
  initialWorkspaceOpen?: boolean;
  suppressFirstCompile?: boolean;
  onTabChange?: (tab: WorkbookTab) => void;
  onWorkspaceChange?: (open: boolean) => void;
  /** The toolbar's "Guide". */
  onGuide?: (opener: HTMLElement) => void;
  /** The Deferred Tax page's guide button, with the schedule row it names. */
  onDeferredGuide?: (opener: HTMLElement, rowId?: string) => void;
  /** The Current Tax page's guide buttons, with the worksheet topic. */
  onCurrentGuide?: (opener: HTMLElement, topic: GuideTopic) => void;
  onWorksheetsChange?: (open: ReadonlySet<WorksheetName>) => void;
}

export function WorkbookScreen(props: WorkbookScreenProps) {
  const { onSetup, exportWorkbook, onGuide } = props;
  const store = useTaxWorkbook();
  const { currentWorkbook, currentWorkbookId, unsavedChanges, needsRecompile, lastSavedAt, reviewRegister, workbookList, isLoading, isSaving } = store;
  const [tab, setTabState] = useState<WorkbookTab>(props.initialTab ?? 'current');
  // The opening worksheet, workspace and compile skip belong to the first tab shown only.
  const [firstTab, setFirstTab] = useState(true);
  const setTab = (next: WorkbookTab) => {
    setFirstTab(false);
    setTabState(next);
    props.onTabChange?.(next);
  };
  const [menuOpen, setMenuOpen] = useState(false);
  const [listOpen, setListOpen] = useState(false);
  const [rollOpen, setRollOpen] = useState<{ unsaved: boolean } | null>(null);
  const [blocker, setBlocker] = useState<string | null>(null);
  // The export dialog, with the output chosen when the button was pressed.
  const [exportAsked, setExportAsked] = useState<{ kept: CompiledOutput } | null>(null);
  const [exporting, setExporting] = useState(false);
  const toolbar = toolbarParts(currentWorkbook);

  useEffect(() => {
    if (!menuOpen) return undefined;
    const escape = (event: KeyboardEvent) => {
      if (event.key === 'Escape' && !event.defaultPrevented) setMenuOpen(false);
    };
    window.addEventListener('keydown', escape);
    return () => window.removeEventListener('keydown', escape);
  }, [menuOpen]);

  const closeMenu = () => {
    setMenuOpen(false);
    setListOpen(false);
  };

  const save = async () => {
    closeMenu();
    try {
      await store.saveWorkbook();
    } catch (error) {
      showMessage(`Save failed: ${messageOf(error, failureText(error))}`);
    }
  };

  const toggleList = async () => {
    const opening = !listOpen;
    setListOpen(opening);
    if (!opening) return;
    try {
      await store.refreshWorkbookList();
    } catch (error) {
      showMessage(`Could not refresh workbooks: ${messageOf(error, failureText(error))}`);
    }
  };

  const openSaved = async (id: string) => {
    closeMenu();
    try {
      await store.loadWorkbook(id);
    } catch (error) {
      showMessage(`Could not open workbook: ${messageOf(error, failureText(error))}`);
    }
  };

  const deleteSaved = async (id: string, entityName: string) => {
    if (!(await ask(deleteWorkbookQuestion(entityName)))) return;
    try {
      await store.deleteWorkbook(id);
    } catch (error) {
      showMessage(`Could not delete workbook: ${messageOf(error, failureText(error))}`);
    }
  };

  const newEntity = async () => {
    if (unsavedChanges && !(await ask('Discard unsaved changes and start a new entity workbook?'))) return;
    closeMenu();
    store.startNewWorkbook();
    onSetup();
  };

  const editSetup = () => {
    closeMenu();
    store.updateWorkbook({ setupComplete: false });
    onSetup();
  };

  const reset = async () => {
    if (!(await ask('Reset all tax data? Setup details are kept — only the tax entries will be cleared.'))) return;
    closeMenu();
    store.resetWorkbook();
  };

  const askRoll = async () => {
    if (
      unsavedChanges &&
      !(await ask('You have unsaved changes. Save this workbook before rolling forward — roll anyway using the figures currently on screen?'))
    ) {
      return;
    }
    setRollOpen({ unsaved: unsavedChanges });
  };

  const roll = async () => {
    setRollOpen(null);
    setBlocker(null);
    closeMenu();
    try {
      const next = await store.rollToNextYear();
      showMessage(rolledMessage(next.financialYearEnd));
    } catch (error) {
      setBlocker(`Roll forward failed: ${messageOf(error, failureText(error))}`);
    }
  };

  /** The output to export: a fresh compile while the figures are stale, else the stored one. */
  const exportOutput = () => (store.getState().needsRecompile ? store.compileWorkbook() : store.getState().compiledOutput);

  const runExport = async (compiled: CompiledOutput) => {
    setExportAsked(null);
    setRollOpen(null);
    closeMenu();
    setExporting(true);
    try {
      const { currentWorkbook: document, reviewRegister: register } = store.getState();
      const result = await exportWorkbook(document, compiled, register);
      if (!result.cancelled && result.error !== undefined) showMessage(`Export failed: ${result.error}`);
    } catch (error) {
      showMessage(`Export failed: ${messageOf(error, failureText(error))}`);
    } finally {
      setExporting(false);
    }
  };

  const pressExport = () => {
    const compiled = exportOutput();
    if (store.getState().reviewRegister.open.length > 0) setExportAsked({ kept: compiled });
    else void runExport(compiled);
  };

  const print = () => {
    closeMenu();
    if (needsRecompile) store.compileWorkbook();
    requestAnimationFrame(() => window.print());
  };

  const openCount = reviewRegister.open.length;
  const saved = savedAtLabel(lastSavedAt);
  return (
    <div className="tax-workbook">
      <header className="tax-topbar" data-guide-target="tax-topbar">
        <div className="tax-topbar__title">
          <ProgramMark />
          <h1>
            Tax Return Builder <LoaderAccent />
          </h1>
        </div>
        <div className="tax-topbar__workbook">
          {toolbar.identity && (
            // A long company name is cut with an ellipsis and the person stays whole after the separator; the title holds both in full.
            <span className="tax-topbar__identity" title={toolbar.identity}>
              {toolbar.company && <span className="tax-topbar__company">{toolbar.company}</span>}
              {toolbar.person && <span className="tax-topbar__person">{toolbar.company ? ` · ${toolbar.person}` : toolbar.person}</span>}
            </span>
          )}
          {toolbar.yearEnd && <span className="tax-meta">{displayDate(toolbar.yearEnd)}</span>}
          {toolbar.rate && <span className="tax-meta">{toolbar.rate}</span>}
        </div>
        <div className="tax-topbar__status" role="status">
          {unsavedChanges ? <em>Unsaved changes</em> : saved ? <span>{saved}</span> : null}
          {needsRecompile && <span>Compiled figures updating</span>}
          {openCount > 0 && <span>{reviewWarningCount(openCount)}</span>}
          {store.skippedWorkbookCount > 0 && <span>{skippedWorkbookCount(store.skippedWorkbookCount)}</span>}
        </div>
        <div className="tax-topbar__actions">
          {onGuide && (
            <button type="button" className="tax-button--outline" data-guide-target="tax-guide-entry-topbar" onClick={(event) => onGuide(event.currentTarget)}>
              Guide
            </button>
          )}
          <button type="button" className="tax-button--outline" data-guide-target="tax-menu-save" disabled={isSaving} onClick={() => void save()}>
            Save
          </button>
          <button
            type="button"
            className="tax-button--outline"
            data-guide-target="tax-menu-export"
            disabled={exporting}
            title={!exporting && needsRecompile ? 'Pending changes will be recompiled on export' : undefined}
            onClick={pressExport}
          >
            {exporting ? 'Exporting…' : needsRecompile ? 'Export workbook (will recompile)' : 'Export workbook'}
          </button>
          <button type="button" aria-expanded={menuOpen} data-guide-target="tax-menu-actions" onClick={() => (menuOpen ? closeMenu() : setMenuOpen(true))}>
            Menu
          </button>
        </div>
      </header>
      {menuOpen && (
        <>
          <button type="button" className="tax-menu-backdrop" aria-label="Close workbook actions" onClick={closeMenu} />
          <div className="tax-menu" role="region" aria-label="Workbook actions">
            <button type="button" aria-expanded={listOpen} onClick={() => void toggleList()}>
              Open ▾
            </button>
            {listOpen && (
              <div className="tax-menu__saved">
                <h3>Saved workbooks</h3>
                {workbookList.length === 0 ? (
                  <p>No saved workbooks yet. Use Save to store this one.</p>
                ) : (
                  <ul className="tax-menu__list">
                    {workbookList.map((summary) => (
                      <li key={summary.id} className={summary.id === currentWorkbookId ? 'tax-menu__row tax-menu__row--open' : 'tax-menu__row'}>
                        <button type="button" disabled={isLoading || isSaving} onClick={() => void openSaved(summary.id)}>
                          <span>{summary.entityName || 'Untitled workbook'}</span>
                          <span className="tax-meta">
                            {summary.yearOfAssessment || '—'} · saved {savedListTime(summary.updatedAt)}
                          </span>
                        </button>
                        <QuietDeleteButton
                          name={`Delete ${summary.entityName || 'workbook'}`}
                          disabled={isLoading || isSaving}
                          onClick={() => void deleteSaved(summary.id, summary.entityName)}
                        />
                      </li>
                    ))}
                  </ul>
                )}
              </div>
            )}
            <button type="button" data-guide-target="tax-new-entity" onClick={() => void newEntity()}>
              New entity
            </button>
            <button type="button" onClick={editSetup}>
              Edit setup
            </button>
            <button type="button" onClick={() => void reset()}>
              Reset workbook
            </button>
            <button
              type="button"
              data-guide-target="tax-roll-action"
              disabled={isSaving}
              title="Create and open next year's workbook with this year's closings as openings"
              onClick={() => void askRoll()}
            >
              Roll to next year
            </button>
            <button type="button" data-guide-target="tax-menu-print" onClick={print}>
              Save as PDF
            </button>
          </div>
        </>
      )}
      {blocker && (
        <div role="alert" className="tax-blocker" data-guide-target="tax-action-blocker">
          <strong>Workbook action blocked</strong>
          <p>{blocker}</p>
          <button type="button" onClick={() => setBlocker(null)}>
            Dismiss
          </button>
        </div>
      )}
      {needsRecompile && (
        <div className="tax-banner" data-guide-target="tax-dirty-banner">
          <p>Totals may be stale — recompile to refresh journals, disclosures, and reconciliation figures.</p>
          <p>
            Sign convention: a DTA increase credits tax expense; a DTL increase charges tax expense. Measured deferred rows need an item kind (asset or liability) before
            balances compute.
          </p>
          <button type="button" onClick={() => store.compileWorkbook()}>
            Recompile
          </button>
        </div>
      )}
      <nav className="tax-tabs" aria-label="Tax workpapers" data-guide-target="tax-tabs">
        {workbookTabs.map((t) => (
          <button key={t.key} type="button" aria-current={t.key === tab ? 'page' : undefined} onClick={() => setTab(t.key)}>
            {t.label}
          </button>
        ))}
      </nav>
      <main className="tax-page">
        <h2>{workbookTabs.find((t) => t.key === tab)!.label}</h2>
        <TabPage
          tab={tab}
          initialWorksheet={firstTab ? props.initialWorksheet : undefined}
          initialWorkspaceOpen={firstTab ? props.initialWorkspaceOpen : undefined}
          onWorkspaceChange={props.onWorkspaceChange}
          onDeferredGuide={props.onDeferredGuide}
          onCurrentGuide={props.onCurrentGuide}
          onWorksheetsChange={props.onWorksheetsChange}
          suppressFirstCompile={firstTab ? props.suppressFirstCompile : undefined}
        />
      </main>
      {exportAsked && (
        <ControlDialog
          title={exportDialogTitle}
          confirmLabel="Export anyway"
          target="tax-export-confirmation"
          onCancel={() => setExportAsked(null)}
          onConfirm={() => void runExport(exportAsked.kept)}
        >
          <ExportDialogBody open={openCount} blocking={reviewRegister.blocking.length} />
        </ControlDialog>
      )}
      {rollOpen && (
        <ControlDialog
          title={rollTitle(currentWorkbook.financialYearEnd)}
          confirmLabel="Create next-year workbook"
          target="tax-roll-confirmation"
          onCancel={() => setRollOpen(null)}
          onConfirm={() => void roll()}
        >
          {rollOpen.unsaved && (
            <p>
              <strong>You have unsaved changes. The roll will use the figures currently on screen.</strong>
            </p>
          )}
          <p>
            A NEW workbook is created and opened; this one is kept unchanged. Closing balances become openings: assessed loss carried forward, the recognised/unrecognised
            DTA split, the closing tax balance, capital development balances, and the deferred tax schedule.
          </p>
          <p>Measured rows carry closing CA/TB to opening and wait for new closings. Current-year amounts reset to zero.</p>
        </ControlDialog>
      )}
    </div>
  );
}

function ExportDialogBody({ open, blocking }: { open: number; blocking: number }) {
  const lines = exportDialogLines(open, blocking);
  return (
    <>
      <p>{lines.count}</p>
      {lines.emphasised && (
        <p>
          <strong>{lines.emphasised}</strong>
        </p>
      )}
      {lines.hint && <p>{lines.hint}</p>}
      <p>Export anyway?</p>
    </>
  );
}
