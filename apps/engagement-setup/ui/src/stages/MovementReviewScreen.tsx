// The movement review: the like-for-like residual groups left after the
// confirmed closing basis, the suggested balanced candidates and the
// auditor's own selections, a candidate's journal in either direction, and
// the confirm, reject and unconfirm decisions, saved with their history.
// Arithmetic leads only: nothing here posts or changes a source.

import { useEffect, useMemo, useRef, useState } from 'react';
import type { StageScreenProps } from '../opening/OpeningBalanceScreen';
import { movementOf } from '../paper/paperParts';
import { BRIDGED_STATUS, bridgedLines, groupBridged } from '../journals/results';
import { LeaveDialog } from '../dialogs/LeaveDialog';
import type { MovementPaper } from '../sections/records';
import { AUDITOR_PREFIX, movementCategoryText, movementGroupName, movementJournal, selectObservedGroups, type MovementCandidate } from '../movements/candidates';
import { movementBasis, movementDirty, movementView, nonzeroOpen, groupRows, startingReview, TABLE_LIMIT } from '../retained-earnings/movementScreen';
import { confirmMovement, newMovementReview, rejectMovement, unconfirmMovement } from '../movements/review';
import { REFUSAL_WORDS, refusalText } from '../dialogs/refusals';

const codeOf = (e: unknown): string => refusalText(e, '');

