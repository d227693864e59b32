// The asset field of a capture row: a combo box over the active machines
// whose code or name holds the typed text, at most eight, by code.

import { useState } from 'react';

export interface AssetChoice {
  code: string;
  name: string;
}

export const ASSET_MATCHES = 8;

/** The active assets whose code or name contains the text, ignoring case, by code, at most eight. */
export function assetMatches(assets: readonly { code?: unknown; name?: unknown; active?: unknown }[], text: string): AssetChoice[] {
  const wanted = text.trim().toLowerCase();
  return assets
    .filter((a) => a.active !== false && String(a.code ?? '').trim() !== '')
    .map((a) => ({ code: String(a.code).trim(), name: String(a.name ?? '').trim() }))
    .filter((a) => wanted === '' || a.code.toLowerCase().includes(wanted) || a.name.toLowerCase().includes(wanted))
    .sort((a, b) => (a.code < b.code ? -1 : a.code > b.code ? 1 : 0))
    .slice(0, ASSET_MATCHES);
}

export interface AssetComboProps {
  id: string;
  label: string;
  value: string;
  disabled: boolean;
  assets: readonly { code?: unknown; name?: unknown; active?: unknown }[];
  onChange: (code: string) => void;
}

export function AssetCombo({ id, label, value, disabled, assets, onChange }: AssetComboProps) {
  const [open, setOpen] = useState(false);
  const [highlight, setHighlight] = useState(-1);
  const matches = assetMatches(assets, value);
  const listId = `${id}-list`;
  const take = (code: string) => {
    onChange(code);
    setOpen(false);
    setHighlight(-1);
  };
  return (
    <span className="asset-combo">
      <input
        aria-label={label}
        data-field="asset"
        role="combobox"
        aria-expanded={open}
        aria-controls={listId}
        aria-autocomplete="list"
        aria-activedescendant={open && highlight >= 0 ? `${listId}-${highlight}` : undefined}
        value={value}
        disabled={disabled}
        onChange={(e) => {
          onChange(e.target.value);
          setOpen(true);
          setHighlight(-1);
        }}
        onBlur={() => setOpen(false)}
        onKeyDown={(e) => {
          if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
            e.preventDefault();
            if (!open) {
              setOpen(true);
              setHighlight(matches.length > 0 ? (e.key === 'ArrowDown' ? 0 : matches.length - 1) : -1);
              return;
            }
            if (matches.length === 0) return;
            const step = e.key === 'ArrowDown' ? 1 : -1;
            setHighlight((h) => (h + step + matches.length) % matches.length);
          } else if (e.key === 'Enter' && open && highlight >= 0 && matches[highlight]) {
            e.preventDefault();
            take(matches[highlight]!.code);
          } else if (e.key === 'Escape' && open) {
            e.preventDefault();
            setOpen(false);
          }
        }}
      />
      {open && matches.length > 0 && (
        <ul id={listId} role="listbox" className="asset-combo-list">
          {matches.map((m, i) => (
            <li
              key={m.code}
              id={`${listId}-${i}`}
              role="option"
              aria-selected={i === highlight}
              onMouseDown={(e) => {
                e.preventDefault();
                take(m.code);
              }}
            >
              {`${m.code} · ${m.name}`}
            </li>
          ))}
        </ul>
      )}
    </span>
  );
}
