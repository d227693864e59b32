// A saved setup paper for the export tests: Acme's engagement at a stored
// revision, no sections, the sources and sections given by each test.

import type { SetupPaper } from '../records';

export function savedPaper(change: Partial<Record<string, unknown>> = {}): SetupPaper {
  return {
    schemaVersion: 3,
    revision: 1,
    clientName: 'Acme',
    yearEnd: '2025-02-28',
    priorClosingDate: '2024-02-29',
    engagementType: 'recurring',
    priorAuditStatus: 'audited',
    comparativeBasis: 'priorAudited',
    priorSource: null,
    clientSource: null,
    mapping: null,
    explanation: null,
    closing: null,
    movement: null,
    procedure: null,
    journalReviews: {},
    journalReviewHistory: [],
    ...change,
  };
}
