// Operating Expenses as one population or as expense groups, and the saving of the complete selection.

import { memo, useCallback, useDeferredValue, useEffect, useMemo, useState } from 'react';
import { countText, moneyText } from '@ledvik/ui-shared/display';
import { usePlanner, type AccountEntry, type PlannerContextValue } from '../planner/plannerContext';
import type { Engagement, JsonObject } from '../records';
import { finalisedSnapshots } from '../model/handoff/finalisedRun';
import {
  accountMatches,
  accountsText,
  allFinalised,
  emptyGroupText,
  expenseMode,
  expenseSteps,
  figuresOf,
  groupAccountId,
  groupNameError,
  groupStates,
  groupsClosedMessage,
  holders,
  holderText,
  isExpenseGroupAccount,
  ledgerAccounts,
  listedGroups,
  moveQuestion,
  nextStep,
  onlyZeroAmounts,
  openButtonText,
  operatingExpenses,
  planValue,
  planWithGroup,
  planWithoutGroup,
  progressLabels,
  removeQuestion,
  savedGroupNotice,
  scopeCheckText,
  scopeState,
  storedPlan,
  uniqueGroupName,
  zeroGroupMessage,
  type ExpenseGroup,
  type ExpensePlan,
  type Figures,
  type GroupState,
  type ListedGroup,
} from '../model/expenses/expenseGroups';
import { groupedSample, groupedSampleBytes, savedNotice, savingLabel, savingProgress } from '../model/expenses/groupedSave';
import {
  customTemplate,
  findTemplate,
  keepExistingOption,
  offeredTemplates,
  referenceOf,
  templateCardText,
  templateGroupName,
  templateOptionText,
  type TemplateReference,
} from '../model/expenses/templates';
import '../components/expenses.css';
import { failureText } from '@ledvik/ui-shared/failure';

export const unavailableMessage = 'Expense grouping is unavailable in this build.';
export const missingGroupMessage = 'The prepared expense group is missing. Reopen the overview and try again.';

const isObject = (value: unknown): value is JsonObject => typeof value === 'object' && value !== null && !Array.isArray(value);
const accountsOf = (engagement: JsonObject | null): AccountEntry[] =>
  engagement && Array.isArray(engagement.accounts) ? (engagement.accounts.filter(isObject) as unknown as AccountEntry[]) : [];

/** Stores a plan (and, with a group id, prepares that group) and saves the engagement; gives the saved engagement. */
async function storePlan(planner: PlannerContextValue, plan: ExpensePlan, reviewGroupId: string | null): Promise<Engagement> {
  const engagement = planner.currentEngagement();
  if (!engagement || !planner.engagementPath) throw new Error('Open an engagement before continuing.');
  if (typeof planner.api.configureExpenseGroups !== 'function') throw new Error(unavailableMessage);
  const configured = (await planner.api.configureExpenseGroups(engagement, planValue(plan), reviewGroupId)) as Engagement;
  planner.setEngagement(configured);
  const saved = await planner.api.saveEngagement(configured, planner.engagementPath, 'audit-engagement.json');
  if (saved === null || saved === undefined) throw new Error('The engagement was not saved. Retry before continuing.');
  if (isObject(saved) && typeof saved.path === 'string') planner.setEngagementPath(saved.path);
  return configured;
}

/** Opens a group's section: a finalised one directly, otherwise prepared from the parent's evidence first. */
function useGroupOpener() {
  const planner = usePlanner();
  return async (plan: ExpensePlan, state: GroupState, onError: (message: string) => void) => {
    const id = groupAccountId(plan.parentAccountId, state.group.groupId);
    let target: AccountEntry | null = null;
    await planner.run(null, async () => {
      try {
        let engagement = planner.currentEngagement();
        if (state.progress !== 'finalised') engagement = await storePlan(planner, plan, state.group.groupId);
        target = accountsOf(engagement).find((a) => a.accountId === id) ?? null;
        if (!target) throw new Error(missingGroupMessage);
      } catch (failure) {
        onError(failureText(failure));
      }
    });
    if (target) await planner.openAccount(target);
  };
}

