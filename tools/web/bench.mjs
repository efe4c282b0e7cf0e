// Frame rates of the page in Debian's headless Chromium (SwiftShader's WebGL 2): the starting scene
// at the display's rate (VSync=1) and uncapped (VSync=0, Chromium's frame limit off), then 1,000 and
// 5,000 cubes spawned through the console and left to settle; also the time from opening the page to
// its first frame and the download size. Measures and prints; it checks nothing.
// Usage: node tools/web/bench.mjs [build/web] [seconds per measurement]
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

async function typeLine(page, text) {
  for (const c of text) await press(page, c === ' ' ? 'Space' : c);
  await press(page, 'Enter');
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
    for (; spawned < total; spawned += 100) {
      const row = spawned / 100;
      await typeLine(game.page, `spawn cube 100 ${(row % 10) * 2.5 - 11} ${2 + Math.floor(row / 10) * 4} ${6 + (row % 3)}`);
    }
    await press(game.page, 'Backquote');
    await press(game.page, 'p');
    // Settled: the rate stops rising (sleeping cubes are cheaper), or two minutes pass.
    let previous = 0, fps = 0;
    const end = Date.now() + 120000;
    for (;;) {
      fps = await framesPerSecond(game.page, 3);
      if (fps < previous * 1.03 || Date.now() > end) break;
      previous = fps;
    }
    report(`${total} cubes settled, uncapped`, await framesPerSecond(game.page));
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
