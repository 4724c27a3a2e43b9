export interface ErrorBannerProps {
  text: string;
  onClose: () => void;
}

export function ErrorBanner({ text, onClose }: ErrorBannerProps) {
  return (
    <div className="banner banner-error" role="alert">
      <span className="banner-text">{text}</span>
      <button type="button" className="banner-close" aria-label="✕" onClick={onClose}>
        ✕
      </button>
    </div>
  );
}

export interface NoticeBannerProps {
  text: string;
  // Shown only when the notice names a file the program can reveal.
  openFolderLabel?: string;
  onOpenFolder?: () => void;
  onClose: () => void;
}

export function NoticeBanner({ text, openFolderLabel, onOpenFolder, onClose }: NoticeBannerProps) {
  return (
    <div className="banner banner-notice" role="status">
      <span className="banner-text">{text}</span>
      {onOpenFolder && (
        <button type="button" className="banner-action" onClick={onOpenFolder}>
          {openFolderLabel}
        </button>
      )}
      <button type="button" className="banner-close" aria-label="✕" onClick={onClose}>
        ✕
      </button>
    </div>
  );
}