interface EditorState {
  groupId: string;
  isNew: boolean;
  name: string;
  nameTyped: boolean;
  /** The chosen template, or null to keep a group's missing template. */
  template: TemplateReference | null;
  codes: string[];
  search: string;
  error: string | null;
  moving: string | null;
  removing: boolean;
}

function editorFor(group: ListedGroup | null): EditorState {
  const base = { search: '', error: null, moving: null, removing: false };
  if (group) {
    return { ...base, groupId: group.groupId, isNew: false, name: group.name, nameTyped: true, template: group.procedureTemplate ?? null, codes: [...group.accountCodes] };
  }
  return { ...base, groupId: crypto.randomUUID(), isNew: true, name: '', nameTyped: false, template: referenceOf(customTemplate), codes: [] };
}

/** The editor's rows: the selected accounts, each with the group that holds it elsewhere. */
const EditorRows = memo(function EditorRows({
  shown,
  codes,
  held,
  onTick,
}: {
  shown: readonly { accountCode: string; accountName: string }[];
  codes: ReadonlySet<string>;
  held: ReadonlyMap<string, ExpenseGroup>;
  onTick(code: string, on: boolean): void;
}) {
  return (
    <ul className="expense-editor__accounts" aria-label="Selected accounts">
      {shown.map((a) => {
        const holder = held.get(a.accountCode);
        const ticked = codes.has(a.accountCode);
        return (
          <li key={a.accountCode}>
            <label>
              <input type="checkbox" checked={ticked} onChange={(e) => onTick(a.accountCode, e.target.checked)} />
              {a.accountCode} {a.accountName}
            </label>
            {holder && !ticked && <span className="expense-muted">{holderText(holder)}</span>}
          </li>
        );
      })}
    </ul>
  );
});

