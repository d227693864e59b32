// The sheets of the opening balance test working paper, laid out from the
// export model: the comparison with its explanations, the procedure review
// and the accepted source-row trace with its provenance. Loaded only when
// the user exports.

import { WorkbookWriter } from '@ledvik/ui-shared/workbook/writer';
import { countOf } from '@ledvik/ui-shared/display';
import { BRIDGED_STATUS, openingDate } from '../journals/results';
import type { OpeningBalanceExportModel } from './exportModel';
import { amountCell, amountDisplay, PaperSheet, textCell } from './workbookBlocks';

export const OPENING_BALANCE_EXPORT_SHEETS = ['Opening balance test', 'Review', 'Reconciliation', 'Source rows'] as const;
const FOOTER = 'Opening Balance Test';
const PART_SIZE = 30_000;

/** A provenance value in consecutive parts of at most 30,000 characters (one empty part for an empty value). */
export function provenanceParts(value: string): string[] {
  if (value === '') return [''];
  const parts: string[] = [];
  for (let at = 0; at < value.length; at += PART_SIZE) parts.push(value.slice(at, at + PART_SIZE));
  return parts;
}

function comparisonSheet(book: WorkbookWriter, model: OpeningBalanceExportModel): void {
  const sheet = new PaperSheet(book, OPENING_BALANCE_EXPORT_SHEETS[0], [18, 44, 21, 21, 21, 48], FOOTER);
  const c = model.comparison;
  sheet.title('Opening balance test · reconciliation');
  sheet.fields([
    ['Entity', model.clientName],
    ['Audit year ended', model.yearEnd],
    ['Comparing balances at', c.priorClosingDate],
    ['Opening position for', openingDate(c.priorClosingDate)],
    ['Audited closing balances', c.auditedSource ?? 'Not imported'],
    ['Client comparative balances', c.clientSource ?? 'Not imported'],
    ['Saved revision', model.frozenRevision],
    ['Conclusion state', model.conclusionStatus],
  ]);
  sheet.section('Account comparison · difference is audited minus client · credits in brackets');
  const headerRow = sheet.rowCount + 1;
  const missing = (state: string, absent: string) => (state === 'absent' ? absent : 'Not imported');
  sheet.table(
    [
      'Account code',
      'Description',
      `Audited closing balance ${c.priorClosingDate}`,
      `Client comparative balance ${c.priorClosingDate}`,
      'Difference (audited \u2212 client)',
      'Explanation / status',
    ],
    [],
  );
  sheet.printTitles(headerRow);
  for (const row of c.rows) {
    sheet.row(
      [
        textCell(row.otherCode !== '' ? `${row.code} · client ${row.otherCode}` : row.code),
        textCell(row.description),
        row.audited !== null ? amountCell(row.audited) : missing(row.auditedState, 'Not in audited file'),
        row.client !== null ? amountCell(row.client) : missing(row.clientState, 'Not in client file'),
        amountCell(row.difference),
        textCell(row.status),
      ],
      [3, 4, 5],
    );
  }
  const s = c.summary;
  sheet.row(
    [
      'Total',
      textCell(`${s.accounts} accounts`),
      amountCell(s.auditedTotal),
      amountCell(s.clientTotal),
      amountCell(s.netDifference),
      textCell(`Sum of the individual differences: ${amountDisplay(s.absoluteDifference)}`),
    ],
    [3, 4, 5],
    'section',
  );
  sheet.section('Summary');
  const e = c.explanationSummary;
  sheet.fields([
    ['Agree', s.agreed],
    ['Differ', s.differences],
    ...(s.bridged > 0 ? ([[BRIDGED_STATUS, countOf(s.bridged, 'line')]] as const) : []),
    ['Only in the audited file', `${countOf(s.auditedOnly, 'account')} · ${amountDisplay(s.auditedOnlyTotal)}`],
    ['Only in the client file', `${countOf(s.clientOnly, 'account')} · ${amountDisplay(s.clientOnlyTotal)}`],
    ['Net difference (audited \u2212 client)', amountDisplay(s.netDifference)],
    ['Sum of the individual differences', amountDisplay(s.absoluteDifference)],
    ['Explanations', `${e.confirmed} confirmed · ${e.suggested} suggested, not confirmed${e.checkAgain > 0 ? ` · ${e.checkAgain} to check again` : ''}`],
    ['Differences still to explain', countOf(e.stillToExplain, 'line')],
  ]);
  sheet.section('Explained differences');
  if (c.explanations.length === 0) sheet.fields([['Explanations', 'None confirmed yet']]);
  for (const x of c.explanations) {
    sheet.fields([
      [x.kind, `${x.reference !== '' ? `${x.reference} · ` : ''}${x.note}${x.current ? '' : ' · balances changed since; check again'}`],
      ['Treatment', x.kind === 'Reclassification' ? 'Presentation allocation \u2014 no journal to post' : 'Proposed adjustment journal \u2014 not posted by this tool'],
    ]);
    sheet.table(
      ['Account code', 'Account', 'Debit', 'Credit', '', ''],
      x.lines.map((l) => [l.code, l.description, l.debit === '0' ? null : l.debit, l.credit === '0' ? null : l.credit]),
      [3, 4],
    );
  }
  sheet.section('Closing retained earnings bridge');
  const bridge = c.bridge;
  if (bridge) {
    sheet.table(['', 'Line', 'Audited file', 'Client file', '', ''], bridge.lines.map((l) => [null, l.label, l.audited, l.client]), [3, 4]);
    sheet.fields([
      ['Difference (audited \u2212 client)', amountDisplay(bridge.difference)],
      ['Retained income accounts differ by', amountDisplay(bridge.retainedDifference)],
      ['Income and expense balances differ by', amountDisplay(bridge.profitDifference)],
      ['Explained by confirmed prior-year adjustments', amountDisplay(bridge.explained)],
      ['Not yet explained (never posted to retained income)', amountDisplay(bridge.remainder)],
      ['Bridge status', bridge.status],
      ['How it was read', bridge.evidence.join('\n')],
    ]);
  } else {
    sheet.fields([['Bridge', 'Available once both files are imported']]);
  }
  sheet.section('Profit and retained earnings');
  for (const check of c.profitChecks) {
    sheet.fields([
      [`${check.side} classification checks`, check.period],
      ['Balance sheet / income statement / unclassified', [check.balanceSheet, check.incomeStatement, check.unknown].map(amountDisplay).join(' / ')],
      ['All balances', amountDisplay(check.ledgerTotal)],
      ['Estimated profit / (loss)', amountDisplay(check.profit)],
      ['Retained earnings per TB', check.retainedIncome === null ? 'Not identified' : amountDisplay(check.retainedIncome)],
      ['Printed profit / (loss)', amountDisplay(check.reportedProfit)],
      ['Profit check', check.status],
    ]);
  }
  sheet.fields([
    ['Classification evidence', 'Source sections, account types, matched accounts and saved auditor corrections. A zero total alone does not prove classification.'],
  ]);
  sheet.table(['Account', 'Classification', '', '', '', ''], c.rows.map((row) => [row.code, row.classification]));
  sheet.section('Decisions made while reading the files');
  if (c.decisions.length === 0) {
    sheet.fields([
      [
        'Decisions',
        'No explicit row decisions recorded. Source evidence and unconfirmed membership are listed separately; this does not establish every row as an account or report control.',
      ],
    ]);
  } else {
    sheet.table(['File', 'Source row', 'Account / line', 'Outcome', 'Reason', ''], c.decisions.map((d) => [d.side, d.row, d.code, d.outcome, d.reason]));
  }
  sheet.section('Conclusion');
  sheet.fields([
    ['Authored conclusion', model.conclusionAuthored ? model.conclusionText : 'No conclusion recorded yet. The Review sheet lists the open findings.'],
    ['Conclusion by', model.conclusionActor],
    ['Conclusion date', model.conclusionDate],
  ]);
  sheet.end();
}

