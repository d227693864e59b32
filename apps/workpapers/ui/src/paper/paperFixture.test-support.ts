// Small papers for the rule tables: an empty paper with the members a test
// names, and sample lines, procedures and trial-balance lines with defaults.

import type { Paper, PaperProcedure, SampleTransaction, TrialBalanceLine } from './records';

export function emptyPaper(extra: Partial<Paper> = {}): Paper {
  return {
    reference: '700',
    title: 'Revenue occurrence',
    procedures: [],
    trialBalance: [],
    reconReviewRequired: false,
    reconSource: '',
    ledgerMoved: [],
    ledgerSource: '',
    plannerUpdateNotice: '',
    plannerReplacementPending: false,
    recon: {
      materialDebits: '0', materialCredits: '0', nonMaterialDebits: '0', nonMaterialCredits: '0',
      leadSheetTotal: '0', difference: '0', items: [], agrees: false,
    },
    credits: [],
    debits: [],
    cutoff: [],
    notes: [],
    system: { whoResponsible: '', whatTheySell: '', recognition: '', controls: '' },
    conclusion: '',
    sampledThroughPlanner: false,
    movementPercent: '10',
    movementOfPmPercent: '10',
    applyIsa240Revised: true,
    revision: 0,
    ...extra,
  };
}

export function line(id: string, extra: Partial<SampleTransaction> = {}): SampleTransaction {
  return {
    id, side: 'credit', material: false, date: '2025-01-31', entryType: 'random', description: '',
    reference: '', amount: '0', account: '4000', ticks: [], noteRef: '', difference: '', ...extra,
  };
}

export function procedure(id: string, extra: Partial<PaperProcedure> = {}): PaperProcedure {
  return {
    id, number: id, wording: `Do ${id}`, source: 'ISA 500', destination: 'credits', answerMode: 'perTransaction',
    applicable: true, custom: false, completeness: false, response: '', naReason: '', ticked: false, ...extra,
  };
}

export function tbLine(accountCode: string, current: string, prior = '', extra: Partial<TrialBalanceLine> = {}): TrialBalanceLine {
  return { accountCode, accountName: `Account ${accountCode}`, current, prior, comment: '', significant: false, ...extra };
}
