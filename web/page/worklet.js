// The music's AudioWorklet: the processor (as text, for the page is one file) and the door
// through which the page hands it the compiled intro.
//
// The door leans on Debian's Emscripten 3.1.6 glue, and on nothing else of it: the
// instantiateWasm hook (the page keeps the compiled module), getBinary(wasmBinaryFile) (the
// bytes the glue would have instantiated itself), the import functions' own names (the imports'
// names are shortened), Module['asm'] and the export wrappers naming Module["asm"]["x"] (the
// exports' names are shortened too), and the imports the music calls while it plays
// (emscripten_resize_heap, emscripten_memcpy_big). tests/web/worklet_door.js holds a built
// page to all of it and names what another Emscripten no longer gives.

const compiled = { module: null, roles: {}, exportNames: {} };
let packBytes = null;  // the pack this page carries, once taken, for the worklet's copy of the intro

// The processor: it instantiates the module posted to it with the few imports the music's
// code calls, plays the song at the context's rate, and counts what it rendered and every
// output frame it left silent. Its source runs in the worklet's scope, never the page's.
function musicProcessorSource() {
  /* global sampleRate, currentFrame, registerProcessor, AudioWorkletProcessor */
  class QuorrelMusicProcessor extends AudioWorkletProcessor {
    constructor(options) {
      super();
      const settings = options.processorOptions;
      this.rendered = 0;       // frames of music handed to the output
      this.silent = 0;         // frames the output played while the music was not there
      this.nextFrame = -1;     // the context frame the next call should start at
      this.playing = false;
      this.cued = false;            // the song waits at its start, ring filled
      this.startAnswered = true;
      this.view = null;
      this.secondsShown = -1;
      this.port.onmessage = (event) => this.onMessage(event.data);
      try {
        this.instantiate(settings);
        this.port.postMessage({ ready: true });
      } catch (e) {
        this.exports = null;
        this.port.postMessage({ failed: String(e && e.message || e) });
      }
    }

    instantiate(settings) {
      const module = settings.module instanceof WebAssembly.Module ? settings.module
                                                                   : new WebAssembly.Module(settings.bytes);
      const imports = {};
      // Only growing memory and large copies are reached while the music plays; anything
      // else the module would call ends the music with the call's name.
      WebAssembly.Module.imports(module).forEach((entry) => {
        const role = (settings.roles[entry.module] || {})[entry.name];
        let call = () => { throw new Error('the music called ' + (role || entry.name)); };
        if (role === 'emscripten_resize_heap') {
          call = (size) => {
            const memory = this.memory;
            const pages = Math.ceil(((size >>> 0) - memory.buffer.byteLength) / 65536);
            try {
              if (pages > 0) memory.grow(pages);
              return 1;
            } catch (e) {
              return 0;
            }
          };
        } else if (role === 'emscripten_memcpy_big') {
          call = (destination, source, count) => {
            new Uint8Array(this.memory.buffer).copyWithin(destination, source, source + count);
          };
        }
        (imports[entry.module] = imports[entry.module] || {})[entry.name] = call;
      });
      const instance = new WebAssembly.Instance(module, imports);
      const names = settings.exportNames;
      WebAssembly.Module.exports(module).forEach((entry) => {
        if (entry.kind === 'memory') this.memory = instance.exports[entry.name];
      });
      const call = (name) => instance.exports[names[name]];
      call('___wasm_call_ctors')();
      this.startMusic = call('_quorrel_web_start_music');
      this.stopMusic = call('_quorrel_web_stop_music');
      this.pull = call('_quorrel_web_pull_audio');
      if (settings.pack) {
        const address = call('_malloc')(settings.pack.length);
        if (!address) throw new Error('no memory for the pack');
        new Uint8Array(this.memory.buffer).set(settings.pack, address);
        const used = call('_quorrel_web_use_pack')(address, settings.pack.length);
        call('_free')(address);
        if (!used) throw new Error('the pack was refused');
      }
      // A first run of the song, unheard, so the code it takes is compiled before the
      // output waits on it: the first pulls would otherwise miss their turn.
      if (this.startMusic(sampleRate) === 1) {
        for (let i = 0; i < 4; ++i) this.pull(16384);
      }
      this.exports = instance.exports;
      this.cueSong();
    }

    // The song from its start with its ring filled, held until a start message: that
    // work is done between plays, not in the output's turn when the music begins.
    cueSong() {
      this.cued = this.startMusic(sampleRate) === 1;
    }

    onMessage(message) {
      if (!this.exports) return;
      if (message.start) {
        if (!this.cued) this.cueSong();
        this.playing = this.cued;
        this.cued = false;
        this.rendered = 0;
        this.silent = 0;
        this.nextFrame = -1;
        this.secondsShown = -1;
        // Answered from the first frame the music fills, the frame its clock starts at.
        this.startAnswered = !this.playing;
        if (!this.playing) this.port.postMessage({ started: false });
      } else if (message.stop) {
        this.playing = false;
        this.stopMusic();
        this.cueSong();
      } else if (message.figures) {
        this.port.postMessage({ figures: true, rendered: this.rendered, silent: this.silent, frame: currentFrame });
      }
    }

    process(inputs, outputs) {
      const left = outputs[0][0];
      const right = outputs[0][1] || left;
      const count = left.length;
      // The context's clock jumping past frames this call never saw: the output played
      // them as silence.
      if (this.playing && this.nextFrame >= 0 && currentFrame > this.nextFrame) {
        this.silent += currentFrame - this.nextFrame;
      }
      this.nextFrame = currentFrame + count;
      if (!this.playing) return true;
      if (!this.startAnswered) {
        this.startAnswered = true;
        this.port.postMessage({ started: true, frame: currentFrame });
      }
      try {
        const first = this.pull(count) >> 2;
        // Growing memory replaces its buffer, and with it the view.
        if (this.view === null || this.view.buffer !== this.memory.buffer) {
          this.view = new Float32Array(this.memory.buffer);
        }
        const samples = this.view;
        for (let i = 0; i < count; ++i) {
          left[i] = samples[first + i];
          right[i] = samples[first + count + i];
        }
        this.rendered += count;
      } catch (e) {
        this.playing = false;
        this.port.postMessage({ failed: String(e && e.message || e) });
        return true;
      }
      const seconds = Math.floor(this.rendered / sampleRate);
      if (seconds !== this.secondsShown) {
        this.secondsShown = seconds;
        this.port.postMessage({ seconds: seconds });
      }
      return true;
    }
  }
  registerProcessor('quorrel-music', QuorrelMusicProcessor);
}

