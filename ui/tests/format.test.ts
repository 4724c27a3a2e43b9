import { describe, expect, it } from 'vitest';
import { cx } from '../src/lib/cx';
import { formatBytes, formatDuration } from '../src/lib/format';

describe('formatDuration', () => {
  it.each([
    [0, '00:00'],
    [999, '00:00'],
    [61_500, '01:01'],
    [3_599_999, '59:59'],
    [3_600_000, '1:00:00'],
    [3_725_000, '1:02:05'],
    [36_000_000 * 3, '30:00:00'],
  ])('%d ms is %s', (ms, text) => expect(formatDuration(ms)).toBe(text));
});

describe('formatBytes', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1 KB'],
    [1536, '2 KB'],
    [1024 * 1024 - 1, '1024 KB'],
    [1024 * 1024, '1.0 MB'],
    [4_200_000, '4.0 MB'],
  ])('%d bytes is %s', (bytes, text) => expect(formatBytes(bytes)).toBe(text));
});

describe('cx', () => {
  it.each([
    ['strings and numbers', ['a', 2, 'b'], 'a 2 b'],
    ['nested lists flattened', ['a', ['b', ['c']]], 'a b c'],
    ['object keys whose value is true', [{ on: true, off: false, truthy: 1 }], 'on'],
    ['everything else dropped', [null, undefined, false, true, '', 'x'], 'x'],
  ])('%s', (_name, values, text) => expect(cx(...(values as Parameters<typeof cx>))).toBe(text));
});
