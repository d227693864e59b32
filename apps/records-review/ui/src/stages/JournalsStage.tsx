// Stage five: the sampled journals brought into the paper, shown by bucket
// with their lines and exact totals, each ticked and annotated. A sample of
// thousands of journals is drawn only near the view (the shared windowed
// list), so the page never holds a card for every journal.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useEscapeCloses } from '@ledvik/ui-shared/modal/escape';
import { WindowedList } from '@ledvik/ui-shared/windowed';
import type { CommandClient } from '../app/clientTypes';
import type { Journal, JournalsImport, Paper } from '../records';
import type { ClientDraft } from '../app/texts';
import { ProblemLine } from '../app/ProblemLine';
import { openingUnavailable } from '../app/unavailable';
import { formatDisplayDate } from '../fields/fields';
import {
  assignTickGlyphs,
  bucketLabel,
  foldedLines,
  folds,
  hasJournals,
  journalTotals,
  journalsSummary,
  lineAmount,
  tickList,
  toggleTick,
  updateJournalEverywhere,
  type Tick,
} from './journals';
import { JournalImports, associationQuestion, type ImportHooks, type ImportSource } from './journalImport';
import { TickGlyph } from './TickGlyph';
import { usePaperSaver } from './paperSaver';

interface Props {
  api: CommandClient;
  client: ClientDraft;
  paper: Paper;
  onPaper: (paper: Paper) => void;
  onSaved: (paper: Paper) => void;
  onContinue: () => void;
  onPickWorkbook?: () => Promise<string | null>;
}

interface CardProps {
  journal: Journal;
  ticks: Tick[];
  glyphs: Map<string, string>;
  unfolded: boolean;
  onFold: () => void;
  onChange: (change: (j: Journal) => Journal) => void;
}

function JournalCard({ journal: j, ticks, glyphs, unfolded, onFold, onChange }: CardProps) {
  const folded = folds(j.lines.length) && !unfolded;
  const shownLines = folded ? j.lines.slice(0, foldedLines) : j.lines;
  const totals = journalTotals(j.lines);
  return (
    <article className="rr-journal">
      <header className="rr-journal-head">
        <strong>{j.documentNo}</strong>
        <span>{formatDisplayDate(j.postingDate)}</span>
        <span>{j.userId}</span>
        <span className={j.balanced ? 'rr-badge' : 'rr-badge rr-badge-off'}>{j.balanced ? 'Balances to zero' : 'Does not balance'}</span>
        {folds(j.lines.length) && (
          <button type="button" className="rr-link" onClick={onFold}>
            {folded ? `Show all ${j.lines.length} lines` : 'Show fewer lines'}
          </button>
        )}
      </header>
      <div className="rr-lines" tabIndex={0} role="region" aria-label={`Lines for journal ${j.documentNo}`}>
        <table>
          <thead>
            <tr>
              <th>G/L Account</th>
              <th>Description</th>
              <th className="rr-num">Debit</th>
              <th className="rr-num">Credit</th>
            </tr>
          </thead>
          <tbody>
            {shownLines.map((l, i) => (
              <tr key={i}>
                <td className="rr-cut" title={l.accountNo}>
                  {l.accountNo}
                </td>
                <td className="rr-cut" title={l.description}>
                  {l.description}
                </td>
                <td className="rr-num">{lineAmount(l.debit)}</td>
                <td className="rr-num">{lineAmount(l.credit)}</td>
              </tr>
            ))}
            {folded && (
              <tr>
                <td colSpan={4} className="rr-more">
                  {j.lines.length - shownLines.length} more lines
                </td>
              </tr>
            )}
          </tbody>
          <tfoot>
            <tr>
              <td colSpan={2}>Total</td>
              <td className="rr-num">{totals.debit}</td>
              <td className="rr-num">{totals.credit}</td>
            </tr>
          </tfoot>
        </table>
      </div>
      <div className="rr-tick-row">
        {ticks.map((t) => (
          <button
            key={t.key}
            type="button"
            className="rr-tick"
            title={t.hint}
            aria-pressed={j.ticks.includes(t.key)}
            onClick={() => onChange((x) => toggleTick(x, t.key))}
          >
            <TickGlyph name={glyphs.get(t.key) ?? 'agreed'} /> {t.label}
          </button>
        ))}
      </div>
      <textarea
        rows={2}
        className="rr-note-box"
        value={j.comment}
        placeholder="Add an audit note for this journal."
        aria-label={`Audit note for ${j.documentNo}`}
        onChange={(event) => {
          const comment = event.target.value;
          onChange((x) => ({ ...x, comment }));
        }}
      />
    </article>
  );
}

/** One entry of the drawn list: a bucket's heading, or one of its journals. */
type ListItem = { kind: 'heading'; key: string; bucket: string } | { kind: 'journal'; key: string; journal: Journal };

/** The buckets that hold journals, each a heading followed by its journals' cards. */
function listItems(journals: JournalsImport | null): ListItem[] {
  const items: ListItem[] = [];
  journals?.buckets.forEach((b, index) => {
    if (b.journals.length === 0) return;
    items.push({ kind: 'heading', key: `${b.bucket}-${index}`, bucket: b.bucket });
    b.journals.forEach((journal, k) => items.push({ kind: 'journal', key: `${index}-${journal.id}-${k}`, journal }));
  });
  return items;
}

/** An entry's height in pixels until it is drawn and measured: a card grows with the lines it shows. */
function estimatedHeight(item: ListItem, unfolded: ReadonlySet<string>): number {
  if (item.kind === 'heading') return 52;
  const lines = item.journal.lines.length;
  const shown = folds(lines) && !unfolded.has(item.journal.id) ? foldedLines + 1 : lines;
  return 190 + 30 * shown;
}

