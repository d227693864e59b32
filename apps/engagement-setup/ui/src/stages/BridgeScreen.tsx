// The first screen of the retained-earnings step: the audited and the
// client file side by side on retained income, at most one question per
// file, what explains the difference, and one confirmation of both basis
// reviews. The bridge compares; it never posts.

import { useEffect, useMemo, useRef, useState } from 'react';
import { canonicalAfsAmount } from '../closing/closingBasis';
import type { StageScreenProps } from '../opening/OpeningBalanceScreen';
import { closingOf } from '../paper/paperParts';
import type { ClosingPaper } from '../sections/records';
import {
  ACCOUNT_CLASS_LABELS,
  classesChangedByConfirmation,
  classificationEffect,
  confirmedClassChangeReason,
  type BridgeSideView,
  type ConfirmedClassChange,
  type InferenceAnswers,
} from '../bridge/bridge';
import {
  bridgeFigures,
  confirmedBridgePaper,
  shownAmount,
  shownDate,
  snapshotsOf,
  transferredAnswerText,
  type BridgeAnswers,
  type BridgeSide,
} from '../retained-earnings/bridgeScreen';
import { refusalText } from '../dialogs/refusals';

const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);
const WHERE: Record<string, string> = { reportStructure: 'report sections', balanceSheetMark: 'balance-sheet marks', accountTypes: 'account types' };

/** Leave requests of the page are answered at once: this screen holds nothing unsaved. */
export function useLeaveAtOnce(leaveRequest: number, onGoOn: () => void) {
  const seen = useRef(leaveRequest);
  useEffect(() => {
    if (leaveRequest === seen.current) return;
    seen.current = leaveRequest;
    onGoOn();
  }, [leaveRequest, onGoOn]);
}

interface QuestionProps {
  side: BridgeSide;
  view: BridgeSideView;
  disabled: boolean;
  answer(change: InferenceAnswers): void;
  openDetail(): void;
}

function Question({ side, view, disabled, answer, openDetail }: QuestionProps) {
  const inference = view.inference;
  const question = inference.question;
  if (question === null) return null;
  const name = side === 'prior' ? 'audited' : 'client';
  let body;
  if (question === 'classification' && inference.method !== 'none' && inference.unplaced.rows.length > 0) {
    const rows = inference.unplaced.rows;
    const accounts = rows.map((row) => row.accountCode || row.description).join(', ');
    let text = `${rows.length} ${plural(rows.length, 'account', 'accounts')} in the ${name} file (${accounts}) ${plural(rows.length, 'sits', 'sit')} outside its ${WHERE[inference.method]}, together ${shownAmount(inference.unplaced.total)}.`;
    if (inference.unplaced.agreesIfIncome === true) {
      text += ` Counted as income or expense, the income and expense balances agree exactly to the report's profit line of ${shownAmount(inference.reportProfit)}.`;
    } else if (inference.unplaced.agreesIfIncome === false) {
      text += " Counting them as income or expense does not make the balances agree to the report's profit line.";
    }
    body = (
      <>
        <p>{text}</p>
        <div className="form-buttons">
          <button type="button" disabled={disabled} onClick={() => answer({ unplaced: 'incomeStatement' })}>
            They are income or expense accounts
          </button>
          <button type="button" disabled={disabled} onClick={() => answer({ unplaced: 'balanceSheet' })}>
            They are balance-sheet accounts
          </button>
        </div>
      </>
    );
  } else if (question === 'transfer') {
    const open = inference.profitRows.some((row) => row.amount !== null && row.amount !== undefined && !/^-?0+(?:\.0+)?$/.test(row.amount));
    const text = open
      ? `Has the year's profit already been moved to retained income in the ${name} file? Income and expense balances of ${shownAmount(inference.profitTotal)} are still open${
          inference.reportProfit !== null ? `, and the report's profit line shows ${shownAmount(inference.reportProfit)}` : ''
        }.`
      : `Has the year's profit already been moved to retained income in the ${name} file? No income or expense balances remain open.`;
    body = (
      <>
        <p>{text}</p>
        <div className="form-buttons">
          {open ? (
            <>
              <button type="button" disabled={disabled} onClick={() => answer({ transfer: 'notYet' })}>
                Not yet: add the open balances
              </button>
              <button type="button" disabled={disabled} onClick={() => answer({ transfer: 'partly' })}>
                Partly: add only the balances still open
              </button>
            </>
          ) : (
            <button type="button" disabled={disabled} onClick={() => answer({ transfer: 'already' })}>
              Yes, it is already in retained income
            </button>
          )}
        </div>
      </>
    );
  } else {
    const text =
      question === 'retained'
        ? `No retained-income account was found in the ${name} file.`
        : `The ${name} file does not say which accounts are income, expense or retained income.`;
    body = (
      <>
        <p>{text} Choose them in the detailed bridge.</p>
        <button type="button" disabled={disabled} onClick={openDetail}>
          Open the detailed bridge
        </button>
      </>
    );
  }
  return (
    <section role="group" aria-label={`Question about the ${name} file`} className="bridge-question">
      {body}
    </section>
  );
}

