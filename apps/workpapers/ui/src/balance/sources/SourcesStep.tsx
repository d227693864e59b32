// The set-up step "Before the paper starts", shown in place of the stages
// while the paper lacks its trial balance or general ledger, or while the
// user changes them; and the header's note of the sources in use with its
// "Change" button. Every failure is shown on the step; the paper on screen
// changes only when a source is taken.

import { useRef, useState } from 'react';
import type { Inspection } from '@ledvik/ui-shared/measures';

import type { BalanceApi } from '../balanceApi/balanceApi';
import type { BalancePaper } from '../rules/document';
import { guardStaleness } from '../rules/working';
import { MeasuresChooser } from '../../paper/MeasuresChooser';
import type { SelectedTrialBalanceAnswer } from '../../paper/trialBalanceLines';
import { failureText } from '../../windowApi';
import {
  droppedTrialBalance,
  importLedgerFile,
  importedReading,
  ledgerTidyFailureText,
  noCleanedLedgerProblem,
  retainedReadingLabel,
  selectionProblem,
  setTrialBalanceSource,
  setupHeading,
  sourceNote,
  sourcesInPlace,
  tooMessyPrefix,
  type BroughtSources,
} from './sources';

/** What the window keeps of its sources between renders: the offered readings, the remembered problems and the change mode. */
export function useBalanceSources() {
  const [candidates, setCandidates] = useState<unknown[]>([]);
  const [sourceProblem, setSourceProblem] = useState('');
  const [ledgerProblem, setLedgerProblem] = useState('');
  const [changing, setChanging] = useState(false);
  return {
    candidates,
    sourceProblem,
    ledgerProblem,
    changing,
    setCandidates,
    setSourceProblem,
    setLedgerProblem,
    setChanging,
    /** Takes what opening brought in; a restored paper brings nothing in. */
    take(brought: Omit<BroughtSources, 'paper'> | null) {
      setCandidates(brought?.candidates ?? []);
      setSourceProblem(brought?.sourceProblem ?? '');
      setLedgerProblem(brought?.ledgerProblem ?? '');
      setChanging(false);
    },
    /** Whether the set-up step stands in place of the stages. */
    blocks: (paper: BalancePaper, token: string | null) => changing || !sourcesInPlace(paper, token),
  };
}

export type BalanceSources = ReturnType<typeof useBalanceSources>;

interface WindowHooks {
  api: BalanceApi;
  sources: BalanceSources;
  busy: boolean;
  /** The token of the saved version, null for a paper never saved. */
  token: string | null;
  /** Runs one operation of the window; ignored while another runs. */
  operate: (label: string, work: () => Promise<void>) => void;
  /** The paper on screen now. */
  paperNow: () => BalancePaper | null;
  /** Puts a changed paper on screen. */
  edit: (next: BalancePaper) => void;
}

/** The header's line of the sources in use and its "Change" button. */
export function SourceNote({ paper, api, sources, busy, token, operate }: { paper: BalancePaper } & Omit<WindowHooks, 'paperNow' | 'edit'>) {
  const note = sourceNote(paper);
  if (note === null || sources.blocks(paper, token)) return null;
  const change = () =>
    operate('Reading the trial balance', async () => {
      const readings = await api.adoptTb(paper.kind, paper.client, paper.yearEnd);
      sources.setCandidates(readings);
      sources.setSourceProblem('');
      sources.setChanging(true);
    });
  return (
    <p className="bp-source-note">
      <span>{note}</span>{' '}
      <button type="button" disabled={busy} onClick={change}>
        Change
      </button>
    </p>
  );
}

