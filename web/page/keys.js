// The keys: Escape, F11, and the listening keys. M mutes, + and - step the volume (10 steps,
// from full), P or Space pause picture and music together. The state shows in #status,
// beside the picture, never in it.

const VOLUME_STEPS = 10;
const listening = {
  muted: query.get('muted') !== null,
  volume: VOLUME_STEPS,
  paused: false
};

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

function listeningKey(event) {
  const key = event.key;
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
  const words = [];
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
