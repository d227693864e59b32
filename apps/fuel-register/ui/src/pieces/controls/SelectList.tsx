// The selection list every choice among options uses: a button showing the
// chosen option's label that opens a list below it, driven by the keyboard
// rules of selectList.ts; a press outside closes it.

import { useEffect, useId, useRef, useState } from 'react';
import { closedList, listKey, openList, PLACEHOLDER, startsGroup, type ListState, type SelectOption } from './selectList';

export interface SelectListProps<V extends string> {
  /** The list's name for assistive technology. */
  label: string;
  value: V | null;
  options: readonly SelectOption<V>[];
  onChange: (value: V) => void;
  placeholder?: string;
  disabled?: boolean;
  /** Marks the control for the guide's callouts. */
  guideTarget?: string;
  className?: string;
}

export function SelectList<V extends string>({
  label,
  value,
  options,
  onChange,
  placeholder = PLACEHOLDER,
  disabled,
  guideTarget,
  className,
}: SelectListProps<V>) {
  const id = useId();
  const [state, setState] = useState<ListState>(closedList);
  const boxRef = useRef<HTMLDivElement>(null);
  const chosen = options.findIndex((o) => o.value === value);

  useEffect(() => {
    if (!state.open) return;
    const outside = (event: PointerEvent) => {
      if (boxRef.current && !boxRef.current.contains(event.target as Node)) setState((s) => ({ ...s, open: false }));
    };
    document.addEventListener('pointerdown', outside);
    return () => document.removeEventListener('pointerdown', outside);
  }, [state.open]);

  // The highlighted option stays in view as the keys move it.
  useEffect(() => {
    if (state.open && state.highlight >= 0) document.getElementById(`${id}-option-${state.highlight}`)?.scrollIntoView?.({ block: 'nearest' });
  }, [id, state.open, state.highlight]);

  const pick = (index: number) => {
    const option = options[index];
    setState((s) => ({ ...s, open: false }));
    if (option && option.value !== value) onChange(option.value);
  };

  const shown = chosen >= 0 ? options[chosen]!.label : placeholder;
  const optionId = (index: number) => `${id}-option-${index}`;

  return (
    <div className={`select-list${className ? ` ${className}` : ''}`} ref={boxRef} data-guide-target={guideTarget}>
      <span id={`${id}-label`} className="visually-hidden">
        {label}
      </span>
      <button
        type="button"
        className="select-list-button"
        aria-haspopup="listbox"
        aria-expanded={state.open}
        aria-labelledby={`${id}-label`}
        aria-controls={state.open ? `${id}-list` : undefined}
        aria-activedescendant={state.open && state.highlight >= 0 ? optionId(state.highlight) : undefined}
        disabled={disabled}
        onClick={() => setState((s) => (s.open ? { ...s, open: false } : openList(s, chosen, options.length)))}
        onKeyDown={(event) => {
          const outcome = listKey(state, event.key, options, chosen, event.timeStamp);
          if (outcome.handled) event.preventDefault();
          setState(outcome.state);
          if (outcome.choose !== undefined) pick(outcome.choose);
        }}
      >
        <span className="select-list-value">{shown}</span>
        <span className="select-list-caret" aria-hidden="true">
          ▾
        </span>
      </button>
      {state.open && (
        <ul className="select-list-options" role="listbox" id={`${id}-list`} aria-labelledby={`${id}-label`}>
          {options.map((option, index) => (
            <li key={option.value} role="presentation">
              {option.dividerAbove && <hr className="select-list-divider" />}
              {startsGroup(options, index) && (
                <span className="select-list-group" role="presentation">
                  {option.groupLabel}
                </span>
              )}
              <div
                id={optionId(index)}
                role="option"
                aria-selected={index === chosen}
                data-highlighted={index === state.highlight || undefined}
                className="select-list-option"
                onMouseDown={(event) => event.preventDefault()}
                onMouseEnter={() => setState((s) => ({ ...s, highlight: index }))}
                onClick={() => pick(index)}
              >
                {option.icon && (
                  <span className="select-list-icon" aria-hidden="true">
                    {option.icon}
                  </span>
                )}
                {option.label}
              </div>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
