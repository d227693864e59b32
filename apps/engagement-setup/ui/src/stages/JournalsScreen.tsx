// The fourth stage of the opening-balance page, "4 Journals and results":
// the retained-earnings opening position after the eligible proposed
// journals, everything still unresolved, one card per proposed opening
// journal whose review is edited in a working copy and saved with its
// history through the page, and the procedures and conclusion. Nothing here
// posts a journal.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { reportAmount } from '@ledvik/ui-shared/opening-balance';
import type { SourceRow, SourceSnapshot } from '../paper/sourceRecords';
import { LeaveDialog } from '../dialogs/LeaveDialog';
import type { StageScreenProps } from '../opening/OpeningBalanceScreen';
import { journalReviewsOf, procedureOf, sourceOf } from '../paper/paperParts';
import { newProcedurePaper, procedurePaperStatus } from '../procedures/procedures';
import { ProcedureScreen } from './ProcedureScreen';
import type { ExplanationDecision, JournalReviews } from '../sections/records';
import { JournalCard } from './JournalCard';
import { arithmeticIssues, carriedText, openingBalanceResults, openingPositionFingerprint, resultIsDraft } from '../journals/results';
import { editCard, reviewIn, reviewsUnsaved, unresolvedItems, unresolvedItemText, type CardEdit } from '../journals/reviewEdits';

const SAVE_FAILED = 'Save failed. The last saved paper is unchanged; your review remains here.';

const amountOr = (amount: string | null | undefined, missing: string) => (amount === null || amount === undefined ? missing : reportAmount(amount));

