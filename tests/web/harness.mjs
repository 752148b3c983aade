// What the page's tests share: the page served on a free loopback port, Debian's Chromium
// (headless, found on PATH or in SPINSHOT_CHROMIUM) driven through playwright-core, and the
// console of a page collected as it comes.
import { spawn, execFileSync } from 'node:child_process';
import { once } from 'node:events';
import { createInterface } from 'node:readline';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const buildDir = process.env.SPINSHOT_WEB_DIR || path.join(root, 'build-web');

function findChromium() {
  if (process.env.SPINSHOT_CHROMIUM) return process.env.SPINSHOT_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {}
  }
  throw new Error('no Chromium on PATH (install Debian\'s chromium or set SPINSHOT_CHROMIUM)');
}

/** Serves the build on 127.0.0.1 (a free port); returns { url, stop }. */
export async function serve() {
  const proc = spawn('python3', [path.join(root, 'scripts/serve_web.py'), '--port', '0', '--dir', buildDir], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const lines = createInterface({ input: proc.stdout });
  const [first] = await Promise.race([
    once(lines, 'line'),
    once(proc, 'exit').then(() => { throw new Error('the page server did not start'); }),
  ]);
  const url = first.replace(/^serving /, '');
  return { url, stop: () => proc.kill() };
}

/**
 * A headless Chromium; each test makes its own context (own storage unless it shares one).
 * Sound plays without a gesture unless autoplay is 'user-gesture-required', as in a user's browser.
 */
export async function launch({ autoplay = 'no-user-gesture-required' } = {}) {
  return chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', `--autoplay-policy=${autoplay}`,
      '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
      ...(process.env.SPINSHOT_CHROMIUM_ARGS || '').split(' ').filter(Boolean)],
  });
}

/** Opens url in a page of context and collects its console: { page, lines, errors }. */
export async function open(context, url) {
  const page = await context.newPage();
  const lines = [];
  const errors = [];
  page.on('console', (m) => {
    lines.push(m.text());
    if (m.type() === 'error') errors.push(m.text());
  });
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(url);
  return { page, lines, errors };
}

/** Waits until a console line matches re; returns it. */
export async function waitLine(lines, re, ms = 60000) {
  const end = Date.now() + ms;
  for (;;) {
    const hit = lines.find((l) => re.test(l));
    if (hit) return hit;
    if (Date.now() > end) throw new Error(`no console line ${re} in ${ms} ms; last lines:\n${lines.slice(-15).join('\n')}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

/** Waits for the game's first frame (the loading screen gone). */
export async function firstFrame(page, ms = 60000) {
  await page.waitForFunction(() => window.Module && Module.spinshot && Module.spinshot.firstFrameMs > 0, null, { timeout: ms });
}

/** How much of a picture a PNG is: distinct colours and the share of the commonest one. */
export async function pictureStats(page, png) {
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    const counts = new Map();
    for (let i = 0; i < d.length; i += 4) {
      const k = ((d[i] >> 3) << 10) | ((d[i + 1] >> 3) << 5) | (d[i + 2] >> 3);
      counts.set(k, (counts.get(k) || 0) + 1);
    }
    const largest = Math.max(...counts.values());
    return { colours: counts.size, largestShare: largest / (d.length / 4) };
  }, png.toString('base64'));
}
