// A guide slide's written side, the same in every program's walkthrough:
// the slide's place in its list, the title, the point, the numbered steps,
// why it matters, the control warning, the expected result, the optional
// detail and the numbered callouts, pressing one of which selects it. It
// stays complete without the screenshot.

import type { GuideCallout } from './registry';

export type SlideTextCallout = Pick<GuideCallout, 'id' | 'number' | 'label' | 'explanation'>;

export interface SlideText {
  title: string;
  sentence: string;
  steps: readonly string[];
  whyItMatters: string;
  warning?: string;
  expectedResult: string;
  moreDetail?: string;
  callouts: readonly SlideTextCallout[];
}

export interface GuideSlideTextProps {
  /** The class names' prefix, for example "lease-guide". */
  classPrefix: string;
  /** The class of the "Slide i of n" line. */
  positionClass: string;
  slide: SlideText;
  /** The slide's place (from 0) and the length of its list. */
  index: number;
  count: number;
  /** Whether the position line also names the slide for assistive technology. */
  announceTitle?: boolean;
  selected: string | null;
  onSelect: (calloutId: string) => void;
}

export function GuideSlideText({ classPrefix: prefix, positionClass, slide, index, count, announceTitle = false, selected, onSelect }: GuideSlideTextProps) {
  return (
    <article className={`${prefix}__panel`} aria-labelledby={`${prefix}-slide-title`}>
      <p className={positionClass} aria-live={announceTitle ? 'polite' : undefined}>
        Slide {index + 1} of {count}
        {announceTitle ? <span className={`${prefix}__sr`}>: {slide.title}</span> : null}
      </p>
      <h2 id={`${prefix}-slide-title`}>{slide.title}</h2>
      <p className={`${prefix}__sentence`}>{slide.sentence}</p>
      <ol className={`${prefix}__steps`}>
        {slide.steps.map((step) => (
          <li key={step}>{step}</li>
        ))}
      </ol>
      <h3>Why this matters</h3>
      <p>{slide.whyItMatters}</p>
      {slide.warning ? (
        <div className={`${prefix}__warning`} role="note">
          <h3>Control warning</h3>
          <p>{slide.warning}</p>
        </div>
      ) : null}
      <h3>Expected result</h3>
      <p>{slide.expectedResult}</p>
      {slide.moreDetail ? (
        <details>
          <summary>More detail</summary>
          <p>{slide.moreDetail}</p>
        </details>
      ) : null}
      <h3>Numbered callouts</h3>
      <ol className={`${prefix}__callouts`}>
        {slide.callouts.map((callout) => (
          <li key={callout.id}>
            <button type="button" aria-pressed={callout.id === selected} onClick={() => onSelect(callout.id)}>
              <span className={`${prefix}__callout-number`}>{callout.number}</span>
              <strong>{callout.label}</strong>
              {callout.id === selected ? <em> Selected</em> : null}
              <span className={`${prefix}__callout-text`}>{callout.explanation}</span>
            </button>
          </li>
        ))}
      </ol>
    </article>
  );
}

export interface GuideFooterProps {
  classPrefix: string;
  title: string;
  index: number;
  count: number;
  onMove: (index: number) => void;
  onTroubleshooting: () => void;
  /** The "Use this" cue: its text, and whether it shows only while a next slide exists. */
  cue: { text: string; assistive?: string; whileNext: boolean };
  troubleshootingClass?: string;
}

/** The walkthrough's footer: Previous, the progress bar with its percentage and title, the cue, Next and Troubleshooting. */
export function GuideFooter({ classPrefix: prefix, title, index, count, onMove, onTroubleshooting, cue, troubleshootingClass }: GuideFooterProps) {
  const share = ((index + 1) / count) * 100;
  const percent = Math.round(share);
  return (
    <footer className={`${prefix}__footer`}>
      <button type="button" disabled={index === 0} onClick={() => onMove(index - 1)}>
        Previous
      </button>
      <div className={`${prefix}__progress`}>
        <div role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent} aria-label="Guide progress">
          <div className={`${prefix}__progress-fill`} style={{ width: `${share}%` }} />
        </div>
        <span>
          {percent}% · {title}
        </span>
      </div>
      {!cue.whileNext || index < count - 1 ? (
        <span className={index === 0 ? `${prefix}__cue ${prefix}__cue--first` : `${prefix}__cue`}>
          {cue.assistive ? (
            <>
              <span aria-hidden="true">{cue.text}</span>
              <span className={`${prefix}__sr`}>{cue.assistive}</span>
            </>
          ) : (
            cue.text
          )}
        </span>
      ) : null}
      <button type="button" disabled={index === count - 1} onClick={() => onMove(index + 1)}>
        Next
      </button>
      <button type="button" className={troubleshootingClass} onClick={onTroubleshooting}>
        Troubleshooting
      </button>
    </footer>
  );
}

export interface ChapterEntry {
  id: string;
  title: string;
  order: number;
}

export interface GuideChapterRailProps {
  classPrefix: string;
  chapters: readonly ChapterEntry[];
  currentId: string | undefined;
  onChapter: (chapterId: string) => void;
  /** The entry of a chapter in the narrow window's selector. */
  optionText: (chapter: ChapterEntry) => string;
}

/** The chapters of the current list: a rail on wide windows (the current one marked) and a "Jump to chapter" selector on narrow ones. */
export function GuideChapterRail({ classPrefix: prefix, chapters, currentId, onChapter, optionText }: GuideChapterRailProps) {
  return (
    <>
      <nav className={`${prefix}__chapter-list`} aria-label="Chapters">
        <ol>
          {chapters.map((entry) => (
            <li key={entry.id}>
              <button type="button" aria-current={entry.id === currentId ? 'step' : undefined} onClick={() => onChapter(entry.id)}>
                <span>{String(entry.order).padStart(2, '0')}</span> {entry.title}
              </button>
            </li>
          ))}
        </ol>
      </nav>
      <label className={`${prefix}__chapter-select`}>
        Jump to chapter
        <select value={currentId} onChange={(event) => onChapter(event.target.value)}>
          {chapters.map((entry) => (
            <option key={entry.id} value={entry.id}>
              {optionText(entry)}
            </option>
          ))}
        </select>
      </label>
    </>
  );
}