function reviewSheet(book: WorkbookWriter, model: OpeningBalanceExportModel): void {
  const sheet = new PaperSheet(book, OPENING_BALANCE_EXPORT_SHEETS[1], [13, 38, 19, 21, 34, 33, 26, 30], FOOTER);
  sheet.title('Opening Balance Test · review');
  sheet.section('Entity and objective');
  sheet.fields([
    ['Entity', model.clientName],
    ['Year end', model.yearEnd],
    ['Prior close', model.priorClosingDate],
    ['Route', model.route],
    ['Comparatives', model.comparativeBasis],
    ['Saved revision', model.frozenRevision],
    ['Objective', 'Document opening-balance evidence, reconciliation and auditor conclusions for the selected engagement.'],
    ['Method approval', model.methodApproval],
    ['Method version', model.methodVersion],
    ['Technical state', model.technicalStatus],
    ['Amount display', 'Amounts too large for an exact Excel numeric cell remain text with a cell note.'],
  ]);
  sheet.section('Procedure work and reviewer evidence');
  sheet.table(
    ['ID', 'Action / source', 'Applicability / rationale', 'Response', 'Evidence references', 'Work / exception note', 'Preparer / date', 'Reviewer / date / extent'],
    model.procedures.map((p) => [
      p.id,
      `${p.action}\n${p.source}\nExpected: ${p.expectedEvidence}`,
      p.applicabilityReason !== '' ? `${p.applicability} · ${p.applicabilityReason}` : p.applicability,
      `${p.status}${p.current ? ' · current' : ' · unconfirmed or stale'}`,
      p.evidence,
      p.note,
      `${p.preparer} ${p.preparedOn}`,
      `${p.reviewer} ${p.reviewedOn} ${p.reviewExtent}`,
    ]),
  );
  sheet.section('M27 · linked findings and exception summary');
  sheet.fields([
    ['Findings', model.findings.length > 0 ? model.findings.join('; ') : 'None recorded by the current calculations'],
    ['Conclusion state', model.conclusionStatus],
    ['Authored conclusion', model.conclusionText],
    ['Conclusion by', model.conclusionActor],
    ['Conclusion date', model.conclusionDate],
    ['Evidence sufficiency assertion', model.conclusionEvidenceSufficient ? 'Auditor marked sufficient' : 'Not asserted'],
    ['Release limit', 'Proposed method pending firm approval; this working paper does not select an audit opinion.'],
  ]);
  sheet.printTitles(1);
  sheet.end();
}

