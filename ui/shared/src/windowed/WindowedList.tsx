// A long list that draws only the items near its view: the list scrolls in
// its own box, items out of view are held by their height alone, and each
// drawn item's height is measured as it lays out. The item holding focus
// stays drawn, so a control scrolled away keeps its focus; `scrollToIndex`
// brings any item into view, drawn, for a find that must reach every item.
//
//   <WindowedList count={items.length} itemKey={(i) => items[i].id} estimate={() => 180}
//     renderItem={(i) => <Card item={items[i]} />} className="card-list" />
//
// A long table does the same with `WindowedTable`: each item is a body of
// one or more rows, and the rows out of view are held by spacer rows.

import { forwardRef, useCallback, useEffect, useImperativeHandle, useLayoutEffect, useMemo, useRef, useState, type FocusEvent, type ReactNode, type Ref } from 'react';
import { itemTops, windowRange } from './windowRange';

export interface WindowedListProps {
  count: number;
  itemKey: (index: number) => string;
  renderItem: (index: number) => ReactNode;
  /** The height in pixels an item is taken to have until it is drawn. */
  estimate: (index: number) => number;
  className?: string;
  /** Pixels drawn beyond each edge of the view. */
  margin?: number;
}

export interface WindowedListHandle {
  /** Scrolls the list so that item `index` stands at its top, and gives the item's element once drawn. */
  scrollToIndex: (index: number) => Promise<HTMLElement | null>;
}

const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));

interface ItemWindowOptions {
  count: number;
  itemKey: (index: number) => string;
  estimate: (index: number) => number;
  margin: number;
  /** Whether the items scroll with the box's nearest scrolling ancestor rather than in the box itself. */
  withAncestor?: boolean;
}

/** The element whose scrolling moves `element`: its nearest ancestor that scrolls, else the page's. */
function scrollerOf(element: HTMLElement): HTMLElement {
  for (let at = element.parentElement; at; at = at.parentElement) {
    const { overflowY } = getComputedStyle(at);
    if (overflowY === 'auto' || overflowY === 'scroll') return at;
  }
  return (document.scrollingElement as HTMLElement | null) ?? document.documentElement;
}

/** Where `element` stands in the scroller's content, and the height of the scroller's view. */
function placeIn(scroller: HTMLElement, element: HTMLElement): { offset: number; height: number } {
  const page = scroller === document.scrollingElement;
  const viewTop = page ? 0 : scroller.getBoundingClientRect().top;
  return { offset: element.getBoundingClientRect().top - viewTop + scroller.scrollTop, height: page ? window.innerHeight : scroller.clientHeight };
}

/**
 * The shared workings of a windowed list or table: the scrolling box, the
 * items' tops from their measured heights, the indices to draw (the item
 * holding focus among them) and the handle that scrolls to an item.
 */
function useItemWindow({ count, itemKey, estimate, margin, withAncestor = false }: ItemWindowOptions, handle: Ref<WindowedListHandle>) {
  const box = useRef<HTMLDivElement>(null);
  const heights = useRef(new Map<string, number>());
  const [measured, setMeasured] = useState(0);
  const [view, setView] = useState({ top: 0, height: 800 });
  const [focusKey, setFocusKey] = useState<string | null>(null);
  const elements = useRef(new Map<string, HTMLElement>());

  const tops = useMemo(
    () => itemTops(count, (i) => heights.current.get(itemKey(i)) ?? estimate(i)),
    // `measured` changes whenever a height does.
    [count, itemKey, estimate, measured],
  );
  const range = windowRange(tops, view.top, view.height, margin);

  const observer = useMemo(
    () =>
      typeof ResizeObserver === 'undefined'
        ? null
        : new ResizeObserver((entries) => {
            let changed = false;
            for (const entry of entries) {
              const key = (entry.target as HTMLElement).dataset.windowKey;
              if (key === undefined) continue;
              const height = (entry.target as HTMLElement).offsetHeight;
              if (height > 0 && heights.current.get(key) !== height) {
                heights.current.set(key, height);
                changed = true;
              }
            }
            if (changed) setMeasured((n) => n + 1);
          }),
    [],
  );
  useEffect(() => () => observer?.disconnect(), [observer]);

  const readView = useCallback(() => {
    const element = box.current;
    if (!element) return;
    if (withAncestor) {
      const scroller = scrollerOf(element);
      const { offset, height } = placeIn(scroller, element);
      setView({ top: scroller.scrollTop - offset, height: height || 800 });
    } else {
      setView({ top: element.scrollTop, height: element.clientHeight || 800 });
    }
  }, [withAncestor]);
  useLayoutEffect(readView, [readView]);
  useEffect(() => {
    const element = box.current;
    if (!withAncestor || !element) return undefined;
    const scroller = scrollerOf(element);
    const target = scroller === document.scrollingElement ? window : scroller;
    target.addEventListener('scroll', readView, { passive: true });
    return () => target.removeEventListener('scroll', readView);
  }, [withAncestor, readView]);

  const attach = useCallback(
    (key: string) => (element: HTMLElement | null) => {
      const known = elements.current.get(key);
      if (known && known !== element) {
        observer?.unobserve(known);
        elements.current.delete(key);
      }
      if (element) {
        elements.current.set(key, element);
        observer?.observe(element);
      }
    },
    [observer],
  );

  useImperativeHandle(
    handle,
    () => ({
      async scrollToIndex(index: number) {
        const element = box.current;
        if (!element || index < 0 || index >= count) return null;
        const key = itemKey(index);
        // Twice: the first scroll draws the item and its neighbours, whose measured heights may move it.
        for (let pass = 0; pass < 2; pass += 1) {
          const top = itemTops(index, (i) => heights.current.get(itemKey(i)) ?? estimate(i))[index]!;
          if (withAncestor) {
            const scroller = scrollerOf(element);
            scroller.scrollTop = placeIn(scroller, element).offset + top;
          } else {
            element.scrollTop = top;
          }
          readView();
          await nextFrame();
        }
        return elements.current.get(key) ?? null;
      },
    }),
    [count, itemKey, estimate, readView, withAncestor],
  );

  const shown: number[] = [];
  for (let i = range.start; i < range.end; i += 1) shown.push(i);
  // The item holding focus stays drawn wherever it is, in its place in the order, so that its element is never moved.
  if (focusKey !== null && !shown.some((i) => itemKey(i) === focusKey)) {
    const at = indexOfKey(count, itemKey, focusKey);
    if (at >= 0) {
      shown.push(at);
      shown.sort((a, b) => a - b);
    }
  }
  const boxEvents = {
    onScroll: readView,
    onFocus: (event: FocusEvent<HTMLElement>) => {
      const holder = (event.target as HTMLElement).closest<HTMLElement>('[data-window-key]');
      setFocusKey(holder?.dataset.windowKey ?? null);
    },
    onBlur: (event: FocusEvent<HTMLElement>) => {
      if (!(event.relatedTarget instanceof Node) || !event.currentTarget.contains(event.relatedTarget)) setFocusKey(null);
    },
  };
  return { box, tops, shown, attach, boxEvents };
}

