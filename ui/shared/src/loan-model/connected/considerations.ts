// The points to consider or verify for one loan, in the order the loan screen,
// the year-end workbook and the confirmation letter show them.

import { addYears, formatDateLong, isIsoDate } from '../calendar';
import { formatCents, formatRatePercent } from '../money';
import { officialRateIsStale, officialRateStalenessNote, rateInForce, sortRateEntries, type TaxRates } from '../rates';
import { repaymentTermsInForce } from '../interest';
import type { Counterparty, Entity, Loan, LoanAuditEvent } from '../types';
import { assessConnectedPerson, isRelatedParty, type ConnectedExposure } from './assessment';

export interface ConsiderationItem {
  code: string;
  level: 'consider' | 'verify';
  title: string;
  message: string;
}

const sectionTitle = { 'section-64e4': 'Section 64E(4)', 'section-7c': 'Section 7C' } as const;
const isDefaultSource = (source: string | null): boolean => source !== null && source.startsWith('Ledvik default');

export function loanConsiderations(
  loan: Loan,
  entity: Entity,
  counterparty: Counterparty,
  rates: TaxRates,
  events: readonly LoanAuditEvent[],
  periodStart: string,
  asOf: string,
  classificationResolved: boolean,
  exposureGiven: ConnectedExposure | null = null,
): ConsiderationItem[] {
  const items: ConsiderationItem[] = [];
  const related = isRelatedParty(counterparty.classification);
  const receivableRelated = loan.direction === 'receivable' && related;
  const exposure = exposureGiven
    ?? (receivableRelated ? assessConnectedPerson(loan, entity, counterparty, rates, periodStart, asOf, null) : null);
  const latestOfficial = sortRateEntries(rates.officialRates).at(-1) ?? null;
  const latestIsDefault = latestOfficial !== null && isDefaultSource(latestOfficial.source);

  if (exposure?.section) {
    const result = exposure.result;
    if (result !== null && result.shortfallCents > 0n) {
      const shortfall = formatCents(result.shortfallCents);
      const tax = formatCents(result.taxCents);
      const deemed = formatDateLong(result.deemedDate);
      const payable = formatDateLong(result.payableBy);
      items.push(exposure.section === 'section-64e4'
        ? {
            code: 'section-64e4', level: 'consider', title: 'Section 64E(4) deemed dividend',
            message: `Interest of R ${shortfall} was forgone against the official rate, so a deemed dividend in specie of that amount arises on ${deemed}. Dividends tax of R ${tax} is payable by ${payable}. See the Official rate tab; exemptions under section 64F are not applied.`,
          }
        : {
            code: 'section-7c', level: 'consider', title: 'Section 7C deemed donation',
            message: `Interest of R ${shortfall} was forgone against the official rate, so a deemed donation of that amount is made on ${deemed}. Donations tax of R ${tax} is payable by ${payable} after the exemption recorded. See the Official rate tab; the section 7C(5) exclusions are not applied.`,
          });
    }
    const unknown = exposure.gates.filter((g) => g.status === 'unknown');
    if (unknown.length > 0) {
      items.push({
        code: 'tax-facts-missing', level: 'verify', title: `${sectionTitle[exposure.section]} cannot be assessed yet`,
        message: `${unknown.map((g) => g.detail).join(' ')} Until then Ledvik reaches no conclusion either way.`,
      });
    }
    const coverage = exposure.gates.find((g) => g.code === 'rate-table-coverage');
    if (coverage?.status === 'not-met') {
      items.push({
        code: 'official-rate-missing', level: 'verify', title: 'The official rate does not cover this period',
        message: `${coverage.detail} Sections 64E(4) and 7C are both measured against it, so neither can be assessed for this loan.`,
      });
    } else if (rateInForce(rates.officialRates, periodStart) !== null && latestIsDefault) {
      items.push({
        code: 'official-rate-unconfirmed', level: 'verify', title: "The official rate is still Ledvik's default",
        message: `The table holds ${formatRatePercent(latestOfficial!.rateScaled)}% from ${formatDateLong(latestOfficial!.effectiveFrom)}, recorded as a Ledvik default rather than a published rate. Confirm it, or record the rates SARS has published, on the Rates screen.`,
      });
    }
  }

  const officialLinked = loan.termVersions.some((v) => v.kind === 'interest-rate' && v.rateType === 'official-rate-linked');
  if ((exposure?.section || officialLinked) && officialRateIsStale(rates, asOf) && !latestIsDefault) {
    items.push({
      code: 'official-rate-stale', level: 'verify', title: 'The official-rate table needs a newer SARS Table 3',
      message: officialRateStalenessNote(rates),
    });
  }

  if (receivableRelated) {
    const linkedCompany = counterparty.classification === 'group-company' && counterparty.linkedEntityId !== null;
    items.push({
      code: 'companies-act-45', level: 'consider', title: 'Companies Act section 45 consideration',
      message: linkedCompany
        ? 'Financial assistance to a related company. Consider approvals, solvency and liquidity, MOI requirements and applicable exceptions, including the modern subsidiary exception where relevant. This is an advisory, not a legal conclusion.'
        : 'Financial assistance to a related party. Section 45 reaches a director or prescribed officer of the company or of a related company, a related or inter-related company or corporation, a member of a related corporation, and a person related to any of those — consider whether this counterparty is one of them, and the required approvals, solvency and liquidity and MOI requirements if so. This is an advisory, not a legal conclusion.',
    });
  }

  const repayment = repaymentTermsInForce(loan.termVersions, asOf);
  if (repayment === null || repayment.kind === 'no-plan') {
    items.push({
      code: 'repayment-facts-missing', level: 'verify', title: 'Repayment facts need confirmation',
      message: 'The contractual repayment profile is incomplete, so Ledvik cannot support a reliable maturity classification.',
    });
  }
  if (loan.secured && (loan.securityDetails === null || loan.securityDetails.trim() === '')) {
    items.push({
      code: 'security-details-missing', level: 'verify', title: 'Security details are missing',
      message: 'The loan is marked secured, but the supporting security terms have not been described.',
    });
  }
  if (!classificationResolved && repayment !== null && repayment.kind !== 'no-plan') {
    items.push({
      code: 'classification-unresolved', level: 'verify', title: 'Current/non-current split needs review',
      message: 'The recorded contractual facts do not yet support a reliable current/non-current classification.',
    });
  }
  if (entity.entityType === null && related) {
    items.push({
      code: 'entity-type-missing', level: 'verify', title: 'Record what this entity is',
      message: 'Section 64E(4) reaches a loan made by a company and section 7C a loan to a trust from a natural person. Until the entity type is recorded, Ledvik tests neither.',
    });
  }

  let reviewed: string | null = null;
  for (const e of events) {
    if (e.loanId !== loan.id || e.kind !== 'terms-reviewed') continue;
    const date = typeof e.payload.reviewDate === 'string' && isIsoDate(e.payload.reviewDate) ? e.payload.reviewDate : e.occurredAt.slice(0, 10);
    if (isIsoDate(date) && date <= asOf && (reviewed === null || date > reviewed)) reviewed = date;
  }
  const setUp = isIsoDate(loan.createdAt.slice(0, 10)) ? loan.createdAt.slice(0, 10) : null;
  const since = reviewed ?? setUp;
  if (since === null || addYears(since, 1) < asOf) {
    items.push({
      code: 'terms-review-stale', level: 'verify', title: 'Terms review is due',
      message: reviewed !== null
        ? `The latest terms review was ${formatDateLong(reviewed)}. Confirm whether the terms remain unchanged.`
        : `No periodic terms review has been recorded since this loan was set up${setUp !== null ? ` on ${formatDateLong(setUp)}` : ''}.`,
    });
  }
  return items;
}
