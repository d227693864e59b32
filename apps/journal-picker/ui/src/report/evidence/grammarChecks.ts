// The reopening checks that belong to each heading-led grammar: that the
// receipt and the saved population describe the same physical report, row by
// row, journal by journal, and for a batch listing entry by entry with its
// control totals. Each check throws "The saved journal source evidence
// <phrase>." on the first fault.

import { composite_key, ordered_source_code_counts, type SourceCodeCount } from './receipt';
import { batch_exclusion_reason } from '../grammars/batchListing';
import { sumCents } from '../journalValues';
import {
  check_line_fields,
  isDateForm,
  isInteger,
  isObject,
  isRealDate,
  isRealDateOrNull,
  isText,
  isTextOrNull,
  isBlank,
  refuse,
  type Json,
} from './receiptChecks';

/** Source row to its saved line and the journal holding it. */
export type LineMap = Map<number, { journal: Json; line: Json }>;

const dispositionsOf = (receipt: Json) => receipt.rowDispositions as Json[];
const rolesOf = (receipt: Json) => new Set((receipt.selectedColumnRoles as Json[]).map((r) => r.role as string));

function checkPostingLinks(receipt: Json, lines: LineMap): void {
  const postings = dispositionsOf(receipt).filter((d) => d.disposition === 'posting');
  if (postings.length !== lines.size) refuse('does not match the complete parsed source posting population');
  for (const d of postings) {
    const found = lines.get(d.row as number);
    if (found === undefined || d.journalId !== found.journal.journalId) refuse('has a posting row linked to the wrong journal');
  }
}

function exactSum(values: unknown[]): number {
  const sum = sumCents(values as number[]);
  if (!sum.ok) throw new Error(sum.message);
  return sum.cents;
}

/** A paired listing: each posting row with its companion row directly below, in one journal and one Batch ID. */
export function check_paired_listing_receipt(receipt: Json, lines: LineMap): void {
  const rows = receipt.headerRows as number[];
  if (rows.length !== 2 && rows.length !== 3) refuse('has an unsupported paired header tier');
  checkPostingLinks(receipt, lines);
  const roles = [...rolesOf(receipt)];
  const namespaceCount = roles.filter((role) => role === 'book' || role === 'series' || role === 'fiscal year').length;
  const dispositions = dispositionsOf(receipt);
  const batchOf = new Map<string, string>();
  dispositions.forEach((d, index) => {
    const row = d.row as number;
    if (d.disposition === 'posting') {
      if (d.relatedRow !== row + 1) refuse('has a nonadjacent companion link');
      const next = dispositions[index + 1];
      if (next === undefined || next.disposition !== 'continuationMetadata' || next.relatedRow !== row || next.journalId !== d.journalId) {
        refuse('has a nonreciprocal companion link');
      }
      const journalId = d.journalId as string;
      let reference = journalId;
      if (namespaceCount > 0) {
        let parts: unknown;
        try {
          parts = JSON.parse(journalId);
        } catch {
          parts = null;
        }
        if (!Array.isArray(parts) || parts.length !== namespaceCount + 1 || !parts.every((p) => isText(p) && !isBlank(p))) {
          refuse('has an invalid paired namespace key');
        }
        reference = (parts as string[])[namespaceCount];
      }
      const { journal, line } = lines.get(row)!;
      const evidence = line.companionEvidence;
      const continuation = line.continuationRows;
      if (
        line.reference !== reference ||
        line.date !== journal.date ||
        !Array.isArray(continuation) ||
        continuation.length !== 1 ||
        continuation[0] !== d.relatedRow ||
        !isObject(evidence) ||
        evidence.sourceRow !== d.relatedRow ||
        !isText(evidence.batchId) ||
        evidence.batchId === '' ||
        !isText(evidence.contraAccount) ||
        evidence.contraAccount === '' ||
        !isTextOrNull(evidence.userId) ||
        !(evidence.postingUserId === undefined || isTextOrNull(evidence.postingUserId))
      ) {
        refuse('has posting metadata inconsistent with its row links');
      }
      const batchId = (evidence as Json).batchId as string;
      const seen = batchOf.get(journalId);
      if (seen !== undefined && seen !== batchId) refuse('has conflicting paired batch identity');
      batchOf.set(journalId, batchId);
    } else if (d.disposition === 'continuationMetadata') {
      const previous = dispositions[index - 1];
      if (d.relatedRow !== row - 1 || previous === undefined || previous.disposition !== 'posting' || previous.relatedRow !== row || previous.journalId !== d.journalId) {
        refuse('has orphan companion metadata');
      }
    }
  });
}

