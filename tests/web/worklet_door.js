// Holds a built page to what its AudioWorklet borrows from Emscripten's glue (see
// web/page/worklet.js), under Node.js with no browser: the page's own script runs with a few
// stand-ins for the browser's objects, a click starts the sound, and the processor the page
// hands to its worklet is run with the settings the page gave it. Its first second of music
// must be the page thread's own render of the song, sample for sample. A toolchain that
// no longer gives the door what it takes is named, with the piece that is missing.
// Usage: node tests/web/worklet_door.js PAGE.html
'use strict';
const fs = require('fs');
const vm = require('vm');

const RATE = 48000;
const QUANTUM = 128;          // frames per process() call, as browsers run worklets
const CALLS = RATE / QUANTUM; // one second of music
const NEEDED_EXPORTS = ['___wasm_call_ctors', '_quorrel_web_start_music', '_quorrel_web_stop_music',
                        '_quorrel_web_pull_audio', '_quorrel_web_use_pack', '_malloc', '_free'];
const NEEDED_IMPORTS = ['emscripten_resize_heap', 'emscripten_memcpy_big'];

const problems = [];
function fail(text) {
  console.log('FAIL ' + text);
  problems.push(text);
}
function finish() {
  if (problems.length > 0) {
    console.log(`worklet door: ${problems.length} problem(s) in ${process.argv[2]} (web/page/worklet.js ` +
                'is written against Emscripten 3.1.6\'s glue)');
    process.exit(1);
  }
  console.log('worklet door: every piece of the glue the worklet borrows is there, and it plays the song');
  process.exit(0);
}

