// The course page's side of the starter's loopback service: one promise per
// request kind, one error type for every way a request can fail, and the
// heartbeat that tells the starter the course is still open.
//
// A course includes this file from its own folder:
//
//   import { QuorvelClient, QuorvelError } from './quorvel-client.js';
//   const quorvel = new QuorvelClient();
//   quorvel.keepAlive();
//   const entry = await quorvel.lookup('huis');
//
// The page must have been opened by the starter (through its sign-in
// address, which leaves the run's session secret in this origin's storage):
// the starter answers the learner's data only to requests that carry that
// secret in their own header, come from its own address and port, and name
// that address as their host. No cookie is involved: a cookie for 127.0.0.1
// would go to every other server on the machine as well.
//
// However many of the course's tabs are open, one of them holds the
// starter's event stream and passes its news to the others: a browser keeps
// at most six connections to one server, and a stream per tab would use
// them all up.

/**
 * Why a request failed. The values are stable texts a page may show or test.
 * @readonly
 * @enum {string}
 */
export const ErrorKind = Object.freeze({
  /** The starter refused the request: the page was not opened by this run of the starter, or it runs elsewhere. */
  UNAUTHORISED: 'unauthorised',
  /** Nothing under that name: an unknown word, no open report, a missing report entry or media. */
  NOT_FOUND: 'not found',
  /** The request or its body is larger than the starter takes. */
  TOO_LARGE: 'too large',
  /** The starter does not answer: it has ended, or it did not answer in time. */
  STARTER_GONE: 'starter gone',
  /** The starter answered "*": refused or failed (for example a store while no report is open). */
  REFUSED: 'refused',
  /** An argument the request cannot carry (empty, a tab or line break inside, a character outside windows-1252). */
  BAD_INPUT: 'bad input',
  /** Any other failure the starter reported (its HTTP status is in `status`). */
  FAILED: 'failed',
});

/** Every failure of a call of this module. */
export class QuorvelError extends Error {
  /**
   * @param {string} kind one of {@link ErrorKind}
   * @param {string} message what went wrong, for people
   * @param {number} [status] the HTTP status, when the starter answered one
   */
  constructor(kind, message, status = 0) {
    super(message);
    this.name = 'QuorvelError';
    /** @type {string} one of {@link ErrorKind} */
    this.kind = kind;
    /** @type {number} the HTTP status, 0 when there was no answer */
    this.status = status;
  }
}

// windows-1252, the code page of every text exchanged with the starter. It is
// Latin-1 but for the 32 bytes from 0x80 to 0x9F; the five it leaves free
// stand for the control characters of the same number, as browsers decode them.
const HIGH =
  '\u20ac\u0081\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u008d\u017d\u008f' +
  '\u0090\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u009d\u017e\u0178';
const HIGH_BYTES = new Map(Array.from(HIGH, (c, i) => [c, 0x80 + i]));

/**
 * A text as windows-1252 bytes.
 * @param {string} text
 * @returns {Uint8Array}
 * @throws {QuorvelError} kind BAD_INPUT when a character has no windows-1252 byte
 */
export function encodeWindows1252(text) {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    const b = c < 0x80 || (c >= 0xa0 && c <= 0xff) ? c : HIGH_BYTES.get(text[i]);
    if (b === undefined) {
      throw new QuorvelError(ErrorKind.BAD_INPUT, `"${text[i]}" cannot be sent to the starter`);
    }
    bytes[i] = b;
  }
  return bytes;
}

/**
 * windows-1252 bytes as a text.
 * @param {ArrayBuffer|Uint8Array} bytes
 * @returns {string}
 */
export function decodeWindows1252(bytes) {
  const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  let text = '';
  for (let i = 0; i < view.length; i += 8192) {
    const chunk = view.subarray(i, i + 8192);
    text += String.fromCharCode(...Array.from(chunk, (b) => (b >= 0x80 && b < 0xa0 ? HIGH.charCodeAt(b - 0x80) : b)));
  }
  return text;
}

/**
 * A name as a query value: its windows-1252 bytes, every one but the
 * unreserved ASCII characters escaped (the starter keeps names as those bytes).
 * @param {string} text
 * @returns {string}
 */
export function encodeQueryValue(text) {
  return Array.from(encodeWindows1252(text), (b) =>
    /[A-Za-z0-9\-._~]/.test(String.fromCharCode(b)) ? String.fromCharCode(b) : `%${b.toString(16).toUpperCase().padStart(2, '0')}`,
  ).join('');
}

