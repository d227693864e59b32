// The GL analyser window: it opens the launch client's cleaned ledger (or
// asks which), and shows the tabs Ledger, Find, Accounts and Pinned traces
// with the posting card, the account view with its grouped lines in a
// drawer, and the export of the pinned traces.

import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { DateField } from '@ledvik/ui-shared/dates/field';
import { useDateRefusals } from '@ledvik/ui-shared/dates/refusals';
import { messageOf } from '@ledvik/ui-shared/failure';
import { useRequests } from '@ledvik/ui-shared/requests/hook';
import { LedgerLinesView, type LedgerLineGroup } from '../shared/ledgerLines/LedgerLinesView';
import { displayAmount, displayCount, displayDate, displayTotal, postingCount, rungLabel } from './displayForms';
import type { AccountSummary, AccountView, ClientYearEnd, GlAnalyserApi, SearchResult } from './glApi';
import type { AnalyserTransaction, LedgerOpening, TraceEntry } from './glTypes';
import { journal_risk_list, note_with_source } from './journalRisk';
import { build_trace_workbook, traceWorkbookName } from './traceWorkbook';

type Tab = 'ledger' | 'find' | 'accounts' | 'pinned';
const searchPageSize = 50;

/** The label of one group of an account's postings. */
export function groupLabel(group: { contraAccount: string; rung: string; postings: number; debit: string; credit: string; net: string }): string {
  const rung = rungLabel(group.rung);
  const contra = group.contraAccount.trim();
  const leaveOut = contra === '' || contra === rung || (contra === 'No matching other side' && rung.startsWith('No other side'));
  return [
    ...(leaveOut ? [] : [contra]),
    rung,
    postingCount(group.postings),
    `Debits ${displayAmount(group.debit)} · Credits ${displayAmount(group.credit)} · Net ${displayAmount(group.net)}`,
  ].join(' · ');
}

export function accountGroups(view: AccountView): LedgerLineGroup[] {
  return view.byContra.map((group, index) => ({
    key: `${index}:${group.contraAccount}:${group.rung}`,
    label: groupLabel(group),
    lines: group.lines.map((line) => ({
      id: line.postingId,
      date: line.date,
      reference: line.reference,
      description: line.description,
      debit: line.debit,
      credit: line.credit,
      balance: line.balance,
      sourceType: line.sourceType,
      unusual: line.unusualSource,
    })),
  }));
}

