// The engagement's sections: the list with its specific materiality and
// graded assertions, adding, opening, editing and removing a section.

import { useState } from 'react';
import { readAmount } from '@ledvik/ui-shared/decimal';
import type { Engagement, EngagementAccount, EngagementDetails, JsonObject } from '../records';
import { usePlanner, type AccountEntry } from '../planner/plannerContext';
import { AmountField } from './AmountField';
import { actOnEngagement } from '../model/engagement/engagementForm';
import { PlannerDialog } from '../components/PlannerDialog';
import { holdsFinalisedSnapshots, newSection, specificMaterialityText } from '../model/engagement/sections';
import type { DetailsFirst } from './EngagementScreen';

const isObject = (value: unknown): value is JsonObject => typeof value === 'object' && value !== null && !Array.isArray(value);

const accountsOf = (engagement: Engagement | null): EngagementAccount[] =>
  engagement && Array.isArray(engagement.accounts) ? (engagement.accounts as EngagementAccount[]) : [];

const nameOf = (account: EngagementAccount) => String(account.accountName ?? '');

/** The stored groups of a section's expense plan, if it has one. */
function expenseGroupsOf(engagement: Engagement, accountId: string): { groupId: string; name: string; accountCodes: unknown[] }[] | null {
  const plans = Array.isArray(engagement.expensePlans) ? engagement.expensePlans.filter(isObject) : [];
  const plan = plans.find((p) => p.parentAccountId === accountId);
  if (!plan || !Array.isArray(plan.groups)) return null;
  return plan.groups.filter(isObject).map((g) => ({
    groupId: String(g.groupId ?? ''),
    name: String(g.name ?? ''),
    accountCodes: Array.isArray(g.accountCodes) ? g.accountCodes : [],
  }));
}

/** The account as the upsert command takes it: without its project. */
function accountToSend(account: EngagementAccount): EngagementAccount {
  const sent: EngagementAccount = { ...account };
  delete sent.project;
  return sent;
}

/** Why "Add account" is off while the details form names no preparer. */
export const preparerNeededReason =
  'Enter the preparer in the engagement details above first: every account records who prepared it.';

