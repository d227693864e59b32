// The suite's date field: typed as dd/mm/yyyy (or ISO, or eight digits),
// checked on every keystroke, committed on Enter or when the field loses
// focus, with a month calendar that the keyboard can drive.
//
// The calendar is open only while the user works in the field: Tab and
// Shift+Tab from the text box, Enter that takes a typed date, Escape, focus
// leaving the field and a pointer press outside it all close it. Escape keeps
// a typed date the field takes; a refused text it drops, saying what the
// field shows in its place. It takes its
// own room in the page below the text box, so that it never lies over another
// control; after a pointer press outside, it gives that room back only once
// the press is over, so that the control pressed keeps its place and gets the
// click.

import { useContext, useEffect, useId, useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import {
  addDays,
  addMonths,
  calendarDay,
  isoOf,
  monthGrid,
  monthTitle,
  readBoundedDateEntry,
  boundsProblem,
  weekdayHeads,
  yearInRange,
  type Day,
  monthMoveAllowed,
  dayWithinBounds,
} from './dateEntry';
import { dateText } from '../display/display';
import { MONTH_NAMES } from './months';
import { DateRefusalContext } from './refusals';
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
  /** The text box's form name. */
  name?: string;
  /** How the calendar pop-up is announced; "Choose date" by default. */
  calendarLabel?: string;
  /** Only dd/mm/yyyy is read from the keyboard. */
  dayMonthYearOnly?: boolean;
  /** The calendar ends with "Today" and "Clear". */
  todayAndClear?: boolean;
  /**
   * The calendar is laid over the page at a fixed place: below the text box,
   * or above it when it would reach the window's bottom edge and fits above.
   */
  fixedPopup?: boolean;
  /**
   * Every keystroke that gives a whole date passes it on at once (leaving the
   * field or Enter still commits); a value changed from outside drops what was
   * typed but leaves its problem showing until the next keystroke.
   */
  liveEntry?: boolean;
  /** Focusing or clicking the text box opens the calendar; true by default. */
  openOnFocus?: boolean;
  /** A day, Today or Clear chosen in the calendar is written into the text box with an input event. */
  inputEventOnChoice?: boolean;
  /** The earliest date taken, as YYYY-MM-DD: earlier typed dates are refused and earlier days cannot be chosen. */
  earliest?: string;
  /** The latest date taken, as YYYY-MM-DD, likewise. */
  latest?: string;
  /** Reads YYYY-MM-DD or day/month/year with one or two digits for day and month, and nothing else. */
  shortDayMonth?: boolean;
  /** The problem shown for a text that is not a date; the field's usual one when absent. */
  shapeMessage?: string;
  /** An unreadable typed text gives way to the current value's display; the problem shows only with `shapeMessage`. */
  revertUnreadable?: boolean;
  /** The id of the element focused after a date is taken. */
  nextFocusId?: string;
  /**
   * Told the field's own refusal of what is typed in it each time it changes
   * (null once none shows), so that the screen can hold a save while the
   * field shows a text it refused. A field inside a `DateRefusalScope` tells
   * the scope as well, by its label.
   */
  onProblemChange?: (problem: string | null) => void;
}

const POPUP_GAP = 6;
const WINDOW_MARGIN = 8;

/** Where a fixed calendar of the given size goes beside the text box. */
export function popupPlace(
  box: { top: number; bottom: number; left: number },
  popup: { width: number; height: number },
  window: { width: number; height: number },
): { top: number; left: number } {
  let top = box.bottom + POPUP_GAP;
  const above = box.top - POPUP_GAP - popup.height;
  if (top + popup.height > window.height - WINDOW_MARGIN && above > WINDOW_MARGIN) top = above;
  const left = Math.max(WINDOW_MARGIN, Math.min(box.left, window.width - WINDOW_MARGIN - popup.width));
  return { top, left };
}

