import type { PointerEvent as ReactPointerEvent } from 'react';
import { clampPercent } from './editorMath';

interface Props {
  position: number; // percent
  onDrag: (percent: number) => void;
  label: string;
}

// A grip over the timeline; from a press until the release anywhere, every pointer move
// reports the pointer's place over the timeline in percent.
export function TrimHandle({ position, onDrag, label }: Props) {
  const press = (event: ReactPointerEvent<HTMLDivElement>) => {
    event.stopPropagation();
    event.preventDefault();
    const timeline = event.currentTarget.parentElement;
    if (!timeline) return;
    const move = (e: PointerEvent) => {
      const box = timeline.getBoundingClientRect();
      onDrag(clampPercent(box.width > 0 ? ((e.clientX - box.left) / box.width) * 100 : 0));
    };
    const release = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', release);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', release);
  };
  return (
    <div className="trim-handle" data-handle={label} style={{ left: `${position}%` }} onPointerDown={press}>
      <span className="trim-handle-bar" />
    </div>
  );
}
