// A finalised section reached through the planner's real commands, for the
// journeys whose earlier stages are not on screen: an engagement with one
// revenue account, its ledger imported and reconciled to a trial balance, a
// random sample finalised, and the engagement saved in the launch client's
// folder under the papers root.

import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { writeWorkbook } from './planner-files.mjs';

export const handoffClient = 'Acme (Pty) Ltd';
export const handoffYearEnd = '2025-02-28';
/** The launch client's folder under a papers root. */
export const handoffFolder = (papers) => join(papers, 'engagements', 'Acme-(Pty)-Ltd-2025-02-28');

const details = {
  entityName: handoffClient,
  financialYearEnd: handoffYearEnd,
  engagementReference: 'ACME-25',
  preparer: 'Ana',
  reviewer: null,
  overallMateriality: '1000',
  performanceMateriality: '600',
};

async function value(app, name, args) {
  const answer = await app.invoke(name, args);
  if (!answer.ok) throw new Error(`${name}: ${JSON.stringify(answer.error)}`);
  return answer.value;
}

/**
 * Twelve credit postings to 4000 Sales (100.50 to 1200.50), a trial balance
 * that agrees, and a random sample of three beside the material entries;
 * the program must run with the papers root and the launch client set.
 */
export async function finaliseRevenueByCommands(app, dir, papers) {
  const gl = writeWorkbook(join(dir, 'ledger.xlsx'), [
    {
      name: 'GL',
      rows: [
        ['Date', 'Journal', 'Details', 'Account', 'Name', 'Debit', 'Credit'],
        ...Array.from({ length: 12 }, (_, i) => ['2024-03-05', `J${i + 2}`, `Sale ${i + 2}`, '4000', 'Sales', null, `${(i + 1) * 100}.50`]),
      ],
    },
  ]);
  const tb = writeWorkbook(join(dir, 'tb.xlsx'), [
    { name: 'TB', rows: [['Trial balance as at 28 February 2025'], ['Code', 'Account name', 'Closing 28 Feb 2025'], ['4000', 'Sales', -7806]] },
  ]);

  let engagement = await value(app, 'create_audit_engagement', { engagementId: 'e-1', details });
  engagement = await value(app, 'upsert_audit_engagement_account', {
    engagement,
    account: {
      accountId: 'revenue',
      accountName: 'Revenue',
      auditObjective: 'Occurrence of revenue',
      samplingUnitDescription: 'Invoice lines',
      completenessConsideration: 'Cut-off',
      misstatementDefinition: 'Any difference',
      specificMateriality: { source: 'inherited' },
      judgements: [],
      glAccountCodes: ['4000'],
    },
  });
  const facts = await value(app, 'resolve_audit_account_facts', { engagement, accountId: 'revenue' });
  let { project } = await value(app, 'create_audit_project', {
    input: { projectId: 'p-1', details: { glSourceDescription: 'GL', accountOrCycle: 'Revenue', auditObjective: 'Occurrence of revenue' }, engagement: facts, actor: 'Ana' },
  });

  const scan = await value(app, 'scan_audit_workbook_path', { path: gl });
  const request = {
    path: gl,
    expectedWorkbookFingerprint: scan.scan.fileFingerprint,
    sheetName: 'GL',
    headerRow: 1,
    mapping: {
      amount: { mode: 'debit_credit', debitColumn: 5, creditColumn: 6, sign: 'debit_positive' },
      transactionDate: 0,
      journalNumber: 1,
      description: 2,
      accountCode: 3,
      accountName: 4,
      customRiskColumns: {},
    },
    conventions: {
      decimal: { decimalSeparator: '.' },
      acceptedCurrencyTokens: ['R'],
      dates: { convention: 'auto_safe', requiredField: 'transaction', outsideRangeAction: 'review' },
    },
    requirements: { samplingUnit: 'line', requireDescriptionOrReference: true },
    decisions: { userExclusions: [], structuralInclusionOverrides: [] },
  };
  const imported = await value(app, 'run_audit_import_from_file', { request });
  ({ project } = await value(app, 'accept_audit_import', { project, request, expectedAcceptanceFingerprint: imported.acceptanceFingerprint, actor: 'Ana' }));
  ({ project } = await value(app, 'build_audit_population', {
    project,
    definition: {
      samplingUnit: 'line',
      sourceScope: 'full_general_ledger',
      requestFullGlBalanceCheck: false,
      controlTotal: { availability: 'unavailable' },
      signScope: 'credits',
      accountCodes: ['4000'],
    },
    actor: 'Ana',
  }));
  ({ project } = await value(app, 'configure_audit_risk_and_plan', {
    project,
    riskConfig: {
      configVersion: 'audit-risk-config-ui-v1',
      methodology: {
        auditObjective: 'Occurrence of revenue',
        assertions: ['existence_and_occurrence'],
        assessedRiskLevel: 'high',
        riskAssessmentReason: 'Cut-off pressure',
        controlsRelianceBasis: null,
        materiality: '1000',
        performanceMateriality: '600',
        expectedMisstatement: null,
        sampleSizeBasis: 'Firm table',
        approvedMethodologySource: null,
      },
      rules: [],
    },
    samplingPlan: {
      planVersion: 'audit-sampling-plan-ui-v1',
      seed: '0'.repeat(64),
      algorithm: 'sha256_counter_fisher_yates_v3',
      method: { method: 'random', requestedSize: 3 },
      riskScoreTargetThreshold: null,
      manualAdditions: [],
    },
    actor: 'Ana',
  }));
  const measures = await value(app, 'inspect_trial_balance_measures', { path: tb, yearEnd: handoffYearEnd });
  const result = await value(app, 'pick_and_reconcile_trial_balance', {
    project,
    accountCodes: ['4000'],
    path: tb,
    selection: { ...measures.proposal, scopeConfirmed: true },
  });
  project = await value(app, 'record_trial_balance_reconciliation', { project, result, actor: 'Ana' });
  ({ project } = await value(app, 'preview_audit_selection', { project, actor: 'Ana' }));
  ({ project } = await value(app, 'finalise_audit_selection', { project, runId: 'run-1', actor: 'Ana', firmPolicyOverride: null }));

  engagement = await value(app, 'set_audit_account_project', { engagement, accountId: 'revenue', project });
  const folder = handoffFolder(papers);
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'engagement.json'), JSON.stringify({ clientName: handoffClient, yearEnd: handoffYearEnd }));
  await value(app, 'save_audit_engagement', { engagement, currentPath: null, suggestedName: null });
  return { folder, project };
}
