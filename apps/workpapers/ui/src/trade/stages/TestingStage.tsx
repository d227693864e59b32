// The "Testing" stage: the sample list with its summary and the paper's
// conclusion, and one party at a time with its procedures.

import { brandMarkPng128 } from '@ledvik/ui-shared/workbook/brand-mark';

import { centsText } from '../../paper/amounts';
import { exactCents } from '../../paper/trialBalanceLines';
import { checkConfirmationReady, notKnown, prepareConfirmation, shownReason } from '../letters/confirmationLetter';
import { leadProcedureTexts, newPartyWork, type PartyWork, type ProcedureResponse, type TradePaper } from '../rules/document';
import { routeCounts, routeWords, testingRoutes } from '../rules/sampleSelection';
import { displayCurrency, formatAmount, settledAmount, settledShare, statementDifference, stillOpen } from '../rules/tieOut';
import { preparedTime } from '../workbook/tradeWorkbook';
import type { WindowOperations } from '../window/windowParts';
import { Legend } from './AgeingStage';
import { Choice, TextArea, TextField, Tick } from '../../paper/controls';
import { AmountInput, ResponseControls, statusOptions } from './controls';
import { displayGroups, inTestRoutes, PartyTable, routedParties, type RoutedParty } from './PartyTable';

interface Props {
  paper: TradePaper;
  ops: WindowOperations;
  party: string | null;
  setParty(id: string | null): void;
}

const abs = (v: bigint): bigint => (v < 0n ? -v : v);
const signOf = (paper: TradePaper): string => (paper.scope.ageingSign === '-1' ? '-1' : '1');
const shown = (cents: bigint | null): string => (cents === null ? '—' : formatAmount(centsText(cents), 'display'));
const finished = (status: string): boolean => status === 'completed' || status === 'not_applicable';

function decodeBase64(text: string): Uint8Array {
  const raw = atob(text);
  return Uint8Array.from(raw, (c) => c.charCodeAt(0));
}

function Counts({ paper }: { paper: TradePaper }) {
  const counts = routeCounts(paper);
  const unique = routedParties(paper).length;
  return (
    <ul className="tp-counts" aria-label="Counts">
      <li>{`Unique balances ${unique}`}</li>
      {testingRoutes.map((r) => (
        <li key={r}>{`${routeWords[r]} ${counts[r]}`}</li>
      ))}
    </ul>
  );
}

function SampleList({ paper, ops, setParty }: Props) {
  const routed = routedParties(paper);
  const inTest = routed.filter((r) => inTestRoutes.includes(r.route));
  const others = routed.filter((r) => !inTestRoutes.includes(r.route));
  const sign = signOf(paper);
  const total = inTest.reduce((s, r) => s + abs(exactCents(r.party.total) ?? 0n), 0n);
  const received = inTest.reduce((s, r) => s + (settledAmount(paper.work[r.party.id] ?? newPartyWork()) ?? 0n), 0n);
  const open = inTest.reduce((s, r) => s + (stillOpen(r.party, paper.work[r.party.id] ?? newPartyWork(), sign) ?? 0n), 0n);
  const allAnswered = inTest.length > 0 && inTest.every((r) => finished((paper.work[r.party.id] ?? newPartyWork()).response.status));
  const debtors = paper.kind === 'debtors';
  const groups = displayGroups(paper);
  const open_ = (id: string) => setParty(id);
  return (
    <section aria-label="Sample list">
      <Counts paper={paper} />
      <section className="tp-card" aria-label="The sample">
        <h2>The sample</h2>
        <p>These balances are the ones to test. When a receipt after year end is recorded on one of them, its share of that balance shows here.</p>
        <Legend />
        {groups.length === 0 ? (
          <p>Nothing is in the sample yet.</p>
        ) : (
          groups.map((g) => (
            <section key={g.name} aria-label={g.name}>
              <h3>{`${g.name} · ${g.members.length}`}</h3>
              <PartyTable paper={paper} rows={g.members} settlement button="Test" onOpen={open_} sampleTotal={total} label={g.name} />
            </section>
          ))
        )}
      </section>
      {allAnswered && (
        <section className="tp-card" aria-label="Sample summary">
          <h2>Sample summary</h2>
          <p>
            {`Sample total ${shown(total)}. ${debtors ? 'Received' : 'Paid'} ${received === 0n ? '—' : shown(received)}${
              total > 0n && received > 0n ? `, ${(received * 100n) / total}% of the sample` : ''
            }. Still open ${open === 0n ? '—' : shown(open)}.`}
          </p>
          <h3>Conclusion</h3>
          <p>{leadProcedureTexts.conclusion}</p>
          <ResponseControls
            response={paper.lead.conclusion}
            onChange={(conclusion) => ops.edit({ ...ops.paper(), lead: { ...ops.paper().lead, conclusion } })}
          />
        </section>
      )}
      <section className="tp-card" aria-label="Not in the sample">
        <h2>Not in the sample</h2>
        <PartyTable paper={paper} rows={others} settlement button="Test" onOpen={open_} label="Not in the sample" />
      </section>
    </section>
  );
}