export function JournalsStage({ api, client, paper, onPaper, onSaved, onContinue, onPickWorkbook }: Props) {
  const saver = usePaperSaver(api.savePaper, client, paper, onSaved);
  const [replacing, setReplacing] = useState(false);
  const [association, setAssociation] = useState<ImportSource | null>(null);
  const [unfolded, setUnfolded] = useState<ReadonlySet<string>>(new Set());
  const latest = useRef({ paper, client, onPaper });
  latest.current = { paper, client, onPaper };
  const hooks: ImportHooks = {
    api,
    client: () => latest.current.client,
    paper: () => latest.current.paper,
    onPaper: (p) => latest.current.onPaper(p),
    setProblem: saver.setProblem,
    setReplacing,
    setAssociation,
  };
  const imports = useRef<JournalImports | null>(null);
  imports.current ??= new JournalImports(hooks);
  imports.current.use(hooks);
  useEffect(() => {
    const shown = imports.current;
    return () => shown?.leave();
  }, []);
  const im = imports.current;

  const journals = paper.journals;
  const present = hasJournals(journals);
  const items = useMemo(() => listItems(journals), [journals]);
  const itemKey = useCallback((i: number) => items[i]!.key, [items]);
  const estimate = useCallback((i: number) => estimatedHeight(items[i]!, unfolded), [items, unfolded]);
  const ticks = tickList(paper);
  const glyphs = assignTickGlyphs(paper);
  const useSample = () => void im.run({ kind: 'sample' }, false);
  const chooseFile = () => {
    if (onPickWorkbook) void im.pickAndImport(onPickWorkbook);
  };
  const change = (id: string) => (fn: (j: Journal) => Journal) => onPaper(updateJournalEverywhere(latest.current.paper, id, fn));
  const fold = (id: string) =>
    setUnfolded((open) => {
      const next = new Set(open);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });

  useEscapeCloses(replacing, () => setReplacing(false));

  return (
    <section className="screen rr-stage" aria-labelledby="rr-journals-heading">
      <p className="eyebrow">Stage five</p>
      <h1 id="rr-journals-heading">Journals sample</h1>
      {present && journals ? (
        <p className="rr-summary">
          {journalsSummary(journals)}{' '}
          <button type="button" className="rr-link" onClick={() => setReplacing(true)}>
            Replace with another file
          </button>
        </p>
      ) : (
        <>
          <p>
            Use the journal sample Journal Picker saved for this client, or import a file by hand. The journals will be separated
            into material, unusual and year end.
          </p>
          <div className="rr-actions">
            <button type="button" className="primary" disabled={!api.available} onClick={useSample}>
              Use the journal sample for this client
            </button>
            <button type="button" className="quiet" disabled={!api.available || !onPickWorkbook} onClick={chooseFile}>
              Import a file
            </button>
          </div>
        </>
      )}
      {replacing && journals && (
        <div className="message problem rr-problem" role="status">
          <h2>Please check</h2>
          <p>This paper already has journals from {journals.sourceFileName}. Importing another file will replace them.</p>
          <div className="rr-actions">
            <button type="button" className="quiet" disabled={!api.available} onClick={useSample}>
              Use the journal sample
            </button>
            <button type="button" className="quiet" disabled={!api.available || !onPickWorkbook} onClick={chooseFile}>
              Choose a file
            </button>
            <button type="button" className="rr-link" onClick={() => setReplacing(false)}>
              Cancel
            </button>
          </div>
        </div>
      )}
      {items.length > 0 && (
        <WindowedList
          className="rr-journal-list"
          count={items.length}
          itemKey={itemKey}
          estimate={estimate}
          renderItem={(i) => {
            const item = items[i]!;
            if (item.kind === 'heading') return <h2 className="rr-bucket-heading">{bucketLabel(item.bucket)}</h2>;
            const j = item.journal;
            return (
              <JournalCard
                journal={j}
                ticks={ticks}
                glyphs={glyphs}
                unfolded={unfolded.has(j.id)}
                onFold={() => fold(j.id)}
                onChange={change(j.id)}
              />
            );
          }}
        />
      )}
      {association ? (
        <div className="message problem rr-problem" role="alert">
          <h2>Please check</h2>
          <p>{saver.problem}</p>
          <p>{associationQuestion(client)}</p>
          <div className="rr-actions">
            <button
              type="button"
              className="primary"
              onClick={() => {
                setAssociation(null);
                saver.setProblem(null);
                void im.run(association, true);
              }}
            >
              {association.kind === 'file' ? 'Use this file for this paper' : 'Use this sample for this paper'}
            </button>
            <button
              type="button"
              className="rr-link"
              onClick={() => {
                setAssociation(null);
                saver.setProblem(null);
              }}
            >
              Cancel association
            </button>
          </div>
        </div>
      ) : (
        saver.problem !== null && <ProblemLine text={saver.problem} />
      )}
      <p className="rr-saved-line" role="status">
        {saver.savedLine ?? ''}
      </p>
      {!api.available && <p className="message warning">{openingUnavailable.message}</p>}
      <div className="rr-actions">
        <button
          type="button"
          className={present ? 'primary' : 'quiet'}
          disabled={!api.available || saver.saving}
          onClick={() => void saver.save()}
        >
          {saver.saving ? 'Saving' : 'Save this paper'}
        </button>
        <button type="button" className="quiet" onClick={onContinue}>
          Continue
        </button>
      </div>
    </section>
  );
}
