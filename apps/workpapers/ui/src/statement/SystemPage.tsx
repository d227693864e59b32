// The system page: the kind's four questions, the system procedures'
// responses, and the description for the file built from them.

import { useEffect, useState } from 'react';
import { copyOutcome } from '@ledvik/ui-shared/crash/diagnostics';
import type { PageProps } from '../paper/pages/pageProps';
import type { SystemAnswers } from '../paper/records';
import { systemDescription, systemEmptyHint, systemLede, systemProcedures } from './stages';

interface Props extends PageProps {
  /** Copies a text to the clipboard, with the kit's fallback; resolves whether it was copied. */
  copy?: (text: string) => Promise<boolean>;
}

const pageCopy = async (text: string): Promise<boolean> =>
  (await copyOutcome(text, { clipboard: globalThis.navigator?.clipboard, document: globalThis.document })) === 'copied';

export function SystemPage({ paper, kind, onChange, copy = pageCopy }: Props) {
  const description = systemDescription(paper, kind);
  const [copied, setCopied] = useState<string | null>(null);
  useEffect(() => {
    setCopied(null);
  }, [description]);

  const answer = (key: keyof SystemAnswers, label: string) => (
    <label key={key}>
      {label}
      <textarea value={paper.system[key]} onChange={(e) => onChange({ ...paper, system: { ...paper.system, [key]: e.target.value } })} />
    </label>
  );

  return (
    <section className="wp-page" aria-label="System">
      <p className="wp-eyebrow">System description</p>
      <h2>{kind.systemHeading}</h2>
      <p className="wp-lede">{systemLede}</p>
      {answer('whoResponsible', kind.system.who)}
      {answer('whatTheySell', kind.system.streams)}
      {answer('recognition', kind.system.recognition)}
      {answer('controls', kind.system.controls)}
      {systemProcedures(paper).map((p) => (
        <label key={p.id}>
          {p.wording}
          <textarea
            value={p.response}
            onChange={(e) =>
              onChange({ ...paper, procedures: paper.procedures.map((q) => (q.id === p.id ? { ...q, response: e.target.value } : q)) })
            }
          />
        </label>
      ))}
      <h3>Description for the file</h3>
      {description === '' ? <p className="wp-hint">{systemEmptyHint}</p> : <pre className="wp-description">{description}</pre>}
      <button
        type="button"
        disabled={description === ''}
        onClick={() => void copy(description).then((ok) => ok && setCopied(description))}
      >
        Copy this description
      </button>
      {copied !== null && copied === description && <span role="status">Copied.</span>}
    </section>
  );
}