/** A flat register: each line in the document group its evidence names, its amounts as its headings read them. */
export function check_flat_register_receipt(receipt: Json, lines: LineMap): void {
  checkPostingLinks(receipt, lines);
  if (!Array.isArray(receipt.sourceCodeCounts)) refuse('has invalid Source Code counts');
  const roles = rolesOf(receipt);
  const hasDebit = roles.has('debit');
  if (!(roles.has('signedAmount') || (hasDebit && roles.has('credit'))) || hasDebit !== roles.has('credit')) refuse('has no supported flat amount mapping');
  const fields = receipt.groupingFields as string[];
  const namespaceFields = fields.slice(1);
  const withSourceCode = fields.includes('Source Code');
  const documentTypes = new Map<unknown, unknown>();
  const counted = new Map<string | null, number>();
  for (const { journal, line } of lines.values()) {
    const e = line.flatRegisterEvidence;
    if (
      !isObject(e) ||
      !isText(e.documentNo) ||
      !isText(e.entryNo) ||
      !Array.isArray(e.namespaceValues) ||
      !e.namespaceValues.every((v) => isObject(v) && isText(v.field) && isText(v.value))
    ) {
      refuse('is missing flat-register line identity');
    }
    const ev = e as Json;
    const values = ev.namespaceValues as Array<{ field: string; value: string }>;
    if (
      isBlank(ev.documentNo as string) ||
      !isTextOrNull(ev.userId) ||
      !isTextOrNull(ev.sourceCode) ||
      !isTextOrNull(ev.documentType) ||
      values.some((v) => v.field !== 'Source Code' && isBlank(v.value))
    ) {
      refuse('has malformed flat source fields');
    }
    if (documentTypes.has(journal) && documentTypes.get(journal) !== ev.documentType) refuse('has conflicting Document Type within a journal');
    documentTypes.set(journal, ev.documentType);
    if (isText(ev.documentType) !== roles.has('documentType')) refuse('has Document Type inconsistent with its heading');
    if ((ev.signedAmountCents !== null) !== roles.has('signedAmount')) refuse('has signed amounts inconsistent with its heading');
    const debit = line.debitCents as number;
    const credit = line.creditCents as number;
    const signed = ev.signedAmountCents as number | null;
    const basis = hasDebit
      ? !(ev.reportedDebitCents === null && ev.reportedCreditCents === null) &&
        ((ev.reportedDebitCents as number | null) ?? 0) === debit &&
        ((ev.reportedCreditCents as number | null) ?? 0) === credit
      : ev.reportedDebitCents === null &&
        ev.reportedCreditCents === null &&
        typeof signed === 'number' &&
        debit === Math.max(signed, 0) &&
        credit === Math.max(-signed, 0);
    if (!basis) refuse('has inconsistent flat amount basis');
    if (values.length !== namespaceFields.length || values.some((v, i) => v.field !== namespaceFields[i])) {
      refuse('has per-line namespace fields inconsistent with its grouping declaration');
    }
    if (journal.journalId !== composite_key([ev.documentNo as string, ...values.map((v) => v.value)])) refuse('has a flat line linked to the wrong document grouping');
    if (line.date !== journal.date || journal.postedOn !== journal.date) refuse('has a posting date inconsistent with its document grouping');
    if (withSourceCode) {
      if (!isText(ev.sourceCode)) refuse('is missing the selected Source Code value');
      const namespace = values.find((v) => v.field === 'Source Code');
      if (namespace === undefined || namespace.value !== ev.sourceCode) refuse('has Source Code metadata inconsistent with its namespace');
      const key = ev.sourceCode === '' ? null : (ev.sourceCode as string);
      counted.set(key, (counted.get(key) ?? 0) + 1);
    } else if (ev.sourceCode !== null) {
      refuse('contains Source Code evidence without a selected Source Code heading');
    }
    const amountOk = (v: unknown) => v === null || isInteger(v);
    if (
      !isText(ev.entryNo) ||
      ev.entryNo === '' ||
      !isTextOrNull(ev.documentType) ||
      !amountOk(ev.signedAmountCents) ||
      !amountOk(ev.reportedDebitCents) ||
      !amountOk(ev.reportedCreditCents) ||
      (signed !== null && signed !== debit - credit) ||
      (ev.reportedDebitCents !== null && ev.reportedDebitCents !== debit) ||
      (ev.reportedCreditCents !== null && ev.reportedCreditCents !== credit)
    ) {
      refuse('has flat-register amounts inconsistent with its source postings');
    }
  }
  const stored = receipt.sourceCodeCounts as unknown[];
  const values = new Set<string | null>();
  for (const c of stored) {
    if (!isObject(c) || !isTextOrNull(c.value) || !isInteger(c.rowCount) || c.rowCount < 0 || values.has(c.value)) refuse('contains malformed Source Code counts');
    values.add((c as Json).value as string | null);
  }
  const mine = ordered_source_code_counts([...counted].map(([value, rowCount]) => ({ value, rowCount })));
  const theirs = ordered_source_code_counts(stored as SourceCodeCount[]);
  if (mine.length !== theirs.length || mine.some((c, i) => c.value !== theirs[i].value || c.rowCount !== theirs[i].rowCount)) {
    refuse('has Source Code counts inconsistent with its postings');
  }
}

