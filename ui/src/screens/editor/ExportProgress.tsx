interface Props {
  label: string;
  percent: number;
}

export function ExportProgress({ label, percent }: Props) {
  const width = Math.max(2, Math.min(100, percent));
  return (
    <div className="export-progress">
      <div className="export-progress-line">
        <span>{label}</span>
        <span className="export-progress-percent">{Math.round(percent)}%</span>
      </div>
      <div className="export-progress-track">
        <div className="export-progress-fill" role="progressbar" aria-valuenow={Math.round(percent)} style={{ width: `${width}%` }} />
      </div>
    </div>
  );
}