function PostingCard(props: {
  view: AnalyserTransaction;
  yearEnd: string;
  closeLabel: string;
  note: string;
  busy: boolean;
  onNote: (note: string) => void;
  onClose: () => void;
  onOpenPosting: (postingId: string) => void;
  onSourceRow: () => void;
  onPin: () => void;
}) {
  const { view, yearEnd } = props;
  const posting = view.posting;
  const sourceRef = useRef<HTMLElement>(null);
  const amount =
    posting.debit.trim() !== ''
      ? `Debit ${displayAmount(posting.debit)}`
      : posting.credit.trim() !== ''
        ? `Credit ${displayAmount(posting.credit)}`
        : 'This posting has no amount.';
  const sheet = posting.sheet || 'the sheet';
  return (
    <section className="card posting-card" aria-label="This posting">
      <header>
        <h3>This posting</h3>
        <button type="button" onClick={props.onClose}>
          {props.closeLabel}
        </button>
      </header>
      <p>{`${displayDate(posting.date)} · ${`${posting.accountCode} ${posting.accountName}`.trim()}`}</p>
      <p>{posting.description}</p>
      <p>{`${amount}${posting.sourceType.trim() ? ` · ${posting.sourceType}` : ''}`}</p>
      <p>
        {`Reference ${posting.reference || '—'}.`}{' '}
        <button
          type="button"
          className="link"
          onClick={() => {
            sourceRef.current?.scrollIntoView?.();
            props.onSourceRow();
          }}
        >
          {`Source row ${posting.sourceRow} on ${sheet}`}
        </button>
      </p>
      <section ref={sourceRef}>
        <h4>Source line</h4>
        <p>{`This posting was read from ${sheet}, row ${posting.sourceRow}. Open the account to land on that line in the ledger.`}</p>
      </section>
      <section>
        <h4>The other side</h4>
        <p>{view.contra.words}</p>
        {view.contra.unexplained && <p>{view.contra.unexplained}</p>}
        {view.contra.legs.length > 0 && (
          <table>
            <caption>Possible other side</caption>
            <thead>
              <tr>
                <th>Account</th>
                <th style={{ width: '12%' }}>Date</th>
                <th style={{ width: '14%' }} className="num">Debit</th>
                <th style={{ width: '14%' }} className="num">Credit</th>
              </tr>
            </thead>
            <tbody>
              {view.contra.legs.map((leg) => (
                <tr key={leg.postingId} onClick={() => props.onOpenPosting(leg.postingId)}>
                  <td>{`${leg.accountCode} ${leg.accountName}`.trim()}</td>
                  <td>{displayDate(leg.date)}</td>
                  <td className="num">{leg.debit ? displayAmount(leg.debit) : ''}</td>
                  <td className="num">{leg.credit ? displayAmount(leg.credit) : ''}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </section>
      <section>
        <h4>Reversal</h4>
        <p>{view.reversal.words}</p>
        {view.reversal.reversesEarlier && <p>{view.reversal.reversesEarlier}</p>}
        {view.reversal.repostedTo && <p>{view.reversal.repostedTo}</p>}
      </section>
      <section>
        <h4>What stands out</h4>
        <ul>
          {journal_risk_list(view.risk, yearEnd).map((sentence) => (
            <li key={sentence}>{sentence}</li>
          ))}
        </ul>
      </section>
      <label>
        Note for the trace
        <input value={props.note} onChange={(event) => props.onNote(event.target.value)} />
      </label>
      <button type="button" disabled={props.busy} onClick={props.onPin}>
        Pin this posting
      </button>
    </section>
  );
}

export function GlAnalyserScreen({ api, writeClipboard }: { api: GlAnalyserApi; writeClipboard?: (text: string) => Promise<void> }) {
  const [busyLabel, setBusyLabel] = useState<string | null>('Reading the cleaned ledger');
  const requests = useRequests(setBusyLabel);
  const busy = busyLabel !== null;
  const [at, setAt] = useState<ClientYearEnd | null>(null);
  const [opening, setOpening] = useState<LedgerOpening | null>(null);
  const [preparer, setPreparer] = useState('');
  const [chooser, setChooser] = useState(false);
  const [clientField, setClientField] = useState('');
  // The year end typed, as YYYY-MM-DD; a date the field refused holds the opening.
  const [yearEndField, setYearEndField] = useState('');
  const yearEndRefusals = useDateRefusals();
  const [tab, setTab] = useState<Tab>('ledger');
  const [alert, setAlert] = useState('');
  const [status, setStatus] = useState('');
  const [query, setQuery] = useState('');
  const [result, setResult] = useState<SearchResult | null>(null);
  const [active, setActive] = useState(0);
  const [card, setCard] = useState<AnalyserTransaction | null>(null);
  const [drawer, setDrawer] = useState<AnalyserTransaction | null>(null);
  const [accounts, setAccounts] = useState<AccountSummary[] | null>(null);
  const [account, setAccount] = useState<AccountView | null>(null);
  const [focused, setFocused] = useState<string | null>(null);
  const [traces, setTraces] = useState<TraceEntry[] | null>(null);
  const [note, setNote] = useState('');
  // Settles once every pin and removal sent so far has been answered, either way.
  const writes = useRef<Promise<unknown>>(Promise.resolve());
  const write = <T,>(sent: Promise<T>): Promise<T> => {
    writes.current = Promise.allSettled([writes.current, sent]);
    return sent;
  };

  const openLedger = (where: ClientYearEnd, fromChooser: boolean) => {
    setAlert('');
    setStatus('');
    requests.run<LedgerOpening>({
      call: () => api.open(where),
      busyLabel: 'Reading the cleaned ledger',
      onAnswer: (answer) => {
        setAt(where);
        setOpening(answer);
        setChooser(false);
        setTab('ledger');
      },
      onProblem: (problem) => {
        setAlert(messageOf(problem, 'The cleaned ledger could not be read.'));
        setChooser(fromChooser);
      },
    });
  };

  useEffect(() => {
    let live = true;
    api.toolContext().then(
      (context) => {
        if (!live) return;
        setPreparer(context.preparerName ?? '');
        if (context.clientName && context.yearEnd) openLedger({ clientName: context.clientName, yearEnd: context.yearEnd }, false);
        else {
          setBusyLabel(null);
          setChooser(true);
        }
      },
      (failure: unknown) => {
        if (!live) return;
        setBusyLabel(null);
        setAlert(messageOf(failure, 'The client could not be read.'));
        setChooser(true);
      },
    );
    return () => {
      live = false;
    };
    // Runs once for the window.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const switchTab = (next: Tab) => {
    setStatus('');
    setTab(next);
    if (next === 'accounts' && accounts === null && at) {
      requests.run<AccountSummary[]>({
        call: () => api.accounts(at),
        busyLabel: 'Reading the accounts',
        onAnswer: setAccounts,
        onProblem: (problem) => setAlert(messageOf(problem, 'The account list could not be read.')),
      });
    }
    if (next === 'pinned') readTraces();
  };

  // The list is read only once the pins and removals already sent have been
  // answered, so it never misses one the program had not yet saved. The read
  // shows no busy label and drops nothing: a pin still running keeps its own
  // answer, and with it the end of the window's busy state.
  const readTraces = () => {
    if (!at) return;
    const written = writes.current;
    requests.run<TraceEntry[]>({
      call: () => written.then(() => api.traces(at)),
      supersede: false,
      onAnswer: setTraces,
      onProblem: (problem) => setAlert(messageOf(problem, 'The pinned traces could not be read.')),
    });
  };

  const search = (page: number) => {
    if (!at) return;
    setAlert('');
    setStatus('');
    requests.run<SearchResult>({
      call: () => api.search(at, query, page, searchPageSize),
      busyLabel: 'Searching',
      onAnswer: (answer) => {
        setResult(answer);
        setActive(0);
      },
      onProblem: (problem) => setAlert(messageOf(problem, 'The search did not finish.')),
    });
  };

  const openPosting = (postingId: string, into: 'card' | 'drawer') => {
    if (!at) return;
    setAlert('');
    requests.run<AnalyserTransaction>({
      call: () => api.transaction(at, postingId),
      busyLabel: 'Opening the posting',
      onAnswer: (view) => {
        setNote('');
        if (into === 'card') setCard(view);
        else setDrawer(view);
      },
      onProblem: (problem) => setAlert(messageOf(problem, 'That posting could not be opened.')),
    });
  };

  const openAccount = (accountCode: string, focus: string | null) => {
    if (!at) return;
    setAlert('');
    requests.run<AccountView>({
      call: () => api.account(at, accountCode),
      busyLabel: 'Opening the account',
      onAnswer: (view) => {
        setAccount(view);
        setFocused(focus);
        setStatus('');
        setTab('accounts');
        setDrawer(null);
      },
      onProblem: (problem) => setAlert(messageOf(problem, 'That account could not be opened.')),
    });
  };

  const pin = (view: AnalyserTransaction) => {
    if (!at) return;
    const carried = note_with_source(view, note, at.yearEnd);
    // The last confirmation goes first: it must not stand beside this pin's failure.
    setStatus('');
    requests.run({
      call: () => write(api.pin(at, view.posting.postingId, carried, preparer)),
      busyLabel: 'Pinning',
      onAnswer: () => setStatus('Pinned. It is on Pinned traces, and it can go to Excel from there.'),
      onProblem: (problem) => setAlert(messageOf(problem, 'The pin was not saved.')),
    });
  };

  const unpin = (id: string) => {
    if (!at) return;
    requests.run({
      call: () => write(api.unpin(at, id)),
      busyLabel: 'Removing the pin',
      onAnswer: () => readTraces(),
      onProblem: (problem) => setAlert(messageOf(problem, 'The pin was not removed.')),
    });
  };

  const exportTraces = () => {
    if (!at || !opening || !traces) return;
    const name = traceWorkbookName(at.clientName);
    // As for a pin: no earlier "Saved" beside this export's failure.
    setStatus('');
    requests.run<string | null>({
      call: async () => api.exportWorkbook(name, await build_trace_workbook(opening, traces, preparer, at.clientName, at.yearEnd)),
      busyLabel: 'Exporting the pinned traces',
      onAnswer: (path) => setStatus(path ? `Saved ${path}` : 'The export was cancelled.'),
      onProblem: (problem) => setAlert(messageOf(problem, 'The export did not finish.')),
    });
  };

  const onResultKey = (event: KeyboardEvent) => {
    const hits = result?.hits ?? [];
    if (hits.length === 0) return;
    if (event.key === 'ArrowDown') {
      event.preventDefault();
      setActive((row) => Math.min(hits.length - 1, row + 1));
    } else if (event.key === 'ArrowUp') {
      event.preventDefault();
      setActive((row) => Math.max(0, row - 1));
    } else if (event.key === 'Enter') {
      event.preventDefault();
      openPosting(hits[Math.min(active, hits.length - 1)]!.postingId, 'card');
    }
  };

  const cardFor = (view: AnalyserTransaction, into: 'card' | 'drawer') => (
    <PostingCard
      view={view}
      yearEnd={at?.yearEnd ?? ''}
      closeLabel={into === 'drawer' ? 'Back' : 'Close'}
      note={note}
      busy={busy}
      onNote={setNote}
      onClose={() => (into === 'drawer' ? setDrawer(null) : setCard(null))}
      onOpenPosting={(id) => openPosting(id, into)}
      onSourceRow={() => openAccount(view.posting.accountCode, view.posting.postingId)}
      onPin={() => pin(view)}
    />
  );

  const ready = opening?.state === 'ready';
  const periodDates = [opening?.periodFrom, opening?.periodTo].filter((text): text is string => !!text).map(displayDate);

  return (
    <main className="gl-analyser" data-family="tool">
      <h1>GL Analyser</h1>
      <p>Look up a posting, see the other side, and see whether it was reversed. A reversed pair is shown here. It does not change a sample.</p>
      {busy && opening === null && (
        <div className="busy-overlay" role="status">
          Reading the cleaned ledger
        </div>
      )}
      {alert && (
        <p role="alert" className="alert">
          {alert}
        </p>
      )}
      {chooser && (
        <form
          className="card"
          aria-label="Which ledger?"
          onSubmit={(event) => {
            event.preventDefault();
            if (yearEndRefusals.hold !== null) return;
            openLedger({ clientName: clientField.trim(), yearEnd: yearEndField }, true);
          }}
        >
          <h2>Which ledger?</h2>
          <p>The launcher usually names the client. Type it here when this window was opened on its own.</p>
          <label>
            Client
            <input value={clientField} onChange={(event) => setClientField(event.target.value)} />
          </label>
          <div>
            <DateField label="Year end" value={yearEndField} onChange={setYearEndField} onProblemChange={yearEndRefusals.report('Year end')} />
          </div>
          {yearEndRefusals.hold !== null && <p role="alert">{yearEndRefusals.hold}</p>}
          <button type="submit" disabled={busy || yearEndRefusals.hold !== null}>
            Open the ledger
          </button>
        </form>
      )}
      {opening && at && (
        <section className="identity">
          <p className="client-line">{`${at.clientName} · year end ${displayDate(at.yearEnd)}`}</p>
          <p className="notice">{opening.notice}</p>
          {ready && periodDates.length > 0 && (
            <p>{`Period ${periodDates.join(' to ')}${opening.lastDate ? `. The last posting is ${displayDate(opening.lastDate)}.` : ''}`}</p>
          )}
        </section>
      )}
      {ready && opening && at && (
        <>
          <nav role="tablist">
            {(
              [
                ['ledger', 'Ledger'],
                ['find', 'Find'],
                ['accounts', 'Accounts'],
                ['pinned', 'Pinned traces'],
              ] as const
            ).map(([key, label]) => (
              <button key={key} type="button" role="tab" aria-selected={tab === key} onClick={() => switchTab(key)}>
                {label}
              </button>
            ))}
          </nav>
          {status && (tab === 'find' || tab === 'pinned') && (
            <p role="status" className="status">
              {status}
            </p>
          )}
          {tab === 'ledger' && (
            <section aria-label="This ledger">
              <h2>This ledger</h2>
              <dl>
                <dt>Debits</dt>
                <dd>{displayTotal(opening.debitTotal)}</dd>
                <dt>Credits</dt>
                <dd>{displayTotal(opening.creditTotal)}</dd>
                <dt>First date</dt>
                <dd>{opening.firstDate ? displayDate(opening.firstDate) : '—'}</dd>
                <dt>Last date</dt>
                <dd>{opening.lastDate ? displayDate(opening.lastDate) : '—'}</dd>
                <dt>What the date means</dt>
                <dd>{opening.dateRole || 'The cleaned ledger does not say whether this is a posting date, a document date or another date.'}</dd>
                <dt>Fingerprint</dt>
                <dd>
                  <span title={opening.fingerprint}>{`${opening.fingerprint.slice(0, 12)}…`}</span>{' '}
                  <button
                    type="button"
                    onClick={() => void (writeClipboard ?? ((text: string) => navigator.clipboard.writeText(text)))(opening.fingerprint)}
                  >
                    Copy
                  </button>
                </dd>
              </dl>
              <p>Use Find for one posting, or Accounts for the other side of a whole account. Pin anything you want on the Excel trace.</p>
            </section>
          )}
          {tab === 'find' && (
            <section aria-label="Find a posting">
              <h2>Find a posting</h2>
              <form
                onSubmit={(event) => {
                  event.preventDefault();
                  search(1);
                }}
              >
                <label>
                  Search
                  <input
                    placeholder="Amount, reference, words, account or dates"
                    value={query}
                    onChange={(event) => {
                      setQuery(event.target.value);
                      setCard(null);
                    }}
                    onKeyDown={(event) => {
                      if (result && (event.key === 'ArrowDown' || event.key === 'ArrowUp')) onResultKey(event);
                    }}
                  />
                </label>
                <button type="submit" disabled={busy}>
                  Search
                </button>
              </form>
              <p>An amount is exact cents, on either side. Press Enter to search, then arrow keys and Enter to open a row.</p>
              {result && (
                <>
                  <p className="search-notice">{result.notice}</p>
                  <table tabIndex={0} onKeyDown={onResultKey} aria-label="Results">
                    <caption>{`${postingCount(result.total)}, page ${result.page}`}</caption>
                    <thead>
                      <tr>
                        <th style={{ width: '11%' }}>Date</th>
                        <th style={{ width: '22%' }}>Account</th>
                        <th style={{ width: '14%' }}>Reference</th>
                        <th>Description</th>
                        <th style={{ width: '12%' }} className="num">Debit</th>
                        <th style={{ width: '12%' }} className="num">Credit</th>
                      </tr>
                    </thead>
                    <tbody>
                      {result.hits.map((hit, index) => (
                        <tr
                          key={hit.postingId}
                          aria-selected={index === active}
                          className={index === active ? 'active' : undefined}
                          onClick={() => {
                            setActive(index);
                            openPosting(hit.postingId, 'card');
                          }}
                        >
                          <td>{displayDate(hit.date)}</td>
                          <td>{`${hit.accountCode} ${hit.accountName}`.trim()}</td>
                          <td>{hit.reference}</td>
                          <td>{hit.description}</td>
                          <td className="num">{hit.debit ? displayAmount(hit.debit) : ''}</td>
                          <td className="num">{hit.credit ? displayAmount(hit.credit) : ''}</td>
                        </tr>
                      ))}
                    </tbody>
                  </table>
                  <div className="pager">
                    <button type="button" disabled={result.page <= 1 || busy} onClick={() => search(result.page - 1)}>
                      Previous
                    </button>
                    <button type="button" disabled={result.page * result.pageSize >= result.total || busy} onClick={() => search(result.page + 1)}>
                      Next
                    </button>
                  </div>
                </>
              )}
              {card && cardFor(card, 'card')}
            </section>
          )}
          {tab === 'accounts' && (
            <section aria-label="Accounts">
              {account ? (
                <>
                  <button type="button" onClick={() => setAccount(null)}>
                    All accounts
                  </button>
                  <h2>{`${account.accountCode} ${account.accountName}`.trim()}</h2>
                  <p>{`Debits ${displayAmount(account.debitTotal)}. Credits ${displayAmount(account.creditTotal)}. Net ${displayAmount(account.net)}.`}</p>
                  <LedgerLinesView
                    heading="Postings by other side"
                    note={account.sourceNote}
                    groups={accountGroups(account)}
                    focusedId={focused}
                    onOpenLine={(id) => openPosting(id, 'drawer')}
                    showAmount={displayAmount}
                    showDate={displayDate}
                  />
                </>
              ) : (
                accounts && (
                  <table>
                    <caption>Accounts in this ledger</caption>
                    <thead>
                      <tr>
                        <th>Account</th>
                        <th className="num">Postings</th>
                        <th className="num">Debit</th>
                        <th className="num">Credit</th>
                        <th className="num">Balance</th>
                      </tr>
                    </thead>
                    <tbody>
                      {accounts.map((row) => (
                        <tr key={row.accountCode} onClick={() => openAccount(row.accountCode, null)}>
                          <td>{`${row.accountCode} ${row.accountName}`.trim()}</td>
                          <td className="num">{displayCount(row.postings)}</td>
                          <td className="num">{displayAmount(row.debit)}</td>
                          <td className="num">{displayAmount(row.credit)}</td>
                          <td className="num">{displayAmount(row.balance)}</td>
                        </tr>
                      ))}
                    </tbody>
                  </table>
                )
              )}
              {drawer && (
                <div className="drawer-backdrop" onClick={(event) => event.target === event.currentTarget && setDrawer(null)}>
                  <div role="dialog" aria-modal="true" className="drawer">
                    {cardFor(drawer, 'drawer')}
                  </div>
                </div>
              )}
            </section>
          )}
          {tab === 'pinned' && (
            <section aria-label="Pinned traces">
              <h2>Pinned traces</h2>
              {traces === null ? (
                <p>Reading the pins…</p>
              ) : traces.length === 0 ? (
                <p>Nothing is pinned yet. Open a posting and pin it.</p>
              ) : (
                <table>
                  <caption>Pinned postings</caption>
                  <thead>
                    <tr>
                      <th>Posting</th>
                      <th>Note</th>
                      <th>Against this ledger</th>
                      <th style={{ width: '12%' }} />
                    </tr>
                  </thead>
                  <tbody>
                    {traces.map((row) => {
                      const posting = row.transaction?.posting;
                      return (
                        <tr key={row.trace.id} data-trace={row.trace.id}>
                          <td>{posting ? `${displayDate(posting.date)} · ${posting.accountCode} · ${posting.description}` : row.trace.postingId}</td>
                          <td>{row.transaction ? note_with_source(row.transaction, row.trace.note, at.yearEnd) : row.trace.note}</td>
                          <td>{row.notice}</td>
                          <td>
                            <button type="button" disabled={busy} onClick={() => unpin(row.trace.id)}>
                              Remove
                            </button>
                          </td>
                        </tr>
                      );
                    })}
                  </tbody>
                </table>
              )}
              <p>The export carries the ledger fingerprint, the period, the date it was read, and the preparer.</p>
              <button type="button" disabled={!traces || traces.length === 0 || busy} onClick={exportTraces}>
                Export to Excel
              </button>
            </section>
          )}
        </>
      )}
    </main>
  );
}
