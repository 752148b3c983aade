// The browser game in headless Chromium: the page, a match in simulated time, real touches
// (the DevTools protocol's touch events, not mouse clicks), progress kept across a reload and
// read by the desktop game.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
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
// The result screen after a match: what it earned and the crystals in all.
const crystals = /^spinshot: menu: result screen: .*crystals earned (\d+), crystals (\d+)$/;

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

test('the save goes from the page to the desktop game and back, and a file that is no save changes nothing', async () => {
  const bin = process.env.SPINSHOT_BIN;
  assert.ok(bin && fs.existsSync(bin), `the desktop game is needed at SPINSHOT_BIN (${bin}): scripts/build.sh`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'spinshot-web-save-'));
  const context = await browser.newContext(portrait);
  const match = `${server.url}?scene=Fight2AI&autoplay&headless&seed=3&exit-after-match&verbose`;
  const { page, lines } = await open(context, match);
  const [, , inPage] = crystals.exec(await waitLine(lines, crystals));
  assert.equal(await page.evaluate(() => Module.spinshot.flushed()), true);

  // SETTINGS > SAVE TO A FILE: a download the desktop game plays on with.
  lines.length = 0;
  await page.goto(`${server.url}?verbose`);
  await firstFrame(page);
  await touch(page, [[0.3426, 0.957]]);  // SETTINGS
  await waitLine(lines, /^spinshot: menu: screen Settings$/, 10000);
  const [download] = await Promise.all([page.waitForEvent('download'), touch(page, [[0.2907, 0.9667]])]);
  assert.equal(download.suggestedFilename(), 'save1.ffr');
  await download.saveAs(path.join(dir, 'save1.ffr'));
  const desktop = spawnSync(bin, ['--headless', '--scene', 'Fight2AI', '--autoplay', '--seed', '3', '--exit-after-match',
    '--verbose', '--data-dir', dir], { encoding: 'utf8', timeout: 120000 });
  assert.equal(desktop.status, 0, desktop.stderr);
  const onDesktop = crystals.exec(desktop.stderr.split('\n').find((l) => crystals.test(l)) || '');
  assert.ok(onDesktop, `the desktop game printed no result screen:\n${desktop.stderr.slice(-2000)}`);
  assert.equal(Number(onDesktop[2]), Number(inPage) + Number(onDesktop[1]));

  // LOAD A SAVE: the desktop's save comes back into the page.
  const pick = async (file) => {
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), touch(page, [[0.7093, 0.9667]])]);
    await chooser.setFiles(file);
  };
  await pick(path.join(dir, 'save1.ffr'));
  await waitLine(lines, new RegExp(`^spinshot: menu: settings: Save loaded from save1.ffr: ${onDesktop[2]} crystals$`), 10000);

  // A file that is no save is refused in words and leaves the progress as it was.
  fs.writeFileSync(path.join(dir, 'notes.ffr'), 'not a save at all');
  await pick(path.join(dir, 'notes.ffr'));
  await waitLine(lines, /^spinshot: menu: settings: notes.ffr is not a save of this game: your progress is unchanged$/, 10000);
  assert.equal(await page.evaluate(() => Module.spinshot.flushed()), true);
  lines.length = 0;
  await page.goto(match);
  const [, earned, total] = crystals.exec(await waitLine(lines, crystals));
  assert.equal(Number(total), Number(onDesktop[2]) + Number(earned));
  await context.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

test('what stops or limits the page is said on it in words', async () => {
  const cases = [
    { query: '?scene=Fight2AI&data-dir=/x', says: /does not know the option data-dir/, starts: false },
    // IndexedDB refused (a private window, a full disk): the game still plays, and says so.
    { query: '', refuse: true, says: /refused its storage/, starts: true },
  ];
  for (const c of cases) {
    const context = await browser.newContext(portrait);
    if (c.refuse) await context.addInitScript(() => { indexedDB.open = () => { throw new Error('storage refused'); }; });
    const { page } = await open(context, server.url + c.query);
    await page.waitForFunction(() => window.Module && Module.spinshot.message() !== '', null, { timeout: 30000 });
    assert.match(await page.evaluate(() => Module.spinshot.message()), c.says);
    if (c.starts) await firstFrame(page);
    else assert.equal(await page.evaluate(() => Module.spinshot.firstFrameMs), undefined);
    await context.close();
  }
});

