import { describe, expect, it } from 'vitest';
import { conclusionComplete, conclusionNotVerified } from './sideModel';
import { auditTrail, buildSideModel, describeMeasureEvidence, musDerivation, sectionScopeMember, mappingAndImportIssues, stratumSummaryRows, categorySummaryRows, completeness, completenessAccounts, exclusionsAndBlockedRows, lineTexts, overallSummaryRow, plainSummary, riskMatches, runIdentity, selectionMemo, sideProject, sideRows } from './sideRows';

const identity = (row: number, id: string) => ({
  workbookFingerprint: 'f'.repeat(64),
  sheetName: 'GL',
  originalRowNumber: row,
  continuationRows: row === 9 ? [10] : [],
  normalizedRowId: id,
});

const line = (row: number, id: string, fields: Record<string, unknown>, source?: ReturnType<typeof identity>) => ({
  identity: identity(row, id),
  normalized: { dates: {}, customRisk: {}, ...(source ? { sourceRowIdentity: source } : {}), ...fields },
});

function snapshot() {
  return {
    sampleRun: {
      runId: 'R7',
      selectedUnits: [
        {
          unitId: 'U2',
          categories: ['individually_significant', 'risk_targeted'],
          absoluteExposure: '1500.00',
          reasons: [
            { reason_type: 'material_entry', absoluteExposure: '1500.00', performanceMateriality: '1000.00' },
            { reason_type: 'risk_rule', matched: { ruleId: 'ROUND', category: 'risk_targeted', reason: 'Round sum' } },
          ],
        },
        {
          unitId: 'U1',
          categories: ['representative'],
          absoluteExposure: '40.50',
          reasons: [{ reason_type: 'random_draw', algorithmVersion: 'sha256-v1', stratumId: 'high', drawIndex: 2 }],
        },
      ],
    },
    samplingPlan: { method: { method: 'stratified' } },
    acceptedImport: { import: { fileName: 'ledger.xlsx' } },
    population: {
      units: [
        {
          unitId: 'U1',
          underlyingLines: [
            line(9, 'r9', { currency: 'ZAR', description: 'Cash', documentNumber: null, journalNumber: 'J1', accountName: 'Sales', dates: { posting: '2024-07-02', document: '2024-07-01' }, amount: { signed: '-40.50' } }),
          ],
        },
        {
          unitId: 'U2',
          underlyingLines: [
            line(5, 'r5', { accountCode: '4000', documentNumber: 'INV-1', dates: { transaction: '2024-06-30' }, amount: { signed: '-1000.00' } }),
            line(6, 'r6', { accountCode: '4000', amount: null }, identity(30, 'src-30')),
          ],
        },
      ],
    },
  };
}

describe('the rows of a side', () => {
  it('lists the selected units in selection order with their first line texts', () => {
    const { selectedItems } = sideRows(snapshot());
    expect(selectedItems.map((i) => [i.sampleReference, i.selectedItemId, i.selectionMethod, i.stratum, i.underlyingLineCount])).toEqual([
      ['R7-001', 'R7-U2', 'material', null, 2],
      ['R7-002', 'R7-U1', 'stratified', 'high', 1],
    ]);
    expect(selectedItems[0]).toMatchObject({ amount: '1500.00', currency: 'Source currency', account: '4000', reference: 'INV-1', transactionDate: '2024-06-30' });
    expect(selectedItems[0].overlappingRuleIds).toEqual(['ROUND']);
    expect(selectedItems[0].selectionReasons[1]).toBe('Round sum');
    expect(selectedItems[1]).toMatchObject({ currency: 'ZAR', account: 'Sales', reference: 'J1', transactionDate: '2024-07-02' });
    expect(selectedItems[1].source).toEqual({
      workbookName: 'ledger.xlsx',
      worksheetName: 'GL',
      rowNumber: 9,
      sourceRowId: 'r9',
      workbookFingerprint: 'f'.repeat(64),
      continuationRows: [10],
    });
  });

  it('gives every source line, its signed amount and its source row', () => {
    const { underlyingLines } = sideRows(snapshot());
    expect(underlyingLines.map((l) => [l.selectedItemId, l.lineId, l.amount, l.source.rowNumber, l.source.sourceRowId])).toEqual([
      ['R7-U2', 'r5', '-1000.00', 5, 'r5'],
      ['R7-U2', 'r6', '0.00', 30, 'src-30'],
      ['R7-U1', 'r9', '-40.50', 9, 'r9'],
    ]);
  });

  it.each([
    [(s: ReturnType<typeof snapshot>) => s.population.units.splice(0, 1), "Finalised selected unit 'U1' is absent from the frozen population."],
    [(s: ReturnType<typeof snapshot>) => (s.population.units[1].underlyingLines = []), "Selected unit 'U2' has no underlying source line."],
  ])('stops on a unit it cannot show', (spoil, message) => {
    const s = snapshot();
    spoil(s);
    expect(() => sideRows(s)).toThrow(message);
  });

  it('dates a line by its transaction, else posting, else document date', () => {
    expect(lineTexts({ dates: { document: '2024-01-03', posting: '2024-01-02' } }).transactionDate).toBe('2024-01-02');
    expect(lineTexts({ dates: {} }).transactionDate).toBeNull();
  });
});

