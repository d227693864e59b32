// The confirmation letter of one loan: the balance at the reporting date and
// the material terms the year-end pack prints, the two responses and the two
// signature blocks. A plain record, so a caller may amend it before the Excel
// sheet or the PDF is drawn from it.

import { formatDateLong, isIsoDate } from '../calendar';
import { buildYearEndReportModel, ReportError, reportFileSlug } from './report';
import type { LoanStore } from '../types';

export interface ConfirmationRow {
  label: string;
  kind: 'text' | 'money';
  /** The text of a text row. */
  value: string;
  /** The amount of a money row, integer cents. */
  cents: bigint | null;
}

export interface SignatureBlock {
  heading: string;
  party: string;
}

export interface ConfirmationModel {
  generatedAt: string;
  reportingDate: string;
  reportingDateLabel: string;
  entityName: string;
  entityRegistration: string;
  counterpartyName: string;
  counterpartyRegistration: string;
  loanReference: string;
  directionLabel: string;
  directionStatement: string;
  balanceCents: bigint;
  rateLabel: string;
  interestTermsLabel: string;
  repaymentTermsLabel: string;
  securityLabel: string;
  introduction: string;
  rows: ConfirmationRow[];
  agreementResponse: string;
  disagreementResponse: string;
  disagreementLineCount: number;
  signatures: SignatureBlock[];
  limitation: string;
  filenameStem: string;
}

const isoStamp = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(?::\d{2}(?:\.\d{1,9})?)?(?:Z|[+-]\d{2}:\d{2})$/;

/** Whether a text is an ISO time stamp of a real instant. */
export function isValidTimestamp(text: unknown): text is string {
  return typeof text === 'string' && isoStamp.test(text) && isIsoDate(text.slice(0, 10)) && !Number.isNaN(Date.parse(text));
}

const notRecorded = (text: string | null): string => (text === null || text.trim() === '' ? 'Not recorded' : text);
const recorded = (text: string | null): boolean => text !== null && text.trim() !== '';
const textRow = (label: string, value: string): ConfirmationRow => ({ label, kind: 'text', value, cents: null });

export function buildConfirmationModel(
  store: LoanStore,
  entityId: string,
  loanId: string,
  reportingDate: string,
  generatedAt: string,
): ConfirmationModel {
  if (!isValidTimestamp(generatedAt)) throw new ReportError('The confirmation generated-at timestamp is invalid.');
  const model = buildYearEndReportModel(store, entityId, reportingDate, generatedAt);
  const report = model.loans.find((r) => r.loan.id === loanId);
  if (!report) throw new ReportError('The selected loan is not part of this reporting entity.');
  if (report.calculationIssue !== null) throw new ReportError(`The confirmation was not generated: ${report.calculationIssue}`);

  const entity = model.entity;
  const counterparty = report.counterparty;
  const dateLabel = formatDateLong(model.reportingDate);
  const directionStatement = report.loan.direction === 'receivable'
    ? `${counterparty.name} owes ${entity.name}`
    : `${entity.name} owes ${counterparty.name}`;
  const rows: ConfirmationRow[] = [textRow('Entity', entity.name)];
  if (recorded(entity.registrationNumber)) rows.push(textRow('Entity registration', entity.registrationNumber!));
  rows.push(textRow('Counterparty', counterparty.name));
  if (recorded(counterparty.registrationNumber)) rows.push(textRow('Counterparty registration', counterparty.registrationNumber!));
  rows.push(
    textRow('Loan reference', report.loan.name),
    textRow('Direction', report.directionLabel),
    { label: 'Balance at reporting date', kind: 'money', value: '', cents: report.balanceCents },
    textRow('Interest', report.rateLabel),
    textRow('Interest mechanics', report.interestTermsLabel),
    textRow('Repayment', report.repaymentTermsLabel),
    textRow('Security', report.securityLabel),
  );

  return {
    generatedAt,
    reportingDate: model.reportingDate,
    reportingDateLabel: dateLabel,
    entityName: entity.name,
    entityRegistration: notRecorded(entity.registrationNumber),
    counterpartyName: counterparty.name,
    counterpartyRegistration: notRecorded(counterparty.registrationNumber),
    loanReference: report.loan.name,
    directionLabel: report.directionLabel,
    directionStatement,
    balanceCents: report.balanceCents,
    rateLabel: report.rateLabel,
    interestTermsLabel: report.interestTermsLabel,
    repaymentTermsLabel: report.repaymentTermsLabel,
    securityLabel: report.securityLabel,
    introduction:
      `Please confirm that, to the best of the signatories\u2019 knowledge, the balance below and the recorded material terms are complete and correct as at ${dateLabel}. The recorded direction is that ${directionStatement}.`,
    rows,
    agreementResponse: 'We agree with the balance and material terms stated above.',
    disagreementResponse: 'We do not agree. The differences are described below:',
    disagreementLineCount: 3,
    signatures: [
      { heading: 'For the entity', party: entity.name },
      { heading: 'For the counterparty', party: counterparty.name },
    ],
    limitation:
      'This confirmation records the parties\u2019 understanding of the balance and terms. It does not replace the underlying agreement or constitute legal, tax or accounting advice.',
    filenameStem: reportFileSlug(report.loan.name),
  };
}

/** The letter's file name for an extension ("xlsx" or "pdf"). */
export function confirmationFileName(model: Pick<ConfirmationModel, 'filenameStem' | 'reportingDate'>, extension: 'xlsx' | 'pdf'): string {
  return `${model.filenameStem}-confirmation-${model.reportingDate}.${extension}`;
}
