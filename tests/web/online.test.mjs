// The browser game online: the page loaded from spinshot-server's own --web, on a free
// loopback port with both listeners, plays a whole match against a desktop peer (ENet) in one
// room, and searches and meets the online bot. Both peers print the same winner; the winner's
// peer earns 25 crystals and the other 1.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { buildDir, launch, open, waitLine } from './harness.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const gameBin = process.env.SPINSHOT_BIN || path.join(root, 'build/spinshot');
const serverBin = process.env.SPINSHOT_SERVER_BIN || path.join(root, 'build/spinshot-server');

let browser;
let tmp;
const children = [];
before(async () => {
  browser = await launch();
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'spinshot-web-online-'));
});
after(async () => {
  for (const c of children) if (c.exitCode === null) c.kill('SIGKILL');
  await browser?.close();
  fs.rmSync(tmp, { recursive: true, force: true });
});

// A process whose standard output and error are kept, line by line.
function run(bin, args) {
  const proc = spawn(bin, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  children.push(proc);
  proc.out = [];
  proc.err = [];
  for (const [stream, into] of [[proc.stdout, proc.out], [proc.stderr, proc.err]]) {
    let rest = '';
    stream.on('data', (d) => {
      const parts = (rest + d).split('\n');
      rest = parts.pop();
      into.push(...parts);
    });
  }
  proc.done = new Promise((resolve) => proc.on('exit', (code) => resolve(code)));
  return proc;
}

// spinshot-server on free loopback ports (ENet and WebSocket) serving the page.
async function startServer() {
  const srv = run(serverBin, ['--port', '0', '--ws-port', '0', '--web', buildDir, '--log-level', 'debug']);
  const enet = await waitLine(srv.err, /listening on 127\.0\.0\.1:\d+/, 10000);
  const ws = await waitLine(srv.err, /WebSocket players on 127\.0\.0\.1:\d+/, 10000);
  srv.enetPort = Number(/:(\d+) for/.exec(enet)[1]);
  srv.wsPort = Number(/127\.0\.0\.1:(\d+)/.exec(ws)[1]);
  return srv;
}

function resultOf(lines, who) {
  const hits = lines.filter((l) => l.startsWith('match-result '));
  assert.equal(hits.length, 1, `${who}: expected one match-result line, got ${hits.length}`);
  const r = JSON.parse(hits[0].slice('match-result '.length));
  assert.equal(r.online, true, `${who}: ${hits[0]}`);
  return r;
}

function expectCrystals(r, who) {
  assert.equal(r.crystals, r.me === r.winner ? 25 : 1, `${who}: player ${r.me} of winner ${r.winner}: ${JSON.stringify(r)}`);
}

test('a page from the room service plays a desktop peer to the end', { timeout: 240000 }, async () => {
  const srv = await startServer();
  const context = await browser.newContext({ viewport: { width: 540, height: 960 }, hasTouch: true });
  const { page, lines, errors } = await open(
    context, `http://127.0.0.1:${srv.wsPort}/?host&autoplay&lives=1&exit-after-match&seed=3`);
  const code = /^room-code ([A-Z]{5})$/.exec(await waitLine(lines, /^room-code [A-Z]{5}$/, 60000))[1];
  fs.mkdirSync(path.join(tmp, 'desk'));
  const desk = run(gameBin, ['--headless', '--join', code.toLowerCase(), '--autoplay', '--seed', '4', '--lives', '1',
    '--exit-after-match', '--server', `127.0.0.1:${srv.enetPort}`, '--data-dir', path.join(tmp, 'desk')]);
  const deskCode = await desk.done;
  assert.equal(deskCode, 0, `desktop peer exit code ${deskCode}:\n${desk.err.slice(-20).join('\n')}`);
  await waitLine(lines, /^match-result /, 30000);
  const a = resultOf(lines, 'page');
  const b = resultOf(desk.out, 'desktop');
  assert.equal(a.winner, b.winner);
  assert.ok([1, 2].includes(a.winner), JSON.stringify(a));
  assert.deepEqual(new Set([a.me, b.me]), new Set([1, 2]));
  expectCrystals(a, 'page');
  expectCrystals(b, 'desktop');
  assert.deepEqual(errors, []);
  await context.close();
  srv.kill('SIGTERM');
  await srv.done;
});

test('a searching page meets the online bot', { timeout: 240000 }, async () => {
  const srv = await startServer();
  fs.mkdirSync(path.join(tmp, 'bot'));
  run(gameBin, ['--online-bot', '--server', `127.0.0.1:${srv.enetPort}`, '--lives', '1', '--seed', '5',
    '--data-dir', path.join(tmp, 'bot')]);
  await new Promise((r) => setTimeout(r, 1000));
  const context = await browser.newContext({ viewport: { width: 540, height: 960 }, hasTouch: true });
  const { lines, errors } = await open(
    context, `http://127.0.0.1:${srv.wsPort}/?search&autoplay&lives=1&exit-after-match&seed=6`);
  await waitLine(lines, /^match-result /, 180000);
  const r = resultOf(lines, 'page');
  assert.ok([1, 2].includes(r.winner), JSON.stringify(r));
  // The bot made the room: it is player 1, under a name of its own.
  assert.equal(r.me, 2, JSON.stringify(r));
  assert.ok(r.players.find((p) => p.player === 1)?.name, JSON.stringify(r));
  expectCrystals(r, 'page');
  assert.deepEqual(errors, []);
  await context.close();
  srv.kill('SIGTERM');
  await srv.done;
});

test('a page whose room service restarts connects again by itself', { timeout: 120000 }, async () => {
  const srv = await startServer();
  const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
  const { page } = await open(context, `http://127.0.0.1:${srv.wsPort}/`);
  await waitLine(srv.err, /connected from .* \(WebSocket\)/, 60000);
  // The service goes away (the page is told why) and comes back on the same ports.
  srv.kill('SIGTERM');
  await srv.done;
  const again = run(serverBin, ['--port', String(srv.enetPort), '--ws-port', String(srv.wsPort), '--web', buildDir,
    '--log-level', 'debug']);
  await waitLine(again.err, /WebSocket players on/, 10000);
  await waitLine(again.err, /connected from .* \(WebSocket\)/, 40000);
  await page.close();
  await context.close();
  again.kill('SIGTERM');
  await again.done;
});