function GroupEditor({
  group,
  groups,
  selected,
  busy,
  onSave,
  onRemove,
  onClose,
}: {
  group: ListedGroup | null;
  groups: readonly ListedGroup[];
  selected: readonly { accountCode: string; accountName: string }[];
  busy: boolean;
  /** Stores the group; gives the refusal to show, or null once it is saved. */
  onSave(editor: EditorState): Promise<string | null>;
  onRemove(editor: EditorState): Promise<string | null>;
  onClose(): void;
}) {
  const [editor, setState] = useState<EditorState>(() => editorFor(group));
  const setEditor = (update: (e: EditorState) => EditorState) => setState(update);
  const others = useMemo(() => groups.filter((g) => !g.general && g.groupId !== editor.groupId), [groups, editor.groupId]);
  const held = useMemo(() => holders(others, editor.groupId), [others, editor.groupId]);
  const otherNames = others.map((g) => g.name);
  const template = findTemplate(editor.template);
  // The field answers every keystroke at once; a long list follows as soon as it can.
  const search = useDeferredValue(editor.search);
  const shown = useMemo(() => selected.filter((a) => accountMatches(a, search)), [selected, search]);
  const codes = useMemo(() => new Set(editor.codes), [editor.codes]);
  const chooseTemplate = (value: string) => {
    setEditor((e) => {
      if (value === 'keep') return { ...e, template: null };
      const chosen = offeredTemplates.find((t) => t.id === value) ?? customTemplate;
      const name = e.isNew && !e.nameTyped ? uniqueGroupName(templateGroupName(chosen), otherNames) : e.name;
      return { ...e, template: referenceOf(chosen), name };
    });
  };
  const tick = useCallback(
    (code: string, on: boolean) => {
      if (!on) return setState((e) => ({ ...e, codes: e.codes.filter((c) => c !== code) }));
      if (held.has(code)) return setState((e) => ({ ...e, moving: code }));
      setState((e) => ({ ...e, codes: [...e.codes, code] }));
    },
    [held],
  );
  const settle = (work: Promise<string | null>, extra: Partial<EditorState> = {}) =>
    void work.then((refusal) => refusal !== null && setEditor((e) => ({ ...e, ...extra, error: refusal })));
  return (
    <dialog open className="expense-dialog expense-editor" aria-labelledby="expense-editor-title">
      <h3 id="expense-editor-title">Set up expense group</h3>
      <label>
        Group name
        <input
          type="text"
          value={editor.name}
          onChange={(e) => {
            const name = e.target.value;
            setEditor((s) => ({ ...s, name, nameTyped: true }));
          }}
        />
      </label>
      <label>
        Procedure template
        <select value={editor.template ? editor.template.templateId : 'keep'} onChange={(e) => chooseTemplate(e.target.value)}>
          {offeredTemplates.map((t) => (
            <option key={t.id} value={t.id}>
              {templateOptionText(t)}
            </option>
          ))}
          {!editor.isNew && editor.template === null && <option value="keep">{keepExistingOption}</option>}
        </select>
      </label>
      {template && (
        <div className="expense-preview" aria-label="Procedures this template adds">
          {template.procedures.length === 0 ? (
            <p>{template.note}</p>
          ) : (
            <ol>
              {template.procedures.map((p) => (
                <li key={p.id}>
                  <strong>{p.number}</strong> {p.wording}
                </li>
              ))}
            </ol>
          )}
        </div>
      )}
      <label>
        Search selected accounts
        <input type="search" value={editor.search} onChange={(e) => setEditor((s) => ({ ...s, search: e.target.value }))} />
      </label>
      <EditorRows shown={shown} codes={codes} held={held} onTick={tick} />
      {editor.moving && (
        <div className="expense-confirm" role="alertdialog" aria-label="Move account">
          <p>{moveQuestion(editor.moving)}</p>
          <button
            type="button"
            className="planner-button"
            onClick={() => setEditor((e) => ({ ...e, codes: e.moving ? [...e.codes, e.moving] : e.codes, moving: null }))}
          >
            Move account
          </button>
          <button type="button" className="planner-button" onClick={() => setEditor((e) => ({ ...e, moving: null }))}>
            Keep assignment
          </button>
        </div>
      )}
      {editor.removing && group && (
        <div className="expense-confirm" role="alertdialog" aria-label="Remove group">
          <p>{removeQuestion(group)}</p>
          <button type="button" className="planner-button" disabled={busy} onClick={() => settle(onRemove(editor), { removing: false })}>
            Remove group
          </button>
          <button type="button" className="planner-button" onClick={() => setEditor((e) => ({ ...e, removing: false }))}>
            Keep group
          </button>
        </div>
      )}
      {editor.error && (
        <p className="expense-error" role="alert">
          {editor.error}
        </p>
      )}
      <div className="planner-actions">
        <button type="button" className="planner-button planner-button--primary" disabled={busy} onClick={() => settle(onSave(editor))}>
          Save group and close
        </button>
        {!editor.isNew && (
          <button type="button" className="planner-button" disabled={busy} onClick={() => setEditor((e) => ({ ...e, removing: true }))}>
            Remove
          </button>
        )}
        <button type="button" className="planner-button" disabled={busy} onClick={onClose}>
          Close
        </button>
      </div>
    </dialog>
  );
}

const figureCells = (f: Figures | null) =>
  f ? [countText(f.rows), moneyText(f.debits), moneyText(f.credits), moneyText(f.net)] : ['', '', '', ''];

