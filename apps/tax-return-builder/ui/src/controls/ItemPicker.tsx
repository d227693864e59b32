// A searchable choice among the catalogue's items, grouped under headings.

import { useEffect, useId, useLayoutEffect, useRef, useState } from 'react';
import { filterPickerOptions, movedActive, noMatchText, placePicker, type PickerOption, type PickerPlacement } from './pickerRules';

export interface ItemPickerProps {
  value: string;
  options: readonly PickerOption[];
  placeholder?: string;
  label?: string;
  onChange: (value: string) => void;
}

export function ItemPicker({ value, options, placeholder = '— select item —', label = 'item', onChange }: ItemPickerProps) {
  const listId = useId();
  const button = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const [open, setOpen] = useState(false);
  const [text, setText] = useState('');
  const [active, setActive] = useState(0);
  const [placement, setPlacement] = useState<PickerPlacement | null>(null);
  const chosen = options.find((o) => o.value === value);
  const shown = filterPickerOptions(options, text);

  const close = (refocus: boolean) => {
    setOpen(false);
    setText('');
    if (refocus) button.current?.focus();
  };
  const choose = (option: PickerOption | undefined) => {
    if (!option) return;
    onChange(option.value);
    close(true);
  };

  useLayoutEffect(() => {
    if (!open) return undefined;
    const place = () => {
      const anchor = button.current?.getBoundingClientRect();
      if (!anchor) return;
      setPlacement(placePicker(anchor, { width: window.innerWidth, height: window.innerHeight }, panel.current?.scrollHeight ?? 320));
    };
    place();
    window.addEventListener('scroll', place, true);
    window.addEventListener('resize', place);
    return () => {
      window.removeEventListener('scroll', place, true);
      window.removeEventListener('resize', place);
    };
  }, [open]);

  useEffect(() => {
    if (!open) return undefined;
    const outside = (event: MouseEvent) => {
      const target = event.target as Node;
      if (!panel.current?.contains(target) && !button.current?.contains(target)) close(false);
    };
    document.addEventListener('mousedown', outside);
    return () => document.removeEventListener('mousedown', outside);
  }, [open]);

  let lastGroup: string | undefined;
  return (
    <div className="tax-item-picker">
      <button
        ref={button}
        type="button"
        role="combobox"
        aria-expanded={open}
        aria-controls={open ? listId : undefined}
        aria-label={label}
        className={chosen ? 'tax-item-picker__button' : 'tax-item-picker__button tax-item-picker__button--empty'}
        onClick={() => (open ? close(false) : setOpen(true))}
      >
        {chosen ? chosen.label : placeholder}
      </button>
      {open && (
        <div
          ref={panel}
          className="tax-item-picker__panel"
          style={placement ? { position: 'fixed', top: placement.top, left: placement.left, width: placement.width, maxHeight: placement.maxHeight } : { position: 'fixed' }}
          onKeyDown={(event) => {
            if (event.key === 'Escape') {
              event.preventDefault();
              event.stopPropagation();
              close(true);
            } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
              event.preventDefault();
              setActive((current) => movedActive(current, shown.length, event.key as 'ArrowDown' | 'ArrowUp'));
            } else if (event.key === 'Enter') {
              event.preventDefault();
              choose(shown[active]);
            }
          }}
        >
          <div className="tax-item-picker__search">
            <input
              autoFocus
              type="text"
              placeholder="Type to filter…"
              aria-label={`Filter ${label.toLowerCase()} options`}
              value={text}
              onChange={(event) => {
                setText(event.target.value);
                setActive(0);
              }}
            />
            <button type="button" className="tax-item-picker__close" onClick={() => close(true)}>
              Close item list
            </button>
          </div>
          <ul id={listId} role="listbox" className="tax-item-picker__list">
            {shown.length === 0 && <li className="tax-item-picker__none">{noMatchText(text)}</li>}
            {shown.map((option, index) => {
              const heading = option.group && option.group !== lastGroup ? option.group : undefined;
              lastGroup = option.group;
              return (
                <li key={option.value} role="presentation">
                  {heading && <div className="tax-item-picker__group">{heading}</div>}
                  <div
                    role="option"
                    aria-selected={option.value === value}
                    className={index === active ? 'tax-item-picker__option tax-item-picker__option--active' : 'tax-item-picker__option'}
                    onMouseEnter={() => setActive(index)}
                    onMouseDown={(event) => event.preventDefault()}
                    onClick={() => choose(option)}
                  >
                    {option.label}
                  </div>
                </li>
              );
            })}
          </ul>
        </div>
      )}
    </div>
  );
}
