import { renderToStaticMarkup } from 'react-dom/server';
import { createElement } from 'react';
import { describe, expect, it } from 'vitest';
import { Loader, createLoaderRotation, createRotation, loaderRotation, morphPoints, type LoaderStorage } from './index';

const memory = (initial: Record<string, string> = {}): LoaderStorage & { values: Record<string, string> } => {
  const values = { ...initial };
  return { values, getItem: (k) => values[k] ?? null, setItem: (k, v) => void (values[k] = v) };
};
const key = 'ledvik-lease-schedules-loader-variant';

describe('the loader rotation', () => {
  it.each([
    ['13', 'spinner', '0'],
    ['3', 'dither', '4'],
    ['0', 'dots', '1'],
    ['-1', 'spinner', '0'],
    ['x', 'spinner', '0'],
    ['2.5', 'spinner', '0'],
    [null, 'spinner', '0'],
  ])('after %s shows %s and stores %s', (stored, variant, next) => {
    const storage = memory(stored === null ? {} : { [key]: stored });
    expect(createLoaderRotation(() => storage)(key)).toBe(variant);
    expect(storage.values[key]).toBe(next);
  });

  it('keeps one style per page load and shows another at the next load', () => {
    const storage = memory();
    const first = createLoaderRotation(() => storage);
    expect([first(key), first(key)]).toEqual(['spinner', 'spinner']);
    expect(storage.values[key]).toBe('0');
    expect(createLoaderRotation(() => storage)(key)).toBe('dots');
    expect(loaderRotation).toHaveLength(14);
  });

  it('gives spinner when storage fails, and keeps each key apart', () => {
    const broken: LoaderStorage = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => undefined,
    };
    expect(createLoaderRotation(() => broken)(key)).toBe('spinner');
    expect(createLoaderRotation(() => undefined)(key)).toBe('spinner');
    const storage = memory({ [key]: '4', 'ledvik-income-tax-loader-variant': '9' });
    const rotation = createLoaderRotation(() => storage);
    expect([rotation(key), rotation('ledvik-income-tax-loader-variant')]).toEqual(['morph', 'ascii']);
    expect(createRotation(5, () => memory({ w: '4' }))('w')).toBe(0);
  });
});

describe('the morph outlines', () => {
  it.each([
    ['circle', ['50.00', '4.00']],
    ['square', ['50.00', '17.47']],
    ['triangle', ['50.00', '23.44']],
    ['hexagon', ['50.00', '10.16']],
    ['diamond', ['50.00', '4.00']],
  ] as const)('%s starts straight up at %j', (shape, top) => {
    const points = morphPoints(shape);
    expect(points).toHaveLength(24);
    expect(points[0]).toEqual(top);
  });

  it('puts the square corner on the circle and the circle at radius 46 all round', () => {
    // 45 degrees from the top lies a corner of the square, on the circle.
    expect(morphPoints('square')[3]).toEqual(['82.53', '17.47']);
    expect(morphPoints('circle')[6]).toEqual(['96.00', '50.00']);
  });
});

describe('the loader drawing', () => {
  it('is a status named by its label, with a copy for screen readers, fixed in an accent slot', () => {
    const html = renderToStaticMarkup(createElement(Loader, { variant: 'dither', size: 11, speed: 1.1, label: 'Lease register ready', accent: true }));
    expect(html).toContain('role="status"');
    expect(html).toContain('aria-label="Lease register ready"');
    expect(html).toContain('ledvik-loader--accent');
    expect(html).toContain('--ledvik-loader-size:11px');
    expect(html.match(/ledvik-loader__cell/g)).toHaveLength(16);
    expect(html).toContain('>Lease register ready</span>');
  });
});