describe('the identities of a side', () => {
  const s = {
    ...snapshot(),
    snapshotFingerprint: 'snap-fp',
    projectDetails: { accountOrCycle: 'Revenue', glSourceDescription: 'Sage GL', purpose: 'revenue' },
    engagement: { details: { entityName: 'Acme (Pty) Ltd', financialYearEnd: '2025-02-28', engagementReference: 'ACME-25', preparer: 'Ana' } },
  };
  s.sampleRun = { ...s.sampleRun, ...{ recordFingerprint: 'rec-fp', selectionFingerprint: 'sel-fp', finalisedAt: '2025-04-01T09:30:00Z', seed: 'ab', selectionEngineVersion: 'v3' } };
  s.population = { ...s.population, ...{ populationFingerprint: 'pop-fp', sheetName: 'GL', sourceWorkbookFingerprint: 'wb-fp' } };

  it('names the project, its client and its source as the snapshot froze them', () => {
    expect(sideProject('p1', s)).toMatchObject({
      purpose: 'revenue',
      projectId: 'p1',
      projectName: 'Revenue selection',
      entityName: 'Acme (Pty) Ltd',
      financialYearEnd: '2025-02-28',
      sourceGeneralLedger: 'Sage GL',
      reviewer: null,
      sourceWorkbookName: 'ledger.xlsx',
      sourceWorksheetName: 'GL',
      sourceWorkbookHash: 'wb-fp',
    });
  });

  it('pins the run by its fingerprints', () => {
    expect(runIdentity(s)).toEqual({
      runId: 'R7',
      status: 'finalised',
      finalisedAt: '2025-04-01T09:30:00Z',
      finalisedSnapshotFingerprint: 'snap-fp',
      sampleRunRecordFingerprint: 'rec-fp',
      selectionFingerprint: 'sel-fp',
      populationFingerprint: 'pop-fp',
      mappingFingerprint: null,
      seed: 'ab',
      algorithmVersion: 'v3',
    });
  });
});

