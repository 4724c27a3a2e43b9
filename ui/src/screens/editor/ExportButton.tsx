import type { ReactNode } from 'react';

interface Props {
  icon: ReactNode;
  label: string;
  loading: boolean;
  percent: number;
  disabled: boolean;
  onClick: () => void;
}

export function ExportButton({ icon, label, loading, percent, disabled, onClick }: Props) {
  return (
    <button type="button" className="export-button" disabled={disabled} data-loading={loading} onClick={onClick}>
      {icon}
      <span className="export-button-label">{label}</span>
      {loading && <span className="export-button-percent">{Math.round(percent)}%</span>}
    </button>
  );
}
