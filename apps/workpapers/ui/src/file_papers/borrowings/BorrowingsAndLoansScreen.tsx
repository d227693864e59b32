// The borrowings and loans paper's window: opening the paper, its ten steps,
// the account wizard that builds the loan register from the trial balance,
// and the action bar that saves with the disclosure hand-off, signs and
// exports the workbook.

import { useMemo, useRef, useState, type ReactNode } from 'react';
import { clientMaterialityNote } from '@ledvik/ui-shared/engagement';
import { materialityText } from '../../paper/amounts';
import { AccountPicker } from '../shared/AccountPicker';
import { ActionFooter } from '../shared/ActionFooter';
import { FilePaperFrame } from '../shared/FilePaperFrame';
import { ReviewPointPanel } from '../shared/ReviewPointPanel';
import { StepBar } from '../shared/StepBar';
import { TrialBalanceSourcePanel } from '../shared/TrialBalanceSourcePanel';
import { failureText, type FilePaperAccount, type FilePaperOpening, type FilePaperStore, type SharedFilePaperApi } from '../shared/filePaperApi';
import { exportWorkbook, signatureLines } from '../shared/signOff';
import { useFilePaperWindow } from '../shared/windowOpening';
import { labelDate } from '@ledvik/ui-shared/loan-model';
import { applyProposal, applyRecalculation, cents, centsOut, computeRegister, confirmationDifference, recalculationPeriod } from './computations';
import { demoOpening, demoPaper } from './demo';
import { editLoan, editPaper, withClientMail } from './edits';
import { Amount, AnswerChoice, Choice, DateText, Figure, LongText, money, Rate, SignedAmount, Text, Tick } from './fields';
import {
  blankCovenant,
  blankSecurity,
  completenessSources,
  frameworkWording,
  knownFramework,
  newId,
  newPaper,
  normalisePaper,
  procedures,
  representationFacts,
  type BorrowingsPaper,
  type Loan,
  type PopulationKind,
  confirmationStateChoices,
} from './paper';
import { accountOf, anyConfirmationNeeded, confirmationWarning, reviewPaper, savePaper, signPaper, stepCounts } from './review';
import { buildWorkbook } from './workbook';
import { asksReason, existingAccount, markEveryText, placeChosenAccounts, tickOneText } from './wizard';
import './borrowings.css';
import { displayDate, displayTime } from '@ledvik/ui-shared/display';

type Apis = Pick<
  SharedFilePaperApi,
  'sharedState' | 'readTrialBalance' | 'pickWorkbook' | 'inspectTrialBalance' | 'importSelectedTrialBalance' | 'storeTrialBalance' | 'exportFile' | 'storeBorrowingsHandoff'
>;

interface Props {
  store: FilePaperStore;
  api: Apis;
}

const label = 'borrowings and loans paper';

const stages = [
  ['register', 'Register'],
  ['completeness', 'Completeness'],
  ['confirm', 'Confirmations'],
  ['terms', 'Terms and interest'],
  ['classification', 'Classification'],
  ['related', 'Related parties'],
  ['covenants', 'Covenants and security'],
  ['disclosure', 'Disclosure'],
  ['procedures', 'Procedures'],
  ['conclusion', 'Conclusion'],
] as const;
type StageId = (typeof stages)[number][0];
const loanStages: readonly StageId[] = ['confirm', 'terms', 'classification', 'related', 'covenants'];


/** The stored paper prepared for the window: normalised, and an unset framework taking the engagement's. */
function prepared(opening: FilePaperOpening): BorrowingsPaper {
  const framework = knownFramework(opening.framework);
  if (opening.paper === null || opening.paper === undefined) {
    return newPaper(opening.clientName, opening.yearEnd, opening.preparerName, framework);
  }
  const paper = normalisePaper(opening.paper);
  return paper.framework === 'unset' ? { ...paper, framework } : paper;
}

interface Wizard {
  lines: FilePaperAccount[];
  source: string;
  reading: boolean;
  phase: 'choose' | 'mark';
  ticked: number[];
  kinds: Record<number, PopulationKind>;
  reason: string;
  message: string;
}

const clientFile = 'the file on this client';
const sourceWords: Record<'engagementTrialBalance' | 'importedPlanner' | 'openingBalance', string> = {
  engagementTrialBalance: clientFile,
  importedPlanner: 'the trial balance workbook mapped on this paper',
  openingBalance: 'the trial balances mapped by the opening-balance engine',
};
const populationWords: Record<PopulationKind, string> = { unset: 'Not marked', external: 'External', 'related-party': 'Related party', group: 'Group' };
const readText = (n: number): string => `Read ${n} trial balance lines from the file on this client.`;
const noTbText = 'No trial balance is on this client yet. Map one on this paper. You do not leave this paper to see the trial balance.';

export function BorrowingsAndLoansScreen({ store, api }: Props) {
  const atOnce = useRef<FilePaperAccount[] | null>(null);
  const window = useFilePaperWindow<BorrowingsPaper>({
    label,
    store: {
      open: async () => {
        const opening = await store.open();
        return opening === null || opening === undefined ? opening : { ...opening, paper: prepared(opening) };
      },
      save: (paper) => store.save(paper) as Promise<BorrowingsPaper>,
    },
    sharedState: () => api.sharedState(),
    newPaper: (opening) => prepared({ ...opening, paper: null }),
    hasAccounts: (paper) => paper.accounts.length > 0,
    readTrialBalance: () => api.readTrialBalance(),
    withAccounts: (paper, accounts) => {
      atOnce.current = accounts;
      return paper;
    },
    demo: () => ({ opening: demoOpening, paper: demoPaper() }),
  });
  const { paper, opening } = window;
  return (
    <FilePaperFrame busy={window.busy} alert={window.alert}>
      {paper !== null && opening !== null && (
        <PaperView
          key="paper"
          initial={paper}
          opening={opening}
          note={window.note}
          demo={window.demo}
          atOnce={atOnce.current}
          store={store}
          api={api}
        />
      )}
    </FilePaperFrame>
  );
}

interface ViewProps {
  initial: BorrowingsPaper;
  opening: FilePaperOpening;
  note: string | null;
  demo: boolean;
  atOnce: FilePaperAccount[] | null;
  store: FilePaperStore;
  api: Apis;
}

