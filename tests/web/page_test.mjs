// Drives Korvel's page (build/web/korvel.html) in Debian's headless Chromium on SwiftShader's WebGL 2
// with playwright-core: the starting scene, log.txt, the console, the overlays, pause and reset, the
// snapshot download (also past 2038), a missing shader's box, a page whose files did not all come,
// window sizes the device cannot take, a game pad, and a recorded run replayed to the same world.
// Every wait polls for what it checks (limits of 60 s and more), never a fixed time.
// Usage: node page_test.mjs <build/web> [test name...]
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { decodePng } from './png.mjs';
import { serve } from '../../tools/web/serve.mjs';

const folder = path.resolve(process.argv[2] ?? 'build/web');
const only = process.argv.slice(3);
const keep = process.env.KORVEL_WEB_KEEP;

// Chromium as DESIGN.md says: SwiftShader's WebGL 2 through ANGLE; no sandbox only for root.
export function chromiumArgs(extra = []) {
  const args = ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', ...extra];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}
export function chromiumPath() {
  return fs.existsSync('/usr/lib/chromium/chromium') ? '/usr/lib/chromium/chromium' : '/usr/bin/chromium';
}

const SKY = [0, 51, 102], GRID = [0, 0, 0], WHITE = [255, 255, 255], CUBE = [229, 255, 255];
const TEAL = [0, 186, 186];

// Pixels of about that colour (ImageMagick's -fuzz 3%) inside x, y, w, h.
function count(image, colour, x = 0, y = 0, w = image.width, h = image.height, fuzz = 0.03) {
  const limit = (fuzz * 255) ** 2 * 3;
  let n = 0;
  for (let j = y; j < y + h; ++j)
    for (let i = x; i < x + w; ++i) {
      const p = (j * image.width + i) * 4;
      const dr = image.data[p] - colour[0], dg = image.data[p + 1] - colour[1], db = image.data[p + 2] - colour[2];
      if (dr * dr + dg * dg + db * db <= limit) ++n;
    }
  return n;
}
// Pixels within `tolerance` of the colour on each channel.
function countNear(image, colour, tolerance, x = 0, y = 0, w = image.width, h = image.height) {
  let n = 0;
  for (let j = y; j < y + h; ++j)
    for (let i = x; i < x + w; ++i) {
      const p = (j * image.width + i) * 4;
      if (Math.abs(image.data[p] - colour[0]) <= tolerance && Math.abs(image.data[p + 1] - colour[1]) <= tolerance &&
          Math.abs(image.data[p + 2] - colour[2]) <= tolerance)
        ++n;
    }
  return n;
}
// Pixels that differ by more than 5 % between two images, rows from..to left out.
function differing(a, b, skipFrom = -1, skipTo = -1) {
  let n = 0;
  for (let j = 0; j < a.height; ++j) {
    if (j >= skipFrom && j < skipTo) continue;
    for (let i = 0; i < a.width; ++i) {
      const p = (j * a.width + i) * 4;
      if (Math.abs(a.data[p] - b.data[p]) + Math.abs(a.data[p + 1] - b.data[p + 1]) +
          Math.abs(a.data[p + 2] - b.data[p + 2]) > 38)
        ++n;
    }
  }
  return n;
}
// Green ink (the console's answer colour) inside a box.
function greenInk(image, x, y, w, h) {
  let n = 0;
  for (let j = y; j < y + h; ++j)
    for (let i = x; i < x + w; ++i) {
      const p = (j * image.width + i) * 4;
      if (image.data[p + 1] > 120 && image.data[p + 1] > image.data[p] + 60 && image.data[p + 1] > image.data[p + 2] + 60)
        ++n;
    }
  return n;
}

const stamp = /^\[[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\] /;
const CLOSING = ['Main loop terminated!', 'Cleaning D3D11... done!', 'Releasing files... done!',
                 '----> END OF DEBUG CONSOLE <----'];

class Failure extends Error {}
function check(condition, message) {
  if (!condition) throw new Failure(message);
}

// One game in one page.
class Game {
  constructor(browser, server, name) {
    this.browser = browser;
    this.base = `http://127.0.0.1:${server.address().port}/`;
    this.name = name;
    this.console = [];
    this.shots = 0;
  }

  // Opens the page with the query, lets `setup` change the page's files before the game starts
  // (config: the config.ini to use; remove: files to delete; before: called with the page first; init:
  // a function and its argument run in the page before its own scripts), and clicks to start.
  async open(query = '', { config = null, remove = [], env = {}, before = null, init = null } = {}) {
    this.context = await this.browser.newContext({ viewport: { width: 1400, height: 900 }, acceptDownloads: true });
    this.page = await this.context.newPage();
    if (before) before(this.page);
    if (init) await this.page.addInitScript(init.fn, init.arg);
    this.page.on('console', message => this.console.push(message.text()));
    this.page.on('pageerror', error => this.console.push(`pageerror: ${error.message}`));
    await this.page.addInitScript(({ config, remove, env }) => {
      window.korvelBeforeStart = Module => {
        if (config !== null) Module.FS.writeFile('/config.ini', config);
        for (const file of remove) Module.FS.unlink(file);
        Object.assign(Module.ENV, env);
      };
    }, { config, remove, env });
    await this.page.goto(this.base + 'korvel.html' + query);
    await this.page.waitForFunction(() => document.getElementById('status').textContent === 'Click to start',
                                    null, { timeout: 120000 });
    await this.page.click('#start');
    this.canvas = await this.page.$('#canvas');
  }

  async evaluate(fn, arg) {
    return this.page.evaluate(fn, arg);
  }
  async state() {
    return this.evaluate(() => ({ frames: korvel.frames, ended: korvel.ended, exitCode: korvel.exitCode,
                                  box: korvel.messageBox, downloads: korvel.downloads }));
  }
  async log() {
    return this.evaluate(() => {
      try { return Module.FS.readFile('/log.txt', { encoding: 'utf8' }); } catch (e) { return ''; }
    });
  }
  async logLines() {
    return (await this.log()).split('\n').filter(line => line.length).map(line => line.replace(stamp, ''));
  }

  // Polls `condition` (async, true when met) every 100 ms for up to `seconds`.
  async waitFor(seconds, condition, what) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
      if (await condition()) return;
      if (Date.now() > end) throw new Failure(`${this.name}: timed out waiting for ${what}`);
      await new Promise(resolve => setTimeout(resolve, 100));
    }
  }
  async waitLog(text, seconds = 120) {
    await this.waitFor(seconds, async () => (await this.log()).includes(text), `"${text}" in log.txt`);
  }
  // Waits until the game has presented `n` more frames.
  async frames(n = 2) {
    const start = (await this.state()).frames;
    await this.waitFor(60, async () => {
      const now = await this.state();
      return now.frames >= start + n || now.ended; // an ended game draws no more
    }, `${n} frames`);
  }
  async shot(label) {
    const png = await this.canvas.screenshot();
    if (keep) {
      fs.mkdirSync(keep, { recursive: true });
      fs.writeFileSync(path.join(keep, `${this.name}-${String(++this.shots).padStart(2, '0')}-${label}.png`), png);
    }
    return decodePng(png);
  }
  // Polls screenshots until `condition(image)` holds; returns that image.
  async waitScreen(seconds, label, condition) {
    let image = null;
    await this.waitFor(seconds, async () => condition(image = await this.shot(label)), label);
    return image;
  }
  // A key held for two frames or more (a press within one frame is not a press).
  async press(key) {
    await this.page.keyboard.down(key);
    await this.frames(2);
    await this.page.keyboard.up(key);
    await this.frames(1);
  }
  async typeLine(text) {
    for (const c of text) {
      await this.page.keyboard.down(c === ' ' ? 'Space' : c);
      await this.frames(1);
      await this.page.keyboard.up(c === ' ' ? 'Space' : c);
    }
  }
  async waitEnded(seconds = 120) {
    await this.waitFor(seconds, async () => (await this.state()).ended, 'the game to end');
    return (await this.state()).exitCode;
  }
  async close() {
    if (this.context) await this.context.close();
  }
}