export function ExpenseGroupsPanel() {
  const planner = usePlanner();
  const { engagement, accountId, project, purpose, busy, desktop, tickedCodes, ledgerView, sectionSaved, expenseApproach } = planner;
  const openGroup = useGroupOpener();
  const [editing, setEditing] = useState<{ group: ListedGroup | null } | null>(null);
  const [cardErrors, setCardErrors] = useState<Record<string, string>>({});
  const [saveState, setSaveState] = useState<{ progress: string | null; error: string | null }>({ progress: null, error: null });
  useEffect(() => {
    setEditing(null);
    setCardErrors({});
    setSaveState({ progress: null, error: null });
  }, [accountId]);

  const plan = storedPlan(engagement, accountId);
  const accounts = useMemo(() => (ledgerView ? ledgerAccounts(ledgerView) : null), [ledgerView]);
  if (!accountId || !project || purpose !== operatingExpenses) return null;
  const mode = expenseMode({
    isGroup: isExpenseGroupAccount(accountId),
    hasStoredPlan: plan !== null,
    chosen: expenseApproach && expenseApproach.accountId === accountId ? expenseApproach.approach : null,
    finalisedSnapshots: finalisedSnapshots(project).length,
  });
  if (mode === 'none') return null;
  const choose = (approach: 'single' | 'groups') => planner.setExpenseApproach({ accountId, approach });

  if (mode === 'single') {
    return (
      <section className="expense-panel" aria-labelledby="expense-single-title">
        <h3 id="expense-single-title">One expense population</h3>
        <p>
          All selected accounts go through the normal stages as one population: one reconciliation, one method and one debit and credit
          selection, ending with “Save to Ledvik Folder”.
        </p>
        <button type="button" className="planner-button" disabled={busy} onClick={() => choose('groups')}>
          Set up expense groups instead
        </button>
      </section>
    );
  }

  const selected = tickedCodes;
  const groups = listedGroups(plan?.groups ?? [], selected);
  const states = groupStates(groups, engagement, accountId, accounts);
  const byCode = new Map((accounts ?? []).map((a) => [a.accountCode, a]));
  const parentAccount = accountsOf(engagement).find((a) => a.accountId === accountId) as (AccountEntry & { judgements?: unknown }) | undefined;
  const graded = Array.isArray(parentAccount?.judgements) && parentAccount!.judgements.length > 0;
  const scope = scopeState(
    { selected: selected.length, sectionSaved, graded, reconciled: isObject(project.trialBalanceReconciliation) },
    planner.expenseScope,
  );
  const ready = scope.state === 'ready';
  const steps = expenseSteps(scope, (plan?.groups.length ?? 0) > 0, states);
  const next = nextStep(states);
  const everyFinalised = allFinalised(states);
  const livePlan: ExpensePlan = plan ?? { version: 1, parentAccountId: accountId, selectedAccountCodes: [...selected], groups: [] };
  const selectedRows = selected.map((code) => byCode.get(code) ?? { accountCode: code, accountName: '' });
  const scopeFigures = accounts ? figuresOf(selected, byCode) : null;

  const saveGroup = async (editor: EditorState): Promise<string | null> => {
    const otherNames = groups.filter((g) => !g.general && g.groupId !== editor.groupId).map((g) => g.name);
    const refusal = groupNameError(editor.name, otherNames);
    if (refusal) return refusal;
    const group: ExpenseGroup = { groupId: editor.groupId, name: editor.name.trim(), accountCodes: [...editor.codes] };
    const kept = editor.template ?? groups.find((g) => g.groupId === editor.groupId)?.procedureTemplate;
    if (kept) group.procedureTemplate = kept;
    const next = planWithGroup(plan, accountId, selected, group);
    let failed: string | null = null;
    await planner.run(null, async () => {
      try {
        await storePlan(planner, next, null);
        const remainder = listedGroups(next.groups, selected).find((g) => g.general)!.accountCodes.length;
        setEditing(null);
        planner.setNotice(savedGroupNotice(group.name, group.accountCodes.length, remainder));
      } catch (failure) {
        failed = failureText(failure);
      }
    });
    return failed;
  };

  const removeGroup = async (editor: EditorState): Promise<string | null> => {
    if (!plan) return null;
    const next = planWithoutGroup(plan, editor.groupId, selected);
    let failed: string | null = null;
    await planner.run(null, async () => {
      try {
        await storePlan(planner, next, null);
        setEditing(null);
      } catch (failure) {
        failed = failureText(failure);
      }
    });
    return failed;
  };

  const open = (state: GroupState) => {
    setCardErrors((errors) => ({ ...errors, [state.group.groupId]: '' }));
    void openGroup(livePlan, state, (message) => setCardErrors((errors) => ({ ...errors, [state.group.groupId]: message })));
  };

  const saveAll = () =>
    planner.run(
      savingLabel,
      async () => {
        setSaveState({ progress: savingLabel, error: null });
        try {
          const current = planner.currentEngagement();
          if (!current) throw new Error('Open an engagement before continuing.');
          const sample = await groupedSample(states, current, accountId, selected, (p, id) => planner.api.snapshotEvidence(p, id), new Date().toISOString());
          const bytes = await groupedSampleBytes(sample);
          setSaveState({ progress: savingProgress, error: null });
          await planner.api.saveToLedvikFolder(bytes.packet, operatingExpenses, bytes.workbook);
          setSaveState({ progress: null, error: null });
          planner.setNotice(savedNotice);
        } catch (failure) {
          setSaveState({ progress: null, error: failureText(failure) });
        }
      },
      'local',
    );

  return (
    <section className="expense-panel" aria-labelledby="expense-groups-title">
      <h3 id="expense-groups-title">Expense groups</h3>
      {!plan && (
        <button type="button" className="planner-button" disabled={busy} onClick={() => choose('single')}>
          Use one expense population
        </button>
      )}

      <ol className="expense-steps" aria-label="Expenses progress">
        {steps.map((step) => (
          <li key={step.title} className={`expense-step expense-step--${step.state}`} data-state={step.state}>
            <strong>{step.title}</strong>
            {step.detail && <span> — {step.detail}</span>}
            <span className="expense-muted"> Why this step: {step.why}</span>
          </li>
        ))}
      </ol>

      <div className="expense-next" role="group" aria-label="Next step">
        <p>{scope.message}</p>
        {next && (
          <>
            <p className="expense-next__heading">{next.heading}</p>
            <button
              type="button"
              className="planner-button planner-button--primary"
              disabled={busy || !desktop || !ready}
              onClick={() => open(states.find((s) => s.group.groupId === next.group.groupId)!)}
            >
              {next.action}
            </button>
          </>
        )}
        {!ready && states.some((s) => s.progress !== null) && <p className="expense-muted">{groupsClosedMessage}</p>}
      </div>

      <div className="planner-actions">
        <button type="button" className="planner-button" disabled={busy || !desktop || selected.length === 0} onClick={() => setEditing({ group: null })}>
          Add group
        </button>
      </div>

      <ul className="expense-cards" aria-label="Groups">
        {states.map((state) => (
          <li key={state.group.groupId} className="expense-card" aria-label={state.group.name}>
            <p className="expense-card__name">{state.group.name}</p>
            <p className="expense-muted">{templateCardText(state.group.procedureTemplate, state.group.general)}</p>
            {state.progress === null ? (
              <p>{emptyGroupText(state.group)}</p>
            ) : (
              <>
                <p>
                  {accountsText(state.group.accountCodes.length)} ·{' '}
                  <span className="expense-progress" data-progress={state.progress}>
                    {progressLabels[state.progress]}
                  </span>
                </p>
                <div className="planner-actions">
                  <button
                    type="button"
                    className="planner-button"
                    disabled={busy || !desktop || (!ready && state.progress !== 'finalised')}
                    onClick={() => open(state)}
                  >
                    {openButtonText(state.progress)}
                  </button>
                  {state.progress === 'not_started' && (
                    <button type="button" className="planner-button" disabled={busy || !desktop || !ready} onClick={() => open(state)}>
                      Select entire population
                    </button>
                  )}
                </div>
              </>
            )}
            {state.progress !== null && state.progress !== 'finalised' && onlyZeroAmounts(state.figures) && (
              <p className="expense-note">{zeroGroupMessage}</p>
            )}
            {!state.group.general && (
              <button type="button" className="planner-button" disabled={busy || !desktop} onClick={() => setEditing({ group: state.group })}>
                Edit group
              </button>
            )}
            {cardErrors[state.group.groupId] && (
              <p className="expense-error" role="alert">
                {cardErrors[state.group.groupId]}
              </p>
            )}
          </li>
        ))}
      </ul>

      <table className="expense-review" aria-label="Expense groups review">
        <thead>
          <tr>
            {['Group', 'Accounts', 'Rows', 'Debits', 'Credits', 'Net movement', 'Progress'].map((c) => (
              <th key={c} scope="col">
                {c}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {states
            .filter((s) => s.progress !== null)
            .map((s) => (
              <tr key={s.group.groupId}>
                <td>{`G${s.position} · ${s.group.name}`}</td>
                <td>{countText(s.group.accountCodes.length)}</td>
                {figureCells(s.figures).map((cell, i) => (
                  <td key={i} className="expense-figure">
                    {cell}
                  </td>
                ))}
                <td>{progressLabels[s.progress!]}</td>
              </tr>
            ))}
        </tbody>
        <tfoot>
          <tr>
            <td>Selected scope</td>
            <td>{countText(selected.length)}</td>
            {figureCells(scopeFigures).map((cell, i) => (
              <td key={i} className="expense-figure">
                {cell}
              </td>
            ))}
            <td>
              {scopeCheckText(
                states.filter((s) => s.progress !== null && s.figures !== null).map((s) => s.figures!),
                accounts ? scopeFigures : null,
              )}
            </td>
          </tr>
        </tfoot>
      </table>

      <div className="planner-actions">
        <button type="button" className="planner-button planner-button--primary" disabled={busy || !desktop || !everyFinalised} onClick={() => void saveAll()}>
          Save complete Expenses selection
        </button>
      </div>
      {saveState.progress && (
        <p className="planner-status" role="status">
          {saveState.progress}
        </p>
      )}
      {saveState.error && (
        <div className="planner-errors" role="alert">
          <p className="planner-errors__title">Sample not saved</p>
          <p>{saveState.error}</p>
        </div>
      )}

      {editing && (
        <GroupEditor
          key={editing.group?.groupId ?? 'new'}
          group={editing.group}
          groups={groups}
          selected={selectedRows}
          busy={busy}
          onSave={saveGroup}
          onRemove={removeGroup}
          onClose={() => setEditing(null)}
        />
      )}
    </section>
  );
}

/** Inside a group: where it stands among the others, and the way on. */
export function ExpenseGroupBar() {
  const planner = usePlanner();
  const { engagement, accountId, busy } = planner;
  const openGroup = useGroupOpener();
  const [error, setError] = useState<string | null>(null);
  if (!accountId || !isExpenseGroupAccount(accountId)) return null;
  const parentId = accountId.slice(0, accountId.indexOf('::expenses::'));
  const plan = storedPlan(engagement, parentId);
  if (!plan) return null;
  const states = groupStates(listedGroups(plan.groups, plan.selectedAccountCodes), engagement, parentId, null);
  const live = states.filter((s) => s.progress !== null);
  const here = live.find((s) => groupAccountId(parentId, s.group.groupId) === accountId);
  if (!here) return null;
  const parent = accountsOf(engagement).find((a) => a.accountId === parentId) ?? null;
  const next = live.find((s) => s.position > here.position && s.progress !== 'finalised') ?? null;
  const back = () => parent && void planner.openAccount(parent);
  return (
    <nav className="expense-bar" aria-label="Expense group">
      <p>
        <strong>{`Operating Expenses · group ${here.position} of ${live.length}`}</strong> · {templateCardText(here.group.procedureTemplate, here.group.general)} ·{' '}
        {progressLabels[here.progress!]}
      </p>
      <div className="planner-actions">
        {live
          .filter((s) => s !== here)
          .map((s) => (
            <button key={s.group.groupId} type="button" className="planner-button" disabled={busy} onClick={() => void openGroup(plan, s, setError)}>
              {s.group.name}
            </button>
          ))}
        {next ? (
          <button type="button" className="planner-button planner-button--primary" disabled={busy} onClick={() => void openGroup(plan, next, setError)}>
            Continue to next group: {next.group.name}
          </button>
        ) : (
          <button type="button" className="planner-button planner-button--primary" disabled={busy || !parent} onClick={back}>
            Review all groups and save
          </button>
        )}
        <button type="button" className="planner-button" disabled={busy || !parent} onClick={back}>
          Back to Expenses overview
        </button>
      </div>
      {error && (
        <p className="expense-error" role="alert">
          {error}
        </p>
      )}
    </nav>
  );
}
