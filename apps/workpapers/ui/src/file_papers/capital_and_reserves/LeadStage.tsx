// The lead stage: where the trial balance came from, allocating its equity
// accounts to the four components, the selected accounts, the thresholds,
// the share figures, the equity lead and the movements over both thresholds.

import { useEffect, useMemo, useState } from 'react';

import { accountLabel } from '../shared/accounts';
import { AccountPicker } from '../shared/AccountPicker';
import { failureText, type FilePaperAccount, type FilePaperOpening, type SharedFilePaperApi } from '../shared/filePaperApi';
import { ThresholdControl } from '../shared/ThresholdControl';
import { TrialBalanceSourcePanel, type TrialBalanceProvenance } from '../shared/TrialBalanceSourcePanel';
import { provenanceWording, trialBalanceLine } from '../shared/trialBalanceReplace';
import { allocationHint, earlierFeed, isSelected, placeAccounts, reversedSum } from './allocation';
import type { Edit } from './CapitalAndReservesScreen';
import { needsAllocation, type CapitalPaper, type Feed, type LeadLineId } from './document';
import { Choice, ParText, SharesText, showAmount, showFigure } from './fields';
import type { CapitalReview } from './review';

export const noTrialBalanceHere =
  'No trial balance is on this client yet. Map one on this paper. You do not leave this paper to see the trial balance.';
export const trialBalanceNotRead = 'The trial balance was not read.';

export const feedNames: readonly (readonly [Feed, string])[] = [
  ['shareCapital', 'Share capital'],
  ['sharePremium', 'Share premium'],
  ['otherReserves', 'Other reserves'],
  ['retained', 'Retained income'],
];
const feedName = (feed: Feed) => feedNames.find(([f]) => f === feed)![1];

interface Props {
  paper: CapitalPaper;
  review: CapitalReview;
  opening: FilePaperOpening<CapitalPaper>;
  api: SharedFilePaperApi;
  demo: boolean;
  note: string | null;
  sharedAvailable: boolean;
  hasAmounts: boolean;
  edit: Edit;
  place: (paper: CapitalPaper, message: string) => void;
  onBusy: (label: string | null) => void;
}

type Allocating = { step: 'pick' | 'allocate'; ticked: string[] | null; feeds: Record<string, Feed>; problem: string };

const freshAllocation = (): Allocating => ({ step: 'pick', ticked: null, feeds: {}, problem: '' });

