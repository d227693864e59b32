// Shows a procedure change list (see procedureChanges.ts).

import type { ChangeListView } from './procedureChanges';

export function ProcedureChangeList({ view }: { view: ChangeListView }) {
  return (
    <div className="wp-changes">
      {view.hint !== null && <p className="wp-hint">{view.hint}</p>}
      {view.groups.map((g) => (
        <section key={g.heading} aria-label={g.heading}>
          <h5>{g.heading}</h5>
          {g.note !== null && <p className="wp-hint">{g.note}</p>}
          <ul>
            {g.lines.map((l) => (
              <li key={l.id}>
                <strong>{l.number}</strong> {l.wording}
                <span className="wp-muted"> Applies to: {l.appliesTo}</span>
                {l.marker !== null && <span className="wp-muted"> {l.marker}</span>}
                {l.onPaper !== null && <span className="wp-muted"> {l.onPaper}</span>}
              </li>
            ))}
          </ul>
        </section>
      ))}
      <p>{view.unchanged}</p>
    </div>
  );
}
