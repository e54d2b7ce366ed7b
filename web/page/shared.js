// What every part of the page shares: the picture's size, the page's elements, the query, and
// the intro's run (loading, waiting for a gesture, playing, stopped, failed, or one of the
// test hooks), shown to the page as data-intro on its root element.

const WIDTH = 640;
const HEIGHT = 480;

const canvas = document.getElementById('screen');
const context = canvas.getContext('2d', { alpha: false });
const message = document.getElementById('message');
const result = document.getElementById('result');
const status = document.getElementById('status');
const release = document.getElementById('release');
const root = document.documentElement;
// The page never changes its own address, so its query is read once.
const query = new URLSearchParams(window.location.search);

let state = 'loading';

function setState(next) {
  state = next;
  root.setAttribute('data-intro', next);
}

function showMessage(text) {
  message.textContent = text;
  message.hidden = !text;
}
