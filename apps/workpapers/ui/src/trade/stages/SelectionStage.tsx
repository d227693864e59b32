// The "Selection" stage: the walk through the review groups to a random
// draw or a named choice, the confirmation, and the confirmed view.

import { useState } from 'react';

import { newPartyWork, type SelectionRecord, type TradePaper } from '../rules/document';
import {
  confirmSelection,
  drawReadiness,
  drawRequest,
  isEligible,
  namedIds,
  recordDraw,
  recordNamedChoice,
  sampleDecided,
  selectionConfirmed,
  selectionCurrent,
  drawnIds,
} from '../rules/sampleSelection';
import type { WindowOperations } from '../window/windowParts';
import { Legend } from './AgeingStage';
import { Choice, TextArea, Tick } from '../../paper/controls';
import { newSeed } from '../../paper/randomSeed';
import { AmountInput } from './controls';
import { displayGroups, inTestRoutes, isRelated, PartyTable, routedParties, type RoutedParty } from './PartyTable';
import { displayTime } from '@ledvik/ui-shared/display';

interface Props {
  paper: TradePaper;
  ops: WindowOperations;
}

export const walkSteps = [
  ['material', 'Material balances'],
  ['negative', 'Negative balances'],
  ['long', 'Long outstanding'],
  ['related', 'Related parties'],
  ['residual', 'What is left'],
  ['confirm', 'Confirm'],
] as const;

const assertions = [
  ['completeness', 'Completeness'],
  ['existence_and_occurrence', 'Existence / occurrence'],
  ['rights_and_obligations', 'Rights / obligations'],
  ['valuation_and_allocation', 'Valuation / allocation'],
] as const;

const now = () => new Date().toISOString();

function stepOf(paper: TradePaper): number {
  const step = paper.sampleWalk?.step;
  return typeof step === 'number' && Number.isInteger(step) && step >= 0 && step < walkSteps.length ? step : 0;
}

function savedOf(paper: TradePaper): string[] {
  const saved = paper.sampleWalk?.saved;
  return Array.isArray(saved) ? saved.filter((s): s is string => typeof s === 'string') : [];
}

function withWalk(paper: TradePaper, step: number, saved: string[]): TradePaper {
  return { ...paper, sampleWalk: { step, saved } };
}

export function EarlierDraws({ paper }: { paper: TradePaper }) {
  const superseded = paper.selection?.superseded ?? [];
  if (superseded.length === 0) return null;
  return (
    <details className="tp-earlier">
      <summary>{`Earlier draws kept in the audit record · ${superseded.length}`}</summary>
      <ul>
        {superseded.map((s, i) => {
          const ids = (s.result as SelectionRecord['result'] | undefined)?.selection?.selectedUnitIds ?? [];
          return (
            <li key={i}>
              {`Seed ${s.seed === '' ? 'unknown' : s.seed} selected ${ids.length === 0 ? 'nothing' : ids.join(', ')}; replaced ${displayTime(s.replacedAt)}.`}{' '}
              {s.startedUnitIds.length > 0 ? `Work had started on ${s.startedUnitIds.join(', ')}; it stays with that balance.` : 'No work had started on its balances.'}
            </li>
          );
        })}
      </ul>
    </details>
  );
}

function Groups({ paper, ops }: Props) {
  const groups = displayGroups(paper);
  return (
    <>
      {groups.map((g) => (
        <section key={g.name} aria-label={g.name}>
          <h3>{`${g.name} · ${g.members.length}`}</h3>
          <PartyTable paper={paper} rows={g.members} settlement={false} button="Review" onOpen={ops.openParty} label={g.name} />
        </section>
      ))}
      {paper.selection?.judgement !== undefined && selectionCurrent(paper) && <p>{`Reason for the named balances: ${paper.selection.judgement.reason}`}</p>}
    </>
  );
}

