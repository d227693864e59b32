// The list-box control of the year choices: a button showing the chosen
// option that opens a list, worked by keys as well as the pointer.

import { useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';

export interface ListBoxOption<V> {
  value: V;
  label: string;
}

export interface ListBoxProps<V> {
  options: readonly ListBoxOption<V>[];
  value: V | null;
  onChange: (value: V) => void;
  placeholder?: string;
  disabled?: boolean;
  label?: string;
  id?: string;
}

/** Type-ahead is forgotten this long after the last key. */
export const typeAheadMs = 600;

export function ListBox<V>({ options, value, onChange, placeholder = '— Select —', disabled = false, label, id }: ListBoxProps<V>) {
  const ownId = useId();
  const baseId = id ?? ownId;
  const [open, setOpen] = useState(false);
  const chosenIndex = options.findIndex((o) => o.value === value);
  const [highlight, setHighlight] = useState(Math.max(chosenIndex, 0));
  const typed = useRef({ text: '', timer: 0 as unknown as ReturnType<typeof setTimeout> });
  const root = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const outside = (event: PointerEvent) => {
      if (root.current && !root.current.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('pointerdown', outside);
    return () => document.removeEventListener('pointerdown', outside);
  }, [open]);
  useEffect(() => () => clearTimeout(typed.current.timer), []);

  const openList = () => {
    setHighlight(Math.max(chosenIndex, 0));
    setOpen(true);
  };
  const choose = (index: number) => {
    const option = options[index];
    if (option) onChange(option.value);
    setOpen(false);
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (disabled || options.length === 0) return;
    const last = options.length - 1;
    switch (event.key) {
      case 'ArrowDown':
      case 'ArrowUp':
        event.preventDefault();
        if (!open) return openList();
        setHighlight((h) => (event.key === 'ArrowDown' ? Math.min(h + 1, last) : Math.max(h - 1, 0)));
        return;
      case 'Home':
      case 'End':
        event.preventDefault();
        setHighlight(event.key === 'Home' ? 0 : last);
        return;
      case 'Enter':
      case ' ':
        event.preventDefault();
        if (open) choose(highlight);
        else openList();
        return;
      case 'Escape':
        if (open) event.preventDefault();
        setOpen(false);
        return;
      case 'Tab':
        setOpen(false);
        return;
      default:
        if (event.key.length !== 1 || event.ctrlKey || event.metaKey || event.altKey) return;
        clearTimeout(typed.current.timer);
        typed.current.text += event.key.toLowerCase();
        typed.current.timer = setTimeout(() => (typed.current.text = ''), typeAheadMs);
        {
          const found = options.findIndex((o) => o.label.toLowerCase().startsWith(typed.current.text));
          if (found < 0) return;
          if (open) setHighlight(found);
          else onChange(options[found]!.value);
        }
    }
  };

  const shown = chosenIndex >= 0 ? options[chosenIndex]!.label : placeholder;
  return (
    <div className="listbox" ref={root}>
      <button
        type="button"
        id={baseId}
        className="listbox-button"
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-label={label}
        disabled={disabled}
        onClick={() => (open ? setOpen(false) : openList())}
        onKeyDown={onKeyDown}
      >
        {shown}
      </button>
      {open && !disabled && (
        <ul className="listbox-options" role="listbox" id={`${baseId}-list`}>
          {options.map((o, i) => (
            <li
              key={String(o.value)}
              role="option"
              aria-selected={i === chosenIndex}
              className={i === highlight ? 'highlighted' : undefined}
              onPointerDown={(event) => event.preventDefault()}
              onClick={() => choose(i)}
            >
              {o.label}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