describe('the report members of a side', () => {
  const metrics = (rows: number, value: string) => ({ rowCount: rows, absoluteMonetaryValue: value });
  const s = {
    ...snapshot(),
    population: {
      ...snapshot().population,
      populationFingerprint: 'pop-fp',
      sheetName: 'GL',
      sourceWorkbookFingerprint: 'wb-fp',
      bridge: {
        sourceRows: metrics(12, '5000.5'),
        structuralExclusions: metrics(2, '10'),
        userExclusions: metrics(1, '0.25'),
        blockedRowsNotAdmitted: metrics(1, '4'),
        eligibleRows: metrics(8, '4986.25'),
      },
    },
  };

  it('bridges the source rows to the selection in the overall row', () => {
    const { selectedItems } = sideRows(s);
    expect(overallSummaryRow(s, selectedItems)).toEqual({
      summaryType: 'overall',
      label: 'Overall finalised population',
      populationItems: 12,
      populationAmount: '5000.5',
      eligibleItems: 2,
      eligibleAmount: '4986.25',
      excludedItems: 3,
      excludedAmount: '10.25',
      blockedItems: 1,
      blockedAmount: '4.00',
      selectedItems: 2,
      selectedAmount: '1540.50',
      notes: 'Population fingerprint pop-fp. Categories can overlap and must not be added together.',
    });
  });

  it('lists every history event, a row event with its source row', () => {
    const trail = auditTrail('p1', [
      { sequence: 1, at: '2025-03-01T09:00:00Z', actor: 'Ana', kind: 'import_accepted', note: 'Accepted.', rowNumber: null, runId: null },
      { sequence: 2, at: '2025-03-01T09:05:00Z', actor: 'Ana', kind: 'row_excluded', note: 'Duplicate.', rowNumber: 14, runId: 'R6' },
    ], s);
    expect(trail[0]).toEqual({ eventId: 'history-1', occurredAt: '2025-03-01T09:00:00Z', actor: 'Ana', action: 'Import accepted', runId: 'R7', objectType: 'Audit project', objectId: 'p1', details: 'Accepted.' });
    expect(trail[1]).toMatchObject({ runId: 'R6', objectType: 'Source row', objectId: '14' });
    expect(trail[1].source).toMatchObject({ workbookName: 'ledger.xlsx', worksheetName: 'GL', rowNumber: 14, sourceRowId: 'source-row-14' });
  });

  it('lists the rows that were not admitted, with the user reason over the issues', () => {
    const row = (id: string, classification: string, extra: Record<string, unknown> = {}) => ({
      ...line(20, id, { accountCode: '4000' }),
      classification,
      issues: [{ code: 'AMOUNT_BLANK', message: 'No amount.', severity: 'error', field: 'amount' }],
      userExclusionDecision: null,
      ...extra,
    });
    const withRows = {
      ...s,
      acceptedImport: {
        import: {
          fileName: 'ledger.xlsx',
          rows: [
            row('a', 'ready'),
            row('b', 'blocked'),
            row('c', 'user_excluded', { userExclusionDecision: { rowNumber: 20, reason: 'Reversed in March', actor: 'Ana', decidedAt: 'x' } }),
            row('d', 'structural_excluded', { issues: [] }),
          ],
        },
      },
    };
    expect(exclusionsAndBlockedRows(withRows).map((r) => [r.populationItemId, r.state, r.reasonCode, r.reason, r.amount])).toEqual([
      ['b', 'blocked', 'AMOUNT_BLANK', 'No amount.', '0.00'],
      ['c', 'excluded', 'AMOUNT_BLANK', 'Reversed in March', '0.00'],
      ['d', 'excluded', 'Structural excluded', '', '0.00'],
    ]);
  });
});

