// The "2 Differences" tab: where the auditor works through the differences
// left after matching. Suggested groupings can be reviewed, confirmed as a
// reclass or rejected; related lines are chosen from the remaining work and
// their signed portions allocated with the reason, evidence, reviewer and
// date; incomplete work is kept as a draft; saved explanations are
// reopened, edited or undone. Every step is saved at once.

import { useEffect, useMemo, useRef, useState } from 'react';
import { DateField } from '@ledvik/ui-shared/dates/field';
import { useDateRefusals } from '@ledvik/ui-shared/dates/refusals';
import { formatExactAmount, parseExactAmount } from '@ledvik/ui-shared/opening-balance';
import type { ComparisonRow } from '../comparison/comparison';
import { isPrecise, type SourceSnapshot } from '../paper/sourceRecords';
import { SourceRowCells } from './SourceRowCells';
import { codeText, shownAmount, worksheetFacts, worksheetModel } from '../worksheet/worksheet';
import type { InferenceAnswers } from '../bridge/bridge';
import type { StageScreenProps } from '../opening/OpeningBalanceScreen';
import { ModalDialog } from '../dialogs/ModalDialog';
import { BRIDGED_STATUS, bridgedLines } from '../journals/results';
import { closingOf, explanationOf, mappingOf, sourceOf } from '../paper/paperParts';
import type { ExplanationDecision, ExplanationPaper } from '../sections/records';
import {
  confirmedDecisions,
  confirmExplanation,
  editExplanationAllocation,
  explanationErrorText,
  explanationPaperCurrent,
  newExplanationPaper,
  rejectExplanation,
  saveExplanationDraft,
  unconfirmExplanation,
  UNDONE_NOTE,
} from '../explanations/paper';
import { QuickConfirmPanel, RejectionPanel } from './SuggestionPanels';
import { explanationSuggestions, type ExplanationSuggestion } from '../explanations/suggestions';
import {
  allocatedNet,
  amountText,
  availableAmount,
  confirmBlock,
  editorFromDecision,
  editorRequest,
  editorText,
  newEditor,
  quickConfirmable,
  quickRequest,
  splitOpensFor,
  type EditorState,
  type Treatment,
} from '../explanations/workspace';

const EXPLANATION_TEXTS = {
  refused: 'The explanation was not saved. Your editing state remains here for another try.',
  fallback: 'The explanation could not be saved.',
};
const QUICK_TEXTS = { refused: 'The reclass was not saved. The suggestion remains available to try again.', fallback: 'The reclass could not be saved.' };
const REJECT_TEXTS = { refused: 'The rejection was not saved. Your reason remains here for another try.', fallback: 'The rejection could not be saved.' };

const absent = (amount: string | null) => (amount === null ? 'Absent' : shownAmount(amount));
const absText = (amount: string) => {
  const units = parseExactAmount(amount);
  return formatExactAmount(units < 0n ? -units : units);
};