export function JournalsScreen({ context, today, paper, saving, actions, leaveRequest, onGoOn, onStay, navigate }: StageScreenProps) {
  const [working, setWorking] = useState<JournalReviews>(() => journalReviewsOf(paper));
  const [saved, setSaved] = useState<JournalReviews>(() => journalReviewsOf(paper));
  const [alert, setAlert] = useState('');
  const [dialogOpen, setDialogOpen] = useState(false);
  const [ownSave, setOwnSave] = useState(false);
  const savingRef = useRef(false);
  // The leave request handed to the procedures: raised only while the journal review has nothing unsaved.
  const [procedureLeave, setProcedureLeave] = useState(0);
  const [dialogHost, setDialogHost] = useState<HTMLDivElement | null>(null);

  const unsaved = reviewsUnsaved(working, saved);

  // The live results: the page's paper with the working copy in place of its reviews.
  const { results, unresolved } = useMemo(() => {
    const live = { ...paper, journalReviews: working };
    const results = openingBalanceResults(live);
    return { results, unresolved: unresolvedItems(results.blockers, arithmeticIssues(live).arithmeticIssues) };
  }, [paper, working]);

  // The procedure state follows the saved paper, as the procedure section shows it.
  const procedureState = useMemo(() => {
    const procedure = procedureOf(paper) ?? newProcedurePaper(String(paper.engagementType ?? ''), String(paper.priorAuditStatus ?? ''));
    return { ...procedurePaperStatus(procedure, openingPositionFingerprint(paper), arithmeticIssues(paper)), concluded: procedure.conclusion.status };
  }, [paper]);
  const draft = resultIsDraft(unresolved.length, procedureState, unsaved);
  const incomplete = procedureState.requiredCount - procedureState.completeIds.length;

  const client = sourceOf(paper, 'client') as unknown as SourceSnapshot | null;
  const clientRows = useMemo<SourceRow[]>(() => (client ? client.rows.filter((row) => row.disposition === 'accepted') : []), [client]);
  const decisions = useMemo(() => new Map(results.decisions.current.map((d) => [d.id, d])), [results]);

  const onEdit = useCallback((decision: ExplanationDecision, edit: CardEdit) => setWorking((w) => editCard(w, paper, decision, edit)), [paper]);

  const saveReviews = async (): Promise<boolean> => {
    if (savingRef.current) return false;
    savingRef.current = true;
    setOwnSave(true);
    setAlert('');
    const handed = working;
    try {
      const ok = await actions.saveJournalReviews(handed);
      if (ok) setSaved(handed);
      else setAlert(SAVE_FAILED);
      return ok;
    } finally {
      savingRef.current = false;
      setOwnSave(false);
    }
  };

  // A leave request asks here first while the review is unsaved; the procedures answer it otherwise.
  const seenLeave = useRef(leaveRequest);
  useEffect(() => {
    if (seenLeave.current === leaveRequest) return;
    seenLeave.current = leaveRequest;
    if (unsaved) setDialogOpen(true);
    else setProcedureLeave((n) => n + 1);
    // Only a new leave request asks.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [leaveRequest]);

  // Once the journal review is settled the procedures still have their say,
  // so unsaved procedure work is never dropped on the way out.
  const settledThenLeave = () => {
    setDialogOpen(false);
    setProcedureLeave((n) => n + 1);
  };

  const busy = saving || ownSave;
  const status =
    `${unsaved ? 'Unsaved review preview' : 'Saved result'} · ${draft ? 'Draft — required review or procedures remain' : 'Reviewed result'}.` +
    (!draft && unresolved.length > 0 ? ` ${carriedText(unresolved.length)}` : '') +
    (results.residual === '0' ? ' Retained-earnings arithmetic agrees; auditor conclusion remains separate.' : '');
  const bridge = results.bridge;
  const toExplain = results.unresolved.filter((a) => a.row.groupId !== null && !a.row.duplicateCode && (a.status === 'Needs explanation' || a.status === 'Partly explained')).length;

  return (
    <section className="journals-stage" aria-label="Journals and results">
      <h3>Journals and results</h3>
      <p>Review the opening position, support each proposed journal, then complete the procedures and conclusion.</p>
      <p className="journals-stage__status" data-review-state={draft ? 'draft' : 'reviewed'}>
        {status}
      </p>

      <table className="journals-stage__position">
        <caption>Retained-earnings opening position · signed debit positive / credit negative</caption>
        <tbody>
          <tr>
            <th scope="row">Audited target</th>
            <td>{amountOr(bridge?.audited.comparable, 'Not calculated yet')}</td>
          </tr>
          <tr>
            <th scope="row">Client comparable before</th>
            <td>{amountOr(bridge?.client.comparable, 'Not calculated yet')}</td>
          </tr>
          <tr>
            <th scope="row">Eligible proposed effect</th>
            <td>{amountOr(results.eligibleEffect, 'No amount')}</td>
          </tr>
          <tr>
            <th scope="row">Client after proposed journals</th>
            <td>{amountOr(results.clientAfter, 'Not calculated yet')}</td>
          </tr>
          <tr className="journals-stage__residual">
            <th scope="row">
              <strong>Audited target less client after</strong>
            </th>
            <td>
              <strong>{amountOr(results.residual, 'Not calculated yet')}</strong>
            </td>
          </tr>
        </tbody>
      </table>

      <details className="journals-stage__unresolved">
        <summary>Unresolved items · {unresolved.length} · View details</summary>
        <p>These items remain open even when the retained-earnings arithmetic agrees.</p>
        {results.bridged.length > 0 ? (
          <p className="journals-stage__bridged">
            {results.bridged.length === 1
              ? '1 retained-earnings or profit line is accounted for by the confirmed bridge and is not listed; what the bridge leaves over is its residual.'
              : `${results.bridged.length} retained-earnings and profit lines are accounted for by the confirmed bridge and are not listed; what the bridge leaves over is its residual.`}
          </p>
        ) : null}
        {toExplain > 0 ? (
          <p className="journals-stage__to-explain">
            {toExplain === 1 ? '1 line still needs an explanation.' : `${toExplain} lines still need an explanation.`} Explain them on 2 Differences, up to 20
            lines at a time.{' '}
            <button type="button" disabled={saving} onClick={() => navigate('explain')}>
              Explain differences
            </button>
          </p>
        ) : null}
        <ul aria-label="Unresolved item details" className="journals-stage__items">
          {unresolved.map((item) => (
            <li key={item}>{unresolvedItemText(item)}</li>
          ))}
        </ul>
      </details>

      {alert ? (
        <p role="alert" className="journals-stage__alert">
          {alert}
        </p>
      ) : null}

      <fieldset className="journals-stage__journals" disabled={saving}>
        <h4>Proposed journals · {results.journals.length}</h4>
        {results.journals.length === 0 ? (
          <div>
            <p>
              <strong>No proposed journals yet</strong>
            </p>
            <p>No confirmed prior-year adjustment has proposed posting lines. Presentation allocations create no journal.</p>
          </div>
        ) : (
          results.journals.map((journal) => {
            const decision = decisions.get(journal.id) as ExplanationDecision;
            return (
              <JournalCard
                key={journal.id}
                decision={decision}
                result={journal}
                review={reviewIn(working, journal.id)}
                rows={results.rows}
                clientRows={clientRows}
                onEdit={onEdit}
              />
            );
          })
        )}
        <button type="button" disabled={!unsaved || busy} onClick={() => void saveReviews()}>
          Save journal review
        </button>
        {unsaved ? <p className="journals-stage__hint">Your review has unsaved changes.</p> : null}
      </fieldset>

      <details className="journals-stage__procedures">
        <summary>
          Procedures and conclusion · {procedureState.completeIds.length} complete · {incomplete} incomplete
        </summary>
        <ProcedureScreen
          setupPaper={paper}
          saved={procedureOf(paper)}
          save={actions.saveProcedure}
          exportPaper={actions.exportWorkingPaper}
          onBack={() => (unsaved ? setDialogOpen(true) : onGoOn())}
          leaveRequest={procedureLeave}
          onStay={onStay}
          backLabel="Back to reconciliation"
          dialogHost={dialogHost}
          known={{ preparer: context.preparer ?? '', today }}
        />
      </details>

      <div ref={setDialogHost} />
      {dialogOpen ? (
        <LeaveDialog
          label="Unsaved journal review"
          body={<p>Your journal review has unsaved changes.</p>}
          saveLabel="Save and continue"
          discardLabel="Cancel pending changes"
          stayLabel="Continue editing"
          busy={busy}
          focusStay
          onSave={async () => {
            if (await saveReviews()) settledThenLeave();
          }}
          onDiscard={() => {
            setWorking(saved);
            settledThenLeave();
          }}
          onStay={() => {
            setDialogOpen(false);
            onStay();
          }}
        />
      ) : null}
    </section>
  );
}
