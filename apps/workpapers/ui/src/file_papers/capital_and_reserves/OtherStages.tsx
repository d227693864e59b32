// The movements, shareholders, Companies Act, procedures and conclusion
// stages of the capital and reserves paper.

import { accountLabel } from '../shared/accounts';
import type { FilePaperLedgerTie } from '../shared/ledgerTie';
import { ReviewPointPanel } from '../shared/ReviewPointPanel';
import { signatureLines } from '../shared/signOff';
import type { Edit } from './CapitalAndReservesScreen';
import { capitalProgramme, type CapitalPaper, type Shareholder } from './document';
import { AmountText, Choice, ShareDifferenceText, SharesText, showCount, showFigure, Text } from './fields';
import { barredNotApplicableText, ledgerAccountOf, movementOnLead, type CapitalReview } from './review';
import { displayDate } from '@ledvik/ui-shared/display';

interface StageProps {
  paper: CapitalPaper;
  review: CapitalReview;
  edit: Edit;
}

type AmountKey = 'issues' | 'buybacks' | 'shareCapitalCurrent' | 'shareCapitalPrior' | 'retainedOpening' | 'profit' | 'dividends' | 'retainedClosing' | 'retainedPrior';

function AmountFields({ paper, edit, fields }: { paper: CapitalPaper; edit: Edit; fields: [AmountKey, string][] }) {
  return (
    <div className="capital-grid">
      {fields.map(([key, label]) => (
        <AmountText key={key} label={label} entry={key} value={paper[key]} onChange={(v) => edit((p) => ({ ...p, [key]: v }))} />
      ))}
    </div>
  );
}

export function MovementsStage({ paper, review, edit, ledger, desktop }: StageProps & { ledger: FilePaperLedgerTie | null; desktop: boolean }) {
  const f = review.figures;
  const agreement = f.shareCapitalMovementAgrees === null ? 'cannot be read' : f.shareCapitalMovementAgrees ? 'agrees' : 'does not agree';
  return (
    <>
      <p>
        Share capital movement should equal shares issued less buybacks. Retained income should equal opening plus profit less dividends. A one-cent
        difference stays open until it is explained. Profit, dividends and reserve transfers are not inferred from a net equity change.
      </p>
      <AmountFields
        paper={paper}
        edit={edit}
        fields={[
          ['issues', 'Shares issued, rand'],
          ['buybacks', 'Buybacks, rand'],
          ['shareCapitalCurrent', 'Share capital current'],
          ['shareCapitalPrior', 'Share capital prior'],
        ]}
      />
      <p>
        Issues less buybacks: {showFigure(f.issueMovement, f.unread.issueMovement)}. The share capital movement {agreement}.
      </p>
      <AmountFields
        paper={paper}
        edit={edit}
        fields={[
          ['retainedOpening', 'Retained income opening'],
          ['profit', 'Profit for the year'],
          ['dividends', 'Dividends'],
          ['retainedClosing', 'Retained income closing'],
          ['retainedPrior', 'Retained income prior'],
        ]}
      />
      <p>
        Opening plus profit and any reserve realised directly to retained earnings, less dividends:{' '}
        {showFigure(f.expectedRetained, f.unread.expectedRetained)}. Difference from the closing balance:{' '}
        {showFigure(f.retainedDifference, f.unread.retainedDifference)}. Closing is the trial-balance figure. Ledger movement is the cleared postings for the
        selected accounts. Those two are not the same thing.
      </p>
      <LedgerPostings paper={paper} ledger={ledger} desktop={desktop} />
    </>
  );
}

