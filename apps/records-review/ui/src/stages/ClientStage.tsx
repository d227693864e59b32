// Stage two: the client's name, year end, reporting framework and accounting
// system, with the ways in to a paper that already exists.

import { useEffect, useRef, useState } from 'react';
import { DateField } from '@ledvik/ui-shared/dates/field';
import type { CommandClient, PickerHandoff } from '../app/clientTypes';
import type { Engagement } from '../records';
import type { ClientDraft } from '../app/texts';
import { ProblemLine } from '../app/ProblemLine';
import {
  ClientStageActions,
  accountingSystemChoices,
  clientTexts,
  frameworkChoices,
  type ClientProblem,
  type ClientStageHooks,
} from './client';

interface Props {
  api: CommandClient;
  value: ClientDraft;
  onChange: (next: ClientDraft) => void;
  onContinue: () => void;
  onOpened: (engagement: Engagement) => void;
  onPickerHandoff: (handoff: PickerHandoff) => void;
  onProblem: (text: string | null) => void;
}

export function ClientStage({ api, value, onChange, onContinue, onOpened, onPickerHandoff, onProblem }: Props) {
  const [problem, setProblem] = useState<ClientProblem | null>(null);
  const hooks: ClientStageHooks = { api, setProblem, onChange, onContinue, onOpened, onPickerHandoff, onProblem };
  const actions = useRef<ClientStageActions | null>(null);
  actions.current ??= new ClientStageActions(hooks);
  actions.current.use(hooks);
  useEffect(() => {
    const shown = actions.current;
    return () => shown?.leave();
  }, []);
  const act = actions.current;

  const nameProblem = problem?.field === 'clientName' ? problem.text : null;
  const yearEndProblem = problem?.field === 'yearEnd' ? problem.text : null;

  const choices = <K extends 'framework' | 'accountingSystem'>(
    key: K,
    legend: string,
    options: { label: string; value: ClientDraft[K] }[],
  ) => (
    <fieldset className="rr-choices">
      <legend>{legend}</legend>
      {options.map((option) => (
        <label key={option.value} className="rr-choice">
          <input
            type="radio"
            name={`rr-${key}`}
            value={option.value}
            checked={value[key] === option.value}
            onChange={() => act.change(value, { ...value, [key]: option.value })}
          />
          {option.label}
        </label>
      ))}
    </fieldset>
  );

  return (
    <section className="screen rr-stage" aria-labelledby="rr-client-heading">
      <p className="eyebrow">Stage two</p>
      <h1 id="rr-client-heading">Which client, and which year end?</h1>
      <div className="rr-field">
        <label htmlFor="rr-client-name">Client name</label>
        <input
          id="rr-client-name"
          value={value.clientName}
          autoComplete="off"
          aria-invalid={nameProblem !== null}
          aria-describedby={nameProblem !== null ? 'rr-client-name-problem' : undefined}
          onChange={(event) => act.change(value, { ...value, clientName: event.target.value })}
        />
        {nameProblem !== null && (
          <p className="rr-field-problem" id="rr-client-name-problem" role="alert">
            {nameProblem}
          </p>
        )}
      </div>
      <div className="rr-field">
        <DateField
          id="rr-year-end"
          label="Year end"
          value={value.yearEnd}
          validationProblem={yearEndProblem}
          onChange={(yearEnd) => act.change(value, { ...value, yearEnd })}
        />
      </div>
      <div className="rr-choice-row">
        {choices('framework', 'Reporting framework', frameworkChoices)}
        {choices('accountingSystem', 'Accounting system', accountingSystemChoices)}
      </div>
      {problem === null ? (
        <p className="message rr-notice">{clientTexts.notice}</p>
      ) : (
        problem.field === null && <ProblemLine text={problem.text} />
      )}
      <div className="rr-actions">
        <button type="button" className="primary" onClick={() => act.continueWith(value)}>
          Continue
        </button>
        <button type="button" className="quiet" disabled={!api.available} onClick={() => void act.openExisting(value)}>
          Open an existing engagement
        </button>
        <button type="button" className="quiet" disabled={!api.available} onClick={() => void act.takePickerSample()}>
          I sampled through the Ledvik Journal Picker
        </button>
      </div>
    </section>
  );
}
