export interface LogoProps {
  size?: number;
  showName?: boolean;
}

export function Logo({ size = 28, showName = false }: LogoProps) {
  // Every logo defines the same gradient; whichever definition the document finds first is
  // identical to the others.
  const paint = 'url(#vimlo-g)';
  return (
    <span className="logo">
      <svg width={size} height={size} viewBox="0 0 48 48" role="img" aria-label="Vimlo">
        <defs>
          <linearGradient id="vimlo-g" x1="0" y1="0" x2="48" y2="48" gradientUnits="userSpaceOnUse">
            <stop offset="0" stopColor="#818cf8" />
            <stop offset="0.55" stopColor="#6366f1" />
            <stop offset="1" stopColor="#22d3ee" />
          </linearGradient>
        </defs>
        <rect x="2" y="2" width="44" height="44" rx="13" fill="#0b0d14" />
        <rect x="2.75" y="2.75" width="42.5" height="42.5" rx="12.25" fill="none" stroke={paint} strokeWidth="1.5" strokeOpacity="0.35" />
        <circle cx="24" cy="24" r="13" fill="none" stroke={paint} strokeWidth="3.2" />
        <path d="M21 19.5 L30 24 L21 28.5 Z" fill={paint} />
      </svg>
      {showName && <span className="logo-name">Vimlo</span>}
    </span>
  );
}