// Standard-mapping pads through a faked Gamepad API, as a browser offers them: navigator.getGamepads
// hands out their state, whose timestamp changes with it, and plugging in and out is announced with
// 'gamepadconnected' and 'gamepaddisconnected' on window (plain events: GamepadEvent wants a real
// Gamepad). window.korvelPads steers them; `present` pads are plugged in before the page loads.
function fakeGamepads(present) {
  const pads = [null, null, null, null];
  let clock = 1;
  const make = index => ({ id: `Korvel page pad ${index} (STANDARD GAMEPAD)`, index, connected: true,
                           mapping: 'standard', timestamp: clock++, axes: [0, 0, 0, 0],
                           buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })) });
  const announce = (type, pad) => {
    const event = new Event(type);
    event.gamepad = pad;
    window.dispatchEvent(event);
  };
  navigator.getGamepads = () => pads.slice();
  window.korvelPads = {
    plug(index) {
      pads[index] = make(index);
      announce('gamepadconnected', pads[index]);
    },
    unplug(index) {
      const pad = pads[index];
      pads[index] = null;
      pad.connected = false;
      announce('gamepaddisconnected', pad);
    },
    button(index, button, value) {
      pads[index].buttons[button] = { pressed: value > 0, touched: value > 0, value };
      pads[index].timestamp = clock++;
    },
    axis(index, axis, value) {
      pads[index].axes[axis] = value;
      pads[index].timestamp = clock++;
    },
  };
  for (const index of present) pads[index] = make(index);
}

