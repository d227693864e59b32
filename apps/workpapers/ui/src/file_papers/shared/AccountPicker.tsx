// The account picker: a search over the trial balance, the lines it shows
// with a tick each, their figures and the guide the account type and the
// cash sample give.

import { useMemo, useState } from 'react';

import { moneyText } from '@ledvik/ui-shared/display';
import { accountLabel } from './accounts';
import { pickerGuide, pickerRows, pickerStatus, type PickerLine } from './accountPicker';

interface Props<L extends PickerLine> {
  lines: readonly L[];
  isTicked: (line: L) => boolean;
  onTick: (line: L, ticked: boolean) => void;
  /** The codes the cash sample names. */
  preferredCodes?: readonly string[];
  /** How the paper shows an amount; the suite's money form unless the paper has its own. */
  money?: (text: string) => string;
}

export function AccountPicker<L extends PickerLine>({ lines, isTicked, onTick, preferredCodes = [], money = moneyText }: Props<L>) {
  const figure = (text: string | null): string => (text === null ? 'Not stated' : money(text));
  const [search, setSearch] = useState('');
  const shown = useMemo(() => pickerRows(lines, search, isTicked, preferredCodes), [lines, search, isTicked, preferredCodes]);
  const selected = lines.filter(isTicked).length;
  return (
    <section className="file-paper-picker">
      <label>
        Search accounts
        <input type="search" placeholder="Account number or name" value={search} onChange={(e) => setSearch(e.currentTarget.value)} />
      </label>
      <p role="status">{pickerStatus(selected, lines.length, preferredCodes, shown.cut)}</p>
      <table aria-label="Trial balance accounts">
        <thead>
          <tr>
            <th>Use</th>
            <th>Account</th>
            <th>Current</th>
            <th>Prior</th>
            <th>Guide</th>
          </tr>
        </thead>
        <tbody>
          {shown.rows.map((line, index) => {
            const label = accountLabel(line.code, line.name);
            return (
              <tr key={`${index}:${line.code}`}>
                <td>
                  <input type="checkbox" aria-label={`Select ${label}`} checked={isTicked(line)} onChange={(e) => onTick(line, e.currentTarget.checked)} />
                </td>
                <td>{label}</td>
                <td>{figure(line.current)}</td>
                <td>{figure(line.prior)}</td>
                <td>{pickerGuide(line, preferredCodes)}</td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </section>
  );
}
