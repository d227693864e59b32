// Stand-ins for the stage screens while those are being built: the client's
// name and year end, and for the paper's stages its reference with a save
// button, so that the window's saves, guards and Start over can be used.

import { useState } from 'react';
import { DateField } from '@ledvik/ui-shared/dates/field';
import { messageOf } from '@ledvik/ui-shared/failure';
import type { Paper } from '../records';
import { stageIds, stageLabels, type ClientDraft, type StageId } from './texts';

const pad = (n: number) => String(n).padStart(2, '0');

/** A blank paper dated by the clock (the listing taken as obtained). */
export function newPaper(at: Date): Paper {
  return {
    reference: '',
    title: 'Records review',
    auditRisk: '',
    assertions: '',
    performedOn: `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}`,
    system: {
      listingStatus: 'obtained',
      posters: [],
      discussedWith: '',
      discussedCapacity: '',
      routineTypes: [],
      documentedPolicy: false,
      narrativeOverride: '',
    },
    procedures: [],
    journals: null,
    revision: 0,
  };
}

const stageWords = ['one', 'two', 'three', 'four', 'five', 'six', 'seven'];
const eyebrow = (stage: StageId) => `Stage ${stageWords[stageIds.indexOf(stage)]}`;

export function ClientStandIn({
  value,
  onChange,
  onContinue,
}: {
  value: ClientDraft;
  onChange: (next: ClientDraft) => void;
  onContinue: () => void;
}) {
  return (
    <section className="screen" aria-labelledby="rr-client-heading">
      <p className="eyebrow">{eyebrow('client')}</p>
      <h1 id="rr-client-heading">Client</h1>
      <div className="rr-field">
        <label htmlFor="rr-client-name">Client name</label>
        <input id="rr-client-name" value={value.clientName} onChange={(e) => onChange({ ...value, clientName: e.target.value })} />
      </div>
      <DateField id="rr-year-end" label="Year end" value={value.yearEnd} onChange={(yearEnd) => onChange({ ...value, yearEnd })} />
      <button type="button" className="primary" onClick={onContinue}>
        Continue
      </button>
    </section>
  );
}

interface PaperProps {
  stage: StageId;
  savePaper: (clientName: string, yearEnd: string, paper: Paper) => Promise<Paper>;
  client: ClientDraft;
  /** The shown paper; none on the materiality stage. */
  paper: Paper | null;
  onPaper: (paper: Paper) => void;
  onSaved: (result: Paper) => void;
  onContinue: () => void;
}

export function PaperStandIn({ stage, savePaper, client, paper, onPaper, onSaved, onContinue }: PaperProps) {
  const [line, setLine] = useState<string | null>(null);
  const save = async () => {
    if (!paper) return;
    setLine(null);
    try {
      onSaved(await savePaper(client.clientName.trim(), client.yearEnd, paper));
      setLine('Saved.');
    } catch (failure) {
      setLine(messageOf(failure, 'This paper could not be saved.'));
    }
  };
  return (
    <section className="screen" aria-labelledby="rr-stage-heading">
      <p className="eyebrow">{eyebrow(stage)}</p>
      <h1 id="rr-stage-heading">{stageLabels[stage]}</h1>
      {paper && (
        <>
          <div className="rr-field">
            <label htmlFor="rr-paper-reference">Working paper reference</label>
            <input
              id="rr-paper-reference"
              value={paper.reference}
              onChange={(e) => onPaper({ ...paper, reference: e.target.value })}
            />
          </div>
          <button type="button" className="primary" onClick={() => void save()}>
            Save this paper
          </button>
          {line && <p className="rr-save-line">{line}</p>}
        </>
      )}
      {stage !== 'conclusion' && (
        <button type="button" className="quiet" onClick={onContinue}>
          Continue
        </button>
      )}
    </section>
  );
}
