// Stored statements built the way an import builds them, from the text
// layers of the statement fixtures: read, modelled, checked and recorded.

import { buildStatementModel, type StatementModel } from '../statements/model';
import { extracted, line, standardAfter, standardHeader, statement, type StatementOptions, type TableRow } from '../statements/statementFixture.test-support';
import { createStatementRecord, type StatementRecord, type YearEndControl } from '../statements/store';
import { defaultYearEndControl } from './yearEnd';

export const zero = { penalty: '0.00', interest: '0.00' };
export const importedAt = '2025-04-06T08:00:00.000Z';

export const modelOf = async (options: StatementOptions): Promise<StatementModel> => buildStatementModel(await extracted(statement(options)));

export const fixtureStatementId = 'vatsa-abababababababab-1';

/** A control with everything a complete one needs against the accepted statement's −500.00 at 28 February. */
export const preparedControl = (more: Partial<YearEndControl> = {}): YearEndControl => ({
  ...defaultYearEndControl({ financialYear: 2025, financialYearEndMonth: 2 }, fixtureStatementId),
  booksVatControlBalanceCents: 50000,
  booksBalanceSignConvention: 'inverse_of_sars_raw',
  accountingPresentation: 'asset_receivable',
  preparedBy: 'Thandi Mokoena',
  preparedAt: '2025-04-08T10:00:00.000Z',
  ...more,
});

export function recordOf(model: StatementModel, id = 'vatsa-abababababababab-1'): StatementRecord {
  return createStatementRecord(model, { id, importedBy: 'Thandi Mokoena', importedAt });
}

/** Two VAT returns of 1 000.00 after an opening of nil, closed by their balance line, the cumulative line and the ageing table. */
export const twoReturns: TableRow[] = [
  { date: '2025/03/10', reference: 'V1234001', description: 'RETURN FOR PERIOD 202502', value: '1 000.00', tax: '1 000.00', ...zero, balance: '1 000.00' },
  { date: '2025/03/20', reference: 'V1234002', description: 'RETURN FOR PERIOD 202502', value: '1 000.00', tax: '1 000.00', ...zero, balance: '2 000.00' },
  { description: 'VAT BALANCE : TAX PERIOD 202502', tax: '2 000.00', ...zero, balance: '2 000.00' },
  { description: 'CUMULATIVE BALANCE', tax: '2 000.00', ...zero, balance: '2 000.00' },
];
export const twoReturnsAfter = standardAfter('0.00', ['0.00', '0.00', '0.00', '0.00', '2 000.00', '2 000.00']);
export const twoReturnsStatement: StatementOptions = { rows: twoReturns, after: twoReturnsAfter };

/** A header whose statement period runs from February to March 2025, across a February year end. */
export const acrossYearEndHeader = [
  ...standardHeader.slice(0, 2),
  line(770, [{ x: 40, text: 'Statement period : 2025/02/01 to 2025/03/31' }]),
  ...standardHeader.slice(3),
];

/**
 * Across a February year end: a refund of 500.00 (with 30.00 penalty and
 * 20.00 interest) processed on 28 February for 202502, a return of 1 000.00
 * for 202502 processed on 10 March, and a return of 200.00 for 202503
 * processed on 10 March; unallocated payments of 125.00.
 */
export const acrossYearEnd: TableRow[] = [
  { date: '2025/02/28', reference: 'V1234001', description: 'REFUND FOR PERIOD 202502', value: '-500.00', tax: '-550.00', penalty: '30.00', interest: '20.00', balance: '-500.00' },
  { date: '2025/03/10', reference: 'V1234002', description: 'RETURN FOR PERIOD 202502', value: '1 000.00', tax: '1 000.00', ...zero, balance: '500.00' },
  { description: 'VAT BALANCE : TAX PERIOD 202502', tax: '450.00', penalty: '30.00', interest: '20.00', balance: '500.00' },
  { date: '2025/03/10', reference: 'V1234003', description: 'RETURN FOR PERIOD 202503', value: '200.00', tax: '200.00', ...zero, balance: '200.00' },
  { description: 'VAT BALANCE : TAX PERIOD 202503', tax: '200.00', ...zero, balance: '200.00' },
  { description: 'CUMULATIVE BALANCE', tax: '650.00', penalty: '30.00', interest: '20.00', balance: '700.00' },
];
export const acrossYearEndAfter = (unallocated = '125.00', total = '700.00') => standardAfter(unallocated, ['0.00', '0.00', '0.00', '0.00', total, total]);
export const acrossYearEndStatement: StatementOptions = { rows: acrossYearEnd, header: acrossYearEndHeader, after: acrossYearEndAfter() };
