// Stage 03: how the applied layout read the whole sheet, what was left out,
// a sample of the kept postings, and the rows whose fate is still open.

import { useEffect, useRef, useState } from 'react';
import { codeOf, messageOf } from '@ledvik/ui-shared/failure';
import { countText, displayDate, optionalMoneyText } from '@ledvik/ui-shared/display';
import type { ClassifiedRow, LayoutReading, RowFate, SourceRowEntry, SourceRowPage } from '../records';
import type { ScreenContext } from '../stages/windowState';
import {
  blockReasonText,
  cellLines,
  discardKindLabel,
  evidenceRowText,
  fateLabel,
  fates,
  keepRefusal,
  pageRangeText,
  pageSize,
  splitCodesKey,
  synthesisedCodesNote,
} from './reviewRules';
import { SummaryPanel } from './SummaryPanel';

type Kind = 'blocked' | 'excluded';
interface Evidence {
  offset: number;
  page: SourceRowPage | null;
  loading: boolean;
  /** The offset last asked for, answered or failed; null before the first request. */
  askedOffset: number | null;
}
const freshEvidence: Evidence = { offset: 0, page: null, loading: false, askedOffset: null };
const examplesPerPage = 20;

export function ReviewScreen({ context, applied }: { context: ScreenContext; applied: LayoutReading }) {
  const { state, busy, commands } = context;
  const summary = applied.summary;
  const unresolved = applied.stillNeeded.length > 0;
  const splitCodes = applied.splitCodes ?? [];
  const synthesisedAccounts = applied.synthesisedAccounts ?? [];
  const synthesisedNote = synthesisedCodesNote(summary);
  const splitKey = splitCodesKey(splitCodes);
  const [acknowledged, setAcknowledged] = useState<string | null>(null);
  const dialogOpen = splitCodes.length > 0 && acknowledged !== splitKey;
  const [excludedOpen, setExcludedOpen] = useState(false);
  const [blockedOpen, setBlockedOpen] = useState(summary.blocked >= 1 && summary.blocked <= 20);
  const [examplePage, setExamplePage] = useState(0);
  // A Keep the row cannot take, refused with its reason beside the row's fate.
  const [refusedKeep, setRefusedKeep] = useState<{ row: number; text: string } | null>(null);

  const readingKey = JSON.stringify([
    context.generation(),
    state.opened?.path,
    state.opened?.sourceDigest,
    state.mapping,
    state.fateOverrides,
  ]);
  const [evidence, setEvidence] = useState<{ key: string; blocked: Evidence; excluded: Evidence }>({
    key: readingKey,
    blocked: freshEvidence,
    excluded: freshEvidence,
  });
  const current = evidence.key === readingKey ? evidence : { key: readingKey, blocked: freshEvidence, excluded: freshEvidence };
  const requests = useRef({ blocked: 0, excluded: 0 });

  const setKind = (kind: Kind, next: Partial<Evidence>) =>
    setEvidence((e) => {
      const base = e.key === readingKey ? e : { key: readingKey, blocked: freshEvidence, excluded: freshEvidence };
      return { ...base, [kind]: { ...base[kind], ...next } };
    });

  const load = (kind: Kind, offset: number) => {
    const id = ++requests.current[kind];
    const { opened, mapping, fateOverrides } = state;
    if (!opened || !mapping) {
      context.reportProblem('Review the opened source before inspecting rows.', 'REVIEW_CHANGED');
      return;
    }
    setKind(kind, { offset, loading: true, askedOffset: offset });
    context.run({
      supersede: false,
      call: () => commands.reviewSourceRows(opened.path, mapping, fateOverrides, opened.sourceDigest ?? null, kind, offset),
      stillWanted: () => id === requests.current[kind],
      onAnswer: (page) => setKind(kind, { page, offset, loading: false }),
      onProblem: (problem) => {
        setKind(kind, { loading: false });
        context.reportProblem(messageOf(problem, 'The source evidence could not be read.'), codeOf(problem));
      },
    });
  };

  // Each open table loads its page while nothing is busy.
  useEffect(() => {
    if (busy) return;
    const wanted: Array<[Kind, boolean]> = [
      ['blocked', blockedOpen && summary.blocked > 0],
      ['excluded', excludedOpen],
    ];
    for (const [kind, open] of wanted) {
      const e = current[kind];
      if (open && !e.loading && e.askedOffset !== e.offset) load(kind, e.offset);
    }
  });

  const chooseFate = (originalRowNumber: number, fate: RowFate) => {
    const list = state.fateOverrides.filter((o) => o.originalRowNumber !== originalRowNumber);
    list.push({ originalRowNumber, fate });
    context.changeFateOverrides(list);
  };

  // A stored Keep that the row could not take shows the fate the row has.
  const fateOf = (row: ClassifiedRow) => {
    const chosen = state.fateOverrides.find((o) => o.originalRowNumber === row.identity.originalRowNumber)?.fate;
    return chosen === undefined || (chosen === 'keep' && keepRefusal(row) !== null) ? row.fate : chosen;
  };

  const fateCell = (entry: SourceRowEntry, kind: Kind, loading: boolean) => {
    const n = entry.row.identity.originalRowNumber;
    if (entry.sourceRow.number !== n) return <span>{fateLabel(entry.row.fate)}</span>;
    const refusal = refusedKeep?.row === n ? refusedKeep.text : null;
    const refusalId = `keep-refused-${kind}-${n}`;
    return (
      <div className="fate-choice">
        <select
          aria-label={kind === 'blocked' ? `Fate for row ${n}` : `Fate for excluded row ${n}`}
          aria-describedby={refusal ? refusalId : undefined}
          value={fateOf(entry.row)}
          disabled={busy || loading}
          onChange={(e) => {
            const fate = e.target.value as RowFate;
            const refused = fate === 'keep' ? keepRefusal(entry.row) : null;
            setRefusedKeep(refused ? { row: n, text: refused } : null);
            if (!refused) chooseFate(n, fate);
          }}
        >
          {fates.map((f) => (
            <option key={f.fate} value={f.fate}>
              {f.label}
            </option>
          ))}
        </select>
        {refusal && (
          <p id={refusalId} className="message warning" role="alert">
            {refusal}
          </p>
        )}
      </div>
    );
  };

  const pager = (kind: Kind, e: Evidence, previous: string, next: string) => {
    const total = e.page?.total ?? 0;
    const shown = e.page?.rows.length ?? 0;
    const off = busy || e.loading;
    return (
      <div className="pager">
        <button type="button" disabled={off || e.offset <= 0} onClick={() => setKind(kind, { offset: Math.max(0, e.offset - pageSize) })}>
          {previous}
        </button>
        <span>{pageRangeText(e.offset, shown, total)}</span>
        <button
          type="button"
          disabled={off || e.offset + pageSize >= total}
          onClick={() => setKind(kind, { offset: Math.min(total, e.offset + pageSize) })}
        >
          {next}
        </button>
      </div>
    );
  };

  // Kept postings.
  const sample = applied.keepsForReview;
  const total = summary.transactions;
  const sampled = sample.length > 0 && sample.length < total;
  const m = Math.min(examplesPerPage, sample.length);
  const pages = Math.ceil(sample.length / examplesPerPage);
  const page = Math.min(examplePage, Math.max(0, pages - 1));
  const shownExamples = sample.slice(page * examplesPerPage, page * examplesPerPage + examplesPerPage);
  const what = unresolved ? 'source posting candidates' : 'kept postings';

  const discardKinds = Object.entries(summary.discarded);
  const blockedEvidence = current.blocked;
  const excludedEvidence = current.excluded;

  const exportReasons: string[] = [];
  if (unresolved) exportReasons.push('This confirms the selected population. Saving also requires a resolved reading.');
  if (summary.blocked > 0)
    exportReasons.push('Rows that still need review have to be resolved before export. Confirming the population does not bypass them.');
  if (!state.populationConfirmed && !busy) exportReasons.push('Tick “This is the full population I wanted”, then export.');
  if (dialogOpen)
    exportReasons.push('Finish the split-account step above. Export stays off until every name under a shared code is confirmed.');
  if (busy) exportReasons.push('This review is saving. Export when the save finishes.');
  const exportOff = busy || !state.populationConfirmed || summary.blocked > 0 || unresolved || dialogOpen;

  return (
    <section className="screen review-screen" aria-labelledby="review-heading">
      {dialogOpen && (
        <div className="modal-backdrop">
          <div className="modal" role="dialog" aria-modal="true" aria-labelledby="split-heading">
            <p className="eyebrow">Before you save</p>
            <h2 id="split-heading">
              {splitCodes.length === 1
                ? `Account ${splitCodes[0]!.accountCode} is written with more than one name`
                : `${countText(splitCodes.length)} account codes are each written with more than one name`}
            </h2>
            <p>Every posting is kept. Each name stays its own account under that code. Nothing is combined and nothing is dropped.</p>
            <div className="table-wrap">
              <table className="data-table">
                <thead>
                  <tr>
                    <th scope="col">Code</th>
                    <th scope="col">Account name</th>
                    <th scope="col">Postings</th>
                  </tr>
                </thead>
                <tbody>
                  {splitCodes.flatMap((c) =>
                    c.names.map((n) => (
                      <tr key={`${c.accountCode}\n${n.name}`}>
                        <td>{c.accountCode}</td>
                        <td>{n.name}</td>
                        <td className="number">{countText(n.postings)}</td>
                      </tr>
                    )),
                  )}
                </tbody>
              </table>
            </div>
            <div className="actions">
              <button type="button" className="primary" autoFocus onClick={() => setAcknowledged(splitKey)}>
                Continue
              </button>
            </div>
          </div>
        </div>
      )}
      <div className="columns">
        <div className="main-column">
          <p className="eyebrow">Stage 03</p>
          <h1 id="review-heading">Review this reading</h1>
          {unresolved && (
            <div className="message problem" role="alert">
              <p>
                <strong>Reading unresolved.</strong> Resolve these questions in Layout before saving.
              </p>
              <ul>
                {applied.stillNeeded.map((item) => (
                  <li key={item}>{item}</li>
                ))}
              </ul>
            </div>
          )}
          {splitCodes.length > 0 && !dialogOpen && (
            <p className="message info">These names stay separate under their code. Every posting was kept.</p>
          )}
          <p className="lede">
            {unresolved
              ? 'Check the source posting candidates and exclusions. The questions above remain open.'
              : 'Check the totals, then what was left out. The cleaned ledger takes every kept posting - this screen does not list all of them.'}
          </p>
          <p className="hint">
            {unresolved
              ? 'Source posting candidates remain visible while the reading is unresolved. Named discards stay counted.'
              : 'Kept postings go out. Named discards stay counted. A row is listed below only when its fate is still open.'}
          </p>

          <SummaryPanel
            summary={summary}
            countLabel={unresolved ? 'Source posting candidates' : 'Kept postings'}
            accountsWithoutControls={applied.accountsWithoutControls}
          />

          {synthesisedNote && (
            <section className="block" aria-labelledby="synthesised-heading">
              <h2 id="synthesised-heading">Account codes made by the reading</h2>
              <p className="message warning">
                {synthesisedNote} Check that each is a real account of this ledger before saving; a page title or heading read
                as an account can be given the fate Page header or Title.
              </p>
              {synthesisedAccounts.length > 0 && (
                <table className="data-table" aria-labelledby="synthesised-heading">
                  <thead>
                    <tr>
                      <th scope="col">Code</th>
                      <th scope="col">Account name</th>
                      <th scope="col">Postings</th>
                    </tr>
                  </thead>
                  <tbody>
                    {synthesisedAccounts.map((a) => (
                      <tr key={JSON.stringify([a.accountCode, a.accountName])}>
                        <td>{a.accountCode}</td>
                        <td>{a.accountName}</td>
                        <td>{countText(a.postings)}</td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              )}
            </section>
          )}

          <section className="block" aria-labelledby="excluded-heading">
            <h2 id="excluded-heading">Excluded from the cleaned ledger</h2>
            {discardKinds.length > 0 ? (
              <>
                <p>Named discards: {countText(summary.discardedTotal)}</p>
                <table className="data-table">
                  <thead>
                    <tr>
                      <th scope="col">Kind</th>
                      <th scope="col">Count</th>
                    </tr>
                  </thead>
                  <tbody>
                    {discardKinds.map(([kind, count]) => (
                      <tr key={kind}>
                        <td>{discardKindLabel(kind)}</td>
                        <td className="number">{countText(count)}</td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              </>
            ) : (
              <p>No named discards.</p>
            )}
            <button type="button" className="toggle" aria-expanded={excludedOpen} onClick={() => setExcludedOpen((o) => !o)}>
              {excludedOpen ? 'Hide excluded source rows' : 'Inspect excluded source rows'}
            </button>
            {excludedOpen && (
              <>
                <p className="hint">These are source dispositions, not proof of numerical reconciliation or detail completeness.</p>
                {excludedEvidence.loading && <p className="status">Reading excluded source rows.</p>}
                <EvidenceTable
                  entries={excludedEvidence.page?.rows ?? []}
                  columns={['Source row', 'Account', 'Source cells', 'Fate']}
                  render={(entry) => [
                    evidenceRowText(entry),
                    `${entry.row.accountCode} ${entry.row.accountName}`,
                    <CellLines key="cells" entry={entry} />,
                    fateCell(entry, 'excluded', excludedEvidence.loading),
                  ]}
                />
                {pager('excluded', excludedEvidence, 'Previous excluded rows', 'Next excluded rows')}
              </>
            )}
          </section>

          <section className="block" aria-labelledby="kept-heading">
            <h2 id="kept-heading">
              {sampled
                ? `Sample of ${what} (${countText(sample.length)} of ${countText(total)})`
                : unresolved
                  ? 'Source posting candidates'
                  : 'Kept postings'}
            </h2>
            {sampled && (
              <p className="hint">
                {unresolved
                  ? `This sample is ${countText(sample.length)} of ${countText(total)} source posting candidates. The screen shows ${m} of this sample at a time.`
                  : `All ${countText(total)} kept postings go on the export. This sample is ${countText(sample.length)} of those. The screen shows ${m} of this sample at a time.`}
              </p>
            )}
            {sample.length === 0 ? (
              <p>No postings were kept.</p>
            ) : (
              <div className="table-wrap">
                <table className="data-table">
                  <thead>
                    <tr>
                      {['Account', 'Date', 'Reference', 'Description', 'Debit', 'Credit'].map((h) => (
                        <th key={h} scope="col">
                          {h}
                        </th>
                      ))}
                    </tr>
                  </thead>
                  <tbody>
                    {shownExamples.map((r) => (
                      <tr key={r.identity.normalizedRowId}>
                        <td>
                          {r.accountCode} {r.accountName}
                        </td>
                        <td>{displayDate(r.date)}</td>
                        <td>{r.reference ?? ''}</td>
                        <td title={r.description ?? ''}>{r.description ?? ''}</td>
                        <td className="number">{optionalMoneyText(r.debit)}</td>
                        <td className="number">{optionalMoneyText(r.credit)}</td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              </div>
            )}
            {pages > 1 && (
              <div className="pager">
                <button type="button" disabled={page === 0} onClick={() => setExamplePage(page - 1)}>
                  Previous examples
                </button>
                <span>
                  Examples {page * examplesPerPage + 1}–{page * examplesPerPage + shownExamples.length} of {sample.length}
                </span>
                <button type="button" disabled={page >= pages - 1} onClick={() => setExamplePage(page + 1)}>
                  Next examples
                </button>
              </div>
            )}
          </section>

          <section className="block" aria-labelledby="blocked-heading">
            {summary.blocked > 0 ? (
              <>
                <h2 id="blocked-heading">Rows needing review: {countText(summary.blocked)}</h2>
                <p className="hint">Each listed row has a specific reason. Choose a fate only where the source does not already decide.</p>
                <button type="button" className="toggle" aria-expanded={blockedOpen} onClick={() => setBlockedOpen((o) => !o)}>
                  {blockedOpen ? 'Hide the rows needing review' : 'Show the rows needing review'}
                </button>
                {blockedOpen && (
                  <>
                    {applied.blocked.length < summary.blocked && (
                      <p className="hint">
                        Showing the first {countText(applied.blocked.length)} of {countText(summary.blocked)} rows needing review. Use
                        the source evidence pages to inspect the rest.
                      </p>
                    )}
                    {blockedEvidence.loading && <p className="status">Reading source rows needing review.</p>}
                    <EvidenceTable
                      entries={
                        blockedEvidence.page?.rows ??
                        applied.blocked.map((row) => ({
                          row,
                          sourceRow: { number: row.identity.originalRowNumber, cells: [] },
                          continuationCount: row.identity.continuationRows.length,
                        }))
                      }
                      columns={['Row', 'Reason', 'Fate']}
                      render={(entry) => [
                        evidenceRowText(entry),
                        <div key="reason">
                          <div>{blockReasonText(entry.row.blockReason)}</div>
                          <div className="hint">
                            {entry.row.accountCode} {entry.row.accountName}
                          </div>
                          <CellLines entry={entry} />
                        </div>,
                        fateCell(entry, 'blocked', blockedEvidence.loading),
                      ]}
                    />
                    {pager('blocked', blockedEvidence, 'Previous rows needing review', 'Next rows needing review')}
                  </>
                )}
              </>
            ) : unresolved ? (
              <p>No row-level issues.</p>
            ) : (
              <p className="message success">No source rows need review.</p>
            )}
          </section>
        </div>
        <aside className="side-column sticky">
          <div className="confirm-card">
            <label className="choice">
              <input
                type="checkbox"
                checked={state.populationConfirmed}
                disabled={busy}
                onChange={(e) => !busy && context.changeConfirmation(e.target.checked)}
              />
              This is the full population I wanted
            </label>
            <button type="button" className="primary" disabled={exportOff} onClick={() => !busy && !unresolved && context.moveTo('export')}>
              Export
            </button>
            {exportReasons.map((r) => (
              <p key={r} className="hint">
                {r}
              </p>
            ))}
          </div>
        </aside>
      </div>
    </section>
  );
}

function CellLines({ entry }: { entry: SourceRowEntry }) {
  const lines = cellLines(entry);
  if (lines.length === 0) return null;
  return (
    <ul className="cell-lines">
      {lines.map((line, i) => (
        <li key={i}>{line}</li>
      ))}
    </ul>
  );
}

function EvidenceTable({
  entries,
  columns,
  render,
}: {
  entries: SourceRowEntry[];
  columns: string[];
  render: (entry: SourceRowEntry) => React.ReactNode[];
}) {
  return (
    <div className="table-wrap">
      <table className="data-table evidence">
        <thead>
          <tr>
            {columns.map((c) => (
              <th key={c} scope="col">
                {c}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {entries.map((entry) => (
            <tr key={`${entry.row.identity.normalizedRowId}\n${entry.sourceRow.number}`}>
              {render(entry).map((cell, i) => (
                <td key={i}>{cell}</td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