function PaperView({ initial, opening, note, demo, atOnce, store, api }: ViewProps) {
  const [paper, setPaper] = useState(initial);
  const [stage, setStage] = useState<StageId>('register');
  const [loanId, setLoanId] = useState<string | null>(initial.loans[0]?.id ?? null);
  const [status, setStatus] = useState('');
  const [running, setRunning] = useState(false);
  const [registerStatus, setRegisterStatus] = useState(atOnce !== null ? readText(atOnce.length) : '');
  const [wizard, setWizard] = useState<Wizard | null>(() =>
    initial.accounts.length === 0 ? startWizard(initial, atOnce ?? [], atOnce === null ? '' : clientFile) : null,
  );
  const performance = opening.performance;
  const review = useMemo(() => reviewPaper(paper, performance), [paper, performance]);
  const counts = stepCounts(review);
  const loan = paper.loans.find((l) => l.id === loanId) ?? paper.loans[0];

  const edit = (change: (p: BorrowingsPaper) => BorrowingsPaper) => {
    setPaper((p) => editPaper(p, change));
    setStatus('');
  };
  const editThis = (change: (l: Loan) => Loan) => {
    if (!loan) return;
    setPaper((p) => editLoan(p, loan.id, change));
    setStatus('');
  };

  const calls = {
    savePaper: (p: BorrowingsPaper) => (demo ? Promise.resolve() : store.save(p)),
    saveHandoff: (packet: unknown) => (demo ? Promise.resolve() : api.storeBorrowingsHandoff(packet)),
  };
  const act = async (work: () => Promise<{ paper: BorrowingsPaper | null; status: string }>) => {
    setRunning(true);
    const started = paper;
    try {
      const outcome = await work();
      // An edit made while the command ran stays: it is newer than what was saved.
      const saved = outcome.paper;
      if (saved !== null) setPaper((current) => (current === started ? saved : current));
      setStatus(outcome.status);
    } finally {
      setRunning(false);
    }
  };
  const exportNow = async () => {
    setRunning(true);
    try {
      const build = () =>
        buildWorkbook(paper, { clientName: opening.clientName, yearEnd: opening.yearEnd, overall: opening.overall, performance, clearlyTrivial: opening.clearlyTrivial }, review);
      if (demo) {
        const bytes = await build();
        const link = document.createElement('a');
        link.href = URL.createObjectURL(new Blob([bytes.slice().buffer], { type: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet' }));
        link.download = `${opening.clientName} borrowings and loans.xlsx`;
        link.click();
        setStatus('Working paper exported.');
        return;
      }
      setStatus(await exportWorkbook(opening.clientName, 'borrowings and loans', build, api.exportFile));
    } finally {
      setRunning(false);
    }
  };

  const readForWizard = async () => {
    if (demo) {
      setRegisterStatus('This demonstration has no client file. Open the paper on a client.');
      return;
    }
    setWizard(startWizard(paper, [], '', true));
    try {
      const read = await api.readTrialBalance();
      if (!read.available) {
        setRegisterStatus(noTbText);
        setWizard(startWizard(paper, [], ''));
        return;
      }
      setRegisterStatus(readText(read.accounts.length));
      setWizard(startWizard(paper, read.accounts, clientFile));
    } catch (failure) {
      setRegisterStatus(failureText(failure, 'The trial balance was not read.'));
      setWizard(startWizard(paper, [], ''));
    }
  };

  const placed = (next: BorrowingsPaper, text: string) => {
    setPaper(next);
    setLoanId(next.loans[0]?.id ?? null);
    setWizard(null);
    setRegisterStatus(text);
    setStatus('');
  };

  return (
    <main className="file-paper borrowings-paper" data-family="tool">
      <p className="file-paper-eyebrow">ISA 500, 505, 520, 530, 540, 550, 560, 570, 580, 230</p>
      <h1>Borrowings and loans</h1>
      <p>
        {opening.clientName}, year ended {displayDate(opening.yearEnd)}. Confirm the year-end balance, split current and non-current, agree interest to lender documents,
        inspect terms, and carry facts to disclosure. Recalculation is optional. The paper does not decide the conclusion.
      </p>
      <dl className="borrowings-facts">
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
      <p className="borrowings-framework">{frameworkWording(paper.framework)}</p>
      <StepBar stages={stages.map(([id, text]) => ({ id, label: text }))} current={stage} counts={counts} onChoose={(s) => setStage(s as StageId)} />
      {loanStages.includes(stage) && paper.loans.length > 0 && (
        <div className="borrowings-loan-tabs" role="tablist" aria-label="Loans">
          {paper.loans.map((l) => (
            <button key={l.id} type="button" role="tab" aria-selected={l.id === loan?.id} onClick={() => setLoanId(l.id)}>
              {l.name}
            </button>
          ))}
        </div>
      )}
      <section className="borrowings-step">
        {stage === 'register' && (
          <RegisterStep
            paper={paper}
            note={note}
            api={api}
            wizard={wizard}
            setWizard={setWizard}
            registerStatus={registerStatus}
            onChangeAccounts={() => void readForWizard()}
            onPlaced={placed}
            onReplaced={(accounts, source) => {
              setRegisterStatus(
                source === clientFile ? readText(accounts.length) : `Read ${accounts.length} trial balance lines from ${source}. A blank amount is not zero.`,
              );
              setWizard(startWizard(paper, accounts, source));
            }}
            edit={edit}
          />
        )}
        {stage === 'completeness' && <CompletenessStep paper={paper} edit={edit} />}
        {stage === 'confirm' && loan && <ConfirmationsStep paper={paper} loan={loan} editThis={editThis} />}
        {stage === 'terms' && loan && <TermsStep paper={paper} loan={loan} editThis={editThis} />}
        {stage === 'classification' && loan && <ClassificationStep paper={paper} loan={loan} editThis={editThis} />}
        {stage === 'related' && loan && <RelatedStep loan={loan} editThis={editThis} />}
        {stage === 'covenants' && loan && <CovenantsStep loan={loan} editThis={editThis} />}
        {stage === 'disclosure' && <DisclosureStep paper={paper} edit={edit} />}
        {stage === 'procedures' && <ProceduresStep paper={paper} warn={anyConfirmationNeeded(paper, performance)} edit={edit} />}
        {stage === 'conclusion' && <ConclusionStep paper={paper} edit={edit} review={review} />}
      </section>
      <ActionFooter
        busy={running}
        status={status}
        onSave={() => void act(() => savePaper(paper, performance, calls))}
        onSignPreparer={() => void act(() => signPaper(paper, 'preparer', performance, calls))}
        onSignReviewer={() => void act(() => signPaper(paper, 'reviewer', performance, calls))}
        onExport={() => void exportNow()}
      />
    </main>
  );
}

function startWizard(paper: BorrowingsPaper, lines: FilePaperAccount[], source: string, reading = false): Wizard {
  const ticked: number[] = [];
  const kinds: Record<number, PopulationKind> = {};
  lines.forEach((line, index) => {
    const existing = existingAccount(paper, line);
    if (existing) {
      ticked.push(index);
      kinds[index] = existing.populationKind;
    }
  });
  return { lines, source, reading, phase: 'choose', ticked, kinds, reason: '', message: '' };
}

// ---- Register ---------------------------------------------------------------------------

interface RegisterProps {
  paper: BorrowingsPaper;
  note: string | null;
  api: Apis;
  wizard: Wizard | null;
  setWizard: (w: Wizard | null) => void;
  registerStatus: string;
  onChangeAccounts: () => void;
  onPlaced: (paper: BorrowingsPaper, status: string) => void;
  onReplaced: (accounts: FilePaperAccount[], source: string) => void;
  edit: (change: (p: BorrowingsPaper) => BorrowingsPaper) => void;
}

function RegisterStep({ paper, note, api, wizard, setWizard, registerStatus, onChangeAccounts, onPlaced, onReplaced, edit }: RegisterProps) {
  const register = computeRegister(paper);
  const anyDebit = register.lines.some((l) => l.debitBalance);
  return (
    <>
      <TrialBalanceSourcePanel
        api={api}
        yearEnd={paper.yearEnd}
        note={note}
        provenance={null}
        offersReimport
        onReplaced={(accounts, provenance) => onReplaced(accounts, sourceWords[provenance])}
      />
      {registerStatus !== '' && <p role="status">{registerStatus}</p>}
      {wizard !== null ? (
        <AccountWizard paper={paper} wizard={wizard} setWizard={setWizard} onPlaced={onPlaced} />
      ) : (
        <button type="button" onClick={onChangeAccounts}>
          Change accounts
        </button>
      )}
      {anyDebit && <p role="alert">This paper is for amounts owed. A debit trial-balance balance is not treated as a loan receivable.</p>}
      <table className="borrowings-table" aria-label="Loan register">
        <thead>
          <tr>
            <th>Account</th>
            <th>Population</th>
            <th>TB signed</th>
            <th>Amount owed</th>
            <th>Asserted</th>
            <th>Agreed</th>
            <th>Difference</th>
          </tr>
        </thead>
        <tbody>
          {register.lines.map((line) => {
            const flagged = line.debitBalance || (line.tbVersusAsserted !== null && cents(line.tbVersusAsserted) !== 0n);
            return (
              <tr key={line.account.id} className={flagged ? 'investigate' : undefined}>
                <td>{`${line.account.code} ${line.account.name}`}</td>
                <td>{populationWords[line.account.populationKind] ?? line.account.populationKind}</td>
                <td>{money(line.tbSigned)}</td>
                <td>{line.debitBalance ? 'Debit - not an amount owed' : money(line.tbOwed)}</td>
                <td>{money(line.asserted)}</td>
                <td>{money(line.agreed)}</td>
                <td>{money(line.tbVersusAsserted)}</td>
              </tr>
            );
          })}
          <tr>
            <th>Register total</th>
            <td />
            <td>{money(register.tbSignedTotal)}</td>
            <td>{money(register.tbOwedTotal)}</td>
            <td>{money(register.registerAssertedTotal)}</td>
            <td>{money(register.registerAgreedTotal)}</td>
            <td>{money(register.unreconciledTb)}</td>
          </tr>
        </tbody>
      </table>
      {paper.registerRevisions.length > 0 && (
        <table className="borrowings-table" aria-label="Register change trail">
          <thead>
            <tr>
              <th>When</th>
              <th>By</th>
              <th>Action</th>
              <th>Reason</th>
            </tr>
          </thead>
          <tbody>
            {paper.registerRevisions.map((r) => (
              <tr key={r.id}>
                <td>{displayTime(r.at)}</td>
                <td>{r.by}</td>
                <td>{r.action}</td>
                <td>{r.reason}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <p className="borrowings-note">{register.unreconciledNote}</p>
      <Amount
        label="Interest recalculation allowance, if used"
        hint="Leave blank for an exact-cent match"
        value={paper.interestAllowance === '' ? null : paper.interestAllowance}
        onChange={(v) => edit((p) => ({ ...p, interestAllowance: v ?? '' }))}
      />
    </>
  );
}

const kindChoices: readonly (readonly [PopulationKind, string])[] = [
  ['unset', 'Not marked'],
  ['external', 'External'],
  ['related-party', 'Related party'],
  ['group', 'Group'],
];

function AccountWizard({ paper, wizard, setWizard, onPlaced }: { paper: BorrowingsPaper; wizard: Wizard; setWizard: (w: Wizard | null) => void; onPlaced: (p: BorrowingsPaper, s: string) => void }) {
  const set = (change: Partial<Wizard>) => setWizard({ ...wizard, ...change });
  const indexed = wizard.lines.map((line, index) => ({ ...line, index }));
  const chosen = wizard.ticked.map((index) => ({ line: wizard.lines[index]!, kind: wizard.kinds[index] ?? 'unset' }));
  const unmarked = chosen.some((c) => c.kind === 'unset');
  const asks = asksReason(paper);
  return (
    <section className="borrowings-wizard" aria-label="Which accounts are borrowings and loans?">
      <h2>Which accounts are borrowings and loans?</h2>
      {wizard.reading ? (
        <p>Reading the trial balance already on this client.</p>
      ) : wizard.lines.length === 0 ? (
        <p>
          No trial balance is on this client yet. Map one here, or use Trial balance above if the file is already on this client. You do not leave this paper to
          see the trial balance.
        </p>
      ) : (
        <p>
          This paper tests the loan accounts you select, including group company loans the clerk marks. The trial balance is {wizard.source}. The paper does not
          guess a related party from a name.
        </p>
      )}
      {wizard.phase === 'choose' && wizard.lines.length > 0 && (
        <>
          <AccountPicker
            lines={indexed}
            isTicked={(line) => wizard.ticked.includes(line.index)}
            onTick={(line, on) =>
              set({ ticked: on ? [...wizard.ticked, line.index].sort((a, b) => a - b) : wizard.ticked.filter((i) => i !== line.index), message: '' })
            }
          />
          <button type="button" onClick={() => (wizard.ticked.length === 0 ? set({ message: tickOneText }) : set({ phase: 'mark', message: '' }))}>
            Continue
          </button>
        </>
      )}
      {wizard.phase === 'mark' && (
        <>
          <p>Mark each selected account as an external lender, a related-party lender identified by the clerk, or a group company loan.</p>
          {chosen.map((c, position) => {
            const index = wizard.ticked[position]!;
            return (
              <Choice
                key={index}
                label={`${c.line.code} ${c.line.name}`}
                value={c.kind}
                options={kindChoices}
                onChange={(kind) => set({ kinds: { ...wizard.kinds, [index]: kind }, message: '' })}
              />
            );
          })}
          {unmarked && <p>{markEveryText}</p>}
          {asks && (
            <LongText
              label="Why is the register being rebuilt?"
              hint="The previous register is not overwritten in silence."
              value={wizard.reason}
              onChange={(reason) => set({ reason })}
            />
          )}
          <button
            type="button"
            className="primary"
            onClick={() => {
              const outcome = placeChosenAccounts(paper, chosen, wizard.reason);
              if (outcome.ok) onPlaced(outcome.paper, outcome.status);
              else set({ message: outcome.message });
            }}
          >
            Use these accounts
          </button>
          <button type="button" onClick={() => set({ phase: 'choose', message: '' })}>
            Back
          </button>
        </>
      )}
      {paper.accounts.length > 0 && (
        <button type="button" onClick={() => setWizard(null)}>
          Cancel
        </button>
      )}
      {wizard.message !== '' && <p role="alert">{wizard.message}</p>}
    </section>
  );
}

// ---- Completeness -----------------------------------------------------------------------

function CompletenessStep({ paper, edit }: { paper: BorrowingsPaper; edit: (c: (p: BorrowingsPaper) => BorrowingsPaper) => void }) {
  const s = paper.sampling;
  const setSampling = (change: Partial<BorrowingsPaper['sampling']>) => edit((p) => ({ ...p, sampling: { ...p.sampling, ...change } }));
  return (
    <>
      <p>A reconciled trial balance is not proof that unrecorded loans do not exist. Record each completeness source.</p>
      {completenessSources.map(([key, title]) => {
        const source = paper.completeness[key];
        const set = (change: Partial<typeof source>) => edit((p) => ({ ...p, completeness: { ...p.completeness, [key]: { ...p.completeness[key], ...change } } }));
        return (
          <fieldset key={key} className="borrowings-card">
            <legend>{title}</legend>
            <Choice label="Inspected" value={source.inspected} options={[['unset', 'Not recorded'], ['yes', 'Yes'], ['no', 'No'], ['unknown', 'Unknown']]} onChange={(inspected) => set({ inspected })} />
            <Text label="Evidence" value={source.evidence} onChange={(evidence) => set({ evidence })} />
            <Text label="Result" value={source.result} onChange={(result) => set({ result })} />
            <Text label="Conclusion" value={source.conclusion} onChange={(conclusion) => set({ conclusion })} />
            <Text label="Preparer" value={source.preparerName} onChange={(preparerName) => set({ preparerName })} />
            <DateText label="Date" value={source.preparerDate} onChange={(preparerDate) => set({ preparerDate })} />
            <Text label="Reviewer" value={source.reviewerName} onChange={(reviewerName) => set({ reviewerName })} />
          </fieldset>
        );
      })}
      <Tick label="This is a large population and I am sampling. Sampling is not the ordinary SME default." checked={s.used} onChange={(used) => setSampling({ used })} />
      {s.used && (
        <>
          <Text label="Population" value={s.population} onChange={(population) => setSampling({ population })} />
          <Text label="Objective" value={s.objective} onChange={(objective) => setSampling({ objective })} />
          <Text label="Rationale" value={s.rationale} onChange={(rationale) => setSampling({ rationale })} />
          <Text label="Method" value={s.method} onChange={(method) => setSampling({ method })} />
          <Text label="Error projection" value={s.errorProjection} onChange={(errorProjection) => setSampling({ errorProjection })} />
        </>
      )}
    </>
  );
}

// ---- Confirmations ----------------------------------------------------------------------


function ConfirmationsStep({ paper, loan, editThis }: { paper: BorrowingsPaper; loan: Loan; editThis: (c: (l: Loan) => Loan) => void }) {
  const c = loan.confirmation;
  const set = (change: Partial<Loan['confirmation']>) => editThis((l) => ({ ...l, confirmation: { ...l.confirmation, ...change } }));
  const difference = confirmationDifference(loan, accountOf(paper, loan));
  const followUp = c.followUps[0]?.note ?? '';
  return (
    <>
      <p>
        This log is balance evidence, and sometimes terms if the lender offers them, not interest expense. A reply that arrived through client mail is not reliable
        direct external evidence. The paper does not send requests.
      </p>
      <Text label="Confirming party" value={c.confirmingParty} onChange={(confirmingParty) => set({ confirmingParty })} />
      <Text label="Address" value={c.address} onChange={(address) => set({ address })} />
      <Text label="Who sent the request" value={c.sentBy} onChange={(sentBy) => set({ sentBy })} />
      <DateText label="Sent date" value={c.sentDate} onChange={(sentDate) => set({ sentDate })} />
      <Text label="Auditor return address" value={c.auditorReturnAddress} onChange={(auditorReturnAddress) => set({ auditorReturnAddress })} />
      <DateText label="Received date" value={c.receivedDate} onChange={(receivedDate) => set({ receivedDate })} />
      <AnswerChoice label="Direct receipt" value={c.receivedDirect} onChange={(receivedDirect) => set({ receivedDirect })} />
      <Tick label="Reply arrived through client mail" checked={c.receivedViaClient} onChange={(on) => editThis((l) => withClientMail(l, on))} />
      <Amount label="Confirmed balance" value={c.confirmedBalance} onChange={(confirmedBalance) => set({ confirmedBalance })} />
      <AnswerChoice label="Terms offered by the lender" value={c.termsOffered} onChange={(termsOffered) => set({ termsOffered })} />
      <Choice label="Log state" value={c.state} options={confirmationStateChoices} onChange={(state) => set({ state, nonResponse: state === 'non-response' })} />
      <Text
        label="Follow-up note"
        value={followUp}
        onChange={(note) => set({ followUps: note.trim() === '' ? [] : [{ id: c.followUps[0]?.id ?? newId('fu:'), date: c.followUps[0]?.date ?? '', note }] })}
      />
      <LongText label="Alternative procedures" value={c.alternativeProcedures} onChange={(alternativeProcedures) => set({ alternativeProcedures })} />
      <Text label="Alternative evidence" value={c.alternativeEvidence} onChange={(alternativeEvidence) => set({ alternativeEvidence })} />
      <SignedAmount label="Unresolved difference" value={c.unresolvedDifference} onChange={(unresolvedDifference) => set({ unresolvedDifference })} />
      <Text label="Evidence reference" value={c.reference} onChange={(reference) => set({ reference })} />
      <Text label="Result" value={c.result} onChange={(result) => set({ result })} />
      {difference !== null && (
        <p>
          {difference === 0n
            ? 'The confirmed balance agrees to the amount owed, to the cent.'
            : `The confirmed balance differs from the amount owed by ${money(centsOut(difference))}. Record the reconciling items or the unresolved difference below.`}
        </p>
      )}
    </>
  );
}

// ---- Terms and interest -----------------------------------------------------------------

/** A changed period leaves no earlier result standing. */
const clearedRecalculation = { expected: null, difference: null, withinAllowance: null, effectNote: '', problem: '' } as const;

function RecalculationPeriodFields({ paper, loan, onChange }: { paper: BorrowingsPaper; loan: Loan; onChange: (change: { periodStart?: string; periodEnd?: string }) => void }) {
  const period = recalculationPeriod(paper, loan);
  const r = loan.optionalRecalc;
  return (
    <>
      <p className="borrowings-note" aria-label="Recalculation period">
        {`Interest is recalculated from ${labelDate(period.start)} to ${labelDate(period.end)}, ${
          period.own ? 'the dates entered for this loan' : "this paper's financial year"
        }. To recalculate another period, enter its first and last day (YYYY-MM-DD) below; leave them blank for the financial year.`}
      </p>
      <DateText label="Recalculation period start" hint={paper.periodStart} value={r.periodStart} onChange={(periodStart) => onChange({ periodStart })} />
      <DateText label="Recalculation period end" hint={paper.yearEnd} value={r.periodEnd} onChange={(periodEnd) => onChange({ periodEnd })} />
    </>
  );
}

function TermsStep({ paper, loan, editThis }: { paper: BorrowingsPaper; loan: Loan; editThis: (c: (l: Loan) => Loan) => void }) {
  const set = (change: Partial<Loan>) => editThis((l) => ({ ...l, ...change }));
  const rf = (change: Partial<Loan['rollforward']>) => editThis((l) => ({ ...l, rollforward: { ...l.rollforward, ...change } }));
  const ia = (change: Partial<Loan['interestAgreement']>) => editThis((l) => ({ ...l, interestAgreement: { ...l.interestAgreement, ...change } }));
  const recalc = (change: Partial<Loan['optionalRecalc']>) => editThis((l) => ({ ...l, optionalRecalc: { ...l.optionalRecalc, ...change } }));
  const an = (change: Partial<Loan['optionalAnalytics']>) => editThis((l) => ({ ...l, optionalAnalytics: { ...l.optionalAnalytics, ...change } }));
  const fx = (change: Partial<Loan['fx']>) => editThis((l) => ({ ...l, fx: { ...l.fx, ...change } }));
  const account = accountOf(paper, loan);
  const signed = cents(account?.current);
  const r = loan.optionalRecalc;
  return (
    <>
      <p>
        {signed !== null && signed > 0n
          ? 'The trial balance is a debit. This paper is for amounts owed, not loan receivables.'
          : `Amount owed on the trial balance: ${money(signed === null ? null : centsOut(-signed))}. Agree interest to lender documents first.`}
      </p>
      <LongText label="Lender" value={loan.lender} onChange={(lender) => set({ lender })} />
      <Text label="Borrower" value={loan.borrower} onChange={(borrower) => set({ borrower })} />
      <Amount label="Principal" value={loan.principal} onChange={(principal) => set({ principal })} />
      <Rate label="Nominal or agreed rate" value={loan.nominalRate} onChange={(nominalRate) => set({ nominalRate })} />
      <Choice
        label="Rate kind"
        value={loan.rateKind}
        options={[['unset', 'Not recorded'], ['fixed', 'Fixed'], ['variable', 'Variable'], ['interest-free', 'Interest-free'], ['not-stated', 'Not stated']]}
        onChange={(rateKind) => set({ rateKind })}
      />
      <Choice
        label="Day-count convention"
        value={loan.dayCount}
        options={[['unset', 'Not recorded'], ['not-stated', 'Not stated'], ['actual/365', 'actual/365'], ['actual/366', 'actual/366'], ['actual/360', 'actual/360'], ['actual/actual', 'actual/actual']]}
        onChange={(dayCount) => set({ dayCount })}
      />
      <Text label="Repayment schedule" value={loan.repaymentSchedule} onChange={(repaymentSchedule) => set({ repaymentSchedule })} />
      <DateText label="Maturity date" value={loan.maturityDate} onChange={(maturityDate) => set({ maturityDate })} />
      <AnswerChoice label="On demand" value={loan.onDemand} onChange={(onDemand) => set({ onDemand })} />
      <Amount label="Opening" value={loan.rollforward.opening} onChange={(opening) => rf({ opening })} />
      <Amount label="Advances" value={loan.rollforward.advances} onChange={(advances) => rf({ advances })} />
      <DateText label="Advance date" value={loan.rollforward.advancesDate} onChange={(advancesDate) => rf({ advancesDate })} />
      <Amount label="Repayments" value={loan.rollforward.repayments} onChange={(repayments) => rf({ repayments })} />
      <DateText label="Repayment date" value={loan.rollforward.repaymentsDate} onChange={(repaymentsDate) => rf({ repaymentsDate })} />
      <Amount
        label="Asserted closing"
        value={loan.assertedClosing}
        onChange={(assertedClosing) => editThis((l) => ({ ...l, assertedClosing, rollforward: { ...l.rollforward, closing: assertedClosing } }))}
      />
      <Text label="Roll-forward evidence" value={loan.rollforward.evidence} onChange={(evidence) => rf({ evidence })} />
      <Text label="Lender document for interest" value={loan.interestAgreement.lenderDocumentRef} onChange={(lenderDocumentRef) => ia({ lenderDocumentRef })} />
      <Amount label="Recorded interest" value={loan.interestAgreement.recordedInterest} onChange={(recordedInterest) => ia({ recordedInterest })} />
      <AnswerChoice label="Interest agreed to lender documents" value={loan.interestAgreement.agreed} onChange={(agreed) => ia({ agreed })} />
      <Tick
        label="Optional recalculation using the Loan Book engine"
        checked={r.requested}
        onChange={(requested) => recalc(requested ? { requested, recorded: loan.interestAgreement.recordedInterest } : { requested })}
      />
      {r.requested && (
        <>
          <RecalculationPeriodFields paper={paper} loan={loan} onChange={(change) => recalc({ ...change, ...clearedRecalculation })} />
          <button type="button" onClick={() => editThis((l) => applyRecalculation(paper, l))}>
            Recalculate interest
          </button>
          {r.expected !== null && <p>{`Expected interest ${money(r.expected)}. Difference ${money(r.difference)}.`}</p>}
          {r.effectNote !== '' && <p>{r.effectNote}</p>}
          {r.problem !== '' && <p role="alert">{r.problem}</p>}
        </>
      )}
      <Tick
        label="Optional analytics (only when meaningful; not sufficient alone for a material loan)"
        checked={loan.optionalAnalytics.used}
        onChange={(used) => an({ used })}
      />
      {loan.optionalAnalytics.used && (
        <>
          <AnswerChoice label="Analytics is meaningful" value={loan.optionalAnalytics.meaningful} onChange={(meaningful) => an({ meaningful })} />
          <Amount label="Independent expectation" value={loan.optionalAnalytics.expectation} onChange={(expectation) => an({ expectation })} />
          <Text label="Threshold" value={loan.optionalAnalytics.threshold} onChange={(threshold) => an({ threshold })} />
        </>
      )}
      <Tick label="Foreign-currency loan" checked={loan.fx.present} onChange={(present) => fx({ present })} />
      {loan.fx.present && (
        <>
          <Text label="Currency" value={loan.fx.currency} onChange={(currency) => fx({ currency })} />
          <Text label="Period-end rate" value={loan.fx.periodEndRate} onChange={(periodEndRate) => fx({ periodEndRate })} />
          <Text label="Rate source" value={loan.fx.rateSource} onChange={(rateSource) => fx({ rateSource })} />
          <Text label="Retranslation evidence" value={loan.fx.retranslationEvidence} onChange={(retranslationEvidence) => fx({ retranslationEvidence })} />
        </>
      )}
    </>
  );
}

// ---- Classification ---------------------------------------------------------------------

function ClassificationStep({ paper, loan, editThis }: { paper: BorrowingsPaper; loan: Loan; editThis: (c: (l: Loan) => Loan) => void }) {
  const c = loan.classification;
  const set = (change: Partial<Loan['classification']>) => editThis((l) => ({ ...l, classification: { ...l.classification, ...change } }));
  const unconfirm = { clerkConfirmed: 'unset' as const, status: 'unset' as const };
  return (
    <>
      <p>
        The proposed split comes from contractual maturity and on-demand, breach or waiver status at {displayDate(paper.yearEnd)}. Confirm it. The paper does not make a legal
        conclusion.
      </p>
      <AnswerChoice label="On demand at the reporting date" value={c.onDemandAtReportingDate} onChange={(onDemandAtReportingDate) => set({ onDemandAtReportingDate })} />
      <AnswerChoice label="Covenant breach at the reporting date" value={c.breachAtReportingDate} onChange={(breachAtReportingDate) => set({ breachAtReportingDate })} />
      <AnswerChoice label="Waiver in force at the reporting date" value={c.waiverAtReportingDate} onChange={(waiverAtReportingDate) => set({ waiverAtReportingDate })} />
      <AnswerChoice
        label="Instalments due within twelve months"
        value={c.instalmentsWithinTwelveMonths}
        onChange={(instalmentsWithinTwelveMonths) => set({ instalmentsWithinTwelveMonths, ...unconfirm })}
      />
      {c.instalmentsWithinTwelveMonths === 'yes' && (
        <Amount
          label="Current portion from the repayment schedule"
          hint="The capital instalments falling due within twelve months of the reporting date. The rest of the amount owed is non-current."
          value={c.currentPortion}
          onChange={(currentPortion) => set({ currentPortion, ...unconfirm })}
        />
      )}
      <button type="button" onClick={() => editThis((l) => applyProposal(l, paper.yearEnd))}>
        Propose current and non-current split
      </button>
      {c.deferredReason !== '' && <p>{c.deferredReason}</p>}
      {c.basis !== '' && <p>{c.basis}</p>}
      {(c.proposedCurrent !== null || c.proposedNonCurrent !== null) && (
        <p>{`Proposed current ${money(c.proposedCurrent)}. Proposed non-current ${money(c.proposedNonCurrent)}.`}</p>
      )}
      <AnswerChoice
        label="Confirm the proposed split"
        value={c.clerkConfirmed}
        onChange={(clerkConfirmed) => set(clerkConfirmed === 'yes' ? { clerkConfirmed, status: 'confirmed' } : { clerkConfirmed })}
      />
      <Amount
        label="Interest accrued to reporting date"
        value={loan.interestAccrualToYearEnd.recorded}
        onChange={(recorded) => editThis((l) => ({ ...l, interestAccrualToYearEnd: { ...l.interestAccrualToYearEnd, recorded } }))}
      />
      <DateText
        label="Subsequent settlement date"
        value={loan.subsequentSettlement.date}
        onChange={(date) => editThis((l) => ({ ...l, subsequentSettlement: { ...l.subsequentSettlement, date } }))}
      />
      <Amount
        label="Subsequent settlement amount"
        value={loan.subsequentSettlement.amount}
        onChange={(amount) => editThis((l) => ({ ...l, subsequentSettlement: { ...l.subsequentSettlement, amount } }))}
      />
      <Text
        label="Subsequent settlement evidence"
        value={loan.subsequentSettlement.evidence}
        onChange={(evidence) => editThis((l) => ({ ...l, subsequentSettlement: { ...l.subsequentSettlement, evidence } }))}
      />
    </>
  );
}

// ---- Related parties --------------------------------------------------------------------

function RelatedStep({ loan, editThis }: { loan: Loan; editThis: (c: (l: Loan) => Loan) => void }) {
  const set = (change: Partial<Loan>) => editThis((l) => ({ ...l, ...change }));
  return (
    <>
      <p>Related lenders are identified by the clerk. Name matching is not sufficient. Arm&apos;s-length, recoverability and disclosure conclusions stay with Ostrel.</p>
      <Choice
        label="Related-party kind"
        value={loan.relatedPartyKind}
        options={[
          ['unset', 'Not recorded'],
          ['not-related', 'Not related'],
          ['group-company', 'Group company'],
          ['shareholder', 'Shareholder'],
          ['director', 'Director'],
          ['trust', 'Trust'],
          ['close-corporation', 'Close corporation'],
          ['other-related', 'Other related'],
        ]}
        onChange={(relatedPartyKind) => set({ relatedPartyKind })}
      />
      <AnswerChoice
        label="Cross-checked to minutes or declarations"
        value={loan.relatedPartyMinutesCrossCheck}
        onChange={(relatedPartyMinutesCrossCheck) => set({ relatedPartyMinutesCrossCheck })}
      />
      <Text label="Declarations evidence" value={loan.relatedPartyDeclarations} onChange={(relatedPartyDeclarations) => set({ relatedPartyDeclarations })} />
      <AnswerChoice label="ISA 540 recoverability considered" value={loan.isa540Considered} onChange={(isa540Considered) => set({ isa540Considered })} />
      <AnswerChoice label="ISA 501 considered" value={loan.isa501Considered} onChange={(isa501Considered) => set({ isa501Considered })} />
    </>
  );
}

// ---- Covenants and security -------------------------------------------------------------

function CovenantsStep({ loan, editThis }: { loan: Loan; editThis: (c: (l: Loan) => Loan) => void }) {
  // A loan without covenants shows one blank card, saved only once edited.
  const [draftId] = useState(() => newId('cov:'));
  const covenants = loan.covenants.length > 0 ? loan.covenants : [blankCovenant(draftId)];
  const setCovenant = (id: string, change: Partial<Loan['covenants'][number]>) =>
    editThis((l) => {
      const list = l.covenants.length > 0 ? l.covenants : [blankCovenant(draftId)];
      return { ...l, covenants: list.map((c) => (c.id === id ? { ...c, ...change } : c)) };
    });
  const setSecurity = (id: string, change: Partial<Loan['securityRegister'][number]>) =>
    editThis((l) => {
      const securityRegister = l.securityRegister.map((s) => (s.id === id ? { ...s, ...change } : s));
      return { ...l, securityRegister, securityNarrative: securityRegister.map((s) => s.description).join('; ') };
    });
  return (
    <>
      <p>Covenant facts are captured, not calculated. A waiver letter is subsequent-events evidence. Security is a cross-check, not a legal conclusion.</p>
      {covenants.map((c) => (
        <fieldset key={c.id} className="borrowings-card">
          <legend>Covenant</legend>
          <Text label="Covenant name or ratio" value={c.name} onChange={(name) => setCovenant(c.id, { name })} />
          <DateText label="Measurement date" value={c.measurementDate} onChange={(measurementDate) => setCovenant(c.id, { measurementDate })} />
          <Text label="Required" value={c.required} onChange={(required) => setCovenant(c.id, { required })} />
          <Figure label="Actual" value={c.actual} onChange={(actual) => setCovenant(c.id, { actual })} />
          <AnswerChoice label="Breach" value={c.breach} onChange={(breach) => setCovenant(c.id, { breach })} />
          <AnswerChoice label="Waiver letter inspected" value={c.waiverInspected} onChange={(waiverInspected) => setCovenant(c.id, { waiverInspected })} />
          <Text label="Waiver evidence" value={c.waiverEvidence} onChange={(waiverEvidence) => setCovenant(c.id, { waiverEvidence })} />
          <Text label="Going-concern cross-reference" value={c.goingConcernCrossRef} onChange={(goingConcernCrossRef) => setCovenant(c.id, { goingConcernCrossRef })} />
          <Text label="Misstatement cross-reference" value={c.misstatementCrossRef} onChange={(misstatementCrossRef) => setCovenant(c.id, { misstatementCrossRef })} />
          {loan.covenants.length > 0 && (
            <button type="button" onClick={() => editThis((l) => ({ ...l, covenants: l.covenants.filter((x) => x.id !== c.id) }))}>
              Remove covenant
            </button>
          )}
        </fieldset>
      ))}
      <button type="button" onClick={() => editThis((l) => ({ ...l, covenants: [...l.covenants, blankCovenant(newId('cov:'))] }))}>
        Add a covenant
      </button>
      {loan.securityRegister.map((s) => (
        <fieldset key={s.id} className="borrowings-card">
          <legend>Security</legend>
          <Text label="Security description" value={s.description} onChange={(description) => setSecurity(s.id, { description })} />
          <Choice
            label="Security kind"
            value={s.kind}
            options={[['unset', 'Not recorded'], ['bond', 'Bond'], ['notarial-cover', 'Notarial cover'], ['suretyship', 'Suretyship'], ['other', 'Other'], ['none', 'None']]}
            onChange={(kind) => setSecurity(s.id, { kind })}
          />
          <Text label="Bonded asset or LDG cross-reference" value={s.assetCrossRef} onChange={(assetCrossRef) => setSecurity(s.id, { assetCrossRef })} />
          <Text label="Disclosure working-paper cross-reference" value={s.disclosureCrossRef} onChange={(disclosureCrossRef) => setSecurity(s.id, { disclosureCrossRef })} />
          <button
            type="button"
            onClick={() =>
              editThis((l) => {
                const securityRegister = l.securityRegister.filter((x) => x.id !== s.id);
                return { ...l, securityRegister, securityNarrative: securityRegister.map((x) => x.description).join('; ') };
              })
            }
          >
            Remove security
          </button>
        </fieldset>
      ))}
      <button type="button" onClick={() => editThis((l) => ({ ...l, securityRegister: [...l.securityRegister, blankSecurity(newId('sec:'))] }))}>
        Add a security
      </button>
    </>
  );
}

// ---- Disclosure -------------------------------------------------------------------------

function DisclosureStep({ paper, edit }: { paper: BorrowingsPaper; edit: (c: (p: BorrowingsPaper) => BorrowingsPaper) => void }) {
  const setFs = (id: string, change: Partial<Loan['fsComparison']>) =>
    edit((p) => ({ ...p, loans: p.loans.map((l) => (l.id === id ? { ...l, fsComparison: { ...l.fsComparison, ...change } } : l)) }));
  const packetCounts = {
    loans: paper.loans.length,
    related: paper.loans.filter((l) => l.relatedPartyKind !== 'not-related' && l.relatedPartyKind !== 'unset').length,
    security: paper.loans.reduce((n, l) => n + l.securityRegister.length, 0),
  };
  return (
    <>
      <p>
        The clerk compares captured terms with the financial statements. Facts pull through to the disclosure working paper. This is not a second disclosure engine
        and not a legal letter.
      </p>
      {paper.loans.map((loan) => (
        <fieldset key={loan.id} className="borrowings-card">
          <legend>{loan.name}</legend>
          <p>{`Paper proposed current ${money(loan.classification.proposedCurrent)}; non-current ${money(loan.classification.proposedNonCurrent)}.`}</p>
          <Amount label="AFS current" value={loan.fsComparison.afsCurrent} onChange={(afsCurrent) => setFs(loan.id, { afsCurrent })} />
          <Amount label="AFS non-current" value={loan.fsComparison.afsNonCurrent} onChange={(afsNonCurrent) => setFs(loan.id, { afsNonCurrent })} />
          <Text label="AFS security" value={loan.fsComparison.afsSecurity} onChange={(afsSecurity) => setFs(loan.id, { afsSecurity })} />
          <p>{loan.fsComparison.differences === '' ? 'No difference computed yet.' : loan.fsComparison.differences}</p>
          <Text label="Exception" value={loan.fsComparison.exception} onChange={(exception) => setFs(loan.id, { exception })} />
          <Text label="Clerk conclusion" value={loan.fsComparison.clerkConclusion} onChange={(clerkConclusion) => setFs(loan.id, { clerkConclusion })} />
        </fieldset>
      ))}
      <fieldset className="borrowings-card">
        <legend>Written-representation facts</legend>
        {representationFacts.map(([key, title]) => (
          <Text
            key={key}
            label={title}
            value={paper.writtenRepresentations[key]}
            onChange={(value) => edit((p) => ({ ...p, writtenRepresentations: { ...p.writtenRepresentations, [key]: value } }))}
          />
        ))}
      </fieldset>
      <p>{`Handoff carries ${packetCounts.loans} loans, ${packetCounts.related} related-party loans and ${packetCounts.security} security facts.`}</p>
      {paper.openItems.map((item, index) => (
        <Text
          key={item.id}
          label={`Open item ${index + 1}`}
          value={item.description}
          onChange={(description) => edit((p) => ({ ...p, openItems: p.openItems.map((o) => (o.id === item.id ? { ...o, description } : o)) }))}
        />
      ))}
      <button
        type="button"
        onClick={() =>
          edit((p) => ({
            ...p,
            openItems: [...p.openItems, { id: newId('open:'), loanId: null, kind: 'exception', description: '', amount: null, evidence: '', status: 'open' }],
          }))
        }
      >
        Add an open item
      </button>
    </>
  );
}

// ---- Procedures and conclusion ----------------------------------------------------------

function ProceduresStep({ paper, warn, edit }: { paper: BorrowingsPaper; warn: boolean; edit: (c: (p: BorrowingsPaper) => BorrowingsPaper) => void }) {
  return (
    <>
      {procedures.map((p) => {
        const r = paper.procedures.find((x) => x.id === p.id)!;
        const set = (change: Partial<typeof r>) => edit((q) => ({ ...q, procedures: q.procedures.map((x) => (x.id === p.id ? { ...x, ...change } : x)) }));
        return (
          <fieldset key={p.id} className="borrowings-card">
            <legend>{`${p.isa}. ${p.work}`}</legend>
            <Tick label="Done" checked={r.status === 'done'} onChange={(on) => set({ status: on ? 'done' : 'unset' })} />
            <Tick label="Not applicable" checked={r.status === 'not-applicable'} onChange={(on) => set({ status: on ? 'not-applicable' : 'unset' })} />
            {p.requiresConfirmation && warn && r.status === 'not-applicable' && <p role="alert">{confirmationWarning}</p>}
            {r.status === 'done' && (
              <>
                <Text label="Evidence reference" value={r.evidenceRef} onChange={(evidenceRef) => set({ evidenceRef })} />
                <Text label="Result" value={r.result} onChange={(result) => set({ result })} />
                <Text label="Conclusion" value={r.conclusion} onChange={(conclusion) => set({ conclusion })} />
                <Text label="Preparer" value={r.preparerName} onChange={(preparerName) => set({ preparerName })} />
                <DateText label="Date" value={r.preparerDate} onChange={(preparerDate) => set({ preparerDate })} />
                <Text label="Reviewer" value={r.reviewerName} onChange={(reviewerName) => set({ reviewerName })} />
              </>
            )}
            {r.status === 'not-applicable' && <Text label="Reason it is not applicable" value={r.reason} onChange={(reason) => set({ reason })} />}
          </fieldset>
        );
      })}
    </>
  );
}

function ConclusionStep({ paper, edit, review }: { paper: BorrowingsPaper; edit: (c: (p: BorrowingsPaper) => BorrowingsPaper) => void; review: ReturnType<typeof reviewPaper> }) {
  const [preparerLine, reviewerLine] = signatureLines(paper);
  const radio = (value: BorrowingsPaper['conclusion'], text: string): ReactNode => (
    <label className="borrowings-tick">
      <input type="radio" name="borrowings-conclusion" checked={paper.conclusion === value} onChange={() => edit((p) => ({ ...p, conclusion: value }))} /> {text}
    </label>
  );
  return (
    <>
      <p>Are borrowings and loans fairly stated? The paper does not decide this.</p>
      {radio('fairly-stated', 'Fairly stated')}
      {radio('not-fairly-stated', 'Not fairly stated')}
      <LongText label="Basis for the conclusion" value={paper.conclusionBasis} onChange={(conclusionBasis) => edit((p) => ({ ...p, conclusionBasis }))} />
      <Text label="Preparer" value={paper.preparerName} onChange={(preparerName) => edit((p) => ({ ...p, preparerName }))} />
      <Text label="Reviewer" value={paper.reviewerName} onChange={(reviewerName) => edit((p) => ({ ...p, reviewerName }))} />
      <ReviewPointPanel groups={review.groups} />
      <p>{preparerLine}</p>
      <p>{reviewerLine}</p>
    </>
  );
}
