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
  /** The list has not answered yet: an empty list is not "none" yet, so it shows no text. */
  loading?: boolean;
}

/** A short scrolling list of choices; the selected item is highlighted. */
export function ListPicker({ items, selectedId, onChange, emptyText, loading = false }: Props) {
  const t = useTranslate();
  if (items.length === 0 && loading)
    return (
      <p className="list-picker-empty" aria-busy="true">
        {'\u00a0'}
      </p>
    );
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
