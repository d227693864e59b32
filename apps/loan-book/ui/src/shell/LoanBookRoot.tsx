// The program root: opens the loan store once, shows the opening page until
// the load ends and the refusal page when it is refused; then the first-run
// entity page, or the shell with the top navigation, the notices and the
// page of the top route. Every change goes through one commit.

import { useEffect, useMemo, useRef, useState } from 'react';
import { encodeLoanStore, newLoanStore, selectEntity, type Direction, type LoanStore } from '@ledvik/ui-shared/loan-model';
import { commandBridge, deliverReport, saveExport, saveExportStatus } from '../commands/commandBridge';
import { ledgerFiles } from '../commands/ledgerFiles';
import { rateCommands } from '../commands/rateSources';
import {
  browserLocks, browserStoreAdapter, nativeStoreAdapter, openLoanStore, type LoanStoreFiles,
} from '../store/loanStoreFiles';
import { InterestRatesScreen } from '../rates/InterestRatesScreen';
import type { RatesScreenServices } from '../rates/updates';
import { PrepareLoanReportsDialog } from '../reports/PrepareLoanReportsDialog';
import { ModalLayer } from '../dialogs/ModalLayer';
import { AddEntityDialog, EntityManager, FirstRunPage } from '../entities/EntityDialogs';
import { TopNavigation } from '../navigation/TopNavigation';
import { backLabel, homeStack, pop, push, top, type Route } from '../navigation/routes';
import { NewLoanWizard } from '../wizard/NewLoanWizard';
import { LoanWorkspace } from '../workspace/LoanWorkspace';
import { applyLoanChange, changedStore, commitStore, eventContext, taxRatesChange } from '../book/commit';
import { messageOf, type Book } from '../book/book';
import { DirectionPage, HomePage, ListPage, type PageProps } from '../home/HomePage';
import { loanReportingDate, registerProjection, shownRegisterDate, withSuiteDate } from '../book/reportingDates';

type Phase =
  | { kind: 'loading' }
  | { kind: 'refused'; message: string }
  | { kind: 'ready' };

export const carryOverNotice =
  'Work saved here stays in this browser. To open it in the Loan Book desktop app, download it first.';

/** The carry-over file's name: the current UTC date. */
export function storeFileName(now: Date): string {
  return `ledvik-loans-${now.toISOString().slice(0, 10)}.json`;
}

type Overlay =
  | { kind: 'add-entity' }
  | { kind: 'manage' }
  | { kind: 'wizard'; direction: Direction }
  | { kind: 'reports'; loanId: string | null; date: string };

