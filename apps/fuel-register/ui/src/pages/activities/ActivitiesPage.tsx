// The activity register with its figures in scope, the form that adds an
// activity (or the common farming ones while the register is empty), one
// activity's page with its edit and status, and the optional operators.

import { useState } from 'react';
import { selectedPeriod, type DieselDocument } from '../../document/claimDocument';
import { newRecordId } from '../../document/ids';
import { litresText } from '../../rules/ledger/units';
import { OperatorsSection } from './OperatorsSection';
import { editActivityChecked, setActivityActive } from '../../rules/registers/registerEdits';
import { registerOrder, RegisterEditOutcome, RegisterSortField, ScopeSwitch, StatusToggle, useRegisterEdit } from '../../pieces/registers/RegisterEditing';
import {
  activityHasPostedUsage,
  activityLabels,
  addActivity,
  addCommonActivities,
  COMMON_ACTIVITIES_ADDED,
  offersCommonActivities,
  type Activity,
  type ActivityEligibility,
} from '../../rules/registers/registers';
import { ErrorList as Errors } from '../../pieces/forms/ErrorList';
import { BreakdownTable } from '../../pieces/registers/UsageTables';
import { issueUnderActivity, reviewedSelectedIssues, staleReviewQuestion, unresolvedMl, usageDayText, usageSummary, type UsageScope } from '../../rules/registers/usage';

export interface ActivitiesPageProps {
  doc: DieselDocument;
  updateDoc: (change: (doc: DieselDocument) => DieselDocument) => void;
  selectedActivityId: string | null;
  onSelect: (activityId: string | null) => void;
  onOpenAsset?: (assetId: string) => void;
  now?: () => Date;
}

const ELIGIBILITIES = Object.keys(activityLabels) as ActivityEligibility[];

function EligibilityField({ value, onChange }: { value: ActivityEligibility; onChange: (v: ActivityEligibility) => void }) {
  return (
    <label>
      Default eligibility treatment
      <select value={value} onChange={(e) => onChange(e.target.value as ActivityEligibility)}>
        {ELIGIBILITIES.map((v) => (
          <option key={v} value={v}>
            {activityLabels[v]}
          </option>
        ))}
      </select>
    </label>
  );
}

function ActivityDetail({ doc, updateDoc, activity, scope, now, onBack, onOpenAsset }: { doc: DieselDocument; updateDoc: ActivitiesPageProps['updateDoc']; activity: Activity; scope: UsageScope; now: () => Date; onBack: () => void; onOpenAsset?: (assetId: string) => void }) {
  const [draft, setDraft] = useState({ code: activity.code, name: activity.name, defaultEligibility: activity.defaultEligibility });
  const reviewed = reviewedSelectedIssues(doc, issueUnderActivity(activity));
  const registerEdit = useRegisterEdit(doc, updateDoc, reviewed);
  const frozen = activityHasPostedUsage(doc, activity);
  const group = usageSummary(doc, scope).activities.find((g) => g.key === activity.id);
  return (
    <section className="activity-detail" data-activity={activity.code}>
      <button type="button" onClick={onBack}>
        All activities
      </button>
      <h2>{`${activity.code} · ${activity.name}`}</h2>
      <dl className="fuel-tiles">
        <dt>Configured classification</dt>
        <dd>{activityLabels[activity.defaultEligibility]}</dd>
        <dt>Historical code rule</dt>
        <dd>{frozen ? 'Immutable — posted usage exists' : 'Editable — unused'}</dd>
        <dt>Status</dt>
        <dd>{activity.active ? 'Active' : 'Inactive'}</dd>
        {group && (
          <>
            <dt>Issues / fills in scope</dt>
            <dd>{group.count}</dd>
            <dt>Litres in scope</dt>
            <dd>{litresText(group.totalMl)}</dd>
            <dt>First use</dt>
            <dd>{usageDayText(group.firstDate)}</dd>
            <dt>Last use</dt>
            <dd>{usageDayText(group.lastDate)}</dd>
          </>
        )}
      </dl>
      <p>The accountant remains responsible for the final legal classification of each reviewed issue.</p>
      {group && (
        <>
          <BreakdownTable doc={doc} rows={group.rows} by="asset" title="By machine" onOpen={onOpenAsset} openLabel="Open asset" />
          <BreakdownTable doc={doc} rows={group.rows} by="location" title="By location" />
          <BreakdownTable doc={doc} rows={group.rows} by="operator" title="By operator" />
        </>
      )}
      <form
        onSubmit={(event) => {
          event.preventDefault();
          const at = now();
          registerEdit.attempt(draft.defaultEligibility !== activity.defaultEligibility ? staleReviewQuestion.activityClassification(reviewed) : null, (d) => editActivityChecked(d, activity.id, draft, at));
        }}
      >
        <h3>Edit activity</h3>
        <label>
          Code
          <input value={draft.code} disabled={frozen} onChange={(e) => setDraft({ ...draft, code: e.target.value })} />
        </label>
        {frozen && <p className="fuel-hint">Code is immutable because posted usage refers to it.</p>}
        <label>
          Name
          <input value={draft.name} onChange={(e) => setDraft({ ...draft, name: e.target.value })} />
        </label>
        <EligibilityField value={draft.defaultEligibility} onChange={(v) => setDraft({ ...draft, defaultEligibility: v })} />
        <button type="submit">Save activity</button>
        <StatusToggle edit={registerEdit} active={activity.active} question={staleReviewQuestion.activityStatus(reviewed)} now={now} toggle={(d, at) => setActivityActive(d, activity.id, !activity.active, at)} />
      </form>
      <RegisterEditOutcome edit={registerEdit} />
    </section>
  );
}

