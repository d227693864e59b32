// The window of the cash and bank paper: it opens or starts the paper, reads
// the trial balance into the account wizard, shows the ten steps with their
// open items, and saves, signs, publishes the bank reconciliation after each
// save and exports the workbook.

import { useEffect, useMemo, useRef, useState } from 'react';
import { moneyText } from '@ledvik/ui-shared/display';
import { clientMaterialityNote } from '@ledvik/ui-shared/engagement';

import { materialityText } from '../../paper/amounts';
import { accountLabel, accountMatch } from '../shared/accounts';
import { AccountPicker } from '../shared/AccountPicker';
import { ActionFooter } from '../shared/ActionFooter';
import {
  failureText,
  type FilePaperAccount,
  type FilePaperOpening,
  type FilePaperStore,
  type SharedFilePaperApi,
} from '../shared/filePaperApi';
import { FilePaperFrame } from '../shared/FilePaperFrame';
import { tieToLedger, type FilePaperLedgerTie } from '../shared/ledgerTie';
import { afterEdit, exportWorkbook, saveDraft, sign, type SignOffOutcome, type SignRole } from '../shared/signOff';
import { StepBar } from '../shared/StepBar';
import { provenanceWording, trialBalanceLine } from '../shared/trialBalanceReplace';
import { TrialBalanceSourcePanel } from '../shared/TrialBalanceSourcePanel';
import { useFilePaperWindow } from '../shared/windowOpening';
import { completeCashPaper, newCashPaper, type CashAccountKind, type CashPaper } from './cashPaper';
import { cashStages, cashStepCounts, reviewCashPaper, type CashStage } from './cashReview';
import { applySharedCash, fillPopulationFromLedger, pullFromShared, reconPacketFromPaper } from './cashShared';
import { buildCashWorkbook } from './cashWorkbook';
import { accountFromLine, placeAccounts, placedText, unmarkedRefusal } from './cashWizard';
import {
  ChooseFirst,
  ConclusionStep,
  ConfirmStep,
  CutoffStep,
  FacilitiesStep,
  FxStep,
  LeadTable,
  PaymentsStep,
  ProceduresStep,
  ReceiptsStep,
  ReconStep,
  type StepProps,
} from './CashSteps';
import './cashAndBank.css';
import { displayDate } from '@ledvik/ui-shared/display';

const stageLabels: Record<CashStage, string> = {
  lead: 'Lead',
  recon: 'Bank reconciliation',
  confirm: 'Confirmations',
  receipts: 'Receipts',
  payments: 'Payments',
  cutoff: 'Cut-off',
  fx: 'Foreign currency',
  facilities: 'Facilities and securities',
  procedures: 'Procedures',
  conclusion: 'Conclusion',
};
const stages = cashStages.map((id) => ({ id, label: stageLabels[id] }));

export const noClientFileText = 'Open this paper on a client to use the trial balance already on the file.';
export const noTrialBalanceText =
  'No trial balance is on this client yet. Map one on this paper. You do not leave this paper to see the trial balance.';
export const bankReconNotStored = 'The bank reconciliation was not stored.';

interface Props {
  api: SharedFilePaperApi;
  store: FilePaperStore<CashPaper>;
}

interface Wizard {
  step: 'pick' | 'mark';
  ticked: Set<number>;
  kinds: Map<number, CashAccountKind>;
}

