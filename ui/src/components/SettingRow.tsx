import type { ReactNode } from 'react';

export interface SettingRowProps {
  icon?: ReactNode;
  title: ReactNode;
  description?: ReactNode;
  control?: ReactNode;
}

export function SettingRow({ icon, title, description, control }: SettingRowProps) {
  return (
    <div className="setting-row">
      {icon && <span className="setting-row-icon">{icon}</span>}
      <div className="setting-row-text">
        <div className="setting-row-title">{title}</div>
        {description ? <div className="setting-row-desc">{description}</div> : null}
      </div>
      {control && <div className="setting-row-control">{control}</div>}
    </div>
  );
}