export function LoanBookRoot() {
  const bridge = useMemo(() => commandBridge(), []);
  const files: LoanStoreFiles = useMemo(
    () => openLoanStore(bridge ? nativeStoreAdapter(bridge) : browserStoreAdapter(window.localStorage, browserLocks())),
    [bridge],
  );
  const [phase, setPhase] = useState<Phase>({ kind: 'loading' });
  const [store, setStoreState] = useState<LoanStore>(() => newLoanStore(new Date().toISOString()));
  const storeRef = useRef(store);
  const [recoveryNotice, setRecoveryNotice] = useState<string | null>(null);
  const [message, setMessageState] = useState<string | null>(null);
  const messageRef = useRef<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [routes, setRoutes] = useState<Route[]>([...homeStack]);
  const [suiteDate, setSuiteDate] = useState<string | null>(null);
  const [reportingDates, setReportingDates] = useState<Record<string, string>>({});
  const [overlay, setOverlay] = useState<Overlay | null>(null);
  const [status, setStatus] = useState<string | null>(null);

  const setStore = (next: LoanStore) => {
    storeRef.current = next;
    setStoreState(next);
  };
  const setMessage = (text: string | null) => {
    messageRef.current = text;
    setMessageState(text);
  };

  useEffect(() => {
    let live = true;
    files.load().then(
      (result) => {
        if (!live) return;
        if (result.kind === 'loaded') {
          setStore(result.store);
          setRecoveryNotice(result.recoveryNotice);
          setPhase({ kind: 'ready' });
        } else if (result.kind === 'absent') setPhase({ kind: 'ready' });
        else setPhase({ kind: 'refused', message: result.message });
      },
      (error: unknown) => {
        if (live) setPhase({ kind: 'refused', message: messageOf(error) });
      },
    );
    return () => {
      live = false;
    };
  }, [files]);

  const book: Book = {
    store,
    saving,
    get message() {
      return messageRef.current;
    },
    commitStore: async (next) => {
      setSaving(true);
      setMessage(null);
      const outcome = await commitStore(files, storeRef.current, next);
      setSaving(false);
      if (outcome.ok) setStore(outcome.store);
      else setMessage(outcome.message);
      return outcome.ok;
    },
    commitLoanChange: (change) => book.commitStore(applyLoanChange(storeRef.current, change, new Date().toISOString())),
    commitChange: async (build) => {
      let next: LoanStore;
      try {
        next = build(storeRef.current);
      } catch (error) {
        setMessage(messageOf(error));
        return false;
      }
      return book.commitStore(next);
    },
  };

  if (phase.kind === 'loading') {
    return (
      <main className="loan-book-page" aria-busy="true">
        <h1>Opening Loan Book</h1>
        <p>Reading the loan workspace on this device…</p>
      </main>
    );
  }
  if (phase.kind === 'refused') {
    return (
      <main className="loan-book-page" role="alert">
        <h1>Ledvik could not open this loan workspace</h1>
        <p>{phase.message || 'The stored data could not be read. No data was changed.'}</p>
      </main>
    );
  }
  if (store.entities.length === 0) return <FirstRunPage book={book} onDone={() => setRoutes([...homeStack])} />;

  const downloadStore = async () => {
    const fileName = storeFileName(new Date());
    const result = await saveExport(new TextEncoder().encode(encodeLoanStore(storeRef.current)), fileName, 'application/json', null);
    setStatus(saveExportStatus(result, fileName));
  };
  const open = (route: Route) => setRoutes((stack) => push(stack, route));
  const home = () => setRoutes([...homeStack]);
  const switchEntity = (entityId: string) => {
    void book.commitChange((current) => changedStore(selectEntity(current, entityId, new Date().toISOString()))).then((ok) => {
      if (!ok) return;
      setSuiteDate(null);
      home();
    });
  };
  const registerDate = shownRegisterDate(store, suiteDate);
  const projection = registerProjection(store, registerDate);
  const ratesServices: RatesScreenServices = {
    commands: rateCommands(bridge),
    clock: () => new Date(),
    newId: () => crypto.randomUUID(),
    saveRates: (taxRates, change) =>
      book.commitChange((current) => taxRatesChange(current, taxRates, change, eventContext(current, 'event-rate'))),
  };
  const route = top(routes);
  const back = backLabel(routes);
  const entityId = store.activeEntityId;
  const pageProps: PageProps | null = entityId === null ? null : {
    book, entityId, projection,
    dateBar: {
      date: registerDate,
      onDate: (date) => {
        setSuiteDate(date);
        setReportingDates((dates) => withSuiteDate(storeRef.current, dates, date));
      },
      onExport: () => setOverlay({ kind: 'reports', loanId: null, date: registerDate }),
    },
    open,
    addLoan: (direction) => setOverlay({ kind: 'wizard', direction }),
  };

  let page;
  if (pageProps === null) page = <p>Choose an entity to open its loan register.</p>;
  else if (route.kind === 'home') page = <HomePage {...pageProps} />;
  else if (route.kind === 'direction') page = <DirectionPage {...pageProps} direction={route.direction} related={false} />;
  else if (route.kind === 'related') page = <DirectionPage {...pageProps} direction={route.direction} related />;
  else if (route.kind === 'list') page = <ListPage {...pageProps} direction={route.direction} group={route.group} title={route.title} />;
  else if (route.kind === 'rates') {
    page = (
      <InterestRatesScreen rates={store.taxRates} saving={saving} services={ratesServices}
        loanNames={store.loans.filter((l) => l.archived === null).map((l) => l.name)} />
    );
  } else {
    const loanId = route.loanId;
    page = (
      <LoanWorkspace
        book={book}
        loanId={loanId}
        reportingDate={loanReportingDate(reportingDates, loanId, registerDate)}
        onReportingDate={(date) => setReportingDates((dates) => ({ ...dates, [loanId]: date }))}
        onBack={() => setRoutes(pop)}
        onReports={(date) => setOverlay({ kind: 'reports', loanId, date })}
        ledgerFiles={ledgerFiles(bridge)}
        ratesServices={ratesServices}
      />
    );
  }

  return (
    <div className="loan-book-window">
      <TopNavigation
        store={store}
        saving={saving}
        active={route.kind === 'rates' ? 'rates' : 'loans'}
        onHome={home}
        onRates={() => open({ kind: 'rates' })}
        onSwitch={switchEntity}
        onAddEntity={() => setOverlay({ kind: 'add-entity' })}
        onManage={() => setOverlay({ kind: 'manage' })}
      />
      {recoveryNotice !== null && (
        <div className="loan-book-notice" role="status">
          <p>{recoveryNotice}</p>
          <button type="button" onClick={() => setRecoveryNotice(null)}>Dismiss</button>
        </div>
      )}
      {message !== null && (
        <div className="loan-book-notice danger" role="alert">
          <p>{message}</p>
          <button type="button" onClick={() => setMessage(null)}>Dismiss</button>
        </div>
      )}
      {!bridge && (
        <div className="loan-book-notice" role="note">
          <p>{carryOverNotice}</p>
          <button type="button" onClick={() => void downloadStore()}>Download store file</button>
        </div>
      )}
      {status !== null && <p className="loan-book-status" role="status">{status}</p>}
      <main className="loan-book-window__main" aria-label="Loan Book">
        {back !== null && <button type="button" className="link back-link" onClick={() => setRoutes(pop)}>{back}</button>}
        {page}
      </main>
      {overlay?.kind === 'add-entity' && <AddEntityDialog book={book} onClose={() => setOverlay(null)} onSaved={() => { setOverlay(null); home(); }} />}
      {overlay?.kind === 'manage' && <EntityManager book={book} onClose={() => setOverlay(null)} />}
      {overlay?.kind === 'wizard' && entityId !== null && (
        <NewLoanWizard book={book} entityId={entityId} direction={overlay.direction} ratesServices={ratesServices}
          onClose={() => setOverlay(null)}
          onCreated={(loanId) => { setOverlay(null); open({ kind: 'loan', loanId }); }} />
      )}
      {overlay?.kind === 'reports' && entityId !== null && (
        <ModalLayer onCancel={() => setOverlay(null)}>
          <PrepareLoanReportsDialog store={store} entityId={entityId} loanId={overlay.loanId} reportingDate={overlay.date}
            deliver={deliverReport} onClose={() => setOverlay(null)} />
        </ModalLayer>
      )}
    </div>
  );
}
