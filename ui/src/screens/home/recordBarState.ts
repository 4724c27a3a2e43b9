// What the record bar shows, derived from the settings and the recorder's state.
import type { Region } from '../../api';
import { regionValid } from '../../flows/regionGeometry';
import type { TextKey } from '../../i18n/texts';

export interface RecordBarInputs {
  mode: string;
  region: Region | null;
  windowId: string | null;
  recorderState: string;
}

export interface RecordBarState {
  regionMissing: boolean;
  windowMissing: boolean;
  disabled: boolean;
  labelKey: TextKey;
}

const startableStates = new Set(['idle', 'done', 'error']);

export function recordBarState({ mode, region, windowId, recorderState }: RecordBarInputs): RecordBarState {
  const regionMissing = mode === 'region' && !regionValid(region);
  const windowMissing = mode === 'window' && !windowId;
  // A missing target does not disable the button: starting then opens the region overlay or
  // asks for a window.
  const labelKey: TextKey = regionMissing
    ? 'recordbar.startRegion'
    : windowMissing
      ? 'recordbar.startWindow'
      : 'recordbar.start';
  return { regionMissing, windowMissing, disabled: !startableStates.has(recorderState), labelKey };
}

export interface MonitorLike {
  id: string;
  isPrimary: boolean;
}

/** The monitor row to highlight: the chosen one, else the primary, else the first. */
export function highlightedMonitorId(
  monitors: readonly MonitorLike[],
  monitorId: string | null,
): string | null {
  if (monitorId != null) return monitorId;
  return (monitors.find((m) => m.isPrimary) ?? monitors[0])?.id ?? null;
}