describe('the tie-out and summary of a side', () => {
  const report = (accounts: Record<string, unknown>[]) => ({
    accounts,
    trialBalanceTotal: '-9035',
    ledgerMovementTotal: '-9035',
    differenceTotal: '0',
    reconciles: true,
    version: 'audit-trial-balance-v1',
  });
  const tied = (overrides: Record<string, unknown> = {}) => ({
    engagement: { details: { entityName: 'Acme (Pty) Ltd', financialYearEnd: '2025-02-28', reviewer: null } },
    projectDetails: { accountOrCycle: 'Revenue', auditObjective: 'Occurrence of revenue', completenessPopulationDescription: null },
    acceptedImport: { fullImportFingerprint: 'import-2', import: { rows: [] } },
    populationDefinition: { accountCodes: ['4000'] },
    population: { bridge: {}, balanceCheck: { status: 'passed' }, controlTotal: { status: 'not_provided' } },
    samplingPlan: { method: { method: 'random', requestedSize: 5 } },
    selectionPreview: {
      accountSummaries: [{ accountCode: '4000', grossCredits: '9035', grossDebits: '10', materialGrossCredits: '4264.5', materialGrossDebits: '0' }],
    },
    sampleRun: {
      actor: 'Ana',
      finalisedAt: '2025-03-01T10:00:00Z',
      selectionEngineVersion: 'sha256-counter-fisher-yates-v3',
      materialStratum: { absoluteTotal: '4264.5', performanceMateriality: '600', residualAbsoluteTotal: '4770.5', residualUnitCount: 14, unitCount: 6 },
      coverage: { eligiblePopulation: { absoluteValue: '9035', unitCount: 20 }, uniqueSelected: { absoluteValue: '5394.75', unitCount: 11 }, valueCoveragePercent: '59.7095' },
    },
    trialBalanceReconciliation: {
      acceptedImportFingerprint: 'import-2',
      actor: 'Ana',
      reconciledAt: '2025-03-01T11:00:00+02:00',
      report: report([{ accountCode: '4000', accountName: 'Sales', difference: '0', ledgerMovement: '-9035', outcome: 'agrees', trialBalance: '-9035' }]),
      scopeAccountCodes: ['4000'],
      sheetName: 'TB',
      sourceFile: 'tb.xlsx',
    },
    ...overrides,
  });

  it('sets each account summary beside its report account, and adds the report accounts nothing sampled', () => {
    const s = tied();
    s.trialBalanceReconciliation.report.accounts.push({ accountCode: '3999', accountName: 'Other', difference: '0', ledgerMovement: '0', outcome: 'no_postings_no_movement', trialBalance: '0' });
    const rows = completenessAccounts(s);
    expect(rows.map((r) => [r.accountCode, r.outcome, r.populationNet, r.nonMaterialCredits])).toEqual([
      ['3999', 'No postings — no movement', '0', '0'],
      ['4000', 'Agrees', '-9025', '4770.5'],
    ]);
    expect(rows[1]).toMatchObject({ accountName: 'Sales', trialBalance: '-9035', ledgerMovement: '-9035', materialCredits: '4264.5' });
  });

  it('matches a ledger code under version 3, and says when nothing matched', () => {
    const v3 = tied();
    Object.assign(v3.trialBalanceReconciliation, { readingReference: { version: 3 } });
    v3.trialBalanceReconciliation.report.accounts = [{ accountCode: 'TB-4000', ledgerAccountCode: '4000', accountName: 'Sales', difference: '0', ledgerMovement: '-9035', outcome: 'agrees', trialBalance: '-9035' }];
    expect(completenessAccounts(v3).map((r) => r.accountCode)).toEqual(['TB-4000']);
    const unread = tied({ trialBalanceReconciliation: undefined });
    expect(completenessAccounts(unread)[0]).toMatchObject({ accountCode: '4000', outcome: 'Not on the trial balance read', trialBalance: null });
  });

  it.each([
    ['the same import', tied(), conclusionComplete],
    ['an earlier import', tied({ acceptedImport: { fullImportFingerprint: 'import-3', import: { rows: [] } } }), conclusionNotVerified],
  ])('concludes on a reconciliation saved against %s', (_, s, conclusion) => {
    expect(completeness(s).populationConclusion).toBe(conclusion);
  });

  it('reads the import rows for the account scope only where neither the section nor the definition names it', () => {
    // Rows that count how often they are read.
    const reads = { n: 0 };
    const row = (classification: string, accountCode: string) => ({
      get classification() {
        reads.n++;
        return classification;
      },
      normalized: { accountCode },
    });
    const rows = () => [row('admitted', ' 4000 '), row('user_excluded', '5000'), row('admitted', ''), row('admitted', '4000')];
    const imported = (overrides: Record<string, unknown>) => tied({ acceptedImport: { fullImportFingerprint: 'import-2', import: { rows: rows() } }, ...overrides });
    const cases: [string, ReturnType<typeof tied>, boolean][] = [
      ['the section scope', imported({ sectionScope: { reconciliationAccountCodes: ['4000'] } }), false],
      ["the definition's codes", imported({}), false],
      ["the admitted rows' codes", imported({ populationDefinition: { accountCodes: [] } }), true],
    ];
    for (const [name, s, readsRows] of cases) {
      reads.n = 0;
      expect(completeness(s).populationConclusion, name).toBe(conclusionComplete);
      expect(reads.n > 0, name).toBe(readsRows);
    }
  });

  it('summarises the run with its material stratum held out', () => {
    expect(plainSummary(tied())).toMatchObject({
      preparer: 'Ana',
      populationItems: 20,
      materialTestApplied: true,
      performanceMateriality: '600',
      materialItems: 6,
      sampledFromItems: 14,
      sampledFromAmount: '4770.5',
      method: 'random',
      samplingInterval: null,
      selectedItems: 11,
      coveragePercent: '59.7095',
      controlTotalStatement: 'Balance check: Passed. Control total: Not provided.',
    });
  });
});

