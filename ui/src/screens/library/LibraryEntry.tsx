// One recording, as a card of the grid or a row of the list.
import { Play, Trash2 } from 'lucide-react';
import type { RecordingFile } from '../../api/types';
import type { Translator } from '../../i18n/translate';
import { formatBytes } from '../../lib/format';
import { DeleteConfirm, IconButton, SelectBox } from './entryParts';
import { formatStamp } from './libraryView';
import { Thumbnail } from './Thumbnail';

export interface EntryProps {
  entry: RecordingFile;
  t: Translator;
  selecting: boolean;
  selected: boolean;
  confirming: boolean;
  onClick: () => void;
  onAsk: () => void;
  onConfirm: () => void;
  onCancel: () => void;
}

export function GridCard({ entry, t, selecting, selected, confirming, onClick, onAsk, onConfirm, onCancel }: EntryProps) {
  return (
    <div className="grid-card" role="button" title={entry.name} data-selected={selected ? 'true' : 'false'} onClick={onClick}>
      <div className="grid-card-picture">
        <Thumbnail path={entry.path} />
        {selecting ? (
          <span className="grid-card-select">
            <SelectBox selected={selected} />
          </span>
        ) : (
          <>
            <span className="entry-play">
              <Play size={20} />
            </span>
            <span className="grid-card-delete">
              <IconButton icon={<Trash2 size={14} />} label={t('library.delete')} onClick={onAsk} />
            </span>
          </>
        )}
      </div>
      <div className="grid-card-text">
        <div className="entry-stamp">{formatStamp(entry.modifiedMs)}</div>
        <div className="entry-size">{formatBytes(entry.sizeBytes)}</div>
      </div>
      {confirming && !selecting && <DeleteConfirm t={t} onConfirm={onConfirm} onCancel={onCancel} />}
    </div>
  );
}

export function ListRow({ entry, t, selecting, selected, confirming, onClick, onAsk, onConfirm, onCancel }: EntryProps) {
  return (
    <div className="list-row" role="button" title={entry.name} data-selected={selected ? 'true' : 'false'} onClick={onClick}>
      {selecting && <SelectBox selected={selected} />}
      <div className="list-row-picture">
        <Thumbnail path={entry.path} />
        {!selecting && (
          <span className="entry-play">
            <Play size={14} />
          </span>
        )}
      </div>
      <div className="list-row-text">
        <div className="list-row-stamp">{formatStamp(entry.modifiedMs)}</div>
        <div className="list-row-name">{entry.name}</div>
      </div>
      {confirming && !selecting ? (
        <div className="list-row-confirm" onClick={(event) => event.stopPropagation()}>
          <span className="list-row-confirm-text">{t('library.deleteConfirm')}</span>
          <button type="button" className="btn-danger btn-small" onClick={onConfirm}>
            {t('library.delete')}
          </button>
          <button type="button" className="btn-ghost btn-small" onClick={onCancel}>
            {t('settings.cancel')}
          </button>
        </div>
      ) : (
        <>
          <span className="list-row-size">{formatBytes(entry.sizeBytes)}</span>
          {!selecting && (
            <span className="list-row-delete">
              <IconButton icon={<Trash2 size={14} />} label={t('library.delete')} onClick={onAsk} />
            </span>
          )}
        </>
      )}
    </div>
  );
}
