import { useState } from 'react';
import { HelpDialog } from './HelpDialog';
import { helpTopicById, type Blocker, type HelpTopic, type HelpTopicId } from '../../rules/help/topics';

function Bullets({ items }: { items: readonly string[] }) {
  return (
    <ul>
      {items.map((item, i) => (
        <li key={i}>{item}</li>
      ))}
    </ul>
  );
}

/** The help of one topic; with a blocker it explains that blocker. */
export function HelpContent({ topic, blocker }: { topic: HelpTopic; blocker?: Blocker }) {
  return (
    <>
      <section>
        <h3>{blocker ? 'Why this is blocked' : 'Why this matters'}</h3>
        <p>{topic.why}</p>
        {blocker && <blockquote className="help-summary">{blocker.summary}</blockquote>}
        {blocker && blocker.detail.length > 0 && <Bullets items={blocker.detail} />}
      </section>
      <div className="help-columns">
        <section>
          <h3>Already complete</h3>
          <Bullets items={topic.completed} />
        </section>
        <section>
          <h3>Still required</h3>
          <Bullets items={topic.remaining} />
        </section>
      </div>
      <section>
        <h3>What to do</h3>
        <ol>
          {topic.steps.map((step, i) => (
            <li key={i}>{step}</li>
          ))}
        </ol>
      </section>
      <section className="help-risk">
        <h3>{blocker ? 'Why the control matters' : 'Data and control safety'}</h3>
        <p>{topic.dataRisk}</p>
      </section>
    </>
  );
}

export interface BlockerCardProps<Target> {
  blocker: Blocker<Target>;
  onAction?: (target: Target) => void;
  compact?: boolean;
  id?: string;
  /** Ids of the controls the card guides to, named for assistive technology. */
  guideTargetIds?: readonly string[];
}

/** One blocker above the action it stops: its title, summary and detail, its direct action and "Why?". */
export function BlockerCard<Target>({ blocker, onAction, compact = false, id, guideTargetIds }: BlockerCardProps<Target>) {
  const [open, setOpen] = useState(false);
  const topic = helpTopicById(blocker.helpTopic);
  const isError = blocker.severity === 'error';
  const classes = ['blocker-card', isError ? 'is-error' : 'is-warning', compact ? 'is-compact' : ''].filter(Boolean).join(' ');
  return (
    <section
      id={id}
      className={classes}
      role={isError ? 'alert' : 'status'}
      aria-controls={guideTargetIds && guideTargetIds.length > 0 ? guideTargetIds.join(' ') : undefined}
    >
      <p className="blocker-card-title">{blocker.title}</p>
      <p className="blocker-card-summary">{blocker.summary}</p>
      {blocker.detail.map((line, i) => (
        <p key={i} className="blocker-card-detail">
          {`• ${line}`}
        </p>
      ))}
      <div className="blocker-card-actions">
        <button type="button" disabled={!onAction} onClick={() => onAction?.(blocker.primaryAction.target)}>
          {blocker.primaryAction.label}
        </button>
        <button type="button" onClick={() => setOpen(true)}>
          Why?
        </button>
      </div>
      <HelpDialog open={open} title={topic.title} onClose={() => setOpen(false)}>
        <HelpContent topic={topic} blocker={blocker} />
      </HelpDialog>
    </section>
  );
}

/** "Why?" on its own: the help of one topic without a blocker. */
export function WhyButton({ topicId, label = 'Why?' }: { topicId: HelpTopicId; label?: string }) {
  const [open, setOpen] = useState(false);
  const topic = helpTopicById(topicId);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        {label}
      </button>
      <HelpDialog open={open} title={topic.title} onClose={() => setOpen(false)}>
        <HelpContent topic={topic} />
      </HelpDialog>
    </>
  );
}
