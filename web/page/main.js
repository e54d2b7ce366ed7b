// The page around the compiled intro, joined from web/page/ (shared, picture, keys, sound,
// worklet, test_hooks, then this boot part). It shows the picture under a start overlay,
// starts the music on the first gesture, pauses with the tab, and answers the test hook
// instead when the query asks (?test=...). A page carrying a pack (base64 in the
// #quorrel-pack element) hands it to the intro before anything starts, and then shows and
// plays, the test hook included, the pack's intro. The intro itself is reached only
// through its quorrel_web_* functions. ?muted starts silent (for pages embedding this
// one); ?audio=script-processor plays through the fallback. A system that asks for reduced
// motion gets a still first frame and a play button.

function listenForGestures(onKeyDown) {
  window.addEventListener('click', onGesture);
  window.addEventListener('touchend', onGesture, { passive: true });
  window.addEventListener('keydown', onKeyDown);
}

function startIntro() {
  layout();
  fadeReleaseSoon();
  watchPixelRatio();
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  if (!startPicture()) return;
  setState('waiting');
  showCard();
  if (wantsStillStart()) {
    // Nothing moves until the user asks: the first frame stands under a play button.
    stillStart = true;
    _quorrel_web_run_frames(1);
    drawFrame();
    showMessage('\u25b6 Play');
  } else {
    showMessage('Click or press a key to start');
    runPicture();
  }
  listenForGestures(onKey);
  window.addEventListener('dblclick', toggleFullScreen);
  document.addEventListener('visibilitychange', onVisibility);
}

// A system set to reduce motion gets a still first frame and a play button instead of a
// picture that moves before anyone asked for it.
let stillStart = false;

function wantsStillStart() {
  return !!(window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches);
}

// Everything that starts sound runs inside the gesture's own handler: phone browsers
// play only from an audio context made and resumed there. A show that flashes starts with
// the warning card; the gesture that starts the music skips the rest of it, so the show's
// frame 0 and the song's start go together, and the music never plays under the card.
function onGesture() {
  const started = startOnGesture();
  if (started) _quorrel_web_skip_card();
  showCard();
}

function startOnGesture() {
  if (state === 'waiting') {
    if (!startSound()) return false;
    showMessage('');
    setState('playing');
    if (stillStart) {
      // From the frame that stood still, with its clock from now.
      stillStart = false;
      _quorrel_web_restart_clock();
      runPicture();
    }
    return true;
  } else if (state === 'stopped') {
    // From the beginning: a fresh picture and the song from its start.
    if (!startPicture() || !startSound()) return false;
    showMessage('');
    setState('playing');
    runPicture();
    return true;
  } else if (state === 'playing') {
    resumeSound();
  } else if (state === 'stall') {
    startStallTest();
  }
  return false;
}

// Whether the warning card is on the canvas, for whoever looks at the page from outside:
// data-card is "shown" while it is, "over" after it, and absent for a show without one.
let cardShown = '';

function showCard() {
  const now = _quorrel_web_card_steps_left() > 0 ? 'shown' : cardShown === '' ? '' : 'over';
  if (now === cardShown) return;
  cardShown = now;
  root.setAttribute('data-card', now);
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
let pausedByHiding = false;

function onVisibility() {
  if (document.hidden) {
    if (state !== 'waiting' && state !== 'playing') return;
    pausedByHiding = true;
    stopPicture();
    if (state === 'playing') suspendSound();
  } else if (pausedByHiding) {
    pausedByHiding = false;
    if (listening.paused || stillStart) return;
    _quorrel_web_restart_clock();
    if (state === 'playing') resumeSound();
    runPicture();
  }
}

// The pack's bytes handed to the intro; '' when it took them or the page carries none,
// else why it was refused.
function usePack() {
  const element = document.getElementById('quorrel-pack');
  const text = element ? element.textContent.trim() : '';
  if (text === '') return '';
  let binary;
  try {
    binary = atob(text);
  } catch (e) {
    return 'the pack in the page is not base64';
  }
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  const address = _malloc(Math.max(bytes.length, 1));
  if (!address) return 'no memory for the pack';
  // HEAPU8 is read after the allocation, which may have grown the memory and replaced it.
  HEAPU8.set(bytes, address);
  const used = _quorrel_web_use_pack(address, bytes.length);
  _free(address);
  if (!used) return UTF8ToString(_quorrel_web_pack_reason());
  // The worklet plays the music from a copy of the intro of its own, which needs the pack too.
  packBytes = bytes;
  return '';
}

// The compiled intro did not start, most likely a browser without WebAssembly SIMD.
Module['onAbort'] = () => {
  const why = 'This browser cannot run the intro: it needs WebAssembly with SIMD ' +
              '(Chrome or Edge 91, Firefox 89, Safari 16.4 or later).';
  if (query.get('test') !== null) return report('error: ' + why);
  showMessage(why);
  setState('failed');
};

Module['onRuntimeInitialized'] = () => {
  const test = query.get('test');
  const refused = usePack();
  if (refused !== '') {
    const why = 'This page\'s intro cannot be played: ' + refused + '.';
    if (test !== null) return report('error: ' + why);
    showMessage(why);
    setState('failed');
    return;
  }
  if (test === null) return startIntro();
  runTest(test);
};
