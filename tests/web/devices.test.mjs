// The browser's devices: a gamepad through the Gamepad API, and sound, which a browser starts
// only at the first touch; the start-up synthesis runs a little each frame meanwhile.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serve, launch, open, waitLine, firstFrame } from './harness.mjs';

let server;
before(async () => {
  server = await serve();
});
after(() => server?.stop());

const portrait = { viewport: { width: 540, height: 960 }, hasTouch: true };

// A standard-mapping gamepad plugged in before the page starts: navigator.getGamepads() returns
// it, and press/release change its first button (A) with a new timestamp, as a real pad's poll.
function fakeGamepad() {
  const pad = {
    id: 'Test pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard',
    timestamp: performance.now(), axes: [0, 0, 0, 0],
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
  };
  navigator.getGamepads = () => [pad, null, null, null];
  const set = (down) => {
    Object.assign(pad.buttons[0], { pressed: down, touched: down, value: down ? 1 : 0 });
    pad.timestamp = performance.now();
  };
  window.testPad = { press: () => set(true), release: () => set(false) };
}

test('a gamepad plugged in before the start takes seat 1 and its A button fires that seat', async () => {
  const browser = await launch();
  try {
    const context = await browser.newContext(portrait);
    await context.addInitScript(fakeGamepad);
    const { page, lines, errors } = await open(context, `${server.url}?scene=Fight2Local&verbose`);
    await firstFrame(page);
    await waitLine(lines, /^spinshot: controller ".*" fires for player 1$/, 10000);
    // The gun may be cooling down or the match counting down: press until it shoots.
    const end = Date.now() + 15000;
    while (!lines.includes('spinshot: battle: player 1 shoots') && Date.now() < end) {
      await page.evaluate(() => testPad.press());
      await page.waitForTimeout(100);
      await page.evaluate(() => testPad.release());
      await page.waitForTimeout(200);
    }
    assert.ok(lines.includes('spinshot: battle: player 1 shoots'), `the pad did not fire; last lines:\n${lines.slice(-10).join('\n')}`);
    assert.ok(!lines.includes('spinshot: battle: player 2 shoots'), 'the pad fired the other seat');
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
});

// Each audio context's state as console lines, read this way rather than by evaluating in the
// page: an evaluation from the test counts as a user gesture. A context starts suspended, as a
// browser that waits for a gesture makes it (headless Chromium starts Web Audio running even
// with --autoplay-policy=user-gesture-required, which the test passes all the same).
function heldAudio() {
  const Base = window.AudioContext;
  window.AudioContext = class extends Base {
    constructor(...args) {
      super(...args);
      this.addEventListener('statechange', () => console.log(`audio: ${this.state}`));
      this.suspend();
    }
  };
  window.webkitAudioContext = window.AudioContext;
}

test('sound waits for the first touch while the synthesis runs a little each frame', async () => {
  // As a user's browser: no sound before a gesture.
  const browser = await launch({ autoplay: 'user-gesture-required' });
  try {
    const context = await browser.newContext(portrait);
    await context.addInitScript(heldAudio);
    const { page, lines, errors } = await open(context, `${server.url}?verbose`);
    // The menu runs while the sounds are made, frames apart.
    const synth = /^spinshot: synthesised the sounds and music over (\d+) frames, (\d+) ms in all, at most (\d+) ms in one frame$/;
    const [, frames] = synth.exec(await waitLine(lines, synth, 60000)).map(Number);
    assert.ok(frames > 1, `the synthesis ran in ${frames} frame(s)`);
    assert.ok(lines.includes('audio: suspended'), 'no audio context was made');
    assert.ok(!lines.includes('audio: running'), 'the sound started before any touch');
    const cdp = await context.newCDPSession(page);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: 10, y: 10 }] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    // The page resumes it at the first touch: the game's sound plays from then on.
    await waitLine(lines, /^audio: running$/, 10000);
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
});