const SCENE_CONFIG = `[display]
WindowWidth=1280
WindowHeight=720
ResolutionX=1280
ResolutionY=720
[game]
Debug=0
CameraWobble=1
`;

const tests = {
  // The starting scene as the Linux tests see it; P pauses, R puts the cubes back up, P again lets them fall.
  async scene(game) {
    await game.open('', { config: SCENE_CONFIG });
    await game.waitLog("Loaded FBX scene from file 'chara.fbx'");
    const scene = await game.waitScreen(120, 'scene', image => count(image, CUBE) > 5000);
    check(count(scene, SKY) > 200000, `no clear colour (${count(scene, SKY)})`);
    check(count(scene, GRID) > 2000, `no grid lines (${count(scene, GRID)})`);
    check(count(scene, WHITE, 0, 150, 150, 300) > 20000, `no wall at the left (${count(scene, WHITE, 0, 150, 150, 300)})`);
    check(count(scene, WHITE) > 60000, `too little of wall and platforms (${count(scene, WHITE)})`);
    check(count(scene, WHITE, 440, 330, 400, 370) > 3000, `no character model (${count(scene, WHITE, 440, 330, 400, 370)})`);
    const first = await game.evaluate(() => korvel.firstFrame);
    console.log(`  first frame ${first.toFixed(0)} ms after the page was opened (the click included)`);

    // P: the scene stops (the pulsing text's rows, 160 to 240, left out).
    await game.press('p');
    let previous = await game.shot('paused');
    await game.waitFor(60, async () => {
      await game.frames(3);
      const now = await game.shot('paused');
      const moved = differing(previous, now, 160, 240);
      previous = now;
      return moved === 0;
    }, 'the scene to stand still while paused');
    await game.frames(10);
    check(differing(previous, await game.shot('paused'), 160, 240) === 0, 'the scene moved while paused');
    // R while paused: the cubes are put back above the view.
    await game.press('r');
    await game.waitScreen(60, 'reset', image => {
      const masked = { ...image, data: Buffer.from(image.data) };
      masked.data.fill(0, 160 * image.width * 4, 240 * image.width * 4);
      return count(masked, CUBE) < 2000;
    });
    // P again: they fall back into view.
    await game.press('p');
    await game.waitScreen(90, 'fallen', image => count(image, CUBE) > 5000);
    check(!(await game.state()).ended, 'the game ended');
  },

  // log.txt holds the Linux build's lines; the hardware and font lines name the browser's.
  async log(game) {
    await game.open();
    await game.waitLog('Entering main loop...');
    await game.waitLog("Loaded FBX scene from file 'chara.fbx'");
    const expected = ['---> START OF DEBUG CONSOLE <---', 'Loading config files... done!',
      'Creating main window handle... done!', 'Enumerating hardware...', /^> \S.*$/, /^> \d+MB \/ \d+Hz$/, 'done!',
      'Initializing D3D11... done!', 'Initializing RID objects... done!', 'Loading shaders... done!',
      'Loading fonts... done!', 'Font "Arial": Liberation Sans (/fonts/LiberationSans-Regular.ttf)',
      'Font "Consolas": DejaVu Sans Mono (/fonts/DejaVuSansMono.ttf)', 'Loading starting graphics... done!',
      'Initializing physics... done!', 'Entering main loop...', "Loaded FBX scene from file 'chara.fbx' (FBX v7.4.0)"];
    const lines = await game.logLines();
    check(lines.length === expected.length, `log.txt has ${lines.length} lines:\n${lines.join('\n')}`);
    expected.forEach((want, i) => check(typeof want === 'string' ? lines[i] === want : want.test(lines[i]),
                                        `log.txt line ${i + 1}: '${lines[i]}', not ${want}`));
    // Debug mode: the terminal's copy (from the debug console's creation on) is the page's console.
    for (const line of ['Loading shaders...', 'Entering main loop...'])
      check(game.console.some(text => text.replace(stamp, '').startsWith(line)), `'${line}' not in the console`);
  },

  // The console: `spawn cube 3` answered in green, `quit` ends the game with the four closing lines.
  async console(game) {
    await game.open();
    await game.waitLog("Loaded FBX scene from file 'chara.fbx'");
    await game.frames(5);
    await game.press('Backquote');
    await game.frames(5);
    await game.typeLine('spawn cube 3');
    await game.page.keyboard.down('Enter');
    await game.frames(2);
    await game.page.keyboard.up('Enter');
    await game.waitScreen(60, 'answered', image => greenInk(image, 20, 375, 600, 20) > 10);
    await game.typeLine('quit');
    await game.page.keyboard.down('Enter');
    const code = await game.waitEnded();
    check(code === 0, `exit code ${code}`);
    const lines = await game.logLines();
    check(JSON.stringify(lines.slice(-4)) === JSON.stringify(CLOSING), `closing lines: ${lines.slice(-4).join(' | ')}`);
    const shown = await game.evaluate(() => document.getElementById('closing').textContent);
    check(CLOSING.every(line => shown.includes(line)), `the page shows: ${shown}`);
    check(await game.evaluate(() => !document.getElementById('ending').hidden), 'no way to start again shown');
    check(game.console.some(line => line.endsWith('----> END OF DEBUG CONSOLE <----')), 'closing lines not in the console');
  },

  // Esc in debug mode ends the game. A browser may take the first Esc to free the locked mouse (headless
  // Chromium passes it to the page); then the second one reaches the game.
  async escape(game) {
    await game.open();
    await game.waitLog("Loaded FBX scene from file 'chara.fbx'");
    await game.page.waitForFunction(() => document.pointerLockElement === Module.canvas, null, { timeout: 60000 });
    await game.press('Escape');
    if (!(await game.state()).ended) {
      await game.frames(5);
      if (!(await game.state()).ended) {
        check(!(await game.evaluate(() => document.pointerLockElement)), 'Esc neither ended the game nor freed the mouse');
        await game.press('Escape');
      }
    }
    check(await game.waitEnded() === 0, 'Esc did not end the game cleanly');
    const lines = await game.logLines();
    check(JSON.stringify(lines.slice(-4)) === JSON.stringify(CLOSING), `closing lines: ${lines.slice(-4).join(' | ')}`);
    check(await game.evaluate(() => !document.getElementById('ending').hidden), 'no way to start again shown');
  },

  // F6 shows the statistics panel, F7 switches it to the input views, F8 draws the physics world.
  async overlays(game) {
    await game.open();
    await game.waitLog("Loaded FBX scene from file 'chara.fbx'");
    const before = await game.shot('before');
    check(count(before, TEAL, 1016, 530, 210, 110) === 0, 'teal frame before F6');
    await game.press('F6');
    const panel = await game.waitScreen(60, 'panel', image => count(image, TEAL, 1018, 570, 5, 30) >= 20);
    await game.press('F7');
    await game.waitScreen(60, 'inputs', image => differing(panel, image) > 3000 &&
                          differing({ ...panel, data: panel.data }, image) > 0 &&
                          countNear(image, [255, 255, 255], 8, 700, 400, 580, 320) !==
                              countNear(panel, [255, 255, 255], 8, 700, 400, 580, 320));
    await game.press('F7');
    await game.press('F6');
    const off = await game.shot('off');
    const red = image => countNear(image, [255, 0, 0], 8), green = image => countNear(image, [0, 255, 0], 8);
    await game.press('F8');
    await game.waitScreen(60, 'physics', image => red(image) >= red(off) + 300 && green(image) >= 1500);
  },

  // A pad through the Gamepad API, in the F7 views: one plugged in before the page opens is connected
  // (its A button white, not the grey of no pad), A held turns blue, the left stick moves its cap,
  // unplugging greys the pad again, and one announced later is connected as well.
  async gamepad(game) {
    await game.open('', { init: { fn: fakeGamepads, arg: [0] } });
    await game.waitLog("Loaded FBX scene from file 'chara.fbx'");
    await game.press('F6');
    await game.press('F7');
    const buttonA = (image, colour, tolerance = 20) => countNear(image, colour, tolerance, 1182, 162, 5, 5) >= 20;
    // The left stick's cap, white: the mean column of its white pixels, in the rows above the notch
    // between the sticks (the scene shows through it, and a white cube passing behind moved the mean).
    const capX = image => {
      let sum = 0, n = 0;
      for (let j = 164; j < 181; ++j)
        for (let i = 1114; i < 1150; ++i) {
          const p = (j * image.width + i) * 4;
          if (image.data[p] > 245 && image.data[p + 1] > 245 && image.data[p + 2] > 245) sum += i, ++n;
        }
      return n > 100 ? sum / n : NaN;
    };
    const up = await game.waitScreen(60, 'pad-present', image => buttonA(image, WHITE));
    const rest = capX(up);
    check(!Number.isNaN(rest), 'no white stick cap');
    await game.evaluate(() => korvelPads.button(0, 0, 1));
    await game.waitScreen(60, 'pad-a-held', image => buttonA(image, [0, 0, 255]));
    await game.evaluate(() => korvelPads.button(0, 0, 0));
    await game.waitScreen(60, 'pad-a-up', image => buttonA(image, WHITE));
    // SDL's backend reports no state when a pad is opened and takes an axis's first reading for its
    // rest: a small one first, inside the dead zone, as a real stick gives on its way out.
    await game.evaluate(() => korvelPads.axis(0, 0, 0.1));
    await game.frames(2);
    await game.evaluate(() => korvelPads.axis(0, 0, 1));
    await game.waitScreen(60, 'pad-stick-right', image => capX(image) > rest + 2);
    await game.evaluate(() => korvelPads.axis(0, 0, 0));
    await game.waitScreen(60, 'pad-stick-back', image => Math.abs(capX(image) - rest) < 0.5);
    await game.evaluate(() => korvelPads.unplug(0));
    await game.waitScreen(60, 'pad-unplugged', image => buttonA(image, [76, 76, 76]));
    await game.evaluate(() => korvelPads.plug(1));
    await game.waitScreen(60, 'pad-announced', image => buttonA(image, WHITE));
    await game.evaluate(() => korvelPads.button(1, 0, 1));
    await game.waitScreen(60, 'pad-announced-a', image => buttonA(image, [0, 0, 255]));
    check(!(await game.state()).ended, 'the game ended');
  },

  // F12: the frame is offered as a PNG download, and log.txt says where it was saved.
  async snapshot(game) {
    await game.open();
    await game.waitLog("Loaded FBX scene from file 'chara.fbx'");
    await game.frames(3);
    const download = game.page.waitForEvent('download', { timeout: 60000 });
    await game.press('F12');
    const file = await download;
    check(/^\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(-\d+)?\.png$/.test(file.suggestedFilename()), `download ${file.suggestedFilename()}`);
    const bytes = fs.readFileSync(await file.path());
    const image = decodePng(bytes);
    check(image.width === 1280 && image.height === 720, `snapshot ${image.width}x${image.height}`);
    check(count(image, SKY) > 100000, 'the snapshot shows no scene');
    await game.waitLog('Snapshot saved to Screenshots/' + file.suggestedFilename());
    // The page's Snapshot button (for browsers that keep F12): the mouse freed first, as Esc would.
    await game.evaluate(() => document.exitPointerLock());
    await game.page.waitForFunction(() => !document.pointerLockElement, null, { timeout: 60000 });
    const second = game.page.waitForEvent('download', { timeout: 60000 });
    await game.page.click('#snapshot');
    const other = await second;
    check(other.suggestedFilename() !== file.suggestedFilename() && other.suggestedFilename().endsWith('.png'),
          `second download ${other.suggestedFilename()}`);
    await game.waitLog('Snapshot saved to Screenshots/' + other.suggestedFilename());
  },

  // Past January 2038, where a 32-bit time_t ends: the page's clock set to June 2040, the snapshot is
  // named by that date and log.txt says so.
  async clock2040(game) {
    const later = () => {
      const start = Date.now(), now = Date.now;
      Date.now = () => Date.UTC(2040, 5, 1, 12) + (now() - start);
    };
    await game.open('', { init: { fn: later, arg: null } });
    await game.waitLog("Loaded FBX scene from file 'chara.fbx'");
    await game.frames(3);
    const download = game.page.waitForEvent('download', { timeout: 60000 });
    await game.press('F12');
    const name = (await download).suggestedFilename();
    check(/^2040-0[56]-\d\d_\d\d-\d\d-\d\d(-\d+)?\.png$/.test(name), `download ${name}`);
    await game.waitLog('Snapshot saved to Screenshots/' + name);
  },

  // A missing shader: the compiler's box and the stage's box in the page, then the game ends with status 1.
  async shader(game) {
    await game.open('', { remove: ['/Shaders/main.hlsl'] });
    const boxes = async () => game.evaluate(() => korvel.boxes);
    for (let shown = 1; shown <= 2; ++shown) {
      await game.waitFor(120, async () => (await boxes()).length >= shown && (await game.state()).box,
                         `message box ${shown}`);
      check(await game.evaluate(() => document.getElementById('messagebox').open), 'the box is not shown');
      await game.page.click('#boxok');
    }
    const code = await game.waitEnded();
    const shown = await boxes();
    check(shown.length === 2, `${shown.length} boxes: ${JSON.stringify(shown)}`);
    check(shown.every(box => box.title === 'Error'), `box titles ${shown.map(box => box.title)}`);
    check(/^Unable to compile shader from file\.\nError code: .* \(0x80070002\)$/.test(shown[0].text),
          `first box: ${shown[0].text}`);
    check(shown[1].text === 'Shaders initialization failed! Program will now terminate.', `second box: ${shown[1].text}`);
    check(code === 1, `exit code ${code}`);
    check((await game.logLines()).includes('Loading shaders...ERROR: 0x80070002') ||
          (await game.log()).includes('ERROR: 0x80070002'), 'no error code in log.txt');
  },

  // A page whose files did not all come (korvel.data missing, korvel.wasm cut short) says so, instead
  // of a page that stops at "Downloading".
  async load(game, browser) {
    for (const [name, spoil, says] of [
      ['korvel.data missing', dir => fs.rmSync(path.join(dir, 'korvel.data')), /korvel\.data/],
      ['korvel.wasm cut short', dir => fs.truncateSync(path.join(dir, 'korvel.wasm'), 100000), /CompileError/]]) {
      const dir = fs.mkdtempSync(path.join(folder, '..', 'web-load-'));
      try {
        for (const file of ['korvel.html', 'korvel.js', 'korvel.wasm', 'korvel.data'])
          fs.copyFileSync(path.join(folder, file), path.join(dir, file));
        spoil(dir);
        const spoiled = await serve(dir);
        const page = await browser.newPage();
        try {
          await page.goto(`http://127.0.0.1:${spoiled.address().port}/korvel.html`);
          await page.waitForFunction(() => korvel.failed !== null, null, { timeout: 120000 });
          const status = await page.evaluate(() => document.getElementById('status').textContent);
          check(status.startsWith('Korvel could not be loaded: ') && says.test(status), `${name}: the page says '${status}'`);
        } finally {
          await page.close();
          spoiled.close();
        }
      } finally {
        fs.rmSync(dir, { recursive: true, force: true });
      }
    }
  },

  // Window sizes the device cannot take, as on the desktop: the adapter is found (the renderer is asked
  // on a 1x1 canvas), the swap chain's box and the stage's box follow, and the game ends with status 1.
  // In a browser of its own: a canvas the GPU cannot back may cost the page its WebGL, and Chromium
  // then refuses WebGL to the whole origin.
  async window(game, browser, server) {
    const own = await chromium.launch({ executablePath: chromiumPath(), args: chromiumArgs() });
    try {
      for (const [name, size] of [['no window (WindowWidth=-5)', 'WindowWidth=-5\nWindowHeight=-5'],
                                  ['a canvas beyond the GPU (20000x20000)', 'WindowWidth=20000\nWindowHeight=20000']]) {
        const sized = new Game(own, server, `window-${name}`);
        try {
          await sized.open('', { config: `[display]\n${size}\n[game]\nDebug=1\n` });
          const boxes = async () => sized.evaluate(() => korvel.boxes);
          for (let shown = 1; shown <= 2; ++shown) {
            await sized.waitFor(120, async () => (await boxes()).length >= shown && (await sized.state()).box,
                                `${name}: message box ${shown}`);
            await sized.page.click('#boxok');
          }
          const code = await sized.waitEnded();
          const shown = await boxes();
          check(/^Unable to create swapchain\.\nError code: /.test(shown[0]?.text), `${name}: first box ${shown[0]?.text}`);
          check(shown[1]?.text === 'DirectX11 initialization failed! Program will now terminate.',
                `${name}: second box ${shown[1]?.text}`);
          check(code === 1, `${name}: exit code ${code}`);
          const log = await sized.log();
          check(log.includes('Enumerating hardware...') && !log.includes('Unable to enumerate graphic adapter'),
                `${name}: the adapter was not found`);
        } finally {
          await sized.close();
        }
      }
    } finally {
      await own.close();
    }
  },

  // ?record offers the journal at the end; ?replay=...&fast plays it back to the same journal line.
  async journal(game, browser, server) {
    await game.open('?record');
    await game.waitLog("Loaded FBX scene from file 'chara.fbx'");
    await game.page.keyboard.down('w');
    await game.frames(30);
    await game.page.keyboard.up('w');
    await game.press('Backquote');
    await game.typeLine('spawn cube 3');
    await game.press('Enter');
    await game.frames(20);
    await game.typeLine('quit');
    const download = game.page.waitForEvent('download', { timeout: 120000 });
    await game.page.keyboard.down('Enter');
    check(await game.waitEnded() === 0, 'the recording did not end cleanly');
    const file = await download;
    check(file.suggestedFilename() === 'korvel.journal', `download ${file.suggestedFilename()}`);
    const recorded = game.console.find(line => line.startsWith('journal: '));
    check(recorded, 'no journal: line after the recording');
    const name = `test-${process.pid}.journal`;
    fs.copyFileSync(await file.path(), path.join(folder, name));
    try {
      const replay = new Game(browser, server, 'journal-replay');
      try {
        await replay.open(`?replay=${name}&fast`);
        const code = await replay.waitEnded(300);
        const line = replay.console.find(text => text.startsWith('journal: '));
        check(code === 0, `replay exit code ${code}: ${replay.console.slice(-5).join(' | ')}`);
        check(line === recorded, `replay printed '${line}', the recording '${recorded}'`);
        console.log(`  ${recorded}`);
      } finally {
        await replay.close();
      }
    } finally {
      fs.rmSync(path.join(folder, name), { force: true });
    }
    // ?replay= names a journal beside the page, nothing else: no other folder, no other site, and no
    // file of the game's (the journal lands in a folder of its own in the page's files).
    for (const [replay, says] of [['../korvel.journal', 'give the file name of a journal beside the page'],
                                  ['https://example.invalid/x.journal', 'give the file name of a journal beside the page'],
                                  ['', 'give the file name of a journal beside the page'],
                                  ['missing.journal', 'journal missing.journal: 404']]) {
      const hostile = new Game(browser, server, `journal-${replay}`);
      try {
        const fetched = [];
        await hostile.open(`?replay=${encodeURIComponent(replay)}&fast`, {
          before: page => page.on('request', request => fetched.push(request.url())) });
        await hostile.waitFor(60, async () => hostile.console.some(line => line.includes(says)),
                              `?replay=${replay}: '${says}'`);
        check(!(await hostile.evaluate(() => korvel.started && korvel.frames > 0)), `?replay=${replay}: the game ran`);
        check(!fetched.some(url => !url.startsWith(hostile.base)), `?replay=${replay} fetched ${fetched.join(' ')}`);
      } finally {
        await hostile.close();
      }
    }
  },
};

const server = await serve(folder);
const browser = await chromium.launch({ executablePath: chromiumPath(), args: chromiumArgs() });
let failed = 0;
for (const [name, test] of Object.entries(tests)) {
  if (only.length && !only.includes(name)) continue;
  const game = new Game(browser, server, name);
  const started = Date.now();
  try {
    await test(game, browser, server);
    console.log(`web.${name}: ok (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  } catch (error) {
    ++failed;
    console.log(`web.${name}: FAILED: ${error.message}`);
    if (!(error instanceof Failure)) console.log(error.stack);
    console.log(`  console: ${game.console.slice(-12).join('\n           ')}`);
  } finally {
    await game.close();
  }
}
await browser.close();
server.close();
process.exit(failed ? 1 : 0);
