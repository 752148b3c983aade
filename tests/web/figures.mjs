// The browser game's figures (not a test; scripts/bench-web.sh runs it): simulated match speed
// in the page against the desktop game on the same scenes and seeds, the frame times of a
// four-player match drawn at 540x960, the download size gzip-compressed and the time to the
// first menu frame. Prints one line per figure.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { serve, launch, open, waitLine, firstFrame, buildDir } from './harness.mjs';

const bin = process.env.SPINSHOT_BIN;
const runs = [['Fight2AI', 1], ['Fight2AI', 2], ['Fight2AI', 3], ['Fight2Local', 3], ['Fight4Local', 3]];
const server = await serve();
const browser = await launch();
const pct = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
};

try {
  // Each run three times, the fastest of each kept: the machine may be busy with other work.
  const tries = 3;
  let pageSim = 0, pageWall = 0, deskSim = 0, deskWall = 0;
  for (const [scene, seed] of runs) {
    let best = Infinity, seconds = 0;
    for (let i = 0; i < tries; i++) {
      const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
      const { page, lines } = await open(context, `${server.url}?scene=${scene}&autoplay&headless&seed=${seed}&exit-after-match`);
      const result = JSON.parse((await waitLine(lines, /^match-result /, 300000)).slice(13));
      best = Math.min(best, await page.evaluate(() => Module.spinshot.resultMs - Module.spinshot.firstFrameMs) / 1000);
      seconds = result.seconds;
      await context.close();
    }
    pageSim += seconds;
    pageWall += best;
    let line = `speed ${scene} seed ${seed}: page ${(seconds / best).toFixed(0)}x real time (from its first frame)`;
    if (bin) {
      let dbest = Infinity, dseconds = 0;
      for (let i = 0; i < tries; i++) {
        const t0 = process.hrtime.bigint();
        const d = spawnSync(bin, ['--headless', '--scene', scene, '--autoplay', '--seed', String(seed), '--exit-after-match'], { encoding: 'utf8' });
        dbest = Math.min(dbest, Number(process.hrtime.bigint() - t0) / 1e9);
        dseconds = JSON.parse(d.stdout.split('\n').find((l) => l.startsWith('match-result ')).slice(13)).seconds;
      }
      deskSim += dseconds;
      deskWall += dbest;
      line += `, desktop ${(dseconds / dbest).toFixed(0)}x (whole process)`;
    }
    console.log(line);
  }
  if (bin) console.log(`speed overall (fastest of ${tries}): page ${(pageSim / pageWall).toFixed(0)}x, desktop ${(deskSim / deskWall).toFixed(0)}x, page/desktop ${((pageSim / pageWall) / (deskSim / deskWall)).toFixed(2)}`);

  // The match's own steps, without either side's start: the same match stopped after 1 s and
  // after 150 s of game time (Fight2AI seed 2 lasts longer), the difference per simulated second.
  if (bin) {
    const short = 1, long = 150, per = {};
    const page = async (secs) => {
      const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
      const { page } = await open(context, `${server.url}?scene=Fight2AI&autoplay&headless&seed=2&max-seconds=${secs}`);
      await page.waitForFunction(() => Module.spinshot.exitMs !== undefined, null, { timeout: 300000 });
      const ms = await page.evaluate(() => Module.spinshot.exitMs - Module.spinshot.firstFrameMs);
      await context.close();
      return ms;
    };
    const desktop = async (secs) => {
      const t0 = process.hrtime.bigint();
      spawnSync(bin, ['--headless', '--scene', 'Fight2AI', '--autoplay', '--seed', '2', '--max-seconds', String(secs)]);
      return Number(process.hrtime.bigint() - t0) / 1e6;
    };
    for (const [name, run] of [['page', page], ['desktop', desktop]]) {
      const fastest = async (secs) => { let b = Infinity; for (let i = 0; i < tries; i++) b = Math.min(b, await run(secs)); return b; };
      const a = await fastest(short), b = await fastest(long);
      per[name] = (b - a) / (long - short);
      per[name + 'Start'] = a;
    }
    console.log(`match steps (Fight2AI seed 2, ${short} s and ${long} s runs, fastest of ${tries}): page ${per.page.toFixed(3)} ms per simulated second (+${per.pageStart.toFixed(0)} ms from its first frame), desktop ${per.desktop.toFixed(3)} ms (+${per.desktopStart.toFixed(0)} ms whole process), page/desktop speed ${(per.desktop / per.page).toFixed(2)}`);
  }

  // A four-player match with its hazards, drawn in real time at 540x960, after 5 s of warm-up.
  {
    const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
    const { page } = await open(context, `${server.url}?scene=Fight4Local&autoplay&seed=3`);
    await firstFrame(page);
    await page.waitForTimeout(5000);
    await page.evaluate(() => { Module.spinshot.frameTimes.length = 0; });
    const stamps = await page.evaluate(() => new Promise((resolve) => {
      const t = [];
      const step = (now) => { t.push(now); if (t.length < 1200) requestAnimationFrame(step); else resolve(t); };
      requestAnimationFrame(step);
    }));
    const work = await page.evaluate(() => Module.spinshot.frameTimes.slice());
    const gaps = stamps.slice(1).map((t, i) => t - stamps[i]);
    console.log(`Fight4Local 540x960, ${work.length} frames: script per frame p50 ${pct(work, 50).toFixed(2)} ms, p99 ${pct(work, 99).toFixed(2)} ms, max ${Math.max(...work).toFixed(2)} ms; frame interval p50 ${pct(gaps, 50).toFixed(2)} ms, p99 ${pct(gaps, 99).toFixed(2)} ms`);
    await context.close();
  }

  // Time to the first menu frame from the page's navigation (loopback, nothing cached).
  {
    const times = [];
    for (let i = 0; i < 5; i++) {
      const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
      const { page } = await open(context, server.url);
      await firstFrame(page);
      times.push(await page.evaluate(() => Module.spinshot.firstFrameMs));
      await context.close();
    }
    console.log(`first menu frame: ${times.map((t) => t.toFixed(0)).join(', ')} ms after navigation (median ${pct(times, 50).toFixed(0)} ms)`);
  }

  let raw = 0, gz = 0;
  for (const f of ['index.html', 'index.js', 'index.wasm', 'index.data']) {
    const b = fs.readFileSync(path.join(buildDir, f));
    raw += b.length;
    gz += zlib.gzipSync(b, { level: 9 }).length;
  }
  console.log(`download: ${(raw / 1e6).toFixed(2)} MB, ${(gz / 1e6).toFixed(2)} MB gzip -9 (index.html, .js, .wasm, .data)`);
} finally {
  await browser.close();
  server.stop();
}
