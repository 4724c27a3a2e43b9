// Geometry of a region selection: the overlay works in CSS pixels of the main window, the back
// end in physical pixels of the virtual screen.
import type { Region, RegionFramePayload, RegionShot } from '../api';

export interface Point {
  x: number;
  y: number;
}

/** A rectangle in CSS pixels of the window. */
export interface CssRect {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** The back end refuses a region smaller than this on either side (physical pixels). */
const MIN_REGION_SIDE_PX = 16;

export function regionValid(region: Region | null | undefined): boolean {
  return region != null && region.width >= MIN_REGION_SIDE_PX && region.height >= MIN_REGION_SIDE_PX;
}

/** A device pixel ratio that is missing or 0 counts as the fallback. */
export function usableRatio(ratio: number | undefined, fallback: number): number {
  return ratio ? ratio : fallback;
}

export function selectionRect(start: Point | null, end: Point | null): CssRect | null {
  if (!start || !end) return null;
  return {
    left: Math.min(start.x, end.x),
    top: Math.min(start.y, end.y),
    width: Math.abs(end.x - start.x),
    height: Math.abs(end.y - start.y),
  };
}

/** A drag smaller than this on either side (CSS pixels) is dropped when released. */
export const MIN_DRAG_CSS_PX = 12;

export function dragKept(rect: CssRect | null): boolean {
  return rect != null && rect.width >= MIN_DRAG_CSS_PX && rect.height >= MIN_DRAG_CSS_PX;
}

const floorEven = (n: number) => Math.floor(n / 2) * 2;

/**
 * Turns a selection in CSS pixels into a region of the grabbed area in physical pixels: inside
 * the area, at least 2 by 2, with an even width and height (the encoder needs even sizes).
 */
export function toPhysicalRegion(selection: CssRect, shot: RegionShot, ratio: number): Region {
  const right = shot.ox + shot.width;
  const bottom = shot.oy + shot.height;
  let x = Math.round(shot.ox + selection.left * ratio);
  let y = Math.round(shot.oy + selection.top * ratio);
  let width = Math.round(selection.width * ratio);
  let height = Math.round(selection.height * ratio);
  x = Math.max(shot.ox, Math.min(x, right - 2));
  y = Math.max(shot.oy, Math.min(y, bottom - 2));
  width = floorEven(Math.max(2, Math.min(width, right - x)));
  height = floorEven(Math.max(2, Math.min(height, bottom - y)));
  return { x, y, width, height };
}

/**
 * Where the confirm toolbar sits: under the selection, or above it when it would leave the
 * window. 360 pixels are kept free at the right edge, more when the toolbar as laid out
 * (`toolbarWidth`, 0 before it was measured) needs them with an 8-pixel margin: its labels are
 * longer in some languages.
 */
export function toolbarPosition(
  selection: CssRect | null,
  windowWidth: number,
  windowHeight: number,
  toolbarWidth = 0,
): Point {
  if (!selection) return { x: 8, y: 8 };
  const reserved = Math.max(360, Math.ceil(toolbarWidth) + 8);
  const x = Math.max(8, Math.min(selection.left, windowWidth - reserved));
  const below = selection.top + selection.height + 52 > windowHeight;
  const y = below ? Math.max(8, selection.top - 52) : selection.top + selection.height + 12;
  return { x, y };
}

/** The size label of a selection: physical width × height at the ratio read when the overlay opened. */
export function sizeLabel(selection: CssRect, ratio: number): string {
  return `${Math.round(selection.width * ratio)} × ${Math.round(selection.height * ratio)}`;
}

/** The outline box in CSS pixels of the region-frame window, which covers the monitor at monX, monY. */
export function frameBox(payload: RegionFramePayload, ratio: number): CssRect {
  return {
    left: (payload.x - payload.monX) / ratio,
    top: (payload.y - payload.monY) / ratio,
    width: payload.w / ratio,
    height: payload.h / ratio,
  };
}
