// The "1 Compare" tab: the two sources' accounts side by side. The user
// matches accounts found in one file only, confirms accounts that really
// exist in one file, reviews identity proposals, removes matches, and hands
// chosen lines to the explanation tab; every mapping change is saved at
// once. The classification review and profit checks sit under the totals.

import { Fragment, useMemo, useRef, useState, type ReactNode } from 'react';
import { ACCOUNT_CLASS_LABELS, type AccountClass, type InferenceAnswers } from '../bridge/bridge';
import { explanationLineLabel, explanationPaperCurrent, newExplanationPaper, saveExplanationDraft, unconfirmExplanation, WITHDRAWN_NOTE, explanationErrorText } from '../explanations/paper';
import type { StageScreenProps } from '../opening/OpeningBalanceScreen';
import { ModalDialog } from '../dialogs/ModalDialog';
import { BRIDGED_STATUS, bridgedLines } from '../journals/results';
import { ClassificationChecks } from './ClassificationChecks';
import { IdentityPanel } from './IdentityPanel';
import { SourceRowCells } from './SourceRowCells';
import { chipDate, closingOf, explanationOf, mappingOf, sourceOf } from '../paper/paperParts';
import type { ExplanationPaper } from '../sections/records';
import { CLASSIFICATION_ROW_FAILED, CLASSIFICATION_SECTION_FAILED, classifiedClosing } from '../worksheet/classification';
import { comparisonStatusText, lineDifference, type ComparisonRow, type IdentityProposal } from '../comparison/comparison';
import type { SourceRow, SourceSnapshot } from '../paper/sourceRecords';
import {
  baseMapping,
  codeText,
  differencesInViewText,
  isUnmatchedOneSided,
  keepSeparate,
  matchBlock,
  matchLines,
  onlyInFileBlock,
  removeMatch,
  scopeNeedsReview,
  selectable,
  selectionNames,
  shownAmount,
  stillToExplain,
  viewTotals,
  worksheetFacts,
  worksheetModel,
  worksheetStateText,
  worksheetView,
  type WorksheetFilter,
} from '../worksheet/worksheet';
import { displayDate } from '@ledvik/ui-shared/display';

const SAVE_FAILED = 'That match could not be saved. Your selection is still here for another try.';
const MATCH_FAILED = 'Those rows cannot be matched together. Choose unmatched rows and give a reason.';
const NEEDS_EVIDENCE_NOTE = 'Identity needs source evidence; no treatment confirmed.';

const amountOrAbsent = (amount: string | null | undefined, absent: string) => (amount === null || amount === undefined ? absent : shownAmount(amount));

