// Past recordings of the output folder: a grid or a list, opened in the editor or deleted.
import { CheckSquare, Film, FolderOpen, LayoutGrid, List, Trash2 } from 'lucide-react';
import { useEffect, useState } from 'react';
import { api, isHost, type RecordingFile } from '../api';
import { subscribeRecovered } from '../api/events';
import { useTranslate } from '../i18n/translate';
import { appStore } from '../store/appStore';
import { GridCard, ListRow } from './library/LibraryEntry';
import { loadLibView, saveLibView, type LibView } from './library/libraryView';
import './buttons.css';
import './library/library.css';

export function LibraryScreen() {
  const t = useTranslate();
  const setLastResult = appStore((s) => s.setLastResult);
  const setEditorReturn = appStore((s) => s.setEditorReturn);
  const setView = appStore((s) => s.setView);

  const [entries, setEntries] = useState<RecordingFile[]>([]);
  const [loaded, setLoaded] = useState(false);
  const [viewMode, setViewMode] = useState<LibView>(loadLibView);
  const [confirming, setConfirming] = useState<string | null>(null);
  const [selecting, setSelecting] = useState(false);
  const [selection, setSelection] = useState<ReadonlySet<string>>(new Set());
  const [bulkConfirming, setBulkConfirming] = useState(false);

  useEffect(() => {
    let live = true;
    // Only the latest listing is shown: what was placed between two listings is in the later one.
    let asked = 0;
    const list = () => {
      const ask = ++asked;
      api
        .listRecordings()
        .then((found) => live && ask === asked && setEntries(found))
        .catch(() => {})
        .finally(() => live && setLoaded(true));
    };
    list();
    // A take that the start-up recovery places while the screen is open joins the list.
    const stopListening = subscribeRecovered(list);
    return () => {
      live = false;
      stopListening();
    };
  }, []);

  const chooseView = (mode: LibView) => {
    saveLibView(mode);
    setViewMode(mode);
  };

  const open = (entry: RecordingFile) => {
    setLastResult({ path: entry.path, durationMs: 0, width: 0, height: 0, sizeBytes: entry.sizeBytes });
    setEditorReturn('library');
    setView('editor');
  };

  const toggleSelected = (path: string) => {
    const next = new Set(selection);
    if (next.has(path)) next.delete(path);
    else next.add(path);
    setSelection(next);
  };

  const deleteOne = async (path: string) => {
    if (isHost()) await api.deleteRecording(path).catch(() => {});
    setEntries((list) => list.filter((entry) => entry.path !== path));
    setConfirming(null);
  };

  const leaveSelecting = () => {
    setSelecting(false);
    setSelection(new Set());
    setBulkConfirming(false);
  };

  const deleteSelection = async () => {
    const paths = [...selection];
    if (isHost()) await Promise.all(paths.map((path) => api.deleteRecording(path).catch(() => {})));
    const gone = new Set(paths);
    setEntries((list) => list.filter((entry) => !gone.has(entry.path)));
    leaveSelecting();
  };

  const openFolder = async () => {
    if (!isHost()) return;
    try {
      await api.openUrl(await api.outputDirectory());
    } catch {
      // The command wrapper has logged it; the button simply does nothing.
    }
  };

  const allSelected = entries.length > 0 && entries.every((entry) => selection.has(entry.path));
  const Entry = viewMode === 'grid' ? GridCard : ListRow;

  const header = bulkConfirming ? (
    <div className="library-actions">
      <span className="library-bulk-text">{t('library.deleteNConfirm', { n: selection.size })}</span>
      <button type="button" className="btn-danger btn-small" onClick={() => void deleteSelection()}>
        {t('library.delete')}
      </button>
      <button type="button" className="btn-ghost btn-small" onClick={() => setBulkConfirming(false)}>
        {t('settings.cancel')}
      </button>
    </div>
  ) : selecting ? (
    <div className="library-actions">
      <button
        type="button"
        className="btn-ghost btn-small"
        onClick={() => setSelection(allSelected ? new Set() : new Set(entries.map((entry) => entry.path)))}
      >
        {allSelected ? t('library.deselectAll') : t('library.selectAll')}
      </button>
      <button type="button" className="btn-danger btn-small" disabled={selection.size === 0} onClick={() => setBulkConfirming(true)}>
        <Trash2 size={14} />
        {t('library.deleteN', { n: selection.size })}
      </button>
      <button type="button" className="btn-ghost btn-small" onClick={leaveSelecting}>
        {t('settings.cancel')}
      </button>
    </div>
  ) : (
    <div className="library-actions">
      {entries.length > 0 && (
        <button
          type="button"
          className="btn-ghost btn-small"
          onClick={() => {
            setSelecting(true);
            setConfirming(null);
          }}
        >
          <CheckSquare size={14} />
          {t('library.select')}
        </button>
      )}
      <div className="seg seg-small" role="radiogroup">
        {(
          [
            ['grid', <LayoutGrid key="grid" size={14} />],
            ['list', <List key="list" size={14} />],
          ] as const
        ).map(([mode, icon]) => (
          <button
            key={mode}
            type="button"
            role="radio"
            title={mode}
            aria-checked={viewMode === mode}
            className="seg-item"
            data-active={viewMode === mode ? 'true' : 'false'}
            onClick={() => chooseView(mode)}
          >
            {icon}
          </button>
        ))}
      </div>
      <button type="button" className="btn-ghost btn-small" onClick={() => void openFolder()}>
        <FolderOpen size={14} />
        {t('library.openFolder')}
      </button>
    </div>
  );

  return (
    <div className="library-scroll" data-screen="LibraryScreen">
      <div className="library">
        <div className="library-header">
          <h2 className="library-title">{t('library.title')}</h2>
          {selecting ? (
            <span className="chip">{t('library.deleteN', { n: selection.size })}</span>
          ) : (
            entries.length > 0 && <span className="chip">{t('library.count', { n: entries.length })}</span>
          )}
          {header}
        </div>
        {loaded && entries.length === 0 && (
          <div className="library-empty">
            <Film size={42} strokeWidth={1.2} />
            <div className="library-empty-title">{t('library.empty')}</div>
            <div className="library-empty-hint">{t('library.emptyHint')}</div>
          </div>
        )}
        {entries.length > 0 && (
          <div className={viewMode === 'grid' ? 'library-grid' : 'library-list'}>
            {entries.map((entry) => (
              <Entry
                key={entry.path}
                entry={entry}
                t={t}
                selecting={selecting}
                selected={selection.has(entry.path)}
                confirming={confirming === entry.path}
                onClick={() => (selecting ? toggleSelected(entry.path) : open(entry))}
                onAsk={() => setConfirming(entry.path)}
                onConfirm={() => void deleteOne(entry.path)}
                onCancel={() => setConfirming(null)}
              />
            ))}
          </div>
        )}
      </div>
    </div>
  );
}
