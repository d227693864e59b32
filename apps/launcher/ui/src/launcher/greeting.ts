// The greeting over the tiles: a weekday line now and then, never the one
// shown last, and a new one when the local date changes while open.

export const weekdayLines: readonly (readonly string[])[] = [
  ['Easy Sunday.', 'Sunday calm.', 'Quiet Sunday.'],
  ['Happy Monday.', 'Fresh Monday.', 'Monday again.'],
  ['Happy Tuesday.', 'Steady Tuesday.', 'Tuesday focus.'],
  ['Happy Wednesday.', 'Midweek momentum.', 'Wednesday on.'],
  ['Happy Thursday.', 'Almost there.', 'Thursday stride.'],
  ['Finally Friday!', 'Happy Friday.', 'Friday energy.'],
  ['Happy Saturday.', 'Weekend mode.', 'Saturday start.'],
];

export const generalLines: readonly string[] = [
  'Welcome back.', 'Back at it.', 'Ready when you are.', "Let's get to work.", 'Good to see you.',
  'Pick up where you left off.', 'Straight to work.', 'Here we go.', 'Onwards.', 'Tools are ready.',
  'Another day, another register.', 'Shall we?', 'Time to focus.', 'In you come.', 'Right. Let\'s begin.',
  'The desk is clear.', 'Numbers await.', 'Quietly getting on with it.', 'No rush. Just start.',
  'One thing at a time.',
];

export const greetingKey = 'ledvik.launcher.welcomeGreeting.last';

export interface Preferences {
  get(key: string): string | null;
  set(key: string, value: string): void;
}

/** The page's local storage; a failing storage reads as empty and ignores writes. */
export function pagePreferences(storage: () => Storage | undefined): Preferences {
  return {
    get(key) {
      try {
        return storage()?.getItem(key) ?? null;
      } catch {
        return null;
      }
    },
    set(key, value) {
      try {
        storage()?.setItem(key, value);
      } catch {
        // ignored: the preference is only a convenience
      }
    },
  };
}

/** Picks, stores and returns the greeting for `now`. */
export function pickGreeting(now: Date, prefs: Preferences, random: () => number = Math.random): string {
  const last = prefs.get(greetingKey);
  const list = random() < 0.4 ? weekdayLines[now.getDay()]! : generalLines;
  const rest = list.filter((line) => line !== last);
  const pool = rest.length > 0 ? rest : list;
  const pick = pool[Math.min(pool.length - 1, Math.floor(random() * pool.length))]!;
  prefs.set(greetingKey, pick);
  return pick;
}

const localDate = (d: Date) => `${d.getFullYear()}-${d.getMonth() + 1}-${d.getDate()}`;

export interface Clock {
  now(): Date;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

/**
 * Checks the date at start, at every whole minute, and whenever `subscribe`
 * signals (focus, visibility); calls `onNewDay` when the local date differs
 * from the previous check. Returns the function that stops it.
 */
export function watchDate(
  clock: Clock,
  onNewDay: (now: Date) => void,
  subscribe: (check: () => void) => () => void,
): () => void {
  let previous = localDate(clock.now());
  let timer: unknown;
  let stopped = false;
  const check = () => {
    if (stopped) return;
    if (timer !== undefined) clock.clearTimeout(timer);
    const now = clock.now();
    const today = localDate(now);
    if (today !== previous) {
      previous = today;
      onNewDay(now);
    }
    const wait = 60000 - (now.getSeconds() * 1000 + now.getMilliseconds());
    timer = clock.setTimeout(check, wait);
  };
  const unsubscribe = subscribe(check);
  check();
  return () => {
    stopped = true;
    if (timer !== undefined) clock.clearTimeout(timer);
    unsubscribe();
  };
}
