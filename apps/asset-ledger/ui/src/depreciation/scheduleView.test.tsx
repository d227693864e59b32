import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { normaliseRegister, type Asset } from '../model';
import { buildRegisterSchedule, buildScheduleRow } from '../reports/schedule';
import { ProjectionNotice, ReportingYearSelector } from '../settings/ReportingYearBar';
import { ReportingYearProvider } from '../settings/ReportingYearProvider';
import { disclaimerOption, projectionNoticeText, projectionText, restatementNotice } from '../settings/yearBar';
import { amountCell, amountOrDash, calculationFields, dayMonthYear, methodLifeCell, methodsLine } from './scheduleView';
import { rowPage } from '../components/rowPager';

const office = (code: string, more: Partial<Asset> = {}): Asset => ({
  code,
  name: `Asset ${code}`,
  assetClass: 'Office equipment',
  purchaseDate: '2024-04-01',
  cost: 1200,
  usefulLife: 5,
  ...more,
});

describe('schedule cells', () => {
  it.each([
    [amountCell(1234.5), 'R1 234.50'],
    [amountCell(1234567.891), 'R1 234 567.89'],
    [amountCell(-12), '-R12.00'],
    [amountCell(0), 'R0.00'],
    [amountCell(null), '—'],
    [amountCell(undefined), '—'],
    [amountOrDash(0), '—'],
    [amountOrDash(5), 'R5.00'],
    [dayMonthYear('2025-04-16'), '16/04/2025'],
    [dayMonthYear(''), '—'],
    [methodLifeCell({ method: 'Straight-line over 5 years; residual R0.00', usefulLife: 5 }), 'Straight-line over 5 years · 5 yrs'],
    [methodLifeCell({ method: 'Not depreciated', usefulLife: null }), 'Not depreciated'],
  ])('%s reads %s', (shown, expected) => expect(shown).toBe(expected));

  it('joins the distinct method texts once each, in first-seen order', () => {
    expect(methodsLine([{ rows: [{ method: 'A' }, { method: 'B' }] }, { rows: [{ method: 'A' }, { method: '' }] }])).toBe('A. B');
  });

  it('pages 250 rows of a class 100 at a time', () => {
    const rows = Array.from({ length: 250 }, (_, i) => i);
    expect(rowPage(rows, 0).pageCount).toBe(3);
    expect(rowPage([], 0).pageCount).toBe(1);
    expect([0, 1, 2].map((p) => rowPage(rows, p).visible.length)).toEqual([100, 100, 50]);
    expect(rowPage(rows, 1).visible[0]).toBe(100);
  });

  it('shows a row working with "—" for what the row does not have', () => {
    const r = buildScheduleRow(office('OFFI0001'), 2, 2026, 'Monthly', {});
    const fields = Object.fromEntries(calculationFields(r));
    expect(Object.keys(fields)).toEqual([
      'Take-on date',
      'Depreciable amount',
      'Rate',
      'Opening accum. dep.',
      'Closing accum. dep.',
      'Carrying amount disposed',
      'Disposal date',
      'Disposal proceeds',
      'Profit/(loss) on disposal',
      'Months in the period',
      'Method',
    ]);
    expect(fields).toMatchObject({
      'Take-on date': '—',
      'Depreciable amount': 'R1 200.00',
      'Opening accum. dep.': 'R220.00',
      'Closing accum. dep.': 'R460.00',
      'Disposal date': '—',
      'Disposal proceeds': '—',
      'Profit/(loss) on disposal': '—',
      'Months in the period': '12',
    });
  });

  it('feeds the screen from the register schedule', () => {
    const s = buildRegisterSchedule([office('OFFI0002'), office('OFFI0001')], 2, 2026, 'Monthly', {});
    expect(s.groups.map((g) => [g.className, g.rows.map((r) => r.code)])).toEqual([['Office equipment', ['OFFI0001', 'OFFI0002']]]);
  });
});

describe('the reporting-year bar', () => {
  it('has the projection notice and, apart from it, the projection text for exports', () => {
    expect(projectionNoticeText(2029)).toBe('Projection View: FY 2029 — Estimates only.');
    expect(projectionText(2029)).toBe('DRAFT: PROJECTION FOR FY 2029');
    expect(disclaimerOption(2029, true)).toEqual({ disclaimer: 'DRAFT: PROJECTION FOR FY 2029' });
    expect(disclaimerOption(2026, false)).toEqual({});
  });

  it('shows a restated year with its bold lead and note, and nothing for a year only closed', () => {
    const register = normaliseRegister({
      registerSettings: { financialYearEnd: 2 },
      assets: [],
      yearHistory: [
        { fyYear: 2025, closedOn: '2025-04-10', restatedOn: '2025-06-01' },
        { fyYear: 2024, closedOn: '2024-04-10' },
      ],
    });
    expect(restatementNotice(register, 2025)).toEqual({
      lead: 'FY2025 restated. ',
      note: 'Figures restated on 1 June 2025, after this year was closed on 10 April 2025.',
    });
    expect(restatementNotice(register, 2024)).toBeNull();
  });

  it('offers projection years with "(projection)" and marks a year beyond the one in progress a projection', () => {
    const html = renderToStaticMarkup(
      <ReportingYearProvider fyEndMonth={2} assets={[]} workingFyYear={2029} today="2026-01-15">
        <ReportingYearSelector fyEndMonth={2} />
        <ProjectionNotice targetReportingYear={2029} />
      </ReportingYearProvider>,
    );
    expect(html).toContain('aria-label="Target reporting year"');
    expect(html).toContain('FY2027 — year ending 28 Feb 2027 (projection)');
    expect(html).not.toContain('FY2026 — year ending 28 Feb 2026 (projection)');
    expect(html).toContain('Ending 28 February 2029');
    expect(html).toContain('Projection View: FY 2029 — Estimates only.');
  });
});
