import { describe, expect, it } from 'vitest';
import type { ReviewConfidence, ReviewState } from './importRun';
import { confidenceText, reviewStateText, suggestionText } from './reviewWords';
import { sheetStatusText, type SheetStatus } from '../sheets/weeklySheet';

const KEY = /^[a-z]+(_[a-z]+)+$|^[A-Z][a-z]+[A-Z]/;

describe('the words a reviewer reads for a reading and its review', () => {
  it.each([
    ['high_confidence_suggestion', 'low', 'high-confidence suggestion'],
    ['review_required', 'high', 'review required'],
    ['unreadable', 'medium', 'unreadable'],
    [undefined, 'high', 'high'],
    [undefined, 'medium', 'medium'],
    [undefined, 'low', 'low'],
    [undefined, 'unreadable', 'unreadable'],
    // A status the program does not know is not shown as stored: the confidence speaks instead.
    ['needs_second_look', 'medium', 'medium'],
    ['', 'low', 'low'],
    ['toString', 'high', 'high'],
  ] as [string | undefined, ReviewConfidence, string][])('suggestion status %s with confidence %s reads "%s"', (suggestionStatus, confidence, words) => {
    expect(suggestionText({ confidence, ...(suggestionStatus === undefined ? {} : { suggestionStatus }) })).toBe(words);
  });

  it('reads an unknown confidence as unrated rather than as stored', () => {
    expect(confidenceText('very_high')).toBe('unrated');
    expect(suggestionText({ confidence: 'constructor' as ReviewConfidence })).toBe('unrated');
  });

  it.each([
    ['suggested', 'awaiting review'],
    ['preserved', 'earlier value kept, awaiting review'],
    ['unreadable', 'unreadable, needs typing'],
    ['confirmed', 'human confirmed'],
    ['corrected', 'manually corrected'],
    ['in_review', 'review state unknown'],
    ['hasOwnProperty', 'review state unknown'],
  ] as [ReviewState, string][])('review state %s reads "%s"', (state, words) => {
    expect(reviewStateText(state)).toBe(words);
    expect(reviewStateText(state)).not.toMatch(KEY);
  });
});

describe('a sheet status as read', () => {
  it.each([
    ['Generated', 'Generated'],
    ['Printed', 'Printed'],
    ['InField', 'In field'],
    ['Returned', 'Returned'],
    ['Scanned', 'Scanned'],
    ['OcrReview', 'OCR review'],
    ['Imported', 'Imported'],
    ['Posted', 'Posted'],
    ['Reviewed', 'Reviewed'],
    ['Locked', 'Locked'],
    ['Missing', 'Missing'],
    ['Replaced', 'Replaced'],
  ] as [SheetStatus, string][])('%s reads "%s"', (status, words) => {
    expect(sheetStatusText(status)).toBe(words);
    expect(sheetStatusText(status)).not.toMatch(KEY);
  });
});
