// A small finalised side model for the hand-off tests: two selected items,
// three underlying lines and a reconciliation that agrees.
import type { SideModel } from './sideModel';
import { conclusionComplete } from './sideModel';

const source = (row: number, id: string) => ({
  workbookName: 'ledger.xlsx',
  worksheetName: 'GL',
  rowNumber: row,
  sourceRowId: id,
  workbookFingerprint: 'f'.repeat(64),
  continuationRows: [],
});

/** The sheets of a single working paper without source-proof evidence, in order. */
export const singleWorkbookSheets = [
  'Start Here',
  'Population Completeness',
  'Selection Memo',
  'Population Summary',
  'Selected Items',
  'Underlying Lines',
  'Risk Rules and Matches',
  'Mapping and Import Issues',
  'Exclusions and Blocked Rows',
  'Selection Run Audit Trail',
];

export function sideModelFixture(overrides: Partial<SideModel> = {}): SideModel {
  const base: SideModel = {
    plainSummary: {
      entityName: 'Acme (Pty) Ltd',
      financialYearEnd: '2025-02-28',
      accountOrCycle: 'Revenue',
      auditObjective: 'Occurrence of sales',
      preparer: 'A. Auditor',
      reviewer: null,
      finalisedAt: '2025-04-01T09:30:00Z',
      populationItems: 12,
      populationAmount: '5000.00',
      materialTestApplied: true,
      performanceMateriality: '1000.00',
      materialItems: 1,
      materialAmount: '1200.00',
      sampledFromItems: 11,
      sampledFromAmount: '3800.00',
      method: 'monetary_unit',
      samplingInterval: '950.125',
      selectedItems: 2,
      selectedAmount: '1534.57',
      coveragePercent: '30.6914',
      completenessDescription: null,
      controlTotalStatement: 'Balance check: Passed. Control total: Passed.',
    },
    completeness: {
      accounts: [
        {
          accountCode: '4000',
          accountName: 'Sales',
          materialDebits: '0',
          materialCredits: '1200.00',
          nonMaterialDebits: '0',
          nonMaterialCredits: '3800.00',
          populationDebits: '0',
          populationCredits: '5000.00',
          populationNet: '-5000.00',
          ledgerMovement: '-5000.00',
          trialBalance: '-5000.00',
          priorBalance: null,
          difference: '0',
          outcome: 'Agrees',
        },
      ],
      scopeNote: 'scope',
      populationConclusion: conclusionComplete,
      recon: {
        reconciles: true,
        sourceFile: 'tb.xlsx',
        measure: null,
        sheetName: 'TB',
        reconciledAt: '2025-03-30T10:00:00+02:00',
        actor: 'A. Auditor',
        trialBalanceTotal: '-5000.00',
        ledgerMovementTotal: '-5000.00',
        differenceTotal: '0',
      },
      bridge: { excludedAmount: '0.00', blockedAmount: '0.00' },
    },
    project: {
      purpose: 'revenue',
      projectId: 'P-1',
      projectName: 'Revenue selection',
      entityName: 'Acme (Pty) Ltd',
      accountOrCycle: 'Revenue',
      financialYearEnd: '2025-02-28',
      currency: 'ZAR',
      unitScale: 'Source currency units',
    },
    selectionMemo: {
      runId: 'R7',
      finalisedAt: '2025-04-01T09:30:00Z',
      method: 'monetary_unit',
      requestedSampleSize: 2,
      stratifiedResidualRequestedCounts: [],
      finalisedSnapshotFingerprint: 'a'.repeat(64),
    },
    populationSummary: [
      {
        summaryType: 'overall',
        label: 'Overall finalised population',
        populationItems: 12,
        populationAmount: '5000.00',
        eligibleItems: 12,
        eligibleAmount: '5000.00',
        excludedItems: 0,
        excludedAmount: '0.00',
        blockedItems: 0,
        blockedAmount: '0.00',
        selectedItems: 2,
        selectedAmount: '1534.57',
        notes: 'Population fingerprint x. Categories can overlap and must not be added together.',
      },
    ],
    selectedItems: [
      {
        selectionOrder: 1,
        sampleReference: 'R7-001',
        selectedItemId: 'R7-U1',
        populationItemId: 'U1',
        selectionMethod: 'material',
        stratum: null,
        amount: '1200.00',
        currency: 'ZAR',
        transactionDate: '2024-06-30',
        account: '4000',
        reference: 'INV-1',
        description: '=HYPERLINK("x")',
        categories: ['individually_significant'],
        overlappingRuleIds: [],
        selectionReasons: ['Material in its own right'],
        manualReason: null,
        underlyingLineCount: 1,
        source: source(5, 'row-5'),
      },
      {
        selectionOrder: 2,
        sampleReference: 'R7-002',
        selectedItemId: 'R7-U2',
        populationItemId: 'U2',
        selectionMethod: 'monetary_unit',
        stratum: null,
        amount: '334.57',
        currency: 'ZAR',
        transactionDate: '2024-07-01',
        account: '4000',
        reference: 'INV-2',
        description: 'Cash sale',
        categories: ['representative'],
        overlappingRuleIds: ['RULE-1'],
        selectionReasons: ['Monetary-unit hit 1 at 12.00'],
        manualReason: null,
        underlyingLineCount: 2,
        source: source(6, 'row-6'),
      },
    ],
    underlyingLines: [
      {
        selectedItemId: 'R7-U1',
        populationItemId: 'U1',
        lineId: 'row-5',
        amount: '-1200.00',
        currency: 'ZAR',
        transactionDate: '2024-06-30',
        account: '4000',
        reference: 'INV-1',
        description: '=HYPERLINK("x")',
        categories: [],
        overlappingRuleIds: [],
        reasons: [],
        source: source(5, 'row-5'),
      },
      {
        selectedItemId: 'R7-U2',
        populationItemId: 'U2',
        lineId: 'row-6',
        amount: '-300.000',
        currency: 'ZAR',
        transactionDate: '2024-07-01',
        account: '4000',
        reference: 'INV-2',
        description: 'Cash sale',
        categories: [],
        overlappingRuleIds: [],
        reasons: [],
        source: source(6, 'row-6'),
      },
      {
        selectedItemId: 'R7-U2',
        populationItemId: 'U2',
        lineId: 'row-7',
        amount: '-34.57',
        currency: 'ZAR',
        transactionDate: '2024-07-01',
        account: '4000',
        reference: 'INV-2',
        description: 'Cash sale',
        categories: [],
        overlappingRuleIds: [],
        reasons: [],
        source: source(7, 'row-7'),
      },
    ],
    riskRulesAndMatches: [],
    mappingAndImportIssues: [],
    exclusionsAndBlockedRows: [],
    selectionRunAuditTrail: [
      { eventId: 'history-1', occurredAt: '2025-04-01T09:30:00Z', actor: 'A. Auditor', action: 'Selection finalised', runId: 'R7', objectType: 'Audit project', objectId: 'P-1', details: 'Finalised' },
    ],
    generatedAt: '2025-04-02T08:00:00Z',
  };
  return { ...base, ...overrides };
}

