// The page around the compiled intro: the canvas and its scaling, the 60 Hz picture clock
// driven by the screen's refreshes, the music (in an AudioWorklet running its own instance
// of the compiled intro, or a ScriptProcessorNode where a page has no worklets), the start
// overlay, pausing with the tab, the mute, volume and pause keys, Escape, full screen, and
// the test hook (?test=frame&n=N&seed=S, ?test=audio&seconds=T&rate=R, ?test=bench,
// ?test=stall&seconds=T&block=MS). A page carrying a pack (base64 in the #quorrel-pack
// element) hands it to the intro before anything starts, and then shows and plays, the
// test hook included, the pack's intro. The intro itself is reached only through its
// quorrel_web_* functions. ?muted starts silent (for pages embedding this one);
// ?audio=script-processor plays through the fallback.
(function () {
  'use strict';

  var WIDTH = 640;
  var HEIGHT = 480;
  var SOUND_BUFFER_FRAMES = 4096;  // about 93 ms: room for a busy page between two pulls

  var canvas = document.getElementById('screen');
  var context = canvas.getContext('2d', { alpha: false });
  // The canvas pixels are read where the compiled intro keeps them, through an ImageData
  // made again only when they move or its memory grows (which replaces the buffer), so a
  // frame is not copied once more on its way to the canvas.
  var image = null;
  var message = document.getElementById('message');
  var result = document.getElementById('result');
  var status = document.getElementById('status');
  var root = document.documentElement;

  // ---- picture ----

  // The largest whole factor when it fills at least three quarters of the window's fit,
  // so every source pixel is the same size; else the fit, aspect kept. Sizes are worked
  // out in the screen's own pixels, so high-DPI screens get a sharp picture.
  function layout() {
    var ratio = window.devicePixelRatio || 1;
    var deviceWidth = Math.floor(window.innerWidth * ratio);
    var deviceHeight = Math.floor(window.innerHeight * ratio);
    var fit = Math.min(deviceWidth / WIDTH, deviceHeight / HEIGHT);
    var whole = Math.floor(fit);
    var scale = whole >= 1 && whole >= 0.75 * fit ? whole : fit;
    var width = Math.round(WIDTH * scale);
    var height = Math.round(HEIGHT * scale);
    canvas.style.width = width / ratio + 'px';
    canvas.style.height = height / ratio + 'px';
    canvas.style.left = Math.floor((deviceWidth - width) / 2) / ratio + 'px';
    canvas.style.top = Math.floor((deviceHeight - height) / 2) / ratio + 'px';
    canvas.style.imageRendering = scale >= 1 ? '' : 'auto';
  }

  function watchPixelRatio() {
    if (!window.matchMedia) return;
    var query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    var changed = function () {
      layout();
      watchPixelRatio();
    };
    if (query.addEventListener) query.addEventListener('change', changed, { once: true });
  }

  var firstFrameShown = false;

  function drawFrame() {
    var pixels = _quorrel_web_canvas_pixels();
    if (image === null || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== pixels) {
      image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, WIDTH * HEIGHT * 4), WIDTH, HEIGHT);
    }
    context.putImageData(image, 0, 0);
    if (!firstFrameShown) {
      firstFrameShown = true;
      if (performance.mark) performance.mark('quorrel-first-frame');
    }
  }

  // ---- the intro's run: waiting for a gesture, playing, stopped; paused while hidden ----

  var state = 'loading';
  var animationRequest = 0;

  function setState(next) {
    state = next;
    root.setAttribute('data-intro', next);
  }

  function showMessage(text) {
    message.textContent = text;
    message.hidden = !text;
  }

  function onAnimationFrame(time) {
    animationRequest = 0;
    if (state !== 'waiting' && state !== 'playing') return;
    if (_quorrel_web_advance(time) > 0) drawFrame();
    animationRequest = requestAnimationFrame(onAnimationFrame);
  }

  function runPicture() {
    if (animationRequest === 0 && !document.hidden && !listening.paused) {
      animationRequest = requestAnimationFrame(onAnimationFrame);
    }
  }

  function stopPicture() {
    if (animationRequest !== 0) cancelAnimationFrame(animationRequest);
    animationRequest = 0;
  }

  // The start-up tick count, as the desktop takes it from its clock: the random start differs from run to run.
  function startPicture() {
    if (!_quorrel_web_start_picture(Math.floor(performance.now()) >>> 0)) {
      showMessage('The picture could not be started (out of memory).');
      setState('failed');
      return false;
    }
    return true;
  }

  function listenForGestures(onKeyDown) {
    window.addEventListener('click', onGesture);
    window.addEventListener('touchend', onGesture, { passive: true });
    window.addEventListener('keydown', onKeyDown);
  }

  function startIntro() {
    layout();
    watchPixelRatio();
    window.addEventListener('resize', layout);
    document.addEventListener('fullscreenchange', layout);
    if (!startPicture()) return;
    setState('waiting');
    showMessage('Click or press a key to start');
    runPicture();
    listenForGestures(onKey);
    window.addEventListener('dblclick', toggleFullScreen);
    document.addEventListener('visibilitychange', onVisibility);
  }

  // Everything that starts sound runs inside the gesture's own handler: phone browsers
  // play only from an audio context made and resumed there.
  function onGesture() {
    if (state === 'waiting') {
      if (!startSound()) return;
      showMessage('');
      setState('playing');
    } else if (state === 'stopped') {
      // From the beginning: a fresh picture and the song from its start.
      if (!startPicture() || !startSound()) return;
      showMessage('');
      setState('playing');
      runPicture();
    } else if (state === 'playing') {
      resumeSound();
    } else if (state === 'stall') {
      startStallTest();
    }
  }

  function onKey(event) {
    if (event.key === 'Escape' || event.key === 'Esc') {
      stopIntro();
    } else if (event.key === 'F11') {
      event.preventDefault();
      toggleFullScreen();
    } else if (!event.repeat && !event.ctrlKey && !event.altKey && !event.metaKey) {
      if (state === 'playing' && listeningKey(event)) {
        event.preventDefault();
        resumeSound();  // a key is a gesture too: it wakes a context the browser stopped
      } else {
        onGesture();
      }
    }
  }

  // Escape: the music and the picture stop, the last frame stays.
  function stopIntro() {
    if (state !== 'waiting' && state !== 'playing') return;
    stopPicture();
    stopSound();
    listening.paused = false;
    showListening();
    setState('stopped');
    showMessage('Stopped. Click to start again from the beginning.');
  }

  // A hidden page stops both and a shown one starts both again, the picture's clock
  // from now, so they carry on together where they left off.
  var pausedByHiding = false;

  function onVisibility() {
    if (document.hidden) {
      if (state !== 'waiting' && state !== 'playing') return;
      pausedByHiding = true;
      stopPicture();
      if (state === 'playing') suspendSound();
    } else if (pausedByHiding) {
      pausedByHiding = false;
      if (listening.paused) return;
      _quorrel_web_restart_clock();
      if (state === 'playing') resumeSound();
      runPicture();
    }
  }

  function toggleFullScreen() {
    var element = document.fullscreenElement || document.webkitFullscreenElement;
    if (element) {
      (document.exitFullscreen || document.webkitExitFullscreen).call(document);
    } else {
      var request = root.requestFullscreen || root.webkitRequestFullscreen;
      if (!request) return;
      var promise = request.call(root);
      if (promise && promise.catch) promise.catch(function () {});
    }
  }

  // ---- listening: mute, volume, pause ----

  // M mutes, + and - step the volume (10 steps, from full), P or Space pause picture and
  // music together. The state shows in #status, beside the picture, never in it.
  var VOLUME_STEPS = 10;
  var listening = {
    muted: new URLSearchParams(window.location.search).get('muted') !== null,
    volume: VOLUME_STEPS,
    paused: false
  };

  function listeningKey(event) {
    var key = event.key;
    if (key === 'm' || key === 'M') {
      listening.muted = !listening.muted;
    } else if (key === '+' || key === '=' || key === 'Add') {
      listening.volume = Math.min(VOLUME_STEPS, listening.volume + 1);
    } else if (key === '-' || key === 'Subtract') {
      listening.volume = Math.max(0, listening.volume - 1);
    } else if (key === 'p' || key === 'P' || key === ' ' || key === 'Spacebar') {
      setPaused(!listening.paused);
    } else {
      return false;
    }
    showListening();
    return true;
  }

  // Both stop where they are; on resume the picture's clock starts from now, so the picture
  // neither catches up nor falls behind the music.
  function setPaused(paused) {
    listening.paused = paused;
    if (paused) {
      stopPicture();
      suspendSound();
    } else {
      _quorrel_web_restart_clock();
      runPicture();
      resumeSound();
    }
  }

  function listeningGain() {
    return listening.muted ? 0 : listening.volume / VOLUME_STEPS;
  }

  function showListening() {
    var words = [];
    if (listening.paused) words.push('Paused (P to go on)');
    if (listening.muted) words.push('Muted (M)');
    else if (listening.volume < VOLUME_STEPS) words.push('Volume ' + listening.volume + '/' + VOLUME_STEPS);
    status.textContent = words.join(' \u00b7 ');
    root.setAttribute('data-paused', String(listening.paused));
    if (volume) {
      volume.gain.value = listeningGain();
      root.setAttribute('data-gain', String(volume.gain.value));
    }
  }

  // ---- sound ----

  // The music plays in an AudioWorklet: the compiled intro, instantiated a second time in
  // the audio thread's own scope, renders there, so nothing the page's thread does (a
  // layout, a garbage collection, a busy tab) reaches the sound. Where a page has no
  // worklets (plain http from another machine is no secure context; old browsers) a
  // ScriptProcessorNode pulls the music on the page's thread instead.
  var audio = null;     // the AudioContext, made in the first gesture
  var volume = null;    // its GainNode: mute and volume, heard at once
  var output = null;    // the node making the music: an AudioWorkletNode or a ScriptProcessorNode
  var outputPath = '';  // 'worklet' or 'script-processor', once chosen
  var outputWaiters = [];
  var wantSound = false;
  var secondsShown = -1;
  var compiled = { module: null, roles: {}, exportNames: {} };
  var packBytes = null;  // the pack this page carries, for the worklet's copy of the intro

  // The processor, as text for the worklet (the page is one file): it instantiates the
  // module posted to it with the few imports the music's code calls, plays the song at the
  // context's rate, and counts what it rendered and every output frame it left silent.
  function musicProcessorSource() {
    /* global sampleRate, currentFrame, registerProcessor, AudioWorkletProcessor */
    class QuorrelMusicProcessor extends AudioWorkletProcessor {
      constructor(options) {
        super();
        var settings = options.processorOptions;
        var self = this;
        this.rendered = 0;       // frames of music handed to the output
        this.silent = 0;         // frames the output played while the music was not there
        this.nextFrame = -1;     // the context frame the next call should start at
        this.playing = false;
        this.cued = false;            // the song waits at its start, ring filled
        this.startAnswered = true;
        this.view = null;
        this.secondsShown = -1;
        this.port.onmessage = function (event) { self.onMessage(event.data); };
        try {
          this.instantiate(settings);
          this.port.postMessage({ ready: true });
        } catch (e) {
          this.exports = null;
          this.port.postMessage({ failed: String(e && e.message || e) });
        }
      }

      instantiate(settings) {
        var module = settings.module instanceof WebAssembly.Module ? settings.module
                                                                   : new WebAssembly.Module(settings.bytes);
        var self = this;
        var imports = {};
        // Only growing memory and large copies are reached while the music plays; anything
        // else the module would call ends the music with the call's name.
        WebAssembly.Module.imports(module).forEach(function (entry) {
          var role = (settings.roles[entry.module] || {})[entry.name];
          var call = function () { throw new Error('the music called ' + (role || entry.name)); };
          if (role === 'emscripten_resize_heap') {
            call = function (size) {
              var memory = self.memory;
              var pages = Math.ceil(((size >>> 0) - memory.buffer.byteLength) / 65536);
              try {
                if (pages > 0) memory.grow(pages);
                return 1;
              } catch (e) {
                return 0;
              }
            };
          } else if (role === 'emscripten_memcpy_big') {
            call = function (destination, source, count) {
              new Uint8Array(self.memory.buffer).copyWithin(destination, source, source + count);
            };
          }
          (imports[entry.module] = imports[entry.module] || {})[entry.name] = call;
        });
        var instance = new WebAssembly.Instance(module, imports);
        var names = settings.exportNames;
        WebAssembly.Module.exports(module).forEach(function (entry) {
          if (entry.kind === 'memory') self.memory = instance.exports[entry.name];
        });
        var call = function (name) { return instance.exports[names[name]]; };
        call('___wasm_call_ctors')();
        this.startMusic = call('_quorrel_web_start_music');
        this.stopMusic = call('_quorrel_web_stop_music');
        this.pull = call('_quorrel_web_pull_audio');
        if (settings.pack) {
          var address = call('_malloc')(settings.pack.length);
          if (!address) throw new Error('no memory for the pack');
          new Uint8Array(this.memory.buffer).set(settings.pack, address);
          var used = call('_quorrel_web_use_pack')(address, settings.pack.length);
          call('_free')(address);
          if (!used) throw new Error('the pack was refused');
        }
        // A first run of the song, unheard, so the code it takes is compiled before the
        // output waits on it: the first pulls would otherwise miss their turn.
        if (this.startMusic(sampleRate) === 1) {
          for (var i = 0; i < 4; ++i) this.pull(16384);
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
        var left = outputs[0][0];
        var right = outputs[0][1] || left;
        var count = left.length;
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
          var first = this.pull(count) >> 2;
          // Growing memory replaces its buffer, and with it the view.
          if (this.view === null || this.view.buffer !== this.memory.buffer) {
            this.view = new Float32Array(this.memory.buffer);
          }
          var samples = this.view;
          for (var i = 0; i < count; ++i) {
            left[i] = samples[first + i];
            right[i] = samples[first + count + i];
          }
          this.rendered += count;
        } catch (e) {
          this.playing = false;
          this.port.postMessage({ failed: String(e && e.message || e) });
          return true;
        }
        var seconds = Math.floor(this.rendered / sampleRate);
        if (seconds !== this.secondsShown) {
          this.secondsShown = seconds;
          this.port.postMessage({ seconds: seconds });
        }
        return true;
      }
    }
    registerProcessor('quorrel-music', QuorrelMusicProcessor);
  }

  // The compiled module is kept when the page instantiates it, to be posted to the worklet;
  // the imports' roles and the exports' names are read from the glue Emscripten made, which
  // shortens them. getBinary and wasmBinaryFile are that glue's own (Debian's Emscripten
  // 3.1.6): the bytes it would have instantiated itself.
  Module['instantiateWasm'] = function (info, receiveInstance) {
    Object.keys(info).forEach(function (moduleName) {
      compiled.roles[moduleName] = {};
      Object.keys(info[moduleName]).forEach(function (name) {
        var role = String(info[moduleName][name].name || '').replace(/^_/, '');
        compiled.roles[moduleName][name] = role;
      });
    });
    WebAssembly.compile(getBinary(wasmBinaryFile)).then(function (module) {
      compiled.module = module;
      return WebAssembly.instantiate(module, info).then(function (instance) {
        receiveInstance(instance, module);
      });
    }).catch(function (reason) {
      abort(reason);
    });
    return {};
  };

  function exportName(name) {
    var wrapper = Module[name];
    var exports = Module['asm'];
    for (var key in exports) if (exports[key] === wrapper) return key;
    var found = /\["asm"\]\["([^"]+)"\]/.exec(String(wrapper));
    return found ? found[1] : null;
  }

  function workletSettings() {
    var names = {};
    var needed = ['___wasm_call_ctors', '_quorrel_web_start_music', '_quorrel_web_stop_music',
                  '_quorrel_web_pull_audio', '_quorrel_web_use_pack', '_malloc', '_free'];
    for (var i = 0; i < needed.length; ++i) {
      names[needed[i]] = exportName(needed[i]);
      if (!names[needed[i]]) return null;
    }
    return { module: compiled.module, roles: compiled.roles, exportNames: names, pack: packBytes };
  }

  // The worklet where the page can have one, else the ScriptProcessorNode; calls back once
  // the node plays. ?audio=script-processor asks for the fallback (to compare them).
  function makeOutput(ready) {
    if (output) return ready();
    outputWaiters.push(ready);
    if (outputWaiters.length > 1) return;
    var done = function (node, path) {
      output = node;
      outputPath = path;
      root.setAttribute('data-audio-path', path);
      output.connect(volume);
      var waiters = outputWaiters;
      outputWaiters = [];
      waiters.forEach(function (waiter) { waiter(); });
    };
    var fallBack = function () { done(makeScriptProcessor(), 'script-processor'); };
    var settings = compiled.module ? workletSettings() : null;
    var forced = new URLSearchParams(window.location.search).get('audio') === 'script-processor';
    if (forced || !settings || !audio.audioWorklet || typeof AudioWorkletNode === 'undefined') return fallBack();
    var source = '(' + musicProcessorSource.toString() + ')();';
    var blobUrl = URL.createObjectURL(new Blob([source], { type: 'application/javascript' }));
    audio.audioWorklet.addModule(blobUrl).catch(function () {
      // Some browsers refuse Blob URLs to pages opened from disk; a data: URL then.
      return audio.audioWorklet.addModule('data:application/javascript;base64,' + btoa(source));
    }).then(function () {
      URL.revokeObjectURL(blobUrl);
      var node = makeWorkletNode(settings);
      node.port.onmessage = function (event) {
        var data = event.data;
        if (data.ready) {
          done(node, 'worklet');
        } else if (data.failed !== undefined && outputPath === '') {
          node.port.onmessage = null;
          fallBack();
        } else if (data.failed !== undefined) {
          showMessage('The music stopped: ' + data.failed);
        } else if (data.seconds !== undefined) {
          showMusicSeconds(data.seconds);
        } else {
          var reply = workletReplies.shift();
          if (reply) reply(data);
        }
      };
    }).catch(fallBack);
  }

  function makeWorkletNode(settings) {
    var options = { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2], processorOptions: settings };
    try {
      return new AudioWorkletNode(audio, 'quorrel-music', options);
    } catch (e) {
      // A browser that cannot post a compiled module gets the bytes to compile there.
      settings.module = null;
      settings.bytes = getBinary(wasmBinaryFile);
      return new AudioWorkletNode(audio, 'quorrel-music', options);
    }
  }

  // The worklet answers every start and figures message, in order; reply (optional) takes the answer.
  var workletReplies = [];

  function askWorklet(message, reply) {
    if (message.start || message.figures) workletReplies.push(reply || null);
    output.port.postMessage(message);
  }

  function showMusicSeconds(seconds) {
    if (seconds !== secondsShown) {
      secondsShown = seconds;
      root.setAttribute('data-music-seconds', String(seconds));
    }
  }

  // Made inside a gesture (phones play only from a context made and resumed there), at the
  // output's own rate: the intro renders the song at whatever rate it gets, so nothing
  // between it and the speakers resamples. Beyond what the intro renders (a studio
  // interface at 384,000 Hz) the browser is asked for 48,000 and converts.
  function makeContext() {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return false;
    try {
      audio = new Context({ latencyHint: 'playback' });
      if (audio.sampleRate < 8000 || audio.sampleRate > 192000) {
        audio.close();
        audio = new Context({ sampleRate: 48000, latencyHint: 'playback' });
      }
    } catch (e) {
      audio = new Context();
    }
    audio.onstatechange = onSoundState;
    volume = audio.createGain();
    volume.connect(audio.destination);
    showListening();
    return true;
  }

  // A moment of silence played in the gesture: iOS keeps the output closed until a sound
  // starts there.
  function wakeOutput() {
    try {
      var source = audio.createBufferSource();
      source.buffer = audio.createBuffer(1, 1, audio.sampleRate);
      source.connect(audio.destination);
      source.start(0);
    } catch (e) {
      // Nothing to wake on browsers without the quirk.
    }
  }

  function startSound() {
    if (!audio && !makeContext()) {
      showMessage('This browser has no Web Audio.');
      return false;
    }
    wantSound = true;
    resumeSound();
    wakeOutput();
    secondsShown = -1;
    makeOutput(function () {
      if (!wantSound) return;
      if (outputPath === 'worklet') {
        askWorklet({ start: true });
      } else if (!_quorrel_web_start_music(audio.sampleRate)) {
        showMessage('The music could not be started at ' + audio.sampleRate + ' Hz.');
      }
    });
    onSoundState();
    return true;
  }

  function stopSound() {
    wantSound = false;
    if (outputPath === 'worklet') askWorklet({ stop: true });
    else _quorrel_web_stop_music();
    if (audio) audio.suspend();
  }

  function suspendSound() {
    if (audio) audio.suspend();
  }

  // Also wakes a context a phone call 'interrupted' or the browser suspended, on the next gesture.
  function resumeSound() {
    if (audio && wantSound && audio.state !== 'running' && !document.hidden && !listening.paused) {
      var promise = audio.resume();
      if (promise && promise.catch) promise.catch(function () {});
    }
  }

  // The browser may suspend the sound on its own (another tab took the device, a phone
  // call): the picture goes on and the next gesture brings the music back.
  function onSoundState() {
    if (!audio) return;
    root.setAttribute('data-audio', audio.state);
    if (audio.state === 'running') showLatency();
    if (state === 'playing' && wantSound && !document.hidden && !listening.paused &&
        audio.state !== 'running' && audio.state !== 'closed') {
      showMessage('Click or press a key to start');
    } else if (state === 'playing' && audio.state === 'running') {
      showMessage('');
    }
  }

  // From the music leaving the page to the speakers, in seconds, as far as the browser tells.
  function showLatency() {
    root.setAttribute('data-latency', String((audio.outputLatency || 0) + (audio.baseLatency || 0)));
  }

  // The fallback, on the page's thread: a stall there longer than its buffer is a gap.
  var SOUND_BUFFER_FRAMES = 4096;  // about 93 ms: room for a busy page between two pulls
  var fallbackFigures = { rendered: 0, silent: 0, nextTime: -1 };

  function makeScriptProcessor() {
    var node = audio.createScriptProcessor(SOUND_BUFFER_FRAMES, 0, 2);
    node.onaudioprocess = onAudioProcess;
    return node;
  }

  // Copies the pulled frames straight out of the intro's memory: the audio callback makes
  // no arrays or views, so it leaves the garbage collector nothing to do while it plays.
  // HEAPF32 is read afresh on every pull, as growing memory replaces it.
  function onAudioProcess(event) {
    var left = event.outputBuffer.getChannelData(0);
    var right = event.outputBuffer.getChannelData(1);
    var limit = _quorrel_web_pull_limit();
    for (var done = 0; done < left.length; ) {
      var count = Math.min(left.length - done, limit);
      var first = _quorrel_web_pull_audio(count) >> 2;
      var samples = HEAPF32;
      for (var i = 0; i < count; ++i) {
        left[done + i] = samples[first + i];
        right[done + i] = samples[first + count + i];
      }
      done += count;
    }
    if (!wantSound) return;
    // A buffer that plays later than the last one ended: the browser filled the gap with
    // silence while this thread was busy.
    var figures = fallbackFigures;
    var at = Math.round(event.playbackTime * audio.sampleRate);
    if (figures.nextTime >= 0 && at > figures.nextTime) figures.silent += at - figures.nextTime;
    figures.nextTime = at + left.length;
    figures.rendered += left.length;
    showMusicSeconds(Math.floor(figures.rendered / audio.sampleRate));
  }

  // ---- the test hook ----

  function parameter(parameters, name, low, high) {
    var text = parameters.get(name);
    if (text === null || !/^[0-9]+(\.[0-9]+)?$/.test(text)) return NaN;
    var value = Number(text);
    return value >= low && value <= high ? value : NaN;
  }

  function report(text) {
    result.textContent = text;
    root.setAttribute('data-intro', 'tested');
  }

  // Heavy hooks work in slices of at most this much, handing the page's thread back in
  // between (through a message, which no timer clamp delays), so the tab keeps answering.
  var SLICE_MILLISECONDS = 40;
  var sliceChannel = new MessageChannel();
  var sliceQueue = [];
  sliceChannel.port1.onmessage = function () { sliceQueue.shift()(); };

  function nextSlice(work) {
    sliceQueue.push(work);
    sliceChannel.port2.postMessage(0);
  }

  // Frames 0..n from start-up.
  function testFrame(parameters) {
    var last = parameter(parameters, 'n', 0, 99999999);
    var seed = parameter(parameters, 'seed', 0, 4294967295);
    if (isNaN(seed) && parameters.get('seed') === null) seed = 0;
    if (!Number.isInteger(last) || !Number.isInteger(seed)) return report('error: want n=0..99999999 and seed=0..4294967295');
    if (!_quorrel_web_start_picture(seed >>> 0)) return report('error: the picture could not be started');
    var toRun = last + 1;
    var slice = function () {
      var end = performance.now() + SLICE_MILLISECONDS;
      while (toRun > 0 && performance.now() < end) {
        _quorrel_web_run_frames(1);
        --toRun;
      }
      if (toRun > 0) return nextSlice(slice);
      drawFrame();
      report(UTF8ToString(_quorrel_web_frame_sha256()));
    };
    slice();
  }

  // The song as the render tool writes it at the same --rate (44100 without one).
  function testAudio(parameters) {
    var seconds = parameter(parameters, 'seconds', 0, 24347);
    if (!(seconds > 0)) return report('error: want seconds above 0 and at most 24347');
    var rate = parameters.get('rate') === null ? 44100 : parameter(parameters, 'rate', 8000, 192000);
    if (!Number.isInteger(rate)) return report('error: want rate=8000..192000 (whole frames per second)');
    if (Math.round(seconds * rate) < 1) return report('error: seconds is shorter than one frame of sound at this rate');
    if (!_quorrel_web_audio_hash_begin(seconds, rate)) return report('error: the song could not be rendered');
    var slice = function () {
      var end = performance.now() + SLICE_MILLISECONDS;
      while (performance.now() < end) {
        if (!_quorrel_web_audio_hash_step(4)) return report(UTF8ToString(_quorrel_web_audio_hash_result()));
      }
      nextSlice(slice);
    };
    slice();
  }

  // The best of a few runs of every scene (1200 frames) from start-up, each frame as the
  // page makes one to show (the picture, then its canvas pixels), and the picture alone.
  // Only the frames' own time counts, not the pauses between slices.
  function testBench(parameters) {
    var frames = parameter(parameters, 'frames', 1, 100000) || 1200;
    var repeats = parameter(parameters, 'repeats', 1, 100) || 5;
    var best = Infinity;
    var bestPicture = Infinity;
    var withCanvas = true;
    var left = 0;
    var spent = 0;
    var startRun = function () {
      _quorrel_web_start_picture(0);
      left = frames;
      spent = 0;
      slice();
    };
    var slice = function () {
      var start = performance.now();
      var end = start + SLICE_MILLISECONDS;
      do {
        _quorrel_web_run_frames(1);
        if (withCanvas) _quorrel_web_canvas_pixels();
      } while (--left > 0 && performance.now() < end);
      spent += performance.now() - start;
      if (left > 0) return nextSlice(slice);
      if (withCanvas) {
        best = Math.min(best, spent);
      } else {
        bestPicture = Math.min(bestPicture, spent);
        --repeats;
      }
      withCanvas = !withCanvas;
      if (repeats > 0) return nextSlice(startRun);
      drawFrame();
      report('ms_per_frame=' + (best / frames).toFixed(4) + ' picture_ms_per_frame=' +
             (bestPicture / frames).toFixed(4) + ' frames=' + frames);
    };
    nextSlice(startRun);
  }

  // The music through the real output while the page's thread is blocked for `block` ms
  // every second: underruns=N (output frames left silent), rendered=M (frames the music
  // gave), expected=E (the context's clock over the run). Starts on a gesture, as sound does.
  var stall = null;

  function testStall(parameters) {
    var seconds = parameter(parameters, 'seconds', 1, 600);
    var block = parameter(parameters, 'block', 0, 900);
    if (!Number.isInteger(seconds) || !Number.isInteger(block)) {
      return report('error: want seconds=1..600 and block=0..900 (ms)');
    }
    stall = { seconds: seconds, block: block };
    setState('stall');
    showMessage('Click or press a key to start the stall test');
    listenForGestures(onGesture);
  }

  function startStallTest() {
    if (stall.started) return resumeSound();
    stall.started = true;
    showMessage('');
    if (!audio && !makeContext()) return report('error: this browser has no Web Audio');
    wantSound = true;
    resumeSound();
    wakeOutput();
    makeOutput(function () {
      if (outputPath === 'worklet') {
        askWorklet({ start: true }, function (data) {
          if (!data.started) return report('error: the music could not be started');
          setTimeout(runStall, 1000);
        });
      } else {
        if (!_quorrel_web_start_music(audio.sampleRate)) return report('error: the music could not be started');
        setTimeout(runStall, 1000);
      }
    });
  }

  // The counts and the context's frame at one moment, to answer.
  function stallFigures(answer) {
    if (outputPath === 'worklet') return askWorklet({ figures: true }, answer);
    var figures = fallbackFigures;
    answer({ rendered: figures.rendered, silent: figures.silent, frame: Math.round(audio.currentTime * audio.sampleRate) });
  }

  // Counted from a second into the music, past the output's own start (the browser may
  // skip a few frames as its output wakes), over `seconds` seconds each beginning with a block.
  function runStall() {
    var blocks = 0;
    var first = null;
    var blockOnce = function () {
      var until = performance.now() + stall.block;
      while (performance.now() < until) {
        // The page's thread is busy, as in a long layout or a collection.
      }
      setTimeout(++blocks < stall.seconds ? blockOnce : finish, 1000 - stall.block);
    };
    // The context stops first, so its clock and the counts are read at one moment.
    var finish = function () {
      showLatency();
      audio.suspend().then(function () {
        stallFigures(function (last) {
          report('underruns=' + (last.silent - first.silent) + ' rendered=' + (last.rendered - first.rendered) +
                 ' expected=' + (Math.round(audio.currentTime * audio.sampleRate) - first.frame));
        });
      });
    };
    stallFigures(function (figures) {
      first = figures;
      blockOnce();
    });
  }

  // ---- the pack this page carries ----

  // The pack's bytes handed to the intro; '' when it took them or the page carries none,
  // else why it was refused.
  function usePack() {
    var element = document.getElementById('quorrel-pack');
    var text = element ? element.textContent.trim() : '';
    if (text === '') return '';
    var binary;
    try {
      binary = atob(text);
    } catch (e) {
      return 'the pack in the page is not base64';
    }
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    var address = _malloc(Math.max(bytes.length, 1));
    if (!address) return 'no memory for the pack';
    // HEAPU8 is read after the allocation, which may have grown the memory and replaced it.
    HEAPU8.set(bytes, address);
    var used = _quorrel_web_use_pack(address, bytes.length);
    _free(address);
    return used ? '' : UTF8ToString(_quorrel_web_pack_reason());
  }

  // The compiled intro did not start, most likely a browser without WebAssembly SIMD.
  Module['onAbort'] = function () {
    var why = 'This browser cannot run the intro: it needs WebAssembly with SIMD ' +
              '(Chrome or Edge 91, Firefox 89, Safari 16.4 or later).';
    if (new URLSearchParams(window.location.search).get('test') !== null) return report('error: ' + why);
    showMessage(why);
    setState('failed');
  };

  Module['onRuntimeInitialized'] = function () {
    var parameters = new URLSearchParams(window.location.search);
    var test = parameters.get('test');
    var refused = usePack();
    if (refused !== '') {
      var why = 'This page\'s intro cannot be played: ' + refused + '.';
      if (test !== null) return report('error: ' + why);
      showMessage(why);
      setState('failed');
      return;
    }
    if (test === null) return startIntro();
    layout();
    window.addEventListener('resize', layout);
    if (test === 'frame') return testFrame(parameters);
    if (test === 'audio') return testAudio(parameters);
    if (test === 'bench') return testBench(parameters);
    if (test === 'stall') return testStall(parameters);
    report('error: unknown test "' + test + '" (want frame, audio, bench or stall)');
  };
})();
