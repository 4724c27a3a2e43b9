// The small pieces a library entry is drawn with.
import { Check } from 'lucide-react';
import type { MouseEvent, ReactNode } from 'react';
import type { Translator } from '../../i18n/translate';

export function SelectBox({ selected }: { selected: boolean }) {
  return (
    <span className="select-box" data-selected={selected ? 'true' : 'false'} aria-checked={selected} role="checkbox">
      <Check size={14} strokeWidth={3} />
    </span>
  );
}

const stop = (handler: () => void) => (event: MouseEvent) => {
  event.stopPropagation();
  handler();
};

export function IconButton({ icon, label, onClick }: { icon: ReactNode; label: string; onClick: () => void }) {
  return (
    <button type="button" className="icon-button" aria-label={label} title={label} onClick={stop(onClick)}>
      {icon}
    </button>
  );
}

export function DeleteConfirm({ t, onConfirm, onCancel }: { t: Translator; onConfirm: () => void; onCancel: () => void }) {
  return (
    <div className="delete-confirm" onClick={(event) => event.stopPropagation()}>
      <span>{t('library.deleteConfirm')}</span>
      <div className="delete-confirm-buttons">
        <button type="button" className="btn-danger" onClick={stop(onConfirm)}>
          {t('library.delete')}
        </button>
        <button type="button" className="btn-soft" onClick={stop(onCancel)}>
          {t('settings.cancel')}
        </button>
      </div>
    </div>
  );
}