export function MovementReviewScreen(props: StageScreenProps) {
  const { paper, actions, leaveRequest, onGoOn, onStay, navigate } = props;
  const saved = movementOf(paper);
  const basis = useMemo(() => movementBasis(paper), [paper]);
  const [working, setWorking] = useState<MovementPaper>(() => startingReview(saved, basis.binding));
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [built, setBuilt] = useState<MovementCandidate | null>(null);
  const [ticked, setTicked] = useState<string[]>([]);
  const [treatment, setTreatment] = useState('');
  const [note, setNote] = useState('');
  const [reverse, setReverse] = useState(false);
  const [search, setSearch] = useState('');
  const [error, setError] = useState('');
  const [status, setStatus] = useState('');
  const [saving, setSaving] = useState(false);
  const [dialog, setDialog] = useState(false);
  const savingRef = useRef(false);

  const view = useMemo(() => movementView(basis, working), [basis, working]);
  const groups = basis.groups;
  const dirty = movementDirty(working, saved);
  const candidates = view.search?.candidates ?? [];
  const selected = candidates.find((c) => c.id === selectedId) ?? (built !== null && built.id === selectedId ? built : null);
  const decision = selected ? working.decisions.find((d) => d.candidateId === selected.id) : undefined;
  const openIds = new Set((view.open ?? []).map((g) => g.id));
  const bridged = useMemo(() => bridgedLines(paper), [paper]);
  const bridgedOpen = nonzeroOpen((view.open ?? []).filter((g) => groupBridged(bridged, [...g.priorRowIds, ...g.clientRowIds])));
  const table = useMemo(() => (groups && view.current ? groupRows(groups.groups, search) : { rows: [], matched: 0 }), [groups, view.current, search]);

  const seen = useRef(leaveRequest);
  const dirtyRef = useRef(dirty);
  dirtyRef.current = dirty;
  useEffect(() => {
    if (leaveRequest === seen.current) return;
    seen.current = leaveRequest;
    if (dirtyRef.current) setDialog(true);
    else onGoOn();
  }, [leaveRequest, onGoOn]);

  const decide = (step: (review: MovementPaper) => MovementPaper) => {
    try {
      setWorking(step(working));
      setError('');
      setStatus('Movement decision changed. Save it to keep the history.');
    } catch (e) {
      setError(codeOf(e) || 'Movement decision could not be changed.');
    }
  };

  const save = async (): Promise<boolean> => {
    if (!view.current || savingRef.current) return false;
    savingRef.current = true;
    setSaving(true);
    const ok = await actions.saveMovementReview(working);
    savingRef.current = false;
    setSaving(false);
    if (ok) {
      setStatus('Movement review saved.');
      setError('');
      setDialog(false);
    } else setError('Movement review could not be saved. Decisions remain on screen.');
    return ok;
  };

  const chooseBuilt = (candidate: MovementCandidate) => {
    setBuilt(candidate);
    setSelectedId(candidate.id);
    setTreatment('');
    setNote('');
  };

  const journal = selected ? movementJournal(selected, reverse ? 'client-to-prior' : 'prior-to-client') : null;

  return (
    <section aria-label="Movement review" className="movement-review">
      <p className="kicker">Opening Balance Test · movement review</p>
      <h3>Review like-for-like differences</h3>
      <p>These are bounded arithmetic leads for an auditor. They do not post entries, decide whether an error exists, or change either accepted trial balance.</p>
      {error ? <p role="alert">{error}</p> : null}
      {status ? <p role="status">{status}</p> : null}
      {!basis.allowed ? (
        <p role="alert">Both complete-ledger closing bases and their evidence must be current and confirmed before movement suggestions are available.</p>
      ) : null}
      {basis.failure ? (
        <p role="alert" className="movement-review__failure">
          {`The residual groups could not be formed: ${refusalText(basis.failure, REFUSAL_WORDS.MOVEMENT_GROUPS_FAILED)}`}
        </p>
      ) : null}
      {groups && !view.current ? (
        <div role="alert">
          <p>Saved movement decisions belong to an earlier bridge or mapping. The earlier decisions remain in history after explicit rebuild.</p>
          <button
            type="button"
            onClick={() => {
              setWorking(newMovementReview(basis.binding));
              setSelectedId(null);
              setStatus('New movement review prepared. Save to retain the earlier one in history.');
            }}
          >
            Rebuild movement review
          </button>
        </div>
      ) : null}
      {groups && view.current ? (
        <>
          <div className="movement-review__totals">
            <p>Client less prior RE equivalent: {groups.retainedDifference}</p>
            <p>Closing-basis presentation movement: {groups.presentationMovementDifference}</p>
            <p>Raw source control difference: {groups.rawDifferenceControl}</p>
            <p>
              {nonzeroOpen(view.open ?? [])} nonzero residual groups remain after confirmed treatments
              {bridgedOpen > 0 ? `, ${bridgedOpen} of them accounted for by the confirmed bridge` : ''}. Original group differences are shown below unchanged.
            </p>
          </div>
          <h4>Original and derived group differences</h4>
          <p>Select two to four observed nonzero non-RE groups to review an auditor-chosen balanced pattern. This does not create an automatic suggestion.</p>
          <label>
            Find group <input type="search" aria-label="Find residual group" value={search} onChange={(e) => setSearch(e.target.value)} />
          </label>
          <table aria-label="Like-for-like residual groups">
            <thead>
              <tr>
                {['Group / source rows', 'Review class', 'Prior derived', 'Client derived', 'Original D(g)', 'Derived difference', 'Residual state', 'Auditor selection'].map((h) => (
                  <th key={h} scope="col">
                    {h}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {table.rows.map((g) => (
                <tr key={g.id}>
                  <td>
                    {movementGroupName(g.id)}
                    <small>{` ${g.descriptions.join(' / ')} · ${g.priorRowIds.length} prior,${g.clientRowIds.length} client rows`}</small>
                  </td>
                  <td>{movementCategoryText(g.category)}</td>
                  <td>{g.priorDerived}</td>
                  <td>{g.clientDerived}</td>
                  <td>{g.rawDifference}</td>
                  <td>{g.difference}</td>
                  <td>
                    {!openIds.has(g.id)
                      ? 'Consumed by confirmed treatment'
                      : groupBridged(bridged, [...g.priorRowIds, ...g.clientRowIds])
                        ? BRIDGED_STATUS
                        : 'Open'}
                  </td>
                  <td>
                    {g.category === 'other' && g.difference !== '0' ? (
                      <input
                        type="checkbox"
                        aria-label={`Select observed ${g.id}`}
                        checked={ticked.includes(g.id)}
                        onChange={(e) => setTicked((t) => (e.target.checked ? [...t, g.id] : t.filter((id) => id !== g.id)))}
                      />
                    ) : null}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          <button
            type="button"
            disabled={ticked.length < 2 || ticked.length > 4}
            onClick={() => {
              try {
                chooseBuilt(selectObservedGroups(groups.groups, ticked));
                setError('');
              } catch (e) {
                setError(codeOf(e) || 'Selection is not an exact balanced pattern.');
              }
            }}
          >
            Review selected observed differences
          </button>
          {groups.groups.length > TABLE_LIMIT ? (
            <p>Showing the first 200 groups. Search narrows this bounded view; all accepted rows remain in the exact controls.</p>
          ) : null}

          <h4>Possible related movements</h4>
          {view.search?.limitsHit ? (
            <p>
              Candidate search reached its 200-anchor, 20-neighbour or 100-candidate limit. Review remaining groups directly; no hidden match is assumed.
            </p>
          ) : null}
          {candidates.length === 0 ? (
            <p>No exact balanced candidate in the bounded related-account search. The open differences still need auditor review.</p>
          ) : null}
          <table aria-label="Possible related movement candidates">
            <thead>
              <tr>
                {['Observed groups', 'Family', 'Arithmetic reason', 'Auditor status', 'Action'].map((h) => (
                  <th key={h} scope="col">
                    {h}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {candidates.map((c) => (
                <tr key={c.id}>
                  <td>{c.groupIds.map(movementGroupName).join(' + ')}</td>
                  <td>{c.family}</td>
                  <td>{c.reason}</td>
                  <td>{working.decisions.find((d) => d.candidateId === c.id)?.status ?? 'suggested'}</td>
                  <td>
                    <button
                      type="button"
                      onClick={() => {
                        setSelectedId(c.id);
                        setBuilt(null);
                        setTreatment('');
                        setNote('');
                        setReverse(false);
                      }}
                    >
                      Review candidate
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          {working.decisions
            .filter((d) => d.candidateId.startsWith(AUDITOR_PREFIX))
            .map((d) => (
              <p key={d.candidateId}>
                {`Auditor-selected ${d.groupIds.map(movementGroupName).join(' + ')} · ${d.status}`}{' '}
                <button
                  type="button"
                  onClick={() => {
                    try {
                      chooseBuilt(selectObservedGroups(groups.groups, d.groupIds));
                    } catch {
                      setError('Earlier auditor selection is stale and remains in history.');
                    }
                  }}
                >
                  Review saved selection
                </button>
              </p>
            ))}
          {selected && journal ? (
            <section aria-label="Selected movement candidate" className="movement-review__candidate">
              <h4>Observed candidate · {selected.groupIds.map(movementGroupName).join(' + ')}</h4>
              <p>
                {selected.reason} The journal below explains movement from the prior source to the client source. Reverse view is an explicit correcting direction, not a
                posting.
              </p>
              <label>
                <input type="checkbox" checked={reverse} onChange={(e) => setReverse(e.target.checked)} /> Show correcting reverse direction
              </label>
              <p>Direction: {reverse ? 'client-to-prior' : 'prior-to-client'}</p>
              {journal.lines.map((line) => (
                <p key={line.groupId}>{`${movementGroupName(line.groupId)}: debit ${line.debit} · credit ${line.credit}`}</p>
              ))}
              <p>{`Balanced debits and credits: ${journal.debitTotal}/ ${journal.creditTotal}`}</p>
              <label>
                Auditor treatment{' '}
                <select aria-label="Auditor movement treatment" value={treatment} onChange={(e) => setTreatment(e.target.value)}>
                  <option value="">Choose after review</option>
                  <option value="reclassification">Reclassification explanation</option>
                  <option value="auditAdjustment">Potential audit adjustment for investigation</option>
                </select>
              </label>
              <label>
                Reason and evidence note <textarea aria-label="Movement decision note" value={note} onChange={(e) => setNote(e.target.value)} />
              </label>
              <div className="form-buttons">
                <button
                  type="button"
                  disabled={treatment === '' || note.trim() === ''}
                  onClick={() => decide((r) => confirmMovement(r, selected, treatment, note, groups.groups))}
                >
                  Confirm selected treatment
                </button>
                <button type="button" disabled={note.trim() === ''} onClick={() => decide((r) => rejectMovement(r, selected, note, groups.groups))}>
                  Reject candidate
                </button>
                <button
                  type="button"
                  disabled={decision?.status !== 'confirmed' || note.trim() === ''}
                  onClick={() => decide((r) => unconfirmMovement(r, selected.id, note))}
                >
                  Unconfirm treatment
                </button>
              </div>
              {decision ? <p>{`Saved decision: ${decision.status} · ${decision.treatment ?? 'no treatment'} · ${decision.note}`}</p> : null}
            </section>
          ) : null}
          <button type="button" disabled={saving} onClick={() => void save()}>
            {saving ? 'Saving…' : 'Save movement review'}
          </button>
        </>
      ) : null}
      <div className="form-buttons">
        <button type="button" onClick={() => (dirty ? setDialog(true) : navigate('reconciliation'))}>
          Back to reconciliation
        </button>
      </div>
      {dialog ? (
        <LeaveDialog
          label="Unsaved movement review"
          heading={false}
          body={<p>Your movement decisions are not saved.</p>}
          saveLabel="Save and return"
          discardLabel="Discard and return"
          stayLabel="Continue review"
          busy={saving}
          onSave={async () => {
            if (await save()) onGoOn();
          }}
          onDiscard={() => {
            setDialog(false);
            onGoOn();
          }}
          onStay={() => {
            setDialog(false);
            onStay();
          }}
        />
      ) : null}
    </section>
  );
}
