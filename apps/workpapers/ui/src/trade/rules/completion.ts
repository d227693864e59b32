// The one check the trade screens run over the whole paper before a save
// or a workbook: it refuses half-recorded work (a completed procedure
// without evidence, an amount that is not an amount, a date that is not a
// date, a settlement dated before the year end). It does not judge the
// audit.

import type { ProcedureResponse, TradePaper } from './document';
import { groupProcedureKeys, isRealDate, leadKeys } from './document';
import { controlAmount, leadAmountsUsed } from './tieOut';
import { exactCents, isExactCent } from '../../paper/trialBalanceLines';

// Members the opening does not type (further settlements, payment rows' texts) are read as
// found: a member that is not a text is never taken as entered evidence nor as an amount.
const blank = (text: unknown): boolean => typeof text !== 'string' || text.trim() === '';
const entered = (value: unknown): boolean => value !== undefined && value !== '';
const notAmount = (value: unknown): boolean => entered(value) && !isExactCent(value);
const further = (more: unknown[]): { date: unknown; amount: unknown }[] =>
  more.map((m) => (typeof m === 'object' && m !== null ? (m as { date: unknown; amount: unknown }) : { date: null, amount: null }));

/** The response rule: completed needs evidence and a finding, not applicable a reason. */
function responseProblem(status: string, evidence: string, finding: string): string | null {
  if (status === 'completed' && (blank(evidence) || blank(finding))) return 'Completed procedures need evidence and a finding.';
  if (status === 'not_applicable' && blank(finding)) return 'N/A needs a reason.';
  return null;
}

const ofResponse = (r: ProcedureResponse) => responseProblem(r.status, r.evidence, r.finding);

/** The messages that stop a save or an export, in order and each once; empty when the paper may be saved. */
export function checkTradePaperComplete(paper: TradePaper): string[] {
  const messages: string[] = [];
  const add = (message: string | null): void => {
    if (message !== null && !messages.includes(message)) messages.push(message);
  };
  const when = (condition: boolean, message: string): void => add(condition ? message : null);

  for (const key of leadKeys) add(ofResponse(paper.lead[key]));
  for (const review of Object.values(paper.comparison.reviews)) {
    add(ofResponse(review.response));
    when(review.identity !== 'unreviewed' && blank(review.identityEvidence), 'Comparison identity decisions need supporting evidence.');
  }
  for (const key of groupProcedureKeys) add(ofResponse(paper.comparison.groupProcedures[key].response));

  const used = leadAmountsUsed(paper);
  const monetary = [
    used.priorGL,
    used.priorTB,
    used.priorLead,
    used.currentGL,
    used.currentTB,
    used.adjustments,
    controlAmount(paper),
    paper.scope.reconciling,
    paper.days.opening,
    paper.days.denominator,
    paper.material,
    paper.specificMateriality,
    paper.liabilities.threshold,
  ];
  when(monetary.some(notAmount), 'Correct incomplete monetary inputs before saving or exporting.');

  const search = paper.liabilities;
  if (search.rows.length > 0) {
    const windowWrong =
      !isRealDate(search.start) ||
      !isRealDate(search.end) ||
      search.start <= paper.yearEnd ||
      search.end < search.start ||
      search.rows.some((row) => !(row.date >= search.start && row.date <= search.end));
    when(windowWrong, 'The retained payments must fit the stated post-year-end search window.');
  }
  const threshold = exactCents(search.threshold);
  when(
    search.rows.some((row) => row.selected || row.response.status === 'completed') && (threshold === null || threshold < 0n || blank(search.completeness)),
    'Selected payments need an explicit nonnegative threshold and population completeness evidence.',
  );

  const afterYearEnd = (date: unknown) => isRealDate(date) && date > paper.yearEnd;
  for (const work of Object.values(paper.work)) {
    const { confirmation, settlement, statement } = work;
    const more = further(settlement.more);
    add(ofResponse(work.response));
    add(responseProblem(confirmation.reviewStatus, confirmation.evidence, confirmation.response));
    add(responseProblem(settlement.status, settlement.evidence, settlement.explanation));
    add(responseProblem(statement.status, statement.evidence, statement.explanation));
    when(
      confirmation.reviewStatus === 'completed' && (blank(confirmation.sentAt) || blank(confirmation.receivedAt)),
      'Reviewed confirmation responses need sent and received dates.',
    );
    when(
      settlement.status === 'completed' && (blank(settlement.amount) || blank(settlement.date)),
      'Completed settlement procedures need actual amount, date and supporting evidence.',
    );
    when(
      statement.status === 'completed' && (blank(statement.date) || !isExactCent(statement.balance) || !isExactCent(statement.reconciling)),
      'Completed statement reconciliation needs the statement date, balance and reconciling amount.',
    );
    when(work.related === 'yes' && blank(work.relatedReason), 'Related-party designation needs a reason.');
    const amounts = [confirmation.difference, settlement.amount, ...more.map((m) => m.amount), statement.balance, statement.reconciling];
    when(amounts.some(notAmount), 'Correct incomplete procedure amounts.');
    if (settlement.amount !== '') {
      const cents = exactCents(settlement.amount);
      when(
        cents === null || cents < 0n || !afterYearEnd(settlement.date) || blank(settlement.evidence),
        'Subsequent settlement needs a positive/zero amount, post-year-end date and evidence.',
      );
    }
    for (const entry of more) {
      if (blank(entry.amount)) continue;
      const cents = exactCents(entry.amount);
      when(cents === null || cents < 0n || !afterYearEnd(entry.date), 'Each further receipt or payment needs a post-year-end date and an amount of zero or more.');
    }
    const anySettled = !blank(settlement.amount) || more.some((m) => !blank(m.amount));
    when(anySettled && blank(settlement.cutoff), 'Say how you confirmed these payments are not for invoices raised after year end.');
    const dates = [confirmation.sentAt, confirmation.receivedAt, statement.date, settlement.date, ...more.map((m) => m.date)];
    when(
      dates.some((d) => entered(d) && !isRealDate(d)),
      'Correct invalid procedure dates.',
    );
    when(
      confirmation.receivedAt !== '' && confirmation.sentAt !== '' && confirmation.receivedAt < confirmation.sentAt,
      'Confirmation receipt cannot precede sending.',
    );
    when(
      confirmation.receivedAt !== '' && (confirmation.sentAt === '' || blank(confirmation.evidence)),
      'Record sending and receipt evidence separately.',
    );
  }

  for (const row of search.rows) {
    add(ofResponse(row.response));
    when(
      row.response.status === 'completed' && (blank(row.servicePeriod) || row.recordedAtYearEnd === 'unknown' || blank(row.liability)),
      'Completed liability searches need the supply period, recorded-at-year-end decision and liability assessment.',
    );
  }
  return messages;
}
