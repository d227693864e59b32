// The year-end date field: typed as dd/mm/yyyy (or ISO, or eight digits),
// checked on every keystroke, committed on Enter or when the field loses
// focus, with a month calendar that the keyboard can drive.

import { useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';
import {
  addDays,
  addMonths,
  calendarDay,
  isoOf,
  monthGrid,
  monthTitle,
  readDateEntry,
  weekdayHeads,
  yearInRange,
  type Day,
} from './dateEntry';
import { dateText } from '../display/display';
import './date-field.css';

interface Props {
  label: string;
  /** The text box's id, for a label or a focus elsewhere on the page; one of its own when absent. */
  id?: string;
  /** The current date as YYYY-MM-DD, or empty. */
  value: string;
  onChange: (iso: string) => void;
  disabled?: boolean;
  /** A problem the screen has with the value, shown when the field has none of its own. */
  validationProblem?: string | null;
}

function today(): Day {
  const now = new Date();
  return { year: now.getFullYear(), month: now.getMonth() + 1, day: now.getDate() };
}

const sameDay = (a: Day | null, b: Day | null) =>
  !!a && !!b && a.year === b.year && a.month === b.month && a.day === b.day;

export function DateField({ label, id: givenId, value, onChange, disabled, validationProblem }: Props) {
  const ownId = useId();
  const id = givenId ?? ownId;
  const problemId = `${id}-problem`;
  const [typed, setTyped] = useState<string | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [open, setOpen] = useState(false);
  const [focused, setFocused] = useState<Day>(() => calendarDay(value) ?? today());
  const boxRef = useRef<HTMLDivElement>(null);

  // A value changed from outside drops what was being typed.
  useEffect(() => {
    setTyped(null);
    setProblem(null);
  }, [value]);

  const chosen = calendarDay(value);
  const now = today();

  const openCalendar = () => {
    if (open || disabled) return;
    setFocused(calendarDay(value) ?? today());
    setOpen(true);
  };

  useEffect(() => {
    if (!open) return;
    const outside = (event: PointerEvent) => {
      if (boxRef.current && !boxRef.current.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('pointerdown', outside);
    return () => document.removeEventListener('pointerdown', outside);
  }, [open]);

  const pass = (iso: string) => {
    if (iso !== value) onChange(iso);
  };

  const commit = () => {
    if (typed === null) return;
    const entry = readDateEntry(typed);
    if (entry.kind === 'problem') {
      setProblem(entry.message);
      return;
    }
    setTyped(null);
    setProblem(null);
    const iso = entry.kind === 'date' ? entry.iso : '';
    if (entry.kind === 'date') setFocused(calendarDay(iso) ?? focused);
    pass(iso);
  };

  const choose = (day: Day) => {
    setOpen(false);
    setTyped(null);
    setProblem(null);
    pass(isoOf(day));
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Escape') {
      setOpen(false);
      setTyped(null);
      setProblem(null);
      return;
    }
    if (event.key === 'Enter') {
      event.preventDefault();
      if (typed !== null) commit();
      else if (open) choose(focused);
      return;
    }
    if (!open || typed !== null) return;
    const moves: Record<string, number> = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -7, ArrowDown: 7 };
    const step = moves[event.key];
    if (step === undefined) return;
    const next = addDays(focused, step);
    if (!yearInRange(next.year)) return;
    event.preventDefault();
    setFocused(next);
  };

  const moveMonths = (n: number) => setFocused((f) => addMonths(f, n));
  const canMove = (n: number) => yearInRange(addMonths({ ...focused, day: 1 }, n).year);

  const shown = { year: focused.year, month: focused.month };
  const text = typed ?? dateText(value);
  const shownProblem = problem ?? validationProblem ?? null;

  return (
    <div
      className="date-field"
      ref={boxRef}
      onKeyDown={onKeyDown}
      onBlur={(event) => {
        if (!boxRef.current?.contains(event.relatedTarget as Node | null)) setOpen(false);
      }}
    >
      <label htmlFor={id}>{label}</label>
      <div className="date-field-row">
        <input
          id={id}
          type="text"
          inputMode="numeric"
          autoComplete="off"
          placeholder="dd/mm/yyyy"
          value={text}
          disabled={disabled}
          aria-invalid={shownProblem !== null}
          aria-describedby={shownProblem !== null ? problemId : undefined}
          onChange={(event) => {
            const next = event.target.value;
            setTyped(next);
            const entry = readDateEntry(next);
            setProblem(entry.kind === 'problem' ? entry.message : null);
          }}
          onFocus={openCalendar}
          onClick={openCalendar}
          onBlur={commit}
        />
        <button
          type="button"
          className="calendar-toggle"
          disabled={disabled}
          aria-expanded={open}
          onClick={() => (open ? setOpen(false) : openCalendar())}
        >
          {open ? 'Close calendar' : 'Open calendar'}
        </button>
      </div>
      {shownProblem !== null && (
        <p className="field-problem" id={problemId} role="alert">
          {shownProblem}
        </p>
      )}
      {open && (
        <div className="calendar" role="dialog" aria-label="Choose date">
          <div className="calendar-head">
            <button type="button" disabled={!canMove(-12)} onClick={() => moveMonths(-12)} aria-label="Previous year">
              «
            </button>
            <button type="button" disabled={!canMove(-1)} onClick={() => moveMonths(-1)} aria-label="Previous month">
              ‹
            </button>
            <span className="calendar-title" aria-live="polite">
              {monthTitle(shown.year, shown.month)}
            </span>
            <button type="button" disabled={!canMove(1)} onClick={() => moveMonths(1)} aria-label="Next month">
              ›
            </button>
            <button type="button" disabled={!canMove(12)} onClick={() => moveMonths(12)} aria-label="Next year">
              »
            </button>
          </div>
          <div className="calendar-grid" role="grid">
            {weekdayHeads.map((h) => (
              <span key={h} className="calendar-weekday" role="columnheader">
                {h}
              </span>
            ))}
            {monthGrid(shown.year, shown.month).map((day) => {
              const iso = isoOf(day);
              const outside = day.month !== shown.month;
              const isToday = sameDay(day, now);
              const isChosen = sameDay(day, chosen);
              const isFocused = sameDay(day, focused);
              const classes = ['calendar-day'];
              if (outside) classes.push('outside');
              if (isToday) classes.push('today');
              if (isChosen) classes.push('chosen');
              if (isFocused) classes.push('focused');
              return (
                <button
                  key={iso}
                  type="button"
                  tabIndex={-1}
                  className={classes.join(' ')}
                  aria-label={`Choose ${iso}`}
                  aria-current={isToday ? 'date' : undefined}
                  aria-pressed={isChosen}
                  data-outside={outside || undefined}
                  data-focused={isFocused || undefined}
                  onMouseDown={(event) => event.preventDefault()}
                  onClick={() => choose(day)}
                >
                  {day.day}
                  {isToday && !isChosen && <span className="today-dot" aria-hidden="true" />}
                </button>
              );
            })}
          </div>
        </div>
      )}
    </div>
  );
}
