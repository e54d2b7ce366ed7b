// The browser intro in the system's Chromium, for the web stage: the test hook's frame and
// song hashes against the native tools', the page as a person meets it (the start overlay
// over the running picture, the music after a click, a hidden page, Escape), its scaling,
// and the figures: load to first frame, frame cost against the native twin.
//
// node web_stage.mjs --http URL --file URL --expected FILE --out DIR [--native-check PROGRAM]
// FILE holds "hash  name" lines from expected_hashes.py: frame-SEED-NNNNN.png and ten.wav.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

const options = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const name of ['http', 'file', 'expected', 'out']) {
  if (!options[name]) {
    console.error(`web_stage: --${name} is missing`);
    process.exit(2);
  }
}
const expected = new Map();
for (const line of readFileSync(options.expected, 'utf8').trim().split('\n')) {
  const [hash, name] = line.trim().split(/\s+/);
  expected.set(name.replace(/^.*\//, ''), hash);
}

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures += 1;
}

const profile = mkdtempSync(join(tmpdir(), 'quorrel-web-profile-'));
const browser = await chromium.launchPersistentContext(profile, {
  executablePath: '/usr/bin/chromium',
  headless: true,
  viewport: { width: 1280, height: 720 },
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--autoplay-policy=user-gesture-required'],
});

async function openPage(url) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => check(false, `no script error on ${url}: ${error.message}`));
  await page.goto(url);
  return page;
}

// Loads a test hook URL and waits for its answer in #result.
async function testHook(base, query, timeout = 180000) {
  const page = await openPage(`${base}?${query}`);
  await page.waitForSelector('html[data-intro="tested"]', { timeout });
  const text = (await page.textContent('#result')).trim();
  await page.close();
  return text;
}

// A digest of what the canvas shows now, read back from the page.
function canvasDigest(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let sum = 0;
    let lit = 0;
    for (let i = 0; i < pixels.length; i += 4) {
      sum = (sum * 31 + pixels[i] + pixels[i + 1] * 7 + pixels[i + 2] * 13) >>> 0;
      if (pixels[i] + pixels[i + 1] + pixels[i + 2] > 48) lit += 1;
    }
    return { sum, lit };
  });
}

const attribute = (page, name) => page.evaluate((n) => document.documentElement.getAttribute(n), name);

