// The browser game in headless Chromium: the page, a match in simulated time, real touches
// (the DevTools protocol's touch events, not mouse clicks), progress kept across a reload and
// read by the desktop game.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serve, launch, open, waitLine, firstFrame, pictureStats } from './harness.mjs';

let server;
let browser;
before(async () => {
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.stop();
});

const portrait = { viewport: { width: 540, height: 960 }, hasTouch: true };

// Touches at once, given as fractions of the canvas, held for a moment and lifted together.
async function touch(page, points, holdMs = 60) {
  const cdp = await page.context().newCDPSession(page);
  const box = await page.locator('#canvas').boundingBox();
  const touchPoints = points.map(([fx, fy], i) => ({ x: box.x + fx * box.width, y: box.y + fy * box.height, id: i }));
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints });
  await page.waitForTimeout(holdMs);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

// Taps until a console line matches (a gun may be cooling down or the match counting down).
async function tapUntil(page, lines, points, re, ms = 15000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    await touch(page, points);
    if (lines.some((l) => re.test(l))) return;
    await page.waitForTimeout(250);
  }
  assert.fail(`no ${re} after tapping for ${ms} ms; last lines:\n${lines.slice(-10).join('\n')}`);
}

test('the menu opens with no console error and draws a real picture', async () => {
  const context = await browser.newContext(portrait);
  const { page, errors } = await open(context, server.url);
  await firstFrame(page);
  await page.waitForTimeout(1000);
  const stats = await pictureStats(page, await page.screenshot());
  assert.ok(stats.colours > 200 && stats.largestShare < 0.8, `the menu looks blank: ${JSON.stringify(stats)}`);
  assert.deepEqual(errors, []);
  assert.equal(await page.evaluate(() => Module.spinshot.message()), '');
  await context.close();
});

test('a headless match against the computer prints its result with a winner, the same for the same seed', async () => {
  const results = [];
  for (let run = 0; run < 2; run++) {
    const context = await browser.newContext(portrait);
    const { page, lines, errors } = await open(context, `${server.url}?scene=Fight2AI&autoplay&headless&seed=3&exit-after-match`);
    const line = await waitLine(lines, /^match-result /);
    const result = JSON.parse(line.slice('match-result '.length));
    assert.equal(result.scene, 'Fight2AI');
    assert.ok(result.winner === 1 || result.winner === 2, line);
    await page.waitForFunction(() => Module.spinshot.exitCode !== undefined);
    assert.equal(await page.evaluate(() => Module.spinshot.exitCode), 0);
    assert.deepEqual(errors, []);
    results.push(line);
    await context.close();
  }
  assert.equal(results[0], results[1]);
});

test('touches go PLAY > VS COMPUTER > FIGHT and fire the player\'s gun', async () => {
  const context = await browser.newContext(portrait);
  const { page, lines, errors } = await open(context, `${server.url}?verbose`);
  await firstFrame(page);
  await page.waitForTimeout(500);
  await touch(page, [[0.5, 0.7083]]);  // PLAY
  await waitLine(lines, /^spinshot: menu: screen LocalModes$/, 10000);
  await touch(page, [[0.5, 0.3646]]);  // VS COMPUTER
  await waitLine(lines, /^spinshot: menu: screen AI2$/, 10000);
  await touch(page, [[0.5, 0.9083]]);  // FIGHT!
  // Player 1 plays the bottom of the screen.
  await tapUntil(page, lines, [[0.5, 0.8]], /^spinshot: battle: player 1 shoots$/);
  assert.deepEqual(errors, []);
  const stats = await pictureStats(page, await page.screenshot());
  assert.ok(stats.colours > 200 && stats.largestShare < 0.8, `the match looks blank: ${JSON.stringify(stats)}`);
  await context.close();
});

test('two touches at once fire both seats of a two-player match', async () => {
  const context = await browser.newContext(portrait);
  const { page, lines, errors } = await open(context, `${server.url}?scene=Fight2Local&verbose`);
  await firstFrame(page);
  const both = (l) => lines.some((x) => x === `spinshot: battle: player ${l} shoots`);
  const end = Date.now() + 15000;
  while (!(both(1) && both(2)) && Date.now() < end) {
    lines.length = 0;
    await touch(page, [[0.5, 0.2], [0.5, 0.8]]);
    await page.waitForTimeout(300);
  }
  assert.ok(both(1) && both(2), `one touch pair did not fire both seats; last lines:\n${lines.slice(-10).join('\n')}`);
  assert.deepEqual(errors, []);
  await context.close();
});

test('crystals won stay after a reload', async () => {
  const context = await browser.newContext(portrait);
  const url = `${server.url}?scene=Fight2AI&autoplay&headless&seed=3&exit-after-match&verbose`;
  const crystals = /^spinshot: menu: result screen: .*crystals earned (\d+), crystals (\d+)$/;
  const { page, lines } = await open(context, url);
  const [, earned1, total1] = crystals.exec(await waitLine(lines, crystals));
  assert.equal(Number(total1), Number(earned1));
  assert.ok(Number(earned1) > 0);
  assert.equal(await page.evaluate(() => Module.spinshot.flushed()), true);
  lines.length = 0;
  await page.reload();
  const [, earned2, total2] = crystals.exec(await waitLine(lines, crystals));
  assert.equal(Number(total2), Number(total1) + Number(earned2));
  await context.close();
});