export function CashAndBankScreen({ api, store }: Props) {
  const autoLines = useRef<FilePaperAccount[] | null>(null);
  const window = useFilePaperWindow<CashPaper>({
    label: 'cash and bank paper',
    store,
    sharedState: () => api.sharedState(),
    newPaper: (opening) => newCashPaper({ clientName: opening.clientName, yearEnd: opening.yearEnd, preparerName: opening.preparerName }),
    hasAccounts: (paper) => completeCashPaper(paper).accounts.length > 0,
    readTrialBalance: () => api.readTrialBalance(),
    withAccounts: (paper, accounts) => {
      autoLines.current = accounts;
      return paper;
    },
  });
  return (
    <FilePaperFrame busy={window.busy} alert={window.alert}>
      {window.paper !== null && window.opening !== null && (
        <CashWindow
          api={api}
          store={store}
          opening={window.opening}
          start={completeCashPaper(window.paper)}
          pull={window.shared === null ? null : pullFromShared(window.shared)}
          preferredCodes={window.shared?.sampleAccountCodes ?? []}
          note={window.note}
          autoLines={autoLines.current}
          demo={window.demo}
        />
      )}
    </FilePaperFrame>
  );
}

interface WindowProps {
  api: SharedFilePaperApi;
  store: FilePaperStore<CashPaper>;
  opening: FilePaperOpening<CashPaper>;
  start: CashPaper;
  pull: ReturnType<typeof pullFromShared> | null;
  preferredCodes: string[];
  note: string | null;
  autoLines: FilePaperAccount[] | null;
  demo: boolean;
}