function StepStatus({ label, value, onChange }: { label: string; value: string; onChange(v: string): void }) {
  return <Choice label={label} value={value} options={statusOptions(true)} onChange={onChange} />;
}

function PartyView({ paper, ops, party, setParty }: Props & { party: string }) {
  const routed = routedParties(paper);
  const me = routed.find((r) => r.party.id === party);
  if (me === undefined) {
    return (
      <section>
        <p>This balance is no longer in this year's analysis.</p>
        <button type="button" onClick={() => setParty(null)}>
          Back to the sample
        </button>
      </section>
    );
  }
  const inTest = inTestRoutes.includes(me.route);
  const list: RoutedParty[] = routed.filter((r) => inTestRoutes.includes(r.route) === inTest);
  const at = list.findIndex((r) => r.party.id === party);
  const work: PartyWork = paper.work[party] ?? newPartyWork();
  const debtors = paper.kind === 'debtors';
  const sign = signOf(paper);
  const currency = displayCurrency(paper);
  const noun = debtors ? 'receipt' : 'payment';
  const Noun = debtors ? 'Receipt' : 'Payment';
  const setWork = (patch: Partial<PartyWork>) => {
    const p = ops.paper();
    const base = p.work[party] ?? newPartyWork();
    ops.edit({ ...p, work: { ...p.work, [party]: { ...base, ...patch } } });
  };
  const setConfirmation = (patch: Partial<PartyWork['confirmation']>) => setWork({ confirmation: { ...work.confirmation, ...patch } });
  const setStatement = (patch: Partial<PartyWork['statement']>) => setWork({ statement: { ...work.statement, ...patch } });
  const setSettlement = (patch: Partial<PartyWork['settlement']>) => setWork({ settlement: { ...work.settlement, ...patch } });
  const blocker = debtors ? checkConfirmationReady(paper, me.party, work) : '';
  const share = settledShare(me.party, work, sign);
  const difference = statementDifference(me.party, work);

  const prepare = () =>
    ops.run('Preparing the confirmation', async () => {
      const out = await prepareConfirmation(ops.paper(), ops.token() ?? '', party, {
        save: (draft, token) => ops.save(draft, token === '' ? null : token),
        exportFile: async (name, bytes) => {
          try {
            const path = await ops.api.exportFile(name, bytes);
            return path === null ? { ok: false, cancelled: true } : { ok: true };
          } catch (failure) {
            return { ok: false, cancelled: false, message: failure instanceof Error ? failure.message : String((failure as { message?: unknown })?.message ?? '') };
          }
        },
        logo: async () => decodeBase64(brandMarkPng128),
        now: () => new Date().toISOString(),
      });
      // The save routine has put every saved version in the window; an unsaved drafting record stays as a draft.
      if (!out.saved) ops.replaceSaved(out.paper, out.token === '' ? null : out.token, false);
      ops.setMessage(out.message);
    });

  return (
    <section aria-label="Party">
      <Counts paper={paper} />
      <div className="tp-actions">
        <button type="button" disabled={at <= 0} onClick={() => setParty(list[at - 1]!.party.id)}>
          Previous party
        </button>
        <Choice
          label="Review party"
          value={party}
          options={routed.map((r) => [r.party.id, `${r.party.code} · ${r.party.name}`] as const)}
          onChange={(id) => setParty(id)}
        />
        <button type="button" disabled={at >= list.length - 1} onClick={() => setParty(list[at + 1]!.party.id)}>
          Next party
        </button>
      </div>
      <p>{`Balance ${at + 1} of ${list.length}`}</p>
      <h2>{`${me.party.code} · ${me.party.name}`}</h2>
      <p>{`${me.party.total === '' ? '—' : formatAmount(me.party.total, 'display')}${currency === null ? '' : ` ${currency}`} · ${routeWords[me.route]}`}</p>
      <p>Work down the steps. Each one is a procedure. Choosing this balance did not finish the test.</p>
      <p>{me.party.flags.length === 0 ? 'No review mark, so it is in the pool for the random draw.' : 'The mark says why it is here.'}</p>
      {work.related === 'yes' && <p>Confirm the related-party designation, and the reason, in the section below.</p>}

      <section className="tp-card" aria-label="Party identity and related parties">
        <h3>Party identity and related parties</h3>
        <p>Check who this balance is. If the party is related, write the reason.</p>
        <p>{`Source rows: ${me.party.rows.map((r) => `${String(r.sheet ?? '')}:${r.row} (${typeof r.group === 'string' && r.group !== '' ? r.group : 'no group'})`).join(', ')}`}</p>
        <Choice
          label="Related party designation"
          value={work.related}
          options={[
            ['unknown', 'Not assessed'],
            ['yes', 'Related party'],
            ['no', 'Not related'],
          ]}
          onChange={(related) => setWork({ related })}
        />
        <TextArea label="Designation reason / source" value={work.relatedReason} onChange={(relatedReason) => setWork({ relatedReason })} />
      </section>

      {debtors ? (
        <>
          <details className="tp-card" open aria-label="Confirmation preparation">
            <summary>Confirmation preparation</summary>
            <p>Write who the letter goes to, and where the reply should come back. Preparing the PDF does not send it.</p>
            <TextField label="Confirmation addressee" value={work.confirmation.addressee} onChange={(addressee) => setConfirmation({ addressee })} />
            <Tick
              label="I do not know who to address it to"
              checked={work.confirmation.addressee === notKnown}
              onChange={(on) => setConfirmation({ addressee: on ? notKnown : '' })}
            />
            <TextArea label="Delivery address" value={work.confirmation.address} onChange={(address) => setConfirmation({ address })} />
            <Tick label="I do not know the address" checked={work.confirmation.address === notKnown} onChange={(on) => setConfirmation({ address: on ? notKnown : '' })} />
            <TextArea label="Auditor reply address" value={work.confirmation.replyTo} onChange={(replyTo) => setConfirmation({ replyTo })} />
            {blocker !== '' && <p>{shownReason(blocker)}</p>}
            <button type="button" onClick={prepare}>
              Prepare confirmation PDF
            </button>
            {work.confirmation.draftedAt !== '' && (
              <p>{`Draft prepared: ${preparedTime(work.confirmation.draftedAt)}. Sending and receipt are recorded separately; this app sends nothing.`}</p>
            )}
          </details>
          <section className="tp-card" aria-label="Confirmation receipt and response">
            <h3>Confirmation receipt and response</h3>
            <p>Record when it was sent, when it came back, and any difference.</p>
            <StepStatus label="Confirmation response review status" value={work.confirmation.reviewStatus} onChange={(reviewStatus) => setConfirmation({ reviewStatus })} />
            <TextField label="Date sent" type="date" value={work.confirmation.sentAt} onChange={(sentAt) => setConfirmation({ sentAt })} />
            <TextField label="Date received" type="date" value={work.confirmation.receivedAt} onChange={(receivedAt) => setConfirmation({ receivedAt })} />
            <AmountInput label="Confirmation difference (signed)" value={work.confirmation.difference} onChange={(d) => setConfirmation({ difference: d })} />
            <TextArea label="Response and difference explanation" value={work.confirmation.response} onChange={(response) => setConfirmation({ response })} />
            <TextField label="Confirmation receipt / response evidence" value={work.confirmation.evidence} onChange={(evidence) => setConfirmation({ evidence })} />
          </section>
        </>
      ) : (
        <details className="tp-card" open aria-label="Supplier statement reconciliation">
          <summary>Supplier statement reconciliation</summary>
          <p>Put the supplier's statement beside this balance and explain the difference.</p>
          <StepStatus label="Statement reconciliation status" value={work.statement.status} onChange={(status) => setStatement({ status })} />
          <TextField label="Statement date" type="date" value={work.statement.date} onChange={(date) => setStatement({ date })} />
          <AmountInput label="Statement balance (same sign as ageing)" value={work.statement.balance} onChange={(balance) => setStatement({ balance })} />
          <TextField label="Statement reconciling items (signed)" value={work.statement.reconciling} onChange={(reconciling) => setStatement({ reconciling })} />
          <TextField label="Statement / supplier identity evidence" value={work.statement.evidence} onChange={(evidence) => setStatement({ evidence })} />
          <TextArea label="Statement reconciliation explanation" value={work.statement.explanation} onChange={(explanation) => setStatement({ explanation })} />
          <p>{`Ageing less statement and reconciling items: ${shown(difference)}`}</p>
        </details>
      )}

      <section className="tp-card" aria-label={`Subsequent ${debtors ? 'receipts' : 'payments'}`}>
        <h3>{`Subsequent ${debtors ? 'receipts' : 'payments'}`}</h3>
        <p>
          {debtors
            ? 'Record money received after year end, one line for each date. The share of this balance follows the total.'
            : 'Record payments after year end, one line for each date. The share of this balance follows the total.'}
        </p>
        <StepStatus label="Subsequent settlement status" value={work.settlement.status} onChange={(status) => setSettlement({ status })} />
        <TextField label="Settlement date" type="date" value={work.settlement.date} onChange={(date) => setSettlement({ date })} />
        <AmountInput label="Settlement amount (positive magnitude)" value={work.settlement.amount} onChange={(amount) => setSettlement({ amount })} />
        {work.settlement.more.map((m, i) => (
          <div key={m.id} className="tp-actions">
            <TextField
              label={`${Noun} ${i + 2} date`}
              type="date"
              value={m.date}
              onChange={(date) => setSettlement({ more: work.settlement.more.map((x) => (x.id === m.id ? { ...x, date } : x)) })}
            />
            <AmountInput
              label={`${Noun} ${i + 2} amount`}
              value={m.amount}
              onChange={(amount) => setSettlement({ more: work.settlement.more.map((x) => (x.id === m.id ? { ...x, amount } : x)) })}
            />
            <button type="button" onClick={() => setSettlement({ more: work.settlement.more.filter((x) => x.id !== m.id) })}>
              {`Remove ${noun} ${i + 2}`}
            </button>
          </div>
        ))}
        <button type="button" onClick={() => setSettlement({ more: [...work.settlement.more, { id: `${noun}:${crypto.randomUUID()}`, date: '', amount: '' }] })}>
          {`Add another ${noun} on a different date`}
        </button>
        <TextArea label="How you confirmed these were not for invoices raised after year end" value={work.settlement.cutoff} onChange={(cutoff) => setSettlement({ cutoff })} />
        <TextField label="Bank / allocation evidence" value={work.settlement.evidence} onChange={(evidence) => setSettlement({ evidence })} />
        <TextArea
          label="Settlement differences and remaining balance explanation"
          value={work.settlement.explanation}
          onChange={(explanation) => setSettlement({ explanation })}
        />
        <p>
          {share === null
            ? 'The share of this balance appears once the amount and the report sign are entered.'
            : `${debtors ? 'Received' : 'Paid'} after year end: ${share}% of this balance.`}
        </p>
        <p>{`Still open: ${shown(stillOpen(me.party, work, sign))}.`}</p>
      </section>

      <section className="tp-card" aria-label="Impairment and classification">
        <h3>Impairment and classification</h3>
        <p>Note recoverability, classification, and any journal you would propose.</p>
        <TextArea
          label={debtors ? 'Impairment considerations and supporting evidence' : 'Long-outstanding credit / debit balance considerations'}
          value={work.impairment}
          onChange={(impairment) => setWork({ impairment })}
        />
        <TextArea label="Classification and unresolved matters" value={work.classification} onChange={(classification) => setWork({ classification })} />
        <TextField label="Proposed reclassification / adjustment journal reference" value={work.journal} onChange={(journal) => setWork({ journal })} />
      </section>

      <section className="tp-card" aria-label="Overall testing response">
        <h3>Overall testing response</h3>
        <p>Say what you found, and point to the evidence. This is the conclusion for this balance.</p>
        <ResponseControls response={work.response} onChange={(response: ProcedureResponse) => setWork({ response })} />
      </section>
      <div className="tp-actions">
        <button type="button" disabled={at >= list.length - 1} onClick={() => setParty(list[at + 1]!.party.id)}>
          Next balance
        </button>
        <button type="button" onClick={() => setParty(null)}>
          Back to the sample
        </button>
      </div>
    </section>
  );
}

export function TestingStage(props: Props) {
  return props.party === null ? <SampleList {...props} /> : <PartyView {...props} party={props.party} />;
}
