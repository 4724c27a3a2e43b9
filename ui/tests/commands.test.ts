import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { commandNames } from '../src/api/commands';

// The back end's dispatcher table, where each row starts `command("name", ...`.
const backEndTable = resolve(__dirname, '../../src/app/command_table.cpp');

describe('command names', () => {
  it('are 32 distinct names', () => {
    expect(new Set(commandNames).size).toBe(32);
  });

  it('match the back end table', () => {
    const names = [...readFileSync(backEndTable, 'utf8').matchAll(/\bcommand\(\s*"([a-z_]+)"/g)].map((m) => m[1]);
    expect(names.sort()).toEqual([...commandNames].sort());
  });
});
