// "How does this work?": the claim-period help, six slides in a modal that
// always opens at the first; Escape or a press outside closes it and the
// page behind does not scroll meanwhile.

import { useState } from 'react';
import { ModalLayer } from './ModalLayer';
import { claimPeriodSlides, slideButtons, slideHeading } from './claimPeriodSlides';

function ClaimPeriodSlides({ onClose }: { onClose: () => void }) {
  const [index, setIndex] = useState(0);
  const slide = claimPeriodSlides[index]!;
  const buttons = slideButtons(index);
  return (
    <ModalLayer onClose={onClose} labelledBy="period-help-title" className="period-help" focusDialog>
      <p className="help-dialog-kicker">{slideHeading(index)}</p>
      <h2 id="period-help-title" className="help-dialog-title">
        {slide.title}
      </h2>
      <p>{slide.text}</p>
      <div className="period-help-dots">
        {claimPeriodSlides.map((s, i) => (
          <button
            key={s.title}
            type="button"
            className={`period-help-dot${i === index ? ' is-current' : ''}`}
            aria-label={`Step ${i + 1}: ${s.title}`}
            aria-current={i === index ? 'step' : undefined}
            onClick={() => setIndex(i)}
          />
        ))}
      </div>
      <div className="period-help-buttons">
        <button type="button" onClick={() => (index === 0 ? onClose() : setIndex(index - 1))}>
          {buttons.back}
        </button>
        <button type="button" onClick={() => (index === claimPeriodSlides.length - 1 ? onClose() : setIndex(index + 1))}>
          {buttons.next}
        </button>
      </div>
    </ModalLayer>
  );
}

export function ClaimPeriodHelp() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        How does this work?
      </button>
      {open && <ClaimPeriodSlides onClose={() => setOpen(false)} />}
    </>
  );
}