export function SelectionStage({ paper, ops }: Props) {
  const [changing, setChanging] = useState(false);
  const [method, setMethod] = useState<'random' | 'choice'>('random');
  const [ticked, setTicked] = useState<string[]>([]);
  const [reason, setReason] = useState('');
  const [walkError, setWalkError] = useState('');
  const routed = routedParties(paper);

  if (selectionConfirmed(paper) && !changing) {
    const first = routed.find((r) => inTestRoutes.includes(r.route));
    return (
      <section className="tp-card" aria-label="Sample confirmed">
        <h2>Sample confirmed</h2>
        <p>These are the balances in the test. A selection does not complete a procedure.</p>
        <Legend />
        <Groups paper={paper} ops={ops} />
        <EarlierDraws paper={paper} />
        <div className="tp-actions">
          <button
            type="button"
            onClick={() => {
              setChanging(true);
              ops.edit(withWalk(ops.paper(), 0, savedOf(ops.paper())));
            }}
          >
            Change the sample
          </button>
          <button type="button" disabled={first === undefined} onClick={() => first && ops.openParty(first.party.id)}>
            Work the sample
          </button>
        </div>
      </section>
    );
  }

  const step = stepOf(paper);
  const [key, title] = walkSteps[step]!;
  const saved = savedOf(paper);
  const go = (next: number) => {
    setWalkError('');
    ops.edit(withWalk(ops.paper(), next, savedOf(ops.paper())));
  };
  const listed = (test: (r: RoutedParty) => boolean) => routed.filter(test);
  const stepRows: Record<string, RoutedParty[]> = {
    material: listed((r) => r.party.flags.includes('Material')),
    negative: listed((r) => r.party.flags.includes('Opposite sign') && !r.party.flags.includes('Material')),
    long: listed((r) => r.party.flags.includes('Long outstanding') && !r.party.flags.includes('Material') && !r.party.flags.includes('Opposite sign')),
  };
  const eligible = routed.filter((r) => isEligible(r.party));
  const noAmount = routed.filter((r) => r.party.total === '').length;
  const decided = sampleDecided(paper);
  const current = selectionCurrent(paper);
  const readiness = drawReadiness(paper);

  const forwardLabel =
    key === 'confirm'
      ? 'Confirm the sample'
      : key === 'related' && routed.length > 0
        ? 'Confirm related parties'
        : (key === 'material' || key === 'negative' || key === 'long') && stepRows[key]!.length > 0
          ? 'Confirm these balances'
          : 'Continue';

  const forward = () => {
    const p = ops.paper();
    if (key === 'related') {
      const missing = Object.values(p.work).some((w) => w.related === 'yes' && w.relatedReason.trim() === '');
      if (missing) {
        setWalkError('A related party needs a reason.');
        return;
      }
    }
    if (key === 'residual' && !sampleDecided(p)) {
      setWalkError('Choose a random draw or name the remaining balances, and write why.');
      return;
    }
    setWalkError('');
    if (key === 'confirm') {
      const confirmed = withWalk(confirmSelection(p, now()), step, saved);
      ops.edit(confirmed);
      setChanging(false);
      const first = routedParties(confirmed).find((r) => inTestRoutes.includes(r.route));
      if (first) ops.openParty(first.party.id);
      else ops.showStage('Testing');
      return;
    }
    ops.edit(withWalk(p, step + 1, saved.includes(key) ? saved : [...saved, key]));
  };

  const setWork = (id: string, patch: Partial<TradePaper['work'][string]>) => {
    const p = ops.paper();
    const base = p.work[id] ?? newPartyWork();
    ops.edit({ ...p, work: { ...p.work, [id]: { ...base, ...patch } } });
  };

  const draw = () =>
    ops.run('Drawing the sample', async () => {
      const request = drawRequest(ops.paper());
      if (!request.ok) throw new Error(request.message);
      const result = (await ops.api.sample(request.value)) as SelectionRecord['result'];
      ops.edit(recordDraw(ops.paper(), result, now()));
    });

  const relatedRows = [...routed].sort((a, b) => {
    const ra = isRelated(a.party) || a.party.rows.some((r) => r.group !== undefined && r.group !== null) ? 0 : 1;
    const rb = isRelated(b.party) || b.party.rows.some((r) => r.group !== undefined && r.group !== null) ? 0 : 1;
    return ra - rb || (a.party.code < b.party.code ? -1 : a.party.code > b.party.code ? 1 : 0);
  });
  const flaggedInFile = (r: RoutedParty) =>
    r.party.rows.some((row) => {
      const status = (row.related_party as { status?: unknown } | undefined)?.status;
      return (status !== undefined && status !== 'unknown') || (row.group !== undefined && row.group !== null);
    });

  return (
    <section className="tp-card" aria-label="Selection walk">
      <nav className="tp-actions" aria-label="Selection steps">
        {walkSteps.map(([k, t], i) => (
          <button key={k} type="button" disabled={i > step} aria-current={i === step ? 'step' : undefined} onClick={() => go(i)}>
            {saved.includes(k) ? `${t} · Saved` : t}
          </button>
        ))}
      </nav>
      {paper.selection !== null && !current && <p>The saved selection is stale; review the changed inputs and select again.</p>}
      <h2>{key === 'residual' ? 'Sample what is left' : key === 'confirm' ? 'Confirm the sample' : title}</h2>

      {key === 'material' && (
        <>
          <p>These stay in the test. They are not part of the random draw.</p>
          <AmountInput label="Materiality" style="rand" value={paper.material} onChange={(material) => ops.edit({ ...ops.paper(), material })} />
          <AmountInput
            label="Specific materiality"
            style="rand"
            value={paper.specificMateriality}
            onChange={(specificMateriality) => ops.edit({ ...ops.paper(), specificMateriality })}
          />
        </>
      )}
      {key === 'negative' && <p>These opposite-sign balances stay in the test. They are not part of the random draw.</p>}
      {key === 'long' && <p>These stay in the test. They are already kept out of the random draw.</p>}
      {(key === 'material' || key === 'negative' || key === 'long') &&
        (stepRows[key]!.length === 0 ? (
          <p>None of these balances.</p>
        ) : (
          <PartyTable paper={paper} rows={stepRows[key]!} settlement={false} button="Review" onOpen={ops.openParty} label={title} />
        ))}

      {key === 'related' && (
        <>
          <p>Tick a party only when it is related, then write why. A row you leave blank is not related. A note from the file does not decide it.</p>
          <table className="wp-table" aria-label="Related parties">
            <thead>
              <tr>
                <th>Party</th>
                <th>Balance</th>
                <th>From the file</th>
                <th>Related</th>
                <th>Reason</th>
              </tr>
            </thead>
            <tbody>
              {relatedRows.map((r) => {
                const w = paper.work[r.party.id] ?? newPartyWork();
                return (
                  <tr key={r.party.id}>
                    <td>{`${r.party.code} · ${r.party.name}`}</td>
                    <td>{r.party.total}</td>
                    <td>{flaggedInFile(r) ? 'Flagged in the file' : ''}</td>
                    <td>
                      <input
                        type="checkbox"
                        aria-label={`Related ${r.party.code}`}
                        checked={w.related === 'yes'}
                        onChange={(e) => setWork(r.party.id, { related: e.target.checked ? 'yes' : 'unknown' })}
                      />
                    </td>
                    <td>
                      {w.related === 'yes' && (
                        <input aria-label={`Reason ${r.party.code}`} value={w.relatedReason} onChange={(e) => setWork(r.party.id, { relatedReason: e.target.value })} />
                      )}
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </>
      )}

      {key === 'residual' &&
        (eligible.length === 0 ? (
          <p>Nothing is left for a random draw or a named choice.</p>
        ) : (
          <>
            <p>
              These are what is left after the marked groups. A missing name, an unsettled currency or an uncertain age does not keep a balance out. Sample the rest
              with monetary-unit sampling, or name the ones you want and write why. A named choice is not a random draw.
            </p>
            {noAmount > 0 && (
              <p>{noAmount === 1 ? 'One balance has no readable amount, so it is not in this draw.' : `${noAmount} balances have no readable amount, so they are not in this draw.`}</p>
            )}
            <PartyTable paper={paper} rows={eligible} settlement={false} button="Review" onOpen={ops.openParty} label="What is left" />
            <Choice
              label="How should the remaining balances be chosen?"
              value={method}
              options={[
                ['random', 'Random draw'],
                ['choice', 'Your choice'],
              ]}
              onChange={(m) => setMethod(m as 'random' | 'choice')}
            />
            {method === 'random' ? (
              <>
                <AmountInput
                  label="Specific materiality"
                  style="rand"
                  value={paper.specificMateriality}
                  onChange={(specificMateriality) => ops.edit({ ...ops.paper(), specificMateriality })}
                />
                <p>This amount is used for the random draw.</p>
                <details>
                  <summary>Assertion judgements</summary>
                  {assertions.map(([a, label]) => {
                    const j = paper.judgements.find((x) => x.assertion === a);
                    const setJ = (patch: Partial<TradePaper['judgements'][number]>) =>
                      ops.edit({ ...ops.paper(), judgements: ops.paper().judgements.map((x) => (x.assertion === a ? { ...x, ...patch } : x)) });
                    return (
                      <div key={a}>
                        <Tick
                          label={label}
                          checked={j !== undefined}
                          onChange={(on) =>
                            ops.edit({
                              ...ops.paper(),
                              judgements: on
                                ? [...ops.paper().judgements, { assertion: a, rmm: '', assuranceObtained: '' }]
                                : ops.paper().judgements.filter((x) => x.assertion !== a),
                            })
                          }
                        />
                        {j !== undefined && (
                          <>
                            <Choice
                              label={`RMM · ${label}`}
                              value={j.rmm}
                              options={[['', 'Assess explicitly'], ['low', 'low'], ['medium', 'medium'], ['high', 'high']]}
                              onChange={(rmm) => setJ({ rmm })}
                            />
                            <Choice
                              label={`Assurance already obtained · ${label}`}
                              value={j.assuranceObtained}
                              options={[['', 'Assess explicitly'], ['none', 'none'], ['low', 'low'], ['medium', 'medium'], ['high', 'high']]}
                              onChange={(assuranceObtained) => setJ({ assuranceObtained })}
                            />
                          </>
                        )}
                      </div>
                    );
                  })}
                </details>
                <button type="button" onClick={() => ops.edit({ ...ops.paper(), seed: newSeed() })}>
                  Generate seed
                </button>
                <p>{/^[0-9a-f]{64}$/.test(paper.seed) ? 'Seed is ready.' : 'No seed yet.'}</p>
                {readiness.length > 0 && (
                  <div>
                    <p>The random draw stays off until these are done:</p>
                    <ul>
                      {readiness.map((m) => (
                        <li key={m}>{m}</li>
                      ))}
                    </ul>
                  </div>
                )}
                <button type="button" disabled={readiness.length > 0} onClick={draw}>
                  Draw the random sample
                </button>
              </>
            ) : (
              <>
                <p>Tick the remaining names. These are your selection, not a random draw.</p>
                {eligible.map((r) => (
                  <Tick
                    key={r.party.id}
                    label={`${r.party.code} · ${r.party.name}`}
                    checked={ticked.includes(r.party.id)}
                    onChange={(on) => setTicked((t) => (on ? [...t, r.party.id] : t.filter((x) => x !== r.party.id)))}
                  />
                ))}
                <TextArea label="Why these balances were chosen" value={reason} onChange={setReason} />
                <button
                  type="button"
                  disabled={ticked.length === 0 || reason.trim() === ''}
                  onClick={() => {
                    const out = recordNamedChoice(ops.paper(), ticked, reason, now());
                    if (!out.ok) ops.setError(out.message);
                    else ops.edit(out.paper);
                  }}
                >
                  Record this choice
                </button>
              </>
            )}
            {current && (
              <p>
                {namedIds(paper).length > 0 ? `${namedIds(paper).length} named by you. ` : `${drawnIds(paper).length} currently selected. `}
                Selection does not complete any procedure.
              </p>
            )}
          </>
        ))}

      {key === 'confirm' && (
        <>
          <p>This is the split by why each balance was chosen. Confirming it opens the first balance for testing. It does not write a conclusion.</p>
          <Groups paper={paper} ops={ops} />
        </>
      )}

      {walkError !== '' && (
        <p className="tp-alert" role="alert">
          {walkError}
        </p>
      )}
      <EarlierDraws paper={paper} />
      <div className="tp-actions">
        {step > 0 && (
          <button type="button" onClick={() => go(step - 1)}>
            Back
          </button>
        )}
        <button type="button" disabled={key === 'confirm' && !decided} onClick={forward}>
          {forwardLabel}
        </button>
      </div>
    </section>
  );
}