function today(): Day {
  const now = new Date();
  return { year: now.getFullYear(), month: now.getMonth() + 1, day: now.getDate() };
}

const sameDay = (a: Day | null, b: Day | null) =>
  !!a && !!b && a.year === b.year && a.month === b.month && a.day === b.day;

export function DateField({
  label,
  id: givenId,
  value,
  onChange,
  disabled,
  validationProblem,
  name,
  calendarLabel = 'Choose date',
  dayMonthYearOnly = false,
  todayAndClear = false,
  fixedPopup = false,
  liveEntry = false,
  openOnFocus = true,
  inputEventOnChoice = false,
  earliest,
  latest,
  shortDayMonth = false,
  shapeMessage,
  revertUnreadable = false,
  nextFocusId,
  onProblemChange,
}: Props) {
  const ownId = useId();
  const id = givenId ?? ownId;
  const problemId = `${id}-problem`;
  const [typed, setTyped] = useState<string | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  // What Escape gave back in place of a refused text, until the next change.
  const [note, setNote] = useState<string | null>(null);
  const [open, setOpen] = useState(false);
  const [focused, setFocused] = useState<Day>(() => calendarDay(value) ?? today());
  const boxRef = useRef<HTMLDivElement>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const popupRef = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ top: number; left: number } | null>(null);
  const readEntry = (text: string) => readBoundedDateEntry(text, { earliest, latest }, { dayMonthYearOnly, shortDayMonth, ...(shapeMessage ? { shapeMessage } : {}) });
  // The value this field last passed on while typing: its coming back is no
  // change from outside.
  const passedWhileTyping = useRef<string | null>(null);
  // Set while the field writes a chosen date into its own text box.
  const writingChoice = useRef(false);

  useLayoutEffect(() => {
    if (!open || !fixedPopup || !inputRef.current) return;
    const measure = () => {
      const box = inputRef.current!.getBoundingClientRect();
      const popup = popupRef.current?.getBoundingClientRect();
      const size = popup && popup.height > 0 ? { width: popup.width, height: popup.height } : { width: 280, height: 320 };
      setPlace(popupPlace(box, size, { width: window.innerWidth, height: window.innerHeight }));
    };
    measure();
    window.addEventListener('resize', measure);
    window.addEventListener('scroll', measure, true);
    return () => {
      window.removeEventListener('resize', measure);
      window.removeEventListener('scroll', measure, true);
    };
  }, [open, fixedPopup]);

  // A value changed from outside drops what was being typed.
  useEffect(() => {
    if (passedWhileTyping.current !== null && passedWhileTyping.current === value) {
      passedWhileTyping.current = null;
      return;
    }
    passedWhileTyping.current = null;
    setTyped(null);
    setNote(null);
    if (!liveEntry) setProblem(null);
  }, [value, liveEntry]);

  const chosen = calendarDay(value);
  const now = today();

  const openCalendar = () => {
    if (open || disabled) return;
    setFocused(dayWithinBounds(calendarDay(value) ?? today(), { earliest, latest }));
    setOpen(true);
  };

  // Set from a pointer press outside the open field until that press ends.
  const pressedOutside = useRef(false);

  useEffect(() => {
    if (!open) return;
    let closing: ReturnType<typeof setTimeout> | undefined;
    // The press closes the calendar once it is over, after the click it
    // makes: closing at once would move what lies below the calendar between
    // the press and the release, and the click would miss its control.
    const released = () => {
      window.removeEventListener('pointerup', released, true);
      window.removeEventListener('pointercancel', released, true);
      closing = setTimeout(() => {
        pressedOutside.current = false;
        setOpen(false);
      }, 0);
    };
    const outside = (event: PointerEvent) => {
      if (!boxRef.current || boxRef.current.contains(event.target as Node)) return;
      pressedOutside.current = true;
      window.addEventListener('pointerup', released, true);
      window.addEventListener('pointercancel', released, true);
    };
    document.addEventListener('pointerdown', outside, true);
    return () => {
      document.removeEventListener('pointerdown', outside, true);
      window.removeEventListener('pointerup', released, true);
      window.removeEventListener('pointercancel', released, true);
      if (closing !== undefined) clearTimeout(closing);
      pressedOutside.current = false;
    };
  }, [open]);

  // The screen hears of the field's own refusal, and of its end, the field
  // leaving the screen included.
  const toldProblem = useRef<string | null>(null);
  const scope = useContext(DateRefusalContext);
  const tellProblem = useRef<((problem: string | null) => void) | undefined>(undefined);
  tellProblem.current = (problem) => {
    onProblemChange?.(problem);
    scope?.(label)(problem);
  };
  useEffect(() => {
    if (problem === toldProblem.current) return;
    toldProblem.current = problem;
    tellProblem.current?.(problem);
  }, [problem]);
  useEffect(
    () => () => {
      if (toldProblem.current !== null) tellProblem.current?.(null);
    },
    [],
  );

  const pass = (iso: string) => {
    if (iso !== value) onChange(iso);
  };

  const commit = (byEnter = false) => {
    if (typed === null) return;
    const entry = readEntry(typed);
    if (entry.kind === 'problem') {
      if (revertUnreadable) {
        // The current value comes back; a field given its own message
        // still says why.
        setTyped(null);
        setProblem(shapeMessage ? entry.message : null);
      } else setProblem(entry.message);
      return;
    }
    setTyped(null);
    setProblem(null);
    const iso = entry.kind === 'date' ? entry.iso : '';
    if (entry.kind === 'date') setFocused(calendarDay(iso) ?? focused);
    pass(iso);
    if (nextFocusId && iso !== '' && iso !== value) focusNext();
    else if (byEnter) setOpen(false);
  };

  const focusNext = () => {
    if (!nextFocusId) return;
    setOpen(false);
    document.getElementById(nextFocusId)?.focus();
  };

  const writeChoiceIntoBox = (iso: string) => {
    const input = inputRef.current;
    if (!input) return;
    // The native setter, so that the event carries the new text as a typed
    // change would; the field's own change handler ignores it.
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')?.set;
    writingChoice.current = true;
    try {
      setter?.call(input, dateText(iso));
      input.dispatchEvent(new Event('input', { bubbles: true }));
    } finally {
      writingChoice.current = false;
    }
  };

  const chooseValue = (iso: string) => {
    setOpen(false);
    setTyped(null);
    setProblem(null);
    if (inputEventOnChoice) writeChoiceIntoBox(iso);
    pass(iso);
    if (nextFocusId && iso !== value) focusNext();
    else inputRef.current?.focus();
  };
  const choose = (day: Day) => {
    // A day outside the bounds is not taken, from the calendar or by Enter.
    if (boundsProblem(isoOf(day), { earliest, latest }) !== null) return;
    chooseValue(isoOf(day));
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Tab') {
      // Tab and Shift+Tab from the text box or its toggle leave the calendar
      // behind; inside the calendar, Tab moves between its own buttons.
      if (!popupRef.current?.contains(event.target as Node)) setOpen(false);
      return;
    }
    if (event.key === 'Escape') {
      // Closing the calendar is all this Escape does: a dialog holding the
      // field stays open.
      if (open) {
        event.preventDefault();
        event.stopPropagation();
      }
      setOpen(false);
      inputRef.current?.focus();
      if (typed === null) return;
      if (readEntry(typed).kind !== 'problem') {
        // A date the field takes is kept, as leaving the field keeps it.
        commit();
        return;
      }
      // Only a refused text goes, its refusal with it; the field says what
      // it shows in its place.
      const held = dateText(value);
      setNote(held === '' ? `"${typed}" is not a date; the field is empty again.` : `"${typed}" is not a date; the field shows ${held} again.`);
      setTyped(null);
      setProblem(null);
      return;
    }
    if (event.key === 'Enter') {
      event.preventDefault();
      if (typed !== null) commit(true);
      else if (open) choose(focused);
      return;
    }
    if (!open || typed !== null) return;
    const moves: Record<string, number> = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -7, ArrowDown: 7 };
    const step = moves[event.key];
    if (step === undefined) return;
    // The highlight stays inside the calendar's years and the field's bounds.
    const next = dayWithinBounds(addDays(focused, step), { earliest, latest });
    if (!yearInRange(next.year)) return;
    event.preventDefault();
    setFocused(next);
  };

  const moveMonths = (n: number) => setFocused((f) => addMonths(f, n));
  const canMove = (n: number) => monthMoveAllowed(focused, n, { earliest, latest });

  const shown = { year: focused.year, month: focused.month };
  const text = typed ?? dateText(value);
  const shownProblem = problem ?? validationProblem ?? null;

  return (
    <div
      className="date-field"
      ref={boxRef}
      onKeyDown={onKeyDown}
      onBlur={(event) => {
        // A press outside closes the calendar when it is over.
        if (pressedOutside.current) return;
        if (!boxRef.current?.contains(event.relatedTarget as Node | null)) setOpen(false);
      }}
    >
      <label htmlFor={id}>{label}</label>
      <div className="date-field-row">
        <input
          ref={inputRef}
          id={id}
          name={name}
          spellCheck={false}
          type="text"
          inputMode="numeric"
          autoComplete="off"
          placeholder="dd/mm/yyyy"
          value={text}
          disabled={disabled}
          aria-invalid={shownProblem !== null}
          aria-describedby={shownProblem !== null ? problemId : undefined}
          onChange={(event) => {
            if (writingChoice.current) return;
            const next = event.target.value;
            setTyped(next);
            setNote(null);
            const entry = readEntry(next);
            // A field that keeps the previous date and says so speaks only on
            // commit: any edit clears its message.
            setProblem(entry.kind === 'problem' && !(revertUnreadable && shapeMessage) ? entry.message : null);
            if (liveEntry && entry.kind === 'date' && entry.iso !== value) {
              passedWhileTyping.current = entry.iso;
              onChange(entry.iso);
            }
          }}
          onFocus={openOnFocus ? openCalendar : undefined}
          onClick={openOnFocus ? openCalendar : undefined}
          onBlur={() => commit()}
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
      {shownProblem === null && note !== null && (
        <p className="field-note" role="status">
          {note}
        </p>
      )}
      {open && (
        <div
          className={fixedPopup ? 'calendar calendar-fixed' : 'calendar'}
          role="dialog"
          aria-label={calendarLabel}
          ref={popupRef}
          style={fixedPopup ? { position: 'fixed', top: place?.top ?? 0, left: place?.left ?? 0, visibility: place ? 'visible' : 'hidden' } : undefined}
        >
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
              const outOfBounds = boundsProblem(iso, { earliest, latest }) !== null;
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
                  aria-label={`Choose ${day.day} ${MONTH_NAMES[day.month - 1]} ${day.year}`}
                  aria-current={isToday ? 'date' : undefined}
                  aria-pressed={isChosen}
                  data-outside={outside || undefined}
                  data-focused={isFocused || undefined}
                  disabled={outOfBounds || undefined}
                  onMouseDown={(event) => event.preventDefault()}
                  onClick={() => choose(day)}
                >
                  {day.day}
                  {isToday && !isChosen && <span className="today-dot" aria-hidden="true" />}
                </button>
              );
            })}
          </div>
          {todayAndClear && (
            <div className="calendar-foot">
              <button type="button" onMouseDown={(event) => event.preventDefault()} onClick={() => choose(today())}>
                Today
              </button>
              <button type="button" onMouseDown={(event) => event.preventDefault()} onClick={() => chooseValue('')}>
                Clear
              </button>
            </div>
          )}
        </div>
      )}
    </div>
  );
}
