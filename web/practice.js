// The demo course's practice page: lookups with their picture or sound, the
// rehearsal list, one exercise stored in the report, and the report itself.
import { QuorvelClient, ErrorKind, decodeWindows1252, encodeWindows1252 } from './quorvel-client.js';

const quorvel = new QuorvelClient();
const $ = (id) => document.getElementById(id);
const PICTURES = new Set(['jpg', 'jpeg', 'gif', 'png', 'bmp']);
const SOUNDS = new Set(['wav', 'mp3', 'ogg']);
// The report this page opens when the learner has none open yet.
const LEARNER = 'learner';
const COURSE = 'demo course';

let shown = null; // the entry on screen: {word, texts}
let soundAddress = '';

function say(text) {
  $('status').textContent = text;
}

function explain(error, what) {
  switch (error.kind) {
    case ErrorKind.UNAUTHORISED:
      return 'The course program did not accept this page. Please open the course again from its menu.';
    case ErrorKind.STARTER_GONE:
      return 'The course program does not answer. Please start the course again from the CD.';
    case ErrorKind.NOT_FOUND:
      return what ? `${what} was not found.` : 'Not found.';
    case ErrorKind.TOO_LARGE:
      return 'That is too large for the course program.';
    case ErrorKind.BAD_INPUT:
      return `That cannot be used: ${error.message}.`;
    case ErrorKind.REFUSED:
      return 'The course program could not do that.';
    default:
      return `Something went wrong: ${error.message}`;
  }
}

// Runs one action of the learner: the control stays disabled meanwhile, and
// a failure is said in the status line.
async function act(control, action, what) {
  if (control) control.disabled = true;
  say('');
  try {
    await action();
  } catch (error) {
    say(explain(error, what));
  } finally {
    if (control) control.disabled = false;
  }
}

// A text as the report keeps it: characters without a windows-1252 byte become "?".
function storable(text) {
  return Array.from(text, (c) => {
    try {
      encodeWindows1252(c);
      return c;
    } catch {
      return '?';
    }
  }).join('');
}

async function ensureReport() {
  try {
    await quorvel.reportEntries(); // another tab, or the course before, opened it
  } catch (error) {
    if (error.kind !== ErrorKind.NOT_FOUND) throw error;
    await quorvel.openReport(LEARNER, COURSE);
  }
}

function showMedia(type, address) {
  const picture = $('picture');
  const sound = $('sound');
  $('picture-box').hidden = !PICTURES.has(type);
  $('sound-box').hidden = !SOUNDS.has(type);
  if (PICTURES.has(type)) {
    picture.alt = `Picture: ${shown.texts[1] || shown.word}`;
    picture.src = address;
  } else {
    picture.removeAttribute('src');
  }
  soundAddress = SOUNDS.has(type) ? address : '';
  if (soundAddress) {
    sound.src = address;
  } else {
    sound.removeAttribute('src');
    sound.load();
  }
}

// Resolves once the page as it stands has been painted (or soon, in a tab in
// the background, which paints nothing).
const painted = () =>
  Promise.race([
    new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))),
    new Promise((resolve) => setTimeout(resolve, 200)),
  ]);

async function lookUp(word) {
  const entry = await quorvel.lookup(word);
  shown = { word, texts: entry.texts };
  $('entry-word').textContent = word;
  entry.texts.forEach((text, i) => {
    $(`answer-${i + 1}`).textContent = text;
  });
  $('entry').hidden = false;
  $('picture-box').hidden = true;
  $('sound-box').hidden = true;
  // The texts first: the media's request and decoding wait until they are on screen.
  await painted();
  performance.mark('texts-shown');
  const type = entry.mediaType.trim().toLowerCase();
  showMedia(type, PICTURES.has(type) || SOUNDS.has(type) ? await quorvel.media(word) : '');
}

function renderRehearsal(entries) {
  const list = $('rehearsal-list');
  list.replaceChildren();
  for (const [first, second] of entries) {
    const item = document.createElement('li');
    const text = document.createElement('span');
    text.textContent = second ? `${first} \u2014 ${second}` : first;
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.textContent = 'Remove';
    remove.setAttribute('aria-label', `Remove ${first}`);
    remove.addEventListener('click', () =>
      act(remove, async () => {
        await quorvel.removeRehearsal(first, second || '-');
        await refreshRehearsal();
        $('word').focus();
      }),
    );
    item.append(text, remove);
    list.append(item);
  }
  $('rehearsal-empty').hidden = entries.length > 0;
}

async function refreshRehearsal() {
  renderRehearsal(await quorvel.rehearsalList());
}

async function refreshReport() {
  const entries = await quorvel.reportEntries();
  const list = $('report-entries');
  list.replaceChildren();
  for (const { name, size } of entries) {
    const item = document.createElement('li');
    const open = document.createElement('button');
    open.type = 'button';
    open.textContent = name;
    open.addEventListener('click', () =>
      act(open, async () => {
        const pre = $('report-entry');
        pre.textContent = decodeWindows1252(await quorvel.reportEntry(name));
        pre.hidden = false;
      }),
    );
    const bytes = document.createElement('span');
    bytes.textContent = `${size} bytes`;
    item.append(open, bytes);
    list.append(item);
  }
}

async function checkExercise() {
  const inputs = Array.from(document.querySelectorAll('#exercise input'));
  const lines = inputs.map((input) => {
    const given = input.value.trim();
    const right = given.toLowerCase() === input.dataset.answer;
    return { right, line: `${input.dataset.word} = ${storable(given) || '(no answer)'}: ${right ? 'right' : 'wrong'}` };
  });
  const score = lines.filter((l) => l.right).length;
  const result = [`What does it mean? ${score} of ${lines.length}`, ...lines.map((l) => l.line)].join('\r\n') + '\r\n';
  await quorvel.storeResult('meaning', result);
  $('verdict').textContent = `${score} of ${lines.length} right. Saved in your report.`;
  await refreshReport();
}

function wire() {
  $('lookup-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const word = $('word').value.trim();
    if (!word) return;
    act($('lookup-button'), () => lookUp(word), `\u201c${word}\u201d`);
  });
  $('add-rehearsal').addEventListener('click', () =>
    act($('add-rehearsal'), async () => {
      await quorvel.addRehearsal(shown.texts[0] || shown.word, shown.texts[1] || '-');
      await refreshRehearsal();
    }),
  );
  $('exercise').addEventListener('submit', (event) => {
    event.preventDefault();
    act($('check-exercise'), checkExercise);
  });
  $('show-report').addEventListener('click', () => act($('show-report'), refreshReport));
  // The starter keeps the bookkeeping of a playback; the page plays it itself.
  $('sound').addEventListener('play', () => {
    if (soundAddress) quorvel.playback('START', soundAddress).catch((error) => say(explain(error)));
  });
  $('sound').addEventListener('ended', () => {
    quorvel.playback('STOP').catch((error) => say(explain(error)));
  });
}

async function start() {
  wire();
  // A course may link to the page with a word to look up (practice.html?word=huis):
  // the starter serves one request at a time, so that one goes first, alone.
  const word = new URLSearchParams(location.search).get('word')?.trim();
  if (word) {
    $('word').value = word;
    await act($('lookup-button'), () => lookUp(word), `\u201c${word}\u201d`);
  }
  quorvel.keepAlive();
  await act(null, async () => {
    await ensureReport();
    await refreshRehearsal();
  });
  document.body.dataset.state = 'ready';
  $('word').focus();
}

start();
