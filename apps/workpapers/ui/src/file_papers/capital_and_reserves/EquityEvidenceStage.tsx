// The equity evidence stage: share capital classification and framework, a
// subschedule for each reserve, retained earnings, the statement of changes
// in equity tie-out, the distribution with its solvency and liquidity record
// and dividends tax, payments and loans to non-residents, the social and
// ethics committee, and the other recorded considerations.

import type { Edit } from './CapitalAndReservesScreen';
import type { CapitalPaper, CommitteeRecord, CommitteeYear, CrossBorderItem, DividendRecord, DividendRow, EquityWork, Reserve, SolvencyRecord } from './document';
import { AmountText, cannotBeReadText, Choice, CountText, DateText, PercentText, showAmount, showFigure, Text } from './fields';
import type { CapitalReview } from './review';

interface Props {
  paper: CapitalPaper;
  review: CapitalReview;
  edit: Edit;
}

const notRecorded = ['unset', 'Not recorded'] as const;
const noYes = [notRecorded, ['no', 'No'], ['yes', 'Yes']] as const;
const considered = [notRecorded, ['recorded-for-ostrel', 'Recorded for Ostrel'], ['no-indication', 'No indication recorded']] as const;

export function EquityEvidenceStage({ paper, review, edit }: Props) {
  const w = paper.equityWork;
  const f = review.figures;
  const work = (change: Partial<EquityWork>) => edit((p) => ({ ...p, equityWork: { ...p.equityWork, ...change } }));
  const dividend = (change: Partial<DividendRecord>) => work({ dividend: { ...w.dividend, ...change } });
  const solvency = (change: Partial<SolvencyRecord>) => dividend({ solvency: { ...w.dividend.solvency, ...change } });
  const sec = (change: Partial<CommitteeRecord>) => work({ sec: { ...w.sec, ...change } });
  const reserve = (index: number, change: Partial<Reserve>) => work({ reserves: w.reserves.map((r, i) => (i === index ? { ...r, ...change } : r)) });
  const row = (index: number, change: Partial<DividendRow>) =>
    dividend({ rows: w.dividend.rows.map((r, i) => (i === index ? { ...r, ...change } : r)) });
  const item = (index: number, change: Partial<CrossBorderItem>) =>
    work({ crossBorderItems: w.crossBorderItems.map((x, i) => (i === index ? { ...x, ...change } : x)) });
  const year = (index: number, change: Partial<CommitteeYear>) => sec({ years: w.sec.years.map((y, i) => (i === index ? { ...y, ...change } : y)) });
  const totalEquity = review.lead.find((l) => l.id === 'total-equity')!;
  const s = w.dividend.solvency;

  return (
    <>
      <p>Three evidence leads sit here: share capital, one subschedule for each reserve, and retained earnings. The statement of changes in equity is the tie-out. It is not the evidence.</p>

      <section aria-label="Share capital">
        <h2>Share capital</h2>
        <p>Record the classification. The paper does not classify a preference or redeemable share.</p>
        <Choice
          label="Preference or redeemable shares"
          value={w.preferenceClass}
          options={[notRecorded, ['equity', 'Equity'], ['liability', 'Liability'], ['not-applicable', 'None']]}
          onChange={(v) => work({ preferenceClass: v })}
        />
        <Text label="Evidence" value={w.preferenceEvidence} onChange={(v) => work({ preferenceEvidence: v })} />
        <Choice
          label="Reporting framework"
          value={w.framework}
          options={[notRecorded, ['ifrs-for-smes', 'IFRS for SMEs'], ['full-ifrs', 'Full IFRS']]}
          onChange={(v) => work({ framework: v })}
        />
        <Text label="Framework evidence" value={w.frameworkEvidence} onChange={(v) => work({ frameworkEvidence: v })} />
        {w.preferenceClass !== 'unset' && w.framework !== 'unset' && (
          <p>
            {w.framework === 'ifrs-for-smes'
              ? 'Under IFRS for SMEs a translation reserve is not recycled through profit or loss. Record the presentation. The paper does not reclassify it.'
              : 'Under full IFRS a translation reserve is recycled on disposal. Record the presentation. The paper does not reclassify it.'}
          </p>
        )}
      </section>

      <section aria-label="Other reserves">
        <h2>Other reserves</h2>
        <p>
          Other reserves on the tie-out is {paper.otherReservesCurrent.trim() === '' ? 'blank' : showAmount(paper.otherReservesCurrent)}. The subschedules add to{' '}
          {showFigure(f.reserveTotal, f.unread.reserveTotal)}.
        </p>
        <button
          type="button"
          onClick={() =>
            work({
              reserves: [
                ...w.reserves,
                { id: `reserve-${w.reserves.length + 1}`, name: '', kind: 'unset', current: '', prior: '', movementEvidence: '', transferToRetained: '', transferRoute: 'unset', transferEvidence: '' },
              ],
            })
          }
        >
          Add a reserve
        </button>
        {w.reserves.map((r, i) => (
          <fieldset key={r.id} className="capital-record">
            <legend>{r.name.trim() === '' ? `Reserve ${i + 1}` : r.name}</legend>
            <Text label="Name" value={r.name} onChange={(v) => reserve(i, { name: v })} />
            <Choice
              label="Kind"
              value={r.kind}
              options={[notRecorded, ['revaluation', 'Revaluation'], ['translation', 'Translation'], ['other', 'Other']]}
              onChange={(v) => reserve(i, { kind: v })}
            />
            <AmountText label="Current" entry={`equityWork.reserves.${r.id}.current`} value={r.current} onChange={(v) => reserve(i, { current: v })} />
            <AmountText label="Prior" entry={`equityWork.reserves.${r.id}.prior`} value={r.prior} onChange={(v) => reserve(i, { prior: v })} />
            <Text label="Movement evidence" value={r.movementEvidence} onChange={(v) => reserve(i, { movementEvidence: v })} />
            <AmountText label="Realised from this reserve to retained earnings" entry={`equityWork.reserves.${r.id}.transferToRetained`} value={r.transferToRetained} onChange={(v) => reserve(i, { transferToRetained: v })} />
            <small>
              Adds to retained income in the roll-forward when recorded directly to retained earnings (for example a revaluation surplus realised on disposal or
              through use).
            </small>
            <Choice
              label="Transfer route"
              value={r.transferRoute}
              options={[notRecorded, ['direct-to-retained-earnings', 'Directly to retained earnings'], ['through-profit-or-loss', 'Through profit or loss']]}
              onChange={(v) => reserve(i, { transferRoute: v })}
            />
            <Text label="Transfer evidence" value={r.transferEvidence} onChange={(v) => reserve(i, { transferEvidence: v })} />
          </fieldset>
        ))}
      </section>

      <section aria-label="Retained earnings">
        <h2>Retained earnings</h2>
        <Text label="Direct journals evidence" value={w.retainedDirectJournalEvidence} onChange={(v) => work({ retainedDirectJournalEvidence: v })} />
        <Choice
          label="Restatement"
          value={w.restatement}
          options={[notRecorded, ['none', 'None identified'], ['recorded', 'A restatement is recorded']]}
          onChange={(v) => work({ restatement: v })}
        />
        <Text label="Restatement evidence" value={w.restatementEvidence} onChange={(v) => work({ restatementEvidence: v })} />
      </section>

      <section aria-label="Statement of changes in equity">
        <h2>Statement of changes in equity</h2>
        <p>
          The three leads add to {showFigure(totalEquity.current, totalEquity.unread.current)}. Agree that total to the statement. This is the tie-out, not the
          evidence.
        </p>
        <AmountText label="Statement total" value={w.statementTotal} onChange={(v) => work({ statementTotal: v })} />
        <Text label="Where it was agreed" value={w.statementEvidence} onChange={(v) => work({ statementEvidence: v })} />
      </section>

      <section aria-label="Distribution and the solvency and liquidity test">
        <h2>Distribution and the solvency and liquidity test</h2>
        <p>Record the fair values and the 12 month view. The arithmetic is shown. The paper does not decide the test.</p>
        <Text label="Board resolution" value={w.dividend.boardResolutionEvidence} onChange={(v) => dividend({ boardResolutionEvidence: v })} />
        <DateText label="Acknowledgement date" value={w.dividend.acknowledgementDate} onChange={(v) => dividend({ acknowledgementDate: v })} />
        <DateText label="Completion date" value={w.dividend.completionDate} onChange={(v) => dividend({ completionDate: v })} />
        <p>
          Weekdays after the acknowledgement, including the completion date: {f.weekdays === null ? 'not read' : f.weekdays}. Public holidays are still counted.
        </p>
        <Text
          label="Fresh acknowledgement, if the span is over 120 weekdays"
          value={w.dividend.freshAcknowledgementEvidence}
          onChange={(v) => dividend({ freshAcknowledgementEvidence: v })}
        />
        <AmountText label="Fair value of assets" entry="equityWork.dividend.solvency.assetsFairValue" value={s.assetsFairValue} onChange={(v) => solvency({ assetsFairValue: v })} />
        <AmountText label="Fair value of liabilities" entry="equityWork.dividend.solvency.liabilitiesFairValue" value={s.liabilitiesFairValue} onChange={(v) => solvency({ liabilitiesFairValue: v })} />
        <p>
          Assets less liabilities: {showFigure(f.assetsLessLiabilities, f.unread.assetsLessLiabilities)}. This figure is not the clerk's
          conclusion.
        </p>
        <Choice
          label="12 month liquidity"
          value={s.liquidity}
          options={[notRecorded, ['appears-able', 'Appears able to pay'], ['does-not-appear-able', 'Does not appear able to pay'], ['marginal', 'Marginal']]}
          onChange={(v) => solvency({ liquidity: v })}
        />
        <Text label="Liquidity evidence" value={s.liquidityEvidence} onChange={(v) => solvency({ liquidityEvidence: v })} />
        <Choice
          label="Clerk's conclusion on the test"
          value={s.clerkConclusion}
          options={[notRecorded, ['satisfied', 'Satisfied'], ['not-satisfied', 'Not satisfied'], ['not-concluded', 'Not concluded']]}
          onChange={(v) => solvency({ clerkConclusion: v })}
        />
        <Text label="Basis" value={s.clerkBasis} onChange={(v) => solvency({ clerkBasis: v })} />
        <Text label="Going concern cross-reference, if the view is marginal" value={s.goingConcernCrossRef} onChange={(v) => solvency({ goingConcernCrossRef: v })} />
        <Choice label="Dividend declared after the year end" value={w.dividend.postYearEnd} options={noYes} onChange={(v) => dividend({ postYearEnd: v })} />
        <Text label="How it is presented" value={w.dividend.postYearEndPresentation} onChange={(v) => dividend({ postYearEndPresentation: v })} />
        <button
          type="button"
          onClick={() =>
            dividend({
              rows: [
                ...w.dividend.rows,
                { id: `dividend-${w.dividend.rows.length + 1}`, shareholder: '', cashDividend: '', declarationEvidence: '', exemptionOrTreaty: 'unset', treatyRatePercent: '', inSpecie: 'unset', inSpecieNote: '' },
              ],
            })
          }
        >
          Add a shareholder dividend
        </button>
        {w.dividend.rows.map((r, i) => (
          <fieldset key={r.id} className="capital-record">
            <legend>{r.shareholder.trim() === '' ? `Dividend ${i + 1}` : r.shareholder}</legend>
            <Text label="Shareholder" value={r.shareholder} onChange={(v) => row(i, { shareholder: v })} />
            <AmountText label="Cash dividend" entry={`equityWork.dividend.rows.${r.id}.cashDividend`} value={r.cashDividend} onChange={(v) => row(i, { cashDividend: v })} />
            <Choice
              label="Exemption or treaty"
              value={r.exemptionOrTreaty}
              options={[notRecorded, ['none', '20 percent'], ['exempt', 'Exempt'], ['treaty', 'Treaty rate']]}
              onChange={(v) => row(i, { exemptionOrTreaty: v })}
            />
            <PercentText label="Treaty rate percent" entry={`equityWork.dividend.rows.${r.id}.treatyRatePercent`} placeholder="From the evidence" value={r.treatyRatePercent} onChange={(v) => row(i, { treatyRatePercent: v })} />
            <Text label="Declaration evidence" value={r.declarationEvidence} onChange={(v) => row(i, { declarationEvidence: v })} />
            <Choice label="In specie" value={r.inSpecie} options={noYes} onChange={(v) => row(i, { inSpecie: v })} />
            <Text label="In specie note" value={r.inSpecieNote} onChange={(v) => row(i, { inSpecieNote: v })} />
            <p>
              Withholding shown from the recorded rate:{' '}
              {f.withholding[i] != null ? showAmount(f.withholding[i]) : f.unread.withholding[i] ? cannotBeReadText : 'not computed'}. An in specie dividend is not
              computed here.
            </p>
          </fieldset>
        ))}
        <p>The dividends tax return name and deadline need Ostrel's confirmation before they are relied on.</p>
        <Text label="Return name in use" value={w.dividend.dtrReturnName} onChange={(v) => dividend({ dtrReturnName: v })} />
        <Text label="Deadline in use" value={w.dividend.dtrDeadlineNote} onChange={(v) => dividend({ dtrDeadlineNote: v })} />
        <Text label="What Ostrel confirmed" value={w.dividend.dtrOstrelConfirmation} onChange={(v) => dividend({ dtrOstrelConfirmation: v })} />
        <Text label="Return evidence" value={w.dividend.dtrReturnEvidence} onChange={(v) => dividend({ dtrReturnEvidence: v })} />
        <Text label="SARS payment evidence" value={w.dividend.sarsPaymentEvidence} onChange={(v) => dividend({ sarsPaymentEvidence: v })} />
      </section>

      <section aria-label="Payments and loans to non-residents">
        <h2>Payments and loans to non-residents</h2>
        <p>Identify each one separately. The paper does not treat a foreign loan as a breach and does not apply an approval limit.</p>
        <Choice
          label="Any identified"
          value={w.crossBorder}
          options={[notRecorded, ['none', 'None identified'], ['recorded', 'Recorded']]}
          onChange={(v) => work({ crossBorder: v })}
        />
        <button
          type="button"
          onClick={() =>
            work({
              crossBorderItems: [
                ...w.crossBorderItems,
                {
                  id: `cross-${w.crossBorderItems.length + 1}`,
                  description: '',
                  kind: 'unset',
                  counterparty: '',
                  residenceEvidence: '',
                  declarationEvidence: '',
                  treatyRatePercent: '',
                  approval: 'unset',
                  approvalEvidence: '',
                  approvalConditions: '',
                  reportingEvidence: '',
                  recoverabilityNote: '',
                  breachConsidered: 'unset',
                  riConsidered: 'unset',
                },
              ],
            })
          }
        >
          Add a non-resident item
        </button>
        {w.crossBorderItems.map((x, i) => (
          <fieldset key={x.id} className="capital-record">
            <legend>{x.counterparty.trim() === '' ? `Non-resident item ${i + 1}` : x.counterparty}</legend>
            <Text label="Counterparty" value={x.counterparty} onChange={(v) => item(i, { counterparty: v })} />
            <Text label="Description" value={x.description} onChange={(v) => item(i, { description: v })} />
            <Choice
              label="What it is"
              value={x.kind}
              options={[notRecorded, ['loan', 'Loan'], ['interest', 'Interest'], ['royalty', 'Royalty'], ['dividend', 'Dividend'], ['service', 'Service'], ['other', 'Other']]}
              onChange={(v) => item(i, { kind: v })}
            />
            <Text label="Residence evidence" value={x.residenceEvidence} onChange={(v) => item(i, { residenceEvidence: v })} />
            <Text label="Declaration evidence" value={x.declarationEvidence} onChange={(v) => item(i, { declarationEvidence: v })} />
            <PercentText label="Treaty rate percent from the evidence" value={x.treatyRatePercent} onChange={(v) => item(i, { treatyRatePercent: v })} />
            <Choice
              label="Approval seen"
              value={x.approval}
              options={[notRecorded, ['finsurv', 'Financial Surveillance'], ['authorised-dealer', 'Authorised dealer'], ['not-seen', 'Not seen'], ['not-a-loan', 'Not a loan']]}
              onChange={(v) => item(i, { approval: v })}
            />
            <Text label="Approval evidence" value={x.approvalEvidence} onChange={(v) => item(i, { approvalEvidence: v })} />
            <Text label="Conditions" value={x.approvalConditions} onChange={(v) => item(i, { approvalConditions: v })} />
            <Text label="Reporting evidence" value={x.reportingEvidence} onChange={(v) => item(i, { reportingEvidence: v })} />
            <Text label="Recoverability" value={x.recoverabilityNote} onChange={(v) => item(i, { recoverabilityNote: v })} />
            <Choice label="Breach considered for Ostrel" value={x.breachConsidered} options={considered} onChange={(v) => item(i, { breachConsidered: v })} />
            <Choice label="Reportable irregularity considered for Ostrel" value={x.riConsidered} options={considered} onChange={(v) => item(i, { riConsidered: v })} />
          </fieldset>
        ))}
      </section>

      <section aria-label="Social and ethics committee">
        <h2>Social and ethics committee</h2>
        <p>
          Each whole R1 million of third party liability and of turnover is one point. A part of a million is not counted. Employees and beneficial interests
          are counted as recorded. The paper does not decide that a committee is required. Years with a score above 500: {f.yearsAbove500} of {f.yearsScored}{' '}
          scored years.
        </p>
        <Choice label="Listed public company" value={w.sec.listedPublic} options={noYes} onChange={(v) => sec({ listedPublic: v })} />
        <Choice label="State owned company" value={w.sec.stateOwned} options={noYes} onChange={(v) => sec({ stateOwned: v })} />
        {w.sec.years.map((y, i) => (
          <fieldset key={y.year} className="capital-record">
            <legend>{y.year}</legend>
            <Choice
              label="Inputs"
              value={y.status}
              options={[notRecorded, ['entered', 'Entered'], ['not-available', 'Not available']]}
              onChange={(v) => year(i, { status: v })}
            />
            <CountText what="employees" label="Employees" entry={`equityWork.sec.years.${y.year}.employees`} value={y.employees} onChange={(v) => year(i, { employees: v })} />
            <AmountText label="Third party liability" entry={`equityWork.sec.years.${y.year}.thirdPartyLiability`} value={y.thirdPartyLiability} onChange={(v) => year(i, { thirdPartyLiability: v })} />
            <AmountText label="Turnover" entry={`equityWork.sec.years.${y.year}.turnover`} value={y.turnover} onChange={(v) => year(i, { turnover: v })} />
            <CountText what="beneficial interests" label="Beneficial interests" entry={`equityWork.sec.years.${y.year}.beneficialInterests`} value={y.beneficialInterests} onChange={(v) => year(i, { beneficialInterests: v })} />
            <p>Points: {f.committeePoints[i] != null ? f.committeePoints[i] : f.unread.committeePoints[i] ? cannotBeReadText : 'not applied'}</p>
          </fieldset>
        ))}
        <Choice
          label="Clerk's conclusion on the committee"
          value={w.sec.clerkConclusion}
          options={[notRecorded, ['required', 'Required'], ['not-required', 'Not required'], ['exempt', 'Exempt'], ['not-concluded', 'Not concluded']]}
          onChange={(v) => sec({ clerkConclusion: v })}
        />
        <Text label="Composition evidence" value={w.sec.compositionEvidence} onChange={(v) => sec({ compositionEvidence: v })} />
        <Text label="Appointment evidence" value={w.sec.appointmentEvidence} onChange={(v) => sec({ appointmentEvidence: v })} />
        <Text label="Annual report evidence" value={w.sec.annualReportEvidence} onChange={(v) => sec({ annualReportEvidence: v })} />
        <Text label="Holding company exemption evidence" value={w.sec.subsidiaryExemptionEvidence} onChange={(v) => sec({ subsidiaryExemptionEvidence: v })} />
        <Text label="Tribunal exemption evidence" value={w.sec.tribunalExemptionEvidence} onChange={(v) => sec({ tribunalExemptionEvidence: v })} />
      </section>

      <section aria-label="Other recorded considerations">
        <h2>Other recorded considerations</h2>
        <Text label="Possible breach of law or regulation" value={w.isa250Breach} onChange={(v) => work({ isa250Breach: v })} />
        <Choice label="Reportable irregularity considered" value={w.isa250Ri} options={considered} onChange={(v) => work({ isa250Ri: v })} />
        <Text label="Communication with those charged with governance" value={w.isa260Evidence} onChange={(v) => work({ isa260Evidence: v })} />
        <Text label="Control deficiencies communicated" value={w.isa265Evidence} onChange={(v) => work({ isa265Evidence: v })} />
        <Text label="Written representation" value={w.isa580Evidence} onChange={(v) => work({ isa580Evidence: v })} />
      </section>
    </>
  );
}