/** The request header that carries the session secret. */
export const SESSION_HEADER = 'X-Quorvel-Session';
/** Where the sign-in page leaves the session secret (this origin's localStorage). */
export const SESSION_KEY = 'qrvl-session';
// The tab that holds the event stream holds this lock; the news goes to the
// other tabs on the channel of the same name.
const EVENTS_LOCK = 'qrvl-events';
const EVENTS_CHANNEL = 'qrvl-events';
// After a break the stream is opened again, the pause doubling up to the last.
const RETRY_MS = [500, 1000, 2000, 4000, 8000];
// An event longer than this is no event of the starter's: it is dropped, so a
// stream that never ends a block cannot fill the page's memory.
const MAX_EVENT_CHARS = 65536;

function sessionSecret() {
  try {
    return globalThis.localStorage?.getItem(SESSION_KEY) ?? '';
  } catch {
    return ''; // storage refused (a privacy setting): the starter will say no
  }
}

/**
 * One block of an event stream ("event: eof\ndata: /media/x"): its type and
 * data; comments (": alive") give null.
 * @param {string} block
 * @returns {{type: string, data: string}|null}
 */
export function parseEventBlock(block) {
  let type = 'message';
  const data = [];
  for (const line of block.split(/\r?\n/)) {
    if (line === '' || line.startsWith(':')) continue;
    const colon = line.indexOf(':');
    const name = colon < 0 ? line : line.slice(0, colon);
    const value = colon < 0 ? '' : line.slice(colon + 1).replace(/^ /, '');
    if (name === 'event') type = value;
    if (name === 'data') data.push(value);
  }
  return data.length ? { type, data: data.join('\n') } : null;
}

const pause = (ms, signal) =>
  new Promise((resolve) => {
    const timer = setTimeout(resolve, ms);
    signal.addEventListener('abort', () => {
      clearTimeout(timer);
      resolve();
    }, { once: true });
  });

const STATUS_KINDS = new Map([
  [401, ErrorKind.UNAUTHORISED],
  [403, ErrorKind.UNAUTHORISED],
  [404, ErrorKind.NOT_FOUND],
  [413, ErrorKind.TOO_LARGE],
  [431, ErrorKind.TOO_LARGE],
  [502, ErrorKind.STARTER_GONE],
  [503, ErrorKind.STARTER_GONE],
  [504, ErrorKind.STARTER_GONE],
]);

/**
 * The rehearsal list as the starter sends it: entries joined by commas, an
 * entry in double quotes (doubled inside) when it holds a blank, a control
 * character, a quote or a comma.
 * @param {string} text
 * @returns {string[]}
 */
export function splitCommaText(text) {
  const entries = [];
  let i = 0;
  while (i <= text.length) {
    let entry = '';
    if (text[i] === '"') {
      i++;
      for (;;) {
        const q = text.indexOf('"', i);
        if (q < 0) {
          entry += text.slice(i);
          i = text.length;
          break;
        }
        entry += text.slice(i, q);
        i = q + 1;
        if (text[i] !== '"') break;
        entry += '"';
        i++;
      }
      const comma = text.indexOf(',', i);
      i = comma < 0 ? text.length + 1 : comma + 1;
    } else {
      const comma = text.indexOf(',', i);
      const end = comma < 0 ? text.length : comma;
      entry = text.slice(i, end);
      i = end + 1;
    }
    entries.push(entry);
  }
  return entries;
}

/**
 * A lookup's answer text: three lengths, the media type, then the three texts
 * run together.
 * @param {string} reply
 * @returns {{texts: string[], mediaType: string}}
 */
export function parseLookupReply(reply) {
  const fields = reply.split('\t');
  if (fields.length < 5) throw new QuorvelError(ErrorKind.FAILED, 'the starter sent a lookup reply of an unknown form');
  const lengths = fields.slice(0, 3).map((f) => Number(f));
  const body = fields.slice(4).join('\t');
  const total = lengths.reduce((a, b) => a + b, 0);
  if (lengths.some((n) => !Number.isInteger(n) || n < 0) || total !== body.length) {
    throw new QuorvelError(ErrorKind.FAILED, 'the starter sent a lookup reply whose lengths do not fit');
  }
  const texts = [];
  let at = 0;
  for (const n of lengths) {
    texts.push(body.slice(at, at + n));
    at += n;
  }
  return { texts, mediaType: fields[3] };
}

// An argument of a request text: tabs would shift the fields, and line breaks
// would split a rehearsal entry into two lines of the stored list.
function field(value, name) {
  const text = String(value);
  if (text === '') throw new QuorvelError(ErrorKind.BAD_INPUT, `${name} is empty`);
  if (/[\t\r\n]/.test(text)) throw new QuorvelError(ErrorKind.BAD_INPUT, `${name} holds a tab or a line break`);
  return text;
}