if (process.argv.length !== 3) {
  console.error('usage: node tests/web/worklet_door.js PAGE.html');
  process.exit(2);
}
const html = fs.readFileSync(process.argv[2], 'utf8');
const scripts = [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((match) => match[1]);
if (scripts.length !== 1) {
  console.error(`worklet door: ${process.argv[2]}: want one inline script, found ${scripts.length}`);
  process.exit(1);
}

// ---- the page's side: a document with its elements, a window, an audio context ----

const attributes = {};
const listeners = {};
const element = (textContent = '') => ({ textContent, hidden: false, style: {} });
// The pack a page carries, as quorrel-make fills it in.
const pack = /<script type="application\/octet-stream" id="quorrel-pack">([^<]*)<\/script>/.exec(html);
const elements = {
  screen: { ...element(), getContext: () => ({ putImageData() {} }) },
  message: element(),
  result: element(),
  status: element(),
  'quorrel-pack': element(pack ? pack[1] : '')
};
const blobs = new Map();
const worklet = { source: null, node: null, scriptProcessor: false, fromProcessor: [] };

class StandInAudioContext {
  constructor() {
    this.sampleRate = RATE;
    this.state = 'suspended';
    this.currentTime = 0;
    this.destination = {};
    this.audioWorklet = {
      addModule: (url) => {
        worklet.source = blobs.get(url);
        return worklet.source ? Promise.resolve() : Promise.reject(new Error('not a blob URL'));
      }
    };
  }
  createGain() { return { gain: { value: 1 }, connect() {} }; }
  createBufferSource() { return { connect() {}, start() {} }; }
  createBuffer() { return {}; }
  createScriptProcessor() {
    worklet.scriptProcessor = true;
    return { connect() {} };
  }
  resume() {
    this.state = 'running';
    if (this.onstatechange) this.onstatechange();
    return Promise.resolve();
  }
  suspend() {
    this.state = 'suspended';
    return Promise.resolve();
  }
  close() {}
}

// The node's port and the processor's port, each delivering to the other later, as a
// MessagePort does.
class StandInAudioWorkletNode {
  constructor(context, name, options) {
    if (name !== 'quorrel-music') throw new Error(`unknown processor ${name}`);
    // The settings cross to the audio thread by structured cloning; only the compiled
    // module is left out here, which browsers post as it is.
    const { module, ...rest } = options.processorOptions;
    const cloned = { module, ...structuredClone(rest) };
    this.options = options;
    this.port = { onmessage: null, postMessage: (data) => setImmediate(() => worklet.processor.port.onmessage({ data })) };
    worklet.node = this;
    worklet.settings = cloned;
    startProcessor({ ...options, processorOptions: cloned });
  }
  connect() {}
}

const page = {
  console,
  WebAssembly,
  URLSearchParams,
  MessageChannel,
  TextDecoder,
  performance,
  setTimeout,
  clearTimeout,
  atob,
  btoa,
  ImageData: class { constructor(data) { this.data = data; } },
  Blob: class { constructor(parts) { this.text = parts.join(''); } },
  URL: {
    createObjectURL(blob) {
      const url = `blob:worklet-door/${blobs.size}`;
      blobs.set(url, blob.text);
      return url;
    },
    revokeObjectURL() {}
  },
  AudioContext: StandInAudioContext,
  AudioWorkletNode: StandInAudioWorkletNode,
  requestAnimationFrame: () => 1,
  cancelAnimationFrame() {},
  location: { search: '', href: 'file:///worklet-door.html' },
  innerWidth: 640,
  innerHeight: 480,
  devicePixelRatio: 1,
  addEventListener(type, listener) { (listeners[type] = listeners[type] || []).push(listener); },
  document: {
    hidden: false,
    getElementById: (id) => elements[id] || null,
    addEventListener() {},
    documentElement: { setAttribute: (name, value) => { attributes[name] = value; } }
  }
};
page.window = page;
vm.createContext(page);

// ---- the worklet's side: the processor's own scope ----

function startProcessor(options) {
  const scope = {
    console,
    WebAssembly,
    sampleRate: RATE,
    currentFrame: 0,
    AudioWorkletProcessor: class {
      constructor() {
        this.port = {
          onmessage: null,
          postMessage: (data) => {
            worklet.fromProcessor.push(data);
            setImmediate(() => worklet.node.port.onmessage && worklet.node.port.onmessage({ data }));
          }
        };
      }
    },
    registerProcessor: (name, processor) => { scope.registered = processor; }
  };
  vm.createContext(scope);
  vm.runInContext(worklet.source, scope);
  worklet.scope = scope;
  worklet.processor = new scope.registered(options);
}

const settle = () => new Promise((resolve) => setImmediate(resolve));
async function until(what, seconds) {
  const end = Date.now() + seconds * 1000;
  while (!what()) {
    if (Date.now() > end) return false;
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  return true;
}

// What the door takes from the glue, each named where it is missing.
function checkGlue() {
  const has = (name) => vm.runInContext(`typeof ${name}`, page);
  if (has('getBinary') !== 'function') fail('the glue has no function getBinary(file): the page reads the module\'s bytes through it');
  if (has('wasmBinaryFile') !== 'string') fail('the glue has no string wasmBinaryFile: the module getBinary is asked for');
  else if (!page.wasmBinaryFile.startsWith('data:')) fail('wasmBinaryFile is no data: URI, so the page is not one self-contained file');
  const Module = page.Module;
  if (!Module || typeof Module.asm !== 'object' || Module.asm === null) {
    fail('the glue keeps no Module["asm"]: the page finds the exports\' shortened names there');
    return;
  }
  for (const name of NEEDED_EXPORTS) {
    const wrapper = Module[name];
    if (typeof wrapper !== 'function') {
      fail(`the glue has no Module["${name}"]`);
      continue;
    }
    const direct = Object.keys(Module.asm).some((key) => Module.asm[key] === wrapper);
    const named = /\["asm"\]\["([^"]+)"\]/.exec(String(wrapper));
    if (!direct && !(named && named[1] in Module.asm)) {
      fail(`Module["${name}"] is neither an export nor a wrapper naming Module["asm"]["..."]: the worklet cannot find its export`);
    }
  }
}

async function main() {
  try {
    vm.runInContext(scripts[0], page, { filename: 'page' });
  } catch (e) {
    fail(`the page's script failed as it loaded: ${e && e.stack || e}`);
    return finish();
  }
  if (!await until(() => attributes['data-intro'] !== undefined, 30)) {
    checkGlue();
    fail('the intro never started (no data-intro): the glue did not take the page\'s Module["instantiateWasm"] or never called it back');
    return finish();
  }
  if (attributes['data-intro'] !== 'waiting') {
    fail(`the intro did not start: data-intro=${attributes['data-intro']}, "${elements.message.textContent}"`);
    return finish();
  }
  checkGlue();

  // A click starts the sound: the page makes its context and hands the worklet its settings.
  for (const listener of listeners.click || []) listener({});
  if (!await until(() => worklet.node || worklet.scriptProcessor, 10)) {
    fail('a click made neither the worklet nor the fallback');
    return finish();
  }
  if (worklet.settings) {
    const roles = Object.values(worklet.settings.roles).flatMap((names) => Object.values(names));
    for (const role of NEEDED_IMPORTS) {
      if (!roles.includes(role)) {
        fail(`no import of the module is the glue's function _${role}: the page reads the imports' roles from the functions' names`);
      }
    }
  }
  await settle();
  if (worklet.scriptProcessor) {
    const failed = worklet.fromProcessor.find((data) => data.failed !== undefined);
    fail('the page fell back to the ScriptProcessorNode: ' +
         (failed ? `the worklet's copy of the intro failed: ${failed.failed}` : 'it could not make the worklet\'s settings from the glue'));
    return finish();
  }
  if (!await until(() => attributes['data-audio-path'] !== undefined, 10)) {
    const failed = worklet.fromProcessor.find((data) => data.failed !== undefined);
    fail(`the worklet's copy of the intro did not start: ${failed ? failed.failed : 'no answer'}`);
    return finish();
  }
  if (attributes['data-audio-path'] !== 'worklet') {
    const failed = worklet.fromProcessor.find((data) => data.failed !== undefined);
    fail(`the music plays through ${attributes['data-audio-path']}, not the worklet` + (failed ? `: ${failed.failed}` : ''));
    return finish();
  }
  await settle();
  await settle();

  // One second through the processor, beside the page thread's own render of the song.
  const left = new Float32Array(QUANTUM);
  const right = new Float32Array(QUANTUM);
  const Module = page.Module;
  if (Module._quorrel_web_start_music(RATE) !== 1) {
    fail('the page thread could not start the song');
    return finish();
  }
  let differ = -1;
  let loud = 0;
  for (let call = 0; call < CALLS && differ < 0; ++call) {
    worklet.scope.currentFrame = call * QUANTUM;
    worklet.processor.process([], [[left, right]]);
    const first = Module._quorrel_web_pull_audio(QUANTUM) >> 2;
    const samples = vm.runInContext('HEAPF32', page);
    for (let i = 0; i < QUANTUM; ++i) {
      if (left[i] !== samples[first + i] || right[i] !== samples[first + QUANTUM + i]) {
        differ = call * QUANTUM + i;
        break;
      }
      if (left[i] !== 0 || right[i] !== 0) ++loud;
    }
  }
  await settle();
  const failed = worklet.fromProcessor.find((data) => data.failed !== undefined);
  if (failed) fail(`the worklet's music stopped: ${failed.failed}`);
  if (!worklet.fromProcessor.some((data) => data.started === true)) fail('the worklet never answered the start');
  if (differ >= 0) fail(`the worklet's music differs from the page thread's render at frame ${differ}`);
  else if (loud === 0) fail('the worklet played a silent second');
  finish();
}

main().catch((e) => {
  fail(String(e && e.stack || e));
  finish();
});
