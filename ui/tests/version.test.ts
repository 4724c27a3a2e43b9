import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { appVersion, shortVersionText, versionText } from '../src/lib/version';

// The program has one version: the project version of the back end's CMakeLists.txt.
const cmake = readFileSync(join(process.cwd(), '../CMakeLists.txt'), 'utf8');
const projectVersion = /project\(vimlo VERSION (\d+)\.(\d+)\.(\d+)/.exec(cmake);

describe('version', () => {
  it('is the project version of the back end', () => {
    expect(projectVersion).not.toBeNull();
    const [, major, minor, patch] = projectVersion!;
    expect(appVersion).toBe(`${major}.${minor}.${patch}`);
    expect(versionText).toBe(`v${major}.${minor}.${patch}`);
    expect(shortVersionText).toBe(`v${major}.${minor}`);
  });

  it('is the one npm names the page with, so the two cannot drift apart', () => {
    const page = JSON.parse(readFileSync(join(process.cwd(), 'package.json'), 'utf8'));
    expect(page.version).toBe(appVersion);
  });
});
