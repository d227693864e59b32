// A list of watch-words: one chip per word, and a field to add one.

import { useState } from 'react';
import { addKeyword, removeKeyword } from '../selection/selection';

interface Props {
  label: string;
  hint: string;
  words: readonly string[];
  onChange: (words: string[]) => void;
}

export function KeywordEditor({ label, hint, words, onChange }: Props) {
  const [typed, setTyped] = useState('');
  const add = () => {
    if (typed.trim() === '') return;
    const next = addKeyword(words, typed);
    setTyped('');
    if (next.length !== words.length) onChange(next);
  };
  return (
    <fieldset className="keyword-editor">
      <legend>{label}</legend>
      <p className="hint">{hint}</p>
      <ul className="chips">
        {words.map((word) => (
          <li key={word}>
            <button type="button" className="chip" onClick={() => onChange(removeKeyword(words, word))}>
              {word} ×
            </button>
          </li>
        ))}
      </ul>
      <div className="keyword-add">
        <input
          type="text"
          aria-label={`Add ${label}`}
          value={typed}
          onChange={(event) => setTyped(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') {
              event.preventDefault();
              add();
            }
          }}
        />
        <button type="button" onClick={add}>
          Add
        </button>
      </div>
    </fieldset>
  );
}