export function LeadStage({ paper, review, opening, api, demo, note, sharedAvailable, hasAmounts, edit, place, onBusy }: Props) {
  const [lines, setLines] = useState<FilePaperAccount[] | null>(null);
  const [reading, setReading] = useState(false);
  const [message, setMessage] = useState('');
  const [provenance, setProvenance] = useState<TrialBalanceProvenance>(sharedAvailable ? 'engagementTrialBalance' : 'missing');
  const [warnings, setWarnings] = useState<string[]>([]);
  const [forced, setForced] = useState(false);
  const [allocating, setAllocating] = useState<Allocating>(freshAllocation);

  // The file's own words for a client without a trial balance, and a failure without words.
  const readingApi: SharedFilePaperApi = useMemo(
    () => ({
      ...api,
      readTrialBalance: async () => {
        try {
          const read = await api.readTrialBalance();
          return read.available ? read : { ...read, reason: noTrialBalanceHere };
        } catch (failure) {
          throw new Error(failureText(failure, trialBalanceNotRead));
        }
      },
    }),
    [api],
  );

  const readQuietly = async () => {
    setReading(true);
    try {
      const read = await api.readTrialBalance();
      if (read.available) setLines(read.accounts);
    } catch {
      // The allocation offers the trial-balance panel instead.
    } finally {
      setReading(false);
    }
  };

  useEffect(() => {
    if (sharedAvailable && !hasAmounts && !demo) void readQuietly();
    // Read once, when the window opens.
  }, []);

  const showAllocation = forced || needsAllocation(paper);
  const hasLines = lines !== null && lines.length > 0;
  const ticked = allocating.ticked ?? (lines ?? []).filter((line) => isSelected(paper, line)).map((line) => line.id);
  const tickedLines = (lines ?? []).filter((line) => ticked.includes(line.id));

  const onReplaced = (accounts: FilePaperAccount[], from: Exclude<TrialBalanceProvenance, 'missing'>) => {
    setLines(accounts);
    setProvenance(from);
    setAllocating(freshAllocation());
    if (from === 'engagementTrialBalance') {
      setMessage(`Read ${accounts.length} trial balance lines from the file on this client.`);
      if (!hasAmounts && paper.selectedAccounts.length === 0) setForced(true);
    } else {
      setMessage(`Read ${accounts.length} trial balance lines from ${provenanceWording(from)}. A blank amount is not zero.`);
      setForced(true);
    }
  };

  const changeAccounts = () => {
    setForced(true);
    setAllocating(freshAllocation());
    setWarnings([]);
    if (!demo) void readQuietly();
  };

  const tick = (line: FilePaperAccount, on: boolean) =>
    setAllocating({ ...allocating, problem: '', ticked: on ? [...ticked, line.id] : ticked.filter((id) => id !== line.id) });

  const feedOf = (line: FilePaperAccount): Feed | '' => allocating.feeds[line.id] ?? earlierFeed(paper, line) ?? '';

  const useAccounts = () => {
    const allocations = tickedLines.map((account) => ({ account, feed: feedOf(account) }));
    if (allocations.some((a) => a.feed === '')) {
      setAllocating({ ...allocating, problem: 'Allocate every selected account before you continue.' });
      return;
    }
    const placed = placeAccounts(paper, allocations.map((a) => ({ account: a.account, feed: a.feed as Feed })));
    setWarnings(placed.warnings);
    place(placed.paper, placed.message);
    setForced(false);
    setAllocating(freshAllocation());
  };

  const note_ = (id: LeadLineId) => paper.notes[id] ?? { explanation: '', evidence: '' };
  const setNote = (id: LeadLineId, change: Partial<{ explanation: string; evidence: string }>) =>
    edit((p) => ({ ...p, notes: { ...p.notes, [id]: { ...note_(id), ...change } } }));
  const investigated = review.lead.filter((line) => line.investigate);
  const f = review.figures;

  return (
    <>
      <p>The table is the statement of changes in equity tie-out. The evidence for share capital, each reserve and retained earnings is on Equity evidence.</p>
      <TrialBalanceSourcePanel
        api={readingApi}
        yearEnd={opening.yearEnd}
        note={note}
        provenance={provenance}
        warnings={warnings}
        onReplaced={onReplaced}
        offersReimport
        onBusy={(label) => {
          setReading(label !== null);
          onBusy(label);
        }}
      />
      {demo && <p>Open this paper on a client to use the trial balance already on the file.</p>}
      {message !== '' && <p role="status">{message}</p>}

      {showAllocation ? (
        <section className="capital-allocation" aria-label="Account allocation">
          <h2>Which accounts are capital and reserves?</h2>
          <p>
            Search and select the equity accounts, then allocate each one. {hasLines ? `${trialBalanceLine(provenance)} ` : ''}Account type is a guide.
            The paper does not guess the component from the name, and it does not invent profit, dividends or reserve transfers.
          </p>
          {!hasLines ? (
            // Trial balance above already says there is none: this only says where the accounts come from.
            <p>
              {reading
                ? 'Reading the trial balance already on this client.'
                : 'The accounts come from Trial balance above: use the file on this client again, or replace it with a workbook mapped here. You do not leave this paper to see the trial balance.'}
            </p>
          ) : allocating.step === 'pick' ? (
            <>
              <AccountPicker lines={lines} isTicked={(line) => ticked.includes(line.id)} onTick={tick} money={showAmount} />
              <div className="capital-buttons">
                {(hasAmounts || paper.selectedAccounts.length > 0) && (
                  <button type="button" onClick={() => setForced(false)}>
                    Cancel
                  </button>
                )}
                <button
                  type="button"
                  className="primary"
                  onClick={() =>
                    tickedLines.length === 0
                      ? setAllocating({ ...allocating, problem: 'Tick at least one account to continue.' })
                      : setAllocating({ ...allocating, ticked, step: 'allocate', problem: '' })
                  }
                >
                  Continue
                </button>
              </div>
            </>
          ) : (
            <>
              <p>Allocate each selected account. More than one account may sit in the same component.</p>
              {tickedLines.map((line) => {
                const hint = allocationHint(line.accountType);
                return (
                  <div key={line.id} className="capital-allocate-row">
                    <Choice
                      label={accountLabel(line.code, line.name)}
                      value={feedOf(line)}
                      options={feedNames}
                      onChange={(feed) => setAllocating({ ...allocating, problem: '', feeds: { ...allocating.feeds, [line.id]: feed as Feed } })}
                    />
                    {hint !== '' && <small>{hint}</small>}
                  </div>
                );
              })}
              <div className="capital-buttons">
                <button type="button" onClick={() => setAllocating({ ...allocating, step: 'pick', problem: '' })}>
                  Back
                </button>
                <button type="button" className="primary" onClick={useAccounts}>
                  Use these accounts
                </button>
              </div>
            </>
          )}
          {allocating.problem !== '' && <p role="alert">{allocating.problem}</p>}
        </section>
      ) : (
        <div className="capital-buttons">
          <button type="button" onClick={changeAccounts}>
            Change accounts
          </button>
        </div>
      )}

      {paper.selectedAccounts.length > 0 && (
        <table aria-label="Selected equity accounts">
          <caption>Selected equity accounts</caption>
          <thead>
            <tr>
              <th>Account</th>
              <th>Component</th>
              <th>Current</th>
            </tr>
          </thead>
          <tbody>
            {/* As the lead reads them: a credit balance shows positive. */}
            {paper.selectedAccounts.map((account) => (
              <tr key={account.id}>
                <td>{accountLabel(account.code, account.name)}</td>
                <td>{feedName(account.feed)}</td>
                <td>{showAmount(reversedSum([account.current]))}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}

      <ThresholdControl
        thresholds={paper.thresholds}
        performanceMateriality={opening.performance}
        money={showAmount}
        onChange={(thresholds) => edit((p) => ({ ...p, thresholds }))}
      />

      <div className="capital-grid">
        <SharesText label="Authorised shares" entry="authorisedShares" value={paper.authorisedShares} onChange={(v) => edit((p) => ({ ...p, authorisedShares: v }))} />
        <SharesText label="Issued shares" entry="issuedShares" value={paper.issuedShares} onChange={(v) => edit((p) => ({ ...p, issuedShares: v }))} />
        <ParText label="Par value" entry="parValue" placeholder="For example 17.8522" value={paper.parValue} onChange={(v) => edit((p) => ({ ...p, parValue: v }))} />
      </div>
      <p>
        Share capital from the issued shares times the par value: {showFigure(f.shareCapitalFromPar, f.unread.shareCapitalFromPar)}. Difference from the
        lead: {showFigure(f.shareCapitalDifference, f.unread.shareCapitalDifference)}.
      </p>

      <table aria-label="Equity lead">
        <caption>Equity lead</caption>
        <thead>
          <tr>
            <th>Component</th>
            <th>Current</th>
            <th>Prior</th>
            <th>Movement</th>
            <th>%</th>
            <th>Investigate</th>
          </tr>
        </thead>
        <tbody>
          {review.lead.map((line) => (
            <tr key={line.id}>
              <td>{line.name}</td>
              <td>{showFigure(line.current, line.unread.current)}</td>
              <td>{showFigure(line.prior, line.unread.prior)}</td>
              <td>{showFigure(line.movement, line.unread.current || line.unread.prior)}</td>
              <td>{line.percent}</td>
              <td>{line.investigate ? 'Yes' : 'No'}</td>
            </tr>
          ))}
        </tbody>
      </table>

      {investigated.length === 0 ? (
        <p>Nothing is over both thresholds.</p>
      ) : (
        <table aria-label="Movements over both thresholds">
          <caption>Movements over both thresholds</caption>
          <thead>
            <tr>
              <th>Component</th>
              <th>Explanation</th>
              <th>Evidence reference</th>
            </tr>
          </thead>
          <tbody>
            {investigated.map((line) => (
              <tr key={line.id}>
                <td>{line.name}</td>
                <td>
                  <input aria-label={`Explanation for ${line.name}`} value={note_(line.id).explanation} onChange={(e) => setNote(line.id, { explanation: e.currentTarget.value })} />
                </td>
                <td>
                  <input aria-label={`Evidence reference for ${line.name}`} value={note_(line.id).evidence} onChange={(e) => setNote(line.id, { evidence: e.currentTarget.value })} />
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </>
  );
}