export function SectionsBlock({ detailsFirst, preparerMissing }: { detailsFirst: DetailsFirst; preparerMissing: boolean }) {
  const planner = usePlanner();
  const { api, busy, desktop, run, setNotice } = planner;
  const engagement = planner.engagement!;
  const accounts = accountsOf(engagement);
  const performance = String((engagement.details as EngagementDetails | undefined)?.performanceMateriality ?? '');
  const [removing, setRemoving] = useState<EngagementAccount | null>(null);
  const [editing, setEditing] = useState<EngagementAccount | null>(null);
  const [newName, setNewName] = useState('');
  const [newObjective, setNewObjective] = useState('');
  const locked = busy || !desktop;

  const open = async (account: EngagementAccount) => {
    let ready = false;
    await run(null, async () => {
      await detailsFirst();
      ready = true;
    });
    if (!ready) return;
    const fresh = accountsOf(planner.currentEngagement()).find((a) => a.accountId === account.accountId) ?? account;
    await planner.openAccount(fresh as unknown as AccountEntry);
  };

  const add = () => {
    const section = newSection(newName, newObjective);
    if (!section || preparerMissing) return;
    void run('Adding the section…', () =>
      actOnEngagement(detailsFirst.ready(), detailsFirst, async (current) => {
        const next = (await api.upsertEngagementAccount(current, section)) as Engagement;
        await planner.saveEngagement(next);
        setNewName('');
        setNewObjective('');
        setNotice(`${section.accountName} added. Open it to import and sample.`);
      }),
    );
  };

  const remove = (account: EngagementAccount) =>
    void run('Removing the section…', async () => {
      setRemoving(null);
      await detailsFirst();
      const path = planner.engagementPath;
      if (!path) throw new Error('Save this engagement before removing a section.');
      const next = (await api.removeEngagementAccount(String(account.accountId), path)) as Engagement;
      planner.setEngagement(next);
      const name = nameOf(account).trim() || 'This section';
      setNotice(`${name} was removed. A working paper file already in the folder, if there is one, was left as it is.`);
    });

  return (
    <section id="planner-sections" className="planner-block" aria-labelledby="planner-sections-title">
      <h2 id="planner-sections-title">Sections</h2>
      <p>
        A section — Revenue, Repairs, Trade receivables — is sampled on its own and covers the accounts you tick for it. Specific
        materiality inherits the engagement’s performance materiality unless it is overridden, because that figure is what divides
        into the sampling interval.
      </p>
      {accounts.length === 0 ? (
        <p>No sections yet. Add the first one you intend to test — Revenue, say.</p>
      ) : (
        <div className="planner-table-wrap">
          <table className="planner-table" aria-label="Sections">
            <thead>
              <tr>
                <th scope="col">Section</th>
                <th scope="col">Specific materiality</th>
                <th scope="col">Assertions graded</th>
                <th scope="col">Actions</th>
              </tr>
            </thead>
            <tbody>
              {accounts.map((account) => {
                const name = nameOf(account);
                const materiality = specificMaterialityText(account, performance);
                const groups = expenseGroupsOf(engagement, String(account.accountId));
                return (
                  <tr key={String(account.accountId)}>
                    <th scope="row">
                      {name}
                      {groups && groups.length > 0 && (
                        <details>
                          <summary>Expense groups</summary>
                          <table className="planner-table" aria-label={`${name} expense groups`}>
                            <tbody>
                              {groups.map((group) => (
                                <tr key={group.groupId}>
                                  <td>{group.name}</td>
                                  <td>{group.accountCodes.length} accounts</td>
                                </tr>
                              ))}
                            </tbody>
                          </table>
                        </details>
                      )}
                    </th>
                    <td>
                      {materiality.amount} <span className="planner-hint">{materiality.note}</span>
                    </td>
                    <td>{Array.isArray(account.judgements) ? account.judgements.length : 0}</td>
                    <td>
                      <div className="planner-row-actions">
                        <button type="button" className="planner-button" aria-label={`Open ${name}`} disabled={locked} onClick={() => void open(account)}>
                          Open
                        </button>
                        <button type="button" className="planner-button" aria-label={`Edit ${name}`} disabled={locked} onClick={() => setEditing(account)}>
                          Edit
                        </button>
                        <button type="button" className="planner-button" aria-label={`Remove ${name}`} disabled={locked} onClick={() => setRemoving(account)}>
                          Remove
                        </button>
                      </div>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
      )}

      <form
        className="planner-form"
        aria-label="Add account"
        onSubmit={(event) => {
          event.preventDefault();
          add();
        }}
      >
        <label className="planner-field">
          New account name
          <input type="text" disabled={locked} value={newName} onChange={(e) => setNewName(e.target.value)} />
        </label>
        <label className="planner-field">
          Audit objective
          <input type="text" required disabled={locked} value={newObjective} onChange={(e) => setNewObjective(e.target.value)} />
        </label>
        <div className="planner-actions">
          <button
            type="submit"
            className="planner-button"
            disabled={locked || newObjective.trim() === '' || preparerMissing}
            aria-describedby={preparerMissing ? 'planner-add-account-reason' : undefined}
          >
            Add account
          </button>
          {preparerMissing && (
            <span id="planner-add-account-reason" className="planner-hint">
              {preparerNeededReason}
            </span>
          )}
        </div>
      </form>

      {removing && (holdsFinalisedSnapshots(removing) ? (
        <PlannerDialog title={`${nameOf(removing)} cannot be removed`} onCancel={() => setRemoving(null)}>
          <p>{`${nameOf(removing)} carries a finalised selection. Removing it would delete that evidence. The section stays.`}</p>
          <div className="planner-actions">
            <button type="button" className="planner-button planner-button--primary" onClick={() => setRemoving(null)}>
              Close
            </button>
          </div>
        </PlannerDialog>
      ) : (
        <PlannerDialog title={`Remove ${nameOf(removing)}?`} onCancel={() => setRemoving(null)}>
          <p>{`This takes ${nameOf(removing)} off this engagement. A finalised selection, or a sample already written for its working paper, will be refused and left in place.`}</p>
          <div className="planner-actions">
            <button type="button" className="planner-button" onClick={() => setRemoving(null)}>
              Cancel
            </button>
            <button type="button" className="planner-button planner-button--primary" disabled={busy} onClick={() => remove(removing)}>
              Remove this section
            </button>
          </div>
        </PlannerDialog>
      ))}

      {editing && <SectionEditor account={editing} detailsFirst={detailsFirst} onClose={() => setEditing(null)} />}
    </section>
  );
}

function SectionEditor({ account, detailsFirst, onClose }: { account: EngagementAccount; detailsFirst: DetailsFirst; onClose(): void }) {
  const planner = usePlanner();
  const { api, busy, run, setNotice } = planner;
  const name = nameOf(account);
  const source = isObject(account.specificMateriality) ? account.specificMateriality : { source: 'inherited' };
  const [unit, setUnit] = useState(String(account.samplingUnitDescription ?? ''));
  const [completeness, setCompleteness] = useState(String(account.completenessConsideration ?? ''));
  const [misstatement, setMisstatement] = useState(String(account.misstatementDefinition ?? ''));
  const [override, setOverride] = useState(source.source === 'override');
  const [amount, setAmount] = useState(source.source === 'override' ? String(source.amount ?? '') : '');
  const [reason, setReason] = useState(source.source === 'override' ? String(source.reason ?? '') : '');
  const [codes, setCodes] = useState<string[]>(Array.isArray(account.glAccountCodes) ? account.glAccountCodes.map(String) : []);

  // An override amount that does not read keeps Save off; the field says why.
  const amountReads = readAmount(amount).kind === 'amount';
  const ready = unit.trim() !== '' && (!override || (amountReads && reason.trim() !== ''));

  const importCodes = () =>
    void run('Reading the account codes…', async () => {
      const read = await api.readAccountCodes();
      if (!isObject(read)) {
        setNotice('Code-list selection cancelled; nothing was changed.');
        return;
      }
      const given = Array.isArray(read.accountCodes) ? read.accountCodes.map(String) : [];
      setCodes((now) => [...now, ...given.filter((code, i) => !now.includes(code) && given.indexOf(code) === i)]);
    });

  const save = () =>
    void run('Saving the working paper details…', () =>
      actOnEngagement(detailsFirst.ready(), detailsFirst, async (current) => {
        const stored = accountsOf(current).find((a) => a.accountId === account.accountId) ?? account;
        const amountRead = readAmount(amount);
        const next = (await api.upsertEngagementAccount(current, {
          ...accountToSend(stored),
          samplingUnitDescription: unit.trim(),
          completenessConsideration: completeness.trim(),
          misstatementDefinition: misstatement.trim(),
          specificMateriality: override
            ? { source: 'override', amount: amountRead.kind === 'amount' ? amountRead.text : amount.trim(), reason: reason.trim() }
            : { source: 'inherited' },
          glAccountCodes: codes,
        })) as Engagement;
        await planner.saveEngagement(next);
        onClose();
        setNotice(`Working paper details saved for ${name}.`);
      }),
    );

  return (
    <PlannerDialog title={`${name} — working paper details`} onCancel={onClose}>
      <div className="planner-form">
        <label className="planner-field">
          What one sampling unit is
          <input type="text" required value={unit} onChange={(e) => setUnit(e.target.value)} />
        </label>
        <label className="planner-field">
          How completeness of the population was considered
          <textarea value={completeness} onChange={(e) => setCompleteness(e.target.value)} />
        </label>
        <label className="planner-field">
          What will be treated as a misstatement
          <textarea value={misstatement} onChange={(e) => setMisstatement(e.target.value)} />
        </label>
        <fieldset>
          <legend>Specific materiality for this section</legend>
          <label>
            <input type="radio" name="specific-materiality" checked={!override} onChange={() => setOverride(false)} />
            Inherit the engagement's performance materiality
          </label>
          <label>
            <input type="radio" name="specific-materiality" checked={override} onChange={() => setOverride(true)} />
            Use a different figure for this section
          </label>
          {override && (
            <>
              <AmountField label="Amount" required value={amount} onChange={setAmount} />
              <label className="planner-field">
                Why this section differs
                <input type="text" required value={reason} onChange={(e) => setReason(e.target.value)} />
              </label>
            </>
          )}
        </fieldset>
        <div>
          <p>
            General ledger account codes for this section
            {codes.length > 0 ? ` — ${codes.length}` : ''}
          </p>
          <p className="planner-hint">
            {codes.length > 0 ? codes.join(', ') : 'None yet. They can also be ticked off the import on the population stage.'}
          </p>
          <button type="button" className="planner-button" disabled={busy} onClick={importCodes}>
            Import codes from a sheet
          </button>
        </div>
        <div className="planner-actions">
          <button type="button" className="planner-button planner-button--primary" disabled={busy || !ready} onClick={save}>
            Save working paper details
          </button>
          <button type="button" className="planner-button" onClick={onClose}>
            Cancel
          </button>
        </div>
      </div>
    </PlannerDialog>
  );
}
