// The sound. The music plays in an AudioWorklet (worklet.js): the compiled intro,
// instantiated a second time in the audio thread's own scope, renders there, so nothing the
// page's thread does (a layout, a garbage collection, a busy tab) reaches the sound. Where a
// page has no worklets (plain http from another machine is no secure context; old browsers)
// a ScriptProcessorNode pulls the music on the page's thread instead.

let audio = null;     // the AudioContext, made in the first gesture
let volume = null;    // its GainNode: mute and volume, heard at once
let output = null;    // the node making the music: an AudioWorkletNode or a ScriptProcessorNode
let outputPath = '';  // 'worklet' or 'script-processor', once chosen
let outputWaiters = [];
let wantSound = false;
let secondsShown = -1;

// The worklet where the page can have one, else the ScriptProcessorNode; calls back once
// the node plays. ?audio=script-processor asks for the fallback (to compare them).
function makeOutput(ready) {
  if (output) return ready();
  outputWaiters.push(ready);
  if (outputWaiters.length > 1) return;
  const done = (node, path) => {
    output = node;
    outputPath = path;
    root.setAttribute('data-audio-path', path);
    output.connect(volume);
    const waiters = outputWaiters;
    outputWaiters = [];
    waiters.forEach((waiter) => waiter());
  };
  const fallBack = () => done(makeScriptProcessor(), 'script-processor');
  const settings = compiled.module ? workletSettings() : null;
  const forced = query.get('audio') === 'script-processor';
  if (forced || !settings || !audio.audioWorklet || typeof AudioWorkletNode === 'undefined') return fallBack();
  const source = '(' + musicProcessorSource.toString() + ')();';
  const blobUrl = URL.createObjectURL(new Blob([source], { type: 'application/javascript' }));
  audio.audioWorklet.addModule(blobUrl).catch(() => {
    // Some browsers refuse Blob URLs to pages opened from disk; a data: URL then.
    return audio.audioWorklet.addModule('data:application/javascript;base64,' + btoa(source));
  }).then(() => {
    URL.revokeObjectURL(blobUrl);
    const node = makeWorkletNode(settings);
    node.port.onmessage = (event) => {
      const data = event.data;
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
        const reply = workletReplies.shift();
        if (reply) reply(data);
      }
    };
  }).catch(fallBack);
}

function makeWorkletNode(settings) {
  const options = { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2], processorOptions: settings };
  try {
    return new AudioWorkletNode(audio, 'quorrel-music', options);
  } catch (e) {
    // A browser that cannot post a compiled module gets the bytes to compile there.
    settings.module = null;
    settings.bytes = compiledBytes();
    return new AudioWorkletNode(audio, 'quorrel-music', options);
  }
}

// The worklet answers every start and figures message, in order; reply (optional) takes the answer.
const workletReplies = [];

function askWorklet(request, reply) {
  if (request.start || request.figures) workletReplies.push(reply || null);
  output.port.postMessage(request);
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
  const Context = window.AudioContext || window.webkitAudioContext;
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
    const source = audio.createBufferSource();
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
  makeOutput(() => {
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
    const promise = audio.resume();
    if (promise && promise.catch) promise.catch(() => {});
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
const SOUND_BUFFER_FRAMES = 4096;  // about 93 ms: room for a busy page between two pulls
const fallbackFigures = { rendered: 0, silent: 0, nextTime: -1 };

function makeScriptProcessor() {
  const node = audio.createScriptProcessor(SOUND_BUFFER_FRAMES, 0, 2);
  node.onaudioprocess = onAudioProcess;
  return node;
}

// Copies the pulled frames straight out of the intro's memory: the audio callback makes
// no arrays or views, so it leaves the garbage collector nothing to do while it plays.
// HEAPF32 is read afresh on every pull, as growing memory replaces it.
function onAudioProcess(event) {
  const left = event.outputBuffer.getChannelData(0);
  const right = event.outputBuffer.getChannelData(1);
  const limit = _quorrel_web_pull_limit();
  for (let done = 0; done < left.length; ) {
    const count = Math.min(left.length - done, limit);
    const first = _quorrel_web_pull_audio(count) >> 2;
    const samples = HEAPF32;
    for (let i = 0; i < count; ++i) {
      left[done + i] = samples[first + i];
      right[done + i] = samples[first + count + i];
    }
    done += count;
  }
  if (!wantSound) return;
  // A buffer that plays later than the last one ended: the browser filled the gap with
  // silence while this thread was busy.
  const figures = fallbackFigures;
  const at = Math.round(event.playbackTime * audio.sampleRate);
  if (figures.nextTime >= 0 && at > figures.nextTime) figures.silent += at - figures.nextTime;
  figures.nextTime = at + left.length;
  figures.rendered += left.length;
  showMusicSeconds(Math.floor(figures.rendered / audio.sampleRate));
}
