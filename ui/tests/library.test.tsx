import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LibraryScreen } from '../src/screens/LibraryScreen';
import { loadLibView } from '../src/screens/library/libraryView';
import { appStore } from '../src/store/appStore';
import { installFakeBridge } from './fakeBridge';

const initialState = appStore.getState();
const entries = [1, 2, 3].map((n) => ({
  path: `/root/Videos/Vimlo/vimlo-${n}.mp4`,
  name: `vimlo-${n}.mp4`,
  sizeBytes: n * 1_048_576,
  modifiedMs: 1_765_800_000_000 + n * 60_000,
}));

// Stands in for the browser's visibility observer: a test says when an element comes near.
const observed = new Map<Element, (entries: { isIntersecting: boolean }[]) => void>();
class FakeObserver {
  constructor(private callback: (entries: { isIntersecting: boolean }[]) => void) {}
  observe(element: Element) {
    observed.set(element, this.callback);
  }
  disconnect() {
    for (const [element, callback] of observed) if (callback === this.callback) observed.delete(element);
  }
}
const comeIntoView = (element: Element) => act(() => observed.get(element)?.([{ isIntersecting: true }]));

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  appStore.setState(initialState, true);
  localStorage.clear();
  observed.clear();
  vi.stubGlobal('IntersectionObserver', FakeObserver);
});
afterEach(() => vi.unstubAllGlobals());

async function renderLibrary(answers: Record<string, unknown> = {}) {
  const fake = installFakeBridge({ list_recordings: entries, recording_thumb: null, ...answers });
  render(<LibraryScreen />);
  await act(async () => undefined);
  return fake;
}

const card = (name: string) => screen.getByTitle(name);

describe('view mode', () => {
  it.each([
    [null, 'grid'],
    ['list', 'list'],
    ['grid', 'grid'],
    ['tiles', 'grid'],
  ])('stored %s opens %s', (stored, expected) => {
    if (stored !== null) localStorage.setItem('vimlo.libView', stored);
    expect(loadLibView()).toBe(expected);
  });

  it('keeps the chosen view', async () => {
    await renderLibrary();
    fireEvent.click(screen.getByTitle('list'));
    expect(localStorage.getItem('vimlo.libView')).toBe('list');
    expect(document.querySelectorAll('.list-row')).toHaveLength(3);
  });
});

describe('LibraryScreen', () => {
  it('shows the empty box when listing fails', async () => {
    await renderLibrary({
      list_recordings: () => {
        throw 'no folder';
      },
    });
    expect(screen.getByText('아직 녹화가 없습니다')).toBeTruthy();
  });

  it('opens an entry in the editor with its path and size', async () => {
    await renderLibrary();
    fireEvent.click(card('vimlo-2.mp4'));
    expect(appStore.getState()).toMatchObject({
      view: 'editor',
      editorReturn: 'library',
      lastResult: { path: entries[1].path, durationMs: 0, width: 0, height: 0, sizeBytes: entries[1].sizeBytes },
    });
  });

  it('deletes one entry after its confirmation without opening it', async () => {
    const fake = await renderLibrary();
    fireEvent.click(card('vimlo-1.mp4').querySelector('.icon-button')!);
    expect(appStore.getState().view).toBe('home');
    await act(async () => fireEvent.click(screen.getByText('삭제')));
    expect(fake.calls('delete_recording')).toEqual([{ path: entries[0].path }]);
    expect(screen.queryByTitle('vimlo-1.mp4')).toBeNull();
    expect(screen.getByText('최근 2개')).toBeTruthy();
  });

  it('selects all, clears, and deletes a selection after its confirmation', async () => {
    const fake = await renderLibrary({
      delete_recording: (args: Record<string, unknown>) => {
        if (args.path === entries[0].path) throw 'busy';
        return null;
      },
    });
    fireEvent.click(screen.getByText('선택'));
    const deleteButton = () => screen.getByRole('button', { name: /^삭제 \(/ }) as HTMLButtonElement;
    expect(deleteButton().disabled).toBe(true);
    fireEvent.click(screen.getByText('모두 선택'));
    expect(screen.getByText('선택 해제')).toBeTruthy();
    fireEvent.click(screen.getByText('선택 해제'));
    expect(deleteButton().disabled).toBe(true);
    fireEvent.click(card('vimlo-1.mp4'));
    fireEvent.click(card('vimlo-3.mp4'));
    expect(appStore.getState().view).toBe('home');
    fireEvent.click(deleteButton());
    expect(screen.getByText('선택한 2개를 휴지통으로 보낼까요?')).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByText('삭제')));
    expect(fake.calls('delete_recording').map((a) => a?.path).sort()).toEqual([entries[0].path, entries[2].path]);
    expect(document.querySelectorAll('.grid-card')).toHaveLength(1);
    expect(screen.getByText('선택')).toBeTruthy();
  });

  it('asks for a thumbnail only once the entry comes into view, and falls back to the video', async () => {
    const fake = await renderLibrary({
      recording_thumb: (args: Record<string, unknown>) => (args.path === entries[0].path ? '/tmp/thumb-1.jpg' : null),
    });
    expect(fake.calls('recording_thumb')).toEqual([]);
    const [first, second] = [...document.querySelectorAll('.thumbnail')];
    await comeIntoView(first);
    await act(async () => undefined);
    expect(fake.calls('recording_thumb')).toEqual([{ path: entries[0].path }]);
    expect(first.querySelector('img')?.getAttribute('src')).toBe('vimlo-asset:///tmp/thumb-1.jpg');
    await comeIntoView(second);
    await act(async () => undefined);
    expect(second.querySelector('video')?.getAttribute('src')).toBe(`vimlo-asset://${entries[1].path}`);
    expect(fake.calls('recording_thumb')).toHaveLength(2);
  });

  it('takes in a recording that the start-up recovery places while it is open', async () => {
    const recovered = {
      path: '/root/Videos/Vimlo/vimlo-0.mp4',
      name: 'vimlo-0.mp4',
      sizeBytes: 2_097_152,
      modifiedMs: 1_765_800_000_000 + 10 * 60_000,
    };
    let listed = entries.slice(0, 2);
    const fake = await renderLibrary({ list_recordings: () => listed });
    expect(document.querySelectorAll('.grid-card')).toHaveLength(2);

    listed = [recovered, ...listed];
    await act(async () => fake.emit('vimlo://recovered', recovered.path));

    expect(fake.calls('list_recordings')).toHaveLength(2);
    expect(card('vimlo-0.mp4')).toBeTruthy();
    expect(document.querySelectorAll('.grid-card')).toHaveLength(3);
    expect(screen.getByText('최근 3개')).toBeTruthy();
  });

  it('stops listening once it is closed', async () => {
    const fake = await renderLibrary();
    const listening = fake.listenerCount();
    cleanup();
    expect(fake.listenerCount()).toBe(listening - 1);
    fake.emit('vimlo://recovered', entries[0].path);
    expect(fake.calls('list_recordings')).toHaveLength(1);
  });

  it('opens the output folder', async () => {
    const fake = await renderLibrary({ output_directory: '/root/Videos/Vimlo' });
    await act(async () => fireEvent.click(screen.getByText('폴더 열기')));
    expect(fake.calls('open_url')).toEqual([{ url: '/root/Videos/Vimlo' }]);
  });
});
