// Frame rates of the page in Debian's headless Chromium (SwiftShader's WebGL 2): the starting scene
// at the display's rate (VSync=1) and uncapped (VSync=0, Chromium's frame limit off), then 1,000 and
// 5,000 cubes spawned through the console, one a line in square stacks, and left to settle (the rate
// while they land is printed too); also the time from opening the page to
// its first frame and the download size. Measures and prints; it checks nothing.
// Usage: node tools/web/bench.mjs [build/web] [seconds per measurement]
// (KORVEL_BENCH_SHOTS=<folder> keeps a screenshot of each settled field)
// (playwright-core from tests/web/node_modules: run tests/web/run.sh or npm ci there first)
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { serve } from './serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const { chromium } = await import(path.join(here, '../../tests/web/node_modules/playwright-core/index.mjs'));
const folder = path.resolve(process.argv[2] ?? 'build/web');
const seconds = Number(process.argv[3] ?? 5);
const root = process.getuid && process.getuid() === 0;
const executablePath = fs.existsSync('/usr/lib/chromium/chromium') ? '/usr/lib/chromium/chromium' : '/usr/bin/chromium';
const baseArgs = ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', ...(root ? ['--no-sandbox'] : [])];

function config(vsync, debug) {
  return `[display]\nWindowWidth=1280\nWindowHeight=720\nResolutionX=1280\nResolutionY=720\nVSync=${vsync}\n` +
         `[game]\nDebug=${debug}\n`;
}

const server = await serve(folder);
const url = `http://127.0.0.1:${server.address().port}/korvel.html`;

async function open(browser, configText) {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await page.addInitScript(text => {
    window.korvelBeforeStart = Module => Module.FS.writeFile('/config.ini', text);
  }, configText);
  const opened = Date.now();
  await page.goto(url);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'Click to start', null,
                             { timeout: 120000 });
  const ready = await page.evaluate(() => performance.now());
  await page.click('#start');
  await page.waitForFunction(() => korvel.frames > 0, null, { timeout: 120000 });
  const first = await page.evaluate(() => korvel.firstFrame);
  return { page, ready, first, opened };
}

const frameCount = page => page.evaluate(() => [korvel.frames, performance.now()]);

async function framesPerSecond(page, span = seconds) {
  const a = await page.evaluate(() => [korvel.frames, performance.now()]);
  await page.waitForTimeout(span * 1000);
  const b = await page.evaluate(() => [korvel.frames, performance.now()]);
  return (b[0] - a[0]) / ((b[1] - a[1]) / 1000);
}

async function press(page, key) {
  const frames = async () => page.evaluate(() => korvel.frames);
  const start = await frames();
  await page.keyboard.down(key);
  while ((await frames()) < start + 2) await page.waitForTimeout(5);
  await page.keyboard.up(key);
  while ((await frames()) < start + 3) await page.waitForTimeout(5);
}

// Console lines typed by events dispatched in the page, many a frame: a spawn line for each cube
// would take minutes through the driver's keystrokes, one round trip each.
async function typeLines(page, lines) {
  for (let at = 0; at < lines.length; at += 50) {
    const start = await page.evaluate(batch => {
      const send = (type, init) => window.dispatchEvent(new KeyboardEvent(type, { bubbles: true, ...init }));
      for (const line of batch) {
        for (const c of line) {
          const code = c === ' ' ? 'Space' : c === '-' ? 'Minus' : c === '.' ? 'Period'
                     : c >= '0' && c <= '9' ? `Digit${c}` : `Key${c.toUpperCase()}`;
          const keyCode = c === '-' ? 189 : c === '.' ? 190 : c.toUpperCase().charCodeAt(0);
          send('keydown', { key: c, code, keyCode, which: keyCode });
          send('keypress', { key: c, code, keyCode: c.charCodeAt(0), charCode: c.charCodeAt(0), which: c.charCodeAt(0) });
          send('keyup', { key: c, code, keyCode, which: keyCode });
        }
        send('keydown', { key: 'Enter', code: 'Enter', keyCode: 13, which: 13 });
        send('keyup', { key: 'Enter', code: 'Enter', keyCode: 13, which: 13 });
      }
      return korvel.frames;
    }, lines.slice(at, at + 50));
    while ((await page.evaluate(() => korvel.frames)) < start + 2) await page.waitForTimeout(5);
  }
}

