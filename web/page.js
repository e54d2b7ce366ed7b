// The page around the compiled intro: the canvas and its scaling, the 60 Hz picture clock
// driven by the screen's refreshes, the sound output pulling music from the intro, the
// start overlay, pausing with the tab, Escape, full screen, and the test hook
// (?test=frame&n=N&seed=S, ?test=audio&seconds=T&rate=R, ?test=bench). A page carrying a
// pack (base64 in the #quorrel-pack element) hands it to the intro before anything starts,
// and then shows and plays, the test hook included, the pack's intro. The intro itself is
// reached only through its quorrel_web_* functions.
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
    if (animationRequest === 0 && !document.hidden) animationRequest = requestAnimationFrame(onAnimationFrame);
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

  function startIntro() {
    layout();
    watchPixelRatio();
    window.addEventListener('resize', layout);
    document.addEventListener('fullscreenchange', layout);
    if (!startPicture()) return;
    setState('waiting');
    showMessage('Click or press a key to start');
    runPicture();

    window.addEventListener('click', onGesture);
    window.addEventListener('touchend', onGesture);
    window.addEventListener('keydown', onKey);
    window.addEventListener('dblclick', toggleFullScreen);
    document.addEventListener('visibilitychange', onVisibility);
  }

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
    }
  }

  function onKey(event) {
    if (event.key === 'Escape' || event.key === 'Esc') {
      stopIntro();
    } else if (event.key === 'F11') {
      event.preventDefault();
      toggleFullScreen();
    } else if (!event.repeat && !event.ctrlKey && !event.altKey && !event.metaKey) {
      onGesture();
    }
  }

  // Escape: the music and the picture stop, the last frame stays.
  function stopIntro() {
    if (state !== 'waiting' && state !== 'playing') return;
    stopPicture();
    stopSound();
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

  // ---- sound ----

  var audio = null;   // the AudioContext, made on the first gesture
  var output = null;  // its ScriptProcessorNode, which pulls the music
  var wantSound = false;
  var framesPlayed = 0;
  var secondsShown = -1;

  function startSound() {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) {
      showMessage('This browser has no Web Audio.');
      return false;
    }
    if (!audio) {
      // The output's own rate: the intro renders the song at whatever rate it gets, so
      // nothing between it and the speakers resamples. Beyond what the intro renders (a
      // studio interface at 384,000 Hz) the browser is asked for 48,000 and converts.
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
      output = audio.createScriptProcessor(SOUND_BUFFER_FRAMES, 0, 2);
      output.onaudioprocess = onAudioProcess;
      output.connect(audio.destination);
    }
    if (!_quorrel_web_start_music(audio.sampleRate)) {
      showMessage('The music could not be started at ' + audio.sampleRate + ' Hz.');
      return false;
    }
    framesPlayed = 0;
    wantSound = true;
    resumeSound();
    onSoundState();
    return true;
  }

  function stopSound() {
    wantSound = false;
    _quorrel_web_stop_music();
    if (audio) audio.suspend();
  }

  function suspendSound() {
    if (audio) audio.suspend();
  }

  function resumeSound() {
    if (audio && wantSound && audio.state !== 'running' && !document.hidden) {
      var promise = audio.resume();
      if (promise && promise.catch) promise.catch(function () {});
    }
  }

  // The browser may suspend the sound on its own (another tab took the device, a phone
  // call): the picture goes on and the next gesture brings the music back.
  function onSoundState() {
    if (!audio) return;
    root.setAttribute('data-audio', audio.state);
    if (state === 'playing' && wantSound && !document.hidden && audio.state !== 'running' && audio.state !== 'closed') {
      showMessage('Click or press a key to start');
    } else if (state === 'playing' && audio.state === 'running') {
      showMessage('');
    }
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
    framesPlayed += left.length;
    var seconds = Math.floor(framesPlayed / audio.sampleRate);
    if (seconds !== secondsShown) {
      secondsShown = seconds;
      root.setAttribute('data-music-seconds', String(seconds));
    }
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

  // Frames 0..n from start-up, in slices so the page stays responsive on long runs.
  function testFrame(parameters) {
    var last = parameter(parameters, 'n', 0, 99999999);
    var seed = parameter(parameters, 'seed', 0, 4294967295);
    if (isNaN(seed) && parameters.get('seed') === null) seed = 0;
    if (!Number.isInteger(last) || !Number.isInteger(seed)) return report('error: want n=0..99999999 and seed=0..4294967295');
    if (!_quorrel_web_start_picture(seed >>> 0)) return report('error: the picture could not be started');
    var toRun = last + 1;
    var slice = function () {
      var count = Math.min(toRun, 200);
      _quorrel_web_run_frames(count);
      toRun -= count;
      if (toRun > 0) return setTimeout(slice, 0);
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
    var digest = UTF8ToString(_quorrel_web_audio_sha256(seconds, rate));
    report(digest || 'error: the song could not be rendered');
  }

  // The best of a few runs of every scene (1200 frames) from start-up, each frame as the
  // page makes one to show (the picture, then its canvas pixels), and the picture alone.
  function testBench(parameters) {
    var frames = parameter(parameters, 'frames', 1, 100000) || 1200;
    var repeats = parameter(parameters, 'repeats', 1, 100) || 5;
    var best = Infinity;
    var bestPicture = Infinity;
    var timeFrames = function (withCanvas) {
      _quorrel_web_start_picture(0);
      var start = performance.now();
      for (var i = 0; i < frames; ++i) {
        _quorrel_web_run_frames(1);
        if (withCanvas) _quorrel_web_canvas_pixels();
      }
      return performance.now() - start;
    };
    var run = function () {
      best = Math.min(best, timeFrames(true));
      bestPicture = Math.min(bestPicture, timeFrames(false));
      if (--repeats > 0) return setTimeout(run, 0);
      drawFrame();
      report('ms_per_frame=' + (best / frames).toFixed(4) + ' picture_ms_per_frame=' +
             (bestPicture / frames).toFixed(4) + ' frames=' + frames);
    };
    setTimeout(run, 0);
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
    report('error: unknown test "' + test + '" (want frame, audio or bench)');
  };
})();