function bodyBytes(content) {
  if (typeof content === 'string') return encodeWindows1252(content);
  if (content instanceof Blob || content instanceof ArrayBuffer || ArrayBuffer.isView(content)) return content;
  throw new QuorvelError(ErrorKind.BAD_INPUT, 'the content is not a text, a Blob or bytes');
}

/**
 * The course page's connection to the starter that opened it.
 */
export class QuorvelClient {
  /**
   * @param {object} [options]
   * @param {string} [options.base] the starter's address; the page's own origin when not given
   * @param {number} [options.timeout] milliseconds a request may take before it fails as STARTER_GONE (20000)
   */
  constructor({ base = '', timeout = 20000 } = {}) {
    this.base = base;
    this.timeout = timeout;
    this.keeping = null; // the keep-alive's AbortController while it runs
    this.playbackTurn = Promise.resolve(); // the last playback command sent
    this.channel = null;
    this.playbackListeners = new Set();
  }

  // One HTTP exchange; its answer, or a QuorvelError for every failure.
  async fetch(path, init = {}) {
    let response;
    try {
      response = await fetch(this.base + path, {
        credentials: 'omit',
        cache: 'no-store',
        ...init,
        headers: { ...init.headers, [SESSION_HEADER]: sessionSecret() },
        signal: AbortSignal.timeout(this.timeout),
      });
    } catch (error) {
      throw new QuorvelError(ErrorKind.STARTER_GONE, `the starter did not answer (${error.name})`);
    }
    if (!response.ok) {
      const kind = STATUS_KINDS.get(response.status) ?? ErrorKind.FAILED;
      throw new QuorvelError(kind, `the starter answered ${response.status} ${response.statusText}`, response.status);
    }
    return response;
  }

  async bytes(response) {
    try {
      return new Uint8Array(await response.arrayBuffer());
    } catch (error) {
      throw new QuorvelError(ErrorKind.STARTER_GONE, `the starter's answer broke off (${error.name})`);
    }
  }

  // A text answered by the starter; "*" fails with the given kind.
  async text(response, refusedKind) {
    const text = decodeWindows1252(await this.bytes(response));
    if (text === '*') throw new QuorvelError(refusedKind, 'the starter answered "*"', response.status);
    return text;
  }

  /**
   * Sends one classic request text. The typed calls below are built on it.
   * @param {string} kind the request kind, one character
   * @param {string} arg1 first argument, not empty
   * @param {string} arg2 second argument, not empty
   * @param {string} [rest] the rest, sent after a fourth tab when given
   * @param {string} [refusedKind] the error kind of a "*" answer
   * @returns {Promise<string|null>} the reply text; null when the starter sends no reply
   * @throws {QuorvelError}
   */
  async request(kind, arg1, arg2, rest, refusedKind = ErrorKind.REFUSED) {
    let text = `0\t${kind}\t${field(arg1, 'the first argument')}\t${field(arg2, 'the second argument')}`;
    if (rest !== undefined) text += `\t${field(rest, 'the rest')}`;
    const response = await this.fetch('/api/request', {
      method: 'POST',
      headers: { 'Content-Type': 'text/plain; charset=windows-1252' },
      body: encodeWindows1252(text),
    });
    if (response.status === 204) return null;
    return this.text(response, refusedKind);
  }

  /**
   * Looks a word up in the course's lexicon ("T").
   * @param {string} word the word as the learner wrote it (surrounding blanks and letter case do not matter)
   * @param {string} [category] a category code such as "N"; any category when not given
   * @returns {Promise<{texts: string[], mediaType: string}>} the entry's three answer texts and its media's type ("wav", "jpg", or empty)
   * @throws {QuorvelError} NOT_FOUND when the lexicon has no such word
   */
  async lookup(word, category = ' ') {
    const reply = await this.request('T', category, word, undefined, ErrorKind.NOT_FOUND);
    if (reply === null) throw new QuorvelError(ErrorKind.FAILED, 'the starter sent no lookup reply');
    return parseLookupReply(reply);
  }

  /**
   * Makes the entry's media available ("M"): its address, usable as the
   * source of an <img>, <audio> or <video> (the starter serves it with byte
   * ranges, so seek bars work).
   * @param {string} word
   * @param {string} [category]
   * @returns {Promise<string>} the media's address, such as "/media/~qweb0.wav"
   * @throws {QuorvelError} NOT_FOUND when the lexicon has no such word or no media for it
   */
  async media(word, category = ' ') {
    const reply = await this.request('M', category, word, undefined, ErrorKind.NOT_FOUND);
    if (reply === null) throw new QuorvelError(ErrorKind.NOT_FOUND, 'the entry has no media');
    return this.base + reply;
  }

