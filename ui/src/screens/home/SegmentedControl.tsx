import type { ReactNode } from 'react';

export interface Segment<T> {
  id: T;
  label: ReactNode;
}

interface Props<T> {
  segments: readonly Segment<T>[];
  active: T;
  onChange: (id: T) => void;
  className?: string;
}

/** A row of equal segments; the active one is raised by the stylesheet's `seg-item` rule. */
export function SegmentedControl<T extends string | number>({
  segments,
  active,
  onChange,
  className,
}: Props<T>) {
  return (
    <div className={className ? `seg ${className}` : 'seg'} role="radiogroup">
      {segments.map((segment) => (
        <button
          key={segment.id}
          type="button"
          role="radio"
          aria-checked={segment.id === active}
          className="seg-item"
          data-active={segment.id === active ? 'true' : 'false'}
          onClick={() => onChange(segment.id)}
        >
          {segment.label}
        </button>
      ))}
    </div>
  );
}
