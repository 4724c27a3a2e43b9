import { useTranslate } from '../../i18n/translate';

export interface ListPickerItem {
  id: string;
  label: string;
  secondary?: string;
}

interface Props {
  items: readonly ListPickerItem[];
  selectedId: string | null;
  onChange: (id: string) => void;
  emptyText?: string;
}

/** A short scrolling list of choices; the selected item is highlighted. */
export function ListPicker({ items, selectedId, onChange, emptyText }: Props) {
  const t = useTranslate();
  if (items.length === 0) return <p className="list-picker-empty">{emptyText ?? t('home.noItems')}</p>;
  return (
    <div className="list-picker" role="listbox">
      {items.map((item) => (
        <button
          key={item.id}
          type="button"
          role="option"
          aria-selected={item.id === selectedId}
          className="list-picker-item"
          data-active={item.id === selectedId ? 'true' : 'false'}
          onClick={() => onChange(item.id)}
        >
          <span className="list-picker-label">{item.label}</span>
          {item.secondary ? <span className="list-picker-secondary">{item.secondary}</span> : null}
        </button>
      ))}
    </div>
  );
}