describe('the whole side model', () => {
  const finalised = () => ({ ...snapshot(), sampleRun: { ...snapshot().sampleRun, state: 'finalised' }, acceptedImport: { import: { fileName: 'ledger.xlsx', rows: [] } } });

  it.each([
    ['a run that is only a preview', () => ({ ...finalised(), sampleRun: { ...finalised().sampleRun, state: 'preview' } }), 'Only an immutable finalised Sample Planner run can be exported.'],
    [
      'rows that were not loaded',
      () => ({ ...finalised(), acceptedImport: { import: { fileName: 'ledger.xlsx', rows: 3 } } }),
      "This finalised run's rows and population are not loaded, so the workbook cannot be built. Reopen the account and export again.",
    ],
  ])('refuses %s', (_, make, message) => {
    expect(() => buildSideModel({ projectId: 'p1', history: [] }, make(), '2025-04-02T08:00:00Z')).toThrow(message);
  });

  it('puts the overall row before the four categories', () => {
    const model = buildSideModel({ projectId: 'p1', history: [] }, finalised(), '2025-04-02T08:00:00Z');
    expect(model.populationSummary.map((r) => r.label)).toEqual([
      'Overall finalised population',
      'Individually significant',
      'Risk-targeted',
      'Representative',
      'Manual additions',
    ]);
    expect(model.populationSummary).toHaveLength(5);
    expect(model.selectedItems.map((i) => i.sampleReference)).toEqual(['R7-001', 'R7-002']);
  });

  it('counts each category from the coverage', () => {
    const s = { ...snapshot(), selectionPreview: { coverage: { riskTargeted: { unitCount: 3, absoluteValue: '75.10' } } } };
    const rows = categorySummaryRows(s);
    expect(rows[1]).toMatchObject({ label: 'Risk-targeted', selectedItems: 3, selectedAmount: '75.10', populationItems: 2, excludedAmount: '0.00' });
    expect(rows[0]).toMatchObject({ selectedItems: 0, selectedAmount: '0.00' });
  });

  it('lists each rule match with the other rules that matched the same unit', () => {
    const s = {
      ...snapshot(),
      riskConfig: { methodology: { assessedRiskLevel: 'high', riskAssessmentReason: 'Cut-off pressure' }, rules: [{ control: { ruleId: 'ROUND', purpose: 'Round sums' }, definition: { kind: 'round_amount' } }] },
      selectionPreview: {
        riskEvaluation: {
          unitAssessments: [
            { unitId: 'U2', matches: [{ ruleId: 'ROUND', ruleName: 'Round', category: 'risk_targeted', reason: 'R1,500.00 is round', affectedSourceRows: [] }, { ruleId: 'LATE', ruleName: 'Late', category: 'flag_only', reason: 'Posted late', affectedSourceRows: [] }] },
          ],
        },
      },
    };
    const rows = riskMatches(s);
    expect(rows.map((r) => [r.ruleId, r.ruleType, r.userMethodology, r.selected, r.overlappingRuleIds])).toEqual([
      ['ROUND', 'Round amount', 'Round sums', true, ['LATE']],
      ['LATE', 'Risk rule', 'Cut-off pressure', true, ['ROUND']],
    ]);
    expect(rows[0]).toMatchObject({ riskLevel: 'High', category: 'Risk targeted', ruleDefinition: '{"kind":"round_amount"}' });
    expect(rows[1].ruleDefinition).toBe('{}');
  });

  it('words the limitations as an opinion the paper does not express', () => {
    const s = { ...snapshot(), sampleRun: { ...snapshot().sampleRun, disclaimer: 'Ledvik makes no audit conclusion.' }, samplingPlan: { method: { method: 'random', requestedSize: 4 } } };
    const memo = selectionMemo(s);
    expect(String(memo.limitations).startsWith('Ledvik does not express an audit opinion on the underlying financial assertions. · The population completeness')).toBe(true);
    expect(memo.requestedSampleSize).toBe(4);
    expect(memo.keyItemRule).toBe('No individually significant rule configured');
  });
});

