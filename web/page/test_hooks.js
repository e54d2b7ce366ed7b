// The test hook: ?test=frame&n=N&seed=S and ?test=audio&seconds=T&rate=R answer the SHA-256
// of a frame's RGB bytes or of the song's 16-bit PCM in #result, ?test=bench the frame cost,
// ?test=stall&seconds=T&block=MS what the music's output lost while the page's thread was
// blocked.

function parameter(parameters, name, low, high) {
  const text = parameters.get(name);
  if (text === null || !/^[0-9]+(\.[0-9]+)?$/.test(text)) return NaN;
  const value = Number(text);
  return value >= low && value <= high ? value : NaN;
}

function report(text) {
  result.textContent = text;
  root.setAttribute('data-intro', 'tested');
}

// Heavy hooks work in slices of at most this much, handing the page's thread back in
// between (through a message, which no timer clamp delays), so the tab keeps answering.
const SLICE_MILLISECONDS = 40;
const sliceChannel = new MessageChannel();
const sliceQueue = [];
sliceChannel.port1.onmessage = () => { sliceQueue.shift()(); };

function nextSlice(work) {
  sliceQueue.push(work);
  sliceChannel.port2.postMessage(0);
}

// Frames 0..n from start-up.
function testFrame(parameters) {
  const last = parameter(parameters, 'n', 0, 99999999);
  let seed = parameter(parameters, 'seed', 0, 4294967295);
  if (isNaN(seed) && parameters.get('seed') === null) seed = 0;
  if (!Number.isInteger(last) || !Number.isInteger(seed)) return report('error: want n=0..99999999 and seed=0..4294967295');
  if (!_quorrel_web_start_picture(seed >>> 0)) return report('error: the picture could not be started');
  let toRun = last + 1;
  const slice = () => {
    const end = performance.now() + SLICE_MILLISECONDS;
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
  const seconds = parameter(parameters, 'seconds', 0, 24347);
  if (!(seconds > 0)) return report('error: want seconds above 0 and at most 24347');
  const rate = parameters.get('rate') === null ? 44100 : parameter(parameters, 'rate', 8000, 192000);
  if (!Number.isInteger(rate)) return report('error: want rate=8000..192000 (whole frames per second)');
  if (Math.round(seconds * rate) < 1) return report('error: seconds is shorter than one frame of sound at this rate');
  if (!_quorrel_web_audio_hash_begin(seconds, rate)) return report('error: the song could not be rendered');
  const slice = () => {
    const end = performance.now() + SLICE_MILLISECONDS;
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
  const frames = parameter(parameters, 'frames', 1, 100000) || 1200;
  let repeats = parameter(parameters, 'repeats', 1, 100) || 5;
  let best = Infinity;
  let bestPicture = Infinity;
  let withCanvas = true;
  let left = 0;
  let spent = 0;
  const startRun = () => {
    _quorrel_web_start_picture(0);
    left = frames;
    spent = 0;
    slice();
  };
  const slice = () => {
    const start = performance.now();
    const end = start + SLICE_MILLISECONDS;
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
let stall = null;

function testStall(parameters) {
  const seconds = parameter(parameters, 'seconds', 1, 600);
  const block = parameter(parameters, 'block', 0, 900);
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
  makeOutput(() => {
    if (outputPath === 'worklet') {
      askWorklet({ start: true }, (data) => {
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
  const figures = fallbackFigures;
  answer({ rendered: figures.rendered, silent: figures.silent, frame: Math.round(audio.currentTime * audio.sampleRate) });
}

// Counted from a second into the music, past the output's own start (the browser may
// skip a few frames as its output wakes), over `seconds` seconds each beginning with a block.
function runStall() {
  let blocks = 0;
  let first = null;
  const blockOnce = () => {
    const until = performance.now() + stall.block;
    while (performance.now() < until) {
      // The page's thread is busy, as in a long layout or a collection.
    }
    setTimeout(++blocks < stall.seconds ? blockOnce : finish, 1000 - stall.block);
  };
  // The context stops first, so its clock and the counts are read at one moment.
  const finish = () => {
    showLatency();
    audio.suspend().then(() => {
      stallFigures((last) => {
        report('underruns=' + (last.silent - first.silent) + ' rendered=' + (last.rendered - first.rendered) +
               ' expected=' + (Math.round(audio.currentTime * audio.sampleRate) - first.frame));
      });
    });
  };
  stallFigures((figures) => {
    first = figures;
    blockOnce();
  });
}

// The hook a query names, once the intro has started.
function runTest(test) {
  layout();
  window.addEventListener('resize', layout);
  if (test === 'frame') return testFrame(query);
  if (test === 'audio') return testAudio(query);
  if (test === 'bench') return testBench(query);
  if (test === 'stall') return testStall(query);
  report('error: unknown test "' + test + '" (want frame, audio, bench or stall)');
}
