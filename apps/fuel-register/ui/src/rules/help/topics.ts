// What a blocked control raises, and the fixed workflow help it points to.

export type HelpTopicId =
  | 'posting'
  | 'item_pending'
  | 'period_signoff'
  | 'vat201'
  | 'final_export'
  | 'mixed_use'
  | 'automatic_classification'
  | 'demo_safety'
  | 'claim_period';

export interface BlockerAction<Target = unknown> {
  label: string;
  /** What the action opens or focuses, handed back to the card's handler unchanged. */
  target: Target;
}

export interface Blocker<Target = unknown> {
  /** "error" stops the step; any other value is a warning. */
  severity: string;
  title: string;
  summary: string;
  detail: string[];
  primaryAction: BlockerAction<Target>;
  helpTopic: HelpTopicId;
}

export interface HelpTopic {
  id: HelpTopicId;
  title: string;
  why: string;
  completed: string[];
  remaining: string[];
  steps: string[];
  dataRisk: string;
}

const TOPICS: readonly HelpTopic[] = [
  {
    id: 'posting',
    title: 'Posting a weekly sheet',
    why: 'Posting turns the reviewed draft rows into controlled litre-ledger movements. It never creates stock or eligibility evidence.',
    completed: [
      'The returned rows have been captured as a draft.',
      'Validation and returned-PDF review evidence are checked separately.',
    ],
    remaining: [
      'Correct any highlighted source rows.',
      'Validate the current draft and deliberately post it.',
      'Complete the foreman signature and closing-dip check-in.',
    ],
    steps: [
      'Review the first blocking message.',
      'Use the direct action to reach the field or review control.',
      'Validate again after every draft change.',
    ],
    dataRisk:
      'A disabled post action protects the litre ledger. Bypassing it could create unsupported tank issues or duplicate litres.',
  },
  {
    id: 'item_pending',
    title: 'Why an item is still pending',
    why: 'Unreviewed, stale, unknown, or incomplete mixed-use items remain excluded until a current final decision is supported.',
    completed: ['The source movement remains preserved in the ledger.'],
    remaining: [
      'Review the current source facts.',
      'Record the required final classification, percentage, rationale, or correction.',
    ],
    steps: ['Open the exact item.', 'Resolve the highlighted missing evidence.', 'Save the current final review.'],
    dataRisk: 'Pending litres are excluded. Treating them as eligible without current evidence would overstate the claim.',
  },
  {
    id: 'period_signoff',
    title: 'Eligibility period sign-off',
    why: "The sign-off seals the selected period's current automatic classifications and manual review decisions before VAT201 review.",
    completed: ['Every current final item review is included in the sign-off scope.'],
    remaining: [
      'Resolve every unreviewed, stale, or pending item.',
      'Confirm automatic classifications and every manual override.',
      'Record reviewer initials and deliberate sign-off.',
    ],
    steps: [
      'Open the first outstanding eligibility item.',
      'Finish the item-level evidence.',
      'Return to the period sign-off panel.',
    ],
    dataRisk:
      'Tank shortage and reconciliation remain separate controls. A sign-off never makes unexplained shortage eligible.',
  },
  {
    id: 'vat201',
    title: 'VAT201 support review',
    why: "VAT201 review records that the selected period's exact eligible litres, sign-off, rate, purchases, tank controls, and audit facts were reviewed together.",
    completed: ['The current blocker list reflects the live selected-period facts.'],
    remaining: ['Complete the first listed control.', 'Return to VAT201 and review the refreshed exact snapshot.'],
    steps: [
      'Use the direct action beside the blocker.',
      'Correct or review the source evidence.',
      'Save a fresh VAT201 review.',
    ],
    dataRisk:
      'A stale or blocked VAT201 review cannot support a final workbook. Earlier review history remains evidence, but is not current.',
  },
  {
    id: 'final_export',
    title: 'Final accountant evidence workbook',
    why: 'A final workbook is allowed only when the selected period has a current VAT201 review tied to the current eligibility sign-off and support facts.',
    completed: ['Draft export remains available for review and clearly stays non-final.'],
    remaining: ['Complete the current VAT201 review.', 'Return to Exports and generate the final workbook.'],
    steps: [
      'Open VAT201 from the blocker action.',
      'Resolve its live controls.',
      'Generate the final workbook only after the gate turns ready.',
    ],
    dataRisk: 'A draft workbook is not final evidence and must not be presented as a completed claim pack.',
  },
  {
    id: 'mixed_use',
    title: 'Mixed-use evidence',
    why: 'Mixed-use litres require a supported eligible percentage and rationale; the app cannot infer that judgement.',
    completed: ['The original issue litres remain unchanged.'],
    remaining: ['Record the supported percentage and reviewer rationale.'],
    steps: [
      'Review the asset, activity, and source evidence.',
      'Enter the supported percentage.',
      'Explain the basis and save final review.',
    ],
    dataRisk: 'Missing or unsupported percentages stay excluded rather than being guessed.',
  },
  {
    id: 'automatic_classification',
    title: 'Automatic classification',
    why: 'Automatic classifications apply explicit configured activity rules; they are still included in the period review scope.',
    completed: ['The rule result and source movement are retained.'],
    remaining: ['Confirm the rule remains appropriate for the selected period.'],
    steps: ['Review the activity and source movement.', 'Override only with evidence and rationale.'],
    dataRisk:
      'An automatic result is not a substitute for reviewer judgement where the underlying facts are wrong or incomplete.',
  },
  {
    id: 'demo_safety',
    title: 'Demo data safety',
    why: "The sample farm demo is a separately stored local entity. Opening or resetting it does not replace the active client's document, evidence, reviews, periods, or exports.",
    completed: [
      'The exact current client document is saved before the app switches.',
      'A durable return link survives an application restart.',
    ],
    remaining: [
      'Use Return to client data when you finish exploring.',
      'Reset sample demo only when you want to discard demo-only changes.',
    ],
    steps: [
      'Open the sample farm demo.',
      'Explore or reset only the clearly labelled demo.',
      'Return to the exact client that opened it.',
    ],
    dataRisk: 'Demo operations use a different entity/document key. Client files are never deleted or reset by these actions.',
  },
  {
    id: 'claim_period',
    title: 'Claim-period coverage',
    why: 'The selected claim period is the date lens for eligibility, VAT201, and final export. Posting remains a ledger action and does not silently choose a period.',
    completed: ['Posted rows remain safely recorded in the litre ledger.'],
    remaining: ['Create or select one period that covers all relevant posting dates.'],
    steps: [
      'Open Claim periods.',
      'Check the start and end dates.',
      'Select the correct period and continue the review workflow.',
    ],
    dataRisk:
      'Using the wrong date window can omit or mis-scope evidence. The app therefore asks for an explicit period choice.',
  },
];

const BY_ID = new Map(TOPICS.map((t) => [t.id, t]));

export function helpTopicById(id: HelpTopicId): HelpTopic {
  return BY_ID.get(id)!;
}

export const helpTopics = (): readonly HelpTopic[] => TOPICS;