export function SourcesStep({ paper, api, sources, busy, token, operate, paperNow, edit }: { paper: BalancePaper } & WindowHooks) {
  const [replacing, setReplacing] = useState(false);
  const [review, setReview] = useState<{ path: string; inspection: Inspection } | null>(null);
  const [tidyNote, setTidyNote] = useState('');
  const ledgerInput = useRef<HTMLInputElement>(null);
  const hasLedger = !!paper.ledger;
  const showTbControls = paper.source === null || replacing;
  const showGlControls = !hasLedger || replacing;

  const take = (reading: unknown) => {
    const current = paperNow();
    if (current === null) return;
    const set = setTrialBalanceSource(current, reading);
    if (!set.ok) {
      sources.setSourceProblem(set.message);
      return;
    }
    sources.setSourceProblem('');
    sources.setCandidates([]);
    edit(set.value);
  };

  const pickTrialBalance = () =>
    operate('Reading the trial balance', async () => {
      sources.setSourceProblem('');
      try {
        const picked = await api.pickTb(paper.yearEnd);
        if (picked !== null) setReview({ path: picked.path, inspection: picked.measures as Inspection });
      } catch (failure) {
        sources.setSourceProblem(failureText(failure));
      }
    });

  const confirmReading = (selection: unknown) => {
    const chosen = review;
    setReview(null);
    if (chosen === null) return;
    const refused = selectionProblem(selection);
    if (refused !== null) {
      sources.setSourceProblem(refused);
      return;
    }
    operate('Importing the trial balance', async () => {
      let answer: SelectedTrialBalanceAnswer;
      try {
        answer = (await api.importTb(chosen.path, selection, paper.yearEnd)) as SelectedTrialBalanceAnswer;
      } catch (failure) {
        sources.setSourceProblem(failureText(failure));
        return;
      }
      take(importedReading(chosen.path, answer));
    });
  };

  const readLedger = (file: File) =>
    operate('Reading the general ledger', async () => {
      setTidyNote('');
      const bytes = new Uint8Array(await file.arrayBuffer());
      let read;
      try {
        read = await importLedgerFile({ name: file.name, bytes }, paper.yearEnd, api.paperGl);
      } catch (failure) {
        read = { ok: false as const, message: failureText(failure) };
      }
      const before = paperNow();
      if (before === null) return;
      if (!read.ok) {
        sources.setLedgerProblem(read.message);
        return;
      }
      sources.setLedgerProblem('');
      edit(guardStaleness(before, { ...before, ledger: read.value }));
    });

  const openLedgerTidy = () =>
    operate('Opening the Ledger Tidy', async () => {
      try {
        await api.openLedgerTidy(paper.client, paper.yearEnd);
        setTidyNote('');
      } catch (failure) {
        setTidyNote(ledgerTidyFailureText(failure));
      }
    });

  const problem = sources.ledgerProblem;
  return (
    <section className="tp-card bp-sources" aria-label="Before the paper starts">
      <h2>{setupHeading(paper.kind)}</h2>
      <p>This is done once. The paper then uses that trial balance and general ledger straight through.</p>
      {sources.changing && (
        <div className="tp-actions">
          <button
            type="button"
            disabled={busy || !sourcesInPlace(paper, token)}
            onClick={() => {
              setReplacing(false);
              sources.setChanging(false);
              sources.setSourceProblem('');
            }}
          >
            Keep the current trial balance and general ledger
          </button>
          <button type="button" disabled={busy} onClick={() => setReplacing(true)}>
            Use different files
          </button>
        </div>
      )}
      <ol>
        <li aria-label="Import the trial balance">
          <h3>Import the trial balance</h3>
          {paper.source !== null && <p>In place.</p>}
          {showTbControls && (
            <>
              {paper.source === null && <p>Use the trial balance already kept for this client, or import the closing trial balance.</p>}
              {sources.sourceProblem !== '' && (
                <p className="tp-alert" role="alert">
                  {sources.sourceProblem}
                </p>
              )}
              {sources.candidates.map((reading, i) => (
                <button key={i} type="button" disabled={busy} onClick={() => take(reading)}>
                  {retainedReadingLabel(reading, i)}
                </button>
              ))}
              <button type="button" disabled={busy} onClick={pickTrialBalance}>
                Import trial balance
              </button>
              <label className="tp-field tp-file">
                <span>Trial balance file</span>
                <input
                  type="file"
                  aria-label="Trial balance file"
                  accept=".xlsx,.xls"
                  disabled={busy}
                  onChange={(e) => {
                    e.target.value = '';
                    sources.setSourceProblem(droppedTrialBalance);
                  }}
                />
                <span className="tp-file-button" aria-hidden="true">
                  Choose a file…
                </span>
              </label>
            </>
          )}
        </li>
        <li aria-label="Import the general ledger">
          <h3>Import the general ledger</h3>
          {hasLedger && <p>In place.</p>}
          {showGlControls && (
            <>
              {!hasLedger && <p>Use the cleaned general ledger for this client, or import the year’s general ledger.</p>}
              {problem === noCleanedLedgerProblem ? (
                <p>Add the general ledger for this client when you are ready.</p>
              ) : (
                problem !== '' && (
                  <p className="tp-alert" role="alert">
                    {problem}
                  </p>
                )
              )}
              {problem.startsWith(tooMessyPrefix) && (
                <button type="button" disabled={busy} onClick={openLedgerTidy}>
                  Open the Ledger Tidy
                </button>
              )}
              {tidyNote !== '' && <p className="tp-alert" role="alert">{tidyNote}</p>}
              {paper.source !== null && (
                <button type="button" disabled={busy} onClick={() => ledgerInput.current?.click()}>
                  Import general ledger
                </button>
              )}
              <label className="tp-field tp-file">
                <span>General ledger file</span>
                <input
                  ref={ledgerInput}
                  type="file"
                  aria-label="General ledger file"
                  accept=".xlsx,.xls,.csv,.txt,.json"
                  disabled={busy}
                  onChange={(e) => {
                    const file = e.target.files?.[0];
                    e.target.value = '';
                    if (file) readLedger(file);
                  }}
                />
                <span className="tp-file-button" aria-hidden="true">
                  Choose a file…
                </span>
              </label>
            </>
          )}
        </li>
      </ol>
      {review !== null && (
        <MeasuresChooser inspection={review.inspection} yearEnd={paper.yearEnd} purpose="balance" onConfirm={confirmReading} onCancel={() => setReview(null)} />
      )}
    </section>
  );
}