describe('the mapping and import issues of a side', () => {
  it('keeps the mapping, each mapped column with its heading, each header and each row issue', () => {
    const s = {
      acceptedImport: {
        import: {
          fileName: 'ledger.xlsx',
          sheetName: 'GL',
          headerRow: 1,
          workbookFingerprint: 'a'.repeat(64),
          mappingFingerprint: 'map-fp',
          mapping: { amount: { mode: 'debit_credit', debitColumn: 5, creditColumn: 6 }, transactionDate: 0, description: 2, accountCode: 9, customRiskColumns: {} },
          conventions: { dateOrder: 'dmy' },
          requirements: {},
          headerValues: [
            { raw: 'Date', kind: 'text', formula: null },
            { raw: 'Journal', kind: 'text', formula: null },
            { raw: '', kind: 'empty', formula: null },
            { raw: 'x', kind: 'text', formula: null },
            { raw: 'x', kind: 'text', formula: null },
            { raw: 'Debit', kind: 'number', formula: '=A1' },
            { raw: 'Credit', kind: 'text', formula: null },
          ],
          rows: [{ ...line(7, 'r7', {}), classification: 'review', issues: [{ code: 'date_unreadable', severity: 'warning', field: 'transactionDate', message: 'The date could not be read.' }] }],
        },
      },
    };
    const rows = mappingAndImportIssues(s);
    expect(rows.map((r) => r.issueId)).toEqual([
      'mapping-definition', 'import-conventions', 'import-requirements',
      'mapping-1', 'mapping-2', 'mapping-3', 'mapping-4', 'mapping-5',
      'header-1', 'header-2', 'header-3', 'header-4', 'header-5', 'header-6', 'header-7',
      'r7-issue-1',
    ]);
    expect(rows[1].message).toBe('{"dateOrder":"dmy"}');
    expect(rows.slice(3, 8).map((r) => [r.mappedField, r.sourceHeading])).toEqual([
      ['debitAmount', 'Debit'], ['creditAmount', 'Credit'], ['transactionDate', 'Date'], ['description', '(blank header)'], ['accountCode', '(header unavailable)'],
    ]);
    expect(rows[3].message).toBe('debitAmount mapped to zero-based column 5 (Excel column 6); mapping fingerprint map-fp.');
    expect(rows[13].message).toBe('Zero-based column 5 (Excel column 6); source kind number; source formula =A1.');
    expect(rows[15]).toMatchObject({ severity: 'Warning', issueType: 'Date unreadable', mappedField: 'transactionDate', resolutionStatus: 'Review' });
    expect(rows[0].source).toMatchObject({ rowNumber: 1, sourceRowId: 'header-row-1' });
    // Sealed: the list, each entry and each source refuse a change.
    const changes: [string, () => unknown][] = [
      ['an entry added', () => rows.push({})],
      ['an entry changed', () => (rows[15].message = 'changed')],
      ['a source changed', () => ((rows[15].source as { rowNumber: number }).rowNumber = 1)],
      ['the header source changed', () => ((rows[0].source as { sourceRowId: string }).sourceRowId = 'x')],
    ];
    for (const [what, change] of changes) expect(change, what).toThrow(TypeError);
  });

  it("numbers each row's issues from one and takes each row's own decision, status and source", () => {
    const rows = mappingAndImportIssues({
      acceptedImport: {
        import: {
          fileName: 'ledger.xlsx',
          headerRow: 1,
          mapping: {},
          headerValues: [],
          rows: [
            {
              ...line(7, 'r7', {}),
              classification: 'user_excluded',
              userExclusionDecision: { reason: 'Duplicate of r6' },
              issues: [
                { code: 'date_unreadable', severity: 'warning', field: 'transactionDate', message: 'The date could not be read.' },
                { code: 'amount_blank', severity: 'blocking_error', field: 'amount', message: 'No amount.' },
              ],
            },
            { ...line(8, 'r8', {}), classification: 'admitted', issues: [] },
            {
              ...line(9, 'r9', {}),
              classification: 'structural_excluded',
              structuralInclusionOverride: { reason: 'Kept by the reviewer' },
              issues: [{ code: 'date_unreadable', severity: 'warning', field: null, message: null }],
            },
          ],
        },
      },
    }).slice(3);
    expect(rows.map((r) => [r.issueId, r.severity, r.issueType, r.mappedField, r.userDecision, r.resolutionStatus, r.message, (r.source as { rowNumber: number }).rowNumber])).toEqual([
      ['r7-issue-1', 'Warning', 'Date unreadable', 'transactionDate', 'Duplicate of r6', 'User excluded', 'The date could not be read.', 7],
      ['r7-issue-2', 'Blocking error', 'Amount blank', 'amount', 'Duplicate of r6', 'User excluded', 'No amount.', 7],
      ['r9-issue-1', 'Warning', 'Date unreadable', null, 'Kept by the reviewer', 'Structural excluded', null, 9],
    ]);
  });
});