function LedgerPostings({ paper, ledger, desktop }: { paper: CapitalPaper; ledger: FilePaperLedgerTie | null; desktop: boolean }) {
  if (paper.selectedAccounts.length === 0) return <p>Select the equity accounts on the lead before the ledger postings can be shown.</p>;
  if (!desktop || ledger?.source === 'unavailable') return <p>The cleaned general ledger is not read in this window, so per-account postings are not shown.</p>;
  if (ledger === null) return <p>Reading the cleaned general ledger.</p>;
  if (ledger.source === 'missing' && ledger.accounts.every((a) => !a.found)) {
    return <p>{`${ledger.notice} Closing stays the trial-balance figure. Ledger movement cannot be shown.`.trim()}</p>;
  }
  return (
    <>
      {paper.selectedAccounts.map((account) => {
        const label = accountLabel(account.code, account.name);
        const tied = ledgerAccountOf(ledger, account.code);
        if (!tied || !tied.found || tied.lines.length === 0) {
          return (
            <p key={account.id}>
              The cleaned general ledger has no postings for {label}. Closing is the trial-balance figure. Nothing was invented from the net equity change.
            </p>
          );
        }
        return (
          <table key={account.id} aria-label={`Cleared general ledger postings for ${label}`}>
            <caption>Cleared general ledger postings for {label}</caption>
            <thead>
              <tr>
                <th>Date</th>
                <th>Reference</th>
                <th>Description</th>
                <th>Debit</th>
                <th>Credit</th>
              </tr>
            </thead>
            <tbody>
              {tied.lines.map((line, index) => (
                <tr key={`${line.postingId}:${index}`}>
                  <td>{displayDate(line.date)}</td>
                  <td>{line.reference}</td>
                  <td>{line.description}</td>
                  <td>{line.debit}</td>
                  <td>{line.credit}</td>
                </tr>
              ))}
            </tbody>
          </table>
        );
      })}
    </>
  );
}

/** An identifier no shareholder of the list holds. */
export function freshHolderId(holders: readonly Shareholder[]): string {
  const taken = new Set(holders.map((h) => h.id));
  let n = holders.length + 1;
  while (taken.has(`holder-${n}`)) n += 1;
  return `holder-${n}`;
}