// One cube a line: layers of 40 x 25 in front of the player (past the wall's end), in stacks that land
// square and go to sleep.
function cubeLines(from, to) {
  const lines = [];
  for (let n = from; n < to; ++n) {
    const layer = Math.floor(n / 1000), i = n % 40, j = Math.floor((n % 1000) / 40);
    lines.push(`spawn cube 1 ${(-14 + 0.75 * i).toFixed(2)} ${(0.32 + 0.62 * layer).toFixed(2)} ${(5 + 0.75 * j).toFixed(2)}`);
  }
  return lines;
}

function report(name, fps) {
  console.log(`${name.padEnd(34)} ${fps.toFixed(1).padStart(7)} fps  ${(1000 / fps).toFixed(2).padStart(7)} ms a frame`);
}

// The starting scene at the display's rate.
{
  const browser = await chromium.launch({ executablePath, args: baseArgs });
  const game = await open(browser, config(1, 0));
  console.log(`page ready (click to start) ${game.ready.toFixed(0)} ms after opening; first frame ${
    game.first.toFixed(0)} ms after opening (the click made at once)`);
  await game.page.waitForTimeout(2000);
  report('starting scene, VSync=1', await framesPerSecond(game.page));
  await browser.close();
}

// Uncapped: the starting scene, then cubes spawned in rows in front of the player and settled.
{
  const browser = await chromium.launch({ executablePath,
                                          args: [...baseArgs, '--disable-frame-rate-limit', '--disable-gpu-vsync'] });
  const game = await open(browser, config(0, 1));
  await game.page.waitForTimeout(2000);
  report('starting scene, uncapped', await framesPerSecond(game.page));
  let spawned = 0;
  for (const total of [1000, 5000]) {
    // Typed while the game is paused: the world does not step, so typing is quick.
    await press(game.page, 'p');
    await press(game.page, 'Backquote');
    await typeLines(game.page, cubeLines(spawned, total));
    spawned = total;
    await press(game.page, 'Backquote');
    await press(game.page, 'p');
    // Settled: ten seconds of world time after the spawn (the cubes land within one; Bullet puts a
    // body to sleep after 2 s at rest). A frame advances the world by its length, but by 10/240 s at
    // most: a slow frame advances it less than the wall clock.
    let worldTime = 0;
    while (worldTime < 10) {
      const a = await frameCount(game.page);
      await game.page.waitForTimeout(1000);
      const b = await frameCount(game.page);
      const wall = (b[1] - a[1]) / 1000, frames = b[0] - a[0];
      worldTime += Math.min(wall, frames * 10 / 240);
      console.log(`  settling: ${(frames / wall).toFixed(1)} fps, world time ${worldTime.toFixed(1)} s`);
    }
    report(`${total} cubes settled, uncapped`, await framesPerSecond(game.page));
    if (process.env.KORVEL_BENCH_SHOTS)
      await game.page.screenshot({ path: path.join(process.env.KORVEL_BENCH_SHOTS, `cubes-${total}.png`) });
  }
  await browser.close();
}
server.close();

// What a browser downloads: the page, its script, the wasm and the packed files, gzip'd.
let raw = 0, gzipped = 0;
for (const name of ['korvel.html', 'korvel.js', 'korvel.wasm', 'korvel.data']) {
  const bytes = fs.readFileSync(path.join(folder, name));
  raw += bytes.length;
  const packed = zlib.gzipSync(bytes, { level: 9 }).length;
  gzipped += packed;
  console.log(`${name.padEnd(12)} ${(bytes.length / 1e6).toFixed(2).padStart(6)} MB, gzip -9 ${(packed / 1e6).toFixed(2).padStart(6)} MB`);
}
console.log(`${'download'.padEnd(12)} ${(raw / 1e6).toFixed(2).padStart(6)} MB, gzip -9 ${(gzipped / 1e6).toFixed(2).padStart(6)} MB`);