describe('the strata of a side', () => {
  const stratum = (id: string, extra: Record<string, unknown> = {}) => ({
    stratumId: id,
    name: id === 'representative' ? 'Residual eligible population' : id,
    availableCount: 14,
    requestedCount: 5,
    selectedCount: 5,
    selectedAbsoluteValue: '1130.25',
    shortfall: 0,
    ...extra,
  });
  const withStrata = (strata: unknown[], run: Record<string, unknown> = {}) => ({
    selectionPreview: { strata },
    sampleRun: { coverage: { residualBeforeRepresentativeSelection: { absoluteValue: '4770.5', unitCount: 14 } }, ...run },
  });

  it.each([
    ['the only representative stratum takes the residual value', withStrata([stratum('representative')]), '4770.5', ''],
    [
      'a stratum among others has no frozen value',
      withStrata([stratum('high', { shortfall: 2 }), stratum('low')]),
      null,
      'Requested-count shortfall: 2. Available value was not frozen for this stratum; population and eligible amounts are unavailable, not zero.',
    ],
    ['the monetary-unit stratum agrees with its plan', withStrata([stratum('monetary-unit')], { musPlan: { populationAmount: '4770.50' } }), '4770.5', ''],
  ])('%s', (_, s, amount, notes) => {
    const [row] = stratumSummaryRows(s);
    expect(row).toMatchObject({ summaryType: 'stratum', populationItems: 14, populationAmount: amount, eligibleAmount: amount, selectedItems: 5, selectedAmount: '1130.25', notes });
  });

  const zeroExposure = (unassigned: string[], units: [string, string][] = [['u1', '0.00'], ['u2', '0'], ['u3', '12.00']], selected: string[] = ['u3']) => {
    const s = withStrata([stratum('monetary-unit', { availableCount: 3 })], {
      musPlan: { populationAmount: '12.00' },
      selectedUnits: selected.map((unitId) => ({ unitId })),
    });
    return {
      ...s,
      selectionPreview: { ...s.selectionPreview, exclusions: { unassignedResidualUnits: unassigned } },
      population: { units: units.map(([unitId, absoluteExposure]) => ({ unitId, absoluteExposure })) },
    };
  };

  it('counts the zero-exposure residual units of the monetary-unit stratum as excluded', () => {
    const [row] = stratumSummaryRows(zeroExposure(['u1', 'u2']));
    expect(row).toMatchObject({
      populationItems: 3,
      populationAmount: '12.00',
      eligibleItems: 1,
      eligibleAmount: '12.00',
      excludedItems: 2,
      excludedAmount: '0.00',
      notes: '2 zero-exposure residual units have no monetary units to sample.',
    });
    // Another stratum keeps every available unit eligible.
    const other = zeroExposure(['u1']);
    const [representative] = stratumSummaryRows({ ...other, selectionPreview: { ...other.selectionPreview, strata: [stratum('representative', { availableCount: 3 })] } });
    expect(representative).toMatchObject({ eligibleItems: 3, excludedItems: 0 });
    // A stratified run's unassigned units are not zero-exposure exclusions, whatever its stratum is called.
    const [stratified] = stratumSummaryRows({ ...zeroExposure(['u3'], undefined, []), samplingPlan: { method: { method: 'stratified' } } });
    expect(stratified).toMatchObject({ eligibleItems: 3, excludedItems: 0, notes: '' });
  });

  it.each([
    ['a unit named twice', zeroExposure(['u1', 'u1'])],
    ['a unit the population lacks', zeroExposure(['u9'])],
    ['a unit with exposure', zeroExposure(['u1', 'u3'], undefined, [])],
    ['a selected unit', zeroExposure(['u1'], undefined, ['u1'])],
    ['more units than the stratum had', zeroExposure(['u1', 'u2', 'u4', 'u5'], [['u1', '0'], ['u2', '0'], ['u4', '0'], ['u5', '0']])],
  ])('stops on %s among the zero-exposure exclusions', (_, s) => {
    expect(() => stratumSummaryRows(s)).toThrow('Frozen MUS no-exposure exclusions do not reconcile.');
  });

  it('stops when the monetary-unit values disagree', () => {
    expect(() => stratumSummaryRows(withStrata([stratum('monetary-unit')], { musPlan: { populationAmount: '4770.51' } }))).toThrow(
      'Frozen MUS available values do not reconcile.',
    );
  });
});