// The compiled module's bytes, as the glue holds them in the page (base64 inside it).
function compiledBytes() {
  return getBinary(wasmBinaryFile);
}

// The compiled module is kept when the page instantiates it, to be posted to the worklet;
// the imports' roles are read from the glue's functions, whose own names the shortened
// import names leave alone.
Module['instantiateWasm'] = (info, receiveInstance) => {
  Object.keys(info).forEach((moduleName) => {
    compiled.roles[moduleName] = {};
    Object.keys(info[moduleName]).forEach((name) => {
      const role = String(info[moduleName][name].name || '').replace(/^_/, '');
      compiled.roles[moduleName][name] = role;
    });
  });
  WebAssembly.compile(compiledBytes()).then((module) => {
    compiled.module = module;
    return WebAssembly.instantiate(module, info).then((instance) => {
      receiveInstance(instance, module);
    });
  }).catch((reason) => {
    abort(reason);
  });
  return {};
};

// The export's shortened name: the wrapper is the export itself once called, else its
// source names Module["asm"]["x"].
function exportName(name) {
  const wrapper = Module[name];
  const exports = Module['asm'];
  for (const key in exports) if (exports[key] === wrapper) return key;
  const found = /\["asm"\]\["([^"]+)"\]/.exec(String(wrapper));
  return found ? found[1] : null;
}

// What the worklet's copy of the intro needs, or null when an export cannot be found.
function workletSettings() {
  const names = {};
  const needed = ['___wasm_call_ctors', '_quorrel_web_start_music', '_quorrel_web_stop_music',
                  '_quorrel_web_pull_audio', '_quorrel_web_use_pack', '_malloc', '_free'];
  for (const name of needed) {
    names[name] = exportName(name);
    if (!names[name]) return null;
  }
  return { module: compiled.module, roles: compiled.roles, exportNames: names, pack: packBytes };
}
