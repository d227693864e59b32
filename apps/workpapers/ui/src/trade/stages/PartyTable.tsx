// The party table the selection and testing stages share, the display
// groups of the sample and the party's "why" reasons.

import { uncertainAgeNote } from '../rules/ageing';
import { newPartyWork, type TradePaper } from '../rules/document';
import { drawnIds, namedIds, partyRoute, tradeParties, type Party, type TestingRoute } from '../rules/sampleSelection';
import { formatAmount, settledAmount, settledShare, stillOpen } from '../rules/tieOut';
import { centsText } from '../../paper/amounts';
import { exactCents } from '../../paper/trialBalanceLines';

export const inTestRoutes: readonly TestingRoute[] = ['Directed review', 'MUS selected', 'Judgement selected'];

export interface RoutedParty {
  party: Party;
  route: TestingRoute;
}

export function routedParties(paper: TradePaper): RoutedParty[] {
  const drawn = new Set(drawnIds(paper));
  const named = new Set(namedIds(paper));
  return tradeParties(paper).map((party) => ({ party, route: partyRoute(party, drawn, named) }));
}

export const isRelated = (p: Party): boolean => p.flags.includes('Related party') || (p.flags as string[]).includes('Related-party review');

/** The display groups of the sample, first match wins. */
export function displayGroups(paper: TradePaper): { name: string; members: RoutedParty[] }[] {
  const groups: { name: string; test: (r: RoutedParty) => boolean }[] = [
    { name: 'Material', test: (r) => r.party.flags.includes('Material') },
    { name: 'Negative', test: (r) => r.party.flags.includes('Opposite sign') },
    { name: 'Long outstanding', test: (r) => r.party.flags.includes('Long outstanding') },
    { name: 'Related', test: (r) => isRelated(r.party) },
    { name: 'Random sample', test: (r) => r.route === 'MUS selected' },
    { name: 'Your choice', test: (r) => r.route === 'Judgement selected' },
  ];
  const left = routedParties(paper).filter((r) => inTestRoutes.includes(r.route));
  const out: { name: string; members: RoutedParty[] }[] = [];
  const taken = new Set<string>();
  for (const g of groups) {
    const members = left.filter((r) => !taken.has(r.party.id) && g.test(r));
    for (const m of members) taken.add(m.party.id);
    if (members.length > 0) out.push({ name: g.name, members });
  }
  return out;
}

export function whyText(paper: TradePaper, r: RoutedParty): string {
  const reasons: string[] = [];
  const f = r.party.flags;
  if (f.includes('Material')) reasons.push('At or above the material amount');
  if (f.includes('Opposite sign')) reasons.push('Opposite sign');
  if (f.includes('Long outstanding')) reasons.push('Open a long time');
  if (isRelated(r.party)) reasons.push('Related party');
  if (f.includes('Identity / amount review')) reasons.push('The name or the amount needs a check');
  if (f.includes('Age uncertainty')) {
    const note = uncertainAgeNote(r.party.rows, paper.longDays);
    if (note !== null) reasons.push(note.line);
  }
  if (f.includes('Zero balance')) reasons.push('Zero balance');
  if (r.route === 'MUS selected') reasons.push('Drawn in the random sample');
  if (r.route === 'Judgement selected') reasons.push('Chosen by name');
  if (r.route === 'MUS not selected') reasons.push('Not drawn');
  return reasons.join('. ');
}

const whereText = (route: TestingRoute): string =>
  inTestRoutes.includes(route) ? 'Testing' : route === 'Review required' ? 'Not in the test until this is settled' : 'Not in the test';

const signOf = (paper: TradePaper): string => (paper.scope.ageingSign === '-1' ? '-1' : '1');
const abs = (v: bigint): bigint => (v < 0n ? -v : v);
const shown = (cents: bigint | null): string => (cents === null ? '—' : formatAmount(centsText(cents), 'display'));
const statusText = (status: string): string => status.replace(/_/g, ' ');

interface TableProps {
  paper: TradePaper;
  rows: RoutedParty[];
  settlement: boolean;
  button: 'Review' | 'Test';
  onOpen(id: string): void;
  /** The sample total "% of sample" is measured against, when shown. */
  sampleTotal?: bigint;
  label: string;
}

export function PartyTable({ paper, rows, settlement, button, onOpen, sampleTotal, label }: TableProps) {
  const sign = signOf(paper);
  const debtors = paper.kind === 'debtors';
  const work = (id: string) => paper.work[id] ?? newPartyWork();
  const totals = rows.reduce(
    (t, r) => {
      const total = exactCents(r.party.total);
      const settled = settledAmount(work(r.party.id));
      const open = stillOpen(r.party, work(r.party.id), sign);
      return { balance: t.balance + (total === null ? 0n : abs(total)), settled: t.settled + (settled ?? 0n), open: t.open + (open ?? 0n) };
    },
    { balance: 0n, settled: 0n, open: 0n },
  );
  return (
    <table className="wp-table" aria-label={label}>
      <thead>
        <tr>
          <th>Party</th>
          <th>Balance</th>
          {sampleTotal !== undefined && <th>% of sample</th>}
          <th>Why</th>
          <th>Where</th>
          {settlement && (
            <>
              <th>{debtors ? 'Received' : 'Paid'}</th>
              <th>{debtors ? '% received' : '% paid'}</th>
              <th>Still open</th>
            </>
          )}
          <th>Testing</th>
          <th />
        </tr>
      </thead>
      <tbody>
        {rows.map((r) => {
          const w = work(r.party.id);
          const total = exactCents(r.party.total);
          const share = sampleTotal !== undefined && sampleTotal > 0n && total !== null ? `${((abs(total) * 10000n) / sampleTotal / 100n).toString()}%` : '—';
          const settledShown = settledShare(r.party, w, sign);
          return (
            <tr key={r.party.id} data-route={r.route}>
              <td>{`${r.party.code} · ${r.party.name}`}</td>
              <td>{r.party.total === '' ? '—' : formatAmount(r.party.total, 'display')}</td>
              {sampleTotal !== undefined && <td>{share}</td>}
              <td>{whyText(paper, r)}</td>
              <td>{whereText(r.route)}</td>
              {settlement && (
                <>
                  <td>{shown(settledAmount(w))}</td>
                  <td>{settledShown === null ? '—' : `${settledShown}%`}</td>
                  <td>{shown(stillOpen(r.party, w, sign))}</td>
                </>
              )}
              <td>{statusText(w.response.status)}</td>
              <td>
                <button type="button" aria-label={`${button} ${r.party.code}`} onClick={() => onOpen(r.party.id)}>
                  {button}
                </button>
              </td>
            </tr>
          );
        })}
      </tbody>
      {settlement && rows.length > 0 && (
        <tfoot>
          <tr>
            <th>Sample total</th>
            <td>{shown(totals.balance)}</td>
            {sampleTotal !== undefined && <td>100%</td>}
            <td />
            <td />
            <td>{shown(totals.settled)}</td>
            <td>{totals.balance > 0n ? `${(totals.settled * 100n) / totals.balance}%` : '—'}</td>
            <td>{shown(totals.open)}</td>
            <td />
            <td />
          </tr>
        </tfoot>
      )}
    </table>
  );
}