describe('the memo and scope members a side adds', () => {
  it('names the reconciliation measure in one line, and nothing without evidence', () => {
    const evidence = { selection: { sheetName: 'TB', currentMeasureId: 'v1:TB:1:3', currentRole: 'closing', currentDate: '2025-02-28' } };
    expect(describeMeasureEvidence(evidence)).toBe('closing to 2025-02-28 (sheet TB, measure v1:TB:1:3)');
    expect(describeMeasureEvidence(undefined)).toBeNull();
    expect(describeMeasureEvidence({ selection: {} })).toBeNull();
  });

  it.each([
    [
      'reviewed TB-only accounts',
      { tbOnlyReview: { review: { accountCodes: ['1210'] }, actor: 'Ana', reviewedAt: '2025-03-01T09:00:00Z' } },
      ['1210'],
      'The auditor confirmed that the imported GL covers the reviewed TB-only accounts and financial year (Ana, 2025-03-01T09:00:00Z). No GL transaction was created.',
    ],
    ['no review', {}, [], 'The full approved section is reconciled; the confirmed PPE treatment determines the eligible sampling accounts.'],
  ])('states the PPE scope with %s', (_, extra, tbOnly, coverage) => {
    const scope = { version: 3, reconciliationAccountCodes: ['1200', '1210'], samplingAccountCodes: ['1200'], ...extra };
    expect(sectionScopeMember({ sectionScope: scope })).toEqual({
      sectionScope: { reconciliationAccountCodes: ['1200', '1210'], samplingAccountCodes: ['1200'], tbOnlyAccountCodes: tbOnly, sourceCoverage: coverage },
    });
    expect(sectionScopeMember({})).toBeNull();
  });

  it('derives the monetary-unit plan with its factors, rounded overall factor and minimum-one text', () => {
    const minimumOne = { reason_type: 'monetary_unit_minimum_one', populationAmount: '800.00', samplingInterval: '950.00', populationCents: 80000, drawnCent: 4711, engineVersion: 'mus-interval-systematic-v2-minimum-one' };
    const derivation = musDerivation({
      sampleRun: {
        musPlan: {
          engineVersion: 'mus-interval-systematic-v2-minimum-one',
          policyVersion: 'qrm-2.78-1.74-0.96-v1',
          assertionFactors: [
            { assertion: 'existence_and_occurrence', rmm: 'high', assuranceObtained: 'low', rmmFactor: '2.78', assuranceFactor: '0.96', netFactor: '1.82', clampedAtZero: false },
            { assertion: 'completeness', rmm: 'low', assuranceObtained: 'high', rmmFactor: '0.96', assuranceFactor: '2.78', netFactor: '0', clampedAtZero: true },
          ],
          overallRiskFactor: '1.825',
          specificMateriality: '5000',
          populationAmount: '800.00',
          samplingInterval: '2739.726',
          sampleSize: 1,
        },
        selectedUnits: [{ unitId: 'U1', reasons: [minimumOne] }],
      },
    });
    expect(derivation).toMatchObject({
      specificMateriality: '5000',
      overallRiskFactor: '1.83',
      populationAmount: '800.00',
      samplingInterval: '2739.726',
      sampleSize: 1,
      engineVersion: 'mus-interval-systematic-v2-minimum-one',
      policyVersion: 'qrm-2.78-1.74-0.96-v1',
      assertionFactors: [
        { label: 'Existence and occurrence — RMM, assurance, net factor', workings: 'High (2.78) less Low (0.96) = 1.82', note: 'Risk factor net of assurance already obtained' },
        { label: 'Completeness — RMM, assurance, net factor', workings: 'Low (0.96) less High (2.78) = 0', note: 'Assurance exceeded the assessed risk, so the net factor was held at zero' },
      ],
    });
    expect(derivation?.minimumOne).toMatch(/^Minimum-one draw: the residual population \(800\.00\) was below the sampling interval \(950\.00\)/);
    expect(musDerivation({ sampleRun: {} })).toBeNull();
  });
});

describe('a legacy side', () => {
  const legacy = { version: 1, sourcePath: 'C:/gl.xls', sourceIdentity: {}, proof: { version: 1, blocks: [] } };
  const finalisedLegacy = (purpose: string, unitLines = 1) => {
    const s = snapshot();
    const units = s.population.units.map((u) => ({ ...u, underlyingLines: u.underlyingLines.slice(0, unitLines) }));
    return {
      ...s,
      projectDetails: { purpose },
      population: { ...s.population, samplingUnit: 'line', units },
      sampleRun: { ...s.sampleRun, state: 'finalised' },
      acceptedImport: { import: { fileName: 'ledger.xlsx', rows: [], legacyAlignmentPopulation: legacy } },
    };
  };

  it('carries the legacy population on a revenue side of single lines', () => {
    const model = buildSideModel({ projectId: 'p1', history: [] }, finalisedLegacy('revenue'), '2025-04-02T08:00:00Z');
    expect(Object.keys(model)[0]).toBe('legacyAlignmentPopulation');
    expect(model.legacyAlignmentPopulation).toEqual(legacy);
  });

  it.each([
    ['another working paper', finalisedLegacy('ppe'), 'Legacy export supports physical-line Revenue selections on separate debit or credit sides only.'],
    ['a unit of two lines', finalisedLegacy('revenue', 2), 'Legacy export cannot flatten a grouped selection.'],
  ])('refuses %s', (_, s, message) => {
    expect(() => buildSideModel({ projectId: 'p1', history: [] }, s, '2025-04-02T08:00:00Z')).toThrow(message);
  });
});