function reconciliationSheet(book: WorkbookWriter, model: OpeningBalanceExportModel): void {
  const sheet = new PaperSheet(book, OPENING_BALANCE_EXPORT_SHEETS[2], [25, 28, 24, 24, 24, 28, 38, 34], FOOTER);
  const r = model.results;
  const notYet = (value: string | null) => (value === null ? 'Not calculated yet' : amountDisplay(value));
  sheet.title('Opening Balance Test · detailed reconciliation');
  sheet.section('Accepted source scope and basis');
  sheet.section('Reviewed opening result · proposed journals are not posted');
  sheet.fields([
    ['Calculation version', 'opening-results-v2'],
    ['Saved revision', model.frozenRevision],
    ['Client comparable before', r.bridge?.client.comparable != null ? amountDisplay(r.bridge.client.comparable) : 'Not calculated yet'],
    ['Eligible proposed effect', amountDisplay(r.eligibleEffect)],
    ['Client after eligible proposed journals', notYet(r.clientAfter)],
    ['Audited target less client after', notYet(r.residual)],
    ['Unresolved blockers', r.blockers.length > 0 ? r.blockers.join('\n') : 'No arithmetic blocker; auditor conclusion remains separate'],
  ]);
  // The decisions each comparison line belongs to, current ones first.
  const decisionIds = new Map<string, string[]>();
  for (const d of [...r.decisions.current, ...r.decisions.stale]) {
    for (const key of new Set(d.members.map((m) => m.key))) {
      const ids = decisionIds.get(key);
      if (ids) ids.push(d.id);
      else decisionIds.set(key, [d.id]);
    }
  }
  sheet.table(
    ['Account', 'Description', 'Original difference', 'Allocated', 'Remaining', 'Status', 'Source identity', 'Allocation IDs'],
    r.allocations.map((a) => {
      const ids = decisionIds.get(a.row.key) ?? [];
      return [
        a.row.code !== '' ? a.row.code : 'No code supplied',
        a.row.description,
        a.difference,
        a.allocated,
        a.remaining,
        a.status,
        JSON.stringify([a.row.auditedRows.map((row) => row.id), a.row.clientRows.map((row) => row.id)]),
        ids.join('; '),
      ];
    }),
    [3, 4, 5],
  );
  for (const journal of r.journals) {
    sheet.section(`Proposed journal ${journal.id} · ${journal.readyForReview ? 'ready for review' : 'Draft \u2014 blocked'}`);
    sheet.fields([
      ['Opening date', journal.date !== '' ? journal.date : 'No date recorded'],
      ['Blockers', journal.blockers.join('\n')],
      ['Verified wording', journal.explanation ?? 'Unresolved; wording not generated'],
    ]);
    sheet.table(
      ['Actual destination', 'Description', 'Debit', 'Credit', 'Client row ID', 'Nominal-origin keys', '', ''],
      journal.lines.map((l) => [l.code !== '' ? l.code : 'No code supplied', l.description, l.debit, l.credit, l.destinationRowId ?? 'Choose destination account', l.originKeys.join('; ')]),
      [3, 4],
    );
    sheet.table(
      ['Account', 'Description', 'Before', 'Effect', 'After', 'Client row ID', '', ''],
      journal.balances.map((b) => [b.code, b.description, b.before, b.effect, b.after, b.rowId]),
      [3, 4, 5],
    );
  }
  sheet.table(
    ['Role', 'Workbook', 'Sheet', 'Balance date', 'Report date', 'Scope', 'Profit representation / basis', 'Accepted raw total'],
    model.sources.map((s) => [s.role, s.basename, s.sheet, s.balanceDate, s.reportDate, s.scope, `${s.representation} / ${s.basis}`, s.total]),
    [8],
  );
  sheet.fields(model.sources.filter((s) => s.measure !== undefined).map((s) => [`Selected balance measure · ${s.role}`, s.measure ?? null] as const));
  const unavailable = (value: string | null) => (value === null ? 'unavailable' : value);
  sheet.section('Both retained-earnings bridges · signed debit positive / credit negative');
  sheet.table(
    ['Side', 'Status', 'Raw control', 'Raw RE', 'Remaining P&L', 'Direct equity', 'RE equivalent', 'Transfer / derived control'],
    model.bridges.map((b) => [b.side, b.status, b.rawTotal, b.retainedRaw, b.remainingProfit, b.remainingEquity, b.equivalent, `${unavailable(b.transfer)} / ${unavailable(b.derivedTotal)}`]),
    [3, 4, 5, 6, 7],
  );
  sheet.table(
    ['Side', 'Source scope', 'Closing basis', 'Representation', 'Basis evidence', '', '', ''],
    model.bridges.map((b) => [b.side, b.scope, b.basis, b.representation, b.evidence]),
  );
  sheet.fields([['Closing review note', model.closingNote]]);
  sheet.section('Selected bridge ownership and supporting evidence · see basis status above');
  sheet.table(
    ['Side', 'Owner R/U/E', 'Source row ID', 'Source row', 'Account code', 'Raw amount', 'Evidence', 'Source / review reference'],
    model.bridgeOwners.map((o) => [o.side, o.owner, o.id, o.row, o.code, o.amount, o.evidence, o.reference]),
    [6],
  );
  sheet.table(
    ['Side', 'Report-only amount', 'Period', 'Reference', 'Rationale', 'Assurance', 'Auditor approval', 'Scope'],
    model.reportOnly.map((r) => [r.side, r.amount, r.period, r.reference, r.rationale, r.assurance, r.approved ? 'Approved' : 'Unconfirmed', 'Limited; no ledger row or conservation claim']),
    [2],
  );
  const manual = model.manualProfit as { amount: string; period: string; reference: string } | null;
  if (manual) sheet.fields([['Manual AFS profit corroboration', [manual.amount, manual.period, manual.reference].join(' · ')]]);
  sheet.section('Reversible source-row offsets and aggregate RE movement');
  sheet.table(['Side', 'Source row ID', 'Offset', '', '', '', '', ''], model.bridgeOffsets.map((o) => [o.side, o.row, o.offset]), [3]);
  sheet.section('Independent AFS retained earnings and three checks');
  if (model.afs) {
    const afs = model.afs;
    sheet.row([textCell('AFS amount'), amountCell(afs.amount)], [2]);
    sheet.fields([
      ['AFS units / polarity / precision', [afs.units, afs.polarity, afs.precision].join(' / ')],
      ['AFS period / version / reference', [afs.period, afs.version, afs.reference].join(' / ')],
    ]);
  }
  sheet.table(['Check', 'Signed difference', '', '', '', '', '', ''], model.checks.map((k) => [k.name, k.difference]), [2]);
  sheet.section('Raw mapped groups · original differences remain visible');
  sheet.table(
    ['Group', 'Kind', 'Prior row IDs', 'Client row IDs', 'Prior raw', 'Client raw', 'Difference', 'Auditor mapping note'],
    model.groups.map((g) => [g.id, g.kind, g.priorRows, g.clientRows, g.prior, g.client, g.difference, g.note]),
    [5, 6, 7],
  );
  sheet.section('Unmatched raw accounts, including zero balances');
  sheet.table(['Side', 'Source row', 'Code', 'Description', 'Amount', '', '', ''], model.unmatched.map((u) => [u.side, u.row, u.code, u.description, u.amount]), [5]);
  sheet.section('Comparable nominal-detail differences');
  sheet.fields([['Availability', model.nominalObservation]]);
  sheet.table(['Group', 'Prior raw', 'Client raw', 'Difference', '', '', '', ''], model.nominal.map((n) => [n.id, n.prior, n.client, n.difference]), [2, 3, 4]);
  sheet.section('Movement decisions · no posting or automatic error judgment');
  sheet.table(
    ['Observed groups', 'Auditor status', 'Treatment', 'Reason / evidence', '', '', '', ''],
    model.movements.map((m) => [m.groups, m.current ? m.status : `${m.status} · stale`, m.treatment, m.note]),
  );
  sheet.section('Remaining residual groups after confirmed treatments only');
  sheet.table(
    ['Group', 'Prior derived', 'Client derived', 'Difference', 'Category', '', '', ''],
    model.residuals.map((g) => [g.group, g.prior, g.client, g.difference, g.category]),
    [2, 3, 4],
  );
  sheet.printTitles(1);
  sheet.end();
}

