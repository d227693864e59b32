// Stage 04: write the cleaned ledger workbook and the interchange file.

import { useRef, useState } from 'react';
import { codeOf, messageOf } from '@ledvik/ui-shared/failure';
import type { LayoutReading } from '../records';
import { lastSegment } from '../stages/session';
import type { ScreenContext } from '../stages/windowState';
import { anyBlock, doneHeading, exportBlocks, synthesisedCodesNote } from './reviewRules';
import { SummaryPanel } from './SummaryPanel';

interface Saved {
  templatePath: string;
  interchangePath: string;
}

export function ExportScreen({ context, applied }: { context: ScreenContext; applied: LayoutReading }) {
  const { state, commands } = context;
  const summary = applied.summary;
  const readingKey = JSON.stringify([state.opened?.path, state.opened?.sourceDigest, state.mapping, state.fateOverrides]);
  const [result, setResult] = useState<{ key: string; saved: Saved | null; saving: boolean }>({
    key: readingKey,
    saved: null,
    saving: false,
  });
  const local = useRef(0);
  const fresh = result.key === readingKey;
  const saved = fresh ? result.saved : null;
  const saving = fresh && result.saving;

  const blocks = exportBlocks(summary, applied.stillNeeded, commands.available);
  const synthesisedNote = synthesisedCodesNote(summary);
  const blocked = anyBlock(blocks);
  const otherReasons = [blocks.unresolved, blocks.noPostings, blocks.controlDifferences, blocks.noBridge];
  const firstReason = otherReasons.find((r) => r !== null) ?? null;
  const blockingApartFromBridge = [blocks.rowsNeedReview, blocks.unresolved, blocks.noPostings, blocks.controlDifferences].some(
    (r) => r !== null,
  );

  const save = () => {
    const { opened, mapping, fateOverrides } = state;
    if (!opened || !mapping) return;
    const mine = ++local.current;
    context.reportNotice(null);
    setResult({ key: readingKey, saved: null, saving: true });
    context.reportProblem(null);
    context.run({
      busyLabel: 'Saving the cleaned ledger.',
      call: () => commands.exportCleaned(opened.path, mapping, fateOverrides, opened.sourceDigest ?? null),
      stillWanted: () => mine === local.current,
      onAnswer: (receipt) => {
        if (receipt) {
          setResult({ key: readingKey, saved: { templatePath: receipt.templatePath, interchangePath: receipt.interchangePath }, saving: false });
          context.reportNotice('Cleaned ledger saved. The interchange is ready.');
        } else {
          setResult({ key: readingKey, saved: null, saving: false });
        }
      },
      onProblem: (problem) => {
        setResult({ key: readingKey, saved: null, saving: false });
        context.reportProblem(messageOf(problem, 'The cleaned ledger could not be saved.'), codeOf(problem));
      },
    });
  };

  return (
    <section className="screen export-screen" aria-labelledby="export-heading">
      <div className="columns">
        <div className="main-column">
          <p className="eyebrow">Stage 04</p>
          <h1 id="export-heading">Save the cleaned ledger</h1>
          <p className="lede">
            Two files are written: the Ledvik GL template, and a JSON the GL Analyser reads from this client's folder. Statement
            papers can look the same file up.
          </p>
          <SummaryPanel summary={summary} countLabel="Postings" accountsWithoutControls={applied.accountsWithoutControls} />
          {blocks.rowsNeedReview ? (
            <div className="message warning strip">
              <span>{blocks.rowsNeedReview}</span>
              <button type="button" className="link" onClick={() => context.moveTo('review')}>
                Review rows
              </button>
            </div>
          ) : !summary.balanced && !blockingApartFromBridge ? (
            <p className="message warning">
              The debit and credit totals do not balance. The difference is shown above. You can still save this ledger and sample
              it.
            </p>
          ) : summary.balanced && !blockingApartFromBridge && synthesisedNote ? (
            <p className="message warning">
              {synthesisedNote} The totals balance; check these accounts in Review before saving.
            </p>
          ) : summary.balanced && !blockingApartFromBridge ? (
            <p className="message success">Ledger is balanced and ready to save.</p>
          ) : null}
          {synthesisedNote && !summary.balanced && !blocks.rowsNeedReview && (
            <p className="message warning">{synthesisedNote} Check these accounts in Review before saving.</p>
          )}
          {!commands.available && (
            <p className="message warning">This page is running in a browser, so nothing can be saved. Open the desktop app to export.</p>
          )}
          <div className="actions">
            <button type="button" className="primary" disabled={saving || blocked} onClick={save}>
              Save cleaned ledger
            </button>
          </div>
          {saving ? (
            <p className="hint">Saving the cleaned ledger. This button works again when the save finishes.</p>
          ) : (
            firstReason && <p className="hint">{firstReason}</p>
          )}
          {blocks.rowsNeedReview && <p className="hint">Resolve the rows named above, then save the cleaned ledger.</p>}
        </div>
        <aside className="side-column sticky">
          {saved ? (
            <div className="done-card" data-testid="done-card">
              <p className="eyebrow">Done</p>
              <h2>{doneHeading(saved.templatePath)}</h2>
              <ul className="file-list">
                <li>{lastSegment(saved.templatePath)}</li>
                <li>{lastSegment(saved.interchangePath)}</li>
              </ul>
              <p className="hint">
                The GL Analyser reads cleaned-gl.interchange.json from this folder. Statement papers can look the same file up.
              </p>
            </div>
          ) : (
            <figure className="illustration">
              <FilesPicture />
              <figcaption>One template sheet named GL, then the interchange file beside it.</figcaption>
            </figure>
          )}
        </aside>
      </div>
    </section>
  );
}

/** A workbook sheet and the interchange file beside it. */
function FilesPicture() {
  return (
    <svg viewBox="0 0 240 150" width="100%" aria-hidden="true" className="picture">
      <rect x="14" y="14" width="120" height="122" rx="10" fill="#fdfcf8" stroke="#d9d6c8" />
      <rect x="14" y="14" width="120" height="22" rx="10" fill="#14876a" />
      <text x="28" y="30" fill="#fdfcf8" fontSize="12" fontFamily="IBM Plex Mono, monospace">GL</text>
      {[0, 1, 2, 3, 4].map((i) => (
        <rect key={i} x="26" y={48 + i * 16} width={i % 2 ? 70 : 92} height="7" rx="3" fill="#5d6572" opacity="0.35" />
      ))}
      <rect x="150" y="40" width="76" height="96" rx="10" fill="#fdfcf8" stroke="#d9d6c8" />
      <text x="162" y="72" fill="#0c7257" fontSize="22" fontFamily="IBM Plex Mono, monospace">{'{ }'}</text>
      <rect x="162" y="90" width="50" height="6" rx="3" fill="#1ba47e" opacity="0.6" />
      <rect x="162" y="104" width="36" height="6" rx="3" fill="#1ba47e" opacity="0.4" />
    </svg>
  );
}