test('keys and the mouse fire their seats as touches do', async () => {
  const context = await browser.newContext(portrait);
  const { page, lines, errors } = await open(context, `${server.url}?scene=Fight2Local&verbose`);
  await firstFrame(page);
  const cases = [
    { how: 'Space', seat: 1, act: () => page.keyboard.press('Space') },
    { how: 'ArrowUp', seat: 2, act: () => page.keyboard.press('ArrowUp') },
    { how: 'a mouse click on the top half', seat: 2, act: () => page.mouse.click(270, 200) },
  ];
  for (const c of cases) {
    const re = new RegExp(`^spinshot: battle: player ${c.seat} shoots$`);
    const end = Date.now() + 15000;
    lines.length = 0;
    while (!lines.some((l) => re.test(l)) && Date.now() < end) {
      await c.act();
      await page.waitForTimeout(300);
    }
    assert.ok(lines.some((l) => re.test(l)), `${c.how} did not fire player ${c.seat}`);
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('the level editor keeps its level across a reload and EXPORT offers it as a download', async () => {
  const context = await browser.newContext(portrait);
  const { page, lines } = await open(context, `${server.url}?scene=LevelEditor&verbose`);
  await firstFrame(page);
  await page.waitForTimeout(300);
  await touch(page, [[0.5815, 0.0271]]);  // SAVE
  await waitLine(lines, /^spinshot: editor: saved to .*level1\.ffr$/, 10000);
  assert.equal(await page.evaluate(() => Module.spinshot.flushed()), true);
  lines.length = 0;
  await page.reload();
  await firstFrame(page);
  await page.waitForTimeout(300);
  await touch(page, [[0.4185, 0.0271]]);  // LOAD
  await waitLine(lines, /^spinshot: editor: loaded "My level" from /, 10000);
  const [download] = await Promise.all([page.waitForEvent('download'), touch(page, [[0.7426, 0.0271]])]);  // EXPORT
  assert.equal(download.suggestedFilename(), 'my_level.json');
  const level = JSON.parse(fs.readFileSync(await download.path(), 'utf8'));
  assert.equal(level._levelDescription.id, 'my_level');
  await waitLine(lines, /^spinshot: editor: exported as Levels\/my_level and offered as the download my_level.json$/, 10000);
  await context.close();
});

test('the canvas fills a portrait screen at its pixel density and letterboxes a landscape one', async () => {
  const cases = [
    { viewport: { width: 390, height: 844 }, dpr: 3, want: { x: 0, y: 0, width: 390, height: 844 } },
    { viewport: { width: 960, height: 540 }, dpr: 1, want: { x: 328, y: 0, width: 304, height: 540 } },
  ];
  for (const c of cases) {
    const context = await browser.newContext({ viewport: c.viewport, deviceScaleFactor: c.dpr, hasTouch: true });
    const { page, lines, errors } = await open(context, `${server.url}?verbose`);
    await firstFrame(page);
    const box = await page.locator('#canvas').boundingBox();
    for (const k of Object.keys(c.want)) assert.ok(Math.abs(box[k] - c.want[k]) <= 1, `${JSON.stringify(c.viewport)}: ${JSON.stringify(box)}`);
    // The game draws to the whole canvas at the screen's pixels: its drawing buffer is the
    // canvas's size times the device pixel ratio.
    const size = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    assert.deepEqual(size, [c.want.width * c.dpr, c.want.height * c.dpr]);
    // A touch lands where it is drawn: PLAY, in the game's 9:16 area centred in the canvas.
    const gameH = Math.min(box.height, (box.width * 16) / 9);
    const fy = (box.height - gameH) / 2 / box.height + (gameH / box.height) * 0.667;
    lines.length = 0;
    await touch(page, [[0.5, fy]]);
    await waitLine(lines, /^spinshot: menu: screen LocalModes$/, 10000);
    assert.deepEqual(errors, []);
    await context.close();
  }
});
