// A long list that draws only the items near its view: the list scrolls in
// its own box, items out of view are held by their height alone, and each
// drawn item's height is measured as it lays out. The item holding focus
// stays drawn, so a control scrolled away keeps its focus; `scrollToIndex`
// brings any item into view, drawn, for a find that must reach every item.
//
//   <WindowedList count={items.length} itemKey={(i) => items[i].id} estimate={() => 180}
//     renderItem={(i) => <Card item={items[i]} />} className="card-list" />

import { forwardRef, useCallback, useEffect, useImperativeHandle, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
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

export const WindowedList = forwardRef<WindowedListHandle, WindowedListProps>(function WindowedList(
  { count, itemKey, renderItem, estimate, className, margin = 800 },
  handle,
) {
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
    if (element) setView({ top: element.scrollTop, height: element.clientHeight || 800 });
  }, []);
  useLayoutEffect(readView, [readView]);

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
          element.scrollTop = top;
          readView();
          await nextFrame();
        }
        return elements.current.get(key) ?? null;
      },
    }),
    [count, itemKey, estimate, readView],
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
  return (
    <div
      ref={box}
      className={className}
      data-windowed-list=""
      style={{ overflowY: 'auto', overflowAnchor: 'none', maxHeight: '70vh' }}
      onScroll={readView}
      onFocus={(event) => {
        const holder = (event.target as HTMLElement).closest<HTMLElement>('[data-window-key]');
        setFocusKey(holder?.dataset.windowKey ?? null);
      }}
      onBlur={(event) => {
        if (!(event.relatedTarget instanceof Node) || !event.currentTarget.contains(event.relatedTarget)) setFocusKey(null);
      }}
    >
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

function indexOfKey(count: number, itemKey: (index: number) => string, key: string): number {
  for (let i = 0; i < count; i += 1) if (itemKey(i) === key) return i;
  return -1;
}
