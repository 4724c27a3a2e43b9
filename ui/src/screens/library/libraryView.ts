import { readStored, storageKeys, writeStored } from '../../store/storage';

export type LibView = 'grid' | 'list';

export const loadLibView = (): LibView => (readStored(storageKeys.libView) === 'list' ? 'list' : 'grid');
export const saveLibView = (view: LibView) => writeStored(storageKeys.libView, view);

const pad2 = (value: number) => String(value).padStart(2, '0');

// The local date as the system writes it, then the local time as hh:mm.
export function formatStamp(ms: number): string {
  const date = new Date(ms);
  if (Number.isNaN(date.getTime())) return '';
  return `${date.toLocaleDateString()} ${pad2(date.getHours())}:${pad2(date.getMinutes())}`;
}