function Calculation({ title, view }: { title: string; view: BridgeSideView }) {
  const inference = view.inference;
  const retained = inference.retainedRows.map((row) => `${row.accountCode ?? ''} ${row.description} ${shownAmount(row.amount)}`).join('; ');
  const n = inference.profitRows.length;
  return (
    <div>
      <h5>{title}</h5>
      {view.saved ? (
        <p>
          Confirmed by {view.saved.actor} on {shownDate(view.saved.reviewedOn)}.
        </p>
      ) : null}
      <ul>
        {inference.evidence.map((line, i) => (
          <li key={i}>{line}</li>
        ))}
      </ul>
      <p>Retained income: {retained === '' ? 'none found' : retained}.</p>
      <p>
        {n} income and expense {plural(n, 'account', 'accounts')}, together {shownAmount(inference.profitTotal)}.
      </p>
    </div>
  );
}

// The reviewer's name as typed, kept while the window is open so that a tab
// switch away from the bridge and back finds it still there.
let reviewerDraft = '';

export function BridgeScreen(props: StageScreenProps) {
  const { paper, saving, actions, today, leaveRequest, onGoOn, navigate } = props;
  const answers = props.closingAnswers as BridgeAnswers;
  const [reviewer, setReviewerState] = useState(() => reviewerDraft);
  const setReviewer = (name: string) => {
    reviewerDraft = name;
    setReviewerState(name);
  };
  // Lines whose class the confirmation would change, shown before anything is stored.
  const [changing, setChanging] = useState<{ side: string; change: ConfirmedClassChange }[] | null>(null);
  const changes = useRef<HTMLDivElement>(null);
  const confirmButton = useRef<HTMLButtonElement>(null);
  const shownChanges = changing !== null;
  const backToConfirm = useRef(false);
  useEffect(() => {
    if (shownChanges) changes.current?.focus();
    else if (backToConfirm.current) confirmButton.current?.focus();
    backToConfirm.current = false;
  }, [shownChanges]);
  // Back from the list of changes: the list closes and the focus returns to the confirm button.
  const goBack = () => {
    backToConfirm.current = true;
    setChanging(null);
  };
  const [success, setSuccess] = useState('');
  const [error, setError] = useState('');
  useLeaveAtOnce(leaveRequest, onGoOn);

  const figures = useMemo(() => {
    try {
      return { value: bridgeFigures(paper, answers), failure: '' };
    } catch (e) {
      return { value: null, failure: refusalText(e, 'Import both trial balances first.') };
    }
  }, [paper, answers]);
  const { prior } = snapshotsOf(paper);
  const stored = closingOf(paper);
  if (figures.value === null || prior === null) {
    return (
      <section aria-label="Profit and retained earnings">
        <h3>Profit and retained earnings</h3>
        <p role="alert">{figures.failure || 'Import both trial balances first.'}</p>
      </section>
    );
  }
  const { view, results } = figures.value;
  const { audited, client } = view;
  const openDetail = () => navigate('closingDetail');
  const answer = (side: BridgeSide) => (change: InferenceAnswers) => props.setClosingAnswers({ ...answers, [side]: { ...answers[side], ...change } });

  const effects = [classificationEffect(audited), classificationEffect(client)];
  const showEffect = effects.some((e) => e !== null);
  const rows: [string, string, string, boolean?][] = [
    ['Retained income shown', shownAmount(audited.retained), shownAmount(client.retained)],
    ['As reported in this file', shownAmount(audited.sourceReported), shownAmount(client.sourceReported)],
    ...(showEffect
      ? ([
          ['Classification effect', shownAmount(effects[0]), shownAmount(effects[1])],
          ['Figure used in this bridge', shownAmount(audited.openProfit), shownAmount(client.openProfit)],
        ] as [string, string, string][])
      : []),
    ['Already transferred?', transferredAnswerText(audited), transferredAnswerText(client)],
    ['Comparable opening retained income', shownAmount(audited.comparable), shownAmount(client.comparable), true],
  ];

  const afsAmount = stored ? canonicalAfsAmount(stored.afs) : null;
  const journalOf = (id: string) => results.journals.find((j) => j.id === id);
  const bothBridges = audited.bridge !== null && client.bridge !== null;
  const savedReviews = [audited.saved, client.saved].filter((r) => r !== null);
  const actors = [...new Set(savedReviews.map((r) => r.actor))].join(', ');
  const dates = [...new Set(savedReviews.map((r) => shownDate(r.reviewedOn)))].join(', ');

  const confirm = async (changesSeen = false) => {
    setError('');
    setSuccess('');
    let closing: ClosingPaper;
    try {
      closing = confirmedBridgePaper(paper, view, reviewer, today);
    } catch {
      setError('The bridge could not be saved. Nothing was confirmed; try again.');
      return;
    }
    if (!changesSeen) {
      const sources = snapshotsOf(paper);
      const changes = [
        ...(!audited.saved && sources.prior ? classesChangedByConfirmation(sources.prior, closing.priorReview).map((change) => ({ side: 'Audited file', change })) : []),
        ...(!client.saved && sources.client ? classesChangedByConfirmation(sources.client, closing.clientReview).map((change) => ({ side: 'Client file', change })) : []),
      ];
      if (changes.length > 0) {
        setChanging(changes);
        return;
      }
    }
    setChanging(null);
    if (await actions.saveClosing(closing)) setSuccess('Profit and retained-earnings bridge confirmed and saved.');
    else setError('The bridge could not be saved. Nothing was confirmed; try again.');
  };

  return (
    <section aria-label="Profit and retained earnings" className="bridge-screen">
      <h3>Profit and retained earnings</h3>
      <p>
        Balances at {shownDate(prior.selection.balanceDate)}; raw debits positive, credits negative and shown in brackets. Retained profit is a credit under this
        convention. The bridge compares; it never posts.
      </p>
      {error ? <p role="alert">{error}</p> : null}
      {success ? <p className="stage-success">{success}</p> : null}

      <table aria-label="Retained earnings source comparison">
        <thead>
          <tr>
            <th scope="col" />
            <th scope="col">Audited file</th>
            <th scope="col">Client file</th>
          </tr>
        </thead>
        <tbody>
          {rows.map(([label, a, c, total]) => (
            <tr key={label} className={total ? 'total-row' : undefined}>
              <th scope="row">{label}</th>
              <td>{a}</td>
              <td>{c}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <p>Difference (audited − client): {shownAmount(view.difference)}</p>
      <p>
        As reported is each file&apos;s own income and expense total. A blank balance-sheet mark, including a dividend, stays inside it. Matching that total does not
        establish an adjusted profit. Accounts the file leaves outside its sections stay in the question and are not dropped to force the totals to agree. A
        classification effect is shown only when a saved review, or the other file&apos;s matching account, moves an amount.
      </p>
      {stored && afsAmount !== null ? (
        <p className="bridge-afs">
          {`Independent AFS retained earnings: ${shownAmount(afsAmount)} · audited TB target: ${shownAmount(audited.comparable)}.`}
          {audited.comparable === null || audited.comparable !== afsAmount
            ? ' These values conflict; both remain visible for review.'
            : ' Arithmetic agrees; period and version review remains separate.'}
        </p>
      ) : null}

      {results.bridge !== null ? (
        <table>
          <caption>Reviewed opening position</caption>
          <tbody>
            <tr>
              <th scope="row">Client comparable before proposed journals</th>
              <td>{shownAmount(client.comparable)}</td>
            </tr>
            <tr>
              <th scope="row">Eligible proposed retained-earnings effect</th>
              <td>{shownAmount(results.eligibleEffect)}</td>
            </tr>
            <tr className="total-row">
              <th scope="row">Client after eligible proposed journals</th>
              <td>{shownAmount(results.clientAfter)}</td>
            </tr>
            <tr>
              <th scope="row">Audited target less client after</th>
              <td>{shownAmount(results.residual)}</td>
            </tr>
          </tbody>
        </table>
      ) : null}

      <Question side="prior" view={audited} disabled={saving} answer={answer('prior')} openDetail={openDetail} />
      <Question side="client" view={client} disabled={saving} answer={answer('client')} openDetail={openDetail} />

      <details>
        <summary>Show how this was calculated</summary>
        <Calculation title="Audited file" view={audited} />
        <Calculation title="Client file" view={client} />
      </details>

      <section aria-label="What explains the difference">
        <h4>What explains the difference</h4>
        <p>
          Retained income accounts differ by {shownAmount(view.retainedDifference)}; income and expense balances differ by {shownAmount(view.profitDifference)}.
        </p>
        <ul aria-label="Income and expense differences">
          {view.incomeLines.map((line) => (
            <li key={line.key}>{`${line.code} ${line.description}: ${shownAmount(line.difference)}`}</li>
          ))}
        </ul>
        {view.adjustments.map(({ decision, effect }) => (
          <p key={decision.id}>
            {`Prior-year adjustment ${decision.reference}: ${decision.note}. Opening retained-income effect ${shownAmount(effect)}. `}
            {journalOf(decision.id)?.readyForReview
              ? 'Destination and net unprocessed portion reviewed. Proposed lines are in Journals and results.'
              : 'Draft: review the destination and net unprocessed portion in Journals and results.'}
          </p>
        ))}
        <p>
          {`Eligible proposed effect: ${shownAmount(results.eligibleEffect)} · Not yet explained: ${shownAmount(results.residual ?? view.remainder)}`}
        </p>
        <p>Use Explain to allocate a difference, then review its actual destinations and processing evidence in Journals and results.</p>
      </section>

      {view.confirmed ? (
        <p className="bridge-confirmed">
          Confirmed by {actors} on {dates}.
        </p>
      ) : (
        <div className="bridge-confirm">
          {audited.savedStale || client.savedStale ? <p role="alert">An earlier confirmation no longer fits these files. Confirm the bridge again.</p> : null}
          <label>
            Reviewed by <input type="text" value={reviewer} onChange={(e) => setReviewer(e.target.value)} />
          </label>
          <button ref={confirmButton} type="button" disabled={saving || !bothBridges || reviewer.trim() === '' || changing !== null} onClick={() => void confirm()}>
            Confirm this bridge
          </button>
          {changing !== null ? (
            <div
              ref={changes}
              tabIndex={-1}
              role="alertdialog"
              aria-label="Classes that change on confirmation"
              className="bridge-confirm__changes"
              onKeyDown={(event) => {
                if (event.key !== 'Escape') return;
                event.stopPropagation();
                goBack();
              }}
            >
              <p>Confirming this bridge changes the class of these lines. Nothing is stored until you confirm again.</p>
              <ul>
                {changing.map(({ side, change }) => (
                  <li key={`${side}:${change.rowId}`}>
                    {`${side}: ${[change.code, change.description].filter((t) => t !== '').join(' ')} becomes ${ACCOUNT_CLASS_LABELS[change.to]} (chosen: ${ACCOUNT_CLASS_LABELS[change.from]}), because ${confirmedClassChangeReason(change)}.`}
                  </li>
                ))}
              </ul>
              <p>To keep the classes you chose, go back and set them in Detailed bridge and AFS check.</p>
              <div className="form-buttons">
                <button type="button" disabled={saving} onClick={() => void confirm(true)}>
                  Confirm with these changes
                </button>
                <button type="button" onClick={goBack}>
                  Go back
                </button>
              </div>
            </div>
          ) : null}
          {!bothBridges ? <p>Answer the question above first.</p> : null}
        </div>
      )}
      <button type="button" onClick={openDetail}>
        Detailed bridge and AFS check
      </button>
    </section>
  );
}
