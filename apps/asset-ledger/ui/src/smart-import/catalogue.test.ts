import { describe, expect, it } from 'vitest';
import { catalogueIssueTypes, issueDisplay, issueDisplayForCard } from './catalogue';

const catalogueTerms = {
  title: 'Depreciation terms need review',
  description:
    'Ledvik found a depreciation rate column. A value like 20 could mean 20 years, or a 20% rate (about 5 years) — these give very different depreciation, so Ledvik will not guess.',
  action: 'Choose whether to leave useful life blank for this sheet or convert the detected rate to a useful life, then confirm.',
  warning: "If left unresolved, useful life is left blank for this sheet's affected rows.",
};

describe('issueDisplay', () => {
  it.each([
    [{ issueType: 'duplicate_asset', severity: 'low' }, { title: 'Possible duplicate asset', severityLabel: 'Low priority', reviewOnly: true }],
    [{ issueType: 'missing_cost', severity: 'high' }, { title: 'Cost column needs review', severityLabel: 'High priority', reviewOnly: false }],
    [{ issueType: 'class_conflict', severity: 'medium' }, { title: 'Class conflict needs review', severityLabel: 'Medium priority' }],
    [{ issueType: 'ignored_columns', severity: 'info' }, { title: 'Columns not imported', severityLabel: 'Informational', warning: '' }],
    [
      { issueType: 'something_new', severity: 'urgent' },
      {
        title: 'Review needed',
        description: 'Ledvik flagged these rows for review.',
        action: 'Review the affected rows before exporting the clean template.',
        severityLabel: 'Informational',
        reviewOnly: false,
      },
    ],
    [{ issueType: 'toString', severity: 'constructor' }, { title: 'Review needed', severityLabel: 'Informational' }],
  ])('%j', (issue, expected) => {
    expect(issueDisplay(issue)).toMatchObject(expected);
  });

  it('gives no warning where the catalogue has none', () => {
    expect(issueDisplay({ issueType: 'fully_depreciated_blank_life', severity: 'info' }).warning).toBeUndefined();
    expect(issueDisplay({ issueType: 'something_new', severity: 'info' }).warning).toBeUndefined();
  });

  it('words every catalogued type', () => {
    expect(catalogueIssueTypes).toHaveLength(28);
    for (const issueType of catalogueIssueTypes) {
      const d = issueDisplay({ issueType, severity: 'info' });
      expect(d.title).not.toBe('Review needed');
      expect(d.description.length).toBeGreaterThan(0);
      expect(d.action.length).toBeGreaterThan(0);
    }
  });
});

describe('issueDisplayForCard', () => {
  it.each([
    ['advisory', { issueType: 'depreciation_terms', severity: 'medium', issueLevel: 'advisory' as const }, catalogueTerms],
    [
      'blocking',
      { issueType: 'depreciation_terms', severity: 'high', issueLevel: 'blocking' as const },
      {
        ...catalogueTerms,
        action: 'Convert the depreciation rate to useful life. Leaving useful life blank will drop the still-depreciating assets from the import.',
        warning: "These assets will not be included if you don't decide.",
      },
    ],
    [
      'blank life column',
      { issueType: 'depreciation_terms', severity: 'medium', issueLevel: 'blocking' as const, title: 'Register: Useful life column is blank' },
      {
        title: 'Useful life column is blank',
        description:
          'The useful-life column is present, but its included rows are blank. Ledvik will not claim that a depreciation rate was found or invent a useful life.',
        action: 'Review the blank useful-life values and decide whether to complete them in the source register or set them in Ledvik after import.',
        warning: 'If left unresolved, useful life remains blank for the affected rows.',
      },
    ],
    [
      'blocking issue of another type',
      { issueType: 'missing_cost', severity: 'high', issueLevel: 'blocking' as const },
      { action: 'Choose the correct cost column for this sheet, or exclude rows that are not assets (for example notes or subtotals).' },
    ],
  ])('%s', (_name, issue, expected) => {
    expect(issueDisplayForCard(issue)).toMatchObject(expected);
  });
});
