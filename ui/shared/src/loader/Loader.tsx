// The suite's one loading animation: fourteen rotating styles and three a
// screen may name, drawn in the current text colour inside a box of the
// given size. Under reduced motion each shows an opacity pulse instead.
//
//   <Loader variant={loaderVariantFor('ledvik-lease-schedules-loader-variant')} size={11} speed={1.1}
//           label="Lease register ready" accent />

import { useEffect, useState, type CSSProperties, type ReactNode } from 'react';
import { morphPath, morphSequence } from './morph';
import type { LoaderVariant } from './rotation';
import './loader.css';

export interface LoaderProps {
  variant?: LoaderVariant;
  /** Pixels; default 32. */
  size?: number;
  /** Seconds per cycle; default 1. */
  speed?: number;
  label?: string;
  /** Fixed at size by size, clipped, ignoring the pointer. */
  accent?: boolean;
}

/** The glyph frames of the character styles. */
export const loaderFrames: Record<'ascii' | 'ascii-line' | 'ascii-braille' | 'ascii-blocks' | 'ascii-bounce', string[]> = {
  ascii: ['⠋', '⠙', '⠹', '⠸', '⠼', '⠴', '⠦', '⠧', '⠇', '⠏'],
  'ascii-line': ['|', '/', '-', '\\'],
  'ascii-braille': ['⣾', '⣽', '⣻', '⢿', '⡿', '⣟', '⣯', '⣷'],
  'ascii-blocks': ['▁', '▂', '▃', '▄', '▅', '▆', '▇', '█', '▇', '▆', '▅', '▄', '▃', '▂'],
  'ascii-bounce': ['⠁', '⠂', '⠄', '⡀', '⢀', '⠠', '⠐', '⠈'],
};

/** The ordered-dither ranks of the 4 by 4 grid, in row order. */
export const ditherRanks = [0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5];

const scrambleSigns = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789<>/*#@';

const reducedMotion = () =>
  typeof window !== 'undefined' && typeof window.matchMedia === 'function' && window.matchMedia('(prefers-reduced-motion: reduce)').matches;

function useTick(periodMs: number, enabled: boolean): number {
  const [tick, setTick] = useState(0);
  useEffect(() => {
    if (!enabled) return undefined;
    const timer = setInterval(() => setTick((t) => t + 1), periodMs);
    return () => clearInterval(timer);
  }, [periodMs, enabled]);
  return tick;
}

function Glyphs({ frames, speed }: { frames: string[]; speed: number }) {
  const slow = reducedMotion() ? 2.5 : 1;
  const tick = useTick((speed * 1000 * slow) / frames.length, true);
  return <span className="ledvik-loader__glyph">{frames[tick % frames.length]}</span>;
}

function Scramble({ speed }: { speed: number }) {
  const still = reducedMotion();
  const step = useTick(((0.55 * speed) / 7) * 1000, !still) % 11;
  const word = 'LOADING';
  const text = still
    ? word
    : [...word].map((c, i) => (i < step - 3 ? c : scrambleSigns[Math.floor(Math.random() * scrambleSigns.length)])).join('');
  return <span className="ledvik-loader__scramble">{text}</span>;
}

function Percent({ speed }: { speed: number }) {
  const total = (reducedMotion() ? 2 : 1) * speed * 1000;
  const tick = useTick(40, true);
  const percent = Math.min(100, Math.round(((tick * 40) % (total + 40)) / total * 100));
  return (
    <span className="ledvik-loader__percent">
      <span>{percent}%</span>
      <span className="ledvik-loader__percent-bar" style={{ width: `${percent}%` }} />
    </span>
  );
}

const delay = (seconds: number): CSSProperties => ({ animationDelay: `${seconds}s` });

function drawing(variant: LoaderVariant, speed: number): ReactNode {
  const cells = (count: number, style: (i: number) => CSSProperties) =>
    Array.from({ length: count }, (_, i) => <span key={i} className="ledvik-loader__cell" style={style(i)} />);
  switch (variant) {
    case 'spinner':
      return (
        <svg viewBox="0 0 100 100" className="ledvik-loader__turn">
          <circle cx="50" cy="50" r="42" className="ledvik-loader__ring" />
          <path d="M50 8 A42 42 0 0 1 92 50" className="ledvik-loader__arc" />
        </svg>
      );
    case 'dots':
      return cells(3, (i) => delay(0.16 * speed * i));
    case 'bars':
      return cells(4, (i) => delay(0.12 * speed * i));
    case 'dot-matrix':
      return cells(9, (i) => delay((((i % 3) + Math.floor(i / 3)) / 4) * speed));
    case 'dither':
      return cells(16, (i) => delay((ditherRanks[i]! / 16) * speed));
    case 'morph': {
      const shapes = morphSequence.flatMap((s, i) => (i === morphSequence.length - 1 ? [s] : [s, s]));
      return (
        <svg viewBox="0 0 100 100">
          <path className="ledvik-loader__morph" d={morphPath('circle')}>
            <animate attributeName="d" dur={`${5 * speed}s`} repeatCount="indefinite" values={shapes.map(morphPath).join(';')} />
          </path>
        </svg>
      );
    }
    case 'comet':
      return <span className="ledvik-loader__turn ledvik-loader__comet">{cells(6, (i) => ({ ['--i' as string]: i }))}</span>;
    case 'metaballs':
      return (
        <svg viewBox="0 0 100 100">
          <defs>
            <filter id="ledvik-loader-goo">
              <feGaussianBlur stdDeviation="5" />
              <feColorMatrix values="1 0 0 0 0  0 1 0 0 0  0 0 1 0 0  0 0 0 20 -8" />
            </filter>
          </defs>
          <g filter="url(#ledvik-loader-goo)">
            <circle r="15" cy="50" cx="30">
              <animate attributeName="cx" values="30;70;30" dur={`${1.6 * speed}s`} repeatCount="indefinite" />
            </circle>
            <circle r="15" cy="50" cx="70">
              <animate attributeName="cx" values="70;30;70" dur={`${1.6 * speed}s`} repeatCount="indefinite" />
            </circle>
          </g>
        </svg>
      );
    case 'newton':
      return cells(5, () => ({}));
    case 'helix':
      return Array.from({ length: 7 }, (_, r) => (
        <span key={r} className="ledvik-loader__row" style={delay((r / 7) * speed)}>
          <span className="ledvik-loader__cell" style={delay((r / 7) * speed)} />
          <span className="ledvik-loader__cell" style={delay((r / 7) * speed)} />
        </span>
      ));
    case 'scramble':
      return <Scramble speed={speed} />;
    case 'percent':
      return <Percent speed={speed} />;
    default:
      return <Glyphs frames={loaderFrames[variant]} speed={speed} />;
  }
}

export function Loader({ variant = 'spinner', size = 32, speed = 1, label = 'Loading', accent = false }: LoaderProps) {
  const style = { ['--ledvik-loader-size' as string]: `${size}px`, ['--ledvik-loader-speed' as string]: `${speed}s` } as CSSProperties;
  return (
    <span
      role="status"
      aria-label={label}
      className={`ledvik-loader${accent ? ' ledvik-loader--accent' : ''}`}
      data-variant={variant}
      style={style}
    >
      <span className="ledvik-loader__box" aria-hidden="true">
        {drawing(variant, speed)}
      </span>
      <span className="ledvik-loader__label">{label}</span>
    </span>
  );
}