export const WindowedList = forwardRef<WindowedListHandle, WindowedListProps>(function WindowedList(
  { count, itemKey, renderItem, estimate, className, margin = 800 },
  handle,
) {
  const { box, tops, shown, attach, boxEvents } = useItemWindow({ count, itemKey, estimate, margin }, handle);
  return (
    <div ref={box} className={className} data-windowed-list="" style={{ overflowY: 'auto', overflowAnchor: 'none', maxHeight: '70vh' }} {...boxEvents}>
      <div style={{ position: 'relative', height: tops[count] }}>
        {shown.map((i) => {
          const key = itemKey(i);
          return (
            <div key={key} ref={attach(key)} data-window-key={key} data-window-index={i} style={{ position: 'absolute', top: tops[i], left: 0, right: 0 }}>
              {renderItem(i)}
            </div>
          );
        })}
      </div>
    </div>
  );
});

export interface WindowedTableProps extends WindowedListProps {
  /** The table's own class, its accessible name and its number of columns (the spacer rows span them). */
  tableClassName?: string;
  label?: string;
  columns: number;
  /** The table's rows in all, the header's included, when they are fewer or more than one a row per item and one for the header. */
  rowCount?: number;
  /** The header, and the bodies after the items (totals, generated rows). */
  head: ReactNode;
  tail?: ReactNode;
  /** Scroll with the nearest scrolling ancestor (a dialog's body, the page) instead of in a box of its own. */
  withAncestor?: boolean;
}

/**
 * A long table that draws only the items near its view: each item is a
 * table body of one or more rows, and the gaps the undrawn items leave are
 * held by spacer rows of their height, so the columns stay one table's.
 */
export const WindowedTable = forwardRef<WindowedListHandle, WindowedTableProps>(function WindowedTable(
  { count, itemKey, renderItem, estimate, className, margin = 800, tableClassName, label, columns, rowCount, head, tail, withAncestor = false },
  handle,
) {
  const { box, tops, shown, attach, boxEvents } = useItemWindow({ count, itemKey, estimate, margin, withAncestor }, handle);
  const bodies: ReactNode[] = [];
  let next = 0;
  const gap = (from: number, to: number) => {
    if (to > from) bodies.push(<SpacerRows key={`gap-${from}`} height={tops[to]! - tops[from]!} columns={columns} />);
  };
  for (const i of shown) {
    gap(next, i);
    const key = itemKey(i);
    bodies.push(
      <tbody key={key} ref={attach(key)} data-window-key={key} data-window-index={i}>
        {renderItem(i)}
      </tbody>,
    );
    next = i + 1;
  }
  gap(next, count);
  return (
    <div
      ref={box}
      className={className}
      data-windowed-list=""
      style={withAncestor ? { overflowX: 'auto', overflowY: 'clip' } : { overflow: 'auto', overflowAnchor: 'none', maxHeight: '70vh' }}
      {...boxEvents}
    >
      <table className={tableClassName} aria-label={label} aria-rowcount={rowCount ?? count + 1}>
        {head}
        {bodies}
        {tail}
      </table>
    </div>
  );
});

function SpacerRows({ height, columns }: { height: number; columns: number }) {
  return (
    <tbody aria-hidden="true" data-window-spacer="">
      <tr style={{ height }}>
        <td colSpan={columns} style={{ padding: 0, border: 0 }} />
      </tr>
    </tbody>
  );
}

function indexOfKey(count: number, itemKey: (index: number) => string, key: string): number {
  for (let i = 0; i < count; i += 1) if (itemKey(i) === key) return i;
  return -1;
}