try {
  // ---- hashes ----
  for (const seed of [0, 123]) {
    for (const frame of [0, 419, 1201, 2000]) {
      const name = `frame-${seed}-${String(frame).padStart(5, '0')}.png`;
      const got = await testHook(options.http, `test=frame&n=${frame}&seed=${seed}`);
      check(got === expected.get(name), `frame ${frame} at seed ${seed}: ${got} (native ${expected.get(name)})`);
    }
  }
  const song = await testHook(options.http, 'test=audio&seconds=10');
  check(song === expected.get('ten.wav'), `10 s of the song: ${song} (native ${expected.get('ten.wav')})`);
  const fromDisk = await testHook(options.file, 'test=frame&n=419&seed=0');
  check(fromDisk === expected.get('frame-0-00419.png'), `frame 419 from file:// as over HTTP: ${fromDisk}`);
  const badQuery = await testHook(options.http, 'test=frame&n=abc');
  check(badQuery.startsWith('error:'), `a bad test query is answered with an error: ${badQuery}`);

  // ---- the page as a person meets it ----
  const page = await openPage(options.http);
  await page.waitForSelector('html[data-intro="waiting"]', { timeout: 30000 });
  const firstFrame = await page.evaluate(() => {
    const marks = performance.getEntriesByName('quorrel-first-frame');
    return marks.length ? marks[0].startTime : -1;
  });
  check(firstFrame > 0, `first frame ${firstFrame.toFixed(1)} ms after the page began to load`);
  await page.waitForTimeout(3000);
  await page.screenshot({ path: join(options.out, 'web-1-overlay.png') });
  const overlay = await page.evaluate(() => {
    const message = document.getElementById('message');
    return message.hidden ? '' : message.textContent;
  });
  check(/click or press a key to start/i.test(overlay), `the start overlay says "${overlay}"`);
  const early = await canvasDigest(page);
  await page.waitForTimeout(300);
  const later = await canvasDigest(page);
  check(early.lit > 2000, `the picture runs under the overlay (${early.lit} lit pixels)`);
  check(early.sum !== later.sum, 'the picture moves before the click');
  check((await attribute(page, 'data-audio')) === null, 'no sound before a gesture');

  await page.mouse.click(640, 360);
  await page.waitForSelector('html[data-audio="running"]', { timeout: 10000 }).catch(() => {});
  check((await attribute(page, 'data-audio')) === 'running', `after a click the audio context is ${await attribute(page, 'data-audio')}`);
  await page.waitForTimeout(2500);
  const musicSeconds = Number(await attribute(page, 'data-music-seconds'));
  check(musicSeconds >= 1, `the sound output pulled ${musicSeconds} s of music in 2.5 s`);
  check(await page.evaluate(() => document.getElementById('message').hidden), 'the overlay is gone after the click');
  await page.screenshot({ path: join(options.out, 'web-2-playing.png') });

  // A hidden page: the picture and the music stop together and start again together.
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await page.waitForTimeout(500);
  const hiddenA = await canvasDigest(page);
  const hiddenSeconds = await attribute(page, 'data-music-seconds');
  await page.waitForTimeout(1500);
  const hiddenB = await canvasDigest(page);
  check(hiddenA.sum === hiddenB.sum, 'a hidden page holds the picture');
  check((await attribute(page, 'data-audio')) === 'suspended' && (await attribute(page, 'data-music-seconds')) === hiddenSeconds,
        `a hidden page holds the music (audio ${await attribute(page, 'data-audio')})`);
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => false });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'visible' });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await page.waitForSelector('html[data-audio="running"]', { timeout: 5000 }).catch(() => {});
  await page.waitForTimeout(300);
  const shownAgain = await canvasDigest(page);
  check(shownAgain.sum !== hiddenB.sum && (await attribute(page, 'data-audio')) === 'running',
        'a shown page runs the picture and the music again');

  await page.keyboard.press('Escape');
  await page.waitForTimeout(500);
  const stoppedA = await canvasDigest(page);
  await page.waitForTimeout(1000);
  const stoppedB = await canvasDigest(page);
  const stoppedText = await page.textContent('#message');
  check((await attribute(page, 'data-intro')) === 'stopped', 'Escape stops the intro');
  check(stoppedA.sum === stoppedB.sum && stoppedA.lit > 2000, 'Escape leaves a still frame of the picture');
  check(/start again/i.test(stoppedText), `Escape leaves a line saying "${stoppedText}"`);
  check((await attribute(page, 'data-audio')) !== 'running', 'Escape stops the music');
  await page.screenshot({ path: join(options.out, 'web-3-stopped.png') });

  await page.mouse.click(640, 360);
  await page.waitForSelector('html[data-audio="running"]', { timeout: 5000 }).catch(() => {});
  await page.waitForTimeout(500);
  const restarted = await canvasDigest(page);
  check((await attribute(page, 'data-intro')) === 'playing' && restarted.sum !== stoppedB.sum &&
        (await attribute(page, 'data-audio')) === 'running', 'a click after Escape starts picture and music again');
  await page.close();

  // ---- scaling: the whole factor where it fills most of the window, else the fit ----
  const layouts = [
    { width: 1280, height: 720, ratio: 1, css: [960, 720] },    // 1.5x fits; 1x would leave too much black
    { width: 1400, height: 1000, ratio: 1, css: [1280, 960] },  // 2x of a 2.08x fit
    { width: 800, height: 600, ratio: 2, css: [640, 480] },     // high DPI: 2 screen pixels per CSS pixel
    { width: 500, height: 500, ratio: 1, css: [500, 375] },     // smaller than the picture
  ];
  for (const layout of layouts) {
    const sized = await browser.newPage();
    const session = await browser.newCDPSession(sized);
    await session.send('Emulation.setDeviceMetricsOverride',
                       { width: layout.width, height: layout.height, deviceScaleFactor: layout.ratio, mobile: false });
    await sized.goto(`${options.http}?test=frame&n=0`);
    await sized.waitForSelector('html[data-intro="tested"]', { timeout: 30000 });
    const box = await sized.evaluate(() => {
      const rect = document.getElementById('screen').getBoundingClientRect();
      return [rect.width, rect.height, rect.left, rect.top, window.devicePixelRatio];
    });
    const centred = Math.abs(box[2] * 2 + box[0] - layout.width) <= 1 && Math.abs(box[3] * 2 + box[1] - layout.height) <= 1;
    const sizeOk = Math.abs(box[0] - layout.css[0]) < 0.5 && Math.abs(box[1] - layout.css[1]) < 0.5;
    check(sizeOk && centred && box[4] === layout.ratio,
          `a ${layout.width}x${layout.height} window at ${box[4]}x shows the picture ${box[0]}x${box[1]} at ${box[2]},${box[3]}`);
    await sized.close();
  }

  // ---- frame cost against the native twin: rounds taken in turn, the best of each side,
  // so a busy moment on a shared machine does not land on one side only ----
  // Both the whole frame the page makes to show (the picture, then its canvas pixels) and
  // the picture alone are held to the target: the canvas pixels are a plain pass over
  // memory, which can cost a native build as much as the browser's.
  const inPage = { whole: Infinity, picture: Infinity };
  const natively = { whole: Infinity, picture: Infinity };
  const takeBest = (into, text) => {
    into.whole = Math.min(into.whole, Number((text.match(/\bms_per_frame=([0-9.]+)/) || [])[1]));
    into.picture = Math.min(into.picture, Number((text.match(/picture_ms_per_frame=([0-9.]+)/) || [])[1]));
  };
  for (let round = 0; round < 3; ++round) {
    takeBest(inPage, await testHook(options.http, 'test=bench&frames=1200&repeats=5', 300000));
    if (options['native-check'])
      takeBest(natively, execFileSync(options['native-check'], ['--bench', '1200', '5'], { encoding: 'utf8' }));
  }
  console.log(`frame cost in the browser: ${inPage.whole.toFixed(4)} ms per frame with its canvas pixels, ` +
              `${inPage.picture.toFixed(4)} ms for the picture alone (best of 3 x 5 runs of 1200 frames)`);
  if (options['native-check']) {
    const ratio = inPage.whole / natively.whole;
    const pictureRatio = inPage.picture / natively.picture;
    console.log(`frame cost natively: ${natively.whole.toFixed(4)} ms per frame, ${natively.picture.toFixed(4)} ms ` +
                `for the picture; the browser takes ${ratio.toFixed(2)}x (target 2x or less), ` +
                `${pictureRatio.toFixed(2)}x for the picture alone`);
    if (process.env.QUORREL_BENCH_STRICT === '1') {
      check(ratio <= 2, 'the browser frame within 2x of the native frame');
      check(pictureRatio <= 2, 'the browser picture within 2x of the native picture');
    }
  }
} catch (error) {
  check(false, `the run went through: ${error.message}`);
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}

console.log(failures === 0 ? 'web stage: all checks passed' : `web stage: ${failures} check(s) failed`);
process.exit(failures === 0 ? 0 : 1);