function CashWindow({ api, store, opening, start, pull, preferredCodes, note, autoLines, demo }: WindowProps) {
  const [paper, setPaper] = useState<CashPaper>(start);
  const [stage, setStage] = useState<CashStage>('lead');
  const [status, setStatus] = useState('');
  const [running, setRunning] = useState(false);
  const [lines, setLines] = useState<FilePaperAccount[] | null>(autoLines);
  const [readHere, setReadHere] = useState(autoLines !== null);
  const [provenance, setProvenance] = useState<string | null>(autoLines !== null ? 'engagementTrialBalance' : null);
  const [reading, setReading] = useState(false);
  const [warnings, setWarnings] = useState<string[]>([]);
  const [wizard, setWizard] = useState<Wizard | null>(start.accounts.length === 0 ? newWizard(start, autoLines ?? [], preferredCodes) : null);
  const [tie, setTie] = useState<FilePaperLedgerTie | null>(null);
  const performance = opening.performance;

  const edit = (change: (p: CashPaper) => CashPaper) => setPaper((p) => afterEdit(change(p)));
  const review = useMemo(() => reviewCashPaper(paper, performance, tie), [paper, performance, tie]);
  const counts = cashStepCounts(paper, review);

  // The shared data, at opening and whenever the account codes or the materiality change.
  const codesKey = JSON.stringify(paper.accounts.map((a) => a.code));
  useEffect(() => {
    if (!pull) return;
    setPaper((p) => {
      const next = applySharedCash(p, pull, performance);
      return next === p ? p : afterEdit(next);
    });
  }, [codesKey, performance]);

  // The ledger tie for the account codes, in the desktop program.
  useEffect(() => {
    if (!api.desktop() || paper.accounts.length === 0) return;
    let live = true;
    setTie(null);
    void tieToLedger(api, paper.client, paper.yearEnd, paper.accounts.map((a) => a.code)).then((found) => {
      if (!live) return;
      setTie(found);
      setPaper((p) => {
        const next = fillPopulationFromLedger(p, found);
        return next === p ? p : afterEdit(next);
      });
    });
    return () => {
      live = false;
    };
  }, [codesKey, paper.client, paper.yearEnd]);

  const readForWizard = async (quiet: boolean) => {
    if (demo) {
      setStatus('This demonstration has no client file. Open the paper on a client.');
      return;
    }
    if (!api.desktop()) {
      if (!quiet) setStatus(noClientFileText);
      return;
    }
    setReading(true);
    try {
      const read = await api.readTrialBalance();
      if (!read.available || read.accounts.length === 0) {
        setProvenance('missing');
        if (!quiet) setStatus(noTrialBalanceText);
        return;
      }
      setLines(read.accounts);
      setReadHere(true);
      setProvenance('engagementTrialBalance');
      setWizard(newWizard(paper, read.accounts, preferredCodes));
      if (!quiet) setStatus(`Read ${read.accounts.length} trial balance lines from the file on this client.`);
    } catch (failure) {
      setProvenance('missing');
      setStatus(failureText(failure, 'The trial balance was not read.'));
    } finally {
      setReading(false);
    }
  };

  const replaced = (accounts: FilePaperAccount[], from: string) => {
    setLines(accounts);
    setReadHere(true);
    setProvenance(from);
    setWizard(newWizard(paper, accounts, preferredCodes));
    setStatus(
      from === 'engagementTrialBalance'
        ? `Read ${accounts.length} trial balance lines from the file on this client.`
        : `Read ${accounts.length} trial balance lines from ${provenanceWording(from)}. A blank amount is not zero.`,
    );
  };

  const place = (w: Wizard) => {
    if (!lines) return;
    const chosen = [...w.ticked].sort((a, b) => a - b).map((i) => accountFromLine(paper, lines[i]!, w.kinds.get(i)!));
    const placed = placeAccounts(paper, chosen);
    edit((p) => ({ ...p, accounts: placed.accounts }));
    setWarnings(placed.warnings);
    setStatus(placedText(chosen.length));
    setWizard(null);
  };

  // Saving publishes the reconciliation; a failed store leaves the paper saved and says so.
  const afterSave = async (outcome: SignOffOutcome<CashPaper>) => {
    if (outcome.paper === null) {
      setStatus(outcome.status);
      return;
    }
    setPaper(outcome.paper);
    const packet = reconPacketFromPaper(outcome.paper);
    if (packet !== null) {
      try {
        await api.storeBankRecon(packet);
      } catch (failure) {
        setStatus(failureText(failure, bankReconNotStored));
        return;
      }
    }
    setStatus(outcome.status);
  };
  const run = async (work: () => Promise<void>) => {
    setRunning(true);
    try {
      await work();
    } finally {
      setRunning(false);
    }
  };
  const save = (p: CashPaper) => store.save(p);
  const onSave = () => run(async () => afterSave(await saveDraft(paper, review.blockers, save)));
  const onSign = (role: SignRole) => run(async () => afterSave(await sign(paper, role, review.blockers, save)));
  const onExport = () =>
    run(async () => {
      setStatus(
        await exportWorkbook(paper.client, 'cash and bank', () => buildCashWorkbook(paper, review, opening), (name, bytes) => api.exportFile(name, bytes)),
      );
    });

  const goToAccounts = () => {
    setStage('lead');
    if (lines) setWizard(newWizard(paper, lines, preferredCodes));
    else {
      setWizard(newWizard(paper, [], preferredCodes));
      void readForWizard(true);
    }
  };

  const stepProps: StepProps = { paper, review, performance, onEdit: edit };
  const noAccounts = paper.accounts.length === 0;
  let body;
  if (stage === 'lead') {
    body = (
      <>
        <TrialBalanceSourcePanel
          api={api}
          yearEnd={paper.yearEnd}
          note={note}
          provenance={provenance}
          warnings={warnings}
          offersReadAgain={!readHere}
          onReplaced={replaced}
          offersReimport
        />
        {wizard !== null ? (
          <AccountWizard
            wizard={wizard}
            lines={lines ?? []}
            reading={reading}
            provenance={provenance}
            preferredCodes={preferredCodes}
            hasAccounts={!noAccounts}
            onChange={setWizard}
            onClose={() => setWizard(null)}
            onPlace={place}
            onRead={() => void readForWizard(false)}
          />
        ) : noAccounts ? (
          <section className="cash-notice" aria-label="Choose your cash and bank accounts">
            <h3>Choose your cash and bank accounts</h3>
            <p>The lead, the reconciliation and the confirmations are built from the accounts you choose.</p>
            <button type="button" onClick={goToAccounts}>
              Choose accounts
            </button>
          </section>
        ) : (
          <>
            <button type="button" onClick={goToAccounts}>
              Change accounts
            </button>
            <LeadTable {...stepProps} />
          </>
        )}
      </>
    );
  } else if (stage === 'recon') {
    body = noAccounts ? <ChooseFirst step="bank reconciliation" onGo={goToAccounts} /> : <ReconStep {...stepProps} pull={pull} tie={tie} />;
  } else if (stage === 'confirm') {
    body = noAccounts ? <ChooseFirst step="confirmation list" onGo={goToAccounts} /> : <ConfirmStep {...stepProps} />;
  } else if (stage === 'receipts') {
    body = <ReceiptsStep {...stepProps} pull={pull} tie={tie} onStatus={setStatus} />;
  } else if (stage === 'payments') {
    body = <PaymentsStep {...stepProps} />;
  } else if (stage === 'cutoff') {
    body = <CutoffStep {...stepProps} />;
  } else if (stage === 'fx') {
    body = noAccounts ? <ChooseFirst step="foreign currency table" onGo={goToAccounts} /> : <FxStep {...stepProps} tie={tie} />;
  } else if (stage === 'facilities') {
    body = <FacilitiesStep {...stepProps} />;
  } else if (stage === 'procedures') {
    body = <ProceduresStep {...stepProps} />;
  } else {
    body = <ConclusionStep {...stepProps} groups={review.groups} />;
  }

  return (
    <main className="cash-paper">
      <header>
        <p className="wp-eyebrow">ISA 330.30, ISA 505.7, IAS 21.23, IFRS 7.14</p>
        <h1>Cash and bank</h1>
        <p>
          {paper.client}, year ended {displayDate(paper.yearEnd)}. Work the lead, the bank reconciliation, the confirmations, the samples, cut-off, foreign currency, and
          the facilities. A confirmation is required. The paper does not decide the conclusion.
        </p>
        <dl className="cash-facts">
          <dt>Overall materiality</dt>
          <dd>{materialityText(opening.overall)}</dd>
          <dt>Performance materiality</dt>
          <dd>{materialityText(opening.performance)}</dd>
          <dt>Clearly trivial</dt>
          <dd>{materialityText(opening.clearlyTrivial)}</dd>
          <dt>Reference</dt>
          <dd>{paper.reference}</dd>
        </dl>
        <p className="wp-note">{clientMaterialityNote}</p>
      </header>
      <div role="group" aria-label="Cash and bank steps">
        <StepBar stages={stages} current={stage} counts={counts} onlyCounted={noAccounts} onChoose={(id) => setStage(id as CashStage)} />
      </div>
      <section className="cash-step" aria-label={stageLabels[stage]}>
        {body}
      </section>
      <ActionFooter
        busy={running}
        status={status}
        onSave={() => void onSave()}
        onSignPreparer={() => void onSign('preparer')}
        onSignReviewer={() => void onSign('reviewer')}
        onExport={() => void onExport()}
      />
    </main>
  );
}

