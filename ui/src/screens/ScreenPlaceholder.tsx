import { useTranslate } from '../i18n/translate';
import type { TextKey } from '../i18n/texts';

// Stands in for a screen until it is built; the frame around it is complete.
export function ScreenPlaceholder({ name, title }: { name: string; title?: TextKey }) {
  const t = useTranslate();
  return (
    <div className="screen-placeholder" data-screen={name}>
      {title ? `${name} · ${t(title)}` : name}
    </div>
  );
}