  /**
   * A playback command ("3"): the starter keeps the bookkeeping of a media
   * playback that the page plays itself. START with `deleteWhenDone` makes
   * the starter remove the media once the playback ends (by STOP, the next
   * START, or the starter's end); listeners of {@link onPlaybackEnd} then hear of it.
   * @param {'START'|'STOP'|'PAUSE'|'RESUME'|'PROGRESS_SUPPORTED'} command
   * @param {string} [media] the media's address (from {@link media}); needed by START
   * @param {{deleteWhenDone?: boolean}} [options]
   * @returns {Promise<string|null>} "OK", or null for the commands the starter does not answer (STOP)
   * @throws {QuorvelError} REFUSED when START names no media or PAUSE/RESUME are refused
   */
  playback(command, media = '-', { deleteWhenDone = false } = {}) {
    const file = media.startsWith(this.base) ? media.slice(this.base.length) : media;
    // In the order given: each command waits for the answer to the one
    // before. Sent at once, a short sound's STOP could overtake its START on
    // another connection, and the starter would end that playback only at
    // the next START.
    const sent = this.playbackTurn.then(() => this.request('3', command, file, deleteWhenDone ? 'DO_DELETE' : undefined));
    this.playbackTurn = sent.catch(() => {});
    return sent;
  }

  /**
   * Opens the learner's report ("I"), in which the rehearsal list and the
   * results are kept. Opening it again with the same keys keeps what it
   * holds; other keys start a new, empty report.
   * @param {string} learner first key, for example the learner's name
   * @param {string} course second key, for example the course or lesson
   * @returns {Promise<void>}
   * @throws {QuorvelError}
   */
  async openReport(learner, course) {
    // The page counts as the player's window while it keeps the heartbeat;
    // the field must merely be a number that is not 0.
    await this.request('I', learner, course, '1');
  }

  /**
   * Continues a report the learner saved earlier ("C"): its rehearsal list,
   * results and keys come back in a fresh copy; the saved bytes are not changed.
   * @param {Blob|ArrayBuffer|Uint8Array} report the saved report's bytes (a ".qrvlrpt" file)
   * @returns {Promise<void>}
   * @throws {QuorvelError} REFUSED when the bytes are not a report; TOO_LARGE above the starter's limit
   */
  async continueReport(report) {
    const response = await this.fetch('/api/continue', {
      method: 'POST',
      headers: { 'Content-Type': 'application/octet-stream' },
      body: bodyBytes(report),
    });
    await this.text(response, ErrorKind.REFUSED);
  }

  /**
   * Adds an entry to the rehearsal list ("R"); an entry already there (in any
   * letter case) is not added twice.
   * @param {string} first first part, for example the word
   * @param {string} second second part, for example its meaning
   * @returns {Promise<void>}
   * @throws {QuorvelError} REFUSED when no report is open
   */
  async addRehearsal(first, second) {
    await this.request('R', first, second);
  }

  /**
   * Removes an entry from the rehearsal list ("-"); an entry that is not
   * there is no error.
   * @param {string} first
   * @param {string} second
   * @returns {Promise<void>}
   * @throws {QuorvelError} REFUSED when no report is open
   */
  async removeRehearsal(first, second) {
    await this.request('-', first, second);
  }

  /**
   * Reads the rehearsal list ("L"), in the order the entries were added.
   * The blank line a new report starts with is not an entry.
   * @returns {Promise<Array<[string, string]>>} each entry's two parts
   * @throws {QuorvelError} NOT_FOUND when no report is open
   */
  async rehearsalList() {
    let reply;
    try {
      reply = await this.request('L', '-', '-');
    } catch (error) {
      // "*" is both "no report" and "an empty list": the report's address tells them apart.
      if (error.kind !== ErrorKind.REFUSED) throw error;
      await this.reportEntries();
      return [];
    }
    return splitCommaText(reply ?? '')
      .filter((entry) => entry.trim() !== '')
      .map((entry) => {
        const tab = entry.indexOf('\t');
        return tab < 0 ? [entry, ''] : [entry.slice(0, tab), entry.slice(tab + 1)];
      });
  }