export function ShareholdersStage({ paper, review, edit }: StageProps) {
  const f = review.figures;
  const change = (id: string, part: Partial<Shareholder>) =>
    edit((p) => ({ ...p, shareholders: p.shareholders.map((h) => (h.id === id ? { ...h, ...part } : h)) }));
  return (
    <>
      <p>
        The shares held must add up to the issued shares. The percent is the holding over the issued shares, to two decimal places. It is not an
        investigation test. Add shareholders from the securities register. Dividend rows are not a substitute, and this list is not imported.
      </p>
      <p>
        Shares held: {showCount(f.totalHeld, f.unread.totalHeld)}. Difference from issued shares: {showCount(f.heldDifference, f.unread.heldDifference)}.
      </p>
      <table aria-label="Shareholders">
        <caption>Shareholders</caption>
        <thead>
          <tr>
            <th>Holder</th>
            <th>Shares</th>
            <th>%</th>
            <th>Director</th>
            <th>Evidence</th>
            <th />
          </tr>
        </thead>
        <tbody>
          {paper.shareholders.map((h, index) => {
            const name = h.name.trim() === '' ? 'this shareholder' : h.name.trim();
            return (
              <tr key={h.id}>
                <td>
                  <input aria-label="Holder" value={h.name} onChange={(e) => change(h.id, { name: e.currentTarget.value })} />
                </td>
                <td>
                  <SharesText label="Shares" labelHidden entry={`shareholders.${h.id}.shares`} value={h.shares} onChange={(v) => change(h.id, { shares: v })} />
                </td>
                <td>{f.holders[index]?.percent ?? 'n/a'}</td>
                <td>
                  <Choice label="Director" value={h.director} options={[['yes', 'Yes'], ['no', 'No']]} onChange={(v) => change(h.id, { director: v })} />
                </td>
                <td>
                  <input aria-label="Evidence" placeholder="Working paper reference" value={h.evidence} onChange={(e) => change(h.id, { evidence: e.currentTarget.value })} />
                </td>
                <td>
                  <button type="button" onClick={() => edit((p) => ({ ...p, shareholders: p.shareholders.filter((x) => x.id !== h.id) }))}>
                    Remove {name}
                  </button>
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
      <button
        type="button"
        onClick={() => edit((p) => ({ ...p, shareholders: [...p.shareholders, { id: freshHolderId(p.shareholders), name: '', shares: '', director: 'unset', evidence: '' }] }))}
      >
        Add a shareholder
      </button>
    </>
  );
}

const issueConflict = 'Shares issued are entered on the movements. None is not an answer for the issue check.';
const buybackConflict = 'The buyback is entered on the movements. None is not an answer for the buyback check.';
const distributionConflict = 'Dividends are entered on the movements. None is not an answer for the distribution.';
const resolutionConflict = 'An issue, a buyback or a dividend is on the lead. None is not an answer for the resolutions.';

export function CompaniesActStage({ paper, edit, conflicts }: { paper: CapitalPaper; edit: Edit; conflicts: readonly string[] }) {
  const set = (part: Partial<CapitalPaper>) => edit((p) => ({ ...p, ...part }));
  const warning = (text: string) => (conflicts.includes(text) ? <p className="capital-warning">{text}</p> : null);
  return (
    <>
      <p>
        Record the memorandum, the register, any issue, buyback or distribution, and the resolutions. A difference in the numbers is shown. The paper does
        not decide that the Companies Act was complied with, and it does not treat a directors' meeting as a shareholder resolution.
      </p>
      {conflicts.length > 0 && (
        <section aria-label="Companies Act answers that do not match the lead">
          <h2>Companies Act answers that do not match the lead</h2>
          <ul>
            {conflicts.map((c) => (
              <li key={c} role="alert">
                {c}
              </li>
            ))}
          </ul>
        </section>
      )}
      <SharesText label="Authorised shares in the MOI" value={paper.moiAuthorised} onChange={(v) => set({ moiAuthorised: v })} />
      <Text label="MOI evidence" value={paper.moiEvidence} onChange={(v) => set({ moiEvidence: v })} />
      <ShareDifferenceText label="Difference, if the MOI does not match the lead" entry="moiDifference" value={paper.moiDifference} onChange={(v) => set({ moiDifference: v })} />
      <SharesText label="Issued shares on the securities register" value={paper.registerIssued} onChange={(v) => set({ registerIssued: v })} />
      <Text label="Register evidence" value={paper.registerEvidence} onChange={(v) => set({ registerEvidence: v })} />
      <ShareDifferenceText label="Difference, if the register does not match the lead" entry="registerDifference" value={paper.registerDifference} onChange={(v) => set({ registerDifference: v })} />
      <Choice label="Shares issued" value={paper.issuesCheck} options={[['none', 'None'], ['recorded', 'Recorded']]} onChange={(v) => set({ issuesCheck: v })} />
      {warning(issueConflict)}
      <Text label="Evidence for the issue answer" value={paper.issuesEvidence} onChange={(v) => set({ issuesEvidence: v })} />
      <Choice label="Buyback" value={paper.buybackCheck} options={[['none', 'None'], ['recorded', 'Recorded']]} onChange={(v) => set({ buybackCheck: v })} />
      {warning(buybackConflict)}
      <Text label="Evidence for the buyback answer" value={paper.buybackEvidence} onChange={(v) => set({ buybackEvidence: v })} />
      <Choice
        label="Distribution"
        value={paper.distribution}
        options={[['none', 'No distribution'], ['recorded', 'Distribution made']]}
        onChange={(v) => set({ distribution: v })}
      />
      {warning(distributionConflict)}
      <Choice label="Solvency and liquidity test met" value={paper.solvency} options={[['yes', 'Yes'], ['no', 'No']]} onChange={(v) => set({ solvency: v })} />
      <Text label="Basis for that answer" value={paper.solvencyBasis} onChange={(v) => set({ solvencyBasis: v })} />
      <Text label="Evidence for the distribution answer" value={paper.solvencyEvidence} onChange={(v) => set({ solvencyEvidence: v })} />
      <Choice
        label="Board and shareholder resolutions"
        value={paper.resolutions}
        options={[['none', 'None required'], ['recorded', 'Resolutions recorded']]}
        onChange={(v) => set({ resolutions: v })}
      />
      {warning(resolutionConflict)}
      <Text label="What the resolutions decided" value={paper.resolutionFinding} onChange={(v) => set({ resolutionFinding: v })} />
      <Text label="Resolution evidence" value={paper.resolutionEvidence} onChange={(v) => set({ resolutionEvidence: v })} />
      <Choice
        label="Any director ineligible"
        value={paper.directorsEligible}
        options={[['yes', 'Ineligible'], ['no', 'None ineligible']]}
        onChange={(v) => set({ directorsEligible: v })}
      />
      <Text label="Evidence for the director check" value={paper.directorsEvidence} onChange={(v) => set({ directorsEvidence: v })} />
      <Choice
        label="Personal financial interests declared"
        value={paper.interestsDeclared}
        options={[['yes', 'Yes'], ['no', 'No']]}
        onChange={(v) => set({ interestsDeclared: v })}
      />
      <Text label="Evidence for the interest declarations" value={paper.interestsEvidence} onChange={(v) => set({ interestsEvidence: v })} />
    </>
  );
}

export function ProceduresStage({ paper, edit }: { paper: CapitalPaper; edit: Edit }) {
  const change = (id: string, part: Partial<CapitalPaper['procedures'][number]>) =>
    edit((p) => ({
      ...p,
      procedures: capitalProgramme.map((entry) => {
        const answer = p.procedures.find((x) => x.id === entry.id) ?? { id: entry.id, status: 'unset' as const, reason: '', evidenceRef: '' };
        return entry.id === id ? { ...answer, ...part } : answer;
      }),
    }));
  return (
    <ol className="capital-procedures">
      {capitalProgramme.map((entry) => {
        const answer = paper.procedures.find((x) => x.id === entry.id);
        const status = answer?.status ?? 'unset';
        return (
          <li key={entry.id}>
            <Choice
              label={`${entry.reference}. ${entry.procedure}`}
              value={status}
              options={[['done', 'Done'], ['not-applicable', 'Not applicable']]}
              onChange={(v) => change(entry.id, { status: v })}
            />
            {status === 'not-applicable' && movementOnLead(paper, entry.movement) && <p className="capital-warning">{barredNotApplicableText(entry.reference)}</p>}
            {status === 'done' && <Text label="Evidence reference" value={answer?.evidenceRef ?? ''} onChange={(v) => change(entry.id, { evidenceRef: v })} />}
            {status === 'not-applicable' && (
              <Text label="Reason it is not applicable" value={answer?.reason ?? ''} onChange={(v) => change(entry.id, { reason: v })} />
            )}
          </li>
        );
      })}
    </ol>
  );
}

export function ConclusionStage({ paper, review, edit }: StageProps) {
  const [preparer, reviewer] = signatureLines(paper);
  return (
    <>
      <Choice
        label="Are capital and reserves fairly stated? The paper does not decide this."
        value={paper.conclusion}
        options={[['fairly-stated', 'Fairly stated'], ['not-fairly-stated', 'Not fairly stated']]}
        onChange={(v) => edit((p) => ({ ...p, conclusion: v }))}
      />
      <Text label="Basis for the conclusion" value={paper.conclusionBasis} onChange={(v) => edit((p) => ({ ...p, conclusionBasis: v }))} />
      <Text label="Preparer" value={paper.preparerName} onChange={(v) => edit((p) => ({ ...p, preparerName: v }))} />
      <Text label="Reviewer" value={paper.reviewerName} onChange={(v) => edit((p) => ({ ...p, reviewerName: v }))} />
      <ReviewPointPanel groups={review.groups} />
      <p>{preparer}</p>
      <p>{reviewer}</p>
    </>
  );
}
