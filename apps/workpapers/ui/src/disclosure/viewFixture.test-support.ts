// A small checklist view for the screen's and the workbooks' tests: two
// sections with three items (one answered not complied with a finding, one
// not applicable with a reason and a comment, one unanswered), two screeners
// and no hidden section.

import type { ChecklistView, ViewFinding } from './checklistView';

export const noFindingView = (): ChecklistView => ({
  banner: '',
  frameworkConflict: null,
  localLibrary: false,
  clientName: 'Acme & Sons',
  yearEnd: '2025-02-28',
  periodStart: '2024-03-01',
  framework: 'ifrsForSmes',
  smeEdition: '2015',
  earlyAdoption: false,
  presentation: null,
  presentationEarly: false,
  bringPrior: true,
  indexReference: '',
  questions: [],
  screeners: [
    { id: 'inventories', question: 'Does the entity hold inventory?', section: 'Inventories', answer: true },
    { id: 'leases', question: 'Does the entity lease assets?', section: 'Leases', answer: null },
  ],
  sections: [
    {
      name: 'Accounting policies',
      items: [
        {
          id: 'ap-1',
          words: 'The basis of measurement is disclosed.',
          paragraph: 'IFRS for SMEs (2015) s8',
          answer: { compliance: 'notApplicable', reason: 'Immaterial', comment: 'Checked with the partner', confirmed: true, carried: false, wordingHash: 'h' },
          noteReference: 'Note 1',
          changed: false,
          countsAsAnswered: true,
        },
        {
          id: 'ap-2',
          words: 'Judgements are disclosed.',
          paragraph: 'IFRS for SMEs (2015) s8',
          answer: null,
          noteReference: '',
          changed: false,
          countsAsAnswered: false,
        },
      ],
    },
    {
      name: 'Inventories',
      items: [
        {
          id: 'inv-1',
          words: 'The cost formula is disclosed.',
          paragraph: 'IFRS for SMEs (2015) s13',
          answer: { compliance: 'complied', reason: '', comment: '', confirmed: false, carried: true, wordingHash: 'h' },
          noteReference: 'Note 4',
          changed: false,
          countsAsAnswered: false,
        },
      ],
    },
  ],
  hidden: [],
  findings: [],
  conclusion: { draft: true, words: 'This conclusion is a draft. 2 requirements that apply are still unanswered.', unanswered: 2, complied: 0, notComplied: 0, notApplicable: 1 },
  preparerName: 'Ann Bee',
  preparerSignedAt: null,
  reviewerName: '',
  reviewerSignedAt: null,
  carriedFrom: null,
});

export const sampleFindings = (): ViewFinding[] => [
  { itemId: 'ap-2', paragraph: 'IFRS for SMEs (2015) s8', words: 'Judgements are disclosed.', comment: '  ', proposedCorrection: 'Add a note', clientCorrected: false, clearedBy: 'C. Dee' },
  { itemId: 'inv-1', paragraph: 'inv-1', words: 'The cost formula is disclosed.', comment: ' Formula missing ', proposedCorrection: '', clientCorrected: true, clearedBy: '' },
];

/** The fixture with two findings, a hidden section, an index reference and a signed preparer. */
export const fullView = (): ChecklistView => ({
  ...noFindingView(),
  indexReference: 'B7',
  hidden: [{ section: 'Leases', question: 'Does the entity lease assets?', answer: 'No' }],
  findings: sampleFindings(),
  preparerSignedAt: '2025-03-10T09:30:00+02:00',
});