  /**
   * Stores an exercise's result in the report ("S"), as the entry
   * `base_100000`, `base_100001`, ...; a base keeps its five newest results.
   * @param {string} base the entry's base name, for example the exercise's name
   * @param {string|Blob|ArrayBuffer|Uint8Array} content the result; a text is stored as windows-1252
   * @returns {Promise<void>}
   * @throws {QuorvelError} REFUSED when no report is open; TOO_LARGE above the starter's limit
   */
  async storeResult(base, content) {
    const name = encodeQueryValue(field(base, 'the base name'));
    const response = await this.fetch(`/api/store?base=${name}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/octet-stream' },
      body: bodyBytes(content),
    });
    await this.text(response, ErrorKind.REFUSED);
  }

  /**
   * The report's entries: the rehearsal list ("rehearsal.txt") and the stored results.
   * @returns {Promise<Array<{name: string, size: number}>>} in the report's order
   * @throws {QuorvelError} NOT_FOUND when no report is open
   */
  async reportEntries() {
    const text = decodeWindows1252(await this.bytes(await this.fetch('/api/report')));
    return text
      .split(/\r?\n/)
      .filter((line) => line !== '')
      .map((line) => {
        const tab = line.lastIndexOf('\t');
        return { name: line.slice(0, tab), size: Number(line.slice(tab + 1)) };
      });
  }

  /**
   * One entry of the report, decrypted.
   * @param {string} name the entry's name, as {@link reportEntries} gives it
   * @returns {Promise<Uint8Array>} its bytes (texts in it are windows-1252: see {@link decodeWindows1252})
   * @throws {QuorvelError} NOT_FOUND when the report has no such entry or no report is open
   */
  async reportEntry(name) {
    const query = encodeQueryValue(field(name, 'the entry name'));
    return this.bytes(await this.fetch(`/api/report/entry?name=${query}`));
  }

  /**
   * Keeps the starter's "course open" signal going while the page is open:
   * the starter asks the learner before it ends while a course page holds
   * it. Also brings the starter's notices (a playback's end). Of all the
   * course's tabs in this browser one holds the signal for all, and another
   * takes over when it closes; after a break it is taken up again by itself.
   * Calling it again does nothing more.
   * @returns {() => void} stops the signal
   */
  keepAlive() {
    if (!this.keeping) {
      this.keeping = new AbortController();
      const { signal } = this.keeping;
      if (typeof BroadcastChannel === 'function') {
        this.channel = new BroadcastChannel(EVENTS_CHANNEL);
        this.channel.onmessage = (event) => this.tellPlaybackEnd(String(event.data));
      }
      if (globalThis.navigator?.locks && this.channel) {
        navigator.locks.request(EVENTS_LOCK, { signal }, () => this.holdEvents(signal)).catch(() => {});
      } else {
        this.holdEvents(signal); // a browser without locks: a stream per tab
      }
    }
    return () => this.stopKeepAlive();
  }

  /** Ends the signal of {@link keepAlive}; another tab takes it over if it is one. */
  stopKeepAlive() {
    this.keeping?.abort();
    this.keeping = null;
    this.channel?.close();
    this.channel = null;
  }

  // The event stream, again after a pause whenever it breaks, until stopped.
  async holdEvents(signal) {
    let failures = 0;
    while (!signal.aborted) {
      const opened = await this.readEvents(signal).catch(() => false);
      if (signal.aborted) break;
      failures = opened ? 0 : failures + 1;
      await pause(RETRY_MS[Math.min(failures, RETRY_MS.length - 1)], signal);
    }
  }

  // Reads the stream until it ends; whether it was opened at all.
  async readEvents(signal) {
    const response = await fetch(`${this.base}/api/events`, {
      credentials: 'omit',
      cache: 'no-store',
      headers: { [SESSION_HEADER]: sessionSecret() },
      signal,
    });
    if (!response.ok || !response.body) return false;
    const reader = response.body.pipeThrough(new TextDecoderStream()).getReader();
    let pending = '';
    for (;;) {
      const { value, done } = await reader.read();
      if (done) return true;
      pending += value;
      for (let end = pending.indexOf('\n\n'); end >= 0; end = pending.indexOf('\n\n')) {
        const event = parseEventBlock(pending.slice(0, end));
        pending = pending.slice(end + 2);
        if (event?.type === 'eof') {
          this.channel?.postMessage(event.data);
          this.tellPlaybackEnd(event.data);
        }
      }
      if (pending.length > MAX_EVENT_CHARS) pending = '';
    }
  }

  tellPlaybackEnd(media) {
    for (const listener of this.playbackListeners) listener(media);
  }

  /**
   * Calls the listener with the media's address whenever a playback started
   * with {@link playback} ends (needs {@link keepAlive}).
   * @param {(media: string) => void} listener
   * @returns {() => void} removes the listener
   */
  onPlaybackEnd(listener) {
    this.playbackListeners.add(listener);
    return () => this.playbackListeners.delete(listener);
  }
}
