import { cleanup } from '@testing-library/react';
import { afterEach } from 'vitest';

afterEach(() => {
  cleanup();
  delete window.vimlo;
  localStorage.clear();
  document.documentElement.removeAttribute('data-theme');
});