function sourceRowsSheet(book: WorkbookWriter, model: OpeningBalanceExportModel): void {
  const sheet = new PaperSheet(book, OPENING_BALANCE_EXPORT_SHEETS[3], [28, 18, 27, 75, 24], FOOTER);
  sheet.title('Opening Balance Test · accepted source-row trace');
  sheet.table(
    ['Source role', 'Source row', 'Account code as text', 'Description', 'Signed raw amount'],
    model.rawRows.map((row) => [
      row.side,
      row.row,
      row.identityOrigin === 'sourceNameOnly' ? `${row.code} [derived from name; source code blank]` : row.code,
      row.description,
      row.amount,
    ]),
    [5],
  );
  sheet.printTitles(1, 2);
  if (model.retainedZeroRows !== undefined) {
    sheet.section('Unclassified zero rows · membership unconfirmed');
    sheet.table(
      ['Source / physical row', 'Literal source label', 'Reported period / header', 'Original cell / explicit zero', 'Disposition and reason'],
      model.retainedZeroRows.map((z) => [
        `${z.side} · row ${z.row}`,
        z.label,
        `${z.period} · ${z.headerAddress}: ${z.heading}`,
        `${z.cellAddress}: ${z.raw}`,
        `${z.disposition}. ${z.reason}`,
      ]),
    );
  }
  sheet.section('Saved provenance and explicit unknowns · original source cells retained');
  for (const [label, value] of model.provenance) {
    const parts = provenanceParts(value);
    sheet.fields(parts.map((part, i) => [`${label} · part ${i + 1}/${parts.length}`, part] as const));
  }
  sheet.end();
}

/**
 * The working paper's bytes: the properties and the four sheets, each with
 * its print area, written sheet by sheet.
 */
export async function buildOpeningBalanceXlsx(model: OpeningBalanceExportModel): Promise<Uint8Array> {
  const book = new WorkbookWriter({ creator: 'Ledvik Audit', subject: 'Opening balance working paper', title: 'Opening Balance Test' });
  comparisonSheet(book, model);
  reviewSheet(book, model);
  reconciliationSheet(book, model);
  sourceRowsSheet(book, model);
  return book.finish();
}