// ---- A finalised PPE project, as the engagement stores it ------------------------------------

type Json = Record<string, unknown>;

const metrics = (rowCount: number, absoluteMonetaryValue: string) => ({ rowCount, absoluteMonetaryValue });

const glIdentity = (row: number) => ({
  workbookFingerprint: 'e'.repeat(64),
  sheetName: 'GL',
  originalRowNumber: row,
  continuationRows: [],
  normalizedRowId: `row-${row}`,
});

const glRow = (row: number, fields: Json, classification = 'ready', extra: Json = {}) => ({
  identity: glIdentity(row),
  classification,
  issues: [],
  normalized: { dates: { transaction: '2024-09-30' }, customRisk: {}, currency: 'ZAR', accountCode: '1200', accountName: 'Plant', ...fields },
  ...extra,
});

export interface FinalisedSideOptions {
  side: 'debits' | 'credits';
  runId: string;
  /** Leave the reconciliation out. */
  withoutReconciliation?: boolean;
}

/**
 * One finalised side of a PPE section: a plant account reconciled under a
 * below-threshold exception, a TB-only account reviewed, two selected units
 * (one material, one a monetary-unit hit) and a row the user excluded.
 */
export function finalisedPpeSnapshot(options: FinalisedSideOptions): Json {
  const { runId } = options;
  const credits = options.side === 'credits';
  const sign = credits ? '-' : '';
  const rows = [
    glRow(5, { description: credits ? 'Disposal of forklift' : 'Forklift purchase', documentNumber: 'PPE-5', amount: { signed: `${sign}1500.00` } }),
    glRow(6, { description: '=SUM(A1:A2) looks like a formula', documentNumber: '+PPE-6', amount: { signed: `${sign}320.45` } }),
    glRow(7, { description: 'Conveyor upgrade', documentNumber: 'PPE-7', amount: { signed: `${sign}1234.567` } }),
    glRow(8, { description: 'Duplicate posting', documentNumber: 'PPE-8', amount: { signed: `${sign}40.00` } }, 'user_excluded', {
      userExclusionDecision: { reason: 'Posted twice; reversed in row 9' },
    }),
  ];
  const unit = (row: Json) => ({ unitId: `U${(row.identity as Json).originalRowNumber}`, underlyingLines: [row] });
  const selected = [
    {
      unitId: 'U5',
      categories: ['individually_significant'],
      absoluteExposure: '1500.00',
      reasons: [{ reason_type: 'material_entry', absoluteExposure: '1500.00', performanceMateriality: '1000.00' }],
    },
    {
      unitId: 'U6',
      categories: ['representative'],
      absoluteExposure: '320.45',
      reasons: [
        { reason_type: 'monetary_unit_hit', intervalNumber: 1, monetaryUnit: '210.10', samplingInterval: '1554.51', randomStart: '210.10', certain: false },
        { reason_type: 'risk_rule', matched: { ruleId: 'ROUND', category: 'risk_targeted', reason: 'Reference starts with a sign' } },
      ],
    },
  ];
  const exception = {
    policyVersion: 'ledvik-ct-exception-v1',
    reconFingerprint: 'c'.repeat(64),
    acceptedImportFingerprint: 'import-1',
    scopeAccountCodes: ['1200', '1210'],
    sourceFile: 'tb.xlsx',
    sheetName: 'TB',
    periodEnd: '2025-02-28',
    trialBalanceMeasure: 'closing to 2025-02-28 (sheet TB, measure v1:TB:1:3)',
    residuals: [{ accountCode: '1200', accountName: 'Plant', trialBalance: '3055.02', ledgerMovement: '3055.017', difference: '0.003' }],
    netResidual: '0.003',
    absoluteGuard: '0.003',
    clearlyTrivial: '50.00',
    performanceMateriality: '1000.00',
    overallMateriality: '2000.00',
    signConvention: 'A difference is the trial balance less what the ledger moved.',
    investigation: 'Compared the ledger extract with the trial balance line by line.',
    cause: '',
    unresolved: 'Rounding in the trial balance export.',
    evidenceReference: 'WP B1.2',
    suitability: 'The difference is far below clearly trivial.',
    confirmedNotMoreThanTrivial: true,
    acceptedBy: 'Ana Auditor',
    acceptedAt: '2025-03-02T08:00:00Z',
    engagementRevision: 4,
  };
  return {
    snapshotFingerprint: `${runId}-snapshot`.padEnd(64, '0'),
    engagement: {
      details: {
        entityName: 'Acme (Pty) Ltd',
        financialYearEnd: '2025-02-28',
        engagementReference: 'ACME-25',
        preparer: 'Ana Auditor',
        reviewer: null,
        currency: 'ZAR',
        overallMateriality: '2000.00',
        performanceMateriality: '1000.00',
      },
      samplingUnitDescription: 'One posted ledger line.',
      completenessConsideration: 'Agreed to the trial balance.',
      misstatementDefinition: 'Any difference between the posting and its support.',
    },
    projectDetails: {
      purpose: 'ppe',
      accountOrCycle: 'Property, plant and equipment',
      auditObjective: 'Existence of additions',
      glSourceDescription: 'Sage GL export',
      completenessPopulationDescription: null,
    },
    sectionScope: {
      version: 3,
      reconciliationAccountCodes: ['1200', '1210'],
      samplingAccountCodes: ['1200'],
      tbOnlyReview: { review: { accountCodes: ['1210'] }, actor: 'Ana Auditor', reviewedAt: '2025-03-01T09:00:00Z' },
    },
    acceptedImport: {
      fullImportFingerprint: 'import-1',
      import: {
        fileName: 'ledger.xlsx',
        sheetName: 'GL',
        headerRow: 1,
        workbookFingerprint: 'e'.repeat(64),
        mappingFingerprint: 'm'.repeat(64),
        mapping: { amount: { mode: 'signed', column: 3 }, transactionDate: 0, documentNumber: 1, description: 2 },
        conventions: { dayFirst: true },
        requirements: { requireDates: true },
        headerValues: [{ raw: 'Date', kind: 'text' }, { raw: 'Reference', kind: 'text' }, { raw: 'Description', kind: 'text' }, { raw: 'Amount', kind: 'text' }],
        rows,
      },
    },
    populationDefinition: { accountCodes: ['1200'], sourceScope: 'accepted_import' },
    population: {
      units: rows.slice(0, 3).map(unit),
      sheetName: 'GL',
      samplingUnit: 'line',
      populationFingerprint: `${runId}-population`,
      sourceWorkbookFingerprint: 'e'.repeat(64),
      balanceCheck: { status: 'passed' },
      controlTotal: { status: 'not_provided' },
      bridge: {
        sourceRows: metrics(4, '3095.017'),
        structuralExclusions: metrics(0, '0'),
        userExclusions: metrics(1, '40.00'),
        blockedRowsNotAdmitted: metrics(0, '0'),
        eligibleRows: metrics(3, '3055.017'),
      },
    },
    riskConfig: {
      methodology: {
        assessedRiskLevel: 'elevated',
        assertions: ['existence_and_occurrence'],
        riskAssessmentReason: 'New plant this year.',
        approvedMethodologySource: 'Firm manual 4.2',
        sampleSizeBasis: 'Monetary-unit sampling at the specific materiality.',
      },
      rules: [{ control: { ruleId: 'ROUND', name: 'Signed reference', purpose: 'References that start with a sign', selectionBehavior: 'risk_targeted' }, definition: { kind: 'text_pattern', pattern: '^[+-]' } }],
    },
    samplingPlan: { method: { method: 'monetary_unit' } },
    selectionPreview: {
      accountSummaries: [
        credits
          ? { accountCode: '1200', grossDebits: '0', grossCredits: '3055.017', materialGrossDebits: '0', materialGrossCredits: '1500.00' }
          : { accountCode: '1200', grossDebits: '3055.017', grossCredits: '0', materialGrossDebits: '1500.00', materialGrossCredits: '0' },
      ],
      coverage: {
        individuallySignificant: { unitCount: 1, absoluteValue: '1500.00' },
        riskTargeted: { unitCount: 1, absoluteValue: '320.45' },
        representativeSelected: { unitCount: 1, absoluteValue: '320.45' },
        manualAdditions: { unitCount: 0, absoluteValue: '0.00' },
      },
      strata: [{ stratumId: 'monetary-unit', name: 'Monetary-unit residual', availableCount: 2, selectedCount: 1, selectedAbsoluteValue: '320.45', shortfall: 0 }],
      riskEvaluation: {
        unitAssessments: [{ unitId: 'U6', matches: [{ ruleId: 'ROUND', ruleName: 'Signed reference', category: 'risk_targeted', reason: 'Reference starts with a sign', affectedSourceRows: [glIdentity(6)] }] }],
      },
    },
    sampleRun: {
      runId,
      state: 'finalised',
      actor: 'Ana Auditor',
      finalisedAt: credits ? '2025-03-03T10:15:00Z' : '2025-03-03T10:00:00Z',
      recordFingerprint: `${runId}-record`,
      selectionFingerprint: `${runId}-selection`,
      seed: '0f'.repeat(16),
      selectionEngineVersion: 'sha256-counter-fisher-yates-v3',
      disclaimer: 'This selection makes no audit conclusion.',
      issues: [],
      selectedUnits: selected,
      materialStratum: { performanceMateriality: '1000.00', unitCount: 1, absoluteTotal: '1500.00', residualUnitCount: 2, residualAbsoluteTotal: '1555.017' },
      musPlan: {
        engineVersion: 'mus-interval-systematic-v1',
        policyVersion: 'qrm-2.78-1.74-0.96-v1',
        assertionFactors: [
          { assertion: 'existence_and_occurrence', rmm: 'high', assuranceObtained: 'low', rmmFactor: '2.78', assuranceFactor: '0.96', netFactor: '1.82', clampedAtZero: false },
        ],
        overallRiskFactor: '1.82',
        specificMateriality: '2829.20',
        populationAmount: '1555.017',
        samplingInterval: '1554.505',
        sampleSize: 1,
      },
      coverage: {
        eligiblePopulation: { unitCount: 3, absoluteValue: '3055.017' },
        uniqueSelected: { unitCount: 2, absoluteValue: '1820.45' },
        valueCoveragePercent: '59.5888',
        residualBeforeRepresentativeSelection: { unitCount: 2, absoluteValue: '1555.017' },
      },
    },
    trialBalanceReconciliation: options.withoutReconciliation
      ? undefined
      : {
          acceptedImportFingerprint: 'import-1',
          scopeAccountCodes: ['1200', '1210'],
          readingReference: { version: 3, destination: 'ppe' },
          measureEvidence: { selection: { sheetName: 'TB', currentMeasureId: 'v1:TB:1:3', currentRole: 'closing', currentDate: '2025-02-28' } },
          actor: 'Ana Auditor',
          reconciledAt: '2025-03-02T07:30:00Z',
          sheetName: 'TB',
          sourceFile: 'tb.xlsx',
          report: {
            basis: 'movement',
            reconciles: false,
            accounts: [
              { accountCode: '1200', accountName: 'Plant', trialBalance: `${sign}3055.02`, ledgerMovement: `${sign}3055.017`, difference: `${sign}0.003`, outcome: 'differs' },
              { accountCode: '1210', accountName: 'Vehicles', trialBalance: '0', ledgerMovement: '0', difference: '0', outcome: 'no_postings_no_movement' },
            ],
            trialBalanceTotal: `${sign}3055.02`,
            ledgerMovementTotal: `${sign}3055.017`,
            differenceTotal: `${sign}0.003`,
          },
          exception,
        },
  };
}

