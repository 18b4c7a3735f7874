// What the browser tests share: finding Chromium and playwright-core (a
// missing one skips the test with exit status 77), Chromium's options.
import {accessSync, constants} from 'node:fs';
import path from 'node:path';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function onPath(name) {
  for (const dir of (process.env.PATH || '').split(':')) {
    const p = path.join(dir || '.', name);
    try {
      accessSync(p, constants.X_OK);
      return p;
    } catch {
      // not in this folder
    }
  }
  return null;
}

// {chromium, chromiumPath}, or the process ends with 77.
export async function loadChromium() {
  const chromiumPath = onPath('chromium');
  if (!chromiumPath) {
    console.log('SKIP: chromium is not on PATH');
    process.exit(77);
  }
  try {
    const {chromium} = await import('playwright-core');
    return {chromium, chromiumPath};
  } catch {
    console.log('SKIP: playwright-core is not installed in tests/browser (npm ci)');
    process.exit(77);
  }
}

export function browserArgs() {
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}