export function ExplanationWorkspace(props: StageScreenProps) {
  const { paper, saving, actions, analyseIncome, setAnalyseIncome, today } = props;
  const prior = sourceOf(paper, 'prior') as unknown as SourceSnapshot;
  const client = sourceOf(paper, 'client') as unknown as SourceSnapshot;
  const mapping = mappingOf(paper);
  const closing = closingOf(paper);
  const loaded = explanationOf(paper);
  const answers = props.closingAnswers as { prior?: InferenceAnswers; client?: InferenceAnswers };
  const precise = isPrecise(prior) || isPrecise(client);

  // The section worked on: the one saved last from here while it is ahead, else the loaded one when current, else a new one.
  const savedHere = useRef<ExplanationPaper | null>(null);
  const section = useMemo((): ExplanationPaper => {
    const mine = savedHere.current;
    if (mine && explanationPaperCurrent(mine, prior, client) && mine.revision > (loaded?.revision ?? -1)) return mine;
    if (explanationPaperCurrent(loaded, prior, client)) return loaded as ExplanationPaper;
    return newExplanationPaper(prior, client);
  }, [loaded, prior, client]);

  const facts = useMemo(() => worksheetFacts(prior, client, mapping, closing, section, answers), [prior, client, mapping, closing, section, answers]);
  const model = useMemo(() => worksheetModel(facts), [facts]);
  const bridged = useMemo(() => bridgedLines(paper), [paper]);
  const { incomeKeys, rowClasses } = facts;
  const linesByKey = model.linesByKey;
  const proposalKeys = useMemo(() => new Set(model.proposalOf.keys()), [model]);

  const [start] = useState(() => {
    const loadedCurrent = explanationPaperCurrent(loaded, prior, client) ? (loaded as ExplanationPaper) : null;
    const draft = loadedCurrent?.decisions.find((d) => d.status === 'draft') ?? null;
    if (props.explainLines.length > 0) return { editor: newEditor(today, [...props.explainLines]), split: Boolean(draft?.draftAmounts) };
    if (draft) return { editor: editorFromDecision(draft, today), split: Boolean(draft.draftAmounts) };
    return { editor: newEditor(today), split: false };
  });
  const [editor, setEditor] = useState<EditorState>(start.editor);
  const [baseline, setBaseline] = useState(() => editorText(start.editor));
  const [split, setSplit] = useState(start.split);
  const [alert, setAlert] = useState('');
  const [status, setStatus] = useState('');
  const [rejecting, setRejecting] = useState<ExplanationSuggestion | null>(null);
  const [rejectReason, setRejectReason] = useState('');
  const [quick, setQuick] = useState<ExplanationSuggestion | null>(null);
  const [quickName, setQuickName] = useState('');
  const [quickRef, setQuickRef] = useState('');
  const [quickNoDoc, setQuickNoDoc] = useState(false);
  const [leaving, setLeaving] = useState(false);
  const [focusEditor, setFocusEditor] = useState(false);
  const [running, setRunning] = useState(false);
  const refusals = useDateRefusals();
  const runningRef = useRef(false);
  const editorRef = useRef<HTMLElement>(null);

  const pending =
    editorText(editor) !== baseline || rejectReason.trim() !== '' || quickName !== '' || quickRef !== '' || quickNoDoc;
  const busy = saving || running;

  // The page asks before leaving the tab; nothing pending lets it go at once.
  const lastRequest = useRef(props.leaveRequest);
  useEffect(() => {
    if (props.leaveRequest === lastRequest.current) return;
    lastRequest.current = props.leaveRequest;
    if (pending) setLeaving(true);
    else props.onGoOn();
  }, [props.leaveRequest, pending, props]);

  useEffect(() => {
    if (!focusEditor) return;
    setFocusEditor(false);
    editorRef.current?.focus();
  }, [focusEditor]);

  // ---- Steps ------------------------------------------------------------------------------

  const step = async (build: () => ExplanationPaper, texts: { refused: string; fallback: string }, success: string, after: () => void) => {
    if (runningRef.current || saving) return;
    runningRef.current = true;
    setRunning(true);
    try {
      let next: ExplanationPaper;
      try {
        next = build();
      } catch (error) {
        setAlert(explanationErrorText(error, texts.fallback));
        return;
      }
      setAlert('');
      const saved = await actions.saveExplanation(next);
      if (saved) {
        savedHere.current = next;
        setStatus(success);
        after();
      } else setAlert(texts.refused);
    } finally {
      runningRef.current = false;
      setRunning(false);
    }
  };

  const available: Record<string, string | null> = {};
  for (const key of editor.keys) available[key] = availableAmount(key, editor, section, linesByKey, incomeKeys);
  const amounts: Record<string, string> = {};
  for (const key of editor.keys) amounts[key] = amountText(key, editor, available[key]);
  const request = () => editorRequest(editor, linesByKey, amounts);

  const startNew = (next: EditorState) => {
    setEditor(next);
    setBaseline(editorText(next));
  };
  const clearAfterConfirm = () => {
    const fresh = newEditor(today);
    startNew(fresh);
    setSplit(false);
  };

  const closeQuick = () => {
    setQuick(null);
    setQuickName('');
    setQuickRef('');
    setQuickNoDoc(false);
  };
  const closeRejection = () => {
    setRejecting(null);
    setRejectReason('');
  };

  const confirm = () =>
    step(
      () =>
        editor.editing
          ? editExplanationAllocation(section, editor.id, request(), incomeKeys, linesByKey)
          : confirmExplanation(section, request(), incomeKeys, linesByKey),
      EXPLANATION_TEXTS,
      'Explanation confirmed and saved. The original balances remain unchanged.',
      clearAfterConfirm,
    );
  const saveDraft = () => {
    const shown = editor;
    return step(
      () => saveExplanationDraft(section, request(), incomeKeys),
      EXPLANATION_TEXTS,
      'Incomplete explanation draft saved. Its amounts are not allocated.',
      () => setBaseline(editorText(shown)),
    );
  };
  const undo = (decision: ExplanationDecision) =>
    step(() => unconfirmExplanation(section, decision.id, UNDONE_NOTE), EXPLANATION_TEXTS, 'Allocation undone and saved. Only its portion has been released.', clearAfterConfirm);
  const saveQuick = (suggestion: ExplanationSuggestion) =>
    step(
      () => confirmExplanation(section, quickRequest(suggestion, section, linesByKey, incomeKeys, quickName, quickRef, quickNoDoc, today), incomeKeys, linesByKey),
      QUICK_TEXTS,
      'Reclass confirmed and saved. Original balances remain unchanged; no journal is proposed.',
      closeQuick,
    );
  const saveRejection = (suggestion: ExplanationSuggestion) =>
    step(
      () => rejectExplanation(section, { id: suggestion.id, keys: suggestion.keys, kind: suggestion.kind }, linesByKey, incomeKeys, rejectReason),
      REJECT_TEXTS,
      'Suggestion rejected and saved. The differences remain open.',
      closeRejection,
    );

  // ---- What is shown ------------------------------------------------------------------------

  const remainderOf = (line: ComparisonRow) => model.states.get(line.key)?.remaining ?? null;
  const lines = model.comparison.rows;
  const selectedKeys = new Set(editor.keys);
  const isIncome = (key: string) => incomeKeys.has(key);
  const selectionHoldsIncome = editor.keys.some(isIncome);
  const hiddenIncome = lines.filter((line) => isIncome(line.key) && !selectedKeys.has(line.key)).filter((line) => {
    const r = remainderOf(line);
    return r !== null && parseExactAmount(r) !== 0n;
  }).length;

  const suggestions = useMemo(
    () =>
      explanationSuggestions(lines, section, incomeKeys, rowClasses).filter(
        (s) => !s.keys.some((key) => proposalKeys.has(key)) && (analyseIncome || !s.keys.some((key) => incomeKeys.has(key))),
      ),
    [lines, section, incomeKeys, rowClasses, proposalKeys, analyseIncome],
  );

  const remaining = lines.filter((line) => {
    const r = remainderOf(line);
    if (r === null || parseExactAmount(r) === 0n) return false;
    return !isIncome(line.key) || analyseIncome || selectedKeys.has(line.key);
  });
  // The lines the confirmed bridge carries stay listed, but nothing of them is left to explain.
  const toExplain = remaining.filter((line) => !bridged.keys.has(line.key));
  const bridgedCount = remaining.length - toExplain.length;
  const absoluteUnexplained = formatExactAmount(toExplain.reduce((sum, line) => sum + parseExactAmount(absText(remainderOf(line) as string)), 0n));

  // A review date showing a date it refused holds both saves.
  const block = refusals.hold ?? confirmBlock({ editor, amounts, available, proposalKeys, incomeKeys, precise, saving: busy });
  const net = allocatedNet(editor.keys, amounts);
  const openedConfirmed = editor.editing;
  const showEditor = editor.keys.length > 0 || editor.note.trim() !== '' || openedConfirmed;
  const savedDecisions = section.decisions.filter((d) => d.status === 'draft' || d.status === 'confirmed');
  const stale = new Set(confirmedDecisions(section, linesByKey, incomeKeys).stale.map((d) => d.id));
  const cardHold = busy
    ? 'This explanation is saving. These buttons work again when the save finishes.'
    : pending
      ? 'Save or cancel your pending explanation before reviewing another group.'
      : null;
  const savedHold = busy
    ? 'This explanation is saving. Open a saved group when the save finishes.'
    : pending
      ? 'Save or cancel the pending edit before opening another saved group.'
      : null;

  const chooseLines = (keys: string[]) => setEditor((e) => ({ ...e, keys, origin: 'auditorSelected' }));
  const toggleLine = (key: string) => chooseLines(selectedKeys.has(key) ? editor.keys.filter((k) => k !== key) : [...editor.keys, key]);
  const reopen = (decision: ExplanationDecision) => {
    startNew(editorFromDecision(decision, today));
    setSplit(splitOpensFor(decision));
  };

  const lineName = (line: ComparisonRow | undefined, key: string) => (line ? `${line.description} ${codeText(line.code)}` : key);

  // ---- Layout ---------------------------------------------------------------------------------

  return (
    <div className="workspace">
      <header className="workspace__header">
        <button type="button" disabled={running} onClick={() => props.navigate('reconciliation')}>
          Back to Compare
        </button>
        <p>Step 2 · Understand the differences</p>
        <h3>Make the opening balances make sense.</h3>
        <p>Review possible reclasses, then explain what remains. Your original balances stay intact.</p>
        <label>
          <input type="checkbox" checked={analyseIncome} onChange={(e) => setAnalyseIncome(e.target.checked)} /> Analyse income statement
        </label>
        {!analyseIncome && selectionHoldsIncome ? <p>Selected income statement accounts stay visible until you finish or cancel this explanation.</p> : null}
        {!analyseIncome && hiddenIncome > 0 ? <p>{hiddenIncome} income statement differences are outside this view. They remain in the working paper.</p> : null}
        {alert !== '' ? <p role="alert">{alert}</p> : null}
        {status !== '' ? <p className="workspace__status">{status}</p> : null}
      </header>

      {model.proposals.length > 0 ? (
        <section aria-label="Start with account identities">
          <h4>Start with account identities</h4>
          <p>
            {model.proposals.length * 2} account lines need an identity check. Confirm whether they refer to the same account before allocating their differences.
          </p>
          <button type="button" onClick={() => props.navigate('reconciliation')}>
            Review identities in Compare
          </button>
        </section>
      ) : null}

      <section aria-label="Suggested next steps">
        <h4>Suggested next steps</h4>
        <h5>Possible reclasses</h5>
        <p>These differences offset. Confirm the accounting explanation before treating them as resolved.</p>
        {suggestions.length === 0 ? <p>No unambiguous reclass groups are ready in this view. Review the remaining accounts below.</p> : null}
        {suggestions.map((s) => {
          const ambiguous = s.status === 'ambiguous';
          const qualifies = quickConfirmable(s, section, linesByKey, incomeKeys, proposalKeys, rowClasses);
          const quickOpen = quick?.id === s.id;
          const rejectOpen = rejecting?.id === s.id;
          const rejectBlock = busy
            ? 'This explanation is saving. Save the rejection when that finishes.'
            : editorText(editor) !== baseline
              ? 'Save or cancel the explanation you have open before rejecting this suggestion.'
              : rejectReason.trim() === ''
                ? 'Write why this is not a match. Save rejection stays off until that is filled in.'
                : null;
          return (
            <article key={s.id} className="workspace__card" aria-label={s.kind === 'priorYearAdjustment' ? 'Possible prior adjustment' : 'Possible reclassification'}>
              <h5>{s.kind === 'priorYearAdjustment' ? 'Possible prior adjustment' : 'Possible reclassification'}</h5>
              <span className="workspace__badge">{ambiguous ? 'More than one match' : 'Exact offset'}</span>
              <ul>
                {s.keys.map((key) => {
                  const line = linesByKey.get(key);
                  return (
                    <li key={key}>
                      {line?.description ?? key} {codeText(line?.code ?? '')} {absent(line ? remainderOf(line) : null)}
                    </li>
                  );
                })}
              </ul>
              <p>
                {ambiguous
                  ? 'More than one grouping fits, so Review this group stays off. Choose the accounts in Remaining work.'
                  : s.basis === 'exactOffset'
                    ? 'Equal and opposite amounts are a clue, not evidence of a reclass.'
                    : `Related ${s.family} accounts. Check the source evidence.`}
              </p>
              {qualifies ? <p>Confirm only if these are presentation differences. Your name and what you relied on are recorded; no journal is posted.</p> : null}
              <details>
                <summary>Why this was suggested</summary>
                <p>{s.reason}</p>
              </details>
              <div className="form-buttons">
                <button
                  type="button"
                  disabled={pending || busy || ambiguous}
                  onClick={() => {
                    const next: EditorState = {
                      ...newEditor(today, [...s.keys]),
                      origin: 'suggested',
                      treatment: s.kind,
                      amounts: Object.fromEntries(s.keys.map((key) => [key, remainderOf(linesByKey.get(key) as ComparisonRow) ?? ''])),
                    };
                    setEditor(next);
                    setSplit(false);
                    setFocusEditor(true);
                  }}
                >
                  Review this group
                </button>
                <button type="button" disabled={pending || busy} onClick={() => setRejecting(s)}>
                  Not a match
                </button>
                {qualifies ? (
                  <button
                    type="button"
                    disabled={pending || busy || editor.keys.length > 0 || rejecting !== null}
                    onClick={() => setQuick(s)}
                  >
                    Confirm reclass
                  </button>
                ) : null}
              </div>
              {quickOpen ? (
                <QuickConfirmPanel
                  name={quickName}
                  reference={quickRef}
                  noDocument={quickNoDoc}
                  setName={setQuickName}
                  setReference={setQuickRef}
                  setNoDocument={setQuickNoDoc}
                  busy={busy}
                  onSave={() => void saveQuick(s)}
                  onCancel={closeQuick}
                />
              ) : null}
              {rejectOpen ? (
                <RejectionPanel
                  reason={rejectReason}
                  setReason={setRejectReason}
                  block={rejectBlock}
                  onSave={() => void saveRejection(s)}
                  onCancel={closeRejection}
                />
              ) : null}
            </article>
          );
        })}
        {cardHold && suggestions.length > 0 ? <p>{cardHold}</p> : null}
      </section>

      <section aria-label="Remaining work">
        <p>Your review list</p>
        <h4>Remaining work</h4>
        <p>
          {toExplain.length} differences in this view · {shownAmount(absoluteUnexplained)} absolute unexplained
          {bridgedCount > 0 ? ` · ${bridgedCount} more accounted for by the confirmed bridge` : ''}
        </p>
        {remaining.length === 0 ? (
          <p>No unexplained differences in this view. Check the retained earnings bridge and any accounts outside this view before concluding.</p>
        ) : (
          <table aria-label="Remaining differences">
            <thead>
              <tr>
                <th scope="col">
                  <span className="visually-hidden">Select</span>
                </th>
                <th scope="col">Account</th>
                <th scope="col">Audited</th>
                <th scope="col">Client</th>
                <th scope="col">Unexplained</th>
                <th scope="col">Next step</th>
              </tr>
            </thead>
            <tbody>
              {remaining.map((line) => {
                const identity = proposalKeys.has(line.key);
                return (
                  <tr key={line.key}>
                    <td>
                      <input
                        type="checkbox"
                        aria-label={`Choose ${line.code !== '' ? line.code : line.description}`}
                        checked={selectedKeys.has(line.key)}
                        disabled={busy || identity}
                        onChange={() => toggleLine(line.key)}
                      />
                    </td>
                    <td>
                      {line.description} {codeText(line.code)} ·{' '}
                      {identity ? 'Needs identity review' : bridged.keys.has(line.key) ? BRIDGED_STATUS : model.states.get(line.key)?.status}
                    </td>
                    <td>{absent(line.audited)}</td>
                    <td>{absent(line.client)}</td>
                    <td>{absent(remainderOf(line))}</td>
                    <td>
                      {identity ? (
                        <button type="button" onClick={() => props.navigate('reconciliation')}>
                          Review identity
                        </button>
                      ) : (
                        <button type="button" disabled={pending || busy} onClick={() => startNew(newEditor(today, [line.key]))}>
                          Review difference
                        </button>
                      )}
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        )}
        {editor.keys.length > 0 ? (
          <p>
            {editor.keys.length} accounts selected{' '}
            <button type="button" onClick={() => editorRef.current?.focus()}>
              Review selected accounts ↓
            </button>
          </p>
        ) : null}
        <p>Select related accounts to explain them together. A net zero alone does not resolve individual differences.</p>
      </section>

      {showEditor ? (
        <section ref={editorRef} tabIndex={-1} className="workspace__editor" aria-label="Explanation editor">
          <p>{editor.origin === 'suggested' ? 'Review suggested group' : 'Selected accounts'}</p>
          <h4>{editor.editing ? 'Edit this allocation' : 'Confirm what explains these differences'}</h4>
          <p>Use the full remaining amounts, or split them when the evidence supports a partial explanation.</p>
          <label>
            <input type="checkbox" checked={split} onChange={(e) => setSplit(e.target.checked)} /> Split or allocate manually
          </label>
          {editor.keys.length === 0 ? (
            <p>Choose an account from Remaining work to start an explanation.</p>
          ) : (
            <table aria-label="Original balances and signed allocation · audited − client">
              <caption>Original balances and signed allocation · audited − client</caption>
              <thead>
                <tr>
                  <th scope="col">Account</th>
                  <th scope="col">Audited</th>
                  <th scope="col">Client</th>
                  <th scope="col">Available</th>
                  <th scope="col">Allocate</th>
                </tr>
              </thead>
              <tbody>
                {editor.keys.map((key) => {
                  const line = linesByKey.get(key);
                  return (
                    <tr key={key}>
                      <td>{lineName(line, key)}</td>
                      <td>{absent(line?.audited ?? null)}</td>
                      <td>{absent(line?.client ?? null)}</td>
                      <td>{absent(available[key])}</td>
                      <td>
                        {split ? (
                          <input
                            aria-label={`Allocate ${line && line.code !== '' ? line.code : (line?.description ?? key)}`}
                            value={amounts[key]}
                            onChange={(e) => setEditor((ed) => ({ ...ed, amounts: { ...ed.amounts, [key]: e.target.value } }))}
                          />
                        ) : (
                          amounts[key]
                        )}
                      </td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          )}
          <fieldset>
            <legend>What does the evidence establish?</legend>
            {(
              [
                ['reclassification', 'Presentation only, no journal'],
                ['priorYearAdjustment', 'Prior adjustment not processed by the client'],
                ['needsEvidence', 'Needs evidence'],
              ] as [Treatment, string][]
            ).map(([value, label]) => (
              <label key={value}>
                <input type="radio" name="treatment" checked={editor.treatment === value} onChange={() => setEditor((e) => ({ ...e, treatment: value }))} /> {label}
              </label>
            ))}
          </fieldset>
          <label>
            Reason <textarea value={editor.note} onChange={(e) => setEditor((ed) => ({ ...ed, note: e.target.value }))} />
          </label>
          <label>
            Supporting evidence{' '}
            <input placeholder="Workpaper or document reference" value={editor.evidence} onChange={(e) => setEditor((ed) => ({ ...ed, evidence: e.target.value }))} />
          </label>
          <label>
            Reviewed by <input value={editor.reviewer} onChange={(e) => setEditor((ed) => ({ ...ed, reviewer: e.target.value }))} />
          </label>
          <DateField label="Review date" value={editor.date} onChange={(iso) => setEditor((ed) => ({ ...ed, date: iso }))} onProblemChange={refusals.report('Review date')} />
          {editor.treatment === 'priorYearAdjustment' ? (
            <label>
              Prior journal reference <input value={editor.reference} onChange={(e) => setEditor((ed) => ({ ...ed, reference: e.target.value }))} />
            </label>
          ) : null}
          <p>
            {net === null ? 'Check amounts' : `Allocated signed net: ${shownAmount(net)}`} · Original differences remain inspectable.
          </p>
          <div className="form-buttons">
            <button type="button" disabled={block !== null} onClick={() => void confirm()}>
              {busy ? 'Saving…' : editor.editing ? 'Save reviewed allocation' : 'Confirm explanation'}
            </button>
            <button type="button" disabled={busy || editor.editing || refusals.hold !== null} onClick={() => void saveDraft()}>
              Save incomplete draft
            </button>
            <button
              type="button"
              onClick={() => {
                setEditor(JSON.parse(baseline) as EditorState);
              }}
            >
              Cancel pending edit
            </button>
          </div>
          {block !== null ? <p className="workspace__reason">{block}</p> : null}
          {editor.editing ? <p>A confirmed allocation is open. Undo it before saving a new incomplete draft.</p> : null}
          <details>
            <summary>Original rows and cells</summary>
            {editor.keys.map((key) => {
              const line = linesByKey.get(key);
              if (!line) return null;
              return (
                <ul key={key}>
                  {[...line.auditedRows, ...line.clientRows].map((row) => (
                    <li key={row.id}>
                      Original row {row.sourceRowNumber} · {row.accountCode ?? 'No code supplied'} · {row.description} ·{' '}
                      {row.amount === null || row.amount === undefined ? 'Amount unresolved' : shownAmount(row.amount)}
                      <SourceRowCells row={row} />
                    </li>
                  ))}
                </ul>
              );
            })}
          </details>
        </section>
      ) : null}

      <section aria-label="Saved explanations">
        <h4>Saved explanations</h4>
        {savedDecisions.map((d) => {
          const badge = d.status === 'draft' ? 'Draft' : stale.has(d.id) ? 'Needs review' : 'Confirmed';
          return (
            <article key={d.id} className="workspace__saved" aria-label={`${badge} explanation`}>
              <span className="workspace__badge">{badge}</span>
              <p>{d.note.trim() !== '' ? d.note : 'Evidence outstanding'}</p>
              <p>
                {d.members.length} accounts · {d.kind === 'priorYearAdjustment' ? 'Prior-year adjustment' : 'Presentation only · no journal'}
                {d.evidence && d.evidence.reference !== '' ? ` · ${d.evidence.reference}` : ''}
              </p>
              <button type="button" disabled={pending || busy} onClick={() => reopen(d)}>
                {d.status === 'draft' ? 'Reopen draft' : 'Edit allocation'}
              </button>
              {d.status === 'confirmed' ? (
                <button type="button" disabled={pending || busy} onClick={() => void undo(d)}>
                  Undo allocation
                </button>
              ) : null}
            </article>
          );
        })}
        {savedHold && savedDecisions.length > 0 ? <p>{savedHold}</p> : null}
      </section>

      {leaving ? (
        <ModalDialog
          label="Unsaved explanation"
          onEscape={() => {
            setLeaving(false);
            props.onStay();
          }}
        >
          <h3>Unsaved explanation</h3>
          <p>Your pending explanation has not been confirmed or saved.</p>
          <div className="form-buttons">
            <button
              type="button"
              onClick={() => {
                setLeaving(false);
                props.onGoOn();
              }}
            >
              Discard pending edit
            </button>
            <button
              type="button"
              data-initial-focus
              onClick={() => {
                setLeaving(false);
                props.onStay();
              }}
            >
              Continue editing
            </button>
          </div>
        </ModalDialog>
      ) : null}
    </div>
  );
}