/**
 * A batch listing: every entry eligible or excluded as its statuses say, its
 * lines where its evidence names them and its control totals in agreement.
 * Without a population (a saved all-ineligible failure) the map is empty and
 * `journals` is null.
 */
export function check_batch_listing_receipt(receipt: Json, lines: LineMap, journals: Json[] | null): void {
  const { batches, entries, excludedSourceJournals: excluded } = receipt;
  if (!Array.isArray(batches) || !Array.isArray(entries) || !Array.isArray(excluded)) refuse('has incomplete hierarchical membership evidence');
  const batchList = batches as unknown[];
  const entryList = entries as unknown[];
  const excludedList = excluded as unknown[];
  if (
    !batchList.every((b) => isObject(b) && isTextOrNull(b.status) && isRealDateOrNull(b.creationDate)) ||
    !entryList.every(isObject) ||
    !excludedList.every(isObject)
  ) {
    refuse('has malformed hierarchical objects');
  }
  const batchMap = new Map<string, Json>();
  for (const b of batchList as Json[]) {
    if (!isText(b.batchNumber) || b.batchNumber === '' || batchMap.has(b.batchNumber)) refuse('has duplicate or invalid batch identities');
    batchMap.set(b.batchNumber as string, b);
  }
  const entryIds = new Set<unknown>();
  for (const e of entryList as Json[]) {
    if (entryIds.has(e.journalId)) refuse('has duplicate entry identities');
    entryIds.add(e.journalId);
  }
  const excludedMap = new Map<unknown, Json>();
  for (const x of excludedList as Json[]) {
    if (excludedMap.has(x.journalId)) refuse('has duplicate excluded entry identities');
    excludedMap.set(x.journalId, x);
  }
  const batchesWithEntries = new Set((entryList as Json[]).map((e) => e.batchNumber));
  for (const number of batchMap.keys()) if (!batchesWithEntries.has(number)) refuse('contains a batch with no entries');

  const dispositions = dispositionsOf(receipt);
  const journalMap = new Map<unknown, Json>((journals ?? []).map((j) => [j.journalId, j]));
  const usedControlRows = new Set<number>();
  const entryOfRow = new Map<number, unknown>();
  const allLines: Json[] = [];
  const rowCount = dispositions.length;

  const checkControl = (record: unknown, disposition: string, owner: (d: Json) => boolean): Json => {
    const c = record as Json;
    // A row that an earlier total already claimed is named as such before its owner is judged.
    if (isObject(record) && usedControlRows.has(c.sourceRow as number)) refuse('reuses a source control row');
    const valid =
      isObject(record) &&
      isInteger(c.sourceRow) &&
      c.sourceRow >= 1 &&
      (c.debitCents === null || isInteger(c.debitCents)) &&
      (c.creditCents === null || isInteger(c.creditCents)) &&
      !(c.debitCents === null && c.creditCents === null) &&
      dispositions[(c.sourceRow as number) - 1]?.disposition === disposition &&
      owner(dispositions[(c.sourceRow as number) - 1]);
    if (!valid) refuse('has an invalid or misattributed control-total record');
    usedControlRows.add(c.sourceRow as number);
    return c;
  };

  const linesOfBatch = new Map<string, Json[]>();
  let ineligible = 0;
  for (const e of entryList as Json[]) {
    const batch = isText(e.batchNumber) ? batchMap.get(e.batchNumber) : undefined;
    if (
      !isText(e.batchNumber) ||
      !isText(e.entryNumber) ||
      e.journalId !== composite_key([e.batchNumber, e.entryNumber]) ||
      batch === undefined ||
      !isDateForm(e.postingDate) ||
      !(e.documentDate === null || isDateForm(e.documentDate)) ||
      !isTextOrNull(e.status) ||
      !isInteger(e.postingDebitTotalCents) ||
      !isInteger(e.postingCreditTotalCents)
    ) {
      refuse('has invalid batch-entry identity or totals');
    }
    const b = batch!;
    const eligible = batch_exclusion_reason(b.status as string | null, e.status as string | null) === null;
    if (e.eligible !== eligible) refuse('has a status inconsistent with Posted eligibility');
    const journal = journalMap.get(e.journalId);
    const record = excludedMap.get(e.journalId);
    if (eligible ? journal === undefined || record !== undefined : record === undefined || journal !== undefined) {
      refuse('has eligible/excluded entry membership inconsistent with its status');
    }
    if (isBlank(e.entryNumber as string) || !isRealDate(e.postingDate) || !isRealDateOrNull(e.documentDate)) refuse('has invalid entry dates or identity');
    if (!eligible) {
      ineligible += 1;
      const x = record!;
      if (
        x.batchNumber !== e.batchNumber ||
        x.entryNumber !== e.entryNumber ||
        x.postingDate !== e.postingDate ||
        x.documentDate !== e.documentDate ||
        x.entryStatus !== e.status ||
        x.batchStatus !== b.status ||
        x.creationDate !== b.creationDate
      ) {
        refuse('has conflicting excluded metadata');
      }
    }
    const entryLines = eligible ? journal!.lines : record!.lines;
    if (!Array.isArray(entryLines)) refuse('has malformed hierarchical lines');
    for (const line of entryLines as unknown[]) {
      check_line_fields(line, rowCount);
      const h = line.hierarchicalEvidence;
      if (!isObject(h) || !isRealDateOrNull(h.documentDate)) refuse('has invalid line document dates');
    }
    const ls = entryLines as Json[];
    if (
      ls.length === 0 ||
      (eligible && (journal!.date !== e.postingDate || journal!.postedOn !== e.postingDate)) ||
      ls.some((line) => {
        const h = line.hierarchicalEvidence as Json;
        return (
          h.batchNumber !== e.batchNumber ||
          h.entryNumber !== e.entryNumber ||
          h.postingDate !== e.postingDate ||
          (h.documentDate !== null && e.documentDate !== null && h.documentDate !== e.documentDate) ||
          line.date !== e.postingDate
        );
      })
    ) {
      refuse('has entry postings inconsistent with source hierarchy evidence');
    }
    const debit = exactSum(ls.map((l) => l.debitCents));
    const credit = exactSum(ls.map((l) => l.creditCents));
    if (debit !== e.postingDebitTotalCents || credit !== e.postingCreditTotalCents) refuse('has entry totals inconsistent with its posting lines');
    if (e.entryTotal !== null) {
      const c = checkControl(e.entryTotal, 'entryTotal', (d) => d.journalId === e.journalId);
      if ((c.debitCents !== null && c.debitCents !== debit) || (c.creditCents !== null && c.creditCents !== credit)) {
        refuse('has an Entry Total that conflicts with its postings');
      }
    }
    if (!eligible && record!.exclusionReason !== batch_exclusion_reason(b.status as string | null, e.status as string | null)) {
      refuse('has an inconsistent excluded-status explanation');
    }
    const batchLines = linesOfBatch.get(e.batchNumber as string) ?? [];
    for (const line of ls) batchLines.push(line);
    linesOfBatch.set(e.batchNumber as string, batchLines);
    for (const line of ls) {
      allLines.push(line);
      const row = line.sourceRow as number;
      if (entryOfRow.has(row) && entryOfRow.get(row) !== e.journalId) refuse('duplicates a source posting row across entries');
      entryOfRow.set(row, e.journalId);
    }
  }
  if (excludedList.length !== ineligible) refuse('has incomplete excluded-entry evidence');
  for (const b of batchList as Json[]) {
    if (b.batchTotal === null) continue;
    const c = checkControl(b.batchTotal, 'batchTotal', (d) => d.batchNumber === b.batchNumber);
    const ls = linesOfBatch.get(b.batchNumber as string) ?? [];
    if (
      (c.debitCents !== null && c.debitCents !== exactSum(ls.map((l) => l.debitCents))) ||
      (c.creditCents !== null && c.creditCents !== exactSum(ls.map((l) => l.creditCents)))
    ) {
      refuse('has a Batch Total that conflicts with its postings');
    }
  }
  exactSum(allLines.map((l) => l.debitCents));
  exactSum(allLines.map((l) => l.creditCents));
  // Duplicated rows within one entry are caught by the population's own row check.
  const postings = dispositions.filter((d) => d.disposition === 'posting');
  if (postings.length !== allLines.length || postings.some((d) => entryOfRow.get(d.row as number) !== d.journalId)) {
    refuse('does not cover every eligible and excluded source posting');
  }
  const eligibleIds = new Set((entryList as Json[]).filter((e) => e.eligible === true).map((e) => e.journalId));
  for (const { journal, line } of lines.values()) {
    if (!eligibleIds.has(journal.journalId) || !isObject(line.hierarchicalEvidence)) refuse('contains non-Posted or nonhierarchical lines in the eligible sample');
  }
  if (dispositions.some((d) => (d.disposition === 'entryTotal' || d.disposition === 'batchTotal') && !usedControlRows.has(d.row as number))) {
    refuse('contains an unreferenced source control row');
  }
  const entryBatch = new Map((entryList as Json[]).map((e) => [e.journalId, e.batchNumber]));
  for (const d of dispositions) {
    if ('batchNumber' in d && !batchMap.has(d.batchNumber as string)) refuse('has an unknown row batch owner');
    if ('journalId' in d && (!entryBatch.has(d.journalId) || entryBatch.get(d.journalId) !== d.batchNumber)) refuse('has a conflicting row entry owner');
  }
  if (journals === null && (entryList.length === 0 || eligibleIds.size > 0)) refuse('does not contain a complete all-ineligible status breakdown');
}
