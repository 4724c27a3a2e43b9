import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { SettingRow } from '../src/components/SettingRow';
import { Toggle } from '../src/components/Toggle';

describe('Toggle', () => {
  it.each([true, false])('checked=%s reports the opposite on click', (checked) => {
    const onChange = vi.fn();
    render(<Toggle checked={checked} onChange={onChange} />);
    const toggle = screen.getByRole('switch');
    expect(toggle.getAttribute('aria-checked')).toBe(String(checked));
    fireEvent.click(toggle);
    expect(onChange).toHaveBeenCalledWith(!checked);
  });

  it('does not react while disabled', () => {
    const onChange = vi.fn();
    render(<Toggle checked={false} onChange={onChange} disabled />);
    fireEvent.click(screen.getByRole('switch'));
    expect(onChange).not.toHaveBeenCalled();
  });
});

describe('SettingRow', () => {
  it('leaves out an empty description', () => {
    const { container } = render(<SettingRow title="Title" description="" control={<span>c</span>} />);
    expect(container.querySelector('.setting-row-desc')).toBeNull();
    expect(screen.getByText('c')).toBeTruthy();
  });
});
