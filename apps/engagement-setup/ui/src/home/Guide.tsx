// The three-page guide "How this works".

import { useState } from 'react';
import { useEscapeCloses } from '@ledvik/ui-shared/modal/escape';

const slides = [
  {
    title: 'One folder for the whole file',
    text: 'Add a new client here. All twelve tools look at the same Ledvik folder. A journal sample and an audit sample land where Records Review and the statement-item working papers will find them.',
  },
  {
    title: 'This client is a shortcut',
    text: 'The next Open starts this client. A tool that is already open stays on the client it was started with — close that window first if you want it on this one.',
  },
  {
    title: 'Then open a tool',
    text: "Ledger Tidy writes the cleaned ledger into this client's folder. Sample Planner opens that paper and reads cleaned-gl.interchange.json from the same place.",
  },
];

export function Guide({ onClose, start = 0 }: { onClose: () => void; start?: number }) {
  const [slide, setSlide] = useState(Math.min(Math.max(start, 0), slides.length - 1));
  const shown = slides[slide]!;
  useEscapeCloses(true, onClose);
  return (
    <div className="dialog-backdrop" onClick={(e) => e.target === e.currentTarget && onClose()}>
      <div className="dialog guide" role="dialog" aria-modal="true" aria-labelledby="guide-title">
        <p className="eyebrow">
          {slide + 1} of {slides.length}
        </p>
        <h2 id="guide-title">{shown.title}</h2>
        <p>{shown.text}</p>
        <div className="form-buttons">
          {slide > 0 && (
            <button type="button" onClick={() => setSlide(slide - 1)}>
              Back
            </button>
          )}
          {slide < slides.length - 1 ? (
            <button type="button" onClick={() => setSlide(slide + 1)}>
              Next
            </button>
          ) : (
            <button type="button" onClick={onClose}>
              Start work
            </button>
          )}
        </div>
      </div>
    </div>
  );
}