function newWizard(paper: CashPaper, lines: readonly FilePaperAccount[], preferredCodes: readonly string[]): Wizard {
  const ticked = new Set<number>();
  const kinds = new Map<number, CashAccountKind>();
  lines.forEach((line, i) => {
    const match = paper.accounts.find((a) => accountMatch(a.code, line.code));
    if (match) kinds.set(i, match.kind);
    if (match || preferredCodes.some((code) => accountMatch(code, line.code))) ticked.add(i);
  });
  return { step: 'pick', ticked, kinds };
}

interface WizardProps {
  wizard: Wizard;
  lines: FilePaperAccount[];
  reading: boolean;
  provenance: string | null;
  preferredCodes: string[];
  hasAccounts: boolean;
  onChange: (wizard: Wizard) => void;
  onClose: () => void;
  onPlace: (wizard: Wizard) => void;
  onRead: () => void;
}

function AccountWizard({ wizard, lines, reading, provenance, preferredCodes, hasAccounts, onChange, onClose, onPlace, onRead }: WizardProps) {
  const [refusal, setRefusal] = useState<string | null>(null);
  const indexOf = useMemo(() => new Map(lines.map((line, i) => [line, i])), [lines]);
  const ticked = [...wizard.ticked].sort((a, b) => a - b);
  const close = (
    <button type="button" onClick={onClose}>
      {hasAccounts ? 'Cancel' : 'Not now'}
    </button>
  );
  return (
    <div className="cash-dialog" role="dialog" aria-modal="true" aria-label="Choose your cash and bank accounts">
      <p className="cash-kicker">Cash and bank</p>
      <h2>Choose your cash and bank accounts</h2>
      <p>
        Tick the accounts this paper tests, then mark each one as cash, bank or foreign currency. {trialBalanceLine(provenance)} The lead,
        the reconciliation and the confirmations are built from these accounts. The paper does not guess from the account name.
      </p>
      {lines.length === 0 ? (
        <>
          <p>
            {reading
              ? 'Reading the trial balance already on this client.'
              : 'No trial balance is on this client yet. Map one here, or use Trial balance above if the file is already on this client. You do not leave this paper to see the trial balance.'}
          </p>
          <div className="cash-buttons">
            {close}
            {!reading && (
              <button type="button" onClick={onRead}>
                Use the file on this client again
              </button>
            )}
          </div>
        </>
      ) : wizard.step === 'pick' ? (
        <>
          <AccountPicker
            lines={lines}
            preferredCodes={preferredCodes}
            isTicked={(line) => wizard.ticked.has(indexOf.get(line) ?? -1)}
            onTick={(line, now) => {
              const next = new Set(wizard.ticked);
              const i = indexOf.get(line)!;
              if (now) next.add(i);
              else next.delete(i);
              setRefusal(null);
              onChange({ ...wizard, ticked: next });
            }}
          />
          {refusal && <p role="alert">{refusal}</p>}
          <div className="cash-buttons">
            {close}
            <button
              type="button"
              onClick={() => {
                if (wizard.ticked.size === 0) setRefusal('Tick at least one account to continue.');
                else {
                  setRefusal(null);
                  onChange({ ...wizard, step: 'mark' });
                }
              }}
            >
              Continue
            </button>
          </div>
        </>
      ) : (
        <>
          <p>Mark each selected account as cash, bank, or foreign currency.</p>
          <table className="wp-table" aria-label="Selected cash and bank accounts">
            <caption>Selected cash and bank accounts</caption>
            <thead>
              <tr>
                <th>Account</th>
                <th>Current</th>
                <th>Cash, bank or foreign currency</th>
              </tr>
            </thead>
            <tbody>
              {ticked.map((i) => {
                const line = lines[i]!;
                return (
                  <tr key={i}>
                    <td>{accountLabel(line.code, line.name)}</td>
                    <td>{line.current === null ? 'Not stated' : moneyText(line.current)}</td>
                    <td>
                      <select
                        aria-label={`Kind of ${line.code}`}
                        value={wizard.kinds.get(i) ?? ''}
                        onChange={(e) => {
                          const kinds = new Map(wizard.kinds);
                          const value = e.currentTarget.value as CashAccountKind | '';
                          if (value === '') kinds.delete(i);
                          else kinds.set(i, value);
                          setRefusal(null);
                          onChange({ ...wizard, kinds });
                        }}
                      >
                        <option value="">Choose</option>
                        <option value="cash">Cash</option>
                        <option value="bank">Bank</option>
                        <option value="fx">Foreign currency</option>
                      </select>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
          {refusal && <p role="alert">{refusal}</p>}
          <div className="cash-buttons">
            <button type="button" onClick={() => onChange({ ...wizard, step: 'pick' })}>
              Back
            </button>
            <button
              type="button"
              onClick={() => {
                const why = unmarkedRefusal(ticked.filter((i) => !wizard.kinds.has(i)).length);
                if (why !== null) setRefusal(why);
                else onPlace(wizard);
              }}
            >
              Use these accounts
            </button>
          </div>
        </>
      )}
    </div>
  );
}
