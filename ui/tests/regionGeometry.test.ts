import type { Region } from '../src/api';
import { describe, expect, it } from 'vitest';
import {
  dragKept,
  frameBox,
  regionValid,
  selectionRect,
  toolbarPosition,
  toPhysicalRegion,
} from '../src/flows/regionGeometry';

const shot1080 = { img: '', ox: 0, oy: 0, width: 1920, height: 1080 };

describe('regionValid', () => {
  it.each<[string, Region | null | undefined, boolean]>([
    ['no region', null, false],
    ['undefined region', undefined, false],
    ['16 by 16', { x: 0, y: 0, width: 16, height: 16 }, true],
    ['15 wide', { x: 0, y: 0, width: 15, height: 400 }, false],
    ['14 by 400', { x: 5, y: 5, width: 14, height: 400 }, false],
    ['15 high', { x: 0, y: 0, width: 400, height: 15 }, false],
    ['negative origin is fine', { x: -1920, y: -10, width: 640, height: 480 }, true],
    ['zero size', { x: 0, y: 0, width: 0, height: 0 }, false],
  ])('%s', (_name, region, valid) => {
    expect(regionValid(region)).toBe(valid);
  });
});

describe('a drag', () => {
  it.each([
    ['11 by 200 is dropped', { x: 0, y: 0 }, { x: 11, y: 200 }, false],
    ['12 by 12 stays', { x: 50, y: 50 }, { x: 62, y: 62 }, true],
    ['dragged up and left keeps its size', { x: 300, y: 300 }, { x: 100, y: 100 }, true],
    ['a click without movement is dropped', { x: 5, y: 5 }, { x: 5, y: 5 }, false],
  ])('%s', (_name, start, end, kept) => {
    expect(dragKept(selectionRect(start, end))).toBe(kept);
  });

  it('has no rectangle until both points exist', () => {
    expect(selectionRect(null, { x: 1, y: 1 })).toBeNull();
    expect(dragKept(null)).toBe(false);
  });
});

describe('toPhysicalRegion', () => {
  it.each([
    [
      'ratio 1 keeps CSS pixels',
      { left: 100, top: 100, width: 300, height: 200 },
      shot1080,
      1,
      { x: 100, y: 100, width: 300, height: 200 },
    ],
    [
      'ratio 1.5 drag (100,100)-(400,300)',
      { left: 100, top: 100, width: 300, height: 200 },
      shot1080,
      1.5,
      { x: 150, y: 150, width: 450, height: 300 },
    ],
    [
      'halves round up, then down to even',
      { left: 10, top: 20, width: 101, height: 51 },
      shot1080,
      1.5,
      { x: 15, y: 30, width: 152, height: 76 },
    ],
    [
      '12 by 12 at ratio 1 stays 12 by 12',
      { left: 0, top: 0, width: 12, height: 12 },
      shot1080,
      1,
      { x: 0, y: 0, width: 12, height: 12 },
    ],
    [
      'clamped at the right and bottom edges',
      { left: 1850, top: 1000, width: 75, height: 81 },
      shot1080,
      1,
      { x: 1850, y: 1000, width: 70, height: 80 },
    ],
    [
      "offset by the grabbed area's origin",
      { left: 10, top: 10, width: 100, height: 100 },
      { img: '', ox: 1920, oy: -200, width: 2560, height: 1440 },
      2,
      { x: 1940, y: -180, width: 200, height: 200 },
    ],
    [
      'never smaller than 2 by 2 at the corner',
      { left: 1919.8, top: 1079.8, width: 0.2, height: 0.2 },
      shot1080,
      1,
      { x: 1918, y: 1078, width: 2, height: 2 },
    ],
  ])('%s', (_name, selection, shot, ratio, expected) => {
    expect(toPhysicalRegion(selection, shot, ratio)).toEqual(expected);
  });
});

describe('toolbarPosition', () => {
  it.each([
    ['under the selection', { left: 100, top: 100, width: 300, height: 200 }, { x: 100, y: 312 }],
    [
      'above it near the bottom, pulled in from the right',
      { left: 1800, top: 1000, width: 100, height: 60 },
      { x: 1560, y: 948 },
    ],
    [
      'never above the top or left of the window',
      { left: 2, top: 20, width: 100, height: 1040 },
      { x: 8, y: 8 },
    ],
    ['in the corner without a selection', null, { x: 8, y: 8 }],
  ])('%s', (_name, selection, expected) => {
    expect(toolbarPosition(selection, 1920, 1080)).toEqual(expected);
  });

  it.each([
    ['a toolbar that fits keeps the 360 pixels', 300, { x: 1560, y: 312 }],
    ['a wider one is pulled in by its width and a margin', 392, { x: 1520, y: 312 }],
    ['a width with a fraction rounds up', 385.4, { x: 1526, y: 312 }],
  ])('%s', (_name, width, expected) => {
    expect(toolbarPosition({ left: 1800, top: 100, width: 100, height: 200 }, 1920, 1080, width)).toEqual(expected);
  });
});

describe('frameBox', () => {
  it('places the outline by the monitor origin and the ratio', () => {
    expect(frameBox({ x: 2100, y: 100, w: 800, h: 600, monX: 1920, monY: 0 }, 2)).toEqual({
      left: 90,
      top: 50,
      width: 400,
      height: 300,
    });
  });
});
