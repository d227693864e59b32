// A drop-down over long lists of choices that draws its options only while
// it is in use: closed, it holds the empty choice and the chosen one (what a
// closed drop-down shows); pressed or focused, every option is drawn before
// the list opens, and they go again when focus leaves. A schedule of
// hundreds of rows, each offering a thousand lines, then holds a few
// elements a row instead of a thousand.

import { useState } from 'react';
import { flushSync } from 'react-dom';

export interface Choice {
  value: string;
  label: string;
}

export interface ChoiceGroup {
  label: string;
  choices: readonly Choice[];
}

export interface ChoiceSelectProps {
  label: string;
  value: string;
  /** The choice with the value '', always first. */
  empty: string;
  groups: readonly ChoiceGroup[];
  onChange: (value: string) => void;
  guideTarget?: string;
}

/** The option a closed drop-down shows for `value`: the first with that value, or none (the empty choice shows). */
export function chosenOption(groups: readonly ChoiceGroup[], value: string): Choice | null {
  if (value === '') return null;
  for (const group of groups) for (const choice of group.choices) if (choice.value === value) return choice;
  return null;
}

export function ChoiceSelect({ label, value, empty, groups, onChange, guideTarget }: ChoiceSelectProps) {
  const [open, setOpen] = useState(false);
  const drawAll = () => {
    if (!open) flushSync(() => setOpen(true));
  };
  const chosen = open ? null : chosenOption(groups, value);
  return (
    <select
      aria-label={label}
      data-guide-target={guideTarget}
      value={open || chosen ? value : ''}
      onPointerDown={drawAll}
      onMouseDown={drawAll}
      onFocus={drawAll}
      onKeyDown={drawAll}
      onBlur={() => setOpen(false)}
      onChange={(event) => onChange(event.target.value)}
    >
      <option value="">{empty}</option>
      {open
        ? groups.map((group) => (
            <optgroup key={group.label} label={group.label}>
              {group.choices.map((choice) => (
                <option key={choice.value} value={choice.value}>
                  {choice.label}
                </option>
              ))}
            </optgroup>
          ))
        : chosen && <option value={chosen.value}>{chosen.label}</option>}
    </select>
  );
}
