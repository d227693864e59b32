// A stand-in for the paper's stage screens still being built: the paper's
// reference with a save button, so that the window's saves, guards and Start
// over can be used.

import { useState } from 'react';
import { messageOf } from '@ledvik/ui-shared/failure';
import type { Paper } from '../records';
import { stageIds, stageLabels, type ClientDraft, type StageId } from './texts';

const stageWords = ['one', 'two', 'three', 'four', 'five', 'six', 'seven'];
const eyebrow = (stage: StageId) => `Stage ${stageWords[stageIds.indexOf(stage)]}`;

interface PaperProps {
  stage: StageId;
  savePaper: (clientName: string, yearEnd: string, paper: Paper) => Promise<Paper>;
  client: ClientDraft;
  /** The shown paper; none on the materiality stage. */
  paper: Paper | null;
  onPaper: (paper: Paper) => void;
  onSaved: (result: Paper) => void;
  onContinue: () => void;
  onExport: () => void;
  exportDisabled: boolean;
  exporting: boolean;
  exportNotice: string | null;
}

export function PaperStandIn(props: PaperProps) {
  const { stage, savePaper, client, paper, onPaper, onSaved, onContinue } = props;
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
      {stage === 'conclusion' && (
        <>
          <button type="button" className="primary" disabled={props.exportDisabled || props.exporting} onClick={props.onExport}>
            Export Excel
          </button>
          {props.exportNotice && <p role="status">{props.exportNotice}</p>}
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
