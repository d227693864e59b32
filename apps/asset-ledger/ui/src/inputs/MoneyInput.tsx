// A rand amount typed the way accountants type it: focus shows the stored
// text selected, leaving the field (or Enter) commits what was read.

import { useState, type InputHTMLAttributes } from 'react';
import { moneyCommitText, moneyDisplayText } from './moneyEntry';

interface Props extends Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange' | 'onBlur'> {
  value: string;
  onCommit: (text: string) => void;
  symbol?: string;
}

export function MoneyInput({ value, onCommit, symbol = 'R', onFocus, onKeyDown, ...rest }: Props) {
  const [typed, setTyped] = useState<string | null>(null);
  const commit = () => {
    if (typed === null) return;
    const text = moneyCommitText(typed);
    setTyped(null);
    if (text !== value) onCommit(text);
  };
  return (
    <input
      type="text"
      inputMode="decimal"
      autoComplete="off"
      spellCheck={false}
      {...rest}
      value={typed ?? moneyDisplayText(value, symbol)}
      onFocus={(event) => {
        setTyped(value);
        const input = event.currentTarget;
        // Selecting focuses in Chromium: select only while the field still
        // holds focus, or a quick move on would be pulled back here.
        requestAnimationFrame(() => {
          if (document.activeElement === input) input.select();
        });
        onFocus?.(event);
      }}
      onChange={(event) => setTyped(event.target.value)}
      onBlur={commit}
      onKeyDown={(event) => {
        if (event.key === 'Enter') event.currentTarget.blur();
        onKeyDown?.(event);
      }}
    />
  );
}
