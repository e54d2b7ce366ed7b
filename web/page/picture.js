// The picture: the canvas and its scaling, the 60 Hz picture clock driven by the screen's
// refreshes, and full screen.

// The canvas pixels are read where the compiled intro keeps them, through an ImageData
// made again only when they move or its memory grows (which replaces the buffer), so a
// frame is not copied once more on its way to the canvas.
let image = null;
let firstFrameShown = false;
let animationRequest = 0;

// The largest whole factor when it fills at least three quarters of the window's fit,
// so every source pixel is the same size; else the fit, aspect kept. Sizes are worked
// out in the screen's own pixels, so high-DPI screens get a sharp picture.
function layout() {
  const ratio = window.devicePixelRatio || 1;
  const deviceWidth = Math.floor(window.innerWidth * ratio);
  const deviceHeight = Math.floor(window.innerHeight * ratio);
  const fit = Math.min(deviceWidth / WIDTH, deviceHeight / HEIGHT);
  const whole = Math.floor(fit);
  const scale = whole >= 1 && whole >= 0.75 * fit ? whole : fit;
  const width = Math.round(WIDTH * scale);
  const height = Math.round(HEIGHT * scale);
  canvas.style.width = width / ratio + 'px';
  canvas.style.height = height / ratio + 'px';
  canvas.style.left = Math.floor((deviceWidth - width) / 2) / ratio + 'px';
  canvas.style.top = Math.floor((deviceHeight - height) / 2) / ratio + 'px';
  canvas.style.imageRendering = scale >= 1 ? '' : 'auto';
  placeRelease();
}

// The footer (version and licence) stays off the picture: in the window's bottom right
// corner when the picture leaves room below it, else beside it on as many lines as the room
// there takes, else it fades out a few seconds after the start, so it is read at first and
// then gives the picture its corner back.
const kReleaseSeconds = 4;
let releaseMayCover = true;

function releaseCovers() {
  const a = release.getBoundingClientRect();
  const b = canvas.getBoundingClientRect();
  return a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;
}

function placeRelease() {
  if (!release) return;
  release.style.maxWidth = '';
  let covers = releaseCovers();
  if (covers) {
    const margin = parseFloat(getComputedStyle(release).right) || 0;
    const room = window.innerWidth - canvas.getBoundingClientRect().right - 2 * margin;
    if (room > 0) {
      release.style.maxWidth = room + 'px';
      covers = releaseCovers();
      if (covers) release.style.maxWidth = '';
    }
  }
  release.classList.toggle('faded', covers && !releaseMayCover);
}

function fadeReleaseSoon() {
  setTimeout(() => {
    releaseMayCover = false;
    placeRelease();
  }, kReleaseSeconds * 1000);
}

function watchPixelRatio() {
  if (!window.matchMedia) return;
  const ratioQuery = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
  const changed = () => {
    layout();
    watchPixelRatio();
  };
  if (ratioQuery.addEventListener) ratioQuery.addEventListener('change', changed, { once: true });
}

function drawFrame() {
  const pixels = _quorrel_web_canvas_pixels();
  if (image === null || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== pixels) {
    image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, WIDTH * HEIGHT * 4), WIDTH, HEIGHT);
  }
  context.putImageData(image, 0, 0);
  if (!firstFrameShown) {
    firstFrameShown = true;
    if (performance.mark) performance.mark('quorrel-first-frame');
  }
}

function onAnimationFrame(time) {
  animationRequest = 0;
  if (state !== 'waiting' && state !== 'playing') return;
  if (_quorrel_web_advance(time) > 0) {
    drawFrame();
    showCard();
  }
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

function toggleFullScreen() {
  const element = document.fullscreenElement || document.webkitFullscreenElement;
  if (element) {
    (document.exitFullscreen || document.webkitExitFullscreen).call(document);
  } else {
    const request = root.requestFullscreen || root.webkitRequestFullscreen;
    if (!request) return;
    const promise = request.call(root);
    if (promise && promise.catch) promise.catch(() => {});
  }
}