export function ActivitiesPage({ doc, updateDoc, selectedActivityId, onSelect, onOpenAsset, now = () => new Date() }: ActivitiesPageProps) {
  const [scope, setScope] = useState<UsageScope>(() => (selectedPeriod(doc) ? 'selected_period' : 'all_history'));
  const [draft, setDraft] = useState({ code: '', name: '', defaultEligibility: 'review' as ActivityEligibility });
  const [errors, setErrors] = useState<string[]>([]);
  const [message, setMessage] = useState('');
  const activities = doc.activities as Activity[];
  const activity = activities.find((a) => a.id === selectedActivityId);
  const summary = usageSummary(doc, scope);
  const active = activities.filter((a) => a.active).length;
  const [filters, setFilters] = useState({ status: '', configured: '', usage: '', sort: 'code' });
  const shown = summary.activities
    .filter((g) => {
      const a = activities.find((x) => x.id === g.key);
      if (filters.status !== '' && (a ? (a.active ? 'active' : 'inactive') : 'unresolved') !== filters.status) return false;
      if (filters.configured !== '' && a?.defaultEligibility !== filters.configured) return false;
      return filters.usage === '' || (filters.usage === 'with') === g.count > 0;
    })
    .sort((a, b) => registerOrder(filters.sort, { ...a, name: a.label }, { ...b, name: b.label }));
  return (
    <section className="activities-page">
      <p>Maintain weekly-sheet activity codes, optional operators, and their retained history. Configured activity classification is an input to review, not automatic legal approval.</p>
      <ScopeSwitch doc={doc} scope={scope} onScope={setScope} />
      {message && <p role="status">{message}</p>}
      {activity ? (
        <ActivityDetail key={activity.id} doc={doc} updateDoc={updateDoc} activity={activity} scope={scope} now={now} onBack={() => onSelect(null)} onOpenAsset={onOpenAsset} />
      ) : (
        <>
          <dl className="fuel-tiles">
            <dt>Active activities</dt>
            <dd>{active}</dd>
            <dt>Inactive activities</dt>
            <dd>{activities.length - active}</dd>
            <dt>Issues / fills in scope</dt>
            <dd>{summary.rows.length}</dd>
            <dt>Litres in scope</dt>
            <dd>{litresText(summary.rows.reduce((s, r) => s + r.movement.litresMl, 0))}</dd>
            <dt>Configured qualifying activities</dt>
            <dd>{activities.filter((a) => a.defaultEligibility === 'qualifying').length}</dd>
            <dt>Selected-period classified eligible</dt>
            <dd>{litresText(summary.activities.reduce((s, g) => s + g.eligibility.reviewedEligibleMl + g.eligibility.reviewedMixedEligibleMl, 0), 3)}</dd>
            <dt>Selected-period unresolved / stale</dt>
            <dd>{litresText(unresolvedMl(summary.rows), 3)}</dd>
          </dl>
          <form
            className="activity-form"
            onSubmit={(event) => {
              event.preventDefault();
              const at = now();
              const id = newRecordId('act');
              const made = addActivity(doc, draft, id, at);
              if (!made.ok) return setErrors(made.errors);
              setErrors([]);
              updateDoc((d) => {
                const again = addActivity(d, draft, id, at);
                return again.ok ? again.value.doc : d;
              });
              setDraft({ code: '', name: '', defaultEligibility: 'review' });
              setMessage(`Added activity ${made.value.activity.code}.`);
              onSelect(id);
            }}
          >
            <h2>Add activity</h2>
            <label>
              Code
              <input value={draft.code} onChange={(e) => setDraft({ ...draft, code: e.target.value })} />
            </label>
            <label>
              Name
              <input value={draft.name} onChange={(e) => setDraft({ ...draft, name: e.target.value })} />
            </label>
            <EligibilityField value={draft.defaultEligibility} onChange={(v) => setDraft({ ...draft, defaultEligibility: v })} />
            <p className="fuel-hint">Configured default for this activity. It is not automatic legal approval, and the accountant may override individual issues.</p>
            <Errors errors={errors} />
            <button type="submit">Add activity</button>
          </form>
          {offersCommonActivities(doc) && (
            <button
              type="button"
              onClick={() => {
                const at = now();
                updateDoc((d) => addCommonActivities(d, () => newRecordId('act'), at));
                setMessage(COMMON_ACTIVITIES_ADDED);
              }}
            >
              Add common farming activities
            </button>
          )}
          <div className="fuel-filters">
            <label>
              Status
              <select value={filters.status} onChange={(e) => setFilters({ ...filters, status: e.target.value })}>
                <option value="">All</option>
                <option value="active">Active</option>
                <option value="inactive">Inactive</option>
                <option value="unresolved">Unresolved</option>
              </select>
            </label>
            <label>
              Configured
              <select value={filters.configured} onChange={(e) => setFilters({ ...filters, configured: e.target.value })}>
                <option value="">All</option>
                <option value="qualifying">Normally qualifying</option>
                <option value="non_qualifying">Normally non-qualifying</option>
                <option value="review">Depends / review</option>
              </select>
            </label>
            <label>
              Usage
              <select value={filters.usage} onChange={(e) => setFilters({ ...filters, usage: e.target.value })}>
                <option value="">All</option>
                <option value="with">With use</option>
                <option value="without">Without use</option>
              </select>
            </label>
            <RegisterSortField value={filters.sort} onChange={(sort) => setFilters({ ...filters, sort })} lastUse="Last use" />
          </div>
          {summary.activities.length === 0 ? (
            <p>No activities yet. Add common farming activities or create the first code.</p>
          ) : shown.length === 0 ? (
            <p>No activities match these filters.</p>
          ) : (
            <table className="activity-list">
              <thead>
                <tr>
                  <th>Code</th>
                  <th>Name</th>
                  <th>Configured</th>
                  <th>Status</th>
                  <th>Issues</th>
                  <th>Litres in scope</th>
                  <th>Last use</th>
                </tr>
              </thead>
              <tbody>
                {shown.map((g) => {
                  const a = activities.find((x) => x.id === g.key);
                  return (
                    <tr key={g.key} data-activity={g.code}>
                      <td>
                        {a ? (
                          <button type="button" onClick={() => onSelect(a.id)}>
                            {a.code}
                          </button>
                        ) : (
                          g.code || 'UNKNOWN'
                        )}
                      </td>
                      <td>{a ? a.name : 'Unknown — not in register'}</td>
                      <td>{a ? activityLabels[a.defaultEligibility] : ''}</td>
                      <td>{a ? (a.active ? 'Active' : 'Inactive') : 'Unresolved'}</td>
                      <td>{g.count}</td>
                      <td>{litresText(g.totalMl)}</td>
                      <td>{usageDayText(g.lastDate)}</td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          )}
        </>
      )}
      <OperatorsSection doc={doc} updateDoc={updateDoc} now={now} />
    </section>
  );
}