/** The project that holds the finalised sides, with its history. */
export function finalisedPpeProject(): Json {
  return {
    projectId: 'PPE-2025',
    history: [
      { sequence: 1, at: '2025-03-01T08:00:00Z', actor: 'Ana Auditor', kind: 'project_created', note: 'Project created' },
      { sequence: 2, at: '2025-03-01T08:30:00Z', actor: 'Ana Auditor', kind: 'row_excluded', rowNumber: 8, note: 'Posted twice' },
      { sequence: 3, at: '2025-03-03T10:00:00Z', actor: 'Ana Auditor', kind: 'selection_finalised', runId: 'R1', note: 'Finalised' },
    ],
  };
}

/** `snapshot` with `count` more blocked rows in its import, each raising an issue: a large issue list for its side. */
export function withImportIssues(snapshot: Json, count: number): Json {
  const accepted = snapshot.acceptedImport as { import: { rows: Json[] } };
  const rows = accepted.import.rows;
  const first = rows[0];
  const extra = Array.from({ length: count }, (_, i) => ({
    ...first,
    identity: { ...(first.identity as Json), originalRowNumber: 100 + i, normalizedRowId: `row-${100 + i}` },
    classification: 'blocked',
    issues: [{ severity: 'warning', code: 'blank_reference', field: 'documentNumber', message: `Reference REF-${i % 997} is blank.` }],
  }));
  return { ...snapshot, acceptedImport: { ...accepted, fullImportFingerprint: `import-${count}-issues`, import: { ...accepted.import, rows: [...rows, ...extra] } } };
}