export function ComparisonWorksheet(props: StageScreenProps) {
  const { paper, saving, canImport, actions, analyseIncome, setAnalyseIncome } = props;
  const prior = sourceOf(paper, 'prior') as unknown as SourceSnapshot | null;
  const client = sourceOf(paper, 'client') as unknown as SourceSnapshot | null;
  const mapping = mappingOf(paper);
  const closing = closingOf(paper);
  const explanation = explanationOf(paper);
  const answers = props.closingAnswers as { prior?: InferenceAnswers; client?: InferenceAnswers };

  const facts = useMemo(() => worksheetFacts(prior, client, mapping, closing, explanation, answers), [prior, client, mapping, closing, explanation, answers]);
  const model = useMemo(() => worksheetModel(facts), [facts]);
  // The lines the confirmed bridge carries whole, as the journals stage leaves them out of the unresolved items.
  const bridged = useMemo(() => bridgedLines(paper), [paper]);
  const incomeKeys = facts.incomeKeys;

  const [selection, setSelection] = useState<string[]>([]);
  const [reason, setReason] = useState('');
  const [openProposal, setOpenProposal] = useState<IdentityProposal | null>(null);
  const [alert, setAlert] = useState('');
  const [status, setStatus] = useState('');
  const [filter, setFilter] = useState<WorksheetFilter>('review');
  const [search, setSearch] = useState('');
  const [showNil, setShowNil] = useState(false);
  const [full, setFull] = useState(false);
  const [details, setDetails] = useState<Set<string>>(() => new Set());
  const running = useRef(false);

  const view = useMemo(() => worksheetView(model, incomeKeys, { search, filter, analyseIncome, showNil }), [model, incomeKeys, search, filter, analyseIncome, showNil]);
  const totals = useMemo(() => viewTotals(model, view.lines, facts, bridged.keys), [model, view, facts, bridged]);
  const both = model.both;
  const selected = selection.map((key) => model.linesByKey.get(key)).filter((line): line is ComparisonRow => line !== undefined);

  // ---- Saves ------------------------------------------------------------------------

  /** One save of this worksheet at a time; a second request while one runs does nothing. */
  const guarded = async (run: () => Promise<boolean>): Promise<boolean> => {
    if (running.current) return false;
    running.current = true;
    try {
      return await run();
    } finally {
      running.current = false;
    }
  };

  const saveMapping = (build: () => ReturnType<typeof baseMapping>, success: string, buildFailed: string) =>
    guarded(async () => {
      if (!prior || !client) return false;
      let next;
      try {
        next = build();
      } catch {
        setAlert(buildFailed);
        return false;
      }
      setAlert('');
      const saved = await actions.saveMapping(next);
      if (saved) {
        setStatus(success);
        setSelection([]);
      } else setAlert(SAVE_FAILED);
      return saved;
    });

  const base = () => baseMapping(prior as SourceSnapshot, client as SourceSnapshot, mapping);
  const match = (lines: ComparisonRow[], success: string) => saveMapping(() => matchLines(base(), prior as SourceSnapshot, client as SourceSnapshot, lines, reason), success, MATCH_FAILED);

  const section = (): ExplanationPaper =>
    explanationPaperCurrent(explanation, prior as SourceSnapshot, client as SourceSnapshot)
      ? (explanation as ExplanationPaper)
      : newExplanationPaper(prior as SourceSnapshot, client as SourceSnapshot);

  const needsEvidence = (proposal: IdentityProposal) =>
    guarded(async () => {
      const audited = model.linesByKey.get(proposal.auditedKey) as ComparisonRow;
      const clientLine = model.linesByKey.get(proposal.clientKey) as ComparisonRow;
      setAlert('');
      let next: ExplanationPaper;
      try {
        next = saveExplanationDraft(
          section(),
          {
            id: `identity:${proposal.auditedKey}:${proposal.clientKey}`,
            kind: 'reclassification',
            origin: 'auditorSelected',
            rows: [audited, clientLine],
            note: reason.trim() === '' ? NEEDS_EVIDENCE_NOTE : reason.trim(),
            reference: '',
            needsEvidence: true,
          },
          incomeKeys,
        );
      } catch {
        setAlert('The identity review draft could not be saved; it remains open.');
        return false;
      }
      const saved = await actions.saveExplanation(next);
      if (saved) {
        setStatus('Identity needs evidence, saved as an incomplete draft. Both original accounts remain visible.');
        setOpenProposal(null);
      } else setAlert('The identity review draft could not be saved; it remains open.');
      return saved;
    });


  const undoExplanation = (id: string) =>
    guarded(async () => {
      let next: ExplanationPaper;
      try {
        next = unconfirmExplanation(section(), id, WITHDRAWN_NOTE);
      } catch (error) {
        setAlert(explanationErrorText(error, 'The explanation could not be undone.'));
        return false;
      }
      setAlert('');
      const saved = await actions.saveExplanation(next);
      if (saved) setStatus('Explanation withdrawn and saved. The differences are open again.');
      else setAlert('The explanation could not be undone.');
      return saved;
    });

  const saveClassification = (side: 'prior' | 'client', rowIds: string[], cls: AccountClass | 'automatic', failure: string, success: string) =>
    guarded(async () => {
      const bridge = facts.classification.bridge;
      if (!prior || !client || !bridge) return false;
      let next;
      try {
        next = classifiedClosing(prior, client, bridge, closing, side, rowIds, cls);
      } catch {
        setAlert(failure);
        return false;
      }
      setAlert('');
      const saved = await actions.saveClosing(next);
      if (saved) setStatus(success);
      else setAlert(failure);
      return saved;
    });

  // ---- Parts of the screen --------------------------------------------------------------------------

  const boxNames = selectionNames(view.lines);
  const toggle = (key: string) => setSelection((keys) => (keys.includes(key) ? keys.filter((k) => k !== key) : [...keys, key]));
  const priorDate = chipDate(paper.priorClosingDate as string);
  const unaudited = paper.priorAuditStatus === 'unaudited';

  const explanationState = (line: ComparisonRow): string => {
    if (model.proposalOf.has(line.key)) return 'Needs identity review';
    const state = model.states.get(line.key);
    const decisions = state?.decisions ?? [];
    if (decisions.length === 0 && bridged.keys.has(line.key)) return BRIDGED_STATUS;
    const first = decisions.length > 0 ? decisions.map((d) => explanationLineLabel(line, d, true, model.linesByKey)).join('; ') : (state?.status ?? '');
    if (line.status === 'difference' && decisions.length === 0) return first;
    return [first, comparisonStatusText(line)].filter((part) => part !== '').join(' · ');
  };

  const sideCell = (line: ComparisonRow, side: 'audited' | 'client') => {
    const source = side === 'audited' ? prior : client;
    if (!source) return 'Pending';
    const amount = side === 'audited' ? line.audited : line.client;
    return amount === null ? (side === 'audited' ? 'Not in audited file' : 'Not in client file') : shownAmount(amount);
  };

  const proposalNote = (line: ComparisonRow) => {
    const proposal = model.proposalOf.get(line.key);
    if (!proposal) return null;
    const auditedInView = view.lines.some((l) => l.key === proposal.auditedKey);
    const underThis = line.key === proposal.auditedKey || (!auditedInView && line.key === proposal.clientKey);
    if (!underThis) return null;
    const other = model.linesByKey.get(line.key === proposal.auditedKey ? proposal.clientKey : proposal.auditedKey) as ComparisonRow;
    return (
      <tr className="worksheet__proposal">
        <td />
        <td colSpan={7}>
          {`Possible match with ${other.code} ${other.description}. ${proposal.reason}`}{' '}
          <button type="button" onClick={() => setOpenProposal(proposal)}>
            Review identity
          </button>
        </td>
      </tr>
    );
  };

  const lineDetails = (line: ComparisonRow) => {
    const state = model.states.get(line.key);
    const rows = (label: string, list: SourceRow[]) =>
      list.length === 0 ? null : (
        <div>
          <h5>{label}</h5>
          <ul>
            {list.map((row) => (
              <li key={row.id}>
                {row.accountCode ?? 'No code'} {row.description} {amountOrAbsent(row.amount, 'no amount')} · source row {row.sourceRowNumber}
                {facts.rowClasses[label === 'Audited file' ? 'prior' : 'client'].get(row.id) ? (
                  <span> · {ACCOUNT_CLASS_LABELS[facts.rowClasses[label === 'Audited file' ? 'prior' : 'client'].get(row.id) as AccountClass]}</span>
                ) : null}
                <SourceRowCells row={row} />
              </li>
            ))}
          </ul>
        </div>
      );
    return (
      <tr className="worksheet__details">
        <td />
        <td colSpan={7}>
          {rows('Audited file', line.auditedRows)}
          {rows('Client file', line.clientRows)}
          {line.groupId !== null ? (
            <button
              type="button"
              disabled={saving}
              onClick={() =>
                void saveMapping(() => removeMatch(base(), line), `Match removed for ${line.code}.`, 'That match could not be removed.')
              }
            >
              Remove this match
            </button>
          ) : null}
          {(state?.decisions ?? []).map((d) => (
            <button key={d.id} type="button" disabled={saving} onClick={() => void undoExplanation(d.id)}>
              Undo explanation
            </button>
          ))}
        </td>
      </tr>
    );
  };

  const table: ReactNode = (
    <table className="worksheet__table" aria-label="Account comparison">
      <thead>
        <tr>
          <th scope="col">
            <span className="visually-hidden">Select</span>
          </th>
          <th scope="col">Account code</th>
          <th scope="col">Description</th>
          <th scope="col">
            Audited closing balance {displayDate(priorDate)}{' '}
            <button type="button" disabled={!canImport} onClick={() => props.openImport('prior')}>
              Import audited source
            </button>
          </th>
          <th scope="col">
            Client comparative balance {displayDate(priorDate)}{' '}
            <button type="button" disabled={!canImport} onClick={() => props.openImport('client')}>
              Import client source
            </button>
          </th>
          <th scope="col">Difference audited − client</th>
          <th scope="col">Explanation / status</th>
          <th scope="col">Unexplained</th>
        </tr>
      </thead>
      <tbody>
        {model.comparison.rows.length === 0 ? (
          <tr>
            <td colSpan={8}>
              {unaudited
                ? "Import the client's balances to list its accounts here."
                : "Import the audited CaseWare trial balance to list its accounts here. The client's balances fill the next column."}
            </td>
          </tr>
        ) : view.lines.length === 0 ? (
          <tr>
            <td colSpan={8}>No accounts in this view. Clear the search or change what is shown above.</td>
          </tr>
        ) : (
          view.lines.map((line) => {
            const open = details.has(line.key);
            const can = selectable(model, line);
            return (
              <Fragment key={line.key}>
                <tr data-key={line.key}>
                  <td>
                    {can ? (
                      <input type="checkbox" aria-label={`Select ${boxNames.get(line.key) ?? line.code}`} checked={selection.includes(line.key)} onChange={() => toggle(line.key)} />
                    ) : null}
                  </td>
                  <td>
                    {codeText(line.code)}
                    {line.otherCode !== null ? ` · client ${line.otherCode}` : ''}
                  </td>
                  <td>{line.description}</td>
                  <td>{sideCell(line, 'audited')}</td>
                  <td>{sideCell(line, 'client')}</td>
                  <td>{amountOrAbsent(lineDifference(line), '')}</td>
                  <td>
                    {explanationState(line)}{' '}
                    <button
                      type="button"
                      aria-expanded={open}
                      onClick={() =>
                        setDetails((set) => {
                          const next = new Set(set);
                          if (next.has(line.key)) next.delete(line.key);
                          else next.add(line.key);
                          return next;
                        })
                      }
                    >
                      {open ? 'Hide details' : 'Details'}
                    </button>
                  </td>
                  <td>{amountOrAbsent(model.states.get(line.key)?.remaining, '')}</td>
                </tr>
                {proposalNote(line)}
                {open ? lineDetails(line) : null}
              </Fragment>
            );
          })
        )}
      </tbody>
      <tfoot>
        <tr>
          <th scope="row" colSpan={3}>
            Totals in this view: {view.lines.length} · {analyseIncome ? 'all accounts' : 'balance sheet'}
            {search.trim() !== '' ? ' · filtered' : ''}
          </th>
          <td>{totals.audited === null ? 'Pending' : shownAmount(totals.audited)}</td>
          <td>{totals.client === null ? 'Pending' : shownAmount(totals.client)}</td>
          <td>Signed net {shownAmount(totals.net)}</td>
          <td />
          <td>{shownAmount(totals.unexplained)}</td>
        </tr>
      </tfoot>
    </table>
  );

  // ---- Heading ---------------------------------------------------------------------------

  const proposals = model.proposals;
  const stateText = both ? worksheetStateText(model, view, incomeKeys, analyseIncome, saving) : null;
  const reviewable = scopeNeedsReview(model, incomeKeys, analyseIncome);
  const heading = !both ? (
    <div className="worksheet__heading">
      <h3>Start with your two trial balances</h3>
      <p>Add the audited closing balances and the client opening or comparative balances below. Then review their accounts side by side.</p>
    </div>
  ) : proposals.length > 0 ? (
    <div className="worksheet__heading">
      <h3>First, confirm account identities</h3>
      <p>
        {proposals.length} account {proposals.length === 1 ? 'pair needs' : 'pairs need'} a closer look
      </p>
      <p>Check whether differently labelled accounts refer to the same account before explaining their differences.</p>
      <button type="button" onClick={() => setOpenProposal(proposals[0])}>
        Review account identities
      </button>
      {stateText ? <p>{stateText}</p> : null}
      <section aria-label="Accounts needing identity review">
        <h4>Accounts needing identity review</h4>
        {proposals.map((p) => {
          const a = model.linesByKey.get(p.auditedKey) as ComparisonRow;
          const c = model.linesByKey.get(p.clientKey) as ComparisonRow;
          return (
            <button key={p.auditedKey} type="button" disabled={saving} onClick={() => setOpenProposal(p)}>
              {a.description} {a.code === '' ? 'No code' : a.code} ↔ {c.code === '' ? 'No code' : c.code} Review identity →
            </button>
          );
        })}
      </section>
    </div>
  ) : (
    <div className="worksheet__heading">
      <h3>Your balances, side by side</h3>
      <p>Compare the opening position</p>
      <button type="button" disabled={saving || !reviewable} onClick={() => props.reviewLines([])}>
        Review differences
      </button>
      <p>{stateText ?? differencesInViewText(model, view.lines, bridged.keys)}</p>
    </div>
  );

  // ---- Selection bar ---------------------------------------------------------------------

  const anyUnmatched = selected.some(isUnmatchedOneSided);
  const block = matchBlock(selected, saving, reason);
  const single = selected.length === 1 && isUnmatchedOneSided(selected[0]) ? selected[0] : null;
  const onlyBlock = onlyInFileBlock(saving, reason);
  const allToExplain = selected.length > 0 && selected.every((line) => stillToExplain(model, line));
  const bar =
    selected.length > 0 ? (
      <section className="worksheet__bar" aria-label="Selected accounts">
        <p>
          {selected.length} selected: {selected.map((line) => line.code).join(', ')}
        </p>
        {anyUnmatched ? (
          <>
            <label>
              Match reason <input aria-label="Match reason" placeholder="Reason" value={reason} onChange={(e) => setReason(e.target.value)} />
            </label>
            <button
              type="button"
              disabled={block !== null}
              onClick={() => void match(selected, 'Accounts matched. Their difference now shows in one row.')}
            >
              Match selected accounts
            </button>
            {block !== null ? <p className="worksheet__reason">{block}</p> : null}
          </>
        ) : null}
        {single ? (
          <>
            <button type="button" disabled={onlyBlock !== null} onClick={() => void match([single], `${single.code} confirmed as only in one file.`)}>
              Confirm it is only in this file
            </button>
            {onlyBlock !== null ? <p className="worksheet__reason">{onlyBlock}</p> : null}
          </>
        ) : null}
        {allToExplain ? (
          <button type="button" disabled={saving} onClick={() => props.reviewLines(selection)}>
            Explain selected portions
          </button>
        ) : null}
        <button type="button" onClick={() => setSelection([])}>
          Clear selection
        </button>
      </section>
    ) : null;

  // ---- Summary and checks ---------------------------------------------------------------

  const s = totals.summary;
  const counts = { explained: 0, partly: 0, open: 0 };
  for (const line of view.lines) {
    const st = model.states.get(line.key)?.status;
    if (bridged.keys.has(line.key)) continue;
    if (st === 'Explained') counts.explained += 1;
    else if (st === 'Partly explained') counts.partly += 1;
    else if (st === 'Needs explanation') counts.open += 1;
  }
  const summary = (
    <details className="worksheet__summary">
      <summary>Accounts and reconciliation totals</summary>
      <h4>Accounts in view</h4>
      <p>
        {s.accounts}
        {s.accounts < model.comparison.rows.length ? ` in view of ${model.comparison.rows.length}` : ''} · {s.agreed} agree · {s.differences} differ
        {s.bridged > 0 ? ` · ${s.bridged} accounted for by the confirmed bridge` : ''} · {s.auditedOnly}{' '}
        only in the audited file · {s.clientOnly} only in the client file
      </p>
      <h4>Differences in view</h4>
      <p>Net difference (audited − client) {shownAmount(s.netDifference)}</p>
      <p>Sum of the individual differences {shownAmount(s.absoluteDifference)}</p>
      <p>Before explanations. Opposite differences remain visible.</p>
      {s.auditedOnly + s.clientOnly > 0 ? (
        <p>
          Not in the other file: audited {shownAmount(s.auditedOnlyTotal)}, client {shownAmount(s.clientOnlyTotal)}
        </p>
      ) : null}
      <p>
        {counts.explained} explained · {counts.partly} partly explained · {counts.open} still to explain
      </p>
      {model.comparison.mapping === 'provisional' ? <p>Accounts with the same code in both files are matched. Your first matching decision saves them with it.</p> : null}
    </details>
  );

  const bridge = facts.classification.bridge;
  const checks =
    bridge && prior && client ? (
      <ClassificationChecks
        prior={prior}
        client={client}
        bridge={bridge}
        saving={saving}
        save={(side, rowIds, cls, section) =>
          void saveClassification(
            side,
            rowIds,
            cls,
            section ? CLASSIFICATION_SECTION_FAILED : CLASSIFICATION_ROW_FAILED,
            section ? 'Section classification saved.' : 'Classification saved.',
          )
        }
      />
    ) : null;

  // ---- Identity panel ----------------------------------------------------------------------

  const panelLines = openProposal
    ? ([model.linesByKey.get(openProposal.auditedKey), model.linesByKey.get(openProposal.clientKey)] as const)
    : null;
  const panel =
    openProposal && panelLines && panelLines[0] && panelLines[1] ? (
      <IdentityPanel
        proposal={openProposal}
        audited={panelLines[0]}
        client={panelLines[1]}
        reason={reason}
        setReason={setReason}
        saving={saving}
        alert={alert}
        onClose={() => setOpenProposal(null)}
        onConfirm={async (audited, clientLine) => {
          if (await match([audited, clientLine], 'Same-account identity confirmed and saved.')) setOpenProposal(null);
        }}
        onKeepSeparate={async (audited, clientLine) => {
          const ok = await saveMapping(
            () => keepSeparate(base(), prior as SourceSnapshot, client as SourceSnapshot, audited, clientLine, reason),
            'Identity reviewed: the original accounts remain separate.',
            'Review the source identities and give a reason before keeping these accounts separate.',
          );
          if (ok) setOpenProposal(null);
        }}
        onNeedsEvidence={() => void needsEvidence(openProposal)}
      />
    ) : null;

  // ---- Page ---------------------------------------------------------------------------------

  const hiddenNote =
    view.hiddenIncome > 0 || view.hiddenNil > 0 ? (
      <p className="worksheet__hidden">
        {view.hiddenIncome > 0
          ? `Balance-sheet accounts only: ${view.hiddenIncome} income and expense lines hidden, ${view.hiddenIncomeDifferences} with a difference. `
          : ''}
        {view.hiddenNil > 0 ? `${view.hiddenNil} nil lines hidden (${both ? 'R0 or absent in both files' : 'R0'}). ` : ''}
        The working paper keeps every account.
      </p>
    ) : null;

  return (
    <div className="worksheet">
      {heading}
      {alert !== '' && !openProposal ? <p role="alert">{alert}</p> : null}
      {status !== '' ? <p className="worksheet__status">{status}</p> : null}
      <div className="worksheet__view">
        <label>
          Search accounts{' '}
          <input type="search" placeholder="Code or description, either file" value={search} onChange={(e) => setSearch(e.target.value)} />
        </label>
        {view.incomeOffered ? (
          <label>
            <input type="checkbox" checked={analyseIncome} onChange={(e) => setAnalyseIncome(e.target.checked)} /> Analyse income statement
          </label>
        ) : null}
        {view.nilOffered ? (
          <label>
            <input type="checkbox" checked={showNil} onChange={(e) => setShowNil(e.target.checked)} /> Show nil balances
          </label>
        ) : null}
        <button type="button" onClick={() => setFull(true)}>
          Expand table
        </button>
      </div>
      {hiddenNote}
      {both ? (
        <div className="worksheet__filters" role="group" aria-label="Show">
          {(
            [
              ['all', 'All accounts'],
              ['review', 'Needs review'],
              ['unmatched', 'Unmatched'],
            ] as const
          ).map(([id, label]) => (
            <button key={id} type="button" aria-pressed={filter === id} onClick={() => setFilter(id)}>
              {label} ({view.counts[id]})
            </button>
          ))}
        </div>
      ) : null}
      {full ? null : bar}
      {full ? (
        <ModalDialog label="Account comparison" className="worksheet__full" onEscape={() => setFull(false)}>
          <button type="button" data-initial-focus onClick={() => setFull(false)}>
            Exit full screen
          </button>
          {bar}
          {table}
        </ModalDialog>
      ) : (
        table
      )}
      {summary}
      {checks}
      {panel}
    </div>
  );
}
